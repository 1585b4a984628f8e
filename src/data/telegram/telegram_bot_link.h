#pragma once
// A tapped bot start link: tg://resolve with the bot's name and one start
// key, or a web link on one of Telegram's link hosts with the bot's name as
// its one segment and one start key. Pure; never throws.

#include <QString>

#include <optional>

namespace tolm {

struct TelegramBotLink {
    QString name;
    std::optional<QString> start;       // 1 to 64 of A-Z, a-z, 0-9, "_", "-"
    std::optional<QString> startGroup;  // "" when the link asks for a group without one
    QString link;                       // the bot's public link with its start key

    bool operator==(const TelegramBotLink&) const = default;
};

// None for anything but a start link of a good public name (not one of
// Telegram's reserved path words) with exactly one key: "start" with a
// parameter, or "startgroup" with an empty or good one.
std::optional<TelegramBotLink> telegramBotLink(const QString& uri);

} // namespace tolm
