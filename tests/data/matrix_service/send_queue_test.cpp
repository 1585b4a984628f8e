// Sending through the library's queues: single flight per transaction,
// deleting while a send runs, the watchdog that lets go of a stuck queue
// head (told to the service's own hook), and leftovers that fail.

#include "service_fixture.h"

#include "matrix_client/store_worker.h"

#include "data/chat_service_core.h"
#include "data/ops/session_ops.h"
#include "data/ops/timeline_ops.h"
#include "data/push_handoff.h"
#include "data/telegram/telegram_contacts.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/timeline.h"
#include "support/assembled_service.h"

namespace tolm::test::send_queue_cases {
namespace {

using mx::MatrixException;

const QString kRoom = QStringLiteral("!room:hs.test");
// The room id stands percent-encoded here ("!" as %21, ":" as %3A), and the closing * takes in the
// event type and the transaction id, so one pattern catches the sends of every transaction in this
// room.
const QString kSendPattern = QStringLiteral("/_matrix/client/v3/rooms/%21room%3Ahs.test/send/*");
const QString kRedactPattern = QStringLiteral("/_matrix/client/v3/rooms/%21room%3Ahs.test/redact/*");

// A stall hook that keeps what it is told.
struct Stalls {
    std::vector<QString> texts;
    std::vector<QString> stacks;
    // The hook keeps a pointer to this object, so a Stalls has to stay in place for as long as the
    // hook may be called. A stall adds one entry to each list, so texts[i] and stacks[i] belong
    // together.
    SendQueueStallHook hook() {
        return [this](std::exception_ptr error, const QString& stack) {
            try {
                // An exception_ptr gives no access to what it holds, so the error is thrown again
                // to read its text. Anything not derived from std::exception would leave the hook.
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                texts.push_back(QString::fromUtf8(e.what()));
            }
            stacks.push_back(stack);
        };
    }
};

class SendQueueTest : public ServiceFixture {
protected:
    void SetUp() override {
        // Set before start(), because the service is handed its hook while it is put together.
        sendQueueStalled = told.hook();
        start();
        login();
        applyRooms(rooms({joinedRoom(kRoom, nlohmann::json::array({memberEvent(kMe)}))}));
        // A fatal failure in SetUp() keeps the test body from running, so the tests can use the
        // room without checking it again.
        ASSERT_TRUE(room(kRoom));
    }

    // Hands the queue a callable instead of a running request: a second send in the same room must
    // not reach the server before its turn. The lambda copies all it needs, as it may run long
    // after this call returned. The same txid goes to the queue and to sendEvent(), which is why
    // the tests can find the echo in the timeline by it.
    QCoro::Task<std::optional<QString>> sendText(const QString& txid, const QString& body) {
        auto r = room(kRoom);
        return queue().send(r, txid, [r, txid, body]() {
            return r->sendEvent({{"msgtype", "m.text"}, {"body", body.toStdString()}},
                                QStringLiteral("m.room.message"), txid);
        });
    }

    Stalls told;
    // Short names for the lists inside told, which therefore has to be declared before them.
    std::vector<QString>& stalls = told.texts;
    std::vector<QString>& stacks = told.stacks;
};

TEST_F(SendQueueTest, ASecondSendOfATransactionInFlightDoesNothing) {
    http->hold("PUT", kSendPattern);
    http->onJson("PUT", kSendPattern, {{"event_id", "$sent"}});
    auto first = sendText(QStringLiteral("t1"), QStringLiteral("hi"));
    // Only a held request proves that the first send is truly under way; without this wait the
    // second call might meet a transaction that has not yet reached the server.
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("PUT", kSendPattern) == 1; }));
    bool ran = false;
    auto r = room(kRoom);
    // This wait ends while the first answer is still held back, so the second call neither queues
    // behind the first nor shares its result: it gets an empty optional, not "$sent".
    const auto second = wait(queue().send(r, QStringLiteral("t1"), [&ran]() -> QCoro::Task<std::optional<QString>> {
        ran = true;
        co_return QStringLiteral("$other");
    }));
    EXPECT_FALSE(second);
    EXPECT_FALSE(ran);
    // release() answers the requests held so far, while the hold itself stays for later ones until
    // unhold() lifts it. Both are needed for everything to flow again.
    http->unhold("PUT", kSendPattern);
    http->release();
    EXPECT_EQ(wait(std::move(first)), std::optional<QString>(QStringLiteral("$sent")));
    EXPECT_TRUE(queue().sendsNone());
}

