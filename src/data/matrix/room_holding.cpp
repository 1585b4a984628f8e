// Rooms are loaded fully while a screen needs them and let go of again once
// nobody has looked at them for five minutes: a large group holds thousands
// of member events.

#include "data/matrix/core.h"
#include "base/spans.h"
#include "data/matrix/room_helpers.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "base/event_types.h"

namespace tolm::matrix_service {

// A room not held yet starts from 0, so the first hold returns 1. Each hold needs its own
// letRoomGo().
int Core::holdRoom(const QString& chatId) {
    return ++holds_[chatId];
}

// From 2 holds one remains; from 1 the entry is erased, not set to 0, because releaseIdleRooms()
// takes any entry as a hold. The idle time starts at the last release. A call without a hold just
// restarts it.
void Core::letRoomGo(const QString& chatId) {
    auto it = holds_.find(chatId);
    const int count = it == holds_.end() ? 1 : it->second;
    if (count <= 1) {
        if (it != holds_.end()) holds_.erase(it);
        roomRead(chatId);
    } else {
        it->second = count - 1;
    }
}

void Core::roomRead(const QString& chatId) {
    loadedAt_[chatId] = clock().now();
    // One repeating timer serves all rooms and runs while any are listed.
    if (!idleTimer_ || !idleTimer_->isActive())
        idleTimer_ = clock().startTimer(idleTick, [this] { releaseIdleRooms(); }, true);
}

// Collects the due rooms first and releases them afterwards. A due room leaves the list even if
// release() declines it, and returns with its next roomRead(). Held or open rooms stay listed.
int Core::releaseIdleRooms(std::chrono::milliseconds idle) {
    const QDateTime now = clock().now();
    std::vector<QString> due;
    for (auto it = loadedAt_.begin(); it != loadedAt_.end();) {
        const QString& chatId = it->first;
        const bool idleEnough = it->second.msecsTo(now) >= idle.count();
        if (!holds_.count(chatId) && !timelines_.isOpen(chatId) && idleEnough) {
            // Copied before the erase, which ends the key that chatId refers to.
            due.push_back(chatId);
            it = loadedAt_.erase(it);
        } else {
            ++it;
        }
    }
    int released = 0;
    for (const auto& chatId : due)
        if (auto room = client_->room(chatId); room && release(*room)) ++released;
    // Cancelled, not destroyed: this may run inside the timer's own call.
    if (loadedAt_.empty() && idleTimer_) idleTimer_->cancel();
    return released;
}

// Drops member state of a large joined room, except for those still needed: self, heroes, direct
// partners, the last sender and whoever is typing. False means nothing was released.
bool Core::release(mx::Room& room) {
    if (room.isPartial() || room.membership() != mx::Membership::join) return false;
    if (room.statesOf(mx::event_text::roomMember).empty()) return false;
    if (room.memberStateCount() <= keptMemberLimit) return false;

    std::set<QString> keep;
    if (const QString own = client_->userId(); !own.isEmpty()) keep.insert(own);
    for (const auto& hero : room.heroes()) keep.insert(hero);
    if (auto partner = directOf(room)) keep.insert(*partner);
    if (auto bridge = bridgeRoom(room)) {
        if (auto partner = bridge->dmPartner()) keep.insert(*partner);
    }
    if (auto last = room.lastEvent(); last && !last->senderId().isEmpty()) keep.insert(last->senderId());
    if (auto typing = room.ephemeral(mx::event_text::typing)) {
        auto ids = typing->content().find("user_ids");
        if (ids != typing->content().end() && ids->is_array())
            for (const auto& id : *ids)
                if (id.is_string()) keep.insert(mx::toQString(id));
    }
    room.releaseState(keep);
    Spans::shared().count(QStringLiteral("rooms.released"));
    return true;
}

// Gives null on giving up, on failure and on cancellation alike, so callers need no handler.
QCoro::Task<mx::RoomPtr> Core::roomOnceKnown(QString chatId, std::function<bool()> giveUp) {
    auto c = client_;
    try {
        co_await tasks_.run(c->roomsLoaded());
        mx::RoomPtr room = c->room(chatId);
        while (!room) {
            if (giveUp()) break;
            co_await tasks_.run(c->waitForNextSync());
            room = c->room(chatId);
        }
        // Asked again because giveUp() may have turned true during the wait that brought the room.
        if (giveUp()) co_return mx::RoomPtr();
        co_return room;
    } catch (...) {
        co_return mx::RoomPtr();  // cancelled too
    }
}

} // namespace tolm::matrix_service
