#pragma once
// The client's SQLite store. A Store is one connection and is used on one
// thread only (the store worker's); the client reaches it through
// StoreWorker jobs. Schema versioned by PRAGMA user_version; WAL mode; every
// statement uses bound parameters.

#include "matrix_client/event.h"
#include "matrix_client/sync_update.h"
#include "matrix_client/text_keys.h"
#include "matrix_client/types.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolm::mx {

namespace sql {
class Connection;
class Statement;
}

struct StoredSession {
    Session session;
    QString nextBatch; // empty before the first sync
    QString slidingPos; // the sliding sync's position; empty before its first answer
};

// What a room reads out of its stored events, read ahead off the UI thread
// (Room::readAhead); defined with the room.
struct RoomReadAhead;

// What a sync answer (or a stored room at start) does to one room.
struct RoomPatch {
    QString roomId;
    Membership membership = Membership::join;
    bool created = false; // the store did not know the room before
    bool removed = false; // the room was left and forgotten
    qint64 position = 0;  // the room's place in the client's order
    RoomSummary summary;  // merged
    int notificationCount = 0;
    int highlightCount = 0;
    std::optional<QString> prevBatch; // the room's history token, when it changed
    bool historyTokenKnown = false;   // prevBatch is meaningful
    std::vector<EventPtr> state;      // state events applied, in order
    std::vector<EventPtr> timeline;   // new timeline events, oldest first
    bool limited = false;
    std::vector<EventPtr> redacted;   // stored events that this update redacted (new forms)
    EventPtr lastEvent;               // the room's last event after the update
    std::vector<ReceiptUpdate> receipts;
    std::vector<EventPtr> accountData;
    std::vector<EventPtr> ephemeral;
    std::vector<QString> replacedEchoes; // transaction ids of local echoes the update replaced
    std::vector<QString> olderEvents;    // timeline events found older than the held ones
    // What the room reads out of the state above, read ahead (a start's
    // rooms on the store's thread); null: the room reads it when asked.
    std::shared_ptr<const RoomReadAhead> readAhead;
};

struct StoredStart {
    std::vector<RoomPatch> rooms; // in the client's order; state = important state
    std::vector<EventPtr> accountData;
};

struct SyncApplied {
    SyncUpdatePtr update;
    std::vector<RoomPatch> rooms;
};

// One page of stored timeline events, newest first.
struct StoredPage {
    std::vector<EventPtr> events;
    bool more = false; // older stored events remain
};

struct UnsentEvent {
    QString roomId;
    EventPtr event;
};

class Store {
public:
    static constexpr int kSchemaVersion = 2;

    // Opens (creating or migrating) the database at path. Throws MatrixException.
    explicit Store(const QString& path);
    ~Store();

    std::optional<StoredSession> session();
    void saveSession(const Session& session);
    // The server forgot the sliding sync's position: the next connection starts anew.
    void forgetSlidingPosition();
    // Forgets everything: session, sync position, rooms, events, account data.
    void clearAll();

    // Loads every room with its important state (the given types, the own
    // member event and the member events of the heroes and of the last
    // event's sender), last event, room account
    // data and receipts, plus the global account data.
    StoredStart loadStart(const QString& ownUserId, const std::vector<QString>& importantTypes);

    // Stores one sync answer in one transaction; a non-empty next_batch is
    // stored with the data it belongs to. previewTypes are the event types
    // that may stand as a room's last event.
    SyncApplied applySync(SyncUpdatePtr update, const std::vector<QString>& previewTypes);

    std::vector<EventPtr> roomState(const QString& roomId);
    EventPtr stateEvent(const QString& roomId, const QString& type, const QString& stateKey);
    void putState(const QString& roomId, const std::vector<EventPtr>& events);