TEST_F(SendQueueTest, AMessageDeletedWhileItsSendRunsIsRedactedOnceSent) {
    auto timeline = wait(room(kRoom)->getTimeline());
    core().openTimeline(kRoom, timeline);
    http->hold("PUT", kSendPattern);
    http->onJson("PUT", kSendPattern, {{"event_id", "$sent"}});
    http->onJson("PUT", kRedactPattern, {{"event_id", "$redaction"}});
    auto send = sendText(QStringLiteral("t1"), QStringLiteral("oops"));
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("PUT", kSendPattern) == 1; }));
    auto echo = timeline->find(QStringLiteral("t1"));
    ASSERT_TRUE(echo);

    // drop() ends although the server has not answered the send yet. It takes away the echo and
    // leaves a mark under the transaction id; the redaction has to wait, since the event id it
    // needs comes only with the answer.
    wait(queue().drop(echo));
    EXPECT_FALSE(timeline->find(QStringLiteral("t1"))) << "the echo goes at once";
    http->unhold("PUT", kSendPattern);
    http->release();

    // The send did reach the server, yet its caller gets no event id, because the message was
    // redacted before the task ended.
    EXPECT_EQ(wait(std::move(send)), std::nullopt);
    const auto redactions = http->requestsTo("PUT", kRedactPattern);
    ASSERT_EQ(redactions.size(), 1u);
    // path() gives the decoded form, so "$sent" can be looked for as it is, unlike in the encoded
    // patterns at the top.
    EXPECT_TRUE(redactions[0].url.path().contains(QStringLiteral("/redact/$sent/")));
    EXPECT_TRUE(queue().isDropped(QStringLiteral("t1"))) << "stays hidden for the run";
    EXPECT_TRUE(queue().sendsNone());
}

TEST_F(SendQueueTest, AFailedRedactionShowsTheMessageAgainAndFails) {
    http->hold("PUT", kSendPattern);
    http->onJson("PUT", kSendPattern, {{"event_id", "$sent"}});
    http->onJson("PUT", kRedactPattern, {{"errcode", "M_FORBIDDEN"}, {"error", "no"}}, 403);
    auto timeline = wait(room(kRoom)->getTimeline());
    auto send = sendText(QStringLiteral("t1"), QStringLiteral("oops"));
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("PUT", kSendPattern) == 1; }));
    auto echo = timeline->find(QStringLiteral("t1"));
    ASSERT_TRUE(echo);
    wait(queue().drop(echo));
    ASSERT_TRUE(queue().isDropped(QStringLiteral("t1")));
    http->unhold("PUT", kSendPattern);
    http->release();
    // drop() has long returned, so the refused redaction comes out of the send's own task.
    EXPECT_THROW(wait(std::move(send)), MatrixException);
    // The message is still on the server. Were the mark kept, it would stay hidden here while
    // everybody else in the room could read it.
    EXPECT_FALSE(queue().isDropped(QStringLiteral("t1")));
}

TEST_F(SendQueueTest, ASendThatFailsAfterADeleteCancelsItsEchoAndStillFails) {
    http->onJson("PUT", kSendPattern, {{"errcode", "M_FORBIDDEN"}, {"error", "no"}}, 403);
    auto r = room(kRoom);
    // The mark is set before the send starts, so the delete is already known when the 403 arrives.
    // No event came into being, hence there is nothing to redact, only the echo to clear away.
    queue().markDropped(QStringLiteral("t1"));
    EXPECT_THROW(wait(sendText(QStringLiteral("t1"), QStringLiteral("x"))), MatrixException);
    // Looks in the store and not in a timeline: an echo left there would come back when the room
    // is next loaded.
    const auto stored = wait(r->storedEvents());
    for (const auto& e : stored) EXPECT_NE(e->localId(), QStringLiteral("t1"));
}

