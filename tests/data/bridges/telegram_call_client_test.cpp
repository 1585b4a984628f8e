/*
 * Checks the Telegram call client and its parsers without a network. The parser and refusal tests
 * feed JSON or error values straight into the functions, while the client tests queue an answer in
 * a fake HTTP client, run the task to its end, then inspect both the result and the recorded
 * request. An answer has to be queued before the call that uses it, and both answers and recorded
 * requests live in the shared fake, so tests that loop over rows must keep one row from affecting
 * the next.
 */
#include "data/bridges/telegram_call_client.h"

#include "fake_http_client.h"
#include "support/failure_of.h"
#include "support/run_task.h"

#include <QUrlQuery>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace tolm {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// The fixture's bridge address has no path of its own, so these are the complete paths the fake
// matches.
const QString kCallEvents = QStringLiteral("/vantor/calls/events");
// The call id is part of the path, so this answer is reached only by calls made for id 77.
const QString kCallReceived = QStringLiteral("/vantor/calls/77/received");

// GoogleTest builds a new fixture for each test, so queued answers and recorded requests never
// pass from one test to another, only between steps of the same test.
class TelegramCallClientTest : public ::testing::Test {
protected:
    // Returns the pairs in the order they stand in the URL, so comparing the result pins parameter
    // order as well as content. Full decoding lets a value such as @me:hs.test be compared as
    // plain text, however it was escaped.
    static std::vector<std::pair<QString, QString>> queryOf(const mx::HttpRequest& r) {
        std::vector<std::pair<QString, QString>> out;
        for (const auto& [k, v] : QUrlQuery(r.url).queryItems(QUrl::FullyDecoded)) out.emplace_back(k, v);
        return out;
    }
    // An empty body becomes JSON null, because parsing an empty string would throw.
    static Json bodyOf(const mx::HttpRequest& r) { return r.body.isEmpty() ? Json() : Json::parse(r.body.toStdString()); }
    // HTTP header names ignore case, so the lookup does too. The first match wins, and a missing
    // header gives the same empty array as an empty value.
    static QByteArray headerOf(const mx::HttpRequest& r, const QByteArray& name) {
        for (const auto& [k, v] : r.headers)
            if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
        return {};
    }
    // Builds one item of the events list. Passing Json() as the hash keeps the access_hash key but
    // makes its value null.
    static Json update(int seq, const char* id, const char* state, Json hash = 555) {
        return {{"seq", seq}, {"login_id", "42"}, {"call", {{"id", id}, {"state", state}, {"access_hash", hash}}}};
    }

    // Must stay declared before the client: members are initialised in declaration order, and the
    // client is constructed with this pointer.
    std::shared_ptr<mx::test::FakeHttpClient> http = std::make_shared<mx::test::FakeHttpClient>();
    TelegramCallClient client{[] { return std::optional<QString>(QStringLiteral("tok")); },
                              [] { return QStringLiteral("@me:hs.test"); }, http,
                              QUrl(QStringLiteral("https://bridge.test"))};
};

TEST(TelegramCallParsersTest, IntsAndBytes) {
    // A number may come as a JSON integer or as text, but the text must be numeric to its end, and
    // a fraction is rejected rather than cut to 1.
    EXPECT_EQ(telegramInt(Json(12)), 12);
    EXPECT_EQ(telegramInt(Json("-34")), -34);
    EXPECT_FALSE(telegramInt(Json("3x")));
    EXPECT_FALSE(telegramInt(Json(1.5)));
    EXPECT_FALSE(telegramInt(Json::array()));
    // Padding may be missing: A and Q stand for the bits 000000 and 010000, whose first eight make
    // the byte 1. The next check covers the URL-safe alphabet, where - and _ take the places of +
    // and /.
    EXPECT_EQ(telegramBytes(Json("AQ")), QByteArray(1, '\x01'));
    EXPECT_EQ(telegramBytes(Json("-_8")), QByteArray::fromBase64("+/8="));
    // Empty text counts as no value, not as an empty byte array, just like text outside the
    // alphabet or a value that is not text.
    EXPECT_FALSE(telegramBytes(Json("")));
    EXPECT_FALSE(telegramBytes(Json("!!!")));
    EXPECT_FALSE(telegramBytes(Json(5)));
}

