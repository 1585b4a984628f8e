/*
 * Runs the push answer code against a scripted HTTP client and a clock without real waits, then
 * checks the recorded requests, retry delays and results. Each test builds a fresh rig, loads the
 * replies it needs, drives the coroutine to its end with test::run and reads back what was sent.
 * The sender tests cover retries, URLs, message content and transaction ids. The session tests
 * build on the same sender rig and check which read mark follows a reply, and when none does.
 */
#include "features/push/push_sender.h"

#include "base/clock.h"
#include "matrix_client/matrix_error.h"
#include "support/run_task.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <deque>

namespace tolm::push_sender_test {

using namespace std::chrono_literals;

// Timers fire on the next turn of the loop; the delays asked for are kept.
class TurnClock final : public Clock {
public:
    // A fixed time with a fixed UTC offset, so text made from it does not depend on the machine's
    // zone.
    QDateTime now() const override { return at; }
    // The delay is only noted, and the real timer gets 0 ms. The callback still comes from the
    // event loop, not from inside this call, so a loop must be running for a waiting coroutine to
    // go on.
    std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds delay, std::function<void()> fire, bool) override {
        delays.push_back(delay);
        return SystemClock().startTimer(0ms, std::move(fire));
    }
    QDateTime at = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone(3 * 3600));
    std::vector<std::chrono::milliseconds> delays;
};

// Answers in order (-1: no answer at all); after the last, 200 {}.
class ScriptedHttp final : public mx::HttpClient {
public:
    struct Answer {
        int status = 200;
        QByteArray body = "{}";
    };
    QCoro::Task<mx::HttpResponse> send(mx::HttpRequest request) override {
        // Recorded before an answer is chosen, so a try that ends in a network error counts too.
        requests.push_back(request);
        // Stays at its defaults when the script has run out, which gives the 200 with an empty
        // object.
        Answer a;
        if (!answers.empty()) {
            a = answers.front();
            answers.pop_front();
        }
        // Thrown inside a coroutine, so the exception reaches the caller when it awaits the task,
        // as a real connection failure would.
        if (a.status < 0) throw mx::MatrixException::network(QStringLiteral("cut"));
        mx::HttpResponse r;
        r.status = a.status;
        r.body = a.body;
        co_return r;
    }
    std::deque<Answer> answers;
    std::vector<mx::HttpRequest> requests;

    // Parses without exceptions: a body that is not JSON gives a discarded value, while an index
    // past the recorded requests throws. Object keys come out sorted, so a dump of this shows
    // "body" before "msgtype" whatever order was sent.
    nlohmann::json body(std::size_t i) const {
        return nlohmann::json::parse(requests.at(i).body.toStdString(), nullptr, false);
    }
};

// The server URL has a path on purpose: the URL tests expect it to be gone from the request.
PushSession session() {
    return PushSession{QUrl(QStringLiteral("https://chat.example/some/path")), QStringLiteral("@me:example"),
                       QStringLiteral("DEV"), QStringLiteral("secret-token")};
}

// Member order matters: the sender's initializer uses http and clock, so they must be declared
// above it. The random source is constant, so every transaction id from this sender ends in 12345.
struct SenderRig {
    std::shared_ptr<ScriptedHttp> http = std::make_shared<ScriptedHttp>();
    std::shared_ptr<TurnClock> clock = std::make_shared<TurnClock>();
    std::shared_ptr<PushSender> sender =
        std::make_shared<PushSender>(session(), http, clock, [] { return std::uint32_t(12345); });
};