TEST_F(SendQueueTest, SendingIntoARoomTheClientNoLongerHasMeansTheChatIsGone) {
    // Taken before the leave is applied, as a caller would still hold it. The queue has to notice
    // by itself that the client has dropped the room.
    auto r = room(kRoom);
    apply({{"rooms", {{"leave", {{kRoom.toStdString(), nlohmann::json::object()}}}}}});
    ASSERT_FALSE(room(kRoom));
    bool ran = false;
    try {
        wait(queue().send(r, QStringLiteral("t9"), [&ran]() -> QCoro::Task<std::optional<QString>> {
            ran = true;
            co_return std::nullopt;
        }));
        // Reached only if send() did not throw. It returns from the test, so the checks after the
        // catch are then skipped.
        FAIL() << "completed silently";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::chatGone);
    }
    EXPECT_FALSE(ran);
    EXPECT_TRUE(queue().sendsNone());
}

TEST_F(SendQueueTest, TheWatchdogLetsGoOfAHeadThatStoodStillForThreeMinutes) {
    http->hold("PUT", kSendPattern);
    auto stuck = sendText(QStringLiteral("t1"), QStringLiteral("stuck"));
    auto next = sendText(QStringLiteral("t2"), QStringLiteral("next"));
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("PUT", kSendPattern) == 1; }));

    // The first tick (30 s) notes the head; it is let go on the first tick
    // 180 s or more after that (210 s).
    clock->advance(std::chrono::seconds(30));
    EXPECT_TRUE(stalls.empty());
    clock->advance(std::chrono::seconds(150));
    EXPECT_TRUE(stalls.empty()) << "150 s after it was first seen";
    clock->advance(std::chrono::seconds(30));
    ASSERT_EQ(stalls.size(), 1u);
    // The 180 s count from the tick that first saw the head (30 s) to the one that let it go (210
    // s), not from the start of the send.
    EXPECT_EQ(stalls[0], QStringLiteral("the sending queue of a chat stood still for 180 s; let go"));
    EXPECT_FALSE(stacks[0].isEmpty());
    // Being let go is no error for the caller: the task ends with an empty optional though its
    // request is still held.
    EXPECT_EQ(wait(std::move(stuck)), std::nullopt);

    // The next send now runs; it is not timed from the old head's start.
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("PUT", kSendPattern) == 2; }));
    // The clock now stands at 240 s. Measured from the old head's first sighting, this one would
    // be 210 s old and bring a second stall.
    clock->advance(std::chrono::seconds(30));
    EXPECT_EQ(stalls.size(), 1u);
    http->onJson("PUT", kSendPattern, {{"event_id", "$n"}});
    http->unhold("PUT", kSendPattern);
    http->release();
    EXPECT_EQ(wait(std::move(next)), std::optional<QString>(QStringLiteral("$n")));

    // No queue waits any more: the watchdog stops on its next tick.
    ASSERT_TRUE(queue().watching());
    // The watchdog is not stopped by the last send ending; it finds the queues empty only when it
    // next looks.
    clock->advance(std::chrono::seconds(30));
    EXPECT_FALSE(queue().watching());
}

TEST_F(SendQueueTest, AHeadThatKeepsMovingIsNeverLetGo) {
    http->hold("PUT", kSendPattern);
    http->onJson("PUT", kSendPattern, {{"event_id", "$e"}});
    std::vector<QCoro::Task<std::optional<QString>>> sends;
    // All eight are queued up front, but one at a time goes out, in the order m0 to m7.
    for (int i = 0; i < 8; ++i) sends.push_back(sendText(QStringLiteral("m%1").arg(i), QStringLiteral("x")));
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("PUT", kSendPattern) >= 1; }));
        // Each head stands for 100 s, under the limit of 180 s, while the queue as a whole is busy
        // for 800 s. A watchdog that timed the queue and not its head would strike during the
        // second send.
        clock->advance(std::chrono::seconds(100));
        // The hold stays in force, so this answers the current head and the next send is caught in
        // its turn.
        http->release("PUT", kSendPattern);
        EXPECT_EQ(wait(std::move(sends[size_t(i)])), std::optional<QString>(QStringLiteral("$e")));
    }
    EXPECT_TRUE(stalls.empty());
}

