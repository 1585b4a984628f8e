/*
 * Turns sync answers into alerts for incoming messages and keeps, for rooms joined through an
 * invitation, the unread messages the server's own count misses. afterSync drives it: a room with
 * a correction is brought up to date by followJoin, an answer holding the user's own member event
 * goes through catchUp, and the chosen messages end in announce. When older history has to be read
 * first, the alerts wait in a chain of turns, so later answers do not overtake earlier ones.
 * joinCounts_ is the shared state: setJoinCount fills it, joinCountCorrection trims it by the read
 * receipt and turns it into a number to add to the server's count. watch must run before anything
 * arrives, and close stops the feeds and silences tasks still running.
 */
#include "data/matrix/incoming.h"

#include <algorithm>

#include "base/json_read.h"
#include "base/spans.h"
#include "base/task_scope.h"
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
#include "base/event_types.h"

#include <QScopeGuard>
#include <QUrl>

namespace tolm::matrix_service {

namespace {


// The own membership an event sets, when it is the user's member event.
std::optional<QString> ownMembership(const mx::Event& event, const QString& uid) {
    // A member event without a readable membership gives an empty string, not nullopt. It still
    // counts as the user's own event, and sinceInvite then gives up on it because it is neither a
    // join nor an invite.
    if (event.type() != mx::event_text::roomMember || event.stateKey() != uid) return std::nullopt;
    return json::text(event.content(), "membership").value_or(QString());
}

// Sending or reacting is taken as proof that the user has read the room, so the callers treat the
// messages as read even without a receipt.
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
        // Depending on the room version, the redacted id stands at the top level of the event or
        // inside its content, so both places are tried.
        if (target.isEmpty()) target = json::text(e->content(), "redacts").value_or(QString());
        if (!target.isEmpty()) out.insert(target);
    }
    return out;
}

// Expects the oldest first and drops from the front: five events with a limit of three lose the
// first two.
std::vector<mx::EventPtr> newest(std::vector<mx::EventPtr> list, std::size_t most) {
    if (list.size() > most) list.erase(list.begin(), list.end() - std::ptrdiff_t(most));
    return list;
}


// The store's events of the room, oldest first, only those sent or synced.
QCoro::Task<std::vector<mx::EventPtr>> storedForLook(TaskScope& tasks, mx::RoomPtr room, std::optional<int> limit) {
    // The store is read newest first and turned round below, since sinceInvite and count work with
    // positions in an oldest-first list.
    auto reading = room->storedEvents(limit);
    std::vector<mx::EventPtr> newestFirst = co_await tasks.run(std::move(reading));
    std::vector<mx::EventPtr> out;
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
        if (*it && ((*it)->status() == mx::SendState::sent || (*it)->status() == mx::SendState::synced))
            out.push_back(*it);
    co_return out;
}

} // namespace

Incoming::Incoming(Core& shared, std::shared_ptr<mx::Client> client, Push& push, ChatList& chatList)
    : Part(shared, std::move(client)), push_(push), chatList_(chatList) {}

Incoming::~Incoming() = default;

