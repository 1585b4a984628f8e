// When the service looks for chats that left the account, what survives a
// restart, and the small bookkeeping of uploads and feeds.

#include "data/ops/translation_ops.h"
#include "service_fixture.h"
#include "support/told.h"

#include "data/connection_monitor.h"
#include "data/directory_client.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/translation_client.h"
#include "data/matrix/leaving.h"
#include "matrix_client/timeline.h"

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// Runs the service against a scripted HTTP client and a clock that tests move by hand, then judges
// it by the requests it made and by what its listeners were told. Sync answers go in through the
// fixture, the service reacts, and a test waits for something that must happen with
// waitForRequests or lets the loop run idle before claiming that something did not. The gone-chat
// tests share a joined list that the scripted server reads afresh for each request, so changing it
// mid-test changes the next answer. The restart tests do their own start and login, while the
// bookkeeping tests begin with an open timeline whose callback counts refreshes.
const QString kA = QStringLiteral("!a:hs.test");
const QString kB = QStringLiteral("!b:hs.test");
const QString kJoined = QStringLiteral("/_matrix/client/v3/joined_rooms");

class GoneLookTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        // The list is built when the request arrives, not when the handler is set. A test can
        // therefore take a room out of serverJoined, and the next look sees it missing.
        http->on("GET", kJoined, [this](const mx::HttpRequest&) {
            nlohmann::json ids = nlohmann::json::array();
            for (const auto& id : serverJoined) ids.push_back(id.toStdString());
            return FakeHttpClient::json({{"joined_rooms", ids}});
        });
        http->onJson("GET", QStringLiteral("/_matrix/client/versions"), {{"versions", {"v1.11"}}});
        core().leaving().watchGoneChats();
        sub = service->leaving().goneChats().listen(gone.listener());
    }
    std::size_t looks() const { return http->requestsTo("GET", kJoined).size(); }

    std::vector<QString> serverJoined{kA, kB};
    Subscription sub;
    Told<QString> gone;
};

// The expected count goes 1, 1, 2, 3, 3: the first sync looks, a quiet one does not, the sync with
// a left room looks, the one after it looks again, and then it is quiet once more.
TEST_F(GoneLookTest, LooksOncePerGenerationAndTwiceMoreAfterLeftRooms) {
    sync(syncAnswer(rooms({joinedRoom(kA, nlohmann::json::array({memberEvent(kMe)})), joinedRoom(kB, nlohmann::json::array({memberEvent(kMe)}))})));
    ASSERT_TRUE(http->waitForRequests([&] { return looks() == 1; }));
    sync(syncAnswer());
    // Running until idle gives an unwanted second look the time to show up. Without it the count
    // would be read too early and prove nothing.
    EXPECT_TRUE(runUntilIdle());
    EXPECT_EQ(looks(), 1u) << "this generation's look succeeded";

    // A sync that reports a left room: that sync and the next look again.
    const QString c = QStringLiteral("!c:hs.test");
    // The left room is one the server's joined list never held, so the look is caused by the leave
    // section alone and not by a change in that list.
    nlohmann::json left = {{"leave", {{c.toStdString(), nlohmann::json::object()}}}};
    sync(syncAnswer(left));
    ASSERT_TRUE(http->waitForRequests([&] { return looks() == 2; }));
    sync(syncAnswer());
    ASSERT_TRUE(http->waitForRequests([&] { return looks() == 3; }));
    sync(syncAnswer());
    EXPECT_TRUE(runUntilIdle());
    EXPECT_EQ(looks(), 3u);
    // Both joined rooms stayed in the server's list during all three looks, so looking again must
    // not announce a chat as gone.
    EXPECT_TRUE(gone.empty());
}

TEST_F(GoneLookTest, NoLookWithoutNetworkAndALookOnceItIsBack) {
    sync(syncAnswer(rooms({joinedRoom(kA, nlohmann::json::array({memberEvent(kMe)})), joinedRoom(kB, nlohmann::json::array({memberEvent(kMe)}))})));
    ASSERT_TRUE(settle());
    // The first look has to be finished before the server's list changes. If it were still
    // running, its answer could already lack B and the offline part would test nothing.
    ASSERT_TRUE(looks() == 1 && http->idle());

    // B is left on another device while this one is offline.
    serverJoined = {kA};
    auto& connection = core().connection();
    connection.networkChanged(false);
    clock->advance(500ms);
    // The sync below has to run while this status holds, since the missing look is explained by
    // it. Hence an assertion that stops the test, made only after the clock has moved.
    ASSERT_EQ(connection.shown(), ConnectionStatus::waitingForNetwork);
    sync(syncAnswer());
    EXPECT_TRUE(runUntilIdle());
    EXPECT_EQ(looks(), 1u) << "no look while waiting for the network";
    // B has already left the server's list here, but without a look the service can't know it, so
    // the chat is still there.
    EXPECT_TRUE(room(kB));

    // No sync follows this line. The return of the network must by itself start the look that was
    // put off, and that look finds B missing.
    connection.networkChanged(true);
    ASSERT_TRUE(gone.waitForAny());
    EXPECT_EQ(gone, std::vector<QString>{kB});
    EXPECT_FALSE(room(kB));
    EXPECT_TRUE(room(kA));
}

