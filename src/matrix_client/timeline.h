#pragma once
// A window on a room's events, newest first: local echoes (sending, sent,
// failed) on top, then synced events. It follows sync answers and local sends
// while open, aggregates edits (m.replace) and reactions (m.annotation), and
// pages older history from the store, then from the server.

#include "matrix_client/event.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm::mx {

class Room;
struct RoomPatch;

class Timeline : public std::enable_shared_from_this<Timeline> {
public:
    Timeline(std::shared_ptr<Room> room, std::function<void()> onUpdate);
    ~Timeline();

    const std::shared_ptr<Room>& room() const { return room_; }
    // Newest first.
    const TimelineEvents& events() const { return events_; }
    // The first local echoes (events()'s first localCount() events).
    std::size_t localCount() const { return localCount_; }
    // The event with this id or transaction id, or null (the local echoes
    // first, then the synced events by index).
    EventPtr find(const QString& idOrTxid) const;

    // What changed in the window since the last call: the events that came
    // into it and those that left (an event replaced in place, redacted or
    // an echo's new copy, is both). A window read anew (first opened, or a
    // gap in the sync) says so instead of listing them.
    struct Changes {
        bool anew = true;
        std::vector<EventPtr> came, went;
    };
    Changes takeChanges();
    // Events of this window that relate to eventId with relType
    // ("m.replace", "m.annotation"), newest first.
    std::vector<EventPtr> aggregatedEvents(const QString& eventId, const QString& relType) const;
    // The event with the content of its newest edit by the same sender that
    // did not fail (and is not redacted); the event itself when none, or when
    // it is redacted.
    EventPtr getDisplayEvent(const EventPtr& event) const;

    bool canRequestHistory() const;
    // Adds up to count older events: from the store first, then the server.
    // Throws on failure (a time-out too).
    QCoro::Task<> requestHistory(int count = 30,
                                 std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    void setOnUpdate(std::function<void()> onUpdate) { onUpdate_ = std::move(onUpdate); }
    // Calls the update callback (after a change the app made itself).
    void refresh() const;
    // Stops following the room; the window keeps what it has.
    void cancelSubscriptions();
    bool isOpen() const { return open_; }

private:
    friend class Room;
    QCoro::Task<> loadInitial(int limit);
    void applyPatch(const RoomPatch& patch);
    void putLocal(const EventPtr& event, const QString& oldId);
    void removeLocal(const QString& id);
    TimelineEvents::iterator syncedBegin() { return events_.begin() + std::ptrdiff_t(localCount_); }
    std::size_t syncedCount() const { return events_.size() - localCount_; }
    bool isLocal(const EventPtr& e) const;
    void addSynced(const EventPtr& e);
    void indexSynced(const EventPtr& e);
    void unindexSynced(const EventPtr& e);
    // Past this many told events nobody took, the window is told read anew.
    static constexpr std::size_t kToldLimit = 4096;
    void came(const EventPtr& e) { tell(changes_.came, e); }
    void went(const EventPtr& e) { tell(changes_.went, e); }
    void tell(std::vector<EventPtr>& list, const EventPtr& e) {
        if (changes_.anew) return;
        if (changes_.came.size() + changes_.went.size() >= kToldLimit) changes_ = Changes{};
        else list.push_back(e);
    }
    void eraseLocalIf(const std::function<bool(const EventPtr&)>& gone);
    // Relations follow single inserts and removals; anything else reads them anew.
    void noteRelation(const EventPtr& e);
    void forgetRelation(const EventPtr& e);
    void rebuildRelations();

    std::shared_ptr<Room> room_;
    std::function<void()> onUpdate_;
    bool open_ = true;
    // Newest first: local echoes (the first localCount_), then synced events,
    // so a new event moves no other event's record.
    TimelineEvents events_;
    std::size_t localCount_ = 0;
    // The synced events by event id and by transaction id.
    QHash<QString, EventPtr> syncedById_, syncedByTxid_;
    Changes changes_;
    bool storeMore_ = false;
    std::map<QString, std::map<QString, std::vector<EventPtr>>> relations_;
    std::shared_ptr<bool> paging_ = std::make_shared<bool>(false);
};

} // namespace tolm::mx
