#pragma once
// The bot start screen's section: what a checked bot link told about the
// bot, carried from the link opener to the screen through the pane.

#include "data/telegram/telegram_bot_info.h"
#include "data/telegram/telegram_chat_answers.h"
#include "widgets/chat_pane.h"

#include <QString>

#include <optional>

namespace tolm {

struct BotStartLink {
    QString link;                   // the link text that was checked
    std::optional<QString> account; // the Telegram login to act as
    QString title;                  // may be empty
    std::optional<QString> avatar;  // mxc address
    std::optional<QString> peer;    // digits
    std::optional<QString> start;   // the link's start parameter
    bool started = false;           // the user started the bot before
    TelegramBotInfo bot;

    bool operator==(const BotStartLink&) const = default;
    // "@username" when the title is empty.
    QString shownName() const;
    // "tg-bot-" and the peer, else the user name.
    QString avatarId() const;
};

BotStartLink botStartLinkOf(const TelegramLinkInfo& info, const QString& link, const std::optional<QString>& account);
Section botStartSection(const BotStartLink& bot);
// None for a section of another kind or one cut short.
std::optional<BotStartLink> botStartLinkOf(const Section& section);

} // namespace tolm