void Incoming::watch() {
    auto& client = *client_;
    // An empty batch token means no sync has been taken in yet, so the next answer will be treated
    // as the quiet first one.
    hadSync_ = !client.prevBatch().isEmpty();
    // Events only gather here. The next sync answer with a batch token drains them, after catchUp
    // has said which ones it deals with itself.
    notes_ = client.notifications().listen([this](const mx::EventPtr& e) {
        if (e) notified_.push_back(e);
    });
    syncs_ = client.syncs().listen([this](const mx::SyncUpdatePtr& update) {
        if (update) afterSync(*update);
    });
    // Copied into the mutable lambda below, so the lambda flips its own copy and this local stays
    // true.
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

// Runs on each login state change after the first and drops what belonged to the previous session.
// Alerts already waiting in a turn are not held here; announceInTurn drops them by comparing the
// user id.
void Incoming::forget() {
    hadSync_ = !client_->prevBatch().isEmpty();
    notified_.clear();
    announced_.clear();
    announcedOrder_.clear();
    quietInvites_.clear();
    joinCounts_.clear();
    lookedThrough_.clear();
    ++joinCountsStamp_;
}

// Cancelling the feeds stops new input, but spawned tasks may still reach announce, which is why
// the flag is set as well.
void Incoming::close() {
    notes_.cancel();
    syncs_.cancel();
    logins_.cancel();
    closed_ = true;
}

void Incoming::afterSync(const mx::SyncUpdate& update) {
    // An answer without a batch token is skipped whole, and the gathered notifications stay for
    // the next one.
    if (update.nextBatch.isEmpty()) return;
    // Timed as one span, however the pass ends.
    const std::int64_t spanStart = Spans::shared().now();
    const auto spanEnd = qScopeGuard(
        [spanStart] { Spans::shared().add(QStringLiteral("incoming"), spanStart, Spans::shared().now() - spanStart); });
    // Only the first answer after a sign-in: every room would look new.
    const bool quietAll = !hadSync_;
    // Set only after quietAll has been worked out from the old value; the other way round, the
    // first answer would alert for every old room.
    hadSync_ = true;
    for (const auto& room : update.leave) {
        joinCounts_.erase(room.roomId);
        // Forgetting that the room was looked through lets it be examined again after a rejoin.
        // The stamp moves because a settled answer of joinCountCorrection for it no longer holds.
        if (lookedThrough_.erase(room.roomId)) ++joinCountsStamp_;
    }
    const QString uid = client_->userId();
    std::set<QString> picked;
    std::vector<mx::EventPtr> found;
    std::vector<Later> laters;
    if (!uid.isEmpty()) {
        for (const auto& room : update.join) {
            // This covers corrections made by earlier answers. It comes before catchUp, which may
            // replace the entry with one built from the same timeline.
            if (joinCounts_.count(room.roomId)) {
                auto followed = followJoin(room, uid);
                if (!quietAll) found.insert(found.end(), followed.begin(), followed.end());
            }
            // An invitation that was already there in the quiet first answer gives no alerts when
            // it is accepted later. The mark is used up here, so a later invitation to the same
            // room does alert.
            const bool wasQuiet = quietInvites_.erase(room.roomId) > 0;
            auto caught = catchUp(room, uid, wasQuiet || quietAll);
            if (!caught) continue;
            // Events up to the join are judged by catchUp alone. Their ids are taken out of the
            // pushed notifications below, so a quiet catch-up is not undone by them.
            picked.insert(caught->ids.begin(), caught->ids.end());
            found.insert(found.end(), caught->messages.begin(), caught->messages.end());
            if (caught->later) laters.push_back(*caught->later);
        }
    }
    if (quietAll)
        for (const auto& invite : update.invite) quietInvites_.insert(invite.roomId);
    std::vector<mx::EventPtr> rest;
    for (const auto& e : notified_)
        if (!picked.contains(e->eventId())) rest.push_back(e);
    notified_.clear();
    // A set tail sends this answer into the chain even if it has nothing to read back itself. For
    // example, answer A waits for history and answer B brings one plain message: B is told after
    // A.
    if (!laters.empty() || announceTail_) {
        // Behind the history still being read, and behind earlier such waits.
        std::optional<Completion<void>> previous;
        if (announceTail_) previous = announceTail_->second;
        Completion<void> mine;
        const int turn = ++announceTurns_;
        // Replaces the tail, so the next answer waits on this turn, while this turn waits on the
        // one saved in previous.
        announceTail_.emplace(turn, mine);
        core.tasks().spawn(
            announceInTurn(std::move(found), std::move(laters), std::move(rest), uid, turn, std::move(previous), mine));
        return;
    }
    announceAll(found, rest);
}

void Incoming::announceAll(std::vector<mx::EventPtr> found, std::vector<mx::EventPtr> rest) {
    // Rooms come in no particular order; people expect alerts in the order things were said.
    const auto byTime = [](const mx::EventPtr& a, const mx::EventPtr& b) { return a->originServerTs() < b->originServerTs(); };
    // The stable sort keeps messages with equal timestamps in the order they were collected.
    std::stable_sort(found.begin(), found.end(), byTime);
    std::stable_sort(rest.begin(), rest.end(), byTime);
    // The caught-up messages go first: an event in both lists is then announced as one without an
    // expected push, and announce drops the second copy by its id.
    for (const auto& e : found) announce(e, false);
    for (const auto& e : rest) announce(e, true);
}

QCoro::Task<void> Incoming::announceInTurn(std::vector<mx::EventPtr> found, std::vector<Later> laters,
                                           std::vector<mx::EventPtr> rest, QString uid, int turn,
                                           std::optional<Completion<void>> previous, Completion<void> mine) {
    // Every way out of this coroutine body has to complete mine, or the turn queued behind it
    // would wait for ever.
    try {
        if (previous) {
            auto before = previous->wait();
            co_await core.tasks().run(std::move(before));
        }
        // Waiting one after another costs no extra reading time, as each read already runs in its
        // own task, and catchUpLater bounds each wait with a timer.
        for (auto& later : laters) {
            auto waiting = later.wait();
            const std::vector<mx::EventPtr> list = co_await core.tasks().run(std::move(waiting));
            found.insert(found.end(), list.begin(), list.end());
        }
        // Signed out or in as someone else meanwhile: nothing of this is told.
        if (client_->userId() == uid) announceAll(std::move(found), std::move(rest));
    } catch (const TaskCancelled&) {
        mine.complete();
        throw;
    } catch (...) {
    }
    mine.complete();
    // Clears the tail only if no newer turn has taken it. If turn 3 ends while turn 4 is the tail,
    // the tail must stay so that turn 5 queues behind 4.
    if (announceTail_ && announceTail_->first == turn) announceTail_.reset();
}

// Handles an answer that contains the user's own join after an invitation. It records the count
// correction even when quiet, and picks for alerts the messages between invitation and join plus
// those after the join that the server's count leaves out.
std::optional<Incoming::Picked> Incoming::catchUp(const mx::SyncRoomUpdate& update, const QString& uid, bool quiet) {
    const bool ownMember = std::any_of(update.timeline.begin(), update.timeline.end(), [&](const mx::EventPtr& e) {
        return e && ownMembership(*e, uid).has_value();
    });
    if (!ownMember) return std::nullopt;
    const mx::RoomPtr room = client_->room(update.roomId);
    if (!room) return std::nullopt;
    // Null entries are removed first, because the indexes in SinceInvite are later used directly
    // on this list.
    std::vector<mx::EventPtr> events;
    for (const auto& e : update.timeline)
        if (e) events.push_back(e);
    auto inv = sinceInvite(*room, events, uid);
    if (!inv) return std::nullopt;
    // Marks the room as examined, so joinCountCorrection does not queue a second look through the
    // store for it.
    lookedThrough_.insert(update.roomId);
    const int serverCount = update.notificationCount.value_or(room->notificationCount());
    // The pointer leads into joinCounts_ and is null when nothing needs correcting. It is used at
    // once, before anything can erase or replace the entry.
    const JoinCount* jc = count(*room, events, *inv, uid, serverCount);
    const auto left = jc ? leftOut(*jc, inv->after, serverCount) : std::vector<mx::EventPtr>{};
    Picked out;
    // Includes the join itself, hence the inclusive bound.
    for (int i = 0; i <= inv->joinIndex; ++i) out.ids.push_back(events[std::size_t(i)]->eventId());
    if (!inv->inviteTs && update.limited) {
        // The invitation lies before this answer: the wait is read back (for
        // the count even when quiet).
        if (!quiet) out.later.emplace();
        // When quiet, later is empty: the history is still read to correct the count, but nobody
        // waits for messages.
        core.tasks().spawn(catchUpLater(room, uid, inv->between, left, out.later));
        return out;
    }
    if (!quiet) {
        auto messages = inv->between;
        messages.insert(messages.end(), left.begin(), left.end());
        out.messages = newest(std::move(messages), caughtUpLimit);
    }
    return out;
}

std::vector<mx::EventPtr> Incoming::followJoin(const mx::SyncRoomUpdate& update, const QString& uid) {
    auto it = joinCounts_.find(update.roomId);
    if (it == joinCounts_.end()) return {};
    JoinCount& jc = it->second;
    // The combined length tells at the end whether the unread total moved and the chat list needs
    // a refresh.
    const std::size_t lengthBefore = jc.before.size() + jc.after.size();
    const mx::RoomPtr room = client_->room(update.roomId);
    std::vector<mx::EventPtr> fresh;
    const bool acted = std::any_of(update.timeline.begin(), update.timeline.end(),
                                   [&](const mx::EventPtr& e) { return e && actedAsUser(*e, uid); });
    // Once the user has acted, the collected messages are read, and readSinceJoin keeps later ones
    // from being added to this entry. From then on the server's count stands by itself.
    if (acted) {
        jc.before.clear();
        jc.after.clear();
        jc.readSinceJoin = true;
    } else {
        const auto deleted = deletedIn(update.timeline);
        const auto gone = [&](const Unread& u) { return deleted.contains(u.id); };
        std::erase_if(jc.before, gone);
        std::erase_if(jc.after, gone);
        if (!jc.readSinceJoin && room) {
            for (const auto& e : update.timeline) {
                if (!e || e->senderId() == uid || deleted.contains(e->eventId())) continue;
                // The same event can come again in a later answer; adding it twice would raise the
                // correction and alert again.
                const bool known = std::any_of(jc.after.begin(), jc.after.end(),
                                               [&](const Unread& u) { return u.id == e->eventId(); });
                if (known || !notifies(*room, *e)) continue;
                jc.after.push_back({e->eventId(), e->originServerTs()});
                fresh.push_back(e);
            }
        }
    }
    if (jc.before.size() + jc.after.size() != lengthBefore) allChatsChanged();
    if (fresh.empty() || !room) return {};
    // The server counts the rest itself, so only the fresh messages it leaves out are returned
    // here; the others are left to the notification feed.
    return leftOut(jc, fresh, update.notificationCount.value_or(room->notificationCount()));
}

// Waits for readBack or the time limit, whichever ends the wait first. With no result, the
// messages already known from the sync answer are used, so an alert turn is not blocked by slow
// history.
QCoro::Task<void> Incoming::catchUpLater(mx::RoomPtr room, QString uid, std::vector<mx::EventPtr> between,
                                         std::vector<mx::EventPtr> left, std::optional<Later> later) {
    Completion<std::optional<std::vector<mx::EventPtr>>> back;
    // The lambda captures nothing and takes what it needs as parameters, which the coroutine
    // copies into its own frame. Captures would live in the lambda object, which can be gone while
    // the read still runs after the time limit.
    auto reading = [](Incoming* self, mx::RoomPtr r, QString u,
                      Completion<std::optional<std::vector<mx::EventPtr>>> done) -> QCoro::Task<void> {
        auto read = self->readBack(std::move(r), std::move(u));
        auto got = co_await std::move(read);
        done.complete(std::move(got));
    };
    core.tasks().spawn(reading(this, room, uid, back));
    auto limit = core.clock().startTimer(kReadBackLimit, [back]() mutable { back.complete(std::nullopt); });
    auto waiting = back.wait();
    const std::optional<std::vector<mx::EventPtr>> got = co_await core.tasks().run(std::move(waiting));
    if (!later) co_return;
    std::vector<mx::EventPtr> list = got ? *got : between;
    list.insert(list.end(), left.begin(), left.end());
    later->complete(newest(std::move(list), caughtUpLimit));
}

QCoro::Task<std::optional<std::vector<mx::EventPtr>>> Incoming::readBack(mx::RoomPtr room, QString uid) {
    std::optional<std::vector<mx::EventPtr>> out;
    try {
        std::vector<mx::EventPtr> list;
        std::optional<SinceInvite> inv;
        // Each round fetches one older page and then judges the whole stored list afresh, since
        // the invitation may have come with that page. It ends when the invitation is found, the
        // join does not follow an invitation, or no history is left.
        for (int i = 0; i < kReadBackPages; ++i) {
            if (room->canRequestHistory()) {
                auto more = room->requestHistory(kReadBackPage);
                co_await core.tasks().run(std::move(more));
            }
            auto stored = storedForLook(core.tasks(), room, std::nullopt);
            list = co_await std::move(stored);
            inv = sinceInvite(*room, list, uid);
            if (!inv || inv->inviteTs || !room->canRequestHistory()) break;
        }
        if (inv) {
            // Replaces the provisional entry that catchUp made from the short timeline.
            count(*room, list, *inv, uid, room->notificationCount());
            out = inv->between;
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // A failed read counts as no result, so the caller falls back to what the sync answer
        // held.
        out.reset();
    }
    co_return out;
}

const Incoming::JoinCount* Incoming::count(const mx::Room& room, const std::vector<mx::EventPtr>& events,
                                           const SinceInvite& inv, const QString& uid, int serverCount) {
    // Compares what others sent after the join with the server's number. With two such events and
    // a server count of 3, the extra one is taken to be the invitation, and its time is kept as
    // the correction, but only if the user had a membership before.
    int others = 0;
    for (std::size_t i = std::size_t(inv.joinIndex) + 1; i < events.size(); ++i)
        if (events[i]->senderId() != uid) ++others;
    // Invited again after being in the room: the server counts the invitation too.
    const std::optional<qint64> correction =
        inv.earlierMembership && others < serverCount ? inv.inviteTs : std::nullopt;
    return setJoinCount(room, *events[std::size_t(inv.joinIndex)], inv, correction);
}

const Incoming::JoinCount* Incoming::setJoinCount(const mx::Room& room, const mx::Event& join, const SinceInvite& inv,
                                                  std::optional<qint64> inviteCorrection) {
    const bool removed = joinCounts_.erase(room.id()) > 0;
    // With nothing to correct and the room read, no entry is needed. An unread room keeps one even
    // with empty lists, because followJoin adds later messages only to an existing entry.
    if (inv.between.empty() && inv.after.empty() && !inviteCorrection && inv.read) {
        if (removed) allChatsChanged();
        return nullptr;
    }
    JoinCount jc;
    jc.joinEventId = join.eventId();
    jc.joinTs = join.originServerTs();
    for (const auto& e : inv.between) jc.before.push_back({e->eventId(), e->originServerTs()});
    for (const auto& e : inv.after) jc.after.push_back({e->eventId(), e->originServerTs()});
    jc.inviteTs = inviteCorrection;
    jc.readSinceJoin = inv.read;
    // References into a std::map survive other insertions, so the pointer holds until this room's
    // entry is erased.
    const JoinCount* kept = &(joinCounts_[room.id()] = std::move(jc));
    ++joinCountsStamp_;
    allChatsChanged();
    return kept;
}

// Takes the server to have counted the newest messages and to have missed the oldest. With 5
// unread after the join, the invitation counted and a server count of 4, n is 5 + 1 - 4 = 2, so
// the two oldest are uncounted. A zero or negative n leaves none.
std::vector<mx::EventPtr> Incoming::leftOut(const JoinCount& jc, const std::vector<mx::EventPtr>& candidates,
                                            int serverCount) {
    const qint64 n = qint64(jc.after.size()) + (jc.inviteTs ? 1 : 0) - serverCount;
    std::set<QString> uncounted;
    for (qint64 i = 0; i < n && i < qint64(jc.after.size()); ++i) uncounted.insert(jc.after[std::size_t(i)].id);
    std::vector<mx::EventPtr> out;
    for (const auto& e : candidates)
        if (uncounted.contains(e->eventId())) out.push_back(e);
    return out;
}

void Incoming::allChatsChanged() {
    if (core.hasChatsChanged() && !core.chatsChanged().isClosed()) core.chatsChanged().add(std::nullopt);
}

const Incoming::JoinCount* Incoming::joinCountOf(const QString& roomId) const {
    const auto it = joinCounts_.find(roomId);
    return it == joinCounts_.end() ? nullptr : &it->second;
}

// Returns the number to add to the server's count, trimming what has been read since. settled
// becomes true only when there is no entry, as the answer then holds until the stamp moves.
int Incoming::joinCountCorrection(const mx::Room& room, bool* settled) {
    if (settled) *settled = false;
    auto it = joinCounts_.find(room.id());
    if (it == joinCounts_.end()) {
        // The insert makes the look happen once per room. The answer is 0 for now; if the look
        // finds something, setJoinCount moves the stamp and reports the change.
        if (lookedThrough_.insert(room.id()).second && room.hasNewMessages())
            if (auto target = client_->room(room.id())) {
                lookQueue_.push_back(std::move(target));
                if (!looking_) core.tasks().spawn(lookThroughQueue());
            }
        // Only a new correction (or the room looked through again) changes the answer.
        if (settled) *settled = true;
        return 0;
    }
    JoinCount& jc = it->second;
    if (room.hasNewMessages()) {
        const auto read = [&](const Unread& u) { return readSince(room, u.id, u.ts); };
        std::erase_if(jc.before, read);
        std::erase_if(jc.after, read);
    } else {
        // A room with no new messages has nothing unread, so the lists are emptied without
        // comparing receipts.
        jc.before.clear();
        jc.after.clear();
    }
    const int serverCount = room.notificationCount();
    // The invitation stops counting once the server is at zero or the receipt reaches its time;
    // keeping it would subtract one too many below.
    if (jc.inviteTs && (serverCount == 0 || readSince(room, QString(), *jc.inviteTs))) jc.inviteTs.reset();
    if (jc.before.empty() && jc.after.empty() && !jc.inviteTs) {
        // An empty entry stays until the join itself is read, so that followJoin can still add
        // messages to it.
        if (jc.readSinceJoin || readSince(room, jc.joinEventId, jc.joinTs)) joinCounts_.erase(it);
        return 0;
    }
    // Example: 2 messages before the join, 3 after, the invitation counted and a server count of
    // 2. Then a is 1, b is 3 + 1 - 2 = 2, and the result is 2 + 2 - 1 = 3. Added to the server's 2
    // this gives 5, the real number of unread messages.
    const int a = jc.inviteTs ? 1 : 0;
    const int b = int(jc.after.size()) + a - serverCount;
    return int(jc.before.size()) + std::max(b, 0) - a;
}

// One worker reads the rooms in turn, which keeps many unread rooms from reading the store at
// once. Rooms queued during a wait are taken by the same loop.
QCoro::Task<void> Incoming::lookThroughQueue() {
    looking_ = true;
    while (!lookQueue_.empty()) {
        mx::RoomPtr room = std::move(lookQueue_.front());
        lookQueue_.pop_front();
        auto look = lookThroughStored(std::move(room));
        co_await std::move(look);
    }
    looking_ = false;
}


QCoro::Task<void> Incoming::lookThroughStored(mx::RoomPtr room) {
    try {
        const QString uid = client_->userId();
        if (uid.isEmpty() || !room) co_return;
        auto first = storedForLook(core.tasks(), room, kLookWindow);
        std::vector<mx::EventPtr> list = co_await std::move(first);
        auto inv = sinceInvite(*room, list, uid);
        // The wider window is read only if the join was found without its invitation and the first
        // window came back full, so older events may well be stored.
        if (inv && !inv->inviteTs && list.size() >= std::size_t(kLookWindow)) {
            auto wider = storedForLook(core.tasks(), room, kLookWiderWindow);
            list = co_await std::move(wider);
            inv = sinceInvite(*room, list, uid);
        }
        // A sync answer may have made an entry during the waits above; that one is newer and is
        // kept.
        if (inv && !joinCounts_.count(room->id())) count(*room, list, *inv, uid, room->notificationCount());
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // A room whose history cannot be read keeps the server's count.
    }
}

// Walks from the newest event back to find the join and the invitation it answered, then collects
// the notifying messages around the join. Gives nullopt if the user is not joined now or the join
// did not follow an invitation.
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
        // A leave or ban directly before the join means the room was entered without an
        // invitation.
        if (*membership != QLatin1String("invite")) return std::nullopt;
        inviteIndex = i;
        break;
    }
    if (joinIndex < 0) return std::nullopt;
    SinceInvite out;
    out.joinIndex = joinIndex;
    // Without the invitation in the list, the join's previous content must name it. The result
    // then has no inviteTs, which callers take as a sign to read further back.
    if (inviteIndex < 0) {
        const auto before = json::text(events[std::size_t(joinIndex)]->prevContent(), "membership");
        if (before != QStringLiteral("invite")) return std::nullopt;
    } else {
        const mx::Event& invite = *events[std::size_t(inviteIndex)];
        out.inviteTs = invite.originServerTs();
        const nlohmann::json& prev = invite.prevContent();
        // A previous membership on the invitation, or an older member event in the list, shows the
        // user was known to the room before. count needs this to decide whether the server counted
        // the invitation.
        out.earlierMembership = prev.is_object() && prev.contains("membership");
        for (int i = 0; i < inviteIndex && !out.earlierMembership; ++i)
            if (ownMembership(*events[std::size_t(i)], uid)) out.earlierMembership = true;
    }
    bool acted = false;
    for (std::size_t i = std::size_t(joinIndex) + 1; i < events.size(); ++i)
        if (actedAsUser(*events[i], uid)) acted = true;
    const mx::Event& join = *events[std::size_t(joinIndex)];
    out.read = acted || readSince(room, join.eventId(), join.originServerTs());
    // Both message lists stay empty here, but the join position and the read flag are still valid
    // for the caller.
    if (!room.hasNewMessages() || acted) return out;
    const auto deleted = deletedIn(events);
    const auto keep = [&](const mx::EventPtr& e) {
        return e->senderId() != uid && !deleted.contains(e->eventId()) && notifies(room, *e);
    };
    // With no invitation in the list, inviteIndex is -1 and the loop starts at 0, so everything
    // held before the join counts as the wait.
    for (int i = inviteIndex + 1; i < joinIndex; ++i)
        if (keep(events[std::size_t(i)])) out.between.push_back(events[std::size_t(i)]);
    for (std::size_t i = std::size_t(joinIndex) + 1; i < events.size(); ++i)
        if (keep(events[i])) out.after.push_back(events[i]);
    return out;
}

