#pragma once
// The author of a story list as the lists are asked for: a Telegram peer
// (a person or a channel) seen through one linked account (none: the
// bridge's default login).

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>

namespace tolm {

struct StoryAuthorKey {
    std::int64_t peer = 0;
    std::optional<QString> account;

    bool operator==(const StoryAuthorKey&) const = default;
    bool operator<(const StoryAuthorKey& o) const { return std::tie(peer, account) < std::tie(o.peer, o.account); }
    // For logs: the peer id, then " of " and the account when there is one.
    QString toString() const {
        QString text = QString::number(peer);
        if (account) text += QStringLiteral(" of ") + *account;
        return text;
    }
};

inline std::size_t qHash(const StoryAuthorKey& key, std::size_t seed = 0) {
    return qHashMulti(seed, key.peer, key.account.value_or(QString()), key.account.has_value());
}

} // namespace tolm

template <>
struct std::hash<tolm::StoryAuthorKey> {
    std::size_t operator()(const tolm::StoryAuthorKey& key) const noexcept { return tolm::qHash(key); }
};
