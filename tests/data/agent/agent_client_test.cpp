// The agent client against a scripted server whose answers the test plays
// piece by piece: routes and bodies, the status table, the time-outs and the
// silence limit on the fake clock, and the event stream's ends.

#include "agent_script_http.h"

#include "base/task_scope.h"
#include "data/http_agent_service.h"
#include "support/failure_of.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

const QUrl kAgentBase(QStringLiteral("https://chat.test/api/agent/v1"));

// Keeps everything a stream tells its listener, so a test can check events, failure and end
// separately. The callbacks hold this object's address, so it must not be moved or copied away
// while it is listening. The subscription is declared last and is therefore destroyed before the
// fields the callbacks write to.
struct AgentStreamLog {
    std::vector<AgentEvent> events;
    std::optional<ChatException> error;
    bool ended = false;
    Subscription subscription;

    void listen(AgentEventStream& stream) {
        subscription = stream.listen([this](const AgentEvent& e) { events.push_back(e); },
                                     [this](std::exception_ptr e) {
                                         // An exception_ptr can only be looked into by rethrowing
                                         // it. Only a ChatException is recorded; another type
                                         // would leave the callback and show up as a broken test.
                                         try {
                                             std::rethrow_exception(e);
                                         } catch (const ChatException& c) {
                                             error = c;
                                         }
                                     },
                                     [this] { ended = true; });
    }
};

// Members are built in order and destroyed in reverse, so the agent, which holds a pointer to the
// clock and a lambda over the token, goes before both.
class AgentClientTest : public ::testing::Test {
protected:
    std::shared_ptr<AgentScriptHttp> http = std::make_shared<AgentScriptHttp>();
    FakeClock clock;
    std::optional<QString> token = QStringLiteral("tok-SECRET");
    // The lambda reads the fixture's token at the time it is called, so a test can take the token
    // away after the client has been built.
    HttpAgentService agent{[this] { return token; }, http, kAgentBase, &clock};
};

TEST_F(AgentClientTest, RequestsCarryTheBearerTokenAndEncodeIdsAsOneSegment) {
    http->autoAnswer = [](AgentHeld& h) { h.answer(204); };
    run(agent.deleteChat(QStringLiteral("a/b c")));
    const auto sent = http->last();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->request.method, "DELETE");
    // The slash inside the id must become %2F, or the server would see two path segments instead
    // of one. The fully encoded form is compared because QUrl's default text shows %20 as a plain
    // space.
    EXPECT_EQ(sent->request.url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://chat.test/api/agent/v1/conversations/a%2Fb%20c"));
    EXPECT_EQ(sent->request.header("Authorization"), "Bearer tok-SECRET");
    EXPECT_TRUE(sent->request.body.isEmpty());
    EXPECT_TRUE(sent->request.header("Content-Type").isEmpty());
}

TEST_F(AgentClientTest, WithoutATokenNothingLeavesTheDevice) {
    token.reset();
    // Here the failure comes out of the returned task, with no message, since there was no server
    // answer to quote.
    const ChatException e = failureOf(agent.account());
    EXPECT_EQ(e.error(), ChatError::signInRejected);
    EXPECT_FALSE(e.message());
    // The two stream calls throw at once, before there is a stream to listen to, so a caller must
    // guard the call itself as well as the stream's error callback.
    EXPECT_THROW(agent.send(QStringLiteral("c1"), QStringLiteral("hi")), ChatException);
    EXPECT_THROW(agent.resume(QStringLiteral("c1")), ChatException);
    EXPECT_TRUE(http->requests.empty());
}

TEST_F(AgentClientTest, PlainHttpGoesOnlyToThisMachine) {
    struct BaseCase {
        const char* base;
        bool asked;
    };
    // Plain http is asked only for the loopback address and localhost. Another host over http,
    // another scheme and an empty base must leave the request list empty.
    for (const auto& c : std::vector<BaseCase>{{"http://127.0.0.1:8448/api/agent/v1", true},
                                               {"http://localhost:1/api/agent/v1", true},
                                               {"http://chat.example/api/agent/v1", false},
                                               {"ftp://chat.example/api/agent/v1", false},
                                               {"", false}}) {
        // The scripted server is shared by all rounds, so a request left from an earlier base
        // would make a refused one look asked.
        http->requests.clear();
        http->autoAnswer = [](AgentHeld& h) { h.answer(200, "{}"); };
        HttpAgentService client([this] { return token; }, http, QUrl(QString::fromLatin1(c.base)), &clock);
        try {
            run(client.account());
        } catch (const ChatException& e) {
            EXPECT_EQ(e.error(), ChatError::network) << c.base;
        }
        EXPECT_EQ(!http->requests.empty(), c.asked) << c.base;
    }
}

