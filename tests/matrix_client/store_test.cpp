/*
 * Runs the store against a real SQLite file in a temporary directory. Small helpers build JSON in
 * the shape of a sync response, SyncUpdate parses it and applySync writes it; the tests then
 * compare the returned SyncApplied with what later reads such as page, event, stateEvent and
 * loadStart give back. Local echoes and older history go in through putLocal and storeHistory
 * instead, so their meeting with synced events can be checked. Steps within a test build on the
 * rows left by earlier ones, so their order matters. Some tests close and reopen the store, or
 * wrap a sync in an outer transaction, to see what really reached the database.
 */
#include "matrix_client/matrix_error.h"
#include "matrix_client/sqlite.h"
#include "matrix_client/store.h"
#include "support/temp_home.h"

#include "qt_print.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tolm::mx;
using nlohmann::json;

namespace {

// The types that may become a room's last event. Reactions and redactions are absent, so a sync
// that brings nothing else leaves the last event as it was, or leaves the room without one.
const std::vector<QString> kPreview = {QStringLiteral("m.room.message")};

// Every message gets the same timestamp, 1, so the order the tests see comes from the order of
// arrival and not from time. A test that needs times sets them on the result. The last argument is
// where a transaction_id goes to tie a synced event to its local echo.
json msg(const char* id, const char* body, json unsignedData = json::object()) {
    return {{"type", "m.room.message"}, {"event_id", id}, {"sender", "@b:x"}, {"origin_server_ts", 1},
            {"content", {{"body", body}}}, {"unsigned", std::move(unsignedData)}};
}

// An empty key is a real state key, used for state the room has once, such as its topic; member
// events use the user id as the key.
json state(const char* type, const char* key, json content, const char* id) {
    return {{"type", type}, {"state_key", key}, {"sender", "@b:x"}, {"event_id", id}, {"content", std::move(content)}};
}

// Entries of extra are laid over the top level last, so one called "rooms" or "next_batch" would
// replace what was built here. An empty next stands for an update that carries no sync position.
SyncApplied apply(Store& s, const QString& next, json join, json extra = json::object()) {
    json a = {{"next_batch", next.toStdString()}, {"rooms", {{"join", std::move(join)}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) a[it.key()] = it.value();
    return s.applySync(SyncUpdate::fromJson(std::move(a)), kPreview);
}

// The prev_batch is always "p", which is the value the limited timeline test expects back from
// historyToken. The limited flag tells the store that events are missing between what it holds and
// this timeline.
json room(json timeline, json st = json::array(), bool limited = false) {
    return {{"timeline", {{"events", std::move(timeline)}, {"limited", limited}, {"prev_batch", "p"}}},
            {"state", {{"events", std::move(st)}}}};
}

std::vector<QString> ids(const std::vector<EventPtr>& events) {
    std::vector<QString> out;
    for (const auto& e : events) out.push_back(e->eventId());
    return out;
}

// Member order matters: path is made from dir and store from path, and destruction runs backwards,
// so the database is closed before its directory goes away.
struct StoreFixture : ::testing::Test {
    tolm::test::TempDir dir;
    QString path = dir.file(QStringLiteral("m.sqlite"));
    std::unique_ptr<Store> store = std::make_unique<Store>(path);
    // Tests read session()->nextBatch directly, so a session has to exist before the first sync.
    // It also gives clearAll something to remove.
    void SetUp() override { store->saveSession({QStringLiteral("@me:x"), QStringLiteral("D"), QStringLiteral("https://x")}); }
};

} // namespace

TEST_F(StoreFixture, SchemaIsVersionedAndInWalMode) {
    auto& db = store->connection();
    EXPECT_EQ(db.userVersion(), Store::kSchemaVersion);
    sql::Use q(db.cached("PRAGMA journal_mode"));
    ASSERT_TRUE(q->step());
    EXPECT_EQ(q->text(0), QStringLiteral("wal"));
}

TEST_F(StoreFixture, AStoreFromANewerAppIsRefused) {
    store->connection().setUserVersion(Store::kSchemaVersion + 1);
    // The store is closed first so that the constructor below opens the file afresh and meets the
    // raised version, one above what it knows.
    store.reset();
    EXPECT_THROW(Store{path}, MatrixException);
}

TEST_F(StoreFixture, ThePositionMovesOnlyWithItsData) {
    // A single event is wrapped with json::array because a braced list with one json in it may be
    // taken as a copy of that element, depending on the compiler, which would make "events" an
    // object. Lists of two or more events are plain braces.
    apply(*store, QStringLiteral("s1"), {{"!r:x", room(json::array({msg("$1", "a")}))}});
    EXPECT_EQ(store->session()->nextBatch, QStringLiteral("s1"));
    apply(*store, QString(), {{"!r:x", room(json::array({msg("$2", "b")}))}});
    EXPECT_EQ(store->session()->nextBatch, QStringLiteral("s1")); // synthetic: position kept
    // Pages run from newest to oldest, so $2 comes first although both messages have timestamp 1.
    // It also shows that the update without a position still stored its event.
    EXPECT_EQ(ids(store->page(QStringLiteral("!r:x"), 0, 10).events),
              (std::vector<QString>{QStringLiteral("$2"), QStringLiteral("$1")}));
}

TEST_F(StoreFixture, RepeatedEventsAreStoredOnceAndEchoesGiveWay) {
    const QString r = QStringLiteral("!r:x");
    apply(*store, QStringLiteral("s1"), {{"!r:x", room(json::array({msg("$1", "a")}))}});
    // An echo uses its transaction id as its event id until the server's id is known, which is why
    // unsynced and replacedEchoes speak of "tx9".
    auto echo = Event::fromJson(msg("tx9", "mine"), r, SendState::sending);
    store->putLocal(r, echo, QString(), true);
    EXPECT_EQ(store->unsynced(r).size(), 1u);
    // This sync repeats $1 and brings $9 with the echo's transaction id. The repeat must not show
    // up in the reported timeline, and $9 must push out tx9, leaving two events in the page and
    // none unsynced.
    auto applied = apply(*store, QStringLiteral("s2"), {{"!r:x", room({msg("$1", "a"), msg("$9", "mine", {{"transaction_id", "tx9"}})})}});
    ASSERT_EQ(applied.rooms.size(), 1u);
    EXPECT_EQ(ids(applied.rooms[0].timeline), std::vector<QString>{QStringLiteral("$9")});
    EXPECT_EQ(applied.rooms[0].replacedEchoes, std::vector<QString>{QStringLiteral("tx9")});
    EXPECT_TRUE(store->unsynced(r).empty());
    EXPECT_EQ(ids(store->page(r, 0, 10).events), (std::vector<QString>{QStringLiteral("$9"), QStringLiteral("$1")}));
    EXPECT_EQ(applied.rooms[0].lastEvent->eventId(), QStringLiteral("$9"));
}

TEST_F(StoreFixture, AnEchoWhoseSyncedCopyCameFirstGivesWayWhenItsAnswerComes) {
    const QString r = QStringLiteral("!r:x");
    apply(*store, QStringLiteral("s1"), {{"!r:x", room(json::array({msg("$1", "a")}))}});
    store->putLocal(r, Event::fromJson(msg("tx9", "mine"), r, SendState::sending), QString(), true);
    // The sync brings the sent event without its transaction id, before the send's answer.
    apply(*store, QStringLiteral("s2"), {{"!r:x", room(json::array({msg("$9", "mine")}))}});
    // The third argument names the echo being answered. Since $9 is already stored, giving tx9
    // that id would make a duplicate; the echo has to be dropped instead, and the page must list
    // $9 once.
    EXPECT_NO_THROW(store->putLocal(r, Event::fromJson(msg("$9", "mine"), r, SendState::sent), QStringLiteral("tx9"), true));
    EXPECT_TRUE(store->unsynced(r).empty());
    EXPECT_EQ(ids(store->page(r, 0, 10).events), (std::vector<QString>{QStringLiteral("$9"), QStringLiteral("$1")}));
    // Without a synced copy the echo takes the server's id.
    store->putLocal(r, Event::fromJson(msg("tx10", "more"), r, SendState::sending), QString(), true);
    store->putLocal(r, Event::fromJson(msg("$10", "more"), r, SendState::sent), QStringLiteral("tx10"), true);
    EXPECT_EQ(store->event(r, QStringLiteral("$10"))->eventId(), QStringLiteral("$10"));
    // The echo was renamed, not copied: the old id no longer finds anything, and event() answers
    // null for an unknown id.
    EXPECT_EQ(store->event(r, QStringLiteral("tx10")), nullptr);
    // A failed send keeps its transaction id: its echo stays.
    store->putLocal(r, Event::fromJson(msg("tx11", "refused"), r, SendState::sending), QString(), true);
    // The replaced id and the event's own id are the same here. The row must be updated in place
    // with the new status; treating it as an echo with a synced copy would delete the message that
    // failed to send.
    store->putLocal(r, Event::fromJson(msg("tx11", "refused"), r, SendState::error), QStringLiteral("tx11"), true);
    ASSERT_NE(store->event(r, QStringLiteral("tx11")), nullptr);
    EXPECT_EQ(store->event(r, QStringLiteral("tx11"))->status(), SendState::error);
}

TEST_F(StoreFixture, ALimitedTimelineDropsTheGapButKeepsUnsentEvents) {
    const QString r = QStringLiteral("!r:x");
    apply(*store, QStringLiteral("s1"), {{"!r:x", room({msg("$1", "a"), msg("$2", "b")})}});
    store->putLocal(r, Event::fromJson(msg("tx", "unsent"), r, SendState::error), QString(), false);
    // The limited flag means $1 and $2 no longer join up with $50, so keeping them would show a
    // timeline with an unseen hole in it.
    auto applied = apply(*store, QStringLiteral("s2"), {{"!r:x", room(json::array({msg("$50", "later")}), json::array(), true)}});
    EXPECT_TRUE(applied.rooms[0].limited);
    // This shows two things: the events before the gap are gone, and the unsent event is not part
    // of a page. It is found through unsynced instead, as the next check shows.
    EXPECT_EQ(ids(store->page(r, 0, 10).events), std::vector<QString>{QStringLiteral("$50")});
    EXPECT_EQ(store->unsynced(r).size(), 1u);
    // The token is the timeline's prev_batch, from which the dropped events can be fetched again.
    EXPECT_EQ(store->historyToken(r), std::optional<QString>(QStringLiteral("p")));
}

TEST_F(StoreFixture, RedactionsReachStoredEventsAndState) {
    const QString r = QStringLiteral("!r:x");
    apply(*store, QStringLiteral("s1"), {{"!r:x", room(json::array({msg("$1", "secret")}),
                                                       json::array({state("m.room.topic", "", {{"topic", "old"}}, "$t")}))}});
    // One redaction aims at a timeline message and the other at a state event that came in the
    // state block, so the store has to look for the target in both places.
    json redactMsg = {{"type", "m.room.redaction"}, {"event_id", "$x"}, {"redacts", "$1"}, {"sender", "@b:x"}};
    json redactTopic = {{"type", "m.room.redaction"}, {"event_id", "$y"}, {"redacts", "$t"}, {"sender", "@b:x"}};
    auto applied = apply(*store, QStringLiteral("s2"), {{"!r:x", room({redactMsg, redactTopic})}});
    // Both redactions take effect, as the checks below show, yet one entry is reported here.
    EXPECT_EQ(applied.rooms[0].redacted.size(), 1u);
    EXPECT_TRUE(store->event(r, QStringLiteral("$1"))->redacted());
    EXPECT_TRUE(store->event(r, QStringLiteral("$1"))->content().empty());
    auto topic = store->stateEvent(r, QStringLiteral("m.room.topic"), QString());
    ASSERT_TRUE(topic);
    EXPECT_TRUE(topic->redacted());
    // The last event is the redacted message (redactions are no preview type).
    EXPECT_TRUE(applied.rooms[0].lastEvent->redacted());
}

TEST_F(StoreFixture, StartLoadsImportantStateOwnMemberAndHeroesOnly) {
    // Five state events, of which the start should load three: the create event because its type
    // is asked for, and the members @me:x and @hero:x. The topic's type is not asked for, and
    // @other:x is neither the own user nor a hero.
    json st = {state("m.room.create", "", {{"creator", "@b:x"}}, "$c"),
               state("m.room.topic", "", {{"topic", "t"}}, "$t"),
               state("m.room.member", "@me:x", {{"membership", "join"}}, "$m1"),
               state("m.room.member", "@hero:x", {{"membership", "join"}}, "$m2"),
               state("m.room.member", "@other:x", {{"membership", "join"}}, "$m3")};
    json body = room(json::array({msg("$1", "a")}), st);
    body["summary"] = {{"m.heroes", {"@hero:x"}}};
    // The nested braces make an array holding one object: the inner pairs form the object, and the
    // layer around them is the array of events.
    body["account_data"] = {{"events", {{{"type", "m.tag"}, {"content", {{"tags", json::object()}}}}}}};
    apply(*store, QStringLiteral("s1"), {{"!r:x", body}, {"!z:x", room({})}},
          {{"account_data", {{"events", {{{"type", "m.direct"}, {"content", json::object()}}}}}}});
    const auto start = store->loadStart(QStringLiteral("@me:x"), {QStringLiteral("m.room.create")});
    ASSERT_EQ(start.rooms.size(), 2u);
    EXPECT_EQ(start.rooms[0].roomId, QStringLiteral("!r:x"));
    // Positions follow the order of the joined rooms, and a json object keeps its keys sorted, so
    // !r:x precedes !z:x.
    EXPECT_LT(start.rooms[0].position, start.rooms[1].position);
    std::vector<QString> keys;
    for (const auto& e : start.rooms[0].state) keys.push_back(e->type() + QLatin1Char('|') + *e->stateKey());
    // Sorted before comparing, so the test does not depend on the order in which the start returns
    // state.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("m.room.create|"), QStringLiteral("m.room.member|@hero:x"),
                                          QStringLiteral("m.room.member|@me:x")}));
    EXPECT_EQ(start.rooms[0].accountData.size(), 1u);
    EXPECT_EQ(start.accountData.size(), 1u);
    ASSERT_TRUE(start.rooms[0].lastEvent);
    EXPECT_EQ(start.rooms[0].lastEvent->eventId(), QStringLiteral("$1"));
    // The full state is there on demand.
    EXPECT_EQ(store->roomState(QStringLiteral("!r:x")).size(), 5u);
}

