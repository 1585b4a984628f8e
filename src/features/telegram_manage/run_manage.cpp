/*
 * Runs management actions on a chat as coroutines and sorts their outcome. runManage awaits the
 * action and catches a ChatException; showManageError then chooses between switching the chat's
 * management off and showing a text, which manageErrorText takes from a table of refusal codes or
 * from the general chat error text. Errors and success bulletins end in the same snack helper. The
 * functions keep no state; what they change outside the screen comes in through ManageUses.
 */
#include "features/telegram_manage/run_manage.h"

#include "base/registry/registry.h"
#include "data/bridges/bridge_errors.h"
#include "features/telegram_manage/manage_off.h"
#include "features/telegram_manage/telegram_info.h"
#include "l10n/app_localizations.h"
#include "platform/error_log.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/error_text.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <string_view>

namespace tolm {
namespace {

struct RefusalText {
    // Compared with its explicit length, so it needs no terminating zero; key does, since it is
    // handed on as a plain C string.
    std::string_view code;
    const char* key;
};

// Telegram's codes, compared whole and case-sensitive, first match wins.
constexpr std::array kRefusalTexts{
    RefusalText{"USER_PRIVACY_RESTRICTED", "tgmErrorPrivacy"},
    RefusalText{"USER_NOT_MUTUAL_CONTACT", "tgmErrorMutualContact"},
    RefusalText{"ADMINS_TOO_MUCH", "tgmErrorAdminsTooMuch"},
    RefusalText{"USERS_TOO_MUCH", "tgmErrorUsersTooMuch"},
    RefusalText{"USER_CHANNELS_TOO_MUCH", "tgmErrorUserChannelsTooMuch"},
    RefusalText{"CHANNELS_TOO_MUCH", "tgmErrorChannelsTooMuch"},
    RefusalText{"USER_BLOCKED", "tgmErrorBlocked"},
    RefusalText{"YOU_BLOCKED_USER", "tgmErrorBlocked"},
    RefusalText{"USER_KICKED", "tgmErrorCantAdd"},
    RefusalText{"USER_BOT", "tgmErrorCantAdd"},
    RefusalText{"USER_ID_INVALID", "tgmErrorNoAccount"},
    RefusalText{"JOIN_NEEDS_TELEGRAM", "tgmErrorJoinInTelegram"},
    RefusalText{"INVITE_HASH_EXPIRED", "tgmErrorLinkExpired"},
    RefusalText{"CHAT_ADMIN_REQUIRED", "tgmErrorNoPermission"},
    RefusalText{"RIGHT_FORBIDDEN", "tgmErrorNoPermission"},
    RefusalText{"USER_ADMIN_INVALID", "tgmErrorNoPermission"},
    RefusalText{"CHAT_WRITE_FORBIDDEN", "tgmErrorNoPermission"},
    RefusalText{"USERNAME_OCCUPIED", "tgmErrorUsernameTaken"},
    RefusalText{"USERNAME_INVALID", "tgmErrorUsernameInvalid"},
};

// A null screen makes this a no-op, so manageBulletin may be called with one.
void showKeyedSnack(QWidget* screen, const QString& text, const char* key) {
    if (!screen) return;
    SnackHost::of(screen)->replace(text, QString::fromLatin1(key));
}

} // namespace

QString manageErrorText(const AppLocalizations& l10n, const ChatException& error) {
    // Only a TelegramRefusal carries a code of its own; the cast can find it because the exception
    // arrives by reference, unsliced.
    const auto* refusal = dynamic_cast<const TelegramRefusal*>(&error);
    if (!refusal) return chatErrorText(l10n, error.error(), error.retryAfter());
    const QString& code = refusal->code();
    for (const RefusalText& row : kRefusalTexts)
        if (code == QLatin1String(row.code.data(), static_cast<qsizetype>(row.code.size()))) return l10n.text(row.key);
    const QString general = l10n.text("tgmErrorGeneral");
    if (code.isEmpty()) return general;
    // An unlisted code is shown raw under the general text: a code X_Y gives the general line, a
    // line break and X_Y. The match is exact, so "user_blocked" in small letters also ends here.
    return general + QLatin1Char('\n') + code;
}

ManageUses manageUses(ProviderContainer& container) {
    ManageUses uses;
    uses.switchOff = [&container](const QString& chatId) {
        container.notifier(telegramManageOffProvider)->add(chatId);
    };
    uses.refreshInfo = [&container](const QString& chatId) { refreshTelegramInfo(container, chatId); };
    return uses;
}

void showManageError(QWidget* screen, const ManageUses& uses, const QString& chatId, const ChatException& error) {
    if (error.error() == ChatError::telegramNoRoute) {
        // Comes before the screen check, so a missing route is noted even when screen is null.
        if (uses.switchOff) uses.switchOff(chatId);
        return;
    }
    if (!screen) return;
    const QString text = manageErrorText(AppLocalizations::of(screen), error);
    ErrorLog::noteShown(QStringLiteral("shown: \"") + text + QStringLiteral("\" ") + error.toString(),
                        QStringLiteral("manage snack"));
    showKeyedSnack(screen, text, kManageErrorKey);
}

void manageBulletin(QWidget* screen, const QString& text) { showKeyedSnack(screen, text, kManageBulletinKey); }

QCoro::Task<bool> runManage(QWidget* screen, ManageUses uses, QString chatId,
                            std::function<QCoro::Task<void>()> action) {
    // Whether the screen is still shown is asked after the action, never before.
    QPointer<QWidget> shown(screen);
    try {
        // The closure stays alive in this coroutine's own action parameter, so what a lambda
        // coroutine captured is still valid after it suspends.
        QCoro::Task<void> running = action();
        co_await std::move(running);
    } catch (const ChatException& error) {
        // By reference: a TelegramRefusal keeps its code.
        if (shown)
            showManageError(shown, uses, chatId, error);
        else if (error.error() == ChatError::telegramNoRoute && uses.switchOff)
            uses.switchOff(chatId);
        co_return false;
    }
    if (shown && uses.refreshInfo) uses.refreshInfo(chatId);
    co_return true;
}

} // namespace tolm
