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

enum class UsernameAvailability { available, invalid, reserved, taken };

// What the directory tells about an own-group invite link.
struct GroupLinkInfo {
    QString roomId;
    QString title;
    std::optional<QString> avatar;
    std::int64_t members = 0;
    bool joined = false;

    bool operator==(const GroupLinkInfo&) const = default;
};

// A transcription of a voice or video message; done false while the service
// still works (text so far).
struct Transcription {
    QString text;
    bool done = false;

    bool operator==(const Transcription&) const = default;
};

struct Translation {
    QString text;
    QString to;
    QString from;

    bool operator==(const Translation&) const = default;
};

// The verified people document: a JSON array of user ids. An absent text,
// text that is not JSON or JSON that is not an array gives the empty set;
// only text elements count.
std::set<QString> decodeVerified(const std::optional<QString>& text);
// The ids as a sorted JSON array.
QString encodeVerified(const std::set<QString>& ids);

} // namespace tolm
