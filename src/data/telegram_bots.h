#pragma once
// Bot keyboards of Telegram messages and the quoted part of a reply.

#include <QString>

#include <optional>
#include <vector>

namespace tolm {

enum class TelegramButtonKind {
    callback, url, switchInline, webApp, game, buy, login, copy, other, requestContact,
    requestLocation, requestPoll, requestPeer,
};

struct TelegramButton {
    QString text;  // trimmed, never empty
    TelegramButtonKind kind = TelegramButtonKind::callback;
    QString query;          // switchInline only
    bool sameChat = false;  // switchInline only
    int row = 0;            // positions in the bridge's arrays, skipped entries counted
    int column = 0;
    std::optional<QString> url;
    std::optional<QString> copyText;

    bool operator==(const TelegramButton&) const = default;
};

struct TelegramMarkup {
    bool inlineKeyboard = false;  // shown under the message; else a reply keyboard
    std::vector<std::vector<TelegramButton>> rows;
    bool oneTime = false;
    std::optional<QString> placeholder;
    bool remove = false;          // a reply keyboard that takes the keyboard away

    bool operator==(const TelegramMarkup&) const = default;
};

// The quoted part of a replied message ("com.vantor.tg_quote").
struct TelegramQuote {
    QString text;               // never blank
    std::optional<int> offset;  // UTF-16 units into the replied text

    bool operator==(const TelegramQuote&) const = default;
};

} // namespace tolm
