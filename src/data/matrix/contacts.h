#pragma once
// Contact names: the names the user gave people, kept in the global account
// data "com.vantor.contacts" so that every device of the user sees them.
//
//   {"v": 1, "contacts": {"@u:s": {"first_name": "Ann", "last_name": "Lee"}}}
//
// Keys this client does not read (at the top or inside an entry) survive a
// rewrite; a document of version 2 or later is read but never written.

#include "base/feed.h"
#include "data/chat_service_types.h"
#include "data/matrix/write_queue.h"
#include "data/matrix/part.h"
#include "data/ops/contact_ops.h"
#include "data/telegram/telegram_contacts.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>

namespace tolm {

inline constexpr const char* kContactsType = "com.vantor.contacts";
inline const QString kContactsTypeText = QString::fromLatin1(kContactsType);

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

namespace tolm::matrix_service {

class ChatList;
class Names;

class Contacts final : public Part, public ContactOps {
public:
    using ContactMap = std::map<QString, ContactName>;

    Contacts(Core& core, std::shared_ptr<mx::Client> client, Names& names, ChatList& chatList);
    ~Contacts() override;

    // Writes one person's contact name (none removes it). Calls run one after
    // another; each gets its own outcome. Signed out: signInRejected; a
    // document of a later version: notAllowed.
    QCoro::Task<void> setContactName(QString userId, std::optional<ContactName> name) override;
    // The names, once the chats are known: at once for a new listener, then
    // whenever the parsed map changes (after syncs, name changes and chat
    // list changes).
    std::shared_ptr<Feed<ContactMap>> watchContactNames() override;
    // The linked Telegram logins from the bridge's whoami, then each one's
    // contacts through the refresher's rule.
    QCoro::Task<void> refreshTelegramContacts() override;

private:
    QCoro::Task<void> writeName(QString userId, std::optional<ContactName> name);

    Names& names_;
    ChatList& chatList_;

    WriteQueue writes_;
    std::vector<QString> telegramLogins_;
    std::unique_ptr<TelegramContactsRefresher> refresher_;
};

} // namespace tolm::matrix_service