struct AgentStatusCase {
    int status;
    QByteArray body;
    ChatError kind;
    const char* message;
};

TEST_F(AgentClientTest, RefusalsMapByTheStatusTable) {
    // The status alone picks the error kind. The message is the code, a space and the body's
    // "error" when that is a string, so "no plan" is shown, while a number, an empty body or an
    // HTML page leaves nothing after the space. A redirect is a refusal too.
    const std::vector<AgentStatusCase> cases = {
        {401, "", ChatError::signInRejected, "agent: 401 "},
        {403, R"({"error":"no plan"})", ChatError::agentNoAccount, "agent: 403 no plan"},
        {403, R"({"error":7})", ChatError::agentNoAccount, "agent: 403 "},
        {409, "{}", ChatError::agentBusy, "agent: 409 "},
        {413, "", ChatError::fileTooLarge, "agent: 413 "},
        {429, "", ChatError::rateLimited, "agent: 429 "},
        {404, "", ChatError::agentUnavailable, "agent: 404 "},
        {500, "<html>oops</html>", ChatError::agentUnavailable, "agent: 500 "},
        {302, "", ChatError::agentUnavailable, "agent: 302 "},
    };
    for (const auto& c : cases) {
        http->autoAnswer = [&c](AgentHeld& h) { h.answer(c.status, c.body); };
        const ChatException e = failureOf(agent.projects());
        EXPECT_EQ(e.error(), c.kind) << c.status;
        EXPECT_EQ(e.message(), QString::fromLatin1(c.message)) << c.status;
        // The fixture's token contains SECRET, so a token that slipped into the error text would
        // be caught here.
        EXPECT_FALSE(e.toString().contains(QStringLiteral("SECRET")));
    }
}

TEST_F(AgentClientTest, AnswersReadTolerantly) {
    http->autoAnswer = [](AgentHeld& h) {
        if (h.path().endsWith(QStringLiteral("/conversations")))
            h.answer(200, R"([{"id":"c1"},{"name":"no id"},7,{"id":"c2","pinned":true}])");
        else if (h.path().endsWith(QStringLiteral("/projects"))) h.answer(200, R"({"not":"a list"})");
        else h.answer(200, "not json");
    };
    // Of the four entries, the one without an id and the bare 7 are skipped, leaving c1 and c2.
    // One bad record must not cost the user the whole list.
    const auto chats = run(agent.chats());
    ASSERT_EQ(chats.size(), 2u);
    EXPECT_TRUE(chats[1].pinned);
    // Valid JSON of the wrong shape reads as an empty list, whereas text that isn't JSON at all,
    // as for the preferences below, is a failure.
    EXPECT_TRUE(run(agent.projects()).empty());
    const ChatException e = failureOf(agent.preferences());
    EXPECT_EQ(e.error(), ChatError::agentUnavailable);
    EXPECT_EQ(e.message(), QStringLiteral("agent: bad json"));
}

TEST_F(AgentClientTest, UnreadableCreatedRecordsFailByTheirName) {
    // An empty object is valid JSON but holds no usable record. Unlike a list, a single record has
    // nothing to fall back on, so the call fails and its message names what was missing.
    http->autoAnswer = [](AgentHeld& h) { h.answer(200, "{}"); };
    EXPECT_EQ(failureOf(agent.createChat()).message(), QStringLiteral("agent: chat"));
    EXPECT_EQ(http->last()->request.body, "{}");
    EXPECT_EQ(failureOf(agent.createProject(QStringLiteral("P"))).message(), QStringLiteral("agent: project"));
    EXPECT_EQ(failureOf(agent.history(QStringLiteral("c1"))).message(), QStringLiteral("agent: history"));
    // A success status with no body fails the same way as an empty object. The request body
    // differs from the first call's "{}" because a project was given.
    http->autoAnswer = [](AgentHeld& h) { h.answer(204); };
    EXPECT_EQ(failureOf(agent.createChat(QStringLiteral("p1"))).message(), QStringLiteral("agent: chat"));
    EXPECT_EQ(http->last()->jsonBody(), json({{"project_id", "p1"}}));
}

