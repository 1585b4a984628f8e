// The push handoff of Push: while a pusher is registered, the background push
// reader is kept told of the rooms and the names, rewritten only when they
// changed and no more than once per burst of syncs.

#include "base/async_errors.h"
#include "base/spans.h"
#include "base/task_scope.h"
#include "data/matrix/chat_list.h"
#include "data/matrix/core.h"
#include "data/matrix/names.h"
#include "data/matrix/push.h"
#include "data/matrix/room_helpers.h"
#include "data/matrix/send_queue.h"
#include "data/matrix/write_guard.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/sync_update.h"
#include "base/event_types.h"

namespace tolm::matrix_service {

// The forum is null for a room outside one; it feeds the channel test and, for portals, the forum
// fields. The bridge and the partner are looked up once and passed on, so title, direct flag and
// Telegram part all rest on the same reading of the room.
PushRoom Push::pushRoom(const mx::Room& room, const std::optional<QString>& savedId, const mx::Room* forum) {
    const auto bridge = core.bridgeRoom(room);
    const auto partner = directOf(room);
    PushRoom out;
    out.title = names_.titleOf(room, partner, bridge);
    // The title can come from elsewhere, so this tells whether the room itself has a name or an
    // alias.
    out.named = !room.name().isEmpty() || !room.canonicalAlias().isEmpty();
    out.direct = partner.has_value() || (bridge && bridge->direct);
    out.channel = isBroadcast(room, bridge, forum);
    out.saved = (savedId && *savedId == room.id()) || (bridge && bridge->isSaved());
    if (!out.saved) out.avatar = avatarRef(avatarOf(room));
    // avatarOf() falls back to the direct partner's picture, so out.avatar alone can't tell whose
    // it is. This flag is set just when the room's own avatar event has a string url.
    if (const auto avatar = room.getState(mx::event_text::roomAvatar)) {
        const auto url = avatar->content().find("url");
        out.ownPicture = url != avatar->content().end() && url->is_string();
    }
    out.partner = partner;
    if (bridge) {
        PushTelegramRoom t;
        t.network = bridge->network;
        t.ownGhost = bridge->ownGhost();
        if (const auto create = room.getState(mx::event_text::roomCreate); create && create->originServerTs() > 0)
            t.created = create->originServerTs();
        t.dm = bridge->direct;
        if (forum) {
            t.forum = forum->id();
            if (const auto key = bridge->forumKey()) t.forumChannel = key->first;
        }
        out.telegram = t;
    }
    // A reply from the background would reach an encrypted room as plaintext.
    out.post = room.canSendEvent(mx::event_text::roomMessage) && !isEncryptedRoom(room);
    return out;
}

// Builds the whole map anew from the joined rooms, leaving out invites, left rooms and spaces;
// handOver() then compares it with the last one.
PushRooms Push::roomMap() {
    const std::optional<QString> savedId = chatList_.savedId();
    PushRooms rooms;
    for (const auto& room : client_->rooms()) {
        if (!room || room->membership() != mx::Membership::join || room->isSpace()) continue;
        // Held in a local so that the forum outlives the raw pointer given to pushRoom().
        const mx::RoomPtr forum = core.forumOfTopic(*room);
        rooms.emplace_back(room->id(), pushRoom(*room, savedId, forum.get()));
    }
    return rooms;
}

PushNames Push::nameMap() {
    return pushNames(names_.contactNames(), names_.telegramBook());
}

// Writes the rooms first, then the names, each only on a difference. The local copy of handoff_
// serves both writes, even if the member changes during a wait.
QCoro::Task<void> Push::handOver() {
    if (!pushkey_ || !handoff_) co_return;
    auto handoff = handoff_;
    PushRooms rooms = roomMap();
    if (!handedRooms_ || *handedRooms_ != rooms) {
        // Remembered before the write: a failed write is retried only once the map changes.
        handedRooms_ = rooms;
        Spans::shared().count(QStringLiteral("handoff.write"));
        auto write = handoff->writeRooms(std::move(rooms));
        co_await core.tasks().run(std::move(write));
    }
    auto contacts = names_.contactNamesShared();
    const TelegramContactBook& book = names_.telegramBook();
    // The cheap test: with the same contacts and Telegram book as last time, the names needn't be
    // built at all. handedNames_ is tested too, so that a first handoff goes on.
    if (handedNames_ && contacts == handedContacts_ && handedBook_ && *handedBook_ == book) co_return;
    handedContacts_ = std::move(contacts);
    handedBook_ = book;
    Spans::shared().count(QStringLiteral("handoff.names"));
    PushNames names = nameMap();
    // Changed sources can still give the same names, so the built map is compared as well before a
    // write. The count above is therefore of maps built, not written.
    if (!handedNames_ || *handedNames_ != names) {
        handedNames_ = names;
        auto write = handoff->writeNames(std::move(names));
        co_await core.tasks().run(std::move(write));
    }
}

// Forgets all state before the first wait, so syncs arriving meanwhile find no pushkey and start
// nothing. With the remembered maps gone, the next registration writes rooms and names in full.
QCoro::Task<void> Push::endPush() {
    pushkey_.reset();
    handedRooms_.reset();
    handedNames_.reset();
    handedContacts_.reset();
    handedBook_.reset();
    handoffTimer_.reset();
    handoffWaits_ = 0;
    if (!handoff_) co_return;
    auto handoff = handoff_;
    try {
        auto clear = handoff->clear();
        co_await core.tasks().run(std::move(clear));
    } catch (const TaskCancelled&) {
        // Cancellation must reach the task scope; any other failure to clear is dropped.
        throw;
    } catch (...) {
    }
}

void Push::pushSessionEnded() {
    loudRulesDone = false;
    if (pushkey_ || handedRooms_ || handedNames_) core.tasks().spawn(endPush());
}

void Push::pushAfterSync(const mx::SyncUpdate& sync) {
    if (!pushkey_ || sync.nextBatch.isEmpty()) return;
    ensureLoudRules();
    handOverSoon();
}

void Push::pushNamesChanged() {
    if (pushkey_) handOverSoon();
}

// Replaces a timer still running, so the delay starts over: three calls in quick succession end in
// one firing, after the last.
void Push::handOverSoon() {
    handoffTimer_ = core.clock().startTimer(handoffDelay, [this] { handoffTimerFired(); });
}

// Puts the write off while an echo is pending, but a limited number of times. With a limit of 3,
// firings one to three wait and the fourth writes regardless.
void Push::handoffTimerFired() {
    // A text just sent: its echo settles first, so the write does not compete with it.
    if (core.sendQueue().holdsAnyEcho() && handoffWaits_ < handoffMostWaits) {
        ++handoffWaits_;
        Spans::shared().count(QStringLiteral("handoff.waited"));
        handOverSoon();
        return;
    }
    handoffWaits_ = 0;
    // Not within the timer's own call: the timer goes when the write starts.
    auto quiet = [](Push* self) -> QCoro::Task<void> {
        try {
            auto hand = self->handOver();
            co_await std::move(hand);
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
        }
    };
    core.tasks().spawn(quiet(this));
    handoffTimer_.reset();
}

} // namespace tolm::matrix_service
