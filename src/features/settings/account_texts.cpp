/*
 * Turns settings enums and counts into localised text: fixed texts are looked up by message key,
 * while texts with a number go through dedicated AppLocalizations calls that receive the count.
 */
#include "features/settings/account_texts.h"

#include "data/identity.h"
#include "data/notify_rules.h"
#include "l10n/app_localizations.h"

namespace tolm {

QString notifyTypeName(const AppLocalizations& l10n, NotifyType kind) {
    // There is no default label, so compilers that check enum switches can point here when an
    // enumerator is added.
    switch (kind) {
    case NotifyType::private_: return l10n.text("notifyPrivate");
    case NotifyType::groups: return l10n.text("notifyGroups");
    case NotifyType::channels: return l10n.text("notifyChannels");
    }
    return {};
}

QString exceptionCount(const AppLocalizations& l10n, std::int64_t count) { return l10n.notifyExceptionCount(count); }

QString exceptionNotice(const AppLocalizations& l10n, NotifyType kind, std::int64_t count) {
    switch (kind) {
    case NotifyType::private_: return l10n.notifyExceptionsAlertChats(count);
    case NotifyType::groups: return l10n.notifyExceptionsAlertGroups(count);
    case NotifyType::channels: return l10n.notifyExceptionsAlertChannels(count);
    }
    // Reached only by a value outside the cases above, which yields an empty string.
    return {};
}

QString usernameProblemText(const AppLocalizations& l10n, UsernameProblem problem) {
    switch (problem) {
    case UsernameProblem::tooShort: return l10n.text("usernameShort");
    case UsernameProblem::tooLong: return l10n.text("usernameTooLong");
    case UsernameProblem::startsWithDigit: return l10n.text("usernameDigit");
    case UsernameProblem::underscore: return l10n.text("usernameUnderscore");
    case UsernameProblem::characters: return l10n.text("usernameCharacters");
    }
    // A new kind of problem needs its own case, or its refusal text comes out empty.
    return {};
}

} // namespace tolm
