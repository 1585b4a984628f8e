#pragma once
// One routine runs every change a management screen makes to a Telegram
// chat or an own group: on success the chat's cached information is asked
// again, a failure becomes one line in a snack bar, and a bridge without the
// chat's management routes switches management of that chat off for the
// rest of the signed-in run instead of showing anything.
// Element keys of the snack bars: "manage-error", "manage-bulletin".

#include "data/chat_exception.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace tolm {

class AppLocalizations;
class ProviderContainer;

// What the routine changes besides the screen. Both are asked at each call:
// the set of unmanaged chats is made again at every sign-in.
struct ManageUses {
    // Notes a chat (or "*") whose management routes are missing.
    std::function<void(const QString& chatId)> switchOff;
    // Asks the chat's cached information again.
    std::function<void(const QString& chatId)> refreshInfo;
};

// The routine's uses as the container holds them; container must outlive them.
ManageUses manageUses(ProviderContainer& container);

inline constexpr const char* kManageErrorKey = "manage-error";
inline constexpr const char* kManageBulletinKey = "manage-bulletin";

// Awaits action. True when it finished (the information of chatId is asked
// again while screen is still shown); false when it failed with a
// ChatException, which is shown while screen is still shown, and otherwise
// only a missing route is noted. Any other exception passes on. Keeps no
// busy state: the caller disables its controls until this completes, and
// awaits it through its own task scope.
QCoro::Task<bool> runManage(QWidget* screen, ManageUses uses, QString chatId,
                            std::function<QCoro::Task<void>()> action);

// A failed action's feedback: a missing route (telegramNoRoute) adds chatId
// ("*" for actions of no one chat) to TelegramManageOff and shows nothing;
// anything else replaces the current snack with manageErrorText.
void showManageError(QWidget* screen, const ManageUses& uses, const QString& chatId, const ChatException& error);

// The text of a failure: Telegram's own refusals by their exact code, any
// other failure as the chat service's error text.
QString manageErrorText(const AppLocalizations& l10n, const ChatException& error);

// A done action's one line, replacing the current snack.
void manageBulletin(QWidget* screen, const QString& text);

} // namespace tolm
