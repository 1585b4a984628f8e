// Sends that fail, are sent again, or are deleted while on the wire, and
// reactions taken back, over a scripted HTTP client and fake time.

#include "service_fixture.h"

#include "data/chat_exception.h"
#include "data/matrix/timeline.h"
#include "matrix_client/timeline.h"
#include "support/run_task.h"
#include "support/told.h"

#include <gtest/gtest.h>

#include <memory>

namespace tolm::test::sending_cases {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The tests act through the service's timeline part and read the outcome in two places: the PUTs
// logged by the scripted client, and latest, the last list the feed told. What the server sends
// comes in through apply(). finish() and until() move the fake clock, without which repeated tries
// and the hold of a local echo would never end. Holding a request on the wire lets a test act in
// the middle of a send. An unsent message goes by its transaction id, and by the server's event id
// once it is sent.
const QString kBob = QStringLiteral("@bob:hs.test");
const QString kRoom = QStringLiteral("!room:hs.test");
// Texts and reactions have patterns of their own, so that counting the sends of one kind never
// takes in the other.
const QString kSendText = QStringLiteral("/_matrix/client/v3/rooms/%21room%3Ahs.test/send/m.room.message/*");
const QString kSendReaction = QStringLiteral("/_matrix/client/v3/rooms/%21room%3Ahs.test/send/m.reaction/*");
const QString kRedact = QStringLiteral("/_matrix/client/v3/rooms/%21room%3Ahs.test/redact/*");
const QString kEvent = QStringLiteral("/_matrix/client/v3/rooms/%21room%3Ahs.test/event/*");

json forbidden() {
    return {{"errcode", "M_FORBIDDEN"}, {"error", "You may not speak here"}};
}

// The last path segment of a request: the transaction id of a send, the
// event id of a redaction target sits one before it.
QString segment(const mx::HttpRequest& r, int fromEnd) {
    // Splits while the path is still encoded, so an escaped slash inside an id cannot add a
    // segment, and decodes only the chosen part. For a path ending in redact/$text1/txn, 0 gives
    // txn and 1 gives $text1.
    const auto parts = r.url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    return QUrl::fromPercentEncoding(parts[parts.size() - 1 - fromEnd].toUtf8());
}

class SendingTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        // The server hands out event ids in order.
        http->on("PUT", kSendText, [this](const mx::HttpRequest&) {
            // Texts and reactions draw on the same counter, and only this default answer raises
            // it. Refusals scripted with once() use up no number, so the first text that gets
            // through after two of them is still $text1.
            return FakeHttpClient::json({{"event_id", "$text" + std::to_string(++sent)}});
        });
        http->on("PUT", kSendReaction, [this](const mx::HttpRequest&) {
            return FakeHttpClient::json({{"event_id", "$reaction" + std::to_string(++sent)}});
        });
        http->onJson("PUT", kRedact, {{"event_id", "$redaction"}});
        http->onJson("GET", QStringLiteral("/_matrix/client/v3/joined_rooms"), {{"joined_rooms", {kRoom.toStdString()}}});
        // Looking up an event on the server fails unless a test scripts something else, so a reply
        // target has to be in the timeline to be found.
        http->onJson("GET", kEvent, {{"errcode", "M_NOT_FOUND"}, {"error", "no"}}, 404);