TEST(PushSenderTest, TriesByTheServersAnswer) {
    struct Case {
        const char* what;
        std::vector<ScriptedHttp::Answer> answers;
        // The count is what exposes an unwanted retry. A second try after a 403 would meet the
        // default 200 {}, which has no event id and so also gives nullopt.
        std::size_t requests;
        std::optional<QString> result;
    };
    const std::vector<Case> cases = {
        {"taken at once", {{200, R"({"event_id":"$new"})"}}, 1, QStringLiteral("$new")},
        {"refused: no second try", {{403, "{}"}}, 1, std::nullopt},
        {"not found: no second try", {{404, "{}"}}, 1, std::nullopt},
        {"a busy server three times", {{502, "{}"}, {502, "{}"}, {502, "{}"}}, 3, std::nullopt},
        {"rate limited, then taken", {{429, "{}"}, {200, R"({"event_id":"$b"})"}}, 2, QStringLiteral("$b")},
        {"no answer, then taken", {{-1, ""}, {200, R"({"event_id":"$c"})"}}, 2, QStringLiteral("$c")},
        {"taken without an event id", {{200, R"({"other":1})"}}, 1, std::nullopt},
        {"taken with a body that is not JSON", {{200, "<html>"}}, 1, std::nullopt},
        {"an event id that is not a text", {{200, R"({"event_id":5})"}}, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SenderRig rig;
        rig.http->answers.assign(c.answers.begin(), c.answers.end());
        const auto got = test::run(rig.sender->sendText(QStringLiteral("!room:example"), QStringLiteral("hi"),
                                                        nlohmann::json::object(), std::nullopt, std::nullopt));
        EXPECT_EQ(got, c.result);
        // Must hold before the lines below: the loop reads requests[0], and a failure here leaves
        // the whole test, not just this case.
        ASSERT_EQ(rig.http->requests.size(), c.requests);
        // One delay between each two tries and none after the last: 3 requests give two entries of
        // 1000 ms, 1 request gives an empty list. Every case needs at least one request, or the
        // unsigned subtraction would wrap.
        EXPECT_EQ(rig.clock->delays, std::vector<std::chrono::milliseconds>(c.requests - 1, 1000ms)) << "1 s apart";
        for (const auto& r : rig.http->requests) {
            EXPECT_EQ(r.url, rig.http->requests[0].url) << "every try carries the same transaction id";
            EXPECT_EQ(r.timeout, 8000ms);
        }
    }
}

TEST(PushSenderTest, ATextGoesToTheRoomWithTheSessionsToken) {
    SenderRig rig;
    rig.http->answers = {{200, R"({"event_id":"$x"})"}};
    test::run(rig.sender->sendText(QStringLiteral("!a/b:example"), QStringLiteral("hi"), nlohmann::json::object(),
                                   std::nullopt, std::nullopt));
    ASSERT_EQ(rig.http->requests.size(), 1u);
    const mx::HttpRequest& r = rig.http->requests[0];
    EXPECT_EQ(r.method, QByteArray("PUT"));
    // The encoded form is compared because it keeps %2F. A decoded slash from "!a/b:example" would
    // look like a path separator.
    const QString url = QString::fromLatin1(r.url.toEncoded());
    EXPECT_TRUE(url.startsWith(QStringLiteral(
        "https://chat.example/_matrix/client/v3/rooms/%21a%2Fb%3Aexample/send/m.room.message/answer")))
        << url.toStdString() << ": the server's own path is replaced and the room id is one segment";
    // The transaction id is the last path segment, so the URL ends with the rig's random number.
    EXPECT_TRUE(url.endsWith(QStringLiteral("12345")));
    EXPECT_EQ(r.header("authorization"), QByteArray("Bearer secret-token"));
    EXPECT_EQ(r.header("content-type"), QByteArray("application/json"));
}

TEST(PushSenderTest, ReplyContent) {
    struct Case {
        const char* what;
        std::optional<QString> replyTo, replySender;
        nlohmann::json extra;
        const char* content;
    };
    // The expected strings are compared with the dump as text, so key order counts: msgtype, body,
    // the relation, the mentions, then the extra keys. A replaced key keeps its old place, as
    // "body":"x" does before "k".
    const std::vector<Case> cases = {
        {"no message to answer", std::nullopt, std::nullopt, nlohmann::json::object(),
         R"({"msgtype":"m.text","body":"ok *"})"},
        {"an answer to someone", QStringLiteral("$e"), QStringLiteral("@anna:example"), nlohmann::json::object(),
         R"({"msgtype":"m.text","body":"ok *","m.relates_to":{"m.in_reply_to":{"event_id":"$e"}},)"
         R"("m.mentions":{"user_ids":["@anna:example"]}})"},
        {"an answer to the user's own message from another device", QStringLiteral("$e"), QStringLiteral("@me:example"),
         nlohmann::json::object(), R"({"msgtype":"m.text","body":"ok *","m.relates_to":{"m.in_reply_to":{"event_id":"$e"}}})"},
        {"a sender without a message is not mentioned", std::nullopt, QStringLiteral("@anna:example"),
         nlohmann::json::object(), R"({"msgtype":"m.text","body":"ok *"})"},
        {"extra keys come last and replace earlier ones", std::nullopt, std::nullopt,
         nlohmann::json{{"body", "x"}, {"k", 1}}, R"({"msgtype":"m.text","body":"x","k":1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PushSender::replyContent(QStringLiteral("@me:example"), QStringLiteral("ok *"), c.extra, c.replyTo,
                                           c.replySender)
                      .dump(),
                  c.content);
    }
}

