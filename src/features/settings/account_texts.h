#pragma once
// The texts of the account pages (notifications, privacy, blocked users,
// devices, username, own profile and photos): one English and one Russian
// form each, chosen by the message table in force at a widget.

#include <QString>

#include <cstdint>
#include <span>
#include <string_view>

class QWidget;

namespace tolm {

class AppLocalizations;
enum class NotifyType;
enum class UsernameProblem;

struct AccountText {
    std::string_view key;
    const char* en;
    const char* ru;
};

// The whole table.
std::span<const AccountText> accountTexts();
// The text of key; an unknown key answers the key itself.
QString accountText(const AppLocalizations& l10n, std::string_view key);
QString accountText(const QWidget* at, std::string_view key);
// The text of key with {name} filled in.
QString accountTextWith(const AppLocalizations& l10n, std::string_view key, const QString& name);

// "Private Chats", "Groups", "Channels".
QString notifyTypeName(const AppLocalizations& l10n, NotifyType kind);
// "3 exceptions" / "3 исключения".
QString exceptionCount(const AppLocalizations& l10n, std::int64_t count);
// The notice of the switch dialog: how many chats of kind stay as they are.
QString exceptionNotice(const AppLocalizations& l10n, NotifyType kind, std::int64_t count);
// The refusal text of a username problem.
QString usernameProblemText(const AppLocalizations& l10n, UsernameProblem problem);

} // namespace tolm
