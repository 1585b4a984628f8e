#pragma once
// Texts of the account pages (notifications, privacy, blocked users,
// devices, username) that take more than a key of the message table.

#include <QString>

#include <cstdint>

namespace tolm {

class AppLocalizations;
enum class NotifyType;
enum class UsernameProblem;

// "Private Chats", "Groups", "Channels".
QString notifyTypeName(const AppLocalizations& l10n, NotifyType kind);
// "3 exceptions" / "3 исключения".
QString exceptionCount(const AppLocalizations& l10n, std::int64_t count);
// The notice of the switch dialog: how many chats of kind stay as they are.
QString exceptionNotice(const AppLocalizations& l10n, NotifyType kind, std::int64_t count);
// The refusal text of a username problem.
QString usernameProblemText(const AppLocalizations& l10n, UsernameProblem problem);

} // namespace tolm