TEST(PushSenderTest, TransactionIdsAreAnswerTimeAndRandom) {
    SenderRig rig;
    const QString id = rig.sender->transactionId();
    ASSERT_TRUE(id.startsWith(QStringLiteral("answer")));
    ASSERT_TRUE(id.endsWith(QStringLiteral("12345")));
    // Cuts off the 6 letters of "answer" and the 5 digits of 12345. With 16 digits of time the id
    // has 27 characters, and mid(6, 16) leaves just the time.
    const QString micros = id.mid(6, id.size() - 6 - 5);
    bool number = false;
    const qint64 value = micros.toLongLong(&number);
    EXPECT_TRUE(number);
    // Compared with the machine's real time, not the rig's clock, which stands still. The 60
    // seconds leave room for a slow run.
    EXPECT_NEAR(double(value) / 1e6, double(QDateTime::currentSecsSinceEpoch()), 60.0) << "microseconds since the epoch";
    // Built without a random source, so it uses the default one; two ids in a row must still
    // differ.
    PushSender real(session(), rig.http, rig.clock);
    EXPECT_NE(real.transactionId(), real.transactionId());
}

TEST(PushSenderTest, ReadMarksAllNameTheSameEvent) {
    SenderRig rig;
    // Nothing is scripted, so the default 200 {} answers: success here needs no event id, unlike
    // sending a text.
    EXPECT_TRUE(test::run(rig.sender->markRead(QStringLiteral("!r:example"), QStringLiteral("$e"))));
    ASSERT_EQ(rig.http->requests.size(), 1u);
    EXPECT_EQ(rig.http->requests[0].method, QByteArray("POST"));
    EXPECT_EQ(rig.http->requests[0].url.toEncoded(),
              QByteArray("https://chat.example/_matrix/client/v3/rooms/%21r%3Aexample/read_markers"));
    EXPECT_EQ(rig.http->body(0).dump(), R"({"m.fully_read":"$e","m.read":"$e","m.read.private":"$e"})");
    // A retry after the 400 would get the default 200 and turn the result true, so false also
    // shows that there was none.
    rig.http->answers = {{400, "{}"}};
    EXPECT_FALSE(test::run(rig.sender->markRead(QStringLiteral("!r:example"), QStringLiteral("$e"))));
}

// ---- answers of a background worker

struct AnswersRig {
    SenderRig sender;
    PushRooms rooms;
    std::unique_ptr<SessionAnswers> answers;

    AnswersRig() {
        PushRoom agent;
        agent.title = QStringLiteral("Agent");
        agent.direct = true;
        agent.partner = QStringLiteral("@vantor=agent:example");
        PushRoom anna;
        anna.title = QStringLiteral("Anna");
        anna.direct = true;
        anna.partner = QStringLiteral("@anna:example");
        // Filled before SessionAnswers is built, since the constructor is given the rooms.
        rooms = {{QStringLiteral("!agent:example"), agent}, {QStringLiteral("!anna:example"), anna}};
        answers = std::make_unique<SessionAnswers>(sender.sender, rooms, QStringLiteral("ru"),
                                                   QStringLiteral("@vantor=agent:example"), sender.clock);
    }
    ScriptedHttp& http() { return *sender.http; }
};

