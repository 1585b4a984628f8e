// Sending through the library's queues: single flight per transaction,
// deleting while a send runs, the watchdog that lets go of a stuck queue
// head, and leftovers that fail.

#include "service_fixture.h"

#include "data/chat_service.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/timeline.h"

namespace tolm::test {
namespace {

using mx::MatrixException;

const QString kRoom = QStringLiteral("!room:hs.test");
const QString kSendPattern = QStringLiteral("/_matrix/client/v3/rooms/%21room%3Ahs.test/send/*");
const QString kRedactPattern = QStringLiteral("/_matrix/client/v3/rooms/%21room%3Ahs.test/redact/*");

class SendQueueTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        applyRooms(rooms({joinedRoom(kRoom, {memberEvent(kMe)})}));
        ASSERT_TRUE(room(kRoom));
        sendQueueStallHook() = [this](std::exception_ptr error, const QString& stack) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                stalls.push_back(QString::fromUtf8(e.what()));
            }
            stacks.push_back(stack);
        };
    }
    void TearDown() override { sendQueueStallHook() = nullptr; }

    QCoro::Task<std::optional<QString>> sendText(const QString& txid, const QString& body) {
        auto r = room(kRoom);
        return queue().send(r, txid, [r, txid, body]() {
            return r->sendEvent({{"msgtype", "m.text"}, {"body", body.toStdString()}},
                                QStringLiteral("m.room.message"), txid);
        });
    }

    std::vector<QString> stalls;
    std::vector<QString> stacks;
};

TEST_F(SendQueueTest, ASecondSendOfATransactionInFlightDoesNothing) {
    http->hold("PUT", kSendPattern);
    http->onJson("PUT", kSendPattern, {{"event_id", "$sent"}});
    auto first = sendText(QStringLiteral("t1"), QStringLiteral("hi"));
    ASSERT_TRUE(spinUntil([&] { return http->heldCount("PUT", kSendPattern) == 1; }));
    bool ran = false;
    auto r = room(kRoom);
    const auto second = wait(queue().send(r, QStringLiteral("t1"), [&ran]() -> QCoro::Task<std::optional<QString>> {
        ran = true;
        co_return QStringLiteral("$other");
    }));
    EXPECT_FALSE(second);
    EXPECT_FALSE(ran);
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
    ASSERT_TRUE(spinUntil([&] { return http->heldCount("PUT", kSendPattern) == 1; }));
    auto echo = timeline->find(QStringLiteral("t1"));
    ASSERT_TRUE(echo);

    wait(queue().drop(echo));
    EXPECT_FALSE(timeline->find(QStringLiteral("t1"))) << "the echo goes at once";
    http->unhold("PUT", kSendPattern);
    http->release();

    EXPECT_EQ(wait(std::move(send)), std::nullopt);
    const auto redactions = http->requestsTo("PUT", kRedactPattern);
    ASSERT_EQ(redactions.size(), 1u);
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
    ASSERT_TRUE(spinUntil([&] { return http->heldCount("PUT", kSendPattern) == 1; }));
    auto echo = timeline->find(QStringLiteral("t1"));
    ASSERT_TRUE(echo);
    wait(queue().drop(echo));
    ASSERT_TRUE(queue().isDropped(QStringLiteral("t1")));
    http->unhold("PUT", kSendPattern);
    http->release();
    EXPECT_THROW(wait(std::move(send)), MatrixException);
    EXPECT_FALSE(queue().isDropped(QStringLiteral("t1")));
}

TEST_F(SendQueueTest, ASendThatFailsAfterADeleteCancelsItsEchoAndStillFails) {
    http->onJson("PUT", kSendPattern, {{"errcode", "M_FORBIDDEN"}, {"error", "no"}}, 403);
    auto r = room(kRoom);
    queue().markDropped(QStringLiteral("t1"));
    EXPECT_THROW(wait(sendText(QStringLiteral("t1"), QStringLiteral("x"))), MatrixException);
    const auto stored = wait(r->storedEvents());
    for (const auto& e : stored) EXPECT_NE(e->localId(), QStringLiteral("t1"));
}