TEST_F(SendQueueTest, UnstickingWithoutAHookOnlyCounts) {
    queue().setStallHook(nullptr);
    http->hold("PUT", kSendPattern);
    auto stuck = sendText(QStringLiteral("t1"), QStringLiteral("stuck"));
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("PUT", kSendPattern) == 1; }));
    // The first look only notes the head and the time, so nothing can be let go yet, however long
    // the send has been running.
    EXPECT_EQ(service->unstickSendQueues(), 0);
    // setNow() and not advance(), so that the direct call below does the letting go and returns
    // the count, not the watchdog's timer.
    clock->setNow(clock->now().addSecs(200));
    EXPECT_EQ(service->unstickSendQueues(), 1);
    EXPECT_EQ(wait(std::move(stuck)), std::nullopt);
}

TEST_F(SendQueueTest, ALeftoverThatFailsIsShownAsFailedAndTheNextStillGoes) {
    // Two stored events in the sending state that no queue holds (as after a
    // crash): the first is refused, the second goes.
    auto r = room(kRoom);
    auto timeline = wait(r->getTimeline());
    core().openTimeline(kRoom, timeline);
    http->hold("PUT", kSendPattern);
    auto a = sendText(QStringLiteral("a1"), QStringLiteral("first"));
    auto b = sendText(QStringLiteral("b2"), QStringLiteral("second"));
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("PUT", kSendPattern) == 1; }));
    const auto echoes = std::vector<mx::EventPtr>{timeline->find(QStringLiteral("a1")),
                                                 timeline->find(QStringLiteral("b2"))};
    ASSERT_TRUE(echoes[0] && echoes[1]);
    // Forget the queue (its sends end) but keep the stored echoes as sending.
    ASSERT_TRUE(r->releaseSendQueueHead());
    // Once for each send: the first call lets go of a1, which makes b2 the head for the second.
    ASSERT_TRUE(r->releaseSendQueueHead());
    wait(std::move(a));
    wait(std::move(b));
    http->unhold("PUT", kSendPattern);
    http->abandon();

    // Answers just the next send, which must be that of a1; b2 then gets the lasting answer set
    // below. Sent in the wrong order, the two would swap their fates.
    http->once("PUT", kSendPattern, [](const mx::HttpRequest&) {
        return FakeHttpClient::json({{"errcode", "M_FORBIDDEN"}, {"error", "no"}}, 403);
    });
    http->onJson("PUT", kSendPattern, {{"event_id", "$b"}});
    // The server still lists the room as joined, so the refusal cannot be taken for having lost
    // the room.
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/joined_rooms"), {{"joined_rooms", {kRoom.toStdString()}}});
    // Must end without throwing, although the first of the two is refused.
    wait(queue().sendInOrder(r, echoes));

    const auto sent = http->requestsTo("PUT", kSendPattern);
    // The sends from before the queue was let go may be counted as well, so the two new ones are
    // found from the end of the list.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_TRUE(sent[sent.size() - 2].url.path().endsWith(QStringLiteral("/a1")));
    EXPECT_TRUE(sent.back().url.path().endsWith(QStringLiteral("/b2")));
    ASSERT_TRUE(settle());
    auto e = timeline->find(QStringLiteral("a1"));
    ASSERT_TRUE(e && e->status() == mx::SendState::error);
}