    // Synced events newest first, skipping the newest `offset` ones.
    StoredPage page(const QString& roomId, int offset, int limit);
    // Events not yet synced (local echoes), newest first.
    std::vector<EventPtr> unsynced(const QString& roomId);
    // Every room's unsent events (sending or error), oldest first.
    std::vector<UnsentEvent> unsent();
    EventPtr event(const QString& roomId, const QString& eventId);
    // Stores older history below every stored event (events newest first, as
    // /messages gives them) and the new history token (none: history complete).
    // Answers the events stored (newest first), skipping those already held.
    std::vector<EventPtr> storeHistory(const QString& roomId, const std::vector<EventPtr>& events,
                                       const std::optional<QString>& nextToken);
    std::optional<QString> historyToken(const QString& roomId);
    // The store holds the room as joined.
    bool isJoined(const QString& roomId);

    // Local echoes: put a new echo as the newest event, or replace a stored
    // one (found by oldId) with a new form. Answers the new last event when
    // it changed.
    void putLocal(const QString& roomId, const EventPtr& event, const QString& oldId,
                  bool asLastEvent);
    void removeLocal(const QString& roomId, const QString& eventId);
    void setLastEvent(const QString& roomId, const EventPtr& event);
    // Finds the newest stored event of a preview type again (after an echo
    // went away), stores it as the last event and answers it.
    EventPtr recomputeLastEvent(const QString& roomId, const std::vector<QString>& previewTypes);
    // For a room stored without a last event (its held events were none of
    // previewTypes): the newest held one of them, stored as its last.
    EventPtr fillMissingLastEvent(const QString& roomId, const std::vector<QString>& previewTypes);
    // The server time of userId's newest synced event among the room's
    // newest held ones (kOwnEventWindow), if there is one.
    static constexpr int kOwnEventWindow = 500;
    std::optional<qint64> newestEventOf(const QString& roomId, const QString& userId);

    void putAccountData(const EventPtr& event);
    void putRoomAccountData(const QString& roomId, const EventPtr& event);
    void putReceipt(const QString& roomId, const ReceiptUpdate& receipt);
    void forgetRoom(const QString& roomId);

    sql::Connection& connection() { return *db_; }

    // Pages in the write-ahead log, as the last commit left it. Past
    // kCheckpointFrames the log is due to be copied back into the database
    // (by the store worker's second connection, beside this one); past
    // kCheckpointFramesHere this connection does it itself (upkeep).
    int walFrames() const { return walFrames_; }
    static constexpr int kCheckpointFrames = 1000;
    static constexpr int kCheckpointFramesHere = 50000;
    // Copies the write-ahead log back into the database now, when it has
    // grown and no transaction is open (instead of in the commit that
    // happens to cross the limit).
    void upkeep();

private:
    void migrate();
    void applyRoom(const SyncRoomUpdate& u, const std::vector<QString>& previewTypes, RoomPatch& patch);
    qint64 maxPosition(const QString& roomId);
    qint64 minPosition(const QString& roomId);
    void upsertState(const QString& roomId, const Event& e);
    bool redact(const QString& roomId, const Event& redaction, RoomPatch& patch);

    // A room row's summary and last event as this connection last wrote or
    // read them. A one-room sync reads the row again: a stored text equal to
    // the kept one is not parsed again (after a rollback the texts differ).
    struct KeptRow {
        std::string summaryText;
        RoomSummary summary;
        EventPtr lastEvent;
    };
    RoomSummary summaryIn(const sql::Statement& q, int column, KeptRow& kept);
    EventPtr lastEventIn(const sql::Statement& q, int column, const QString& roomId, KeptRow& kept);

    std::unique_ptr<sql::Connection> db_;
    TextMap<KeptRow> keptRows_;
    std::optional<qint64> nextRoomPosition_;
    int walFrames_ = 0; // pages in the write-ahead log, as the last commit left it
};

// Reads an event stored as JSON text; null when it is not a JSON object.
EventPtr eventFromStored(const char* data, int size, const QString& roomId, TextPool* pool = nullptr);

} // namespace tolm::mx
