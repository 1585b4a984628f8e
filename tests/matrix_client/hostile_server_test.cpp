// A broken or hostile server: answers that carry one bad room or event,
// nesting deep enough to exhaust a stack, huge delays. The sync goes on for
// everything else and the client never stalls or crashes.
#include "client_harness.h"

#include "base/clock.h"
#include "matrix_client/client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/sqlite.h"
#include "matrix_client/store.h"
#include "qt_print.h"

#include <QFile>
#include <gtest/gtest.h>

#include <string>

using namespace tolm::mx;
using namespace tolm::mx::test;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

const QString kGood = QStringLiteral("!good:hs.test");

HttpResponse raw(int status, std::string body) {
    HttpResponse r;
    r.status = status;
    r.body = QByteArray::fromStdString(body);
    return r;
}

std::string goodRoom(const char* eventId, const char* body) {
    return R"("!good:hs.test": {"timeline": {"events": [)" + message(QString::fromLatin1(eventId), kMe,
                                                                      QString::fromLatin1(body), 5000).dump()
        + "]}}";
}

// A started, signed-in client that has one room.
struct HostileServer : ::testing::Test {
    ClientHarness h;
    void SetUp() override {
        h.start();
        h.login();
        h.deliver(syncAnswer(QStringLiteral("s1"),
                             {{kGood.toStdString(), {{"timeline", {{"events", {message("$old", kMe, "old", 1000)}}}}}}}));
        ASSERT_TRUE(h.client->room(kGood));
    }
    QString lastId() { return h.client->room(kGood)->lastEvent()->eventId(); }
};

} // namespace

// One bad room or event costs that room or event: the rest is applied and
// the position moves on, so the server does not send the same answer again.
TEST_F(HostileServer, OneBadRoomOrEventIsSkippedAndTheRestApplied) {
    const std::string ev = R"({"type":"m.room.message","event_id":"$bad","sender":"@x:hs.test","origin_server_ts":1,)";
    const std::pair<const char*, std::string> cases[] = {
        {"room not an object", R"("!bad:hs.test": [1, 2])"},
        {"timeline events not a list", R"("!bad:hs.test": {"timeline": {"events": {}}})"},
        {"state not an object", R"("!bad:hs.test": {"state": 5})"},
        {"room id with a lone surrogate", R"("!bad\ud800:hs.test": {})"},
        {"room id with a bad escape", R"("!bad\q:hs.test": {})"},
        {"prev_batch with a lone surrogate", R"("!bad:hs.test": {"timeline": {"prev_batch": "\udc00", "events": []}})"},
        {"event with invalid UTF-8", R"("!bad:hs.test": {"timeline": {"events": [)" + ev
                                         + "\"content\":{\"body\":\"\xff\xfe\"}}]}}"},
        {"event with a lone surrogate", R"("!bad:hs.test": {"timeline": {"events": [)" + ev
                                            + R"("content":{"body":"\ud800"}}]}})"},
    };
    int batch = 2;
    for (const auto& [name, bad] : cases) {
        SCOPED_TRACE(name);
        const std::string next = "s" + std::to_string(batch++);
        const std::string id = "$new" + next;
        h.awaitNextRequest();
        h.deliverResponse(raw(200, R"({"next_batch": ")" + next + R"(", "rooms": {"join": {)" + bad + ", "
                                       + goodRoom(id.c_str(), "fine") + "}}}"));
        EXPECT_EQ(h.statuses.back().status, SyncStatus::finished);
        EXPECT_EQ(h.client->prevBatch(), QString::fromStdString(next));
        EXPECT_EQ(lastId(), QString::fromStdString(id));
        if (auto r = h.client->room(QStringLiteral("!bad:hs.test"))) {
            EXPECT_FALSE(r->lastEvent() && r->lastEvent()->eventId() == QStringLiteral("$bad"));
        }
    }
    // The next request goes on from the new position.
    h.awaitNextRequest();
    EXPECT_EQ(h.sinceOf(h.syncRequests().back()), QStringLiteral("s%1").arg(batch - 1));
}