// The pages read for the start are let go once it is read: the rooms built
// from them take their place instead of sitting beside a full page cache.
TEST_F(StoreFixture, TheStartsPagesAreLetGoOnceRead) {
    json join = json::object();
    // The long names make the read large enough to matter: 600 rooms with 200 filler characters
    // each are 120,000 bytes, already beyond the 65,536 allowed at the end, before counting any
    // other row data.
    for (int r = 0; r < 600; ++r) {
        const std::string id = "!r" + std::to_string(r) + ":x";
        const std::string n = std::to_string(r);
        // The c_str() pointers are into temporaries that live until the end of the statement; json
        // copies the text before then.
        json st = {state("m.room.create", "", {{"creator", id}}, ("$c" + n).c_str()),
                   state("m.room.name", "", {{"name", id + std::string(200, 'n')}}, ("$n" + n).c_str())};
        join[id] = room(json::array({msg(("$" + n).c_str(), id.c_str())}), st);
    }
    apply(*store, QStringLiteral("s1"), join);
    // Reopening starts with a new connection, so pages cached while writing the rooms do not count
    // towards the measurement.
    store.reset();
    store = std::make_unique<Store>(path);
    // Asks SQLite for the bytes held by this connection's page cache. The last argument, 0, leaves
    // the counters unreset. The lambda reaches the store through the fixture, so it measures the
    // reopened one.
    const auto cacheBytes = [&] {
        int used = 0, highest = 0;
        sqlite3_db_status(store->connection().handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
        return used;
    };
    const auto start = store->loadStart(QStringLiteral("@me:x"),
                                        {QStringLiteral("m.room.create"), QStringLiteral("m.room.name")});
    ASSERT_EQ(start.rooms.size(), 600u);
    // Any index would do, as every room was given two state events of the requested types.
    EXPECT_EQ(start.rooms[5].state.size(), 2u);
    // The start read far more than this (every room's row and state).
    EXPECT_LT(cacheBytes(), 64 * 1024);
    // The store still answers from the disk.
    EXPECT_EQ(store->roomState(QStringLiteral("!r5:x")).size(), 2u);
}

// A start of many rooms has its events parsed on several threads: each room
// still gets its own last event and state, and a stored event that no longer
// parses is left out without taking others with it.
TEST_F(StoreFixture, ALargeStartGivesEachRoomItsOwnEvents) {
    json join = json::object();
    for (int r = 0; r < 1200; ++r) {
        const std::string id = "!r" + std::to_string(r) + ":x";
        const std::string n = std::to_string(r);
        json st = {state("m.room.create", "", {{"creator", id}}, ("$c" + n).c_str()),
                   state("m.room.name", "", {{"name", id}}, ("$n" + n).c_str()),
                   state("m.room.member", "@me:x", {{"membership", "join"}}, ("$m" + n).c_str())};
        // The message body is the room's own id, as are the name and the creator, so an event
        // handed to the wrong room by a parsing thread shows up as a mismatch below.
        join[id] = room(json::array({msg(("$" + n).c_str(), id.c_str())}), st);
    }
    apply(*store, QStringLiteral("s1"), join);
    // Written past the store's own methods to leave text that cannot be parsed. The id matches
    // exactly, so room 7 is hit but not 70 or 700, and it keeps two of its three state events.
    store->connection().exec("UPDATE state SET json = '{broken' WHERE event_id = '$n7'");
    const auto start = store->loadStart(QStringLiteral("@me:x"),
                                        {QStringLiteral("m.room.create"), QStringLiteral("m.room.name")});
    ASSERT_EQ(start.rooms.size(), 1200u);
    for (const auto& r : start.rooms) {
        ASSERT_TRUE(r.lastEvent) << r.roomId.toStdString();
        EXPECT_EQ(r.lastEvent->roomId(), r.roomId);
        EXPECT_EQ(r.lastEvent->body(), r.roomId);
        const bool broken = r.roomId == QStringLiteral("!r7:x");
        EXPECT_EQ(r.state.size(), broken ? 2u : 3u) << r.roomId.toStdString();
        for (const auto& e : r.state) {
            // A stored event that fails to parse must be missing from the list, not present as a
            // null entry that callers would trip over.
            ASSERT_TRUE(e);
            EXPECT_EQ(e->roomId(), r.roomId);
            if (e->type() == QLatin1String("m.room.name")) {
                EXPECT_EQ(e->content()["name"], r.roomId.toStdString());
            }
        }
    }
}

TEST_F(StoreFixture, HistoryGoesBelowEverythingAndPagesByOffset) {
    const QString r = QStringLiteral("!r:x");
    apply(*store, QStringLiteral("s1"), {{"!r:x", room({msg("$5", "e"), msg("$6", "f")})}});
    // History is handed over newest first, as when paging backwards. The last entry repeats an id
    // that is already stored, so the result leaves it out and $5 keeps its place above $4.
    std::vector<EventPtr> older = {Event::fromJson(msg("$4", "d"), r), Event::fromJson(msg("$3", "c"), r),
                                   Event::fromJson(msg("$5", "dup"), r)};
    const auto stored = store->storeHistory(r, older, QStringLiteral("p2"));
    EXPECT_EQ(ids(stored), (std::vector<QString>{QStringLiteral("$4"), QStringLiteral("$3")}));
    EXPECT_EQ(store->historyToken(r), std::optional<QString>(QStringLiteral("p2")));
    // Four events are held: $6, $5, $4, $3. Offset 0 with a limit of 3 takes the first three and
    // reports more; offset 3 takes the one that remains and reports the end.
    auto first = store->page(r, 0, 3);
    EXPECT_EQ(ids(first.events), (std::vector<QString>{QStringLiteral("$6"), QStringLiteral("$5"), QStringLiteral("$4")}));
    EXPECT_TRUE(first.more);
    auto second = store->page(r, 3, 3);
    EXPECT_EQ(ids(second.events), std::vector<QString>{QStringLiteral("$3")});
    EXPECT_FALSE(second.more);
    // Passing no token clears the stored one even when no events come with it, which marks that
    // there is no older history to ask for.
    store->storeHistory(r, {}, std::nullopt);
    EXPECT_FALSE(store->historyToken(r));
}

TEST_F(StoreFixture, ClearAllForgetsTheAccount) {
    apply(*store, QStringLiteral("s1"), {{"!r:x", room(json::array({msg("$1", "a")}))}});
    store->clearAll();
    EXPECT_FALSE(store->session());
    EXPECT_TRUE(store->loadStart(QStringLiteral("@me:x"), {}).rooms.empty());
}

// A room row read for a sync reflects what the database holds, also after a
// sync that wrote the row was rolled back; an unchanged row answers the last
// event it was written with.
TEST_F(StoreFixture, ARoomRowIsReadAsStoredAfterARolledBackSync) {
    const QString r = QStringLiteral("!r:x");
    const auto withHeroes = [](json body, const char* hero) {
        body["summary"] = {{"m.heroes", {hero}}};
        return body;
    };
    // Has neither timeline nor summary, so the last event and heroes in the resulting patch can
    // only come from the stored row. This is what makes the row's contents visible to the test.
    const json countsOnly = {{"unread_notifications", {{"notification_count", 1}, {"highlight_count", 0}}}};
    struct Case {
        const char* what;
        bool rolledBack;
        json body;
        const char* lastId;
        const char* hero;
    };
    // The cases run in order against one room. The third reports $2 and @b:x from inside its
    // transaction, then loses them; the fourth must answer $1 and @a:x again, which a remembered
    // copy of the row that outlived the rollback would get wrong.
    const std::vector<Case> cases = {
        {"a first sync", false, withHeroes(room(json::array({msg("$1", "a")})), "@a:x"), "$1", "@a:x"},
        {"a row read again", false, countsOnly, "$1", "@a:x"},
        {"a sync whose transaction is rolled back", true, withHeroes(room(json::array({msg("$2", "b")})), "@b:x"), "$2", "@b:x"},
        {"the row as the database still holds it", false, countsOnly, "$1", "@a:x"},
        {"a new message and summary", false, withHeroes(room(json::array({msg("$3", "c")})), "@c:x"), "$3", "@c:x"},
        {"read again", false, countsOnly, "$3", "@c:x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SyncApplied applied;
        {
            // applySync runs inside this transaction, so its writes last only if the outer one
            // commits. Leaving the block without a commit rolls them back. The result is declared
            // outside the block so it can be checked afterwards.
            sql::Transaction outer(store->connection());
            applied = apply(*store, QStringLiteral("s"), {{r.toStdString(), c.body}});
            if (!c.rolledBack) outer.commit();
        }
        ASSERT_EQ(applied.rooms.size(), 1u);
        const RoomPatch& patch = applied.rooms[0];
        ASSERT_TRUE(patch.lastEvent);
        EXPECT_EQ(patch.lastEvent->eventId(), QString::fromLatin1(c.lastId));
        ASSERT_TRUE(patch.summary.heroes);
        EXPECT_EQ(*patch.summary.heroes, std::vector<QString>{QString::fromLatin1(c.hero)});
    }
    EXPECT_EQ(store->session()->nextBatch, QStringLiteral("s"));
}

// A room first synced with only a reaction, its messages following as older
// events: the newest message is its last event, stored and loaded with the
// member event of its sender (who is no hero), so a restart names them.
TEST_F(StoreFixture, AMessageArrivingAsOlderEventsBecomesTheLastEventAndItsSenderIsLoaded) {
    const QString r = QStringLiteral("!r:x");
    json reaction = {{"type", "m.reaction"}, {"event_id", "$react"}, {"sender", "@c:x"}, {"origin_server_ts", 3},
                     {"content", {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", "$2"}, {"key", "x"}}}}}};
    json st = {state("m.room.member", "@me:x", {{"membership", "join"}}, "$m1"),
               state("m.room.member", "@b:x", {{"membership", "join"}, {"displayname", "Bea"}}, "$m2"),
               state("m.room.member", "@c:x", {{"membership", "join"}}, "$m3")};
    json first = room(json::array({reaction}), st, true);
    // The hero is @c:x, so @b:x can be loaded at the start only for having sent the last event.
    first["summary"] = {{"m.heroes", {"@c:x"}}};
    apply(*store, QStringLiteral("s1"), {{r.toStdString(), first}});

    auto update = std::make_shared<SyncUpdate>();
    update->nextBatch = QStringLiteral("s2");
    update->sliding = true;
    SyncRoomUpdate older;
    older.roomId = r;
    // Here the older events run oldest first, unlike the newest-first list that storeHistory
    // takes. Both have timestamp 1, so their order alone makes $2 the newest.
    older.history = {Event::fromJson(msg("$1", "a"), r), Event::fromJson(msg("$2", "b"), r)};
    update->join.push_back(std::move(older));
    const auto applied = store->applySync(update, kPreview);
    ASSERT_EQ(applied.rooms.size(), 1u);
    ASSERT_TRUE(applied.rooms[0].lastEvent);
    EXPECT_EQ(applied.rooms[0].lastEvent->eventId(), QStringLiteral("$2"));

    // No state types are asked for, so the members checked below are loaded by their own rules:
    // the own user, the hero and the sender of the last event.
    const auto start = store->loadStart(QStringLiteral("@me:x"), {});
    ASSERT_EQ(start.rooms.size(), 1u);
    ASSERT_TRUE(start.rooms[0].lastEvent);
    EXPECT_EQ(start.rooms[0].lastEvent->eventId(), QStringLiteral("$2"));
    std::vector<QString> members;
    for (const auto& e : start.rooms[0].state)
        if (e->type() == QLatin1String("m.room.member")) members.push_back(*e->stateKey());
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<QString>{QStringLiteral("@b:x"), QStringLiteral("@c:x"), QStringLiteral("@me:x")}));
}

// The newest own event among the room's newest held ones: what reads the
// server's notifications up to it after a restart.
TEST_F(StoreFixture, TheNewestOwnEventIsFoundAmongTheNewestHeldOnes) {
    auto from = [](const char* id, const char* sender, qint64 ts) {
        json e = msg(id, "x");
        e["sender"] = sender;
        e["origin_server_ts"] = ts;
        return e;
    };
    apply(*store, QStringLiteral("s1"),
          {{"!r:x", room({from("$1", "@me:x", 5), from("$2", "@me:x", 7), from("$3", "@b:x", 9)})},
           {"!none:x", room(json::array({from("$4", "@b:x", 4)}))}});
    // $3 is newer, at 9, but someone else sent it, so the answer is the time of $2, the later of
    // the two own events. A room without own events and an unknown room both give no value.
    EXPECT_EQ(store->newestEventOf(QStringLiteral("!r:x"), QStringLiteral("@me:x")), std::optional<qint64>(7));
    EXPECT_EQ(store->newestEventOf(QStringLiteral("!none:x"), QStringLiteral("@me:x")), std::nullopt);
    EXPECT_EQ(store->newestEventOf(QStringLiteral("!unknown:x"), QStringLiteral("@me:x")), std::nullopt);
    // Beyond the window of newest events an own one is not looked for.
    json many = json::array();
    // Exactly as many foreign events as the window holds, which pushes $1 and $2 just outside it.
    // They are still stored, but the search no longer reaches them.
    for (int i = 0; i < Store::kOwnEventWindow; ++i)
        many.push_back(from(QStringLiteral("$n%1").arg(i).toUtf8().constData(), "@b:x", 100 + i));
    apply(*store, QStringLiteral("s2"), {{"!r:x", room(many)}});
    EXPECT_EQ(store->newestEventOf(QStringLiteral("!r:x"), QStringLiteral("@me:x")), std::nullopt);
}

// The same room with its messages paged in from the server instead: the
// newest of them becomes the last event a restart reads; a room that has
// one keeps it.
TEST_F(StoreFixture, HistoryPagedIntoARoomWithoutALastEventGivesItOne) {
    const QString r = QStringLiteral("!r:x");
    json reaction = {{"type", "m.reaction"}, {"event_id", "$react"}, {"sender", "@c:x"}, {"origin_server_ts", 3},
                     {"content", {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", "$2"}, {"key", "x"}}}}}};
    apply(*store, QStringLiteral("s1"), {{r.toStdString(), room(json::array({reaction}), json::array(), true)}});
    EXPECT_FALSE(store->loadStart(QStringLiteral("@me:x"), {}).rooms[0].lastEvent);
    store->storeHistory(r, {Event::fromJson(msg("$2", "b"), r), Event::fromJson(msg("$1", "a"), r)}, QStringLiteral("p2"));
    // Runs after storeHistory, since it picks from the events already stored. It returns the event
    // it filled in, and null when the room already had a last event, as the second call shows.
    auto last = store->fillMissingLastEvent(r, kPreview);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->eventId(), QStringLiteral("$2"));
    auto start = store->loadStart(QStringLiteral("@me:x"), {});
    ASSERT_TRUE(start.rooms[0].lastEvent);
    EXPECT_EQ(start.rooms[0].lastEvent->eventId(), QStringLiteral("$2"));
    // Held already: older history changes nothing.
    store->storeHistory(r, {Event::fromJson(msg("$0", "z"), r)}, std::nullopt);
    EXPECT_FALSE(store->fillMissingLastEvent(r, kPreview));
    start = store->loadStart(QStringLiteral("@me:x"), {});
    EXPECT_EQ(start.rooms[0].lastEvent->eventId(), QStringLiteral("$2"));
}