        apply(json::array({message(QStringLiteral("$hello"), kBob, QStringLiteral("hello"), 1000)}), {memberEvent(kMe), memberEvent(kBob)});
        feed = service->timeline().watchMessages(kRoom);
        // latest is set before listed is told, so a wait woken by the new list already finds it in
        // latest.
        sub = feed->listen([this](const MessageList& list) {
            latest = list;
            listed.tell(list);
        });
        // Tests use latest.back() straight away, so the timeline must be open and $hello listed
        // before any of them starts.
        ASSERT_TRUE(listed.waitUntil([&] { return core().timelines().isOpen(kRoom) && !latest.empty(); }));
    }

    // The listener writes into latest and listed, which are declared after sub and so destroyed
    // before it. Cancelling here keeps a late list from reaching members that are gone.
    void TearDown() override {
        sub.cancel();
        feed.reset();
    }

    // Hands the client a sync answer for this one room. The list may follow later than the return
    // of this call, so tests wait for the change they expect.
    void apply(json timeline, json state = json::array()) {
        json room = {{"timeline", {{"events", std::move(timeline)}}}, {"state", {{"events", std::move(state)}}}};
        json answer = {{"next_batch", ""}, {"rooms", {{"join", {{kRoom.toStdString(), std::move(room)}}}}}};
        wait(client->applySync(std::move(answer)));
    }

    // Runs a task to its end while fake time passes.
    void finish(QCoro::Task<void> task) {
        // Shared with the wrapping coroutine, so it still exists if the task outlives this call,
        // as it does on the path where the task is left behind.
        auto ending = std::make_shared<detail::Ending>();
        auto telling = detail::tellEnd(std::move(task), ending);
        const bool ended = until([&] { return ending->done; });
        if (!ended) {
            new QCoro::Task<void>(std::move(telling));  // never ended: left to the end of the program
            FAIL() << "the task never ended";
        }
        // Hands the task's exception to the caller, which lets EXPECT_THROW be put around finish()
        // as around a plain call.
        if (ending->error) std::rethrow_exception(ending->error);
    }

    // Lets fake time pass in steps, everything settling after each, until
    // pred holds (the list stands still during an echo's hold).
    template <class Pred>
    bool until(Pred pred) {
        // 15000 steps of 20 ms allow five minutes of fake time. The condition is checked before
        // the clock moves, so one that already holds costs no time.
        for (int step = 0; step < 15000; ++step) {
            if (!settle()) return false;
            if (pred()) return true;
            clock->advance(20ms);
        }
        return false;
    }

    // Returns the first match and null when there is none, so a test that goes on to use the
    // message waits for it first.
    ChatMessagePtr withText(const QString& body) const {
        for (const auto& m : latest)
            if (m->text == body) return m;
        return nullptr;
    }
    // Shows up a message listed twice, for instance as a local echo beside the server's copy.
    int countText(const QString& body) const {
        return int(std::count_if(latest.begin(), latest.end(), [&](const ChatMessagePtr& m) { return m->text == body; }));
    }

    FeedPtr<MessageList> feed;
    Subscription sub;
    MessageList latest;
    Told<MessageList> listed;  // every list the watch told: a wait wakes at each
    int sent = 0;
};

TEST_F(SendingTest, AFailedTextIsSentAgainUnderItsTransactionAsOften) {
    // once() covers a single request, after which the default script answers again. A 403 is final
    // at the first try, which is why the three attempts of this test make exactly three PUTs.
    http->once("PUT", kSendText, [](const mx::HttpRequest&) { return FakeHttpClient::json(forbidden(), 403); });
    EXPECT_THROW(finish(service->timeline().sendText(kRoom, QStringLiteral("hi"))), ChatException);
    ASSERT_TRUE(until([&] { return withText(QStringLiteral("hi")) && withText(QStringLiteral("hi"))->status == MessageStatus::error; }));
    // Until the send succeeds, the message's id in the list is its transaction id, which is also
    // what retrySend takes.
    const QString txid = withText(QStringLiteral("hi"))->id;

    // Refused again: still one failed message under the same id.
    http->once("PUT", kSendText, [](const mx::HttpRequest&) { return FakeHttpClient::json(forbidden(), 403); });
    EXPECT_THROW(finish(service->timeline().retrySend(kRoom, txid)), ChatException);
    ASSERT_TRUE(until([&] { return withText(QStringLiteral("hi"))->status == MessageStatus::error; }));
    ASSERT_EQ(countText(QStringLiteral("hi")), 1);
    EXPECT_EQ(withText(QStringLiteral("hi"))->id, txid);

    finish(service->timeline().retrySend(kRoom, txid));
    ASSERT_TRUE(until([&] { return withText(QStringLiteral("hi"))->status == MessageStatus::sent; }));
    ASSERT_EQ(countText(QStringLiteral("hi")), 1);
    // With success the id changes to the server's, so the transaction id no longer finds the
    // message in the list.
    EXPECT_EQ(withText(QStringLiteral("hi"))->id, QStringLiteral("$text1"));
    const auto puts = http->requestsTo("PUT", kSendText);
    ASSERT_EQ(puts.size(), 3u);
    // The same transaction id lets the server recognise a repeated send and not store the text
    // twice.
    for (const auto& r : puts) EXPECT_EQ(segment(r, 0), txid) << "every attempt under one transaction id";

    // A retry of a sent message sends nothing.
    finish(service->timeline().retrySend(kRoom, QStringLiteral("$text1")));
    EXPECT_EQ(http->requestsTo("PUT", kSendText).size(), 3u);
}