// A server-given delay is held to an hour: the loop and the send queue wake
// again, whatever the server asks for.
TEST_F(HostileServer, HugeRetryDelaysAreHeldToAnHour) {
    const char* delays[] = {"2147483648", "4294967296000", "9223372036854775807", "18446744073709551615"};
    for (const char* ms : delays) {
        SCOPED_TRACE(ms);
        h.awaitNextRequest();
        h.deliverResponse(raw(429, std::string(R"({"errcode":"M_LIMIT_EXCEEDED","retry_after_ms":)") + ms + "}"));
        EXPECT_EQ(h.statuses.back().status, SyncStatus::error);
        EXPECT_EQ(h.awaitNextRequest(1min, 3h), std::chrono::milliseconds(kMaxServerDelay));
        h.deliver(syncAnswer(QStringLiteral("s1")));
    }

    h.http->once("PUT", QStringLiteral("/_matrix/client/v3/rooms/*"), [](const HttpRequest&) {
        return FakeHttpClient::json({{"errcode", "M_LIMIT_EXCEEDED"}, {"retry_after_ms", 1ull << 40}}, 429);
    });
    h.http->onJson("PUT", QStringLiteral("/_matrix/client/v3/rooms/*"), {{"event_id", "$sent"}});
    auto sending = h.client->room(kGood)->sendTextEvent(QStringLiteral("later"));
    ASSERT_TRUE(h.http->waitForRequests([&] { return h.http->requestsTo("PUT", QStringLiteral("/_matrix/client/v3/rooms/*")).size() == 1; }));
    EXPECT_TRUE(runUntilIdle());
    h.clock->advance(59min);
    EXPECT_TRUE(runUntilIdle());
    EXPECT_EQ(h.http->requestsTo("PUT", QStringLiteral("/_matrix/client/v3/rooms/*")).size(), 1u);
    h.clock->advance(1min);
    EXPECT_EQ(wait(std::move(sending)), std::optional<QString>(QStringLiteral("$sent")));
}

// The desktop timer counts in int: a delay past it still makes a timer that
// runs (and so can fire), never one that wrapped below zero.
TEST(SystemClockTest, ATimerPastTheIntRangeStillRuns) {
    tolm::SystemClock clock;
    bool fired = false;
    auto timer = clock.startTimer(std::chrono::milliseconds(1ll << 40), [&] { fired = true; });
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(runUntilIdle());
    EXPECT_FALSE(fired);
}

// The send-state mark is the client's own: one that comes from the server
// makes no failed send, and so nothing the server chose can be sent again.
TEST_F(HostileServer, ASendStateMarkFromTheServerIsIgnored) {
    json forged = message("$forged", QStringLiteral("@eve:hs.test"), "send me", 6000);
    forged["unsigned"] = {{"tolm.send_state", "error"}, {"transaction_id", "tx1"}, {"tolm.outbox", {{"name", "x"}}}};
    h.sync(syncAnswer(QStringLiteral("s2"), {{kGood.toStdString(), {{"timeline", {{"events", {forged}}}}}}}));
    const auto e = h.client->room(kGood)->lastEvent();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->eventId(), QStringLiteral("$forged"));
    EXPECT_EQ(e->status(), SendState::synced);
    EXPECT_FALSE(e->unsignedData().contains("tolm.send_state"));
    EXPECT_FALSE(e->unsignedData().contains("tolm.outbox"));
    EXPECT_THROW(wait(h.client->room(kGood)->sendAgain(QStringLiteral("$forged"))), MatrixException);
    EXPECT_THROW(wait(h.client->room(kGood)->sendAgain(QStringLiteral("tx1"))), MatrixException);
    EXPECT_TRUE(h.http->requestsTo("PUT", QStringLiteral("/_matrix/client/v3/rooms/*")).empty());

    // The same for an event fetched on its own.
    forged["event_id"] = "$fetched";
    h.http->onJson("GET", QStringLiteral("/_matrix/client/v3/rooms/*"), forged);
    const auto fetched = wait(h.client->room(kGood)->getEventById(QStringLiteral("$fetched")));
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->status(), SendState::synced);
    EXPECT_FALSE(fetched->unsignedData().contains("tolm.send_state"));
}

