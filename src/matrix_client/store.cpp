/*
 * Keeps a Matrix account's session, rooms, state, timelines, account data and receipts in SQLite,
 * and turns sync answers into patches that tell the caller what changed. applySync() runs a whole
 * answer in one transaction: applyRoom() writes a room's rows and fills its RoomPatch, and the new
 * sync position is saved with them. loadStart() builds the same kind of patches from the tables at
 * startup. Events are ordered by a per-room position: new ones go above the highest, older history
 * below the lowest. Rows with status 3 came from the server and lower values are local echoes.
 * keptRows_ saves parsing a room's summary and last event again.
 */
#include "matrix_client/store.h"

#include "matrix_client/matrix_error.h"
#include "matrix_client/sqlite.h"
#include "base/event_types.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>

namespace tolm::mx {

using sql::Use;

namespace {

// Position is a number within one room, larger for newer events, and may be zero or negative once
// history is added below. In rooms, a NULL prev_batch means there is no token for older history,
// and position orders the rooms themselves. The partial index covers just the rows with status
// below 3, so finding local echoes does not walk the synced events.
const char* const kSchemaV1 = R"SQL(
CREATE TABLE session(
  id INTEGER PRIMARY KEY CHECK (id = 1),
  user_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  homeserver TEXT NOT NULL,
  next_batch TEXT NOT NULL DEFAULT '');
CREATE TABLE rooms(
  room_id TEXT PRIMARY KEY,
  position INTEGER NOT NULL,
  membership TEXT NOT NULL,
  summary TEXT NOT NULL DEFAULT '{}',
  notification_count INTEGER NOT NULL DEFAULT 0,
  highlight_count INTEGER NOT NULL DEFAULT 0,
  prev_batch TEXT,
  last_event TEXT);
CREATE TABLE state(
  room_id TEXT NOT NULL,
  type TEXT NOT NULL,
  state_key TEXT NOT NULL,
  event_id TEXT NOT NULL,
  json TEXT NOT NULL,
  PRIMARY KEY (room_id, type, state_key)) WITHOUT ROWID;
CREATE INDEX state_by_type ON state(type, state_key);
CREATE TABLE events(
  room_id TEXT NOT NULL,
  event_id TEXT NOT NULL,
  position INTEGER NOT NULL,
  status INTEGER NOT NULL,
  type TEXT NOT NULL,
  json TEXT NOT NULL,
  PRIMARY KEY (room_id, event_id));
CREATE INDEX events_by_position ON events(room_id, position);
CREATE INDEX events_unsynced ON events(status, position) WHERE status < 3;
CREATE TABLE account_data(type TEXT PRIMARY KEY, json TEXT NOT NULL);
CREATE TABLE room_account_data(
  room_id TEXT NOT NULL,
  type TEXT NOT NULL,
  json TEXT NOT NULL,
  PRIMARY KEY (room_id, type)) WITHOUT ROWID;
CREATE TABLE receipts(
  room_id TEXT NOT NULL,
  thread TEXT NOT NULL,
  receipt_type TEXT NOT NULL,
  user_id TEXT NOT NULL,
  event_id TEXT NOT NULL,
  ts INTEGER NOT NULL,
  PRIMARY KEY (room_id, thread, receipt_type, user_id)) WITHOUT ROWID;
)SQL";

// The sliding sync's position, kept beside the /sync one.
const char* const kSchemaV2 = "ALTER TABLE session ADD COLUMN sliding_pos TEXT NOT NULL DEFAULT '';";

std::string dump(const nlohmann::json& j) {
    // The replace handler puts U+FFFD in place of invalid UTF-8; the default handler would throw
    // and abort the write.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Empty input gives a null value. With exceptions turned off, text that does not parse gives
// nlohmann's discarded value instead of a throw, so one bad row does not stop a load.
nlohmann::json parseText(const char* data, int size) {
    if (!data || size <= 0) return nullptr;
    return nlohmann::json::parse(data, data + size, nullptr, false);
}

bool contains(const std::vector<QString>& list, const QString& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The enum's numeric value goes into the status column and is compared there with 2 and 3, so
// renumbering SendState would change the meaning of rows already written.
int statusCode(SendState s) { return int(s); }

} // namespace

// The bytes are copied into a string first, because a column's pointer lasts only until its
// statement moves on or is reset.
EventPtr eventFromStored(const char* data, int size, const QString& roomId, TextPool* pool) {
    if (!data || size <= 0) return nullptr;
    return Event::fromText(std::string(data, std::size_t(size)), roomId, pool);
}

namespace {

// The JSON text of a column, parsed; null when it is empty or broken.
nlohmann::json jsonIn(const sql::Statement& q, int column) {
    int size = 0;
    const char* data = q.raw(column, &size);
    return parseText(data, size);
}

// The stored event of a column; null when it no longer parses.
EventPtr eventIn(const sql::Statement& q, int column, const QString& roomId, TextPool* pool = nullptr) {
    int size = 0;
    const char* data = q.raw(column, &size);
    return eventFromStored(data, size, roomId, pool);
}

} // namespace

Store::Store(const QString& path) {
    db_ = std::make_unique<sql::Connection>(path);
    // In WAL mode commits append to a log and readers do not block the writer. The log is copied
    // back into the database by checkpoints, which upkeep() takes care of.
    db_->exec("PRAGMA journal_mode = WAL");
    db_->exec("PRAGMA synchronous = NORMAL");
    db_->exec("PRAGMA temp_store = MEMORY");
    // A small page cache: a large answer's writes spill to the log as they
    // go rather than holding every page they touch until the commit, which
    // made a first sign-in peak above a restart; most pages are read once.
    db_->exec("PRAGMA cache_size = -1024");
    // Commits only note the log's size (this replaces SQLite's own
    // checkpoint inside the commit); upkeep() checkpoints afterwards.
    sqlite3_wal_hook(
        db_->handle(),
        [](void* frames, sqlite3*, const char*, int pages) {
            *static_cast<int*>(frames) = pages;
            return SQLITE_OK;
        },
        &walFrames_);
    migrate();
}

// Copies the log back into the database once the last commit reported at least kCheckpointFrames
// pages. The passive mode does as much as it can without waiting for other readers or writers, and
// its result is not looked at: the next commit reports the log's size again, and a later call
// tries once more.
void Store::upkeep() {
    if (walFrames_ < kCheckpointFrames || db_->inTransaction()) return;
    walFrames_ = 0;
    sqlite3_wal_checkpoint_v2(db_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

Store::~Store() = default;

void Store::migrate() {
    const int version = db_->userVersion();
    if (version == kSchemaVersion) return;
    if (version > kSchemaVersion)
        throw MatrixException::local(
            QStringLiteral("The database was written by a newer version of the app"));
    // The schema steps and the version number are committed together, so an interrupted upgrade
    // leaves the old version and runs again from there. A new file has version 0 and takes both
    // steps; a file at version 1 takes just the second. A later step needs its own check here and
    // a higher kSchemaVersion.
    sql::Transaction t(*db_);
    if (version < 1) db_->exec(kSchemaV1);
    if (version < 2) db_->exec(kSchemaV2);
    db_->setUserVersion(kSchemaVersion);
    t.commit();
}

std::optional<StoredSession> Store::session() {
    Use q(db_->cached("SELECT user_id, device_id, homeserver, next_batch, sliding_pos FROM session WHERE id = 1"));
    if (!q->step()) return std::nullopt;
    StoredSession s;
    s.session.userId = q->text(0);
    s.session.deviceId = q->text(1);
    s.session.homeServer = q->text(2);
    s.nextBatch = q->text(3);
    s.slidingPos = q->text(4);
    // A position too long for a request's address would fail every request,
    // after each start again: such a one is dropped and the sync starts anew.
    for (QString* pos : {&s.nextBatch, &s.slidingPos})
        if (pos->size() > qsizetype(kMaxSyncPosition)) pos->clear();
    return s;
}

// The table holds a single row with id 1. On conflict only the identity columns are set, so
// signing in again over an existing row keeps next_batch and sliding_pos.
void Store::saveSession(const Session& session) {
    Use q(db_->cached(
        "INSERT INTO session(id, user_id, device_id, homeserver) VALUES (1, ?1, ?2, ?3) "
        "ON CONFLICT(id) DO UPDATE SET user_id = ?1, device_id = ?2, homeserver = ?3"));
    q->bind(1, session.userId).bind(2, session.deviceId).bind(3, session.homeServer).run();
}

void Store::forgetSlidingPosition() {
    db_->exec("UPDATE session SET sliding_pos = '' WHERE id = 1");
}

void Store::clearAll() {
    // The values remembered in memory go first: a room position or a parsed row kept from before
    // would describe rows that are about to disappear.
    nextRoomPosition_.reset();
    keptRows_.clear();
    sql::Transaction t(*db_);
    db_->exec("DELETE FROM session; DELETE FROM rooms; DELETE FROM state; DELETE FROM events;"
              "DELETE FROM account_data; DELETE FROM room_account_data; DELETE FROM receipts;");
    t.commit();
}

// Reads the rooms in their order and then attaches state, account data and receipts to them by
// room id. Member events are limited to the user, the summary heroes and the last event's sender,
// since a large room can have very many.
StoredStart Store::loadStart(const QString& ownUserId, const std::vector<QString>& importantTypes) {
    StoredStart out;
    // One snapshot and one lock for all the queries below, not one each.
    sql::Transaction reading(*db_);
    TextPool pool;
    // Rooms by the bytes of their id, so that rows are matched without
    // making a text of each.
    std::deque<std::string> ids;
    std::unordered_map<std::string_view, std::size_t> index;
    auto bytes = [](const sql::Statement& q, int column) {
        int size = 0;
        const char* data = q.raw(column, &size);
        return data ? std::string_view(data, std::size_t(size)) : std::string_view();
    };
    // Expects the room id in column 0 and gives null for a row whose room is not in the rooms
    // table. The pointer goes into out.rooms, so it may be used only after the first query has
    // finished adding rooms.
    auto roomOf = [&](const sql::Statement& q) -> RoomPatch* {
        auto it = index.find(bytes(q, 0));
        return it == index.end() ? nullptr : &out.rooms[it->second];
    };
    {
        Use q(db_->cached("SELECT room_id, position, membership, summary, notification_count, "
                          "highlight_count, prev_batch, last_event FROM rooms ORDER BY position"));
        while (q->step()) {
            RoomPatch r;
            r.roomId = q->text(0);
            r.position = q->integer(1);
            r.membership = membershipFromName(q->text(2));
            r.summary = RoomSummary::fromJson(jsonIn(*q, 3));
            r.notificationCount = int(q->integer(4));
            r.highlightCount = int(q->integer(5));
            // The row is the full truth here, so a NULL prev_batch leaves prevBatch unset and
            // still counts as known: there is no token to go on from.
            r.historyTokenKnown = true;
            if (!q->isNull(6)) r.prevBatch = q->text(6);
            r.lastEvent = eventIn(*q, 7, r.roomId, &pool);
            // The index takes the size before the push, which is the slot the room is about to
            // get: the first room is 0. The bytes are copied into ids while the row is still
            // current.
            index.emplace(ids.emplace_back(bytes(*q, 0)), out.rooms.size());
            out.rooms.push_back(std::move(r));
        }
    }
    // Works for queries that return the room id in column 0 and the event's JSON in column 1.
    // Events that cannot be read back are skipped.
    auto addState = [&](sql::Statement& q) {
        while (q.step()) {
            if (auto* r = roomOf(q))
                if (auto e = eventIn(q, 1, r->roomId, &pool)) r->state.push_back(e);
        }
    };
    for (const auto& type : importantTypes) {
        // Members are left to the narrower queries below, even when the caller lists their type;
        // otherwise the whole member list of each room would be loaded.
        if (type == QLatin1String(mx::event_type::roomMember)) continue;
        Use q(db_->cached("SELECT room_id, json FROM state WHERE type = ?1"));
        q->bind(1, type);
        addState(*q);
    }
    {
        Use q(db_->cached("SELECT room_id, json FROM state WHERE type = 'm.room.member' AND state_key = ?1"));
        q->bind(1, ownUserId);
        addState(*q);
    }
    {
        Use q(db_->cached("SELECT json FROM state WHERE room_id = ?1 AND type = 'm.room.member' "
                          "AND state_key = ?2"));
        for (auto& r : out.rooms) {
            // No heroes in the summary means there is no one to look up for this room.
            if (!r.summary.heroes) continue;
            for (const auto& hero : *r.summary.heroes) {
                if (hero == ownUserId) continue;
                // The same statement serves each lookup, and SQLite refuses new bindings on one
                // that has been stepped and not reset.
                q->reset();
                q->bind(1, r.roomId).bind(2, hero);
                if (q->step()) {
                    if (auto e = eventIn(*q, 0, r.roomId, &pool)) r.state.push_back(e);
                }
            }
        }
        // The last event's sender: the chat list names them beside it.
        for (auto& r : out.rooms) {
            if (!r.lastEvent) continue;
            const QString sender = r.lastEvent->senderId();
            // The user's own member event and those of the heroes were looked up above; fetching
            // them here would put them into the patch twice.
            if (sender.isEmpty() || sender == ownUserId) continue;
            if (r.summary.heroes && contains(*r.summary.heroes, sender)) continue;
            q->reset();
            q->bind(1, r.roomId).bind(2, sender);
            if (q->step()) {
                if (auto e = eventIn(*q, 0, r.roomId, &pool)) r.state.push_back(e);
            }
        }
    }
    {
        Use q(db_->cached("SELECT room_id, json FROM room_account_data"));
        while (q->step()) {
            // Room account data is parsed with an empty room id; the patch it is added to tells
            // which room it belongs to.
            if (auto* r = roomOf(*q))
                if (auto e = eventIn(*q, 1, QString(), &pool)) r->accountData.push_back(e);
        }
    }
    {
        Use q(db_->cached("SELECT room_id, thread, receipt_type, user_id, event_id, ts FROM receipts"));
        while (q->step()) {
            auto* room = roomOf(*q);
            if (!room) continue;
            // The fields are filled as user, receipt type and thread, which is the reverse of the
            // column order in the query.
            ReceiptUpdate r{pool.get(bytes(*q, 3)), pool.get(bytes(*q, 2)), pool.get(bytes(*q, 1)),
                            {q->text(4), q->integer(5)}};
            room->receipts.push_back(std::move(r));
        }
    }
    {
        Use q(db_->cached("SELECT json FROM account_data"));
        while (q->step()) {
            if (auto e = eventIn(*q, 0, QString(), &pool)) out.accountData.push_back(e);
        }
    }
    // Nothing was written; this ends the transaction, and with it the write lock that BEGIN
    // IMMEDIATE took.
    reading.commit();
    // The pages read for the start are not read again soon: the cache they
    // fill is let go, so the rooms built from them take its place.
    sqlite3_db_release_memory(db_->handle());
    return out;
}

// MAX over no rows still returns one row, holding NULL, and that becomes 0. The first event of an
// empty room therefore gets position 1. Local echoes count too, so a new event lands above them.
qint64 Store::maxPosition(const QString& roomId) {
    Use q(db_->cached("SELECT MAX(position) FROM events WHERE room_id = ?1"));
    q->bind(1, roomId);
    return q->step() && !q->isNull(0) ? q->integer(0) : 0;
}

// The counterpart of maxPosition() for adding downwards. With a lowest position of 1, older events
// get 0, then -1, and so on; in a room without events the first one gets -1.
qint64 Store::minPosition(const QString& roomId) {
    Use q(db_->cached("SELECT MIN(position) FROM events WHERE room_id = ?1"));
    q->bind(1, roomId);
    return q->step() && !q->isNull(0) ? q->integer(0) : 0;
}

// The primary key is room, type and state key, so a new event replaces the one it supersedes and
// the table holds just the current state. The write order decides which wins; no timestamps are
// compared. The event's text is bound without a copy, which works because the event outlives q.
void Store::upsertState(const QString& roomId, const Event& e) {
    Use q(db_->cached("INSERT OR REPLACE INTO state(room_id, type, state_key, event_id, json) "
                      "VALUES (?1, ?2, ?3, ?4, ?5)"));
    q->bind(1, roomId).bind(2, e.type()).bind(3, e.stateKey().value_or(QString()))
        .bind(4, e.eventId()).bindKept(5, e.text()).run();
}

void Store::putState(const QString& roomId, const std::vector<EventPtr>& events) {
    sql::Transaction t(*db_);
    for (const auto& e : events)
        if (e && e->isState()) upsertState(roomId, *e);
    t.commit();
}

// Replaces the target's stored JSON with its redacted form, in the timeline and in the current
// state, and adds the results to the patch. Returns whether either table held it. Run it inside
// the caller's transaction, so that both tables change together.
bool Store::redact(const QString& roomId, const Event& redaction, RoomPatch& patch) {
    const QString target = redaction.redacts();
    if (target.isEmpty()) return false;
    bool found = false;
    {
        Use q(db_->cached("SELECT json FROM events WHERE room_id = ?1 AND event_id = ?2"));
        q->bind(1, roomId).bind(2, target);
        if (q->step()) {
            if (auto e = eventIn(*q, 0, roomId)) {
                auto red = e->redactedBy(redaction);
                // Only the JSON changes: the row keeps its position and status, so the redacted
                // event stays at its place in the timeline.
                Use u(db_->cached("UPDATE events SET json = ?3 WHERE room_id = ?1 AND event_id = ?2"));
                u->bind(1, roomId).bind(2, target).bind(3, red->text()).run();
                patch.redacted.push_back(red);
                if (patch.lastEvent && patch.lastEvent->eventId() == target) patch.lastEvent = red;
                found = true;
            }
        }
    }
    {
        // State is searched separately because a state event can be current without being in the
        // stored timeline, as after a limited sync has deleted the older events.
        Use q(db_->cached("SELECT json FROM state WHERE room_id = ?1 AND event_id = ?2"));
        q->bind(1, roomId).bind(2, target);
        if (q->step()) {
            if (auto e = eventIn(*q, 0, roomId)) {
                auto red = e->redactedBy(redaction);
                upsertState(roomId, *red);
                patch.state.push_back(red);
                found = true;
            }
        }
    }
    // The chat list's event may be in neither table any more, as the room row has its own copy. It
    // is redacted as well, so that removed content does not stay visible there.
    if (!found && patch.lastEvent && patch.lastEvent->eventId() == target)
        patch.lastEvent = patch.lastEvent->redactedBy(redaction);
    return found;
}

// Merges one room of a sync into the tables and records in patch what changed. The order matters:
// the row as stored is read first, then state, timeline, ephemeral events and account data are
// applied, and the room row is written last from the finished patch. It opens no transaction for
// the whole, so it has to be called inside one, as applySync() does.
void Store::applyRoom(const SyncRoomUpdate& u, const std::vector<QString>& previewTypes,
                      RoomPatch& patch) {
    patch.roomId = u.roomId;
    patch.membership = u.membership;
    const QString& roomId = u.roomId;

    // A room that was left is dropped with its rows, and the rest of the update is ignored.
    if (u.membership == Membership::leave) {
        forgetRoom(roomId);
        patch.removed = true;
        return;
    }

    RoomSummary summary;
    // Only rooms synced again are kept: an initial sync's rooms take no memory here.
    KeptRow* kept = nullptr;
    {
        Use q(db_->cached("SELECT position, summary, notification_count, highlight_count, prev_batch, "
                          "last_event FROM rooms WHERE room_id = ?1"));
        q->bind(1, roomId);
        if (q->step()) {
            patch.position = q->integer(0);
            // This adds an entry the first time a stored room is synced again. The pointer is used
            // until the end of the function, and nothing in between adds or removes entries of
            // keptRows_.
            kept = &keptRows_[roomId];
            summary = summaryIn(*q, 1, *kept);
            patch.notificationCount = int(q->integer(2));
            patch.highlightCount = int(q->integer(3));
            patch.lastEvent = lastEventIn(*q, 5, roomId, *kept);
        } else {
            patch.created = true;
            // The highest position is read once per sync and then counted on in memory. With 7 as
            // the highest, two new rooms get 8 and 9 from a single query.
            if (!nextRoomPosition_) {
                Use m(db_->cached("SELECT COALESCE(MAX(position), 0) + 1 FROM rooms"));
                nextRoomPosition_ = m->step() ? m->integer(0) : 1;
            }
            patch.position = (*nextRoomPosition_)++;
        }
    }
    // A new room counts as changed even when no summary came, since its INSERT needs the text.
    bool summaryChanged = patch.created;
    if (u.summary) {
        RoomSummary merged = summary.mergedWith(*u.summary);
        summaryChanged = summaryChanged || !(merged == summary);
        summary = std::move(merged);
    }
    patch.summary = summary;
    if (u.notificationCount) patch.notificationCount = *u.notificationCount;
    if (u.highlightCount) patch.highlightCount = *u.highlightCount;
    if (u.membership == Membership::invite) {
        patch.notificationCount = std::max(patch.notificationCount, 0);
    }

    // State goes in before the timeline: a timeline event with the same type and key is newer and
    // has to be the one that remains in the table.
    for (const auto& e : u.state) {
        if (!e->isState()) continue;
        upsertState(roomId, *e);
        patch.state.push_back(e);
    }

    if (u.membership == Membership::join) {
        // A limited timeline leaves a gap after the events held so far. They are deleted, so that
        // stored history has no hole in it; local echoes, with a status below 3, stay. The token
        // set below then leads back from the new timeline's start.
        if (u.limited) {
            Use d(db_->cached("DELETE FROM events WHERE room_id = ?1 AND status = 3"));
            d->bind(1, roomId).run();
            patch.limited = true;
        }
        // For a room already held and not limited, the incoming token points before the new
        // events, not before the oldest held one. Taking it would make history load again what is
        // already stored.
        if (patch.created || u.limited) {
            patch.historyTokenKnown = true;
            if (!u.prevBatch.isEmpty()) patch.prevBatch = u.prevBatch;
            else patch.prevBatch = std::nullopt;
        }
        // Encoded once here, because the loops below bind the room id for each event.
        const QByteArray roomBytes = roomId.toUtf8();
        // Events older than every held one go below them, newest first; those
        // held already stay. Older history then goes on from where they begin.
        // An empty token after a window means its start is the room's start;
        // after a resent timeline, that the held token still holds.
        auto putBelow = [&](auto first, auto last, const QString& token, bool emptyEnds, std::vector<QString>* put) {
            // Walking from the newest to the oldest keeps the order. With 5 as the lowest
            // position, the events A, B, C, oldest first, are written as C at 4, B at 3 and A at
            // 2.
            qint64 low = minPosition(roomId);
            bool added = false;
            // Held events newer than these are none of a previewed type when
            // the room has no last event yet: the newest of these is its last.
            const bool lastUnknown = !patch.lastEvent;
            for (auto it = last; it != first;) {
                const EventPtr& e = *--it;
                if (e->eventId().isEmpty()) continue;
                Use ins(db_->cached("INSERT INTO events(room_id, event_id, position, status, type, json) "
                                    "VALUES (?1, ?2, ?3, 3, ?4, ?5) ON CONFLICT(room_id, event_id) DO NOTHING"));
                ins->bind(1, roomBytes).bind(2, e->eventId()).bind(3, low - 1).bind(4, e->type())
                    .bindKept(5, e->text()).run();
                // No changed row means the event was held already. It uses up no position and is
                // not reported as added.
                if (db_->changes() == 0) continue;
                --low;
                added = true;
                if (put) put->push_back(e->eventId());
                if (lastUnknown && !patch.lastEvent && contains(previewTypes, e->type())) patch.lastEvent = e;
            }
            // The token belongs to the start of the added events. When nothing was added, the held
            // token still fits the oldest stored event and stays.
            if (added && (!token.isEmpty() || emptyEnds)) {
                patch.historyTokenKnown = true;
                if (!token.isEmpty()) patch.prevBatch = token;
                else patch.prevBatch = std::nullopt;
            }
        };
        if (!u.history.empty() && !patch.created && !u.limited) putBelow(u.history.begin(), u.history.end(), u.historyToken, true, nullptr);
        // A timeline sent again around what is held (a room resent with a
        // longer window): what comes before the newest held event is older
        // than the held ones, and only what follows it is new.
        auto fresh = u.timeline.begin();
        // Finds where the new events begin by looking back from the end for the newest one already
        // held. With A, B, C held and Z, A, B, C, D received, the search stops at C and fresh
        // points to D. The part up to C goes to putBelow(), where only Z is really inserted. If
        // none is held, the whole timeline is new.
        if (!patch.created && !u.limited) {
            Use held(db_->cached("SELECT 1 FROM events WHERE room_id = ?1 AND event_id = ?2 AND status = 3"));
            for (auto it = u.timeline.end(); it != u.timeline.begin();) {
                --it;
                if ((*it)->eventId().isEmpty()) continue;
                held->reset();
                held->bind(1, roomBytes).bind(2, (*it)->eventId());
                if (held->step()) {
                    fresh = it + 1;
                    break;
                }
            }
            if (fresh != u.timeline.begin()) putBelow(u.timeline.begin(), fresh, u.prevBatch, false, &patch.olderEvents);
        }
        // Read after putBelow(), which in a room without events would have changed the result.
        qint64 position = maxPosition(roomId);
        for (auto it = fresh; it != u.timeline.end(); ++it) {
            const EventPtr& e = *it;
            if (e->eventId().isEmpty()) continue;
            const QString txid = e->transactionId();
            // A transaction id marks the server's copy of an event sent from here. Its echo may
            // still be stored under the transaction id, or already under the real event id after
            // putLocal() renamed it, so both are deleted. The id is reported so that the echo
            // shown can be replaced.
            if (!txid.isEmpty()) {
                Use d(db_->cached("DELETE FROM events WHERE room_id = ?1 AND status < 3 "
                                  "AND (event_id = ?2 OR event_id = ?3)"));
                d->bind(1, roomId).bind(2, txid).bind(3, e->eventId()).run();
                if (db_->changes() > 0) patch.replacedEchoes.push_back(txid);
            }
            {
                // A synced copy already held (an answer seen twice) stays as it is;
                // a local echo under that id gives way.
                Use ins(db_->cached("INSERT INTO events(room_id, event_id, position, status, type, json) "
                                    "VALUES (?1, ?2, ?3, 3, ?4, ?5) ON CONFLICT(room_id, event_id) DO UPDATE "
                                    "SET position = excluded.position, status = 3, type = excluded.type, "
                                    "json = excluded.json WHERE events.status < 3"));
                ins->bind(1, roomBytes).bind(2, e->eventId()).bind(3, position + 1).bind(4, e->type())
                    .bindKept(5, e->text()).run();
                // Zero changes means a synced copy was there already. Skipping it here also keeps
                // it out of the patch and stops an old state event from overwriting a newer one.
                if (db_->changes() == 0) continue;
                ++position;
            }
            patch.timeline.push_back(e);
            if (e->isState()) {
                upsertState(roomId, *e);
                patch.state.push_back(e);
            }
            if (contains(previewTypes, e->type())) patch.lastEvent = e;
            // Events are inserted oldest first, so a redaction finds its target even when both
            // arrive in the same timeline. It runs after the last event is chosen, so that one can
            // be redacted in the patch too.
            if (e->type() == QLatin1String(mx::event_type::roomRedaction)) redact(roomId, *e, patch);
        }
        for (const auto& e : u.ephemeral) {
            patch.ephemeral.push_back(e);
            // Other ephemeral events, such as typing, are passed on in the patch without being
            // stored.
            if (e->type() != QLatin1String(mx::event_type::receipt)) continue;
            for (auto& r : receiptsOf(e->content())) {
                putReceipt(roomId, r);
                patch.receipts.push_back(std::move(r));
            }
        }
    }
    // Account data is keyed by its type, so an event without one cannot be stored and is skipped.
    // This part also runs for rooms that are not joined.
    for (const auto& e : u.accountData) {
        if (e->type().isEmpty()) continue;
        putRoomAccountData(roomId, e);
        patch.accountData.push_back(e);
    }

    const std::string summaryText = summaryChanged ? dump(summary.toJson()) : std::string();
    // Brings the kept copy in line with the row written below. Should the transaction roll back,
    // the copy no longer matches the column's text, and summaryIn() and lastEventIn() parse it
    // again.
    if (kept) {
        if (summaryChanged) {
            kept->summaryText = summaryText;
            kept->summary = summary;
        }
        kept->lastEvent = patch.lastEvent;
    }
    if (patch.created) {
        Use q(db_->cached("INSERT INTO rooms(room_id, position, membership, summary, notification_count, "
                          "highlight_count, prev_batch, last_event) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
        q->bind(1, roomId).bind(2, patch.position).bind(3, membershipName(patch.membership))
            .bind(4, summaryText).bind(5, patch.notificationCount)
            .bind(6, patch.highlightCount).bindOptional(7, patch.prevBatch);
        if (patch.lastEvent) q->bind(8, patch.lastEvent->text());
        else q->bindNull(8);
        q->run();
    } else {
        // Most syncs leave the summary as it was: it is not written again then.
        Use q(db_->cached(summaryChanged
                              ? "UPDATE rooms SET membership = ?2, summary = ?3, notification_count = ?4, "
                                "highlight_count = ?5, last_event = ?6 WHERE room_id = ?1"
                              : "UPDATE rooms SET membership = ?2, notification_count = ?4, "
                                "highlight_count = ?5, last_event = ?6 WHERE room_id = ?1"));
        q->bind(1, roomId).bind(2, membershipName(patch.membership));
        // The shorter statement leaves out ?3 but keeps the other numbers, so the remaining binds
        // serve both forms.
        if (summaryChanged) q->bind(3, summaryText);
        q->bind(4, patch.notificationCount).bind(5, patch.highlightCount);
        if (patch.lastEvent) q->bind(6, patch.lastEvent->text());
        else q->bindNull(6);
        q->run();
        // Without a new token the column is left alone: an unset prevBatch here means that nothing
        // is known, not that the history has ended.
        if (patch.historyTokenKnown) {
            Use p(db_->cached("UPDATE rooms SET prev_batch = ?2 WHERE room_id = ?1"));
            p->bind(1, roomId).bindOptional(2, patch.prevBatch).run();
        }
    }
}

// Parses the summary only if its text differs from the kept one. The text is what gets compared,
// so a change made elsewhere to the row is noticed. A new entry has an empty text and is parsed on
// first use.
RoomSummary Store::summaryIn(const sql::Statement& q, int column, KeptRow& kept) {
    int size = 0;
    const char* data = q.raw(column, &size);
    const std::string_view text = data && size > 0 ? std::string_view(data, std::size_t(size)) : std::string_view();
    if (kept.summaryText.empty() || text != kept.summaryText) {
        kept.summary = RoomSummary::fromJson(parseText(data, size));
        kept.summaryText.assign(text);
    }
    return kept.summary;
}

EventPtr Store::lastEventIn(const sql::Statement& q, int column, const QString& roomId, KeptRow& kept) {
    int size = 0;
    const char* data = q.raw(column, &size);
    if (!data || size <= 0) return nullptr;
    // Events never change: the kept object of the same text is the same event.
    if (!kept.lastEvent || kept.lastEvent->text() != std::string_view(data, std::size_t(size)))
        kept.lastEvent = eventFromStored(data, size, roomId);
    return kept.lastEvent;
}

// Applies a sync answer as a whole or not at all. If anything throws, the transaction rolls back
// and the stored position still asks for the same answer again.
SyncApplied Store::applySync(SyncUpdatePtr update, const std::vector<QString>& previewTypes) {
    // Positions handed out inside a transaction that rolls back are read again.
    nextRoomPosition_.reset();
    SyncApplied out;
    out.update = update;
    sql::Transaction t(*db_);
    for (const auto& e : update->accountData)
        if (!e->type().isEmpty()) putAccountData(e);
    out.rooms.reserve(update->join.size() + update->invite.size() + update->leave.size());
    // This order fixes the layout of out.rooms: invited rooms, then joined, then left. The
    // trimming below relies on it.
    for (const auto* list : {&update->invite, &update->join, &update->leave}) {
        for (const auto& room : *list) {
            RoomPatch patch;
            applyRoom(room, previewTypes, patch);
            out.rooms.push_back(std::move(patch));
        }
    }
    // The position is committed with the data it covers. Saved earlier, a crash could lose events
    // for good; saved later, they would be fetched a second time. An empty token leaves the old
    // position, and the two kinds of sync each have their own column.
    if (!update->nextBatch.isEmpty()) {
        Use q(db_->cached(update->sliding ? "UPDATE session SET sliding_pos = ?1 WHERE id = 1"
                                          : "UPDATE session SET next_batch = ?1 WHERE id = 1"));
        q->bind(1, update->nextBatch).run();
    }
    t.commit();
    // Events found older than the held ones are no news to the update's listeners.
    if (std::any_of(out.rooms.begin(), out.rooms.end(), [](const RoomPatch& p) { return !p.olderEvents.empty(); })) {
        // The update is shared with the caller, so a copy is trimmed and the original stays as
        // received.
        auto trimmed = std::make_shared<SyncUpdate>(*update);
        // The joined rooms' patches follow the invited ones', in order.
        const std::size_t first = update->invite.size();
        for (std::size_t i = 0; i < trimmed->join.size(); ++i) {
            // With 2 invited rooms, the first joined room's patch is out.rooms[2].
            const auto& older = out.rooms[first + i].olderEvents;
            if (older.empty()) continue;
            std::erase_if(trimmed->join[i].timeline, [&](const EventPtr& e) {
                return std::find(older.begin(), older.end(), e->eventId()) != older.end();
            });
        }
        out.update = std::move(trimmed);
    }
    // A large answer filled the page cache with pages that later syncs
    // rarely read again: give that memory back.
    if (out.rooms.size() >= 100 && !db_->inTransaction()) db_->exec("PRAGMA shrink_memory");
    return out;
}

std::vector<EventPtr> Store::roomState(const QString& roomId) {
    std::vector<EventPtr> out;
    Use q(db_->cached("SELECT json FROM state WHERE room_id = ?1"));
    q->bind(1, roomId);
    while (q->step()) {
        if (auto e = eventIn(*q, 0, roomId)) out.push_back(e);
    }
    return out;
}

EventPtr Store::stateEvent(const QString& roomId, const QString& type, const QString& stateKey) {
    Use q(db_->cached("SELECT json FROM state WHERE room_id = ?1 AND type = ?2 AND state_key = ?3"));
    q->bind(1, roomId).bind(2, type).bind(3, stateKey);
    if (!q->step()) return nullptr;
    return eventIn(*q, 0, roomId);
}

// Gives synced events newest first. One row beyond the limit is asked for to learn whether more
// follow: with a limit of 20 and 21 rows found, 20 are used and more is set. Rows that cannot be
// parsed count towards the limit, so a page may hold fewer events.
StoredPage Store::page(const QString& roomId, int offset, int limit) {
    StoredPage out;
    Use q(db_->cached("SELECT json FROM events WHERE room_id = ?1 AND status = 3 "
                      "ORDER BY position DESC LIMIT ?2 OFFSET ?3"));
    q->bind(1, roomId).bind(2, limit + 1).bind(3, offset);
    int n = 0;
    while (q->step()) {
        if (++n > limit) {
            out.more = true;
            break;
        }
        if (auto e = eventIn(*q, 0, roomId)) out.events.push_back(e);
    }
    return out;
}

// Local echoes of one room, newest first like page(), whatever their sending state.
std::vector<EventPtr> Store::unsynced(const QString& roomId) {
    std::vector<EventPtr> out;
    Use q(db_->cached("SELECT json FROM events WHERE room_id = ?1 AND status < 3 ORDER BY position DESC"));
    q->bind(1, roomId);
    while (q->step()) {
        if (auto e = eventIn(*q, 0, roomId)) out.push_back(e);
    }
    return out;
}

// Covers all rooms, oldest first, so that messages can be sent again in the order they were
// written. Positions are counted per room, so the order says nothing between two rooms.
std::vector<UnsentEvent> Store::unsent() {
    std::vector<UnsentEvent> out;
    Use q(db_->cached("SELECT room_id, json FROM events WHERE status < 2 ORDER BY position"));
    while (q->step()) {
        const QString roomId = q->text(0);
        if (auto e = eventIn(*q, 1, roomId)) out.push_back({roomId, e});
    }
    return out;
}

EventPtr Store::event(const QString& roomId, const QString& eventId) {
    Use q(db_->cached("SELECT json FROM events WHERE room_id = ?1 AND event_id = ?2"));
    q->bind(1, roomId).bind(2, eventId);
    if (!q->step()) return nullptr;
    return eventIn(*q, 0, roomId);
}

// Stores a page of older events, which must come newest first, since each takes the next position
// down. From a lowest position of 1, two events get 0 and -1. Events already held are left out of
// the result and use up no position.
std::vector<EventPtr> Store::storeHistory(const QString& roomId, const std::vector<EventPtr>& events,
                                          const std::optional<QString>& nextToken) {
    std::vector<EventPtr> stored;
    sql::Transaction t(*db_);
    qint64 position = minPosition(roomId);
    for (const auto& e : events) {
        if (!e || e->eventId().isEmpty()) continue;
        Use q(db_->cached("SELECT 1 FROM events WHERE room_id = ?1 AND event_id = ?2"));
        q->bind(1, roomId).bind(2, e->eventId());
        if (q->step()) continue;
        Use ins(db_->cached("INSERT INTO events(room_id, event_id, position, status, type, json) "
                            "VALUES (?1, ?2, ?3, 3, ?4, ?5)"));
        ins->bind(1, roomId).bind(2, e->eventId()).bind(3, --position).bind(4, e->type())
            .bind(5, e->text()).run();
        stored.push_back(e);
    }
    // The token moves on even when the page brought nothing new; otherwise the same page would be
    // asked for again. An absent token becomes NULL, and historyToken() then has nothing to offer.
    Use p(db_->cached("UPDATE rooms SET prev_batch = ?2 WHERE room_id = ?1"));
    p->bind(1, roomId).bindOptional(2, nextToken).run();
    t.commit();
    return stored;
}

bool Store::isJoined(const QString& roomId) {
    Use q(db_->cached("SELECT 1 FROM rooms WHERE room_id = ?1 AND membership = ?2"));
    q->bind(1, roomId).bind(2, membershipName(Membership::join));
    return q->step();
}

// Gives no value both for an unknown room and for one whose history has no token left.
std::optional<QString> Store::historyToken(const QString& roomId) {
    Use q(db_->cached("SELECT prev_batch FROM rooms WHERE room_id = ?1"));
    q->bind(1, roomId);
    if (!q->step() || q->isNull(0)) return std::nullopt;
    return q->text(0);
}

// Writes a local echo. Without oldId it is added as the room's newest event; with oldId the
// existing echo gets a new id, status and text but keeps its position, so the message does not
// jump when the server confirms it.
void Store::putLocal(const QString& roomId, const EventPtr& event, const QString& oldId,
                     bool asLastEvent) {
    sql::Transaction t(*db_);
    if (!oldId.isEmpty()) {
        // The synced copy may have come first (without the transaction id
        // that would have replaced the echo): then the echo gives way.
        Use d(db_->cached("DELETE FROM events WHERE room_id = ?1 AND event_id = ?2 AND status < 3 AND ?2 <> ?3 "
                          "AND EXISTS (SELECT 1 FROM events WHERE room_id = ?1 AND event_id = ?3)"));
        // If this removes the echo, the UPDATE below finds no row and the synced copy stays
        // untouched. The test for different ids keeps an echo whose id has not changed from being
        // deleted because of itself.
        d->bind(1, roomId).bind(2, oldId).bind(3, event->eventId()).run();
        Use u(db_->cached("UPDATE events SET event_id = ?3, status = ?4, json = ?5 "
                          "WHERE room_id = ?1 AND event_id = ?2 AND status < 3"));
        u->bind(1, roomId).bind(2, oldId).bind(3, event->eventId()).bind(4, statusCode(event->status()))
            .bind(5, event->text()).run();
    } else {
        Use ins(db_->cached("INSERT OR REPLACE INTO events(room_id, event_id, position, status, type, "
                            "json) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
        ins->bind(1, roomId).bind(2, event->eventId()).bind(3, maxPosition(roomId) + 1)
            .bind(4, statusCode(event->status())).bind(5, event->type()).bind(6, event->text())
            .run();
    }
    if (asLastEvent) setLastEvent(roomId, event);
    t.commit();
}

void Store::removeLocal(const QString& roomId, const QString& eventId) {
    // The status condition keeps synced events in place even if their id is passed in.
    Use d(db_->cached("DELETE FROM events WHERE room_id = ?1 AND event_id = ?2 AND status < 3"));
    d->bind(1, roomId).bind(2, eventId).run();
}

// Changes the row alone, not keptRows_. A kept event with another text is replaced when
// lastEventIn() next reads the row.
void Store::setLastEvent(const QString& roomId, const EventPtr& event) {
    Use q(db_->cached("UPDATE rooms SET last_event = ?2 WHERE room_id = ?1"));
    q->bind(1, roomId);
    if (event) q->bind(2, event->text());
    else q->bindNull(2);
    q->run();
}

// Looks for a previewable event among the newest 200 rows, local echoes included. If there is
// none, the column is cleared and null is returned, even though an older one may exist.
EventPtr Store::recomputeLastEvent(const QString& roomId, const std::vector<QString>& previewTypes) {
    EventPtr found;
    Use q(db_->cached("SELECT json, type FROM events WHERE room_id = ?1 ORDER BY position DESC LIMIT 200"));
    q->bind(1, roomId);
    while (q->step()) {
        if (!contains(previewTypes, q->text(1))) continue;
        found = eventIn(*q, 0, roomId);
        break;
    }
    setLastEvent(roomId, found);
    return found;
}

// Acts only on a known room whose last event is NULL, so a last event already chosen is not
// replaced. The kept row is updated if there is one; none is added for a room not synced since the
// start.
EventPtr Store::fillMissingLastEvent(const QString& roomId, const std::vector<QString>& previewTypes) {
    {
        Use q(db_->cached("SELECT 1 FROM rooms WHERE room_id = ?1 AND last_event IS NULL"));
        q->bind(1, roomId);
        if (!q->step()) return nullptr;
    }
    EventPtr found = recomputeLastEvent(roomId, previewTypes);
    if (auto kept = keptRows_.find(roomId); kept != keptRows_.end()) kept->second.lastEvent = found;
    return found;
}

// The inner query first takes the newest kOwnEventWindow synced events, and only those are
// searched for the sender. This bounds the JSON work in a long room, but a user silent for longer
// gives no value. MAX over no match is NULL, hence the second check.
std::optional<qint64> Store::newestEventOf(const QString& roomId, const QString& userId) {
    Use q(db_->cached("SELECT MAX(json_extract(json, '$.origin_server_ts')) FROM (SELECT json FROM events "
                      "WHERE room_id = ?1 AND status = 3 ORDER BY position DESC LIMIT ?3) "
                      "WHERE json_extract(json, '$.sender') = ?2"));
    q->bind(1, roomId).bind(2, userId).bind(3, kOwnEventWindow);
    if (!q->step() || q->isNull(0)) return std::nullopt;
    return q->integer(0);
}

void Store::putAccountData(const EventPtr& event) {
    Use q(db_->cached("INSERT OR REPLACE INTO account_data(type, json) VALUES (?1, ?2)"));
    q->bind(1, event->type()).bind(2, event->text()).run();
}

void Store::putRoomAccountData(const QString& roomId, const EventPtr& event) {
    Use q(db_->cached("INSERT OR REPLACE INTO room_account_data(room_id, type, json) VALUES (?1, ?2, ?3)"));
    q->bind(1, roomId).bind(2, event->type()).bind(3, event->text()).run();
}

// A receipt replaces the stored one only if it is not older. With 100 stored, one of 90 changes
// nothing, while another of 100 or more is taken.
void Store::putReceipt(const QString& roomId, const ReceiptUpdate& r) {
    Use q(db_->cached(
        "INSERT INTO receipts(room_id, thread, receipt_type, user_id, event_id, ts) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(room_id, thread, receipt_type, user_id) "
        "DO UPDATE SET event_id = excluded.event_id, ts = excluded.ts WHERE excluded.ts >= receipts.ts"));
    q->bind(1, roomId).bind(2, r.thread).bind(3, r.receiptType).bind(4, r.userId)
        .bind(5, r.receipt.eventId).bind(6, r.receipt.ts).run();
}

// Deletes the room's rows from every table that has a room id. Inside applyRoom() the transaction
// here joins the outer one, so the room is really gone only when the whole sync commits.
void Store::forgetRoom(const QString& roomId) {
    keptRows_.erase(roomId);
    sql::Transaction t(*db_);
    for (const char* s : {"DELETE FROM rooms WHERE room_id = ?1", "DELETE FROM state WHERE room_id = ?1",
                          "DELETE FROM events WHERE room_id = ?1",
                          "DELETE FROM room_account_data WHERE room_id = ?1",
                          "DELETE FROM receipts WHERE room_id = ?1"}) {
        Use q(db_->cached(s));
        q->bind(1, roomId).run();
    }
    t.commit();
}

} // namespace tolm::mx
