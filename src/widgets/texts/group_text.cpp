/*
 * Words the subtitle, member rows and poll labels of Telegram chats, and the names of alert
 * settings. Each function is a plain mapping from its arguments to a localized string, with
 * nothing kept between calls. Special cases are tested before general ones, so the order of the
 * tests decides which wording wins when several apply.
 */
#include "widgets/texts/group_text.h"

#include "l10n/app_localizations.h"
#include "widgets/texts/time_format.h"

#include <algorithm>

namespace tolm {

// A missing, zero or negative member count gives no subtitle at all, so the caller must be ready
// to show none.
std::optional<QString> telegramChatSubtitle(const AppLocalizations& l10n, const TelegramChatInfo& info) {
    if (!info.memberCount || *info.memberCount <= 0) return std::nullopt;
    const std::int64_t members = *info.memberCount;
    const bool channel = info.kind == TelegramChatKind::channel;
    const QString count = telegramMembersCount(l10n, members, channel);
    const std::int64_t online = info.onlineCount.value_or(0);
    // Channels never show who is online, and an online count of 0 or 1 is left out too. With 10
    // members and a reported 12 online, the line below shows 10 online.
    if (channel || online <= 1) return count;
    // A stale online count never exceeds the members.
    return l10n.textWith("telegramMembersOnline",
                         {{"members", count}, {"online", telegramSpacedNumber(std::min(online, members))}});
}

QString telegramMembersCount(const AppLocalizations& l10n, std::int64_t count, bool channel) {
    const QString shown = telegramSpacedNumber(count);
    return channel ? l10n.subscribersSpaced(count, shown) : l10n.membersSpaced(count, shown);
}

MemberStatusLine telegramMemberStatus(const AppLocalizations& l10n, const TelegramMember& member,
                                      const QDateTime& now) {
    using Status = TelegramMemberStatus;
    // Tested before the status, so a bot never shows as online or with a last-seen time.
    if (member.bot) return {l10n.text("telegramMemberBot"), false};
    switch (member.status) {
    case Status::online: return {l10n.text("presenceOnline"), true};
    case Status::offline:
        // Offline without a known time leaves the switch and reads as long ago, the same as
        // longAgo itself.
        if (member.lastSeen) return {lastSeenText(*member.lastSeen, now, l10n), false};
        break;
    case Status::recently: return {l10n.text("lastSeenRecently"), false};
    case Status::lastWeek: return {l10n.text("lastSeenWithinWeek"), false};
    case Status::lastMonth: return {l10n.text("lastSeenWithinMonth"), false};
    case Status::longAgo: break;
    }
    return {l10n.text("lastSeenLongAgo"), false};
}

// A rank set on an ordinary member is ignored, because the role is tested first. For a creator or
// admin a custom rank replaces the standard word.
std::optional<QString> telegramRankLabel(const AppLocalizations& l10n, const TelegramMember& member) {
    if (member.role != TelegramMemberRole::creator && member.role != TelegramMemberRole::admin) return std::nullopt;
    if (member.rank) return *member.rank;
    return l10n.text(member.role == TelegramMemberRole::creator ? "telegramRankOwner" : "telegramRankAdmin");
}

// Quizzes count answers and polls count votes. The number is the total passed in, not one read
// from the poll, and zero has its own sentence instead of a plural form.
QString pollTotalLabel(const AppLocalizations& l10n, const TelegramPoll& poll, std::int64_t total) {
    if (poll.quiz) return total == 0 ? l10n.text("pollNobodyAnswered") : l10n.pollAnswers(total);
    return total == 0 ? l10n.text("pollNoVotes") : l10n.pollVotes(total);
}

QString pollKindLabel(const AppLocalizations& l10n, const TelegramPoll& poll, bool closed) {
    // Closing outranks the kind: a finished quiz and a finished poll carry the same header.
    if (closed) return l10n.text("pollFinalResults");
    if (poll.quiz) return l10n.text(poll.isPublic ? "pollKindQuiz" : "pollKindAnonymousQuiz");
    return l10n.text(poll.isPublic ? "pollKindPoll" : "pollKindAnonymousPoll");
}

QString chatSoundName(const AppLocalizations& l10n, const ChatSound& sound) {
    // Silence wins over a title, so a sound that has both is shown as none.
    if (sound.silent) return l10n.text("alertSoundNone");
    if (sound.title) return *sound.title;
    return l10n.text("alertDefault");
}

QString chatVibrationName(const AppLocalizations& l10n, ChatVibration vibration) {
    switch (vibration) {
    // The standard vibration leaves the switch and shares the final return with any value outside
    // the enumerators.
    case ChatVibration::standard: break;
    case ChatVibration::shortBuzz: return l10n.text("alertVibrationShort");
    case ChatVibration::longBuzz: return l10n.text("alertVibrationLong");
    case ChatVibration::off: return l10n.text("alertVibrationOff");
    }
    return l10n.text("alertDefault");
}

// The name is made from the sound and vibration alone, so two chats with equal settings get equal
// names. It cannot serve to tell channels apart.
QString ownChannelName(const AppLocalizations& l10n, const ChatAlert& alert) {
    return l10n.textWith("alertChannelName", {{"sound", chatSoundName(l10n, alert.sound)},
                                              {"vibration", chatVibrationName(l10n, alert.vibration)}});
}

} // namespace tolm