TEST(TelegramCallParsersTest, EventsOfBothKindsAndWhatIsDropped) {
    struct Case {
        const char* what;
        Json value;
        // Empty when the item is to be dropped.
        std::optional<TelegramCallEvent> event;
    };
    const auto up = [](std::int64_t seq, const char* id, TelegramCallState state, std::int64_t hash) {
        return TelegramCallEvent{TelegramCallUpdate{seq, TelegramPhoneCall{QString::fromLatin1(id), hash, state}}};
    };
    // Ids are normalised to text, so 7 becomes "7", and a missing access hash becomes 0. An
    // unknown state does not reject the item at once: the signal is tried next, which is why seq 4
    // survives and seq 5 does not. Unlike the access hash, seq must be a real number, and without
    // it the whole item is dropped.
    const std::vector<Case> cases = {
        {"an update", {{"seq", 1}, {"call", {{"id", 7}, {"state", "requested"}, {"access_hash", "9"}}}},
         up(1, "7", TelegramCallState::requested, 9)},
        {"an id as text, no hash", {{"seq", 2}, {"call", {{"id", "8"}, {"state", "discarded"}, {"reason", "busy"}}}},
         up(2, "8", TelegramCallState::discarded, 0)},
        {"a signal", {{"seq", 3}, {"call_id", "7"}, {"signal", "AQ"}}, TelegramCallEvent{TelegramCallSignal{3}}},
        {"no such state, but a signal",
         {{"seq", 4}, {"call", {{"id", 7}, {"state", "ringing"}}}, {"call_id", 7}, {"signal", "AQ"}},
         TelegramCallEvent{TelegramCallSignal{4}}},
        {"no such state, no signal", {{"seq", 5}, {"call", {{"id", 7}, {"state", "ringing"}}}}, std::nullopt},
        {"a signal that is not base64", {{"seq", 6}, {"call_id", 7}, {"signal", "!"}}, std::nullopt},
        {"no seq", {{"call", {{"id", 7}, {"state", "active"}}}}, std::nullopt},
        {"seq as text", {{"seq", "1"}, {"call", {{"id", 7}, {"state", "active"}}}}, std::nullopt},
        {"not a map", Json::array({1}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TelegramCallEvent::of(c.value), c.event);
    }
}

TEST(TelegramCallParsersTest, StatesReasonsProtocolAndConnections) {
    const std::vector<std::pair<const char*, TelegramCallState>> states = {
        {"waiting", TelegramCallState::waiting},   {"requested", TelegramCallState::requested},
        {"accepted", TelegramCallState::accepted}, {"active", TelegramCallState::active},
        {"discarded", TelegramCallState::discarded}};
    for (const auto& [name, state] : states) EXPECT_EQ(telegramCallStateByName(QString::fromLatin1(name)), state);
    // Names match with exact case; an unknown name gives no value instead of a fallback state.
    EXPECT_FALSE(telegramCallStateByName(QStringLiteral("Requested")));
    const std::vector<std::pair<const char*, TelegramDiscardReason>> reasons = {
        {"missed", TelegramDiscardReason::missed}, {"disconnect", TelegramDiscardReason::disconnect},
        {"hangup", TelegramDiscardReason::hangup}, {"busy", TelegramDiscardReason::busy}};
    for (const auto& [name, reason] : reasons)
        EXPECT_EQ(telegramDiscardReasonByName(QString::fromLatin1(name)), reason);
    EXPECT_FALSE(telegramDiscardReasonByName(QStringLiteral("declined")));

    // A field of the wrong type falls back instead of failing the whole object: the number 1 is
    // not taken as true, "92" is not read as a number and becomes 0, and the 5 among the versions
    // is skipped. Only a value that is not an object is refused, as checked below.
    const auto protocol = TelegramCallProtocol::of(
        {{"udp_p2p", true}, {"udp_reflector", 1}, {"min_layer", 65}, {"max_layer", "92"},
         {"library_versions", {"4.0.0", 5, "2.7.7"}}});
    ASSERT_TRUE(protocol);
    // Comparing the dumped text also pins the key order, which a plain nlohmann::json object would
    // have sorted by name.
    EXPECT_EQ(protocol->toJson().dump(),
              R"({"udp_p2p":true,"udp_reflector":false,"min_layer":65,"max_layer":0,"library_versions":["4.0.0","2.7.7"]})");
    EXPECT_FALSE(TelegramCallProtocol::of(Json("x")));
    // An id and a numeric port are enough. Here a port given as text refuses the whole connection
    // instead of falling back to 0.
    EXPECT_TRUE(TelegramCallConnection::of({{"id", "5"}, {"port", 443}}));
    EXPECT_FALSE(TelegramCallConnection::of({{"id", "5"}, {"port", "443"}}));
}

TEST(TelegramCallExceptionTest, RefusalsMapByTheFirstMatchingRow) {
    struct Case {
        int status;
        const char* errcode;
        // Null means the refusal body has no tg_error key at all.
        const char* tgError;
        ChatError error;
        // The status is followed by a space even when the errcode is empty, so the trailing spaces
        // below are intended.
        const char* message;
    };
    // Order matters. A 405 means no route even with VANTOR.CALL_TAKEN, which under 409 means the
    // call was taken. A 404 means no route only with an empty errcode or M_UNRECOGNIZED; other
    // codes keep their own meaning. For VANTOR.TG_REFUSED the tg_error decides, not the status,
    // and one without its own mapping is appended to the message, so a missing one leaves just a
    // trailing space.
    const std::vector<Case> cases = {
        {404, "", nullptr, ChatError::telegramNoRoute, "telegram: HTTP 404 "},
        {404, "M_UNRECOGNIZED", nullptr, ChatError::telegramNoRoute, "telegram: HTTP 404 M_UNRECOGNIZED"},
        {405, "VANTOR.CALL_TAKEN", nullptr, ChatError::telegramNoRoute, "telegram: HTTP 405 VANTOR.CALL_TAKEN"},
        {501, "", nullptr, ChatError::telegramNoRoute, "telegram: HTTP 501 "},
        {409, "VANTOR.CALL_TAKEN", nullptr, ChatError::telegramCallTaken, "telegram: HTTP 409 VANTOR.CALL_TAKEN"},
        {404, "VANTOR.NOT_A_CALL", nullptr, ChatError::telegramCallFailed, "telegram: HTTP 404 VANTOR.NOT_A_CALL"},
        {400, "VANTOR.NOT_CALLABLE", nullptr, ChatError::telegramCallFailed, "telegram: HTTP 400 VANTOR.NOT_CALLABLE"},
        {403, "VANTOR.NO_RIGHT", nullptr, ChatError::telegramCallPrivacy, "telegram: HTTP 403 VANTOR.NO_RIGHT"},
        {400, "VANTOR.TG_REFUSED", "PARTICIPANT_VERSION_OUTDATED", ChatError::telegramCallPeerOutdated,
         "telegram: HTTP 400 VANTOR.TG_REFUSED"},
        {409, "VANTOR.TG_REFUSED", "USER_IS_BLOCKED", ChatError::telegramCallPrivacy,
         "telegram: HTTP 409 VANTOR.TG_REFUSED"},
        {400, "VANTOR.TG_REFUSED", "CALL_ALREADY_DECLINED", ChatError::telegramCallTaken,
         "telegram: HTTP 400 VANTOR.TG_REFUSED"},
        {400, "VANTOR.TG_REFUSED", "CALL_PEER_INVALID", ChatError::telegramCallFailed,
         "telegram: HTTP 400 VANTOR.TG_REFUSED"},
        {500, "VANTOR.TG_REFUSED", "SOMETHING_NEW", ChatError::telegramCallFailed,
         "telegram: HTTP 500 VANTOR.TG_REFUSED SOMETHING_NEW"},
        {400, "VANTOR.TG_REFUSED", nullptr, ChatError::telegramCallFailed, "telegram: HTTP 400 VANTOR.TG_REFUSED "},
        {429, "", nullptr, ChatError::telegramFlood, "telegram: HTTP 429 "},
        {401, "M_UNKNOWN_TOKEN", nullptr, ChatError::signInRejected, "telegram: HTTP 401 M_UNKNOWN_TOKEN"},
        {404, "VANTOR.NOT_LOGGED_IN", nullptr, ChatError::telegramNoAccount, "telegram: HTTP 404 VANTOR.NOT_LOGGED_IN"},
        {400, "M_BAD_JSON", nullptr, ChatError::telegramCallFailed, "telegram: HTTP 400 M_BAD_JSON"},
        {418, "", nullptr, ChatError::unknown, "telegram: HTTP 418 "},
        {502, "", nullptr, ChatError::telegramUnavailable, "telegram: HTTP 502 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.errcode);
        BridgeRefused refusal;
        refusal.status = c.status;
        refusal.errcode = QString::fromLatin1(c.errcode);
        // Set only when present, since a null char pointer cannot be turned into a JSON string.
        if (c.tgError) refusal.body["tg_error"] = c.tgError;
        const ChatException e = telegramCallException(refusal);
        EXPECT_EQ(e.error(), c.error);
        EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        // No row sets retry_after_ms, so even the 429 has no wait to report.
        EXPECT_FALSE(e.retryAfter());
    }
}

TEST(TelegramCallExceptionTest, AFloodCarriesAPositiveWait) {
    // Only a positive JSON number becomes a wait. Zero, a negative number and the text "1500" all
    // leave it empty, although telegramInt accepts numeric text elsewhere.
    const std::vector<std::pair<Json, std::optional<std::chrono::milliseconds>>> cases = {
        {1500, 1500ms}, {0, std::nullopt}, {-3, std::nullopt}, {"1500", std::nullopt}};
    for (const auto& [wait, expected] : cases) {
        BridgeRefused refusal;
        refusal.status = 429;
        refusal.body["retry_after_ms"] = wait;
        EXPECT_EQ(telegramCallException(refusal).retryAfter(), expected) << wait.dump();
    }
}

TEST_F(TelegramCallClientTest, EventsAreLongPolledAndTheirSeqIsTheLargerOne) {
    struct Case {
        const char* what;
        Json answer;
        std::size_t count;
        std::int64_t seq;
    };
    // The resulting seq is the larger of the answer's own and those of the events kept: 5 and 7
    // give 7, 5 and 3 give 5. The item holding only seq 9 has neither call nor signal, so it is
    // dropped and does not raise the result above 2. Malformed answers yield an empty list, not an
    // error.
    const std::vector<Case> cases = {
        {"seq above the last event", {{"events", Json::array({update(5, "1", "active")})}, {"seq", 7}}, 1, 7},
        {"seq below the last event", {{"events", Json::array({update(5, "1", "active")})}, {"seq", 3}}, 1, 5},
        {"neither", Json::object(), 0, 0},
        {"unreadable items skipped", {{"events", Json::array({update(2, "1", "active"), 5, {{"seq", 9}}})}}, 1, 2},
        {"events not a list", {{"events", {{"seq", 1}}}, {"seq", 4}}, 0, 4},
        {"not an object", Json::array({1, 2}), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        http->onceJson("GET", kCallEvents, c.answer);
        const TelegramCallEvents events = test::run(client.events());
        EXPECT_EQ(events.events.size(), c.count);
        EXPECT_EQ(events.seq, c.seq);
        // Requests pile up over the rows, so the last one belongs to this row.
        const auto sent = http->requestsTo("GET", kCallEvents).back();
        // Called without arguments, events() asks from seq 0 and sends no login_id.
        const std::vector<std::pair<QString, QString>> query = {{QStringLiteral("user_id"), QStringLiteral("@me:hs.test")},
                                                                {QStringLiteral("after"), QStringLiteral("0")}};
        EXPECT_EQ(queryOf(sent), query);
        EXPECT_EQ(headerOf(sent, "Authorization"), QByteArray("Bearer tok"));
        // The default deadline for the long poll, longer than the 30 seconds used for received().
        EXPECT_EQ(sent.deadline, 40000ms);
    }
}

TEST_F(TelegramCallClientTest, ReceivedPostsTheHashForTheAccount) {
    http->onceJson("POST", kCallReceived, {{"ok", true}});
    EXPECT_EQ(test::run(client.received(QStringLiteral("77"), 555, QStringLiteral("42"))), Json({{"ok", true}}));
    http->onceJson("POST", kCallReceived, Json::object());
    test::run(client.received(QStringLiteral("77"), -9, std::nullopt));
    const auto sent = http->requestsTo("POST", kCallReceived);
    ASSERT_EQ(sent.size(), 2u);
    // The hash is given as an integer but travels as decimal text, with its sign kept in the
    // second request.
    EXPECT_EQ(bodyOf(sent[0]), Json({{"access_hash", "555"}}));
    EXPECT_EQ(queryOf(sent[0]), (std::vector<std::pair<QString, QString>>{
                                    {QStringLiteral("user_id"), QStringLiteral("@me:hs.test")},
                                    {QStringLiteral("login_id"), QStringLiteral("42")}}));
    EXPECT_EQ(sent[0].deadline, 30000ms);
    EXPECT_EQ(bodyOf(sent[1]), Json({{"access_hash", "-9"}}));
    // Without a login id the parameter is left out entirely, not sent empty; only user_id remains.
    EXPECT_EQ(queryOf(sent[1]).size(), 1u);
}

TEST_F(TelegramCallClientTest, FailuresOfTheRoutes) {
    http->onceJson("GET", kCallEvents, {{"errcode", "M_UNRECOGNIZED"}}, 404);
    EXPECT_EQ(test::failureOf(client.events()).error(), ChatError::telegramNoRoute);
    http->onceJson("POST", kCallReceived, {{"errcode", "VANTOR.TG_REFUSED"}, {"tg_error", "USER_IS_BLOCKED"}}, 409);
    EXPECT_EQ(test::failureOf(client.received(QStringLiteral("77"), 1, std::nullopt)).error(),
              ChatError::telegramCallPrivacy);
    // A failure below HTTP has no status to map, so it is reported as unavailable, with the
    // client's own message in place of the network layer's.
    http->onceError("GET", kCallEvents, mx::MatrixException::network(QStringLiteral("Request timed out")));
    const ChatException timedOut = test::failureOf(client.events());
    EXPECT_EQ(timedOut.error(), ChatError::telegramUnavailable);
    EXPECT_EQ(timedOut.message(), QStringLiteral("telegram: timeout"));
    // A success status with a body that is not JSON. It needs a hand-written response because
    // onceJson can only produce JSON.
    http->once("GET", kCallEvents, [](const mx::HttpRequest&) {
        mx::HttpResponse r;
        r.status = 200;
        r.body = "<html>";
        return r;
    });
    EXPECT_EQ(test::failureOf(client.events()).error(), ChatError::unknown);
}

TEST_F(TelegramCallClientTest, ReceivedIsToldOnlyForTheNewestUpdateStillRequested) {
    struct Case {
        const char* what;
        Json answer;
        bool told;
    };
    // The newest update of the asked call decides. In the second row seq 1 says requested but seq
    // 2 says accepted, so nothing is posted. Signals and updates of other calls are passed over,
    // and a null access hash stops the post as well.
    const std::vector<Case> cases = {
        {"requested", {{"events", Json::array({update(1, "77", "requested")})}}, true},
        {"answered elsewhere since", {{"events", Json::array({update(1, "77", "requested"), update(2, "77", "accepted")})}}, false},
        {"a later signal does not hide it",
         {{"events", Json::array({update(1, "77", "requested"), {{"seq", 2}, {"call_id", 77}, {"signal", "AQ"}}})}}, true},
        {"another call only", {{"events", Json::array({update(1, "78", "requested")})}}, false},
        {"no access hash", {{"events", Json::array({update(1, "77", "requested", Json())})}}, false},
        {"discarded", {{"events", Json::array({update(1, "77", "discarded")})}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that the number of POSTs counted below belongs to this row alone.
        http->requests.clear();
        http->onceJson("GET", kCallEvents, c.answer);
        http->onceJson("POST", kCallReceived, Json::object());
        test::run(telegramCallReceived(client, QStringLiteral("77"), QStringLiteral("42")));
        const auto told = http->requestsTo("POST", kCallReceived);
        ASSERT_EQ(told.size(), c.told ? 1u : 0u);
        // Both steps run under 8 seconds instead of the longer defaults of events() and
        // received().
        EXPECT_EQ(http->requestsTo("GET", kCallEvents).back().deadline, 8000ms);
        if (!told.empty()) {
            EXPECT_EQ(bodyOf(told[0]), Json({{"access_hash", "555"}}));
            EXPECT_EQ(told[0].deadline, 8000ms);
        } else {
            // The unused answer would leak into the next row.
            test::run(client.received(QStringLiteral("77"), 1, std::nullopt));
        }
    }
}

TEST_F(TelegramCallClientTest, ReceivedSwallowsEveryFailure) {
    // The three runs fail in turn at the GET with a status, at the POST, and at the GET with a
    // network error. Completing each time is itself the check.
    http->onceJson("GET", kCallEvents, Json::object(), 502);
    test::run(telegramCallReceived(client, QStringLiteral("77"), std::nullopt));
    http->onceJson("GET", kCallEvents, {{"events", Json::array({update(1, "77", "requested")})}});
    http->onceJson("POST", kCallReceived, {{"errcode", "VANTOR.CALL_TAKEN"}}, 409);
    test::run(telegramCallReceived(client, QStringLiteral("77"), std::nullopt));
    http->onceError("GET", kCallEvents, mx::MatrixException::network(QStringLiteral("Request timed out")));
    test::run(telegramCallReceived(client, QStringLiteral("77"), std::nullopt));
    // Only the second run got past its GET, so a failed lookup never leads to a POST.
    EXPECT_EQ(http->requestsTo("POST", kCallReceived).size(), 1u);
}

TEST(TelegramBridgeUriTest, IsTheBridgePathOnTheChatHost) {
    EXPECT_EQ(telegramBridgeUriOf(QUrl(QStringLiteral("https://chat.test"))),
              QUrl(QStringLiteral("https://chat.test/api/telegram/v3")));
    // A trailing slash on the host must not produce a double slash in the result.
    EXPECT_EQ(telegramBridgeUriOf(QUrl(QStringLiteral("https://chat.test/"))),
              QUrl(QStringLiteral("https://chat.test/api/telegram/v3")));
    // An empty host stays empty rather than becoming a bare path, so callers can still tell that
    // there is no bridge.
    EXPECT_TRUE(telegramBridgeUriOf(QUrl()).isEmpty());
}

TEST(TelegramCallClientReachTest, WithoutABridgeNothingIsSentAndReceivedStillCompletes) {
    auto http = std::make_shared<mx::test::FakeHttpClient>();
    // The token and user id are present, so the empty bridge address is the only thing that can
    // hold the request back.
    TelegramCallClient client([] { return std::optional<QString>(QStringLiteral("tok")); },
                              [] { return QStringLiteral("@me:hs.test"); }, http, QUrl());
    test::run(telegramCallReceived(client, QStringLiteral("77"), std::nullopt));
    // Nothing was recorded, so the call ended before reaching the HTTP client, and
    // telegramCallReceived still finished normally.
    EXPECT_TRUE(http->requests.empty());
}

} // namespace
} // namespace tolm