// Without a receipt nothing counts as read. An empty event id leaves the comparison to time alone,
// as for the invitation.
bool Incoming::readSince(const mx::Room& room, const QString& eventId, qint64 ts) const {
    const auto receipt = room.ownReceipt();
    if (!receipt) return false;
    return (!eventId.isEmpty() && receipt->eventId == eventId) || receipt->ts >= ts;
}

// In a bridged room, an event older than the room's creation was copied in from earlier history
// and is not news.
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

// Runs the user's push rules locally, for messages the server may not have counted. Without loaded
// rules nothing notifies, so no correction is built on a guess.
bool Incoming::notifies(const mx::Room& room, const mx::Event& event) {
    if (!isMessageEvent(event) || quietLine(room, event) || backfilled(room, event)) return false;
    if (readSince(room, event.eventId(), event.originServerTs())) return false;
    if (client_->pushRules().empty()) return false;
    const mx::PushRuleEvaluator& evaluator = client_->pushEvaluator();
    mx::PushContext context;
    context.userId = client_->userId();
    // The display name, member count and power levels feed the rule conditions that depend on
    // them, such as a mention by name or a room of two.
    if (auto me = room.member(context.userId); me && !me->displayName.isEmpty()) context.displayName = me->displayName;
    context.memberCount = room.joinedMemberCount();
    if (auto levels = room.getState(mx::event_text::roomPowerLevels)) context.powerLevels = levels->content();
    const auto match = evaluator.match(event.json(), context);
    return match && match->notify();
}