// Nesting far past any real event's costs the event it is in (or the part
// of the room it is in), read on the store's thread without a stack overflow.
TEST_F(HostileServer, DeepNestingCostsOnlyTheEventItIsIn) {
    const std::string deep = std::string(50000, '[') + std::string(50000, ']');
    const std::string deepEvent = R"({"type":"m.room.message","event_id":"$deep","sender":"@x:hs.test","content":{"x":)"
                                  + deep + "}}";
    const std::string deepState = R"({"type":"m.room.topic","state_key":"","event_id":"$deeps","sender":"@x:hs.test","content":{"x":)"
                                  + deep + "}}";
    const std::string deepData = R"({"type":"m.tag","content":{"x":)" + deep + "}}";
    const std::pair<const char*, std::string> cases[] = {
        {"timeline event", R"("!bad:hs.test": {"timeline": {"events": [)" + deepEvent + "]}}"},
        {"state event", R"("!bad:hs.test": {"state": {"events": [)" + deepState + "]}}"},
        {"room account data", R"("!bad:hs.test": {"account_data": {"events": [)" + deepData + "]}}"},
        {"summary", R"("!bad:hs.test": {"summary": )" + deep + "}"},
        {"unread counts", R"("!bad:hs.test": {"unread_notifications": {"x": )" + deep + "}}"},
        {"unknown member", R"("!bad:hs.test": {"x": )" + deep + "}"},
    };
    int batch = 2;
    for (const auto& [name, bad] : cases) {
        SCOPED_TRACE(name);
        const std::string next = "s" + std::to_string(batch++);
        const std::string id = "$new" + next;
        h.awaitNextRequest();
        h.deliverResponse(raw(200, R"({"next_batch": ")" + next + R"(", "account_data": {"events": [)" + deepData
                                       + R"(]}, "rooms": {"join": {)" + bad + ", " + goodRoom(id.c_str(), "fine") + "}}}"));
        EXPECT_EQ(h.statuses.back().status, SyncStatus::finished);
        EXPECT_EQ(h.client->prevBatch(), QString::fromStdString(next));
        EXPECT_EQ(lastId(), QString::fromStdString(id));
        if (auto r = h.client->room(QStringLiteral("!bad:hs.test"))) {
            EXPECT_FALSE(r->lastEvent() && r->lastEvent()->eventId().startsWith(QStringLiteral("$deep")));
        }
    }
    // A JSON call's answer nested as deep is refused as not JSON.
    HttpResponse deepAnswer = raw(200, R"({"displayname": "x", "y": )" + deep + "}");
    h.http->once("GET", QStringLiteral("/_matrix/client/v3/rooms/*"), [deepAnswer](const HttpRequest&) { return deepAnswer; });
    try {
        wait(h.client->api().request("GET", ApiPath::v3() / "rooms" / "!good:hs.test" / "event" / "$x"));
        ADD_FAILURE() << "a deep answer was read";
    } catch (const MatrixException& e) {
        EXPECT_EQ(e.kind(), MatrixException::Kind::malformed);
    }
}

namespace {

// Overwrites the store's file from offset on (length bytes, or to its end) with garbage.
void damage(const QString& path, qint64 offset, qint64 length = -1) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    ASSERT_GT(size, offset);
    if (length < 0 || offset + length > size) length = size - offset;
    file.seek(offset);
    file.write(QByteArray(int(length), '\xab'));
}

// Where a table's first page lies in the store's file.
qint64 tableOffset(const QString& path, const char* table) {
    sql::Connection db(path);
    sql::Use q(db.cached("SELECT rootpage FROM sqlite_master WHERE name = ?1"));
    q->bind(1, QString::fromLatin1(table));
    if (!q->step()) return -1;
    const qint64 page = q->integer(0);
    sql::Use size(db.cached("PRAGMA page_size"));
    size->step();
    return (page - 1) * size->integer(0);
}

} // namespace

// Damaged pages are told as such: the client neither shows what is left as
// if it were all nor syncs into it; damage met at once fails the start.
TEST_F(HostileServer, ADamagedStoreIsToldAndNotSyncedInto) {
    h.client.reset();
    h.http->abandon();
    const QString path = h.dir.file(QStringLiteral("matrix.sqlite"));
    // The store closed with its client, its last connection folding the log
    // into the file.
    ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    const qint64 rooms = tableOffset(path, "rooms");
    ASSERT_GT(rooms, 0);
    damage(path, rooms, 4096);
    h.start();
    ASSERT_TRUE(h.client->storeDamage());
    try {
        std::rethrow_exception(h.client->storeDamage());
    } catch (const MatrixException& e) {
        EXPECT_TRUE(e.isStoreDamaged()) << e.what();
    }
    EXPECT_TRUE(h.client->rooms().empty());
    ASSERT_FALSE(h.statuses.empty());
    EXPECT_TRUE(h.statuses.back().error);
    EXPECT_TRUE(runUntilIdle());
    const auto requests = h.syncRequests().size();
    h.clock->advance(1min);
    EXPECT_TRUE(runUntilIdle());
    EXPECT_EQ(h.syncRequests().size(), requests) << "nothing syncs into a damaged store";

    const std::pair<const char*, qint64> atOnce[] = {{"session pages", tableOffset(path, "session")}, {"header", 0}};
    for (const auto& [name, offset] : atOnce) {
        SCOPED_TRACE(name);
        h.client.reset();
        damage(path, offset);
        h.client = std::make_unique<Client>(h.options());
        try {
            wait(h.client->init());
            ADD_FAILURE() << "a damaged store opened";
        } catch (const MatrixException& e) {
            EXPECT_TRUE(e.isStoreDamaged()) << e.what();
        }
    }
}