// What a reply puts on the wire: its author among the mentions, plain or
// formatted, and a reply to a message of a thread stays in that thread.
TEST_F(SendingTest, AReplyMentionsItsAuthorAndStaysInTheThreadOfItsTarget) {
    json inThread = message(QStringLiteral("$inthread"), kBob, QStringLiteral("in the thread"), 2000);
    // The target itself is marked as a fallback reply. A reply to it has to say false there and
    // must not copy the target's relation as it stands.
    inThread["content"]["m.relates_to"] = {{"rel_type", "m.thread"},
                                           {"event_id", "$hello"},
                                           {"is_falling_back", true},
                                           {"m.in_reply_to", {{"event_id", "$hello"}}}};
    apply({inThread, message(QStringLiteral("$mine"), kMe, QStringLiteral("my own"), 3000)});
    // "my own" is the last event applied, so once it is listed the thread message is in memory too
    // and the replies need no look-up on the server.
    ASSERT_TRUE(until([&] { return withText(QStringLiteral("my own")) != nullptr; }));
    const json bob = {{"user_ids", {kBob.toStdString()}}};
    // A reply to oneself still carries m.mentions, but as an empty object; a text that answers
    // nobody, sent at the end, has no such field at all.
    const struct {
        const char* name;
        QString text;
        QString to;
        json mentions;
        bool html;
        bool thread;
    } cases[] = {
        {"plain reply", QStringLiteral("plain words"), QStringLiteral("$hello"), bob, false, false},
        {"formatted reply", QStringLiteral("**bold** words"), QStringLiteral("$hello"), bob, true, false},
        {"plain reply in a thread", QStringLiteral("thread words"), QStringLiteral("$inthread"), bob, false, true},
        {"formatted reply in a thread", QStringLiteral("**thread** words"), QStringLiteral("$inthread"), bob, true, true},
        {"plain reply to oneself", QStringLiteral("to me"), QStringLiteral("$mine"), json::object(), false, false},
    };
    for (const auto& c : cases) {
        SendTextOptions options;
        options.replyToId = c.to;
        finish(service->timeline().sendText(kRoom, c.text, options));
        const auto puts = http->requestsTo("PUT", kSendText);
        ASSERT_FALSE(puts.empty()) << c.name;
        const json content = json::parse(puts.back().body.toStdString());
        EXPECT_EQ(content["m.mentions"], c.mentions) << c.name << ": " << content.dump();
        EXPECT_EQ(content.contains("formatted_body"), c.html) << c.name;
        const json& rel = content["m.relates_to"];
        // In a thread the two ids differ: m.in_reply_to names the message answered, $inthread,
        // while the relation's own event_id names the thread's root, $hello.
        EXPECT_EQ(rel["m.in_reply_to"]["event_id"], c.to.toStdString()) << c.name;
        if (c.thread) {
            EXPECT_EQ(rel["rel_type"], "m.thread") << c.name;
            EXPECT_EQ(rel["event_id"], "$hello") << c.name;
            EXPECT_EQ(rel["is_falling_back"], false) << c.name << ": a meant reply, not the thread's fallback";
        } else {
            EXPECT_FALSE(rel.contains("rel_type")) << c.name << ": " << rel.dump();
        }
    }

    finish(service->timeline().sendText(kRoom, QStringLiteral("no reply")));
    const json plain = json::parse(http->requestsTo("PUT", kSendText).back().body.toStdString());
    EXPECT_FALSE(plain.contains("m.mentions")) << "a plain text that answers nobody mentions nobody";
}