// The event id from the first response has to travel into the second request: "$mine" comes back
// from the send and is then marked read. The second request is answered by the default 200.
TEST(SessionAnswersTest, AReplyWithoutANotifiedMessageMarksItsOwnMessageRead) {
    AnswersRig rig;
    rig.http().answers = {{200, R"({"event_id":"$mine"})"}};
    EXPECT_TRUE(test::run(rig.answers->reply(QStringLiteral("!anna:example"), QStringLiteral("hi"), std::nullopt)));
    ASSERT_EQ(rig.http().requests.size(), 2u);
    EXPECT_EQ(rig.http().body(0).dump(), R"({"body":"hi","msgtype":"m.text"})") << "no relation, no mention";
    EXPECT_EQ(rig.http().body(1)["m.read"], "$mine");
}

TEST(SessionAnswersTest, AReplyToTheNewestMessage) {
    AnswersRig rig;
    rig.http().answers = {{200, R"({"event_id":"$mine"})"}};
    const NewestMessage newest{QStringLiteral("$theirs"), QStringLiteral("@anna:example")};
    EXPECT_TRUE(test::run(rig.answers->reply(QStringLiteral("!anna:example"), QStringLiteral("hi"), newest)));
    ASSERT_EQ(rig.http().requests.size(), 2u);
    const nlohmann::json sent = rig.http().body(0);
    EXPECT_EQ(sent["m.relates_to"]["m.in_reply_to"]["event_id"], "$theirs");
    EXPECT_EQ(sent["m.mentions"]["user_ids"], nlohmann::json::array({"@anna:example"}));
    EXPECT_FALSE(sent.contains("com.vantor.client"));
    // The mark names the message that was answered, not "$mine", although the send returned that
    // id.
    EXPECT_EQ(rig.http().body(1)["m.fully_read"], "$theirs");
}

TEST(SessionAnswersTest, TheAssistantsChatGetsTheClientKey) {
    AnswersRig rig;
    rig.http().answers = {{200, R"({"event_id":"$mine"})"}};
    EXPECT_TRUE(test::run(rig.answers->reply(QStringLiteral("!agent:example"), QStringLiteral("hi"), std::nullopt)));
    // The language is the one given to SessionAnswers, and the time is the rig clock's: 05:06:07
    // with an offset of 3 * 3600 seconds becomes "05:06:07+03:00".
    EXPECT_EQ(rig.http().body(0)["com.vantor.client"].dump(), R"({"lang":"ru","local_time":"2026-03-04T05:06:07+03:00"})");
}

TEST(SessionAnswersTest, ARefusedReplyAnswersFalseAndMarksNothing) {
    AnswersRig rig;
    rig.http().answers = {{403, "{}"}};
    EXPECT_FALSE(test::run(rig.answers->reply(QStringLiteral("!anna:example"), QStringLiteral("hi"),
                                              NewestMessage{QStringLiteral("$e"), QStringLiteral("@anna:example")})));
    EXPECT_EQ(rig.http().requests.size(), 1u) << "one request, and no read mark";
}

TEST(SessionAnswersTest, ReadMarksOnlyAKnownMessage) {
    AnswersRig rig;
    test::run(rig.answers->read(QStringLiteral("!anna:example"), std::nullopt));
    EXPECT_TRUE(rig.http().requests.empty());
    // The sender is left empty here: marking needs only the event id.
    test::run(rig.answers->read(QStringLiteral("!anna:example"), NewestMessage{QStringLiteral("$e"), {}}));
    ASSERT_EQ(rig.http().requests.size(), 1u);
    EXPECT_EQ(rig.http().body(0).dump(), R"({"m.fully_read":"$e","m.read":"$e","m.read.private":"$e"})");
}

TEST(PushClientContentTest, OffsetsAreWrittenAsHoursAndMinutes) {
    const QDate day(2026, 1, 2);
    const QTime time(3, 4, 5);
    // A zero offset is written as +00:00, not as Z.
    EXPECT_EQ(pushClientContent(QStringLiteral("en"), QDateTime(day, time, QTimeZone(0)))["com.vantor.client"]["local_time"],
              "2026-01-02T03:04:05+00:00");
    // The offset is -19800 seconds. The sign belongs to hours and minutes together, giving -05:30;
    // rounding the hours down first would give -06:30.
    EXPECT_EQ(pushClientContent(QStringLiteral("en"), QDateTime(day, time, QTimeZone(-(5 * 3600 + 1800))))
                  ["com.vantor.client"]["local_time"],
              "2026-01-02T03:04:05-05:30");
}

} // namespace tolm::push_sender_test
