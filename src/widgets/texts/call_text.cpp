/*
 * Puts call notices and time spans into words from the message table. callText joins callTitle and
 * callDuration, while the two functions after it have thresholds of their own, so a change to one
 * leaves the others as they are.
 */
#include "widgets/texts/call_text.h"

#include "l10n/app_localizations.h"

namespace tolm {

QString callTitle(const AppLocalizations& l10n, const TelegramService& call) {
    const bool missed = call.callEnd == TelegramCallEnd::missed;
    const bool video = call.video;
    // Russian tells video calls apart only when declined.
    if (call.outgoing) return l10n.text(missed ? (video ? "callCancelledVideo" : "callCancelled")
                                               : (video ? "callOutgoingVideo" : "callOutgoing"));
    if (missed) return l10n.text(video ? "callMissedVideo" : "callMissedTitle");
    if (call.callEnd == TelegramCallEnd::busy) return l10n.text(video ? "callDeclinedVideo" : "callDeclined");
    return l10n.text(video ? "callIncomingVideo" : "callIncoming");
}

QString callDuration(const AppLocalizations& l10n, std::chrono::seconds duration) {
    const std::int64_t s = duration.count();
    // Both bounds are strict: 60 stays "60 seconds" and 3600 gives 60 minutes. 5400 gives 1 hour
    // and 30 minutes, while 3630 drops its half minute.
    if (s > 3600) {
        QString text = l10n.callHours(s / 3600);
        const std::int64_t minutes = (s % 3600) / 60;
        if (minutes >= 1) text += QStringLiteral(", ") + l10n.callMinutes(minutes);
        return text;
    }
    if (s <= 60) return l10n.callSeconds(s);
    return l10n.callMinutes(s / 60);
}

QString callText(const AppLocalizations& l10n, const TelegramService& call) {
    QString text = callTitle(l10n, call);
    if (call.duration && call.duration->count() > 0)
        text += QStringLiteral(" (") + callDuration(l10n, *call.duration) + QLatin1Char(')');
    return text;
}

QString groupCallDuration(const AppLocalizations& l10n, std::chrono::seconds duration) {
    const std::int64_t s = duration.count();
    if (s >= 86400) return l10n.durationDays(s / 86400);
    if (s >= 3600) return l10n.callHours(s / 3600);
    if (s < 60) return l10n.callSeconds(s);
    return l10n.callMinutes(s / 60);
}

// Each test relies on the ones before it. 30 days fall short of the month bound of 31 and give 4
// weeks 2 days; 90 days give 90 / 30 = 3 months.
QString autoDeleteTime(const AppLocalizations& l10n, std::chrono::seconds duration) {
    const std::int64_t s = duration.count();
    if (s < 60) return l10n.callSeconds(s);
    if (s < 3600) return l10n.callMinutes(s / 60);
    if (s < 86400) return l10n.callHours(s / 3600);
    const std::int64_t days = s / 86400;
    if (s < 604800) return l10n.durationDays(days);
    if (s >= 2678400) return l10n.durationMonths(days / 30);
    if (days % 7 == 0) return l10n.durationWeeks(days / 7);
    return l10n.durationWeeks(days / 7) + QLatin1Char(' ') + l10n.durationDays(days % 7);
}

} // namespace tolm
