/*
 * Turns a group's state events into service lines in one forward pass. Before the pass it works
 * out whether an invite link could be used at the start; then each event updates that state, adds
 * a line through the lambdas below, or is passed over. The join rule, the creation time and the
 * time of the last added line carry over between events, so the input has to be oldest first.
 */
#include "data/own_group_lines.h"

#include "base/json_read.h"
#include "base/event_types.h"
#include "base/clamped_time.h"

namespace tolm {

namespace {

using K = TelegramServiceKind;

// Invitations by the creator this soon after creation belong to creating the group.
constexpr std::int64_t kCreationWindowMs = 15000;
// Invitations by one person this close to each other make one line.
constexpr std::int64_t kBurstWindowMs = 60000;

std::optional<QString> textOf(const std::optional<nlohmann::json>& map, const char* key) {
    if (!map) return std::nullopt;
    return json::text(*map, key);
}

bool nonBlank(const std::optional<QString>& text) {
    return text && !text->trimmed().isEmpty();
}

bool nonEmpty(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

} // namespace

std::vector<OwnGroupLine> ownGroupLines(const std::vector<GroupStateEvent>& events,
                                        std::optional<std::int64_t> creationTime,
                                        const std::optional<QString>& creatorId, const QString& ownId,
                                        const std::function<QString(const QString& userId)>& nameOf,
                                        bool publicNow, bool channel) {
    const auto name = [&nameOf](const QString& id) { return nameOf ? nameOf(id) : id; };
    const QString kJoinRules = mx::event_text::roomJoinRules;
    const QString kPublic = QStringLiteral("public");

    // Whether an invite link could be used at the start of the window.
    bool isPublic = publicNow;
    // The first join rule event still carries the rule before it. With no such event the rule did
    // not change here, and publicNow holds from the start.
    for (const auto& e : events)
        if (e.type == kJoinRules) {
            isPublic = textOf(e.previousContent, "join_rule") == kPublic;
            break;
        }

    std::vector<OwnGroupLine> out;
    // The time of the last added line; a plain pair, as GCC 12 misreads an optional here.
    bool lastAddedKnown = false;
    std::int64_t lastAddedMs = 0;

    for (const auto& e : events) {
        const QString& s = e.sender;
        const bool ownActor = !ownId.isEmpty() && s == ownId;
        const auto line = [&](K kind, bool withActor) {
            TelegramService t;
            t.kind = kind;
            t.network = ChatNetwork::telegram;
            t.channel = channel;
            if (withActor && !channel) t.actor = TelegramServicePerson{s, name(s)};
            t.mine = ownActor && !channel;
            return t;
        };
        const auto add = [&](TelegramService t) { out.push_back(OwnGroupLine{e.eventId, std::move(t)}); };

        if (e.type == QLatin1String(mx::event_type::roomCreate)) {
            add(line(K::groupCreated, true));
            // Later invitations are measured from the event itself, whatever time the caller
            // passed.
            creationTime = e.time;
            lastAddedKnown = false;
        } else if (e.type == kJoinRules) {
            isPublic = json::text(e.content, "join_rule") == kPublic;
        } else if (e.type == QLatin1String(mx::event_type::roomMember)) {
            const QString& t = e.stateKey;
            if (t.isEmpty() || channel) continue;
            const auto now = json::text(e.content, "membership");
            const auto old = textOf(e.previousContent, "membership");
            const bool self = t == s;
            const bool me = !ownId.isEmpty() && t == ownId;
            const TelegramServicePerson person{t, name(t)};
            const bool wasIn = old == QLatin1String("join") || old == QLatin1String("invite");
            const auto about = [&](K kind, bool withActor) {
                TelegramService l = line(kind, withActor);
                l.people = {person};
                l.targetIsMe = me;
                return l;
            };
            // Only a person who was neither in nor invited counts as added. The creator's
            // invitations up to 15000 ms after creation are passed over: with creation at 100000,
            // one at 112000 gives no line, one at 116000 does.
            if (now == QLatin1String("invite") && !self && !wasIn) {
                // Clock skew may put an invitation before the creation: still within the window.
                if (creatorId && s == *creatorId && creationTime && clampedDifference(e.time, *creationTime) <= kCreationWindowMs)
                    continue;
                // Extends the last line when it is an added line by the same actor. The time moves
                // with each invitation, so ones at 0, 50 and 100 seconds share one line.
                if (lastAddedKnown && !out.empty() && out.back().line.kind == K::added && out.back().line.actor &&
                    out.back().line.actor->id == s && clampedDifference(e.time, lastAddedMs) <= kBurstWindowMs) {
                    // Copied before pop_back destroys it, then added under the newest event's id,
                    // so the line moves down to the latest invitation.
                    TelegramService merged = out.back().line;
                    out.pop_back();
                    merged.people.push_back(person);
                    merged.targetIsMe = false;
                    add(std::move(merged));
                } else {
                    add(about(K::added, true));
                }
                lastAddedKnown = true;
                lastAddedMs = e.time;
            } else if (now == QLatin1String("join") && self && isPublic && !wasIn) {
                // The creator's first join is part of creating the group; after leaving, old is
                // "leave" and coming back by link gives a line.
                if (creatorId && t == *creatorId && !old) continue;
                add(about(K::joinedByLink, false));
                // A new line ends the run of invitations, while an event without a line, such as
                // an invited person joining, leaves it open.
                lastAddedKnown = false;
            } else if (now == QLatin1String("leave") && self && old == QLatin1String("join")) {
                // Needs a previous "join", so turning down an invitation shows nothing; the same
                // goes for taking one back below.
                add(about(K::left, false));
                lastAddedKnown = false;
            } else if ((now == QLatin1String("leave") || now == QLatin1String("ban")) && !self &&
                       old == QLatin1String("join")) {
                add(about(K::removed, true));
                lastAddedKnown = false;
            }
        } else if (e.type == QLatin1String(mx::event_type::roomName)) {
            const auto now = json::text(e.content, "name");
            const auto old = textOf(e.previousContent, "name");
            // A first name has no old value and gives no line; only a change between two names
            // that are not blank shows.
            if (nonBlank(now) && nonBlank(old) && *now != *old) {
                TelegramService l = line(K::titleChanged, true);
                l.text = *now;
                add(std::move(l));
                lastAddedKnown = false;
            }
        } else if (e.type == QLatin1String(mx::event_type::roomAvatar)) {
            const auto now = json::text(e.content, "url");
            const auto old = textOf(e.previousContent, "url");
            const bool set = nonEmpty(now);
            // No photo before or after leaves nothing to tell. A first photo, unlike a first name,
            // does give a line.
            if (!set && !nonEmpty(old)) continue;
            if (set && now == old) continue;
            add(line(set ? K::photoChanged : K::photoRemoved, true));
            lastAddedKnown = false;
        }
    }
    return out;
}

} // namespace tolm
