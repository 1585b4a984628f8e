/*
 * Turns chat kinds, rights, delays and periods into localized text, and works out which rights a
 * chat offers and when a restriction ends. Nothing is kept between calls. The switches over enums
 * have no default branch, which lets a compiler warn about a newly added value; a number outside
 * the enum falls through to the empty result after the switch. The delay functions pick one unit
 * by trying seconds, then minutes, then hours, and the long form takes its counted words from the
 * plural helpers.
 */
#include "features/telegram_manage/manage_labels.h"

#include "l10n/app_localizations.h"

namespace tolm {

QString chatKindLabel(const AppLocalizations& l10n, bool channel, bool isPublic) {
    if (channel) return l10n.text(isPublic ? "tgmKindPublicChannel" : "tgmKindPrivateChannel");
    return l10n.text(isPublic ? "tgmKindPublicGroup" : "tgmKindPrivateGroup");
}

QString memberRightLabel(const AppLocalizations& l10n, TelegramMemberRight right) {
    switch (right) {
    case TelegramMemberRight::send: return l10n.text("tgmRightSend");
    case TelegramMemberRight::media: return l10n.text("tgmRightMedia");
    case TelegramMemberRight::stickers: return l10n.text("tgmRightStickers");
    case TelegramMemberRight::polls: return l10n.text("tgmRightPolls");
    case TelegramMemberRight::links: return l10n.text("tgmRightLinks");
    case TelegramMemberRight::invite: return l10n.text("tgmRightInvite");
    case TelegramMemberRight::pin: return l10n.text("tgmRightPin");
    case TelegramMemberRight::changeInfo: return l10n.text("tgmRightChangeInfo");
    case TelegramMemberRight::topics: return l10n.text("tgmRightTopics");
    }
    return {};
}

std::vector<TelegramMemberRight> memberRightsOf(TelegramChatKind kind, bool own) {
    using R = TelegramMemberRight;
    // Returns before kind is looked at, so an own forum gets these four and no topics entry.
    if (own) return {R::send, R::invite, R::pin, R::changeInfo};
    std::vector<R> rights{R::send, R::media, R::stickers, R::polls, R::links, R::invite, R::pin, R::changeInfo};
    if (kind == TelegramChatKind::forum) rights.push_back(R::topics);
    return rights;
}

// The channel flag changes the wording only for changeInfo and deleteMessages. The invite and pin
// entries share their text keys with memberRightLabel, so rewording those keys changes both lists.
QString adminRightLabel(const AppLocalizations& l10n, TelegramAdminRight right, bool channel) {
    switch (right) {
    case TelegramAdminRight::changeInfo: return l10n.text(channel ? "tgmAdminChangeChannelInfo" : "tgmAdminChangeGroupInfo");
    case TelegramAdminRight::post: return l10n.text("tgmAdminPost");
    case TelegramAdminRight::edit: return l10n.text("tgmAdminEdit");
    case TelegramAdminRight::deleteMessages: return l10n.text(channel ? "tgmAdminDeleteOthers" : "tgmAdminDelete");
    case TelegramAdminRight::ban: return l10n.text("tgmAdminBan");
    case TelegramAdminRight::invite: return l10n.text("tgmRightInvite");
    case TelegramAdminRight::pin: return l10n.text("tgmRightPin");
    case TelegramAdminRight::stories: return l10n.text("tgmAdminStories");
    case TelegramAdminRight::calls: return l10n.text("tgmAdminCalls");
    case TelegramAdminRight::topics: return l10n.text("tgmAdminTopics");
    case TelegramAdminRight::anonymous: return l10n.text("tgmAdminAnonymous");
    case TelegramAdminRight::promote: return l10n.text("tgmAdminPromote");
    }
    return {};
}

// The count selects the plural form in the active language, so callers pass the bare number and
// must not add a noun of their own.
QString tgmSecondsLong(const AppLocalizations& l10n, std::int64_t count) { return l10n.plural("tgmSecondsLong", count); }
QString tgmMinutesLong(const AppLocalizations& l10n, std::int64_t count) { return l10n.plural("tgmMinutesLong", count); }
QString tgmHoursLong(const AppLocalizations& l10n, std::int64_t count) { return l10n.plural("tgmHoursLong", count); }
QString tgmDays(const AppLocalizations& l10n, std::int64_t count) { return l10n.plural("tgmDays", count); }

// Each duration_cast truncates toward zero, and the first unit that fits wins. 90000 ms gives s =
// 90 and m = 1, so the minutes text gets 1; 5400000 ms gives m = 90, so the hours text gets 1. A
// positive delay below one second shows 0 seconds, not the off text.
QString slowModeShort(const AppLocalizations& l10n, std::chrono::milliseconds delay) {
    using namespace std::chrono;
    if (delay <= milliseconds::zero()) return l10n.text("tgmSlowOff");
    const std::int64_t s = duration_cast<seconds>(delay).count();
    if (s < 60) return l10n.textWith("tgmSlowSeconds", {{"n", QString::number(s)}});
    const std::int64_t m = duration_cast<minutes>(delay).count();
    if (m >= 60) return l10n.textWith("tgmSlowHours", {{"n", QString::number(duration_cast<hours>(delay).count())}});
    return l10n.textWith("tgmSlowMinutes", {{"n", QString::number(m)}});
}

// Uses the same limits of 60 seconds and 60 minutes as slowModeShort; change both together, or the
// value and its note would name different units.
QString slowModeInfo(const AppLocalizations& l10n, std::chrono::milliseconds delay) {
    using namespace std::chrono;
    if (delay <= milliseconds::zero()) return l10n.text("tgmSlowInfoOff");
    const std::int64_t s = duration_cast<seconds>(delay).count();
    const std::int64_t m = duration_cast<minutes>(delay).count();
    const QString wait = s < 60   ? tgmSecondsLong(l10n, s)
                         : m < 60 ? tgmMinutesLong(l10n, m)
                                  : tgmHoursLong(l10n, duration_cast<hours>(delay).count());
    return l10n.textWith("tgmSlowInfo", {{"delay", wait}});
}

QString restrictForLabel(const AppLocalizations& l10n, RestrictFor period) {
    switch (period) {
    case RestrictFor::forever: return l10n.text("tgmRestrictForever");
    case RestrictFor::day: return tgmDays(l10n, 1);
    case RestrictFor::week: return l10n.text("tgmRestrictWeek");
    case RestrictFor::month: return l10n.text("tgmRestrictMonth");
    }
    return {};
}

// Counts in seconds from now: 7 × 86400 = 604800 for a week and 30 × 86400 = 2592000 for a month.
// An empty result means no end date.
std::optional<QDateTime> restrictUntil(RestrictFor period, const QDateTime& now) {
    switch (period) {
    case RestrictFor::forever: return std::nullopt;
    case RestrictFor::day: return now.addSecs(86400);
    case RestrictFor::week: return now.addSecs(604800);
    case RestrictFor::month: return now.addSecs(2592000);
    }
    return std::nullopt;
}

} // namespace tolm