// The last gate for both kinds of message: filters what should not alert, lets each event through
// once while its id is remembered, and fills the message handed to the feed.
void Incoming::announce(const mx::EventPtr& event, bool expectsPush) {
    if (closed_ || !event) return;
    const mx::RoomPtr room = client_->room(event->roomId());
    if (!room) return;
    const auto bridge = core.bridgeRoom(*room);
    const auto on = [&](ChatNetwork n) { return bridge && bridge->network == n; };
    const nlohmann::json& content = event->content();
    const MessageKind kind = messageKindOf(event->type(), content, on(ChatNetwork::instagram),
                                           on(ChatNetwork::telegram), on(ChatNetwork::whatsapp));
    if (kind != MessageKind::encrypted && event->type() != QLatin1String(mx::event_type::roomMessage)
        && event->type() != QLatin1String(mx::event_type::sticker))
        return;
    // An edit arrives as an event of its own, so without this check each correction of a message
    // would alert again.
    if (event->redacted() || event->relatesAs("m.replace")) return;
    if (backfilled(*room, *event) || quietLine(*room, *event)) return;
    const QString uid = client_->userId();
    if (event->senderId() == uid) return;
    const mx::RoomPtr forum = core.forumOfTopic(*room);
    const auto until = push_.mutedUntil(*room, forum.get());
    const auto readers = core.fieldReaders();
    const bool mentioned = readers && readers->mentionsUser && readers->mentionsUser(content, uid);
    // A mention of the user breaks through a mute.
    if (until && *until > core.clock().now() && !mentioned) return;
    if (bridge) {
        const auto ghost = bridge->ownGhost();
        if (ghost && event->senderId() == *ghost) return;
    }
    // Ids are remembered only after the filters, so an event held back by a mute is not marked as
    // announced.
    if (!announced_.insert(event->eventId()).second) return;
    announcedOrder_.push_back(event->eventId());
    // The set answers lookups and the deque keeps the age; both drop the oldest id together, which
    // bounds the memory.
    if (announcedOrder_.size() > announcedLimit) {
        announced_.erase(announcedOrder_.front());
        announcedOrder_.pop_front();
    }

    IncomingMessage m;
    m.chatId = room->id();
    const auto partner = directOf(*room);
    m.title = core.names().titleOf(*room, partner, bridge);
    m.silent = sentSilently(content);
    m.canReply = room->canSendEvent(mx::event_text::roomMessage);
    const mx::RoomPtr space = core.forumSpaceOf(*room);
    if (bridge && space)
        m.forumTitle = core.names().titleOf(*space);
    if (space) {
        const auto key = bridge ? bridge->forumKey() : std::nullopt;
        // Inside a forum, a room without a forum key or with topic number 0 is taken as the
        // general topic.
        m.inGeneralTopic = !key || key->second == 0;
    }
    m.isDirect = partner.has_value() || (bridge && bridge->direct);
    m.isBroadcast = isBroadcast(*room, bridge, space.get());
    m.eventId = event->eventId();
    m.expectsPush = expectsPush;
    m.network = bridge ? bridge->network : ChatNetwork::vantor;
    m.senderId = event->senderId();
    const mx::Member member = room->memberOrFallback(event->senderId());
    m.senderName = core.names().nameOf(member, *room);
    if (!member.avatarUrl.isEmpty()) m.senderAvatar = avatarRef(QUrl(member.avatarUrl));
    const std::optional<QString> savedId = chatList_.savedId();
    m.isSaved = (savedId && *savedId == room->id()) || (bridge && bridge->isSaved());
    if (!m.isSaved) m.chatAvatar = avatarRef(avatarOf(*room));
    m.time = event->time();
    m.kind = kind;
    switch (kind) {
    case MessageKind::text:
        m.text = maskSpoilers(plainTextOf(*event, true), formattedHtmlOf(content));
        break;
    // These kinds carry no text, so the receiver has to word the alert from the kind.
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
