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
