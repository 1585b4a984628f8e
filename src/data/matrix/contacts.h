#pragma once
// Contact names: the names the user gave people, kept in the global account
// data "com.vantor.contacts" so that every device of the user sees them.
//
//   {"v": 1, "contacts": {"@u:s": {"first_name": "Ann", "last_name": "Lee"}}}
//
// Keys this client does not read (at the top or inside an entry) survive a
// rewrite; a document of version 2 or later is read but never written.

#include "data/chat_service_types.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

namespace tolm {

inline constexpr const char* kContactsType = "com.vantor.contacts";

class ContactNames {
public:
    ContactNames() = default;

    // Never throws: malformed entries are skipped, a document that is not an
    // object gives no names.
    static ContactNames fromJson(const nlohmann::json& content);
    // The source document with "v" 1 and "contacts" holding the current names.
    nlohmann::json toJson() const;

    // The document has no "v", or an integer "v" below 2.
    bool writable() const;
    ContactNames withName(const QString& userId, const std::optional<ContactName>& name) const;

    const std::map<QString, ContactName>& names() const { return names_; }
    std::optional<ContactName> nameOf(const QString& userId) const;
    const nlohmann::json& source() const { return source_; }

private:
    nlohmann::json source_ = nlohmann::json::object();
    std::map<QString, ContactName> names_;
};

// Splits a typed full name at its first blank: the first word is the first
// name, the trimmed rest the last name.
ContactName splitName(const QString& full);

} // namespace tolm
