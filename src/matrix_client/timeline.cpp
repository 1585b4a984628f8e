/*
 * Keeps a window of one room's events in memory, newest first: the first localCount_ entries of
 * events_ are local echoes, the rest are synced events. loadInitial and requestHistory append
 * older pages from the store, while applyPatch, putLocal and removeLocal work in what syncs and
 * sends bring. Each change must keep the id indexes, relations_ and the change log in step with
 * events_ before refresh tells the listener, who fetches the log with takeChanges. relations_
 * groups edits and annotations by the event they refer to, and getDisplayEvent uses it to show an
 * edited event.
 */
#include "matrix_client/timeline.h"

#include "base/completion.h"
#include "matrix_client/async.h"
#include "matrix_client/client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/room.h"
#include "matrix_client/store_worker.h"

#include <QCoroTimer>

#include <algorithm>

namespace tolm::mx {

namespace {

bool sameLocal(const EventPtr& e, const QString& id) {
    // Without the empty check, an empty id would match every event that has no transaction id.
    return e->eventId() == id || (!e->transactionId().isEmpty() && e->transactionId() == id);
}

bool aggregated(const QString& rel) { return rel == QLatin1String("m.replace") || rel == QLatin1String("m.annotation"); }

} // namespace

Timeline::Timeline(std::shared_ptr<Room> room, std::function<void()> onUpdate)
    : room_(std::move(room)), onUpdate_(std::move(onUpdate)) {}

Timeline::~Timeline() = default;

QCoro::Task<> Timeline::loadInitial(int limit) {
    // Holds the timeline alive while the coroutine waits for the store.
    auto self = shared_from_this();
    const QString id = room_->id();
    struct Loaded {
        std::vector<EventPtr> unsynced;
        StoredPage page;
    };
    // Both reads go in one job, so no other job's writes can fall between them. It captures copies
    // only, because it runs on the worker thread.
    auto job1 = [id, limit](Store& s) {
        return Loaded{s.unsynced(id), s.page(id, 0, limit)};
    };
    Loaded loaded = co_await room_->client().tasks().run(room_->client().store().run(std::move(job1)));
    // Events that a sync or a send put here while the store was read stay;
    // the stored ones join them without doubles.
    for (const auto& e : loaded.unsynced) {
        // Taken anew for each event, since the insert below invalidates iterators. A stored echo
        // counts as held when an echo here has its event id, or when a synced event already
        // carries its local id as transaction id.
        const auto local = events_.begin() + std::ptrdiff_t(localCount_);
        const bool held =
            std::any_of(events_.begin(), local, [&](const EventPtr& x) { return x->eventId() == e->eventId(); })
            || std::any_of(local, events_.end(), [&](const EventPtr& x) {
                   return !x->transactionId().isEmpty() && x->transactionId() == e->localId();
               });
        // Goes behind the echoes already here: with localCount_ at 2 it lands at index 2 and the
        // count becomes 3.
        if (!held) events_.insert(events_.begin() + std::ptrdiff_t(localCount_++), e);
    }
    for (const auto& e : loaded.page.events) addSynced(e);
    storeMore_ = loaded.page.more;
    // The inserts above bypassed noteRelation, so the groups are built from the whole window.
    rebuildRelations();
    changes_ = Changes{};
}

EventPtr Timeline::find(const QString& idOrTxid) const {
    for (std::size_t i = 0; i < localCount_; ++i)
        if (sameLocal(events_[i], idOrTxid)) return events_[i];
    // Local echoes were searched first, so an echo wins over a synced event with the same
    // transaction id. An empty id is not looked up in the indexes.
    if (idOrTxid.isEmpty()) return nullptr;
    if (auto it = syncedById_.constFind(idOrTxid); it != syncedById_.constEnd()) return *it;
    if (auto it = syncedByTxid_.constFind(idOrTxid); it != syncedByTxid_.constEnd()) return *it;
    return nullptr;
}

Timeline::Changes Timeline::takeChanges() {
    Changes out = std::move(changes_);
    changes_ = Changes{};
    // From here on the log tells only what came and went since this call; loadInitial and a
    // limited patch put back a plain Changes{} instead.
    changes_.anew = false;
    return out;
}

void Timeline::indexSynced(const EventPtr& e) {
    syncedById_.insert(e->eventId(), e);
    if (const QString txid = e->transactionId(); !txid.isEmpty()) syncedByTxid_.insert(txid, e);
}

void Timeline::unindexSynced(const EventPtr& e) {
    syncedById_.remove(e->eventId());
    if (const QString txid = e->transactionId(); !txid.isEmpty()) {
        auto it = syncedByTxid_.find(txid);
        // A later event with the same transaction id may have taken over the entry; it is removed
        // only while it still points to this event.
        if (it != syncedByTxid_.end() && *it == e) syncedByTxid_.erase(it);
    }
}

std::vector<EventPtr> Timeline::aggregatedEvents(const QString& eventId, const QString& relType) const {
    auto t = relations_.find(eventId);
    if (t == relations_.end()) return {};
    auto r = t->second.find(relType);
    return r == t->second.end() ? std::vector<EventPtr>{} : r->second;
}

EventPtr Timeline::getDisplayEvent(const EventPtr& event) const {
    if (!event || event->redacted()) return event;
    EventPtr best;
    for (const auto& edit : aggregatedEvents(event->eventId(), QStringLiteral("m.replace"))) {
        // An edit counts only when it comes from the original's sender, is not redacted and did
        // not fail to send.
        if (edit->senderId() != event->senderId() || edit->redacted() || edit->status() == SendState::error)
            continue;
        // The strict comparison lets the first of equal times win, which is the one nearer the
        // front of the window: of 50, 70, 70 the first 70 stays.
        if (!best || edit->originServerTs() > best->originServerTs()) best = edit;
    }
    if (!best) return event;
    nlohmann::json content;
    const auto& c = best->content();
    if (auto it = c.find("m.new_content"); it != c.end() && it->is_object()) {
        content = *it;
    } else {
        content = c;
        // This relation points at the edited event; once it is gone, the original's own relation
        // can take its place below.
        content.erase("m.relates_to");
    }
    // The replacement keeps the original's reply relation.
    if (auto rel = event->content().find("m.relates_to"); rel != event->content().end() && !content.contains("m.relates_to"))
        content["m.relates_to"] = *rel;
    return event->withContent(std::move(content));
}

bool Timeline::canRequestHistory() const { return storeMore_ || room_->canRequestHistory(); }

QCoro::Task<> Timeline::requestHistory(int count, std::optional<std::chrono::milliseconds> timeout) {
    auto self = shared_from_this();
    const QString id = room_->id();
    auto& client = room_->client();
    auto readPage = [&]() {
        // Counted at each call, because a sync may add events while the server is asked. Local
        // echoes are left out of the offset.
        const int offset = int(syncedCount());
        return client.tasks().run(client.store().run([id, offset, count](Store& s) { return s.page(id, offset, count); }));
    };
    StoredPage page = co_await readPage();
    // The server is asked only when the store has run out, and only for what is missing: with a
    // count of 50 and 20 stored events it is asked for 30.
    if (int(page.events.size()) < count && !page.more && room_->canRequestHistory()) {
        auto request = room_->requestHistory(count - int(page.events.size()));
        if (timeout) {
            // Settles the request or the time-out, whichever comes first.
            auto state = std::make_shared<Completion<void>>();
            auto failure = std::make_shared<std::exception_ptr>();
            // Both coroutines take what they need as parameters and capture nothing: they can
            // outlive this call, and captures would be gone with the lambda object.
            auto settle = [](QCoro::Task<std::vector<EventPtr>> r, std::shared_ptr<Completion<void>> done,
                             std::shared_ptr<std::exception_ptr> err) -> QCoro::Task<> {
                try {
                    co_await std::move(r);
                } catch (...) {
                    *err = std::current_exception();
                }
                done->complete();
            };
            auto expire = [](std::shared_ptr<Completion<void>> done, std::shared_ptr<std::exception_ptr> err,
                             Clock& clock, std::chrono::milliseconds limit) -> QCoro::Task<> {
                co_await sleepOn(clock, limit);
                // A timer that fires after the request has settled must not turn its outcome into
                // a time-out.
                if (!done->done()) {
                    *err = std::make_exception_ptr(MatrixException::network(QStringLiteral("Request timed out")));
                    done->complete();
                }
            };
            // Spawned, not awaited, so a time-out ends only the wait here; this function does not
            // cancel the request.
            client.tasks().spawn(settle(std::move(request), state, failure));
            client.tasks().spawn(expire(state, failure, client.clock(), *timeout));
            co_await client.tasks().run(state->wait());
            // Thrown before the window is touched, so a failed request leaves the events as they
            // were.
            if (*failure) std::rethrow_exception(*failure);
        } else {
            co_await client.tasks().run(std::move(request));
        }
        // Reads the full count again from the store instead of using the request's own result;
        // this page replaces the first one.
        page = co_await readPage();
    }
    for (const auto& e : page.events) addSynced(e);
    storeMore_ = page.more;
    rebuildRelations();
    refresh();
}

void Timeline::refresh() const {
    if (open_ && onUpdate_) onUpdate_();
}

void Timeline::cancelSubscriptions() {
    // From now on applyPatch, putLocal and removeLocal return at once and refresh calls nobody.
    open_ = false;
    onUpdate_ = nullptr;
}

bool Timeline::isLocal(const EventPtr& e) const {
    const auto end = events_.begin() + std::ptrdiff_t(localCount_);
    // Compares pointers, not ids, so a synced event with the id of an echo is not taken for local.
    return std::find(events_.begin(), end, e) != end;
}

void Timeline::addSynced(const EventPtr& e) {
    // Pages can overlap what is already held. Relations are not noted here, so callers must run
    // rebuildRelations afterwards.
    if (syncedById_.contains(e->eventId())) return;
    indexSynced(e);
    events_.push_back(e);
    came(e);
}

void Timeline::eraseLocalIf(const std::function<bool(const EventPtr&)>& gone) {
    for (std::size_t i = 0; i < localCount_;) {
        if (!gone(events_[i])) {
            ++i;
            continue;
        }
        forgetRelation(events_[i]);
        went(events_[i]);
        // The next event moves into slot i, so i stays where it is. The bookkeeping above has to
        // come first, while the slot still holds the event that goes.
        events_.erase(events_.begin() + std::ptrdiff_t(i));
        --localCount_;
    }
}

void Timeline::applyPatch(const RoomPatch& patch) {
    if (!open_) return;
    bool changed = false;
    bool reread = false;
    if (patch.limited) {
        // After a limited patch the synced events held so far go, while the echoes stay.
        // relations_ still names the dropped ones until the rebuild at the end.
        events_.erase(syncedBegin(), events_.end());
        syncedById_.clear();
        syncedByTxid_.clear();
        storeMore_ = false;
        changed = reread = true;
        changes_ = Changes{};
    }
    for (const auto& e : patch.timeline) {
        const QString txid = e->transactionId();
        // The server's copy takes the place of its echo, found by event id or by transaction id.
        eraseLocalIf([&](const EventPtr& x) {
            return x->eventId() == e->eventId() || (!txid.isEmpty() && sameLocal(x, txid));
        });
        if (syncedById_.contains(e->eventId())) {
            auto held = std::find_if(syncedBegin(), events_.end(),
                                     [&](const EventPtr& x) { return x->eventId() == e->eventId(); });
            if (held != events_.end()) {
                forgetRelation(*held);
                unindexSynced(*held);
                went(*held);
                // An event that comes again leaves its old place and is put in anew at the front
                // of the synced part.
                events_.erase(held);
            }
        }
        events_.insert(syncedBegin(), e);
        indexSynced(e);
        came(e);
        noteRelation(e);
        changed = true;
    }
    for (const auto& r : patch.redacted) {
        if (!syncedById_.contains(r->eventId())
            && std::none_of(events_.begin(), syncedBegin(), [&](const EventPtr& x) { return x->eventId() == r->eventId(); }))
            continue;
        for (std::size_t i = 0; i < events_.size(); ++i) {
            EventPtr& x = events_[i];
            if (x->eventId() != r->eventId()) continue;
            // x refers to the slot itself, so the old event must be logged and taken out of the
            // indexes before r overwrites it. The position stays the same, and relations_ is
            // rebuilt because it may still hold the old pointer.
            went(x);
            if (i >= localCount_) {
                unindexSynced(x);
                indexSynced(r);
            }
            x = r;
            came(r);
            changed = reread = true;
        }
    }
    for (const auto& txid : patch.replacedEchoes) {
        const auto before = localCount_;
        eraseLocalIf([&](const EventPtr& x) { return sameLocal(x, txid); });
        changed = changed || before != localCount_;
    }
    if (!changed) return;
    if (reread) rebuildRelations();
    refresh();
}

void Timeline::putLocal(const EventPtr& event, const QString& oldId) {
    if (!open_) return;
    if (!oldId.isEmpty()) {
        bool found = false;
        bool reread = false;
        for (std::size_t i = 0; i < localCount_; ++i)
            if (events_[i]->eventId() == oldId) {
                const EventPtr before = events_[i];
                events_[i] = event;
                went(before);
                came(event);
                found = true;
                if (!aggregated(before->relationshipType()) && !aggregated(event->relationshipType())) continue;
                if (before->relationshipType() != event->relationshipType()
                    || before->relationshipEventId() != event->relationshipEventId()) {
                    // With another target or type the event belongs in a different group, so all
                    // groups are rebuilt; otherwise the pointer is swapped in place and keeps its
                    // rank.
                    reread = true;
                    continue;
                }
                auto& list = relations_[event->relationshipEventId()][event->relationshipType()];
                std::replace(list.begin(), list.end(), before, event);
            }
        if (!found) return; // the server's copy came first
        if (reread) rebuildRelations();
    } else {
        events_.insert(events_.begin(), event);
        // Has to be raised before noteRelation, which asks isLocal and would otherwise take the
        // echo for a synced event.
        ++localCount_;
        came(event);
        noteRelation(event);
    }
    refresh();
}

void Timeline::removeLocal(const QString& id) {
    if (!open_) return;
    const auto before = localCount_;
    eraseLocalIf([&](const EventPtr& x) { return sameLocal(x, id); });
    if (before == localCount_) return;
    refresh();
}

void Timeline::noteRelation(const EventPtr& e) {
    const QString rel = e->relationshipType();
    if (!aggregated(rel)) return;
    const QString target = e->relationshipEventId();
    if (target.isEmpty()) return;
    // Kept in the window's order: local echoes first, each part newest first.
    auto& list = relations_[target][rel];
    auto at = list.begin();
    // The event must already be in events_ for this test. A synced one goes behind the echoes: S4
    // added to L1, S3 gives L1, S4, S3.
    if (!isLocal(e))
        while (at != list.end() && isLocal(*at)) ++at;
    list.insert(at, e);
}

void Timeline::forgetRelation(const EventPtr& e) {
    const QString rel = e->relationshipType();
    if (!aggregated(rel)) return;
    auto t = relations_.find(e->relationshipEventId());
    if (t == relations_.end()) return;
    auto r = t->second.find(rel);
    if (r == t->second.end()) return;
    std::erase(r->second, e);
    // Empty groups are removed from the inside out, so relations_ keeps no entry without events.
    if (r->second.empty()) t->second.erase(r);
    if (t->second.empty()) relations_.erase(t);
}

void Timeline::rebuildRelations() {
    relations_.clear();
    // Walking the window front to back gives each group the same order that noteRelation keeps.
    for (const auto& e : events_) {
        const QString rel = e->relationshipType();
        if (!aggregated(rel)) continue;
        const QString target = e->relationshipEventId();
        if (!target.isEmpty()) relations_[target][rel].push_back(e);
    }
}

} // namespace tolm::mx