TEST_F(SendingTest, ASendThatRanOutOfTriesIsSentAgainWhileAnotherWaits) {
    // Unlike a 403, a 502 is tried again by itself as fake time passes in finish(). Four failures
    // use up all the tries; a fifth request would get the default answer and succeed.
    for (int i = 0; i < 4; ++i)
        http->once("PUT", kSendText, [](const mx::HttpRequest&) {
            return FakeHttpClient::json({{"errcode", "M_UNKNOWN"}, {"error", "down"}}, 502);
        });
    EXPECT_THROW(finish(service->timeline().sendText(kRoom, QStringLiteral("first"))), ChatException);
    ASSERT_TRUE(until([&] { return withText(QStringLiteral("first"))->status == MessageStatus::error; }));
    const QString txid = withText(QStringLiteral("first"))->id;

    // The retry waits behind a text on the wire, then both go through.
    http->hold("PUT", kSendText);
    auto second = service->timeline().sendText(kRoom, QStringLiteral("second"));
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("PUT", kSendText) == 1; }));
    // The message is retried twice while the line is blocked. The second call must join the first
    // or do nothing: four tries, one retry and the other text make the six PUTs counted below.
    auto retry = service->timeline().retrySend(kRoom, txid);
    auto again = service->timeline().retrySend(kRoom, txid);
    // The hold is lifted before the waiting request is released, so that the retry that goes out
    // next is not caught by it.
    http->unhold("PUT", kSendText);
    http->release("PUT", kSendText);
    finish(std::move(second));
    finish(std::move(retry));
    finish(std::move(again));
    ASSERT_TRUE(until([&] { return withText(QStringLiteral("first"))->status == MessageStatus::sent; }));
    EXPECT_EQ(countText(QStringLiteral("first")), 1);
    EXPECT_EQ(http->requestsTo("PUT", kSendText).size(), 6u) << "four tries, then one retry and the other text";
    EXPECT_TRUE(client->room(kRoom)->sendQueueEmpty());
}

TEST_F(SendingTest, ATextDeletedWhileOnTheWireIsRedactedOnceSent) {
    http->hold("PUT", kSendText);
    auto sending = service->timeline().sendText(kRoom, QStringLiteral("oops"));
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("PUT", kSendText) == 1; }));
    ASSERT_TRUE(withText(QStringLiteral("oops")));
    // The id is read now because the message leaves the list once it is deleted.
    const QString txid = withText(QStringLiteral("oops"))->id;

    // The delete has to finish while the PUT is still held. There is no event id to redact yet, so
    // the redaction can go out only after the send has been answered.
    finish(service->timeline().deleteMessage(kRoom, txid));
    http->unhold("PUT", kSendText);
    http->release("PUT", kSendText);
    finish(std::move(sending));
    // The redaction may go out after the send's task has ended, so it is waited for and not simply
    // counted.
    ASSERT_TRUE(http->waitForRequests([&] { return http->requestsTo("PUT", kRedact).size() == 1; }));
    EXPECT_EQ(segment(http->requestsTo("PUT", kRedact)[0], 1), QStringLiteral("$text1"));
    EXPECT_TRUE(until([&] { return !withText(QStringLiteral("oops")); }));

    // The server's copy coming down the sync stays out of the list.
    json remote = message(QStringLiteral("$text1"), kMe, QStringLiteral("oops"), 2000);
    // The transaction id ties this copy to the deleted send. Without the link it would look like a
    // new message of the user's and come back into the list.
    remote["unsigned"] = {{"transaction_id", txid.toStdString()}};
    apply(json::array({remote}));
    EXPECT_FALSE(withText(QStringLiteral("oops")));
    // Neither the service's echoes nor the client's send queue may keep a trace, or the deleted
    // text could turn up again or block later sends.
    EXPECT_FALSE(queue().hasLocalEchoes());
    EXPECT_TRUE(client->room(kRoom)->sendQueueEmpty());
}

TEST_F(SendingTest, ATextDeletedBeforeTheLibraryHasItIsNeverSent) {
    // The reply target is not in memory: the send waits for its look-up, so
    // only the local echo exists when the user deletes the text.
    http->hold("GET", kEvent);
    SendTextOptions options;
    // This id is nowhere in the timeline, so sending has to ask the server for it, and that
    // request is the one held.
    options.replyToId = QStringLiteral("$elsewhere");
    auto sending = service->timeline().sendText(kRoom, QStringLiteral("never"), options);
    // No wait comes before this check: the echo has to be listed as soon as sendText returns, even
    // though the look-up is still open.
    ASSERT_TRUE(withText(QStringLiteral("never")));
    const QString txid = withText(QStringLiteral("never"))->id;
    // Not finished here, since the delete may itself depend on the send that is stuck behind the
    // held look-up; both are run to their end after the release.
    auto deleting = service->timeline().deleteMessage(kRoom, txid);
    EXPECT_TRUE(until([&] { return !withText(QStringLiteral("never")); })) << "the echo goes at the end of its hold";

    http->unhold("GET", kEvent);
    http->release("GET", kEvent);
    // The look-up now gets the default 404, and the send must still end without an error.
    finish(std::move(sending));
    finish(std::move(deleting));
    EXPECT_FALSE(withText(QStringLiteral("never")));
    // Whatever reached the server is taken back.
    const auto puts = http->requestsTo("PUT", kSendText);
    // Two outcomes are accepted: no PUT at all, or one that is followed by the redaction of
    // $text1. A text left standing on the server is not.
    if (!puts.empty()) {
        // The redaction follows the send's answer on its own turn of the loop.
        ASSERT_TRUE(http->waitForRequests([&] { return http->requestsTo("PUT", kRedact).size() == 1; }));
        EXPECT_EQ(segment(http->requestsTo("PUT", kRedact)[0], 1), QStringLiteral("$text1"));
    }
    EXPECT_TRUE(client->room(kRoom)->sendQueueEmpty());
}

