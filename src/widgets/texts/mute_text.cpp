/*
 * Turns mute periods and choices into localized phrases. The splitting and rounding of a period is
 * left to the label functions of the data layer; the code here gives each count its unit word and
 * places the result in a sentence.
 */
#include "widgets/texts/mute_text.h"

#include "l10n/app_localizations.h"

#include <QStringList>

namespace tolm {

QString muteUnitWords(const AppLocalizations& l10n, const MuteLabel& label) {
    const std::int64_t n = label.count;
    switch (label.unit) {
    case MuteUnit::minutes: return l10n.callMinutes(n);
    case MuteUnit::hours: return l10n.callHours(n);
    case MuteUnit::days: return l10n.durationDays(n);
    case MuteUnit::weeks: return l10n.durationWeeks(n);
    case MuteUnit::months: return l10n.durationMonths(n);
    case MuteUnit::years: return l10n.durationYears(n);
    }
    // Reached only by a value outside the enumerators, which gives an empty text.
    return {};
}

QString mutePickerText(const AppLocalizations& l10n, std::chrono::milliseconds period) {
    return muteUnitWords(l10n, mutePickerLabel(period));
}

QString muteAgainText(const AppLocalizations& l10n, std::chrono::milliseconds period) {
    const MuteParts parts = muteButtonParts(period);
    QStringList words;
    // Parts that are zero are left out, so 6 hours and 15 minutes show no days. If all three are
    // zero the period in the sentence is empty.
    if (parts.days) words << l10n.textWith("muteShortDays", {{"n", QString::number(parts.days)}});
    if (parts.hours) words << l10n.textWith("muteShortHours", {{"n", QString::number(parts.hours)}});
    if (parts.minutes) words << l10n.textWith("muteShortMinutes", {{"n", QString::number(parts.minutes)}});
    return l10n.textWith("muteMenuAgain", {{"period", words.join(u' ')}});
}

QString muteBulletinText(const AppLocalizations& l10n, const MuteChoice& choice) {
    switch (choice.kind) {
    case MuteChoice::Kind::forever: return l10n.text("muteBulletinMuted");
    case MuteChoice::Kind::unmute: return l10n.text("muteBulletinUnmuted");
    // Only a timed mute needs the period words built below.
    case MuteChoice::Kind::forPeriod: break;
    }
    QStringList words;
    for (const MuteLabel& label : muteBulletinLabel(choice.period)) words << muteUnitWords(l10n, label);
    QString text = l10n.textWith("muteBulletinMutedFor", {{"period", words.join(u' ')}});
    // A unit word may be an abbreviation with its own full stop, as in "30 мин.", and the sentence
    // may add another. One of the two is dropped, so "30 мин.." ends as "30 мин.".
    if (text.endsWith(QLatin1String(".."))) text.chop(1);
    return text;
}

QString muteStateText(const AppLocalizations& l10n, bool muted, const QDateTime& now,
                      const std::optional<QDateTime>& mutedUntil) {
    if (!muted) return l10n.text("muteStateOn");
    // An end time equal to now or earlier counts as no end time, and the state then reads as off.
    // The same happens when no label can be given for the time left.
    if (mutedUntil && *mutedUntil > now) {
        const auto left = std::chrono::milliseconds(now.msecsTo(*mutedUntil));
        if (const auto label = muteLeftLabel(left))
            return l10n.textWith("muteStateIn", {{"period", muteUnitWords(l10n, *label)}});
    }
    return l10n.text("muteStateOff");
}

} // namespace tolm