// A created room the answer gives no id for is a failure, so that no empty
// id is kept anywhere (such as the saved-messages pointer in account data).
TEST_F(HostileServer, ACreatedRoomWithoutAnIdIsAFailure) {
    for (const json& answer : {json::object(), json{{"room_id", ""}}, json{{"room_id", 5}}}) {
        SCOPED_TRACE(answer.dump());
        h.http->onceJson("POST", QStringLiteral("/_matrix/client/v3/createRoom"), answer);
        try {
            wait(h.client->createRoom(json::object()));
            ADD_FAILURE() << "no failure";
        } catch (const MatrixException& e) {
            EXPECT_EQ(e.kind(), MatrixException::Kind::malformed);
        }
    }
}

// Empty and 100,000-character room ids, and ids that are no room ids, made
// rooms (and chat-list rows); the answer's other rooms stay.
TEST_F(HostileServer, IdsThatAreNoRoomIdsMakeNoRoom) {
    const std::string ids[] = {"", "!" + std::string(100000, 'a') + ":hs.test", "r:hs.test", "#alias:hs.test",
                               "!bad\xff:hs.test"};
    std::string rooms;
    for (const auto& id : ids) rooms += "\"" + id + "\": {}, ";
    h.awaitNextRequest();
    h.deliverResponse(raw(200, R"({"next_batch": "s2", "rooms": {"join": {)" + rooms + goodRoom("$new", "fine") + "}}}"));
    EXPECT_EQ(h.statuses.back().status, SyncStatus::finished);
    EXPECT_EQ(h.client->prevBatch(), QStringLiteral("s2"));
    EXPECT_EQ(lastId(), QStringLiteral("$new"));
    ASSERT_EQ(h.client->rooms().size(), 1u);
    EXPECT_EQ(h.client->rooms()[0]->id(), kGood);
}

// An 8 MB next_batch was stored and sent back: the server answered 414 on
// every try, and again after a restart.
TEST_F(HostileServer, APositionTooLongForAnAddressIsRefusedAndAStoredOneDropped) {
    h.awaitNextRequest();
    h.deliverResponse(raw(200, R"({"next_batch": ")" + std::string(8 << 20, 's') + R"(", "rooms": {"join": {)"
                                   + goodRoom("$new", "fine") + "}}}"));
    EXPECT_EQ(h.statuses.back().status, SyncStatus::error);
    EXPECT_EQ(h.client->prevBatch(), QStringLiteral("s1"));
    h.awaitNextRequest(1min, 3h);
    EXPECT_EQ(h.sinceOf(h.syncRequests().back()), QStringLiteral("s1"));
    h.deliver(syncAnswer(QStringLiteral("s3")));

    // One stored before is dropped at the start: the sync starts afresh.
    h.client.reset();
    h.http->abandon();
    {
        Store store(h.options().databasePath);
        auto update = std::make_shared<SyncUpdate>();
        update->nextBatch = QString(qsizetype(8) << 20, QLatin1Char('s'));
        store.applySync(update, {});
    }
    h.start();
    EXPECT_TRUE(h.client->prevBatch().isEmpty());
    EXPECT_TRUE(h.client->room(kGood));
    h.awaitNextRequest();
    EXPECT_TRUE(h.sinceOf(h.syncRequests().back()).isEmpty());
    h.deliver(syncAnswer(QStringLiteral("s4")));
    EXPECT_EQ(h.client->prevBatch(), QStringLiteral("s4"));
}
