/*
 * Implements the pure routines over the chat records: changed copies, derived properties and
 * ordered lists of people. Records are not altered in place; a change is made on a copy that is
 * then returned. The people lists share one pattern: filter, drop repeated ids through a set, then
 * sort stably by lower-cased name.
 */
#include "data/models.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace tolm {

ServiceAccountIds ServiceAccountIds::forDomain(const QString& domain) {
    return {QStringLiteral("@vantor=bot:") + domain, QStringLiteral("@vantor=agent:") + domain};
}

LastMessage LastMessage::inTopic(std::optional<QString> topicTitle, bool general) const {
    LastMessage copy = *this;
    copy.topic = std::move(topicTitle);
    copy.inGeneralTopic = general;
    return copy;
}

ChatSummary ChatSummary::copyWith(const ChatSummaryChanges& c) const {
    ChatSummary copy = *this;
    if (c.draft) copy.draft = *c.draft;
    if (c.lastMessage) copy.lastMessage = *c.lastMessage;
    if (c.lastActivity) copy.lastActivity = *c.lastActivity;
    if (c.unreadCount) copy.unreadCount = *c.unreadCount;
    if (c.mentionCount) copy.mentionCount = *c.mentionCount;
    if (c.isPinned) copy.isPinned = *c.isPinned;
    if (c.typing) copy.typing = *c.typing;
    if (c.isMuted) copy.isMuted = *c.isMuted;
    if (c.markedUnread) copy.markedUnread = *c.markedUnread;
    return copy;
}

std::optional<QDateTime> ChatSummary::sortDate() const {
    std::optional<QDateTime> draftTime;
    // A draft without content or with an invalid time does not move the chat in the list.
    if (draft && draft->hasContent() && draft->time.isValid()) draftTime = draft->time;
    if (!draftTime) return lastActivity;
    if (!lastActivity) return draftTime;
    return *draftTime > *lastActivity ? draftTime : lastActivity;
}

std::optional<ChatDraft> ChatSummary::shownDraft() const {
    if (!draft || !draft->hasContent()) return std::nullopt;
    // A forum's own row and a chat that cannot be written to show no draft.
    if (!canSend || isForum) return std::nullopt;
    // In a topic's row a draft counts only by its text; other content alone does not show.
    if (forumId && draft->text.isEmpty()) return std::nullopt;
    // Hide a draft when unread messages arrived after it.
    if (unreadCount != 0 && lastActivity && *lastActivity > draft->time) return std::nullopt;
    return draft;
}

bool ChatSummary::isOfficial(const ServiceAccountIds& ids) const {
    return isDirect && partnerId && *partnerId == ids.officialBot;
}

bool ChatSummary::isAgent(const ServiceAccountIds& ids) const {
    return isDirect && partnerId && *partnerId == ids.agent;
}