// Closing is tested against the strongest triggers: an emptied server list, a sync with a left
// room and the sync after it. Before closing, those two syncs would have caused two looks.
TEST_F(GoneLookTest, ClosingEndsTheLookAndTheStream) {
    sync(syncAnswer(rooms({joinedRoom(kA, nlohmann::json::array({memberEvent(kMe)}))})));
    ASSERT_TRUE(http->waitForRequests([&] { return looks() == 1; }));
    core().leaving().closeGoneChats();
    // With an empty list, a look that still ran would find A gone, so a failure would show in the
    // stream as well as in the count.
    serverJoined.clear();
    nlohmann::json left = {{"leave", {{"!x:hs.test", nlohmann::json::object()}}}};
    sync(syncAnswer(left));
    sync(syncAnswer());
    EXPECT_TRUE(runUntilIdle());
    EXPECT_EQ(looks(), 1u);
    // A gone check still drops the chat but announces nothing any more.
    EXPECT_TRUE(wait(core().leaving().isGone(kA)));
    EXPECT_TRUE(gone.empty());
}

// ---------------------------------------------------------------- restart

class RestartTest : public ServiceFixture {};

TEST_F(RestartTest, AMessageLeftSendingIsSentOnceAfterARestart) {
    start();
    login();
    applyRooms(rooms({joinedRoom(kA, nlohmann::json::array({memberEvent(kMe)}))}));
    // The room id appears percent-encoded in the request path: "!" is %21 and ":" is %3A. The star
    // covers the event type and transaction id.
    const QString sendPattern = QStringLiteral("/_matrix/client/v3/rooms/%21a%3Ahs.test/send/*");
    // The first send must stay unanswered, or there would be no message in the sending state to
    // carry over the restart.
    http->hold("PUT", sendPattern);
    auto r = room(kA);
    const QString txid = QStringLiteral("left1");
    // The task is kept but not waited for, as its answer is held back and waiting would not end.
    // The room and the id are captured by value so that the send does not depend on this scope.
    auto pending = queue().send(r, txid, [r, txid]() {
        return r->sendEvent({{"msgtype", "m.text"}, {"body", "later"}}, QStringLiteral("m.room.message"), txid);
    });
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("PUT", sendPattern) == 1; }));

    restart();
    ASSERT_TRUE(client->isLogged());
    wait(queue().sendLeftovers());
    // The loose bound only waits for a send to be held. The exact count after the idle run is what
    // catches a second send of the same message.
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("PUT", sendPattern) >= 1; }));
    EXPECT_TRUE(runUntilIdle());
    EXPECT_EQ(http->heldCount("PUT", sendPattern), 1u) << "sent again once, not twice";
    // The answer is scripted before the hold is lifted, so the released request finds it and the
    // message gets the event id checked below.
    http->onJson("PUT", sendPattern, {{"event_id", "$later"}});
    http->unhold("PUT", sendPattern);
    http->release();
    ASSERT_TRUE(settle());
    auto last = room(kA)->lastEvent();
    ASSERT_TRUE(last && last->eventId() == QStringLiteral("$later"));
}

TEST_F(RestartTest, LeftoversOfALeftRoomAreNotSent) {
    start();
    login();
    applyRooms(rooms({joinedRoom(kA, nlohmann::json::array({memberEvent(kMe)}))}));
    auto r = room(kA);
    const auto echo = mx::Event::fromJson(
        {{"type", "m.room.message"}, {"event_id", "t9"}, {"sender", kMe.toStdString()},
         {"content", {{"msgtype", "m.text"}, {"body", "x"}}}},
        kA, mx::SendState::sending);
    // The room is left while r still points to it, so sendInOrder gets a usable room object and an
    // event in the sending state. Only the membership can stop the send.
    apply({{"rooms", {{"leave", {{kA.toStdString(), nlohmann::json::object()}}}}}});
    wait(queue().sendInOrder(r, {echo}));
    EXPECT_TRUE(http->requestsTo("PUT", QStringLiteral("/_matrix/client/v3/rooms/*")).empty());
}

// ---------------------------------------------------------------- bookkeeping

class BookkeepingTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        applyRooms(rooms({joinedRoom(kA, nlohmann::json::array({memberEvent(kMe)}))}));
        core().openTimeline(kA, wait(room(kA)->getTimeline([this] { ++refreshes; })));
        // Setting up may already have caused refreshes, so the tests count from zero after it.
        refreshes = 0;
    }
    int refreshes = 0;
};

