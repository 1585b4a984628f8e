#pragma once
// The people Telegram did not let into a new or existing chat, and why: a
// sheet that explains it and offers the chat's invite link to copy.
// Element keys: "tg-missed", "tg-missed-text", "tg-missed-copy",
// "tg-missed-skip".

#include "data/group_ref.h"
#include "data/telegram/telegram_chat_info.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace tolm {

class AppLocalizations;
class TelegramGroupOps;

// Up to three paragraphs joined by an empty line: one person's privacy, several
// people's privacy, then "Could not add: " and every other name. Empty for none.
QString telegramMissedText(const AppLocalizations& l10n, const std::vector<TelegramMissed>& missed);

// Asks the chat's invite link (when a chat and the groups are given; a
// failure only leaves the copy button out), then shows the sheet over screen
// until it closes. Stops quietly when screen goes meanwhile.
QCoro::Task<void> showTelegramMissed(QWidget* screen, GroupRef<TelegramGroupOps> telegramGroups,
                                     std::vector<TelegramMissed> missed, std::optional<QString> chatId);

} // namespace tolm
