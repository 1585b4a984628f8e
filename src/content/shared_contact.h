#pragma once
// A contact card shared as a message (content key "com.vantor.contact"):
// its reader, writer and shown texts.

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace tolm {

struct SharedContact {
    QString firstName;
    QString lastName;
    QString phone;                 // as the sender wrote it
    std::optional<QString> peer;   // numeric user id on an outside network
    std::optional<QString> mxid;

    bool operator==(const SharedContact&) const = default;

    // The validated card of a message content, or none.
    static std::optional<SharedContact> of(const nlohmann::json& content);
    nlohmann::json toJson() const;
};

// The card's plain body: the name line and, with a phone, the shown phone.
QString contactBody(const SharedContact& contact);
// The whole message content of a card.
nlohmann::json contactContent(const SharedContact& contact);
// 10 to 15 digits (the first not 0) get a leading "+"; other phones stay.
QString shownPhone(const QString& phone);

} // namespace tolm
