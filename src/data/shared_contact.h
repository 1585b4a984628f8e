#pragma once
// A contact card shared as a message (content key "com.vantor.contact").

#include <QString>

#include <optional>

namespace tolm {

struct SharedContact {
    QString firstName;
    QString lastName;
    QString phone;                 // as the sender wrote it
    std::optional<QString> peer;   // numeric user id on an outside network
    std::optional<QString> mxid;

    bool operator==(const SharedContact&) const = default;
};

} // namespace tolm