// A second account in the same process: its own store, clock, client and
// service, made as the fixture makes the first, signed in and in kRoom.
class OtherAccount {
public:
    explicit OtherAccount(SendQueueStallHook stalled) {
        http->hold("GET", kSyncPath);
        mx::ClientOptions o;
        o.databasePath = dir.file(QStringLiteral("matrix.sqlite"));
        o.outboxDir = dir.file(QStringLiteral("cache/outbox"));
        o.http = http;
        o.clock = clock;
        o.secrets = std::make_shared<mx::MemorySecretStore>();
        client = std::make_shared<mx::Client>(o);
        wait(client->init());
        wait(client->roomsLoaded());
        ServiceSettings settings;
        settings.homeserverUri = QUrl(QStringLiteral("https://hs.test"));
        settings.serverName = kServer;
        auto assembly = std::make_unique<matrix_service::Assembly>(
            client, dir.file(QStringLiteral("cache")),
            ClientInfo{QStringLiteral("2.1.64"), 112, QStringLiteral("macos")},
            dir.file(QStringLiteral("cache/media")),
            std::make_shared<FilePushHandoff>(dir.file(QStringLiteral("push"))), [] { return true; },
            std::make_shared<FileTelegramContactsStore>(dir.file(QStringLiteral("telegram_contacts.json"))), settings);
        // Also fills insides_, through which sendText() reaches the queue. It points to parts of
        // the service and must not be used after service.reset().
        service = test::assembled(insides_, client, std::move(assembly), std::move(stalled));
        http->onceJson("POST", QStringLiteral("/_matrix/client/v3/login"),
                       {{"user_id", kOther.toStdString()}, {"access_token", "tok-OTHER"}, {"device_id", "DEV2"}});
        client->api().setHomeServer(QUrl(QStringLiteral("https://hs.test")));
        wait(client->loginWithJwt(QStringLiteral("jwt-other"), QStringLiteral("Tolm by Vantor Mac")));
        nlohmann::json answer{{"rooms", rooms({joinedRoom(kRoom, nlohmann::json::array({memberEvent(kOther)}))})}, {"next_batch", ""}};
        wait(client->applySync(std::move(answer)));
    }
    ~OtherAccount() {
        // The service goes first, since it was built on the client; the client is disposed of
        // before the requests still held are abandoned.
        service.reset();
        client->dispose();
        http->abandon();
        client.reset();
    }

    QCoro::Task<std::optional<QString>> sendText(const QString& txid) {
        auto r = client->room(kRoom);
        return insides_->core->sendQueue().send(r, txid, [r, txid]() {
            return r->sendEvent({{"msgtype", "m.text"}, {"body", "theirs"}}, QStringLiteral("m.room.message"), txid);
        });
    }

    inline static const QString kOther = QStringLiteral("@other:hs.test");
    // Declared first and so destroyed last: the database and the cache lie in this directory.
    TempDir dir;
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<mx::Client> client;
    std::unique_ptr<MatrixChatService> service;
    matrix_service::Assembly* insides_ = nullptr;
};

TEST_F(SendQueueTest, AStallReachesOnlyTheHookOfItsOwnService) {
    Stalls otherTold;
    OtherAccount other(otherTold.hook());
    ASSERT_TRUE(other.client->room(kRoom));
    http->hold("PUT", kSendPattern);
    other.http->hold("PUT", kSendPattern);
    auto mine = sendText(QStringLiteral("t1"), QStringLiteral("mine"));
    // The same room and transaction id as in the first account, so any state shared between the
    // two queues would make this send count as already in flight.
    auto theirs = other.sendText(QStringLiteral("t1"));
    // Both services' store jobs end on their own threads.
    ASSERT_TRUE(runUntilIdleWith([&] {
        client->store().drain();
        other.client->store().drain();
    }));
    ASSERT_TRUE(http->heldCount("PUT", kSendPattern) == 1 && other.http->heldCount("PUT", kSendPattern) == 1);
    // Each service notes its own head, then only this one's time passes.
    EXPECT_EQ(service->unstickSendQueues(), 0);
    EXPECT_EQ(other.service->unstickSendQueues(), 0);
    clock->setNow(clock->now().addSecs(200));
    EXPECT_EQ(service->unstickSendQueues(), 1);
    // Nothing is due here, as the other account's clock has not moved since its head was noted.
    EXPECT_EQ(other.service->unstickSendQueues(), 0);
    EXPECT_EQ(told.texts.size(), 1u);
    EXPECT_TRUE(otherTold.texts.empty()) << "the other account's hook heard of a stall that is not its own";

    other.clock->setNow(other.clock->now().addSecs(200));
    EXPECT_EQ(other.service->unstickSendQueues(), 1);
    // The text gives the time that really passed, 200 s here, not the limit of 180 s.
    EXPECT_EQ(otherTold.texts, std::vector<QString>{QStringLiteral("the sending queue of a chat stood still for 200 s; let go")});
    EXPECT_EQ(told.texts.size(), 1u);
    EXPECT_EQ(wait(std::move(mine)), std::nullopt);
    EXPECT_EQ(wait(std::move(theirs)), std::nullopt);
}

} // namespace
} // namespace tolm::test::send_queue_cases
