#pragma once
// Identities of the service's own directory.

#include <QString>

#include <cstdint>
#include <optional>

namespace tolm {

struct UserIdentity {
    QString userId;  // Matrix id
    std::int64_t id = 0;
    std::optional<QString> username;
    bool official = false;
    bool verified = false;

    bool operator==(const UserIdentity&) const = default;

    // "@" + the user name, none without one.
    std::optional<QString> handle() const {
        if (!username) return std::nullopt;
        return QLatin1Char('@') + *username;
    }
};

} // namespace tolm

#include <set>

namespace tolm {

// The verified people document: a JSON array of user ids. An absent text,
// text that is not JSON or JSON that is not an array gives the empty set;
// only text elements count.
std::set<QString> decodeVerified(const std::optional<QString>& text);
// The ids as a sorted JSON array.
QString encodeVerified(const std::set<QString>& ids);

} // namespace tolm