TEST_F(SendingTest, AReactionTakenBackRightAfterItsSendIsRedacted) {
    finish(service->timeline().toggleReaction(kRoom, QStringLiteral("$hello"), QStringLiteral("👍")));
    ASSERT_EQ(http->requestsTo("PUT", kSendReaction).size(), 1u);
    // The reaction must hang on $hello and not appear as a message of its own, so $hello is still
    // the last entry.
    ASSERT_EQ(latest.back()->id, QStringLiteral("$hello"));
    ASSERT_EQ(latest.back()->reactions.size(), 1u);
    EXPECT_TRUE(latest.back()->reactions[0].mine);

    // Before the server's copy comes down the sync.
    finish(service->timeline().toggleReaction(kRoom, QStringLiteral("$hello"), QStringLiteral("👍")));
    // The event id from the PUT's answer is enough to take the reaction back; nothing has come
    // through a sync yet.
    ASSERT_EQ(http->requestsTo("PUT", kRedact).size(), 1u);
    EXPECT_EQ(segment(http->requestsTo("PUT", kRedact)[0], 1), QStringLiteral("$reaction1"));
    // The second tap must redact only; a second send would mean that it had added the reaction
    // again.
    EXPECT_EQ(http->requestsTo("PUT", kSendReaction).size(), 1u);

    // And once it came: the third tap adds it anew, the fourth takes that back.
    json remote = {{"type", "m.reaction"}, {"event_id", "$reaction1"}, {"sender", kMe.toStdString()},
                   {"origin_server_ts", 3000},
                   {"unsigned", {{"transaction_id", segment(http->requestsTo("PUT", kSendReaction)[0], 0).toStdString()}}},
                   {"content", {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", "$hello"}, {"key", "👍"}}}}}};
    json redaction = {{"type", "m.room.redaction"}, {"event_id", "$redaction"}, {"sender", kMe.toStdString()},
                      {"origin_server_ts", 3100}, {"redacts", "$reaction1"}, {"content", json::object()}};
    // Reaction and redaction arrive together and in this order, so the list has to end without the
    // reaction and treat the next tap as a fresh start.
    apply({remote, redaction});
    ASSERT_TRUE(listed.waitUntil([&] { return latest.back()->reactions.empty(); }));
    finish(service->timeline().toggleReaction(kRoom, QStringLiteral("$hello"), QStringLiteral("👍")));
    EXPECT_EQ(http->requestsTo("PUT", kSendReaction).size(), 2u);
    finish(service->timeline().toggleReaction(kRoom, QStringLiteral("$hello"), QStringLiteral("👍")));
    ASSERT_EQ(http->requestsTo("PUT", kRedact).size(), 2u);
    // The third tap sent a new event, the second one numbered by the counter, so the fourth must
    // redact $reaction2 and not the old $reaction1.
    EXPECT_EQ(segment(http->requestsTo("PUT", kRedact)[1], 1), QStringLiteral("$reaction2"));
}

TEST_F(SendingTest, ATapWhileTheReactionIsStillSentLeavesItAndTheNextTapTakesItBack) {
    http->hold("PUT", kSendReaction);
    auto first = service->timeline().toggleReaction(kRoom, QStringLiteral("$hello"), QStringLiteral("👍"));
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("PUT", kSendReaction) == 1; }));
    // This tap ends while the first PUT is still held. It is dropped and not queued, so no
    // redaction may follow when the reaction gets through.
    finish(service->timeline().toggleReaction(kRoom, QStringLiteral("$hello"), QStringLiteral("👍")));
    http->unhold("PUT", kSendReaction);
    http->release("PUT", kSendReaction);
    finish(std::move(first));
    EXPECT_TRUE(http->requestsTo("PUT", kRedact).empty()) << "the pending reaction is left in place";
    EXPECT_EQ(http->requestsTo("PUT", kSendReaction).size(), 1u);
    // The reaction has to be listed before the next tap, since that tap takes back only what has
    // been sent.
    ASSERT_TRUE(until([&] { return latest.back()->reactions.size() == 1; }));

    finish(service->timeline().toggleReaction(kRoom, QStringLiteral("$hello"), QStringLiteral("👍")));
    ASSERT_EQ(http->requestsTo("PUT", kRedact).size(), 1u) << "once sent, a tap takes it back";
    EXPECT_EQ(segment(http->requestsTo("PUT", kRedact)[0], 1), QStringLiteral("$reaction1"));
}

} // namespace
} // namespace tolm::test::sending_cases