namespace {

// Dart's double text: whole values keep ".0", others the shortest round trip.
QString doubleText(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return QString::number(value);
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    // The shortest form of 1 is "1", which becomes "1.0"; 0.5 stays as it is, and so do exponent
    // forms, infinities and NaN.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

bool lowerNameLess(const QString& a, const QString& b) { return a.toLower() < b.toLower(); }

// A lower rank sorts first.
int roleRank(MemberRole role) {
    switch (role) {
    case MemberRole::owner: return 0;
    case MemberRole::admin: return 1;
    case MemberRole::member: break;
    }
    return 2;
}

} // namespace

QString UploadProgress::toString() const {
    return QStringLiteral("UploadProgress(") + doubleText(fraction) + QStringLiteral(" of ")
        + (total ? QString::number(*total) : QStringLiteral("null")) + QLatin1Char(')');
}

MemberRole ChatMember::role() const {
    // The bounds are 100 and up for owner and 50 to 99 for admin.
    if (powerLevel > 99) return MemberRole::owner;
    if (powerLevel < 50) return MemberRole::member;
    return MemberRole::admin;
}

ChatDetails ChatDetails::withMuted(bool value) const {
    if (value == muted) return *this;
    ChatDetails copy = *this;
    copy.muted = value;
    return copy;
}

std::int64_t ChatDetails::joinedCount() const {
    return std::count_if(members.begin(), members.end(),
                         [](const ChatMember& m) { return !m.invited; });
}

bool ChatDetails::canRemove(const ChatMember& member) const {
    if (isDirect || member.userId == ownUserId) return false;
    // The second comparison is strict, so equals cannot remove each other: with own level 50 and
    // kick level 50, a member at 0 can be removed, one at 50 cannot.
    return ownLevel >= kickLevel && member.powerLevel < ownLevel;
}

const UserPresence& UserPresence::onlineNow() {
    // Made once on first use and kept until the program ends, so the returned reference stays
    // valid.
    static const UserPresence online{true, std::nullopt};
    return online;
}

bool DeviceSession::isBridge() const {
    // Compared with the whole display name, so a bridge device under any other name is not
    // recognised; these must stay equal to the names the bridges sign in with.
    static const QString names[] = {
        QStringLiteral("Vantor Chat: мост Telegram"),
        QStringLiteral("Vantor Chat: мост WhatsApp"),
        QStringLiteral("Vantor Chat: мост Instagram"),
    };
    return std::find(std::begin(names), std::end(names), displayName) != std::end(names);
}

std::vector<ChatMember> sortedMembers(std::vector<ChatMember> members) {
    // Lower-case each name once, not on every comparison.
    std::vector<std::pair<QString, ChatMember>> keyed;
    keyed.reserve(members.size());
    // std::move is only a cast here: the lower-cased key is computed before emplace_back moves the
    // member, so the name is still intact when it is read.
    for (auto& m : members) keyed.emplace_back(m.name.toLower(), std::move(m));
    // Stable, so members with equal role and equal lower-cased name keep the order they came in.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int ra = roleRank(a.second.role()), rb = roleRank(b.second.role());
        if (ra != rb) return ra < rb;
        return a.first < b.first;
    });
    std::vector<ChatMember> out;
    out.reserve(keyed.size());
    for (auto& k : keyed) out.push_back(std::move(k.second));
    return out;
}

namespace {

void sortByLowerName(std::vector<Person>& people) {
    std::stable_sort(people.begin(), people.end(),
                     [](const Person& a, const Person& b) { return lowerNameLess(a.name, b.name); });
}

} // namespace

std::vector<Person> contactsOf(const std::vector<ChatSummaryPtr>& chats,
                               const BridgeGhostTest& isBridgeGhost) {
    std::vector<Person> out;
    std::set<QString> seen;
    for (const auto& c : chats) {
        // Rows may be null, and chats with oneself are not contacts.
        if (!c || !c->isDirect || c->isSaved || c->isTelegramSaved) continue;
        if (c->network != ChatNetwork::vantor || !c->partnerId) continue;
        const QString& partner = *c->partnerId;
        // An empty test function filters nobody out.
        if (isBridgeGhost && isBridgeGhost(partner)) continue;
        // insert reports false for a partner already seen, so the title and avatar come from that
        // partner's first row.
        if (!seen.insert(partner).second) continue;
        out.push_back(Person{partner, c->title, c->avatarUrl, std::nullopt});
    }
    sortByLowerName(out);
    return out;
}

std::vector<Person> withEverybody(const std::vector<Person>& people,
                                  const std::vector<Person>& everybody, const QString& ownId) {
    std::vector<Person> out = people;
    std::set<QString> taken;
    for (const auto& p : people) taken.insert(p.mxid);
    for (const auto& p : everybody) {
        // Only everybody is checked for the own user; an own entry already in people stays.
        if (p.mxid == ownId) continue;
        // The set grows as entries are added, so an id repeated within everybody is also taken
        // once.
        if (!taken.insert(p.mxid).second) continue;
        out.push_back(p);
    }
    sortByLowerName(out);
    return out;
}

std::vector<QString> reactionsGivingWay(const std::vector<QString>& mine) {
    // Two keys may stay beside the new one: of a, b and c only a gives way. This check also keeps
    // end() - 2 below within the vector.
    if (mine.size() <= 2) return {};
    return std::vector<QString>(mine.begin(), mine.end() - 2);
}

} // namespace tolm