// Fifty reports 2 ms apart take 100 ms, and the next 100 ms complete the 200 ms window: one
// refresh for all fifty. One more report and another full window give the second.
TEST_F(BookkeepingTest, UploadProgressRefreshesAChatAtMostEvery200Ms) {
    for (int i = 0; i < 50; ++i) {
        queue().uploadProgressed(kA);
        clock->advance(2ms);
    }
    clock->advance(100ms);
    EXPECT_EQ(refreshes, 1);
    queue().uploadProgressed(kA);
    clock->advance(200ms);
    EXPECT_EQ(refreshes, 2);

    queue().uploadStarted(QStringLiteral("t1"), kA, UploadProgress{0.5, 100});
    EXPECT_EQ(queue().uploadProgressOf(QStringLiteral("t1")), (UploadProgress{0.5, 100}));
    // Progress is kept by transaction id, and an id that was not started answers none rather than
    // a zero progress.
    EXPECT_FALSE(queue().uploadProgressOf(QStringLiteral("t2")));
}

TEST_F(BookkeepingTest, DroppingAPreparedFileRefreshesItsChat) {
    // The id p1 is prepared twice on purpose: both calls refresh the chat, yet the single drop
    // below must leave no p1 behind.
    for (const char* txid : {"p1", "p2", "p1"}) queue().prepare(kA, matrix_service::Preparing{QString::fromLatin1(txid)});
    ASSERT_EQ(refreshes, 3) << "each prepared file shows at once";
    refreshes = 0;
    ASSERT_TRUE(queue().preparingOf(kA, QStringLiteral("p2")));
    queue().dropPreparing(kA, QStringLiteral("p1"));
    EXPECT_FALSE(queue().preparingOf(kA, QStringLiteral("p1")));
    EXPECT_EQ(refreshes, 1);
    queue().dropPreparing(kA, QStringLiteral("p2"));
    EXPECT_FALSE(queue().isPreparingIn(kA)) << "an empty list goes";
    // The second drop of p2 finds nothing, so the count stays at the two refreshes caused by the
    // drops that removed something.
    queue().dropPreparing(kA, QStringLiteral("p2"));
    EXPECT_EQ(refreshes, 2) << "nothing to drop: no refresh";
}

// The getter supplies 7 when the listener is added, before any change is emitted; 8 and 9 then
// come from the stream. The seed is not itself an event on the stream.
TEST_F(BookkeepingTest, SeededFeedsStartWithTheCurrentValueThenFollow) {
    EventStream<int> changes;
    int current = 7;
    auto feed = core().seeded<int>([&] { return current; }, changes);
    std::vector<int> seen;
    auto sub = feed->listen([&](const int& v) { seen.push_back(v); });
    changes.emit(8);
    changes.emit(9);
    EXPECT_EQ(seen, (std::vector<int>{7, 8, 9}));
    // The subscription is still in scope when the feed goes, so this also covers a listener that
    // outlives its feed.
    feed.reset();
    changes.emit(10);  // the feed is gone: nothing forwards, nothing breaks
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(BookkeepingTest, TheServerProbeAsksForTheVersionsPastAnyCache) {
    http->onJson("GET", QStringLiteral("/_matrix/client/versions"), {{"versions", {"v1.11"}}});
    EXPECT_TRUE(wait(core().serverAnswers()));
    const auto asked = http->requestsTo("GET", QStringLiteral("/_matrix/client/versions"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].header("Cache-Control"), QByteArray("no-cache"));
    // The probe goes out without the login's token although the account is logged in.
    EXPECT_TRUE(asked[0].header("Authorization").isEmpty());

    http->onceError("GET", QStringLiteral("/_matrix/client/versions"), mx::MatrixException::network(QStringLiteral("down")));
    // A network failure reaches the caller as an exception, not as a false answer, so callers have
    // to handle both.
    EXPECT_THROW(wait(core().serverAnswers()), mx::MatrixException);
}

TEST_F(BookkeepingTest, TheServiceEndClosesTheClientsItOwns) {
    // This must come before the accessors below are used, since they make their client on first
    // use.
    EXPECT_EQ(core().clientsMade(), 0) << "no client is made before a part asks for it";
    core().directory();
    // The directory client exists by now and the Telegram one does not, so the two checks below
    // cover a client closed by this call and one made after it.
    core().closeClients();
    EXPECT_TRUE(core().directory().isClosed());
    EXPECT_TRUE(core().telegram().isClosed()) << "one made after the end starts ended";
    EXPECT_FALSE(core().translation().isClosed()) << "it ends with the process";
}

} // namespace
} // namespace tolm::test