namespace tolm::test::sending_cases {
namespace {

// The open list's delivery report of an own portal message decides a retry
// before what sync kept: a message the list shows failed is sent anew even
// when an older note says delivered, and one the list shows delivered is not.
TEST_F(SendingTest, ARetryInAPortalGoesByTheOpenListsDeliveryReportFirst) {
    const QString bot = QStringLiteral("@telegrambot:hs.test");
    // Builds the bridge's report on a message: the m.reference relation names the message, and the
    // value says how its delivery ended.
    const auto status = [&](const char* id, const char* target, const char* value, qint64 ts) {
        return json{{"type", "com.beeper.message_send_status"}, {"event_id", id}, {"sender", bot.toStdString()},
                    {"origin_server_ts", ts},
                    {"content", {{"status", value}, {"m.relates_to", {{"rel_type", "m.reference"}, {"event_id", target}}}}}};
    };
    // The m.bridge state is what marks the room as a portal. Each own message is followed by its
    // report, so the list ends up showing $lost as failed and $fine as delivered.
    apply({message(QStringLiteral("$lost"), kMe, QStringLiteral("lost"), 2000),
           message(QStringLiteral("$fine"), kMe, QStringLiteral("fine"), 2100), status("$s1", "$lost", "FAIL_PERMANENT", 2200),
           status("$s2", "$fine", "SUCCESS", 2300)},
          {{{"type", "m.room.create"}, {"state_key", ""}, {"sender", bot.toStdString()}, {"event_id", "$create"},
            {"origin_server_ts", 800}, {"content", {{"room_version", "10"}}}},
           {{"type", "m.bridge"}, {"state_key", "telegram"}, {"sender", bot.toStdString()}, {"event_id", "$bridge"},
            {"origin_server_ts", 900},
            {"content", {{"protocol", {{"id", "telegram"}}}, {"channel", {{"id", "chat:7"}}}}}},
           memberEvent(bot)});
    ASSERT_TRUE(until([&] { return withText(QStringLiteral("fine")) != nullptr; }));
    // What sync kept is older than the list here.
    core().noteDelivery(QStringLiteral("$lost"), matrix_service::TelegramDelivery::delivered);
    // Both notes say the opposite of the list. If the notes were asked first, $fine would be sent
    // again and $lost would not, so each check below tells the two sources apart.
    core().noteDelivery(QStringLiteral("$fine"), matrix_service::TelegramDelivery::failed);

    finish(service->timeline().retrySend(kRoom, QStringLiteral("$fine")));
    EXPECT_TRUE(http->requestsTo("PUT", kSendText).empty()) << "the list says delivered";
    EXPECT_TRUE(http->requestsTo("PUT", kRedact).empty());

    // $lost already has an event id on the server, so its retry is a new text with the same body,
    // and the old event is redacted so that the message does not stand there twice.
    finish(service->timeline().retrySend(kRoom, QStringLiteral("$lost")));
    const auto sends = http->requestsTo("PUT", kSendText);
    ASSERT_EQ(sends.size(), 1u) << "the list says failed: a new copy";
    EXPECT_EQ(nlohmann::json::parse(sends[0].body.toStdString()).value("body", ""), "lost");
    const auto redactions = http->requestsTo("PUT", kRedact);
    ASSERT_EQ(redactions.size(), 1u);
    EXPECT_EQ(segment(redactions[0], 1), QStringLiteral("$lost"));
}

} // namespace
} // namespace tolm::test::sending_cases