TEST_F(SendQueueTest, SendingIntoARoomTheClientNoLongerHasMeansTheChatIsGone) {
    auto r = room(kRoom);
    apply({{"rooms", {{"leave", {{kRoom.toStdString(), nlohmann::json::object()}}}}}});
    ASSERT_FALSE(room(kRoom));
    bool ran = false;
    try {
        wait(queue().send(r, QStringLiteral("t9"), [&ran]() -> QCoro::Task<std::optional<QString>> {
            ran = true;
            co_return std::nullopt;
        }));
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
    ASSERT_TRUE(spinUntil([&] { return http->heldCount("PUT", kSendPattern) == 1; }));

    // The first tick (30 s) notes the head; it is let go on the first tick
    // 180 s or more after that (210 s).
    clock->advance(std::chrono::seconds(30));
    EXPECT_TRUE(stalls.empty());
    clock->advance(std::chrono::seconds(150));
    EXPECT_TRUE(stalls.empty()) << "150 s after it was first seen";
    clock->advance(std::chrono::seconds(30));
    ASSERT_EQ(stalls.size(), 1u);
    EXPECT_EQ(stalls[0], QStringLiteral("the sending queue of a chat stood still for 180 s; let go"));
    EXPECT_FALSE(stacks[0].isEmpty());
    EXPECT_EQ(wait(std::move(stuck)), std::nullopt);

    // The next send now runs; it is not timed from the old head's start.
    ASSERT_TRUE(spinUntil([&] { return http->heldCount("PUT", kSendPattern) == 2; }));
    clock->advance(std::chrono::seconds(30));
    EXPECT_EQ(stalls.size(), 1u);
    http->onJson("PUT", kSendPattern, {{"event_id", "$n"}});
    http->unhold("PUT", kSendPattern);
    http->release();
    EXPECT_EQ(wait(std::move(next)), std::optional<QString>(QStringLiteral("$n")));

    // No queue waits any more: the watchdog stops on its next tick.
    ASSERT_TRUE(queue().watching());
    clock->advance(std::chrono::seconds(30));
    EXPECT_FALSE(queue().watching());
}

TEST_F(SendQueueTest, AHeadThatKeepsMovingIsNeverLetGo) {
    http->hold("PUT", kSendPattern);
    http->onJson("PUT", kSendPattern, {{"event_id", "$e"}});
    std::vector<QCoro::Task<std::optional<QString>>> sends;
    for (int i = 0; i < 8; ++i) sends.push_back(sendText(QStringLiteral("m%1").arg(i), QStringLiteral("x")));
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(spinUntil([&] { return http->heldCount("PUT", kSendPattern) >= 1; }));
        clock->advance(std::chrono::seconds(100));
        http->release("PUT", kSendPattern);
        EXPECT_EQ(wait(std::move(sends[size_t(i)])), std::optional<QString>(QStringLiteral("$e")));
    }
    EXPECT_TRUE(stalls.empty());
}

TEST_F(SendQueueTest, UnstickingWithoutAHookOnlyCounts) {
    sendQueueStallHook() = nullptr;
    http->hold("PUT", kSendPattern);
    auto stuck = sendText(QStringLiteral("t1"), QStringLiteral("stuck"));
    ASSERT_TRUE(spinUntil([&] { return http->heldCount("PUT", kSendPattern) == 1; }));
    EXPECT_EQ(service->unstickSendQueues(), 0);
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
    ASSERT_TRUE(spinUntil([&] { return http->heldCount("PUT", kSendPattern) == 1; }));
    const auto echoes = std::vector<mx::EventPtr>{timeline->find(QStringLiteral("a1")),
                                                 timeline->find(QStringLiteral("b2"))};
    ASSERT_TRUE(echoes[0] && echoes[1]);
    // Forget the queue (its sends end) but keep the stored echoes as sending.
    ASSERT_TRUE(r->releaseSendQueueHead());
    ASSERT_TRUE(r->releaseSendQueueHead());
    wait(std::move(a));
    wait(std::move(b));
    http->unhold("PUT", kSendPattern);
    http->abandon();

    http->once("PUT", kSendPattern, [](const mx::HttpRequest&) {
        return FakeHttpClient::json({{"errcode", "M_FORBIDDEN"}, {"error", "no"}}, 403);
    });
    http->onJson("PUT", kSendPattern, {{"event_id", "$b"}});
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/joined_rooms"), {{"joined_rooms", {kRoom.toStdString()}}});
    wait(queue().sendInOrder(r, echoes));

    const auto sent = http->requestsTo("PUT", kSendPattern);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_TRUE(sent[sent.size() - 2].url.path().endsWith(QStringLiteral("/a1")));
    EXPECT_TRUE(sent.back().url.path().endsWith(QStringLiteral("/b2")));
    ASSERT_TRUE(spinUntil([&] {
        auto e = timeline->find(QStringLiteral("a1"));
        return e && e->status() == mx::SendState::error;
    }));
}

} // namespace
} // namespace tolm::test
