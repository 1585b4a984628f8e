#pragma once
// What a bot key asks over the chat: the sheet for keys that only
// Telegram's own apps serve, and the question before logging in to a bot's
// site (with the bot asking to write too).

#include "features/conversation/bot_requests.h"
#include "features/conversation/telegram_only_sheet.h"
#include "groups_samples.h"
#include "menu_samples.h"

namespace tolm::screens {

inline QWidget* telegramOnlySheetSample(QWidget* parent) {
    return new SheetFrame(parent, [](QWidget* frame) -> QWidget* { return new TelegramOnlySheet(frame); });
}

inline QWidget* botLoginDialogSample(QWidget* parent) {
    return dialogSample(parent, [](QWidget* holder) {
        return new UrlAuthDialog(BotUrlAsk{QStringLiteral("shop.example.com"), QStringLiteral("ShopBot"), true},
                                 QStringLiteral("Anna Petrova"), holder);
    });
}

} // namespace tolm::screens
