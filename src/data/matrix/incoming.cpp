#include "data/matrix/incoming.h"

#include <algorithm>

#include "base/json_read.h"
#include "base/spans.h"
#include "content/message_content.h"
#include "content/spoiler_text.h"
#include "data/matrix/chat_list.h"
#include "data/matrix/core.h"
#include "data/matrix/message_mapping.h"
#include "data/matrix/names.h"
#include "data/matrix/push.h"
#include "data/matrix/room_helpers.h"
#include "data/telegram/content_readers.h"
#include "matrix_client/client.h"
#include "matrix_client/push_evaluator.h"
#include "matrix_client/room.h"
#include "matrix_client/sync_update.h"
#include "matrix_client/event_types.h"

#include <QUrl>

namespace tolm::matrix_service {

namespace {


// The own membership an event sets, when it is the user's member event.
std::optional<QString> ownMembership(const mx::Event& event, const QString& uid) {
    if (event.type() != mx::event_text::roomMember || event.stateKey() != uid) return std::nullopt;
    return json::text(event.content(), "membership").value_or(QString());
}

bool actedAsUser(const mx::Event& event, const QString& uid) {
    if (event.senderId() != uid) return false;
    const QString& t = event.type();
    return t == QLatin1String(mx::event_type::roomMessage) || t == QLatin1String(mx::event_type::roomEncrypted)
           || t == QLatin1String(mx::event_type::sticker) || t == QLatin1String(mx::event_type::reaction);
}

// Ids redacted by the redactions of the list.
std::set<QString> deletedIn(const std::vector<mx::EventPtr>& events) {
    std::set<QString> out;
    for (const auto& e : events) {
        if (!e || e->type() != QLatin1String(mx::event_type::roomRedaction)) continue;
        QString target = e->redacts();
        if (target.isEmpty()) target = json::text(e->content(), "redacts").value_or(QString());
        if (!target.isEmpty()) out.insert(target);
    }
    return out;
}

std::vector<mx::EventPtr> newest(std::vector<mx::EventPtr> list, std::size_t most) {
    if (list.size() > most) list.erase(list.begin(), list.end() - std::ptrdiff_t(most));
    return list;
}

} // namespace

Incoming::Incoming(Core& shared) : Part(shared) {}

Incoming::~Incoming() = default;

void Incoming::watch() {
    auto& client = *core.client;
    hadSync_ = !client.prevBatch().isEmpty();
    notes_ = client.notifications().listen([this](const mx::EventPtr& e) {
        if (e) notified_.push_back(e);
    });
    syncs_ = client.syncs().listen([this](const mx::SyncUpdatePtr& update) {
        if (update) afterSync(*update);
    });
    bool first = true;
    logins_ = client.loginStates().listen([this, first](const mx::LoginState&) mutable {
        // The feed hands over its current state first.
        if (first) {
            first = false;
            return;
        }
        forget();
    });
}

void Incoming::forget() {
    hadSync_ = !core.client->prevBatch().isEmpty();
    notified_.clear();
    announced_.clear();
    announcedOrder_.clear();
    quietInvites_.clear();
}

void Incoming::close() {
    notes_.cancel();
    syncs_.cancel();
    logins_.cancel();
    closed_ = true;
}

void Incoming::afterSync(const mx::SyncUpdate& update) {
    if (update.nextBatch.isEmpty()) return;
    Spans::shared().count(QStringLiteral("incoming"));
    // Only the first answer after a sign-in: every room would look new.
    const bool quietAll = !hadSync_;
    hadSync_ = true;
    const QString uid = core.client->userId();
    std::set<QString> picked;
    std::vector<mx::EventPtr> found;
    if (!uid.isEmpty()) {
        for (const auto& room : update.join) {
            const bool wasQuiet = quietInvites_.erase(room.roomId) > 0;
            auto caught = catchUp(room, uid, wasQuiet || quietAll);
            if (!caught) continue;
            picked.insert(caught->ids.begin(), caught->ids.end());
            found.insert(found.end(), caught->messages.begin(), caught->messages.end());
        }
    }
    if (quietAll)
        for (const auto& invite : update.invite) quietInvites_.insert(invite.roomId);
    std::vector<mx::EventPtr> rest;
    for (const auto& e : notified_)
        if (!picked.contains(e->eventId())) rest.push_back(e);
    notified_.clear();
    // Rooms come in no particular order; people expect alerts in the order things were said.
    const auto byTime = [](const mx::EventPtr& a, const mx::EventPtr& b) { return a->originServerTs() < b->originServerTs(); };
    std::stable_sort(found.begin(), found.end(), byTime);
    std::stable_sort(rest.begin(), rest.end(), byTime);
    for (const auto& e : found) announce(e, false);
    for (const auto& e : rest) announce(e, true);
}

std::optional<Incoming::Picked> Incoming::catchUp(const mx::SyncRoomUpdate& update, const QString& uid, bool quiet) {
    const bool ownMember = std::any_of(update.timeline.begin(), update.timeline.end(), [&](const mx::EventPtr& e) {
        return e && ownMembership(*e, uid).has_value();
    });
    if (!ownMember) return std::nullopt;
    const mx::RoomPtr room = core.client->room(update.roomId);
    if (!room) return std::nullopt;
    std::vector<mx::EventPtr> events;
    for (const auto& e : update.timeline)
        if (e) events.push_back(e);
    auto inv = sinceInvite(*room, events, uid);
    if (!inv) return std::nullopt;
    Picked out;
    for (int i = 0; i <= inv->joinIndex; ++i) out.ids.push_back(events[std::size_t(i)]->eventId());
    if (!quiet) out.messages = newest(inv->between, caughtUpLimit);
    return out;
}

std::optional<Incoming::SinceInvite> Incoming::sinceInvite(const mx::Room& room, const std::vector<mx::EventPtr>& events,
                                                           const QString& uid) {
    int joinIndex = -1;
    int inviteIndex = -1;
    bool newestSeen = false;
    for (int i = int(events.size()) - 1; i >= 0; --i) {
        const auto membership = ownMembership(*events[std::size_t(i)], uid);
        if (!membership) continue;
        if (!newestSeen) {
            newestSeen = true;
            if (*membership != QLatin1String("join")) return std::nullopt;
            joinIndex = i;
            continue;
        }
        // A profile change is a join too: the join moves back.
        if (*membership == QLatin1String("join")) {
            joinIndex = i;
            continue;
        }
        if (*membership != QLatin1String("invite")) return std::nullopt;
        inviteIndex = i;
        break;
    }
    if (joinIndex < 0) return std::nullopt;
    SinceInvite out;
    out.joinIndex = joinIndex;
    if (inviteIndex < 0) {
        const auto before = json::text(events[std::size_t(joinIndex)]->prevContent(), "membership");
        if (before != QStringLiteral("invite")) return std::nullopt;
    } else {
        out.inviteTs = events[std::size_t(inviteIndex)]->originServerTs();
    }
    bool acted = false;
    for (std::size_t i = std::size_t(joinIndex) + 1; i < events.size(); ++i)
        if (actedAsUser(*events[i], uid)) acted = true;
    if (!room.hasNewMessages() || acted) return out;
    const auto deleted = deletedIn(events);
    const auto keep = [&](const mx::EventPtr& e) {
        return e->senderId() != uid && !deleted.contains(e->eventId()) && notifies(room, *e);
    };
    for (int i = inviteIndex + 1; i < joinIndex; ++i)
        if (keep(events[std::size_t(i)])) out.between.push_back(events[std::size_t(i)]);
    for (std::size_t i = std::size_t(joinIndex) + 1; i < events.size(); ++i)
        if (keep(events[i])) out.after.push_back(events[i]);
    return out;
}

bool Incoming::readSince(const mx::Room& room, const QString& eventId, qint64 ts) const {
    const auto receipt = room.ownReceipt();
    if (!receipt) return false;
    return (!eventId.isEmpty() && receipt->eventId == eventId) || receipt->ts >= ts;
}

bool Incoming::backfilled(const mx::Room& room, const mx::Event& event) const {
    if (!core.bridgeRoom(room)) return false;
    const auto create = room.getState(mx::event_text::roomCreate);
    return create && event.originServerTs() < create->originServerTs();
}

bool Incoming::quietLine(const mx::Room& room, const mx::Event& event) const {
    const auto bridge = core.bridgeRoom(room);
    return bridge && bridge->network == ChatNetwork::telegram && event.type() == QLatin1String(mx::event_type::roomMessage)
           && telegramQuietLine(event.content());
}

bool Incoming::notifies(const mx::Room& room, const mx::Event& event) {
    if (!isMessageEvent(event) || quietLine(room, event) || backfilled(room, event)) return false;
    if (readSince(room, event.eventId(), event.originServerTs())) return false;
    const auto& rules = core.client->pushRules();
    if (rules.empty()) return false;
    mx::PushRuleEvaluator evaluator(rules);
    mx::PushContext context;
    context.userId = core.client->userId();
    if (auto me = room.member(context.userId); me && !me->displayName.isEmpty()) context.displayName = me->displayName;
    context.memberCount = room.joinedMemberCount();
    if (auto levels = room.getState(mx::event_text::roomPowerLevels)) context.powerLevels = levels->content();
    const auto match = evaluator.match(event.json(), context);
    return match && match->notify();
}

void Incoming::announce(const mx::EventPtr& event, bool expectsPush) {
    if (closed_ || !event) return;
    const mx::RoomPtr room = core.client->room(event->roomId());
    if (!room) return;
    const auto bridge = core.bridgeRoom(*room);
    const auto on = [&](ChatNetwork n) { return bridge && bridge->network == n; };
    const nlohmann::json& content = event->content();
    const MessageKind kind = messageKindOf(event->type(), content, on(ChatNetwork::instagram),
                                           on(ChatNetwork::telegram), on(ChatNetwork::whatsapp));
    if (kind != MessageKind::encrypted && event->type() != QLatin1String(mx::event_type::roomMessage)
        && event->type() != QLatin1String(mx::event_type::sticker))
        return;
    if (event->redacted() || event->relatesAs("m.replace")) return;
    if (backfilled(*room, *event) || quietLine(*room, *event)) return;
    const QString uid = core.client->userId();
    if (event->senderId() == uid) return;
    const mx::RoomPtr forum = core.forumOfTopic(*room);
    if (core.parts.push) {
        const auto until = core.parts.push->mutedUntil(*room, forum.get());
        const auto readers = core.fieldReaders();
        const bool mentioned = readers && readers->mentionsUser && readers->mentionsUser(content, uid);
        if (until && *until > core.clock().now() && !mentioned) return;
    }
    if (bridge) {
        const auto ghost = bridge->ownGhost();
        if (ghost && event->senderId() == *ghost) return;
    }
    if (!announced_.insert(event->eventId()).second) return;
    announcedOrder_.push_back(event->eventId());
    if (announcedOrder_.size() > announcedLimit) {
        announced_.erase(announcedOrder_.front());
        announcedOrder_.pop_front();
    }

    IncomingMessage m;
    m.chatId = room->id();
    const auto partner = directOf(*room);
    m.title = core.parts.names ? core.parts.names->titleOf(*room, partner, bridge) : displayNameOf(*room);
    m.silent = sentSilently(content);
    m.canReply = room->canSendEvent(mx::event_text::roomMessage);
    const mx::RoomPtr space = core.forumSpaceOf(*room);
    if (bridge && space)
        m.forumTitle = core.parts.names ? core.parts.names->titleOf(*space) : displayNameOf(*space);
    if (space) {
        const auto key = bridge ? bridge->forumKey() : std::nullopt;
        m.inGeneralTopic = !key || key->second == 0;
    }
    m.isDirect = partner.has_value() || (bridge && bridge->direct);
    m.isBroadcast = isBroadcast(*room, bridge, space.get());
    m.eventId = event->eventId();
    m.expectsPush = expectsPush;
    m.network = bridge ? bridge->network : ChatNetwork::vantor;
    m.senderId = event->senderId();
    const mx::Member member = room->memberOrFallback(event->senderId());
    m.senderName = core.parts.names ? core.parts.names->nameOf(member, *room) : member.calcDisplayName();
    if (!member.avatarUrl.isEmpty()) m.senderAvatar = avatarRef(QUrl(member.avatarUrl));
    const std::optional<QString> savedId = core.parts.chatList ? core.parts.chatList->savedId() : std::nullopt;
    m.isSaved = (savedId && *savedId == room->id()) || (bridge && bridge->isSaved());
    if (!m.isSaved) m.chatAvatar = avatarRef(avatarOf(*room));
    m.time = event->time();
    m.kind = kind;
    switch (kind) {
    case MessageKind::text:
        m.text = maskSpoilers(plainTextOf(*event, true), formattedHtmlOf(content));
        break;
    case MessageKind::encrypted:
    case MessageKind::telegramService:
    case MessageKind::location:
        break;
    case MessageKind::other:
        m.text = event->body();
        break;
    case MessageKind::sticker:
        m.text = json::text(content, "body").value_or(QString());
        break;
    default:
        m.text = captionOf(content);
        break;
    }
    feed_.emit(m);
}

} // namespace tolm::matrix_service
