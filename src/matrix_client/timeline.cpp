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
    return e->eventId() == id || (!e->transactionId().isEmpty() && e->transactionId() == id);
}

} // namespace

Timeline::Timeline(std::shared_ptr<Room> room, std::function<void()> onUpdate)
    : room_(std::move(room)), onUpdate_(std::move(onUpdate)) {}

Timeline::~Timeline() = default;

QCoro::Task<> Timeline::loadInitial(int limit) {
    auto self = shared_from_this();
    const QString id = room_->id();
    struct Loaded {
        std::vector<EventPtr> unsynced;
        StoredPage page;
    };
    auto job1 = [id, limit](Store& s) {
        return Loaded{s.unsynced(id), s.page(id, 0, limit)};
    };
    Loaded loaded = co_await room_->client().tasks().run(room_->client().store().run(std::move(job1)));
    // Events that a sync or a send put here while the store was read stay;
    // the stored ones join them without doubles.
    for (const auto& e : loaded.unsynced) {
        const bool held =
            std::any_of(unsynced_.begin(), unsynced_.end(), [&](const EventPtr& x) { return x->eventId() == e->eventId(); })
            || std::any_of(synced_.begin(), synced_.end(), [&](const EventPtr& x) {
                   return !x->transactionId().isEmpty() && x->transactionId() == e->localId();
               });
        if (!held) unsynced_.push_back(e);
    }
    for (const auto& e : loaded.page.events)
        if (std::none_of(synced_.begin(), synced_.end(), [&](const EventPtr& x) { return x->eventId() == e->eventId(); }))
            synced_.push_back(e);
    storeMore_ = loaded.page.more;
    rebuild();
}

EventPtr Timeline::find(const QString& idOrTxid) const {
    for (const auto& e : events_)
        if (sameLocal(e, idOrTxid)) return e;
    return nullptr;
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
        if (edit->senderId() != event->senderId() || edit->redacted() || edit->status() == SendState::error)
            continue;
        if (!best || edit->originServerTs() > best->originServerTs()) best = edit;
    }
    if (!best) return event;
    nlohmann::json content;
    const auto& c = best->content();
    if (auto it = c.find("m.new_content"); it != c.end() && it->is_object()) {
        content = *it;
    } else {
        content = c;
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
        const int offset = int(synced_.size());
        return client.tasks().run(client.store().run([id, offset, count](Store& s) { return s.page(id, offset, count); }));
    };
    StoredPage page = co_await readPage();
    if (int(page.events.size()) < count && !page.more && room_->canRequestHistory()) {
        auto request = room_->requestHistory(count - int(page.events.size()));
        if (timeout) {
            // Settles the request or the time-out, whichever comes first.
            auto state = std::make_shared<Completion<void>>();
            auto failure = std::make_shared<std::exception_ptr>();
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
                if (!done->done()) {
                    *err = std::make_exception_ptr(MatrixException::network(QStringLiteral("Request timed out")));
                    done->complete();
                }
            };
            client.tasks().spawn(settle(std::move(request), state, failure));
            client.tasks().spawn(expire(state, failure, client.clock(), *timeout));
            co_await client.tasks().run(state->wait());
            if (*failure) std::rethrow_exception(*failure);
        } else {
            co_await client.tasks().run(std::move(request));
        }
        page = co_await readPage();
    }
    for (const auto& e : page.events)
        if (std::none_of(synced_.begin(), synced_.end(), [&](const EventPtr& x) { return x->eventId() == e->eventId(); }))
            synced_.push_back(e);
    storeMore_ = page.more;
    rebuild();
    refresh();
}

void Timeline::refresh() const {
    if (open_ && onUpdate_) onUpdate_();
}

void Timeline::cancelSubscriptions() {
    open_ = false;
    onUpdate_ = nullptr;
}

void Timeline::applyPatch(const RoomPatch& patch) {
    if (!open_) return;
    bool changed = false;
    if (patch.limited) {
        synced_.clear();
        storeMore_ = false;
        changed = true;
    }
    for (const auto& e : patch.timeline) {
        const QString txid = e->transactionId();
        std::erase_if(unsynced_, [&](const EventPtr& x) {
            return x->eventId() == e->eventId() || (!txid.isEmpty() && sameLocal(x, txid));
        });
        std::erase_if(synced_, [&](const EventPtr& x) { return x->eventId() == e->eventId(); });
        synced_.insert(synced_.begin(), e);
        changed = true;
    }
    for (const auto& r : patch.redacted) {
        for (auto* list : {&synced_, &unsynced_})
            for (auto& x : *list)
                if (x->eventId() == r->eventId()) {
                    x = r;
                    changed = true;
                }
    }
    for (const auto& txid : patch.replacedEchoes) {
        const auto before = unsynced_.size();
        std::erase_if(unsynced_, [&](const EventPtr& x) { return sameLocal(x, txid); });
        changed = changed || before != unsynced_.size();
    }
    if (!changed) return;
    rebuild();
    refresh();
}

void Timeline::putLocal(const EventPtr& event, const QString& oldId) {
    if (!open_) return;
    if (!oldId.isEmpty()) {
        bool found = false;
        for (auto& x : unsynced_)
            if (x->eventId() == oldId) {
                x = event;
                found = true;
            }
        if (!found) return; // the server's copy came first
    } else {
        unsynced_.insert(unsynced_.begin(), event);
    }
    rebuild();
    refresh();
}

void Timeline::removeLocal(const QString& id) {
    if (!open_) return;
    const auto before = unsynced_.size();
    std::erase_if(unsynced_, [&](const EventPtr& x) { return sameLocal(x, id); });
    if (before == unsynced_.size()) return;
    rebuild();
    refresh();
}

void Timeline::rebuild() {
    events_.clear();
    events_.reserve(unsynced_.size() + synced_.size());
    events_.insert(events_.end(), unsynced_.begin(), unsynced_.end());
    events_.insert(events_.end(), synced_.begin(), synced_.end());
    relations_.clear();
    for (const auto& e : events_) {
        const QString rel = e->relationshipType();
        if (rel != QLatin1String("m.replace") && rel != QLatin1String("m.annotation")) continue;
        const QString target = e->relationshipEventId();
        if (!target.isEmpty()) relations_[target][rel].push_back(e);
    }
}

} // namespace tolm::mx