TEST_F(AgentClientTest, HistoryAsksForFiftyAndBeforeWhenGiven) {
    http->autoAnswer = [](AgentHeld& h) {
        h.answer(200, R"({"id":"c1","name":"N","messages":[{"id":"m1","role":"user","content":"q"},
                          {"id":"m2","role":"system"},{"id":"m3","role":"assistant","streaming_state":"streaming"}],
                          "has_more":true})");
    };
    const AgentHistory page = run(agent.history(QStringLiteral("c1")));
    // Comparing the whole query also proves that no "before" is sent when none was given.
    EXPECT_EQ(QUrlQuery(http->last()->request.url).toString(), QStringLiteral("limit=50"));
    EXPECT_EQ(page.chat.name, QStringLiteral("N"));
    // The system message is dropped, so m3 moves to index 1, and its streaming_state is what sets
    // the flag checked next.
    ASSERT_EQ(page.messages.size(), 2u);
    EXPECT_TRUE(page.messages[1].streaming);
    EXPECT_TRUE(page.hasMore);
    run(agent.history(QStringLiteral("c1"), QStringLiteral("m1")));
    const QUrlQuery query(http->last()->request.url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("before")), QStringLiteral("m1"));
}

TEST_F(AgentClientTest, ChangesSendTheirBodies) {
    http->autoAnswer = [](AgentHeld& h) { h.answer(200, R"({"agent_name":"V"})"); };
    run(agent.renameChat(QStringLiteral("c1"), QStringLiteral("New")));
    EXPECT_EQ(http->last()->request.method, "PUT");
    EXPECT_EQ(http->last()->jsonBody(), json({{"name", "New"}}));
    EXPECT_EQ(http->last()->request.header("Content-Type"), "application/json");
    run(agent.moveChat(QStringLiteral("c1"), QStringLiteral("p2")));
    EXPECT_EQ(http->last()->jsonBody(), json({{"project_id", "p2"}}));
    // Pinning is told by the path alone and carries no body, while renaming and moving share the
    // JSON form with different keys.
    run(agent.pinChat(QStringLiteral("c1")));
    EXPECT_TRUE(http->last()->path().endsWith(QStringLiteral("/conversations/c1/pin")));
    EXPECT_TRUE(http->last()->request.body.isEmpty());
    const auto saved = run(agent.savePreferences({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // The raw bytes are compared, not the parsed JSON, so the order of the keys is fixed as well.
    EXPECT_EQ(http->last()->request.body, R"({"agent_name":"A","user_address":"B","interests":"C"})");
    // The result is what the server answered, V, and not the A that was sent.
    EXPECT_EQ(saved.agentName, QStringLiteral("V"));
    run(agent.stop(QStringLiteral("c1")));
    // Stopping deletes the same stream path that resuming reads with GET.
    EXPECT_EQ(http->last()->request.method, "DELETE");
    EXPECT_TRUE(http->last()->path().endsWith(QStringLiteral("/stream/c1")));
}

TEST_F(AgentClientTest, SendBodyKeysInOrderAndOnlyWhenMeant) {
    // The time text drops the 654 milliseconds and writes the offset as sign, hours and minutes.
    // The west offset of -16200 seconds becomes -04:30, and UTC is written +00:00, never Z.
    const QDateTime east(QDate(2026, 5, 4), QTime(9, 8, 7, 654), Qt::OffsetFromUTC, 3 * 3600);
    const QDateTime west(QDate(2026, 5, 4), QTime(9, 8, 7), Qt::OffsetFromUTC, -(4 * 3600 + 30 * 60));
    EXPECT_EQ(HttpAgentService::localTimeText(east), QStringLiteral("2026-05-04T09:08:07+03:00"));
    EXPECT_EQ(HttpAgentService::localTimeText(west), QStringLiteral("2026-05-04T09:08:07-04:30"));
    EXPECT_EQ(HttpAgentService::localTimeText(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)),
              QStringLiteral("2026-01-01T00:00:00+00:00"));

    AgentTurnOptions plain;
    plain.lang = QStringLiteral("ru");
    // With nothing else chosen, the body has just the text and the time. The language ru is set
    // here and still left out, while en further down is written as the last key.
    EXPECT_EQ(HttpAgentService::sendBody(QStringLiteral("hi"), plain, east).dump(),
              R"({"content":"hi","local_time":"2026-05-04T09:08:07+03:00"})");
    AgentTurnOptions full;
    full.model = QStringLiteral("m-1");
    full.search = true;
    full.uploads = {{QStringLiteral("mxc://h/1"), QStringLiteral("a.png"), QStringLiteral("image/png"), true}};
    // An empty text is still sent as "content". Model, search and attachments appear only because
    // they were set, and dump() keeps their order, so moving a key in the builder breaks this
    // comparison.
    EXPECT_EQ(HttpAgentService::sendBody(QString(), full, east).dump(),
              R"({"content":"","local_time":"2026-05-04T09:08:07+03:00","force_model":"m-1","force_search":true,)"
              R"("attachments":[{"media":"mxc://h/1","name":"a.png","type":"image/png","image":true}]})");
    full.lang = QStringLiteral("en");
    EXPECT_TRUE(HttpAgentService::sendBody(QString(), full, east).dump().ends_with(R"(],"lang":"en"})"));
}

TEST_F(AgentClientTest, NoHeadWithinTheCallTimeOutIsATimeout) {
    // The call sends its request straight away, before anyone waits for the task, which is why the
    // held request can be checked here.
    auto asking = agent.account();
    ASSERT_TRUE(http->last());
    // The fake clock stands at 39 seconds, then at 41, so the limit for an answer's head lies
    // between them. Passing it aborts the request as well as failing the task, so no connection is
    // left open.
    clock.advance(39s);
    EXPECT_FALSE(http->last()->aborted);
    clock.advance(2s);
    EXPECT_TRUE(http->last()->aborted);
    const ChatException e = failureOf(std::move(asking));
    EXPECT_EQ(e.error(), ChatError::agentUnavailable);
    EXPECT_EQ(e.message(), QStringLiteral("agent: timeout"));
}

TEST_F(AgentClientTest, AConnectionFailureIsNetworkWithItsText) {
    // No status ever arrived, so the error is network and not agentUnavailable, and the
    // transport's own text follows the prefix.
    http->autoAnswer = [](AgentHeld& h) { h.cut(QStringLiteral("Connection refused")); };
    const ChatException e = failureOf(agent.account());
    EXPECT_EQ(e.error(), ChatError::network);
    EXPECT_EQ(e.message(), QStringLiteral("agent: Connection refused"));
}

TEST_F(AgentClientTest, AStreamAsksNothingUntilListenedTo) {
    // Making the stream only prepares the turn; listen() is what posts the message. A stream that
    // is made and dropped therefore sends nothing.
    AgentEventStream stream = agent.send(QStringLiteral("c1"), QStringLiteral("hi"));
    EXPECT_TRUE(http->requests.empty());
    AgentStreamLog log;
    log.listen(stream);
    ASSERT_EQ(http->requests.size(), 1u);
    EXPECT_EQ(http->last()->request.method, "POST");
    EXPECT_TRUE(http->last()->path().endsWith(QStringLiteral("/conversations/c1/messages")));
    EXPECT_EQ(http->last()->request.header("Accept"), "text/event-stream");
    EXPECT_EQ(http->last()->jsonBody()["content"], "hi");
}

TEST_F(AgentClientTest, EventsArriveAsTheAnswerGrowsAndTheStreamEnds) {
    AgentEventStream stream = agent.send(QStringLiteral("c1"), QStringLiteral("hi"));
    AgentStreamLog log;
    log.listen(stream);
    auto held = http->last();
    held->head(200);
    // An event counts only once a blank line closes it. This chunk ends after the data line, so
    // nothing may be told yet; the newline that opens the next chunk completes "Hel".
    held->chunk("event: token\ndata: {\"content\":\"Hel\"}\n");
    EXPECT_TRUE(log.events.empty());
    held->chunk("\nevent: token\ndata: {\"content\":\"lo\"}\n\nevent: done\ndata: {\"content\":\"Hel");
    EXPECT_EQ(log.events, (std::vector<AgentEvent>{AgentToken{QStringLiteral("Hel")}, AgentToken{QStringLiteral("lo")}}));
    // Split inside a two-byte letter.
    const QByteArray tail = QStringLiteral("lo ё\"}\n\nevent: token\ndata: {\"content\":\"lost\"}\n").toUtf8();
    // The letter is the bytes D1 91 in UTF-8, and the first piece ends right after D1. Decoding
    // each chunk by itself would spoil the letter, so bytes have to be joined before they are read
    // as text.
    const qsizetype split = tail.indexOf("\xd1") + 1;
    held->chunk(tail.left(split));
    held->chunk(tail.mid(split));
    held->end();
    EXPECT_EQ(log.events.back(), AgentEvent(AgentDone{QStringLiteral("Hello ё")}));
    // Two tokens and the done event. The "lost" token comes after done and never gets its closing
    // blank line, so it must not be told.
    EXPECT_EQ(log.events.size(), 3u);
    EXPECT_TRUE(log.ended);
    EXPECT_FALSE(log.error);
}

TEST_F(AgentClientTest, SilenceForTheLimitFailsQuietEvenAfterEvents) {
    AgentEventStream stream = agent.send(QStringLiteral("c1"), QStringLiteral("hi"));
    AgentStreamLog log;
    log.listen(stream);
    auto held = http->last();
    held->head(200);
    held->chunk("event: token\ndata: {\"content\":\"a\"}\n\n");
    // A trickle of comments keeps it alive.
    for (int i = 0; i < 5; ++i) {
        // Five waits of 300 seconds make 1500 in all, far over the limit, yet the stream lives
        // because each arriving chunk starts the silence count again. The bytes count even though
        // a comment line is no event.
        clock.advance(300s);
        held->chunk(": still here\n");
    }
    EXPECT_FALSE(log.error);
    // Silence is measured from the last chunk: 319 seconds are allowed and 321 are not. Events
    // already told stay told, and a failed stream does not also report an end.
    clock.advance(319s);
    EXPECT_FALSE(log.error);
    clock.advance(2s);
    ASSERT_TRUE(log.error);
    EXPECT_EQ(log.error->error(), ChatError::agentUnavailable);
    EXPECT_EQ(log.error->message(), QStringLiteral("agent: quiet"));
    EXPECT_EQ(log.events.size(), 1u);
    EXPECT_FALSE(log.ended);
}

TEST_F(AgentClientTest, ResumeOf404EndsQuietlyButSendOf404Fails) {
    // For a resume, 404 means there is no running answer to pick up, which is a normal case and
    // ends the stream without an error. For a send, the same status means the message was not
    // taken, so it must fail.
    AgentEventStream resumed = agent.resume(QStringLiteral("c1"));
    AgentStreamLog quiet;
    quiet.listen(resumed);
    EXPECT_EQ(http->last()->request.method, "GET");
    EXPECT_TRUE(http->last()->path().endsWith(QStringLiteral("/stream/c1")));
    http->last()->answer(404, R"({"error":"none"})");
    EXPECT_TRUE(quiet.ended);
    EXPECT_FALSE(quiet.error);
    EXPECT_TRUE(quiet.events.empty());

    AgentEventStream sent = agent.send(QStringLiteral("c1"), QStringLiteral("hi"));
    AgentStreamLog refused;
    refused.listen(sent);
    http->last()->answer(404);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->error(), ChatError::agentUnavailable);
    EXPECT_EQ(refused.error->message(), QStringLiteral("agent: 404 "));
    EXPECT_FALSE(refused.ended);
}

TEST_F(AgentClientTest, ARefusalWhoseBodyNeverEndsCountsAsEmpty) {
    AgentEventStream sent = agent.send(QStringLiteral("c1"), QStringLiteral("hi"));
    AgentStreamLog log;
    log.listen(sent);
    http->last()->head(409);
    http->last()->chunk(R"({"error":"bu)");
    // The head came in time but the refusal's body stays half read. After the wait the status
    // still decides the kind, and the unfinished body is dropped, so the message has no text after
    // the code.
    clock.advance(41s);
    ASSERT_TRUE(log.error);
    EXPECT_EQ(log.error->error(), ChatError::agentBusy);
    EXPECT_EQ(log.error->message(), QStringLiteral("agent: 409 "));
}

TEST_F(AgentClientTest, DroppingTheSubscriptionClosesTheAnswerAndTellsNothing) {
    AgentEventStream stream = agent.send(QStringLiteral("c1"), QStringLiteral("hi"));
    AgentStreamLog log;
    log.listen(stream);
    auto held = http->last();
    held->head(200);
    // Cancelling closes the connection without calling the error or end callback. The silence
    // timer must go too, since it would otherwise fire later for a stream nobody holds.
    log.subscription.cancel();
    EXPECT_TRUE(held->aborted);
    EXPECT_FALSE(log.error);
    EXPECT_FALSE(log.ended);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(AgentClientTest, AListenerMayDropTheStreamWhileToldAnEvent) {
    AgentEventStream stream = agent.send(QStringLiteral("c1"), QStringLiteral("hi"));
    std::vector<AgentEvent> seen;
    // Declared before listen() because the callback cancels it by reference. Events come only
    // after listen() has returned, so it is already assigned by then.
    Subscription subscription;
    subscription = stream.listen([&](const AgentEvent& e) {
        seen.push_back(e);
        subscription.cancel();
    });
    auto held = http->last();
    held->head(200);
    // Both events arrive in one chunk, so the reader has to notice the cancel between them: "a" is
    // told and "b" is not.
    held->chunk("event: token\ndata: {\"content\":\"a\"}\n\nevent: token\ndata: {\"content\":\"b\"}\n\n");
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(held->aborted);
}

TEST_F(AgentClientTest, BadTextAndOversizedEventsFailTheStream) {
    {
        AgentEventStream stream = agent.send(QStringLiteral("c1"), QStringLiteral("hi"));
        AgentStreamLog log;
        log.listen(stream);
        http->last()->head(200);
        // The bytes FF and FE never occur in valid UTF-8, so the stream fails and closes the
        // connection instead of passing damaged text on.
        http->last()->chunk("event: token\ndata: {\"content\":\"\xff\xfe\"}\n\n");
        ASSERT_TRUE(log.error);
        EXPECT_EQ(log.error->error(), ChatError::agentUnavailable);
        EXPECT_TRUE(http->last()->aborted);
    }
    {
        AgentEventStream stream = agent.send(QStringLiteral("c1"), QStringLiteral("hi"));
        AgentStreamLog log;
        log.listen(stream);
        http->last()->head(200);
        const QByteArray block(1 << 20, 'x');
        http->last()->chunk("event: token\ndata: {\"content\":\"");
        // The event is never closed by a blank line, so each 1 MiB block adds to what must be
        // kept. The loop stops at the first error, and reaching 50 blocks without one fails the
        // check below.
        for (int i = 0; i < 50 && !log.error; ++i) http->last()->chunk(block);
        ASSERT_TRUE(log.error);
        EXPECT_EQ(log.error->message(), QStringLiteral("agent: event too large"));
        EXPECT_TRUE(http->last()->aborted);
    }
}

TEST_F(AgentClientTest, AConnectionCutWhileReadingIsNetwork) {
    AgentEventStream stream = agent.send(QStringLiteral("c1"), QStringLiteral("hi"));
    AgentStreamLog log;
    log.listen(stream);
    http->last()->head(200);
    http->last()->chunk("event: token\ndata: {\"content\":\"a\"}\n\n");
    // The cut comes after a good head, and it is still a network failure. The event told before it
    // remains.
    http->last()->cut(QStringLiteral("Connection reset"));
    ASSERT_TRUE(log.error);
    EXPECT_EQ(log.error->error(), ChatError::network);
    EXPECT_EQ(log.error->message(), QStringLiteral("agent: Connection reset"));
    EXPECT_EQ(log.events.size(), 1u);
}

TEST_F(AgentClientTest, AnAnswerAfterTheClientWentTouchesNothing) {
    // Held by pointer so that the client can be destroyed while its request is open; the token and
    // clock outlive it.
    auto gone = std::make_unique<HttpAgentService>([this] { return token; }, http, kAgentBase, &clock);
    auto asking = gone->account();
    auto held = http->last();
    gone.reset();
    // The late answer must not reach the destroyed client. The waiting task ends with
    // TaskCancelled and not with a result or a ChatException.
    held->answer(200, "{}");
    EXPECT_THROW(run(std::move(asking)), TaskCancelled);
}

} // namespace
} // namespace tolm::test
