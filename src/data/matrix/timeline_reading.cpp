// Read marks: marking a chat read, moving the read position while the user
// scrolls, where the unread part begins, who read a message; and typing.

#include "data/matrix/timeline.h"

#include "data/bridges/bridge_room.h"
#include "data/matrix/core.h"
#include "data/matrix/history_marks.h"
#include "data/matrix/message_mapping.h"
#include "data/matrix/names.h"
#include "data/matrix/room_helpers.h"
#include "matrix_client/async.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/timeline.h"
#include "base/event_types.h"

#include <set>

namespace tolm::matrix_service {

namespace {

// 250 looks at 20 ms each wait about five seconds for the chat's timeline to open.
constexpr int kTimelineLooks = 250;
constexpr std::chrono::milliseconds kTimelineLookSpacing{20};
// At most ten requests of 100 events each, with ten seconds allowed for each request.
constexpr int kUnreadPages = 10;
constexpr int kUnreadPage = 100;
constexpr std::chrono::milliseconds kUnreadPageLimit{10000};
constexpr int kTypingTimeout = 30000;

// The time is 0 when only the event id is known; then the mark is recognised by its id alone.
struct ReadMark {
    QString eventId;
    qint64 time = 0;
};

// What the unread search needs of an event. An entry that is not countable can still end the
// search, since its sender and time are looked at first.
struct HistoryEntry {
    QString eventId;
    qint64 time = 0;
    bool own = false;
    bool countable = false;
};

// The user's own read position: the own receipt, else the fully-read marker.
std::optional<ReadMark> readMarkOf(const mx::Room& room) {
    // The receipt is preferred because it carries a time, which still works when its event is not
    // among those loaded.
    if (auto receipt = room.ownReceipt()) return ReadMark{receipt->eventId, receipt->ts};
    if (auto data = room.accountData(mx::event_text::fullyRead)) {
        const QString id = mx::jsonText(data->content(), "event_id");
        if (!id.isEmpty()) return ReadMark{id, 0};
    }
    return std::nullopt;
}

// Walks the entries newest first: (decided, start).
std::pair<bool, std::optional<UnreadStart>> lookForUnread(const std::vector<HistoryEntry>& entries,
                                                          qint64 clearedAt, const std::optional<ReadMark>& mark,
                                                          std::int64_t expected, bool exhausted) {
    std::optional<QString> start;
    std::int64_t n = 0;
    bool stopped = false;
    // Each countable entry moves the start further back, so at the end it is the oldest unread
    // one. Entries at times 50 and 40 followed by an own one at 30 give the entry at 40 and a
    // count of 2.
    for (const auto& e : entries) {
        // A cleared time of 0 means there is no such limit.
        if (clearedAt > 0 && e.time <= clearedAt) { stopped = true; break; }
        if (e.own) { stopped = true; break; }
        if (mark && (e.eventId == mark->eventId || e.time <= mark->time)) { stopped = true; break; }
        if (!e.countable) continue;
        start = e.eventId;
        ++n;
        // Without a read mark the notification count is the limit: with 3 expected, the third
        // countable entry is the start. With a mark the count is not used.
        if (!mark && n >= expected) { stopped = true; break; }
    }
    // The walk ran out of entries while older ones may exist, so the caller has to load more and
    // ask again.
    if (!stopped && !exhausted) return {false, std::nullopt};
    if (!start) return {true, std::nullopt};
    return {true, UnreadStart{*start, n}};
}

} // namespace

// Moves the fully-read marker, the public receipt and the private receipt to the same event in one
// request.
QCoro::Task<void> Timeline::setReadMarkers(mx::RoomPtr room, QString eventId) {
    std::optional<QString> publicReceipt = eventId;
    std::optional<QString> privateReceipt = eventId;
    co_await room->setReadMarker(eventId, std::move(publicReceipt), std::move(privateReceipt));
}

QCoro::Task<void> Timeline::markRead(QString chatId) {
    auto room = client_->room(chatId);
    if (!room) co_return;
    try {
        // Comes before the check below, so it also runs for a chat without new messages.
        co_await unmarkOnRead(core, room);
        if (room->notificationCount() == 0 && !room->hasNewMessages()) co_return;
        auto timeline = openTimeline(chatId);
        // With no open timeline the room's last event is marked instead, and the session's read
        // position is not touched.
        if (!timeline) {
            auto last = room->lastEvent();
            if (last && last->isSent()) co_await setReadMarkers(room, last->eventId());
            co_return;
        }
        for (const auto& e : timeline->events()) {
            // Events run newest first; echoes and failed sends are skipped, as the marker needs an
            // event the server has synced.
            if (e->status() != mx::SendState::synced) continue;
            auto& upTo = readUpTo_[chatId];
            // The maximum keeps the position from moving back.
            upTo = std::max(upTo, e->originServerTs());
            co_await setReadMarkers(room, e->eventId());
            // Leaving here also means the iterator is not used after the wait, during which the
            // window can change.
            break;
        }
    } catch (...) {
    }
}

// Moves the read position forward only: a target at or behind the session's position or the room's
// own mark returns without a request.
QCoro::Task<void> Timeline::markReadUpTo(QString chatId, QString eventId) {
    auto room = client_->room(chatId);
    if (!room) co_return;
    auto timeline = openTimeline(chatId);
    if (!timeline) co_return;
    const auto& events = timeline->events();
    auto it = std::find_if(events.begin(), events.end(), [&](const auto& e) { return e->eventId() == eventId; });
    if (it == events.end()) co_return;
    // Steps towards newer events over those that show no row, so the marker covers them too. From
    // index 5, with 4 and 3 not shown and 2 shown, it lands on 3.
    std::size_t n = static_cast<std::size_t>(it - events.begin());
    while (n > 0 && !isShownEvent(*events[n - 1])) --n;
    const mx::EventPtr target = events[n];
    if (target->status() != mx::SendState::synced) co_return;
    const qint64 t = target->originServerTs();
    if (auto up = readUpTo_.find(chatId); up != readUpTo_.end() && up->second >= t) co_return;
    // Inside the window the positions are compared by index, where a higher index is older;
    // outside it only the times can be compared. A marker without a time does not hold the move
    // back there.
    if (const auto mark = readMarkOf(*room)) {
        auto m = std::find_if(events.begin(), events.end(),
                              [&](const auto& e) { return e->eventId() == mark->eventId; });
        if (m != events.end()) {
            if (n >= static_cast<std::size_t>(m - events.begin())) co_return;
        } else if (mark->time >= t) {
            co_return;
        }
    }
    std::optional<qint64> old;
    if (auto up = readUpTo_.find(chatId); up != readUpTo_.end()) old = up->second;
    // Noted before the wait, so that calls made meanwhile for the same or an older position return
    // early.
    readUpTo_[chatId] = t;
    bool failed = false;
    try {
        co_await core.tasks().run(setReadMarkers(room, target->eventId()));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        failed = true;
    }
    if (!failed) co_return;
    // Let the next call for this position try again.
    if (auto up = readUpTo_.find(chatId); up != readUpTo_.end() && up->second == t) {
        if (old) up->second = *old;
        else readUpTo_.erase(up);
    }
}

// Searches the stored events first, then the open timeline, loading older pages until the start is
// decided. An empty result means nothing unread, or that the start could not be found.
QCoro::Task<std::optional<UnreadStart>> Timeline::unreadStart(QString chatId) {
    auto room = client_->room(chatId);
    if (!room) co_return std::nullopt;
    try {
        const std::int64_t count = room->notificationCount();
        if (count == 0 && !room->hasNewMessages()) co_return std::nullopt;
        const auto mark = readMarkOf(*room);
        // With neither a mark nor a count, nothing tells where the unread part would begin.
        if (!mark && count == 0) co_return std::nullopt;
        const auto bridgeOfRoom = core.bridgeRoom(*room);
        std::set<QString> mine = {client_->userId()};
        // Messages from the user's own ghost on the bridge count as own, so they end the unread
        // part as well.
        if (bridgeOfRoom)
            if (auto ghost = bridgeOfRoom->ownGhost()) mine.insert(*ghost);
        const auto entriesOf = [&](const auto& events) {
            // Veil and mapper are made on every call, because what is hidden can change during the
            // waits between calls.
            const Veil veil = veilOf(*room);
            const MessageMapper mapper(mappingContextFor(core, room));
            std::vector<HistoryEntry> entries;
            entries.reserve(events.size());
            for (const auto& e : events) {
                const bool countable = isShownEvent(*e) && !mapper.takenBack(*e) && !veil.hides(*e) && !mapper.quietLine(*e);
                entries.push_back({e->eventId(), e->originServerTs(), mine.count(e->senderId()) > 0, countable});
            }
            return entries;
        };
        {
            // The stored events decide it mostly (the chats of the first
            // screenful keep their last ones): no wait for the opening window.
            auto reading = room->storedEvents(kUnreadPage);
            const std::vector<mx::EventPtr> stored = co_await core.tasks().run(std::move(reading));
            // Fewer events than asked for and no older history mean the whole chat was seen, so
            // reaching the end decides the search.
            const bool whole = int(stored.size()) < kUnreadPage && !room->canRequestHistory();
            const auto [found, start] = lookForUnread(entriesOf(stored), veilOf(*room).clearedTs, mark, count, whole);
            if (found) co_return start;
        }
        std::shared_ptr<mx::Timeline> timeline;
        for (int i = 0; i < kTimelineLooks; ++i) {
            timeline = openTimeline(chatId);
            if (timeline) break;
            co_await core.tasks().run(mx::sleepOn(core.clock(), kTimelineLookSpacing));
        }
        if (!timeline) co_return std::nullopt;
        bool failed = false;
        for (int pass = 0;; ++pass) {
            // Passes 0 to 9 may each load a page and pass 10 has to decide. An exhausted search
            // always returns a decision, which is what ends this loop.
            const bool exhausted = failed || pass >= kUnreadPages || !timeline->canRequestHistory();
            const auto [found, start] =
                lookForUnread(entriesOf(timeline->events()), veilOf(*room).clearedTs, mark, count, exhausted);
            if (found) co_return start;
            if (auto running = olderRequests_.find(chatId); running != olderRequests_.end()) {
                // A copy, since the map entry can be gone by the time the wait ends.
                auto done = running->second;
                co_await core.tasks().run(done.wait());
            }
            try {
                std::optional<std::chrono::milliseconds> limit = kUnreadPageLimit;
                co_await core.tasks().run(timeline->requestHistory(kUnreadPage, limit));
            } catch (const TaskCancelled&) {
                throw;
            } catch (...) {
                // The next pass then decides with the events loaded so far.
                failed = true;
            }
        }
    } catch (...) {
        // Cancellation too: no start is known then.
    }
    co_return std::nullopt;
}

QCoro::Task<std::vector<Person>> Timeline::readers(QString chatId, QString eventId) {
    auto guarded = core.guard<std::vector<Person>>(
        [this, chatId, eventId]() -> QCoro::Task<std::vector<Person>> {
            auto room = core.room(chatId);
            const mx::EventPtr event = co_await core.tasks().run(room->getEventById(eventId));
            std::vector<Person> out;
            if (!event) co_return out;
            const auto bridge = core.bridgeRoom(*room);
            // Left out of the readers: the room's functional members, the user and the user's own
            // ghost.
            std::set<QString> me = functionalMembersOf(*room, bridge);
            me.insert(client_->userId());
            if (bridge)
                if (auto ghost = bridge->ownGhost()) me.insert(*ghost);
            const qint64 t = event->originServerTs();
            std::map<QString, qint64> times;
            for (const auto* receipts : {&room->receipts().global, &room->receipts().mainThread})
                for (const auto& [user, receipt] : *receipts) {
                    if (me.count(user)) continue;
                    // A receipt on this very event counts whatever its time; one on another event
                    // counts from the message's time on. For a message at 1000, a receipt
                    // elsewhere at 1200 counts and one at 800 does not.
                    if (receipt.eventId != eventId && receipt.ts < t) continue;
                    auto& best = times[user];
                    // A user can have a receipt in both maps; the later time is kept.
                    best = std::max(best, receipt.ts);
                }
            std::vector<std::pair<QString, qint64>> sorted(times.begin(), times.end());
            // Latest reader first; equal times stay in the map's order, by user id.
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const auto& a, const auto& b) { return a.second > b.second; });
            for (const auto& [user, time] : sorted) {
                const auto member = room->memberOrFallback(user);
                // Asks for the unknown member's details without waiting; this list uses the
                // fallback name.
                if (!member.event && mx::isValidUserId(user)) room->requestMember(user);
                Person p;
                p.mxid = user.isEmpty() ? QStringLiteral("@unknown:unknown") : user;
                p.name = member.calcDisplayName();
                if (!member.avatarUrl.isEmpty()) p.avatar = avatarRef(QUrl(member.avatarUrl));
                out.push_back(std::move(p));
            }
            co_return out;
        });
    co_return co_await std::move(guarded);
}

QCoro::Task<void> Timeline::setTyping(QString chatId, bool typing) {
    auto room = client_->room(chatId);
    if (!room) co_return;
    try {
        std::optional<int> timeout;
        // Only a start carries a timeout; a stop is sent without one.
        if (typing) timeout = kTypingTimeout;
        co_await room->setTyping(typing, timeout);
    } catch (...) {
    }
}

} // namespace tolm::matrix_service
