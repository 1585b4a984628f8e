/*
 * Builds the service line for a timeline event and keeps the facts that call lines depend on.
 * CallFactsBook gathers answers and endings in whatever order they arrive, and callServiceOf
 * combines them with the invite and the current time, so the same invite can read differently once
 * more is known. serviceOf is the entry: it takes call invites first and passes messages of
 * bridged rooms to the parser of their network.
 */
#include "data/matrix/service_lines.h"

#include "base/json_read.h"
#include "base/clamped_time.h"
#include "content/message_content.h"
#include "data/telegram/service_line_readers.h"
#include "base/event_types.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace tolm::matrix_service {

using Json = nlohmann::json;

namespace {

// The room is part of the key, so equal call ids in two rooms stay apart.
QString keyOf(const QString& roomId, const QString& callId) { return roomId + QLatin1Char(' ') + callId; }

// A conf_id of null counts as none.
bool isGroupCall(const Json& content) {
    const Json* conf = json::member(content, "conf_id");
    return conf && !conf->is_null();
}

} // namespace

const CallFactsBook& CallFactsBook::none() {
    static const CallFactsBook book;
    return book;
}

void CallFactsBook::note(const QString& roomId, const QString& type, const QString& sender, const Json& content,
                         std::int64_t ms) {
    const auto callId = json::text(content, "call_id");
    if (!callId || isGroupCall(content)) return;
    const bool answer = type == QLatin1String(mx::event_type::callAnswer);
    const bool reject = type == QLatin1String(mx::event_type::callReject);
    if (!answer && !reject && type != QLatin1String(mx::event_type::callHangup)) return;
    // The subscript creates a missing entry, so it comes after the filters; otherwise ignored
    // events would leave empty facts.
    CallFacts& facts = facts_[keyOf(roomId, *callId)];
    if (answer) {
        if (!facts.answeredMs || ms < *facts.answeredMs) facts.answeredMs = ms;
        return;
    }
    // Time, reason, sender and kind change together, so they belong to one event. A hangup at 5000
    // is replaced whole by a reject at 4000, while a later or equally old ending is ignored.
    if (facts.endedMs && ms >= *facts.endedMs) return;
    facts.endedMs = ms;
    facts.reason = json::text(content, "reason");
    facts.endedBy = sender;
    facts.rejected = reject;
}

void CallFactsBook::note(const mx::Event& event) {
    note(event.roomId(), event.type(), event.senderId(), event.content(), event.originServerTs());
}

// The pointer leads into the hash and may become invalid with the next note; use it at once.
const CallFacts* CallFactsBook::find(const QString& roomId, const QString& callId) const {
    const auto it = facts_.constFind(keyOf(roomId, callId));
    return it == facts_.constEnd() ? nullptr : &*it;
}

TelegramService callServiceOf(const mx::Event& invite, const QString& ownUserId, std::int64_t nowMs,
                              const CallFactsBook& book) {
    const Json& content = invite.content();
    static const CallFacts none;
    const CallFacts* found = book.find(invite.roomId(), json::text(content, "call_id").value_or(QString()));
    const CallFacts& facts = found ? *found : none;
    // An invite without a lifetime is taken to ring for 60 s.
    const auto lifetime = json::integer(content, "lifetime").value_or(60000);
    const std::int64_t age = clampedDifference(nowMs, invite.originServerTs());

    TelegramService line;
    line.kind = TelegramServiceKind::call;
    line.network = ChatNetwork::vantor;
    line.video = callInviteIsVideo(content);
    line.outgoing = !ownUserId.isEmpty() && invite.senderId() == ownUserId;
    // An unanswered call is busy when someone other than the caller rejected it or ended it with
    // user_busy. Another ending, such as the caller hanging up, makes it missed, and so does an
    // invite older than its lifetime: with 60000 ms it still rings at an age of 60000 and is
    // missed at 60001.
    if (!facts.answeredMs) {
        if (facts.endedMs && facts.endedBy != invite.senderId() &&
            (facts.rejected || facts.reason == QStringLiteral("user_busy")))
            line.callEnd = TelegramCallEnd::busy;
        else if (facts.endedMs || lifetime < age)
            line.callEnd = TelegramCallEnd::missed;
    } else if (facts.endedMs && *facts.endedMs > *facts.answeredMs) {
        const auto talk = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::milliseconds(clampedDifference(*facts.endedMs, *facts.answeredMs)));
        // The cast cuts off parts of a second: 2900 ms show as 2 s, and 900 ms become 0 and give
        // no duration.
        if (talk.count() > 0) line.duration = talk;
    }
    return line;
}

std::optional<TelegramService> serviceOf(const mx::Event& event, const ServiceLineRoom& room) {
    if (event.type() == QLatin1String(mx::event_type::callInvite))
        return callServiceOf(event, room.ownUserId, room.nowMs, room.calls ? *room.calls : CallFactsBook::none());
    if (!room.bridgeRoom || event.type() != QLatin1String(mx::event_type::roomMessage)) return std::nullopt;
    const Json& content = event.shownContent();
    ServiceLineNames names;
    // Either sign is enough: the bridge's own mark or a direct-chat partner known to the room.
    names.isDirect = room.bridgeRoom->direct || room.hasDirectPartner;
    if (!room.ownUserId.isEmpty()) names.me.insert(room.ownUserId);
    // In a portal the user can also appear as a ghost, so both ids count as the user.
    if (auto ghost = room.bridgeRoom->ownGhost()) names.me.insert(*ghost);
    names.nameOf = room.nameOf;
    names.savedOf = room.savedName;
    switch (room.bridgeRoom->network) {
    case ChatNetwork::telegram:
        return telegramServiceOf(content, names);
    case ChatNetwork::whatsapp:
        return whatsappServiceOf(content, names);
    case ChatNetwork::instagram:
        return instagramServiceOf(content, names);
    case ChatNetwork::vantor:
        break;
    }
    return std::nullopt;
}

} // namespace tolm::matrix_service
