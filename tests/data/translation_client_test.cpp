// The translation and transcription clients against a scripted server: the
// public endpoint first and without credentials, the service's route after
// it, the status tables, the caches and a new token emptying them.

#include "fake_http_client.h"
#include "wait.h"

#include "data/transcription_client.h"
#include "data/translation_client.h"
#include "support/failure_of.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using mx::test::FakeHttpClient;
using mx::test::wait;
using nlohmann::json;
using namespace std::chrono_literals;

// The two bases use different hosts, so a test can tell from a request's URL which endpoint was
// asked. The client adds its route to this base, so the service paths below must stay equal to
// /api/v1 plus the route, or the scripted answers no longer match.
const QUrl kSpeechApi(QStringLiteral("https://chat.test/api/v1"));
const QUrl kSpeechPublic(QStringLiteral("https://public.test/translate_a/single"));
const QString kPublicPath = QStringLiteral("/translate_a/single");
const QString kTranslatePath = QStringLiteral("/api/v1/translate");
const QString kTranscribePath = QStringLiteral("/api/v1/transcribe");

// Builds an answer that carries a JSON document even for error statuses. An answer with a truly
// empty body has to be made by hand, as the translation table does.
mx::HttpResponse speechAnswer(int status, json body, mx::HttpHeaders headers = {}) {
    return {status, QByteArray::fromStdString(body.dump()), std::move(headers)};
}

// Both clients share one fake server and read the token through a callback, so a test that assigns
// token changes what the next call sees without rebuilding a client. The request log is shared as
// well, so counts cover both clients.
class SpeechClientsTest : public ::testing::Test {
protected:
    // Declared before the clients because members are initialised in this order and both clients
    // are handed this pointer.
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    // Two values mean signed out, no value and an empty string;
    // SizesAndSignInAreCheckedBeforeAnyRequest tries both.
    std::optional<QString> token = QStringLiteral("tok-SECRET");
    TranslationClient translation{[this] { return token; }, http, kSpeechApi, kSpeechPublic};
    TranscriptionClient transcription{[this] { return token; }, http, kSpeechApi};

    // The public endpoint gives nothing, so the service's route is asked.
    void publicSilent() { http->onJson("GET", kPublicPath, json::object(), 200); }
};

TEST_F(SpeechClientsTest, ThePublicEndpointIsAskedFirstWithoutCredentials) {
    // Only parts whose trans is a string count, and they are joined with nothing between them:
    // "Hallo ", "Welt" and "!" give "Hallo Welt!", while the number 5 and the part with only orig
    // are passed over.
    http->onceJson("GET", kPublicPath,
                   {{"sentences", json::array({{{"trans", "Hallo "}}, {{"trans", 5}}, {{"orig", "x"}},
                                               {{"trans", "Welt"}}, {{"trans", "!"}}})},
                    {"src", "en"}});
    // The ampersand, spaces and plus would each damage a query that was put together without
    // escaping: the ampersand would end the q value early, and a form decoder reads a bare plus as
    // a space.
    const Translation t = wait(translation.translate(QStringLiteral("Hello & world+1"), QStringLiteral("de")));
    EXPECT_EQ(t, (Translation{QStringLiteral("Hallo Welt!"), QStringLiteral("de"), QStringLiteral("en")}));
    ASSERT_EQ(http->requests.size(), 1u);
    const mx::HttpRequest& sent = http->requests[0];
    EXPECT_TRUE(sent.header("Authorization").isEmpty()) << "the public endpoint never gets the token";
    EXPECT_TRUE(sent.header("Cookie").isEmpty());
    EXPECT_TRUE(sent.header("User-Agent").startsWith("Mozilla/5.0 (Linux; Android 14)"));
    EXPECT_EQ(sent.header("Accept"), QByteArray("application/json"));
    EXPECT_EQ(sent.url.host(), QStringLiteral("public.test"));
    const QUrlQuery query(sent.url);
    QStringList keys;
    for (const auto& [key, value] : query.queryItems()) keys << key;
    // The list comparison also fixes the order of the parameters, so adding or moving one in the
    // client fails here.
    EXPECT_EQ(keys, (QStringList{"client", "sl", "tl", "dt", "dj", "source", "q"}));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("tl")), QStringLiteral("de"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("Hello & world+1"));
    EXPECT_TRUE(sent.url.query(QUrl::FullyEncoded).contains(QStringLiteral("%2B1"))) << "a plus stays a plus";
    // The public step gets half the 20 seconds the service's route gets, since a slow answer here
    // still has the service to fall back on.
    EXPECT_EQ(sent.deadline, std::chrono::milliseconds(10s));
}

TEST_F(SpeechClientsTest, AnEmptyOrFailedPublicAnswerLeadsOnToTheService) {
    struct Case {
        const char* name;
        std::function<void()> script;
    };
    // Each script spoils the public answer in one way. The 429 case carries a usable sentence on
    // purpose, so the status alone must rule it out; the others fail on the transport or on the
    // content.
    const std::vector<Case> cases = {
        {"timeout", [&] { http->onceError("GET", kPublicPath, mx::MatrixException::network("Request timed out")); }},
        {"429", [&] { http->onceJson("GET", kPublicPath, {{"sentences", json::array({{{"trans", "x"}}})}}, 429); }},
        {"no sentences", [&] { http->onceJson("GET", kPublicPath, {{"src", "en"}}); }},
        {"sentences not a list", [&] { http->onceJson("GET", kPublicPath, {{"sentences", "Hallo"}}); }},
        {"empty parts", [&] { http->onceJson("GET", kPublicPath, {{"sentences", json::array({{{"trans", ""}}})}}); }},
        {"not json", [&] {
             http->once("GET", kPublicPath, [](const mx::HttpRequest&) { return mx::HttpResponse{200, "<html>", {}}; });
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        c.script();
        // A new text each round, "text 1", "text 2" and so on, because the previous round's
        // translation is cached and a repeated text would reach neither endpoint.
        const QString text = QStringLiteral("text %1").arg(++n);
        http->onceJson("POST", kTranslatePath, {{"text", "Übersetzt"}, {"from", ""}});
        const Translation t = wait(translation.translate(text, QStringLiteral("de")));
        // The service's empty from must come out as no source language; QString compares an empty
        // and a null string as equal, so either form passes.
        EXPECT_EQ(t, (Translation{QStringLiteral("Übersetzt"), QStringLiteral("de"), QString()})) << c.name;
        const auto posts = http->requestsTo("POST", kTranslatePath);
        // The log grows over the whole test: round three must show three posts, and the last one
        // belongs to the current round. A missing or repeated service request breaks the count.
        ASSERT_EQ(posts.size(), std::size_t(n)) << c.name;
        EXPECT_EQ(posts.back().header("Authorization"), QByteArray("Bearer tok-SECRET")) << c.name;
        EXPECT_EQ(posts.back().header("Content-Type"), QByteArray("application/json; charset=utf-8")) << c.name;
        EXPECT_EQ(json::parse(posts.back().body.toStdString()), (json{{"text", text.toStdString()}, {"to", "de"}}))
            << c.name;
        EXPECT_EQ(posts.back().deadline, std::chrono::milliseconds(20s)) << c.name;
    }
}

TEST_F(SpeechClientsTest, TheTranslationRoutesRefusalsByItsTable) {
    // With the public answer empty, each call below falls through to the scripted POST, so the
    // errors seen are the service's own.
    publicSilent();
    struct Case {
        const char* name;
        int status;
        // No value sends an empty body, which differs from an empty JSON object: the first cannot
        // be parsed at all.
        std::optional<json> body;
        mx::HttpHeaders headers;
        ChatError error;
        QString message;
        std::optional<std::chrono::milliseconds> retryAfter;
    };
    // The message ends with the body's error field, or "null" where there is none. A 200 without a
    // usable text reports "body" instead of a status, and a 202 fails even though it holds a text.
    // Retry-After counts only as a positive number of seconds: "30" gives 30s, while "0" and a
    // date give no delay.
    const std::vector<Case> cases = {
        {"unauthorised", 401, json{{"error", "who"}}, {}, ChatError::notAllowed, "translate: HTTP 401 who", {}},
        {"forbidden", 403, json::object(), {}, ChatError::notAllowed, "translate: HTTP 403 null", {}},
        {"limited", 429, json::object(), {{"Retry-After", "30"}}, ChatError::rateLimited, "translate: HTTP 429 null", 30s},
        {"limited now", 429, json::object(), {{"Retry-After", "0"}}, ChatError::rateLimited, "translate: HTTP 429 null", {}},
        {"limited by date", 429, json::object(), {{"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT"}},
         ChatError::rateLimited, "translate: HTTP 429 null", {}},
        {"fault", 500, json{{"error", "engine down"}}, {}, ChatError::translationFailed,
         "translate: HTTP 500 engine down", {}},
        {"fault without body", 500, std::nullopt, {}, ChatError::translationFailed, "translate: HTTP 500 null", {}},
        {"accepted is no success", 202, json{{"text", "x"}}, {}, ChatError::translationFailed,
         "translate: HTTP 202 null", {}},
        {"empty text", 200, json{{"text", ""}}, {}, ChatError::translationFailed, "translate: body", {}},
        {"text not a string", 200, json{{"text", 3}}, {}, ChatError::translationFailed, "translate: body", {}},
        {"no body", 200, std::nullopt, {}, ChatError::translationFailed, "translate: body", {}},
    };
    // The same text and language are used in every round, which works only because failures are
    // not cached; a kept result would leave the next scripted answer unused.
    for (const auto& c : cases) {
        // The case is captured by copy, so the handler does not depend on the loop variable when
        // the request arrives.
        http->once("POST", kTranslatePath, [c](const mx::HttpRequest&) {
            return mx::HttpResponse{c.status, c.body ? QByteArray::fromStdString(c.body->dump()) : QByteArray(),
                                    c.headers};
        });
        const ChatException e = failureOf(translation.translate(QStringLiteral("Hello"), QStringLiteral("de")));
        EXPECT_EQ(e.error(), c.error) << c.name;
        EXPECT_EQ(e.message(), std::optional<QString>(c.message)) << c.name;
        EXPECT_EQ(e.retryAfter(), c.retryAfter) << c.name;
    }
    // A timeout is reported by the fixed word "timeout", whereas another transport failure, as in
    // the next step, keeps its own text after the prefix.
    http->onceError("POST", kTranslatePath, mx::MatrixException::network("Request timed out"));
    EXPECT_EQ(failureOf(translation.translate(QStringLiteral("Hello"), QStringLiteral("de"))).message(),
              std::optional<QString>(QStringLiteral("translate: timeout")));
    http->onceError("POST", kTranslatePath, mx::MatrixException::network("Connection refused"));
    const ChatException cut = failureOf(translation.translate(QStringLiteral("Hello"), QStringLiteral("de")));
    EXPECT_EQ(cut.error(), ChatError::network);
    EXPECT_EQ(cut.message(), std::optional<QString>(QStringLiteral("translate: Connection refused")));
    EXPECT_FALSE(cut.message()->contains(QStringLiteral("tok-SECRET")));
}

TEST_F(SpeechClientsTest, SizesAndSignInAreCheckedBeforeAnyRequest) {
    struct Case {
        const char* name;
        QString text;
        bool accepted;
    };
    // Length is counted in UTF-16 units and the limit is inclusive: 4000 passes and 4001 is
    // refused. Text made only of white space is refused like empty text.
    const std::vector<Case> cases = {
        {"4000 units", QString(4000, u'a'), true},
        {"4001 units", QString(4001, u'a'), false},
        {"blanks", QStringLiteral("  \n\t "), false},
        {"empty", QString(), false},
    };
    http->onJson("GET", kPublicPath, {{"sentences", json::array({{{"trans", "ok"}}})}});
    for (const auto& c : cases) {
        // Taken afresh each round, because the accepted case does send a request and raises the
        // total.
        const std::size_t before = http->requests.size();
        if (c.accepted) {
            EXPECT_EQ(wait(translation.translate(c.text, QStringLiteral("en"))).text, QStringLiteral("ok")) << c.name;
        } else {
            const ChatException e = failureOf(translation.translate(c.text, QStringLiteral("en")));
            EXPECT_EQ(e.error(), ChatError::translationFailed) << c.name;
            EXPECT_EQ(e.message(), std::optional<QString>(QStringLiteral("translate: size"))) << c.name;
            EXPECT_EQ(http->requests.size(), before) << c.name;
        }
    }
    // The public endpoint is still scripted to answer "ok" and needs no credentials, so these
    // calls would succeed if the client looked at the token only before the service's route.
    token.reset();
    EXPECT_EQ(failureOf(translation.translate(QStringLiteral("Hi"), QStringLiteral("en"))).error(),
              ChatError::signInRejected);
    EXPECT_EQ(failureOf(transcription.transcribe(QStringLiteral("mxc://hs.test/a"))).error(), ChatError::signInRejected);
    token = QString();
    EXPECT_EQ(failureOf(translation.translate(QStringLiteral("Hi"), QStringLiteral("en"))).error(),
              ChatError::signInRejected);
}

TEST_F(SpeechClientsTest, TranslationsAreKeptPerTextAndLanguageUntilTheTokenChanges) {
    // This answer serves repeated requests, so only the request count can show whether a result
    // came from the cache.
    http->onJson("GET", kPublicPath, {{"sentences", json::array({{{"trans", "Hallo"}}})}, {"src", "en"}});
    const Translation first = wait(translation.translate(QStringLiteral("Hello"), QStringLiteral("de")));
    EXPECT_EQ(wait(translation.translate(QStringLiteral("Hello"), QStringLiteral("de"))), first);
    EXPECT_EQ(http->requests.size(), 1u) << "the same text and language cost no request";
    wait(translation.translate(QStringLiteral("Hello"), QStringLiteral("fr")));
    EXPECT_EQ(http->requests.size(), 2u) << "another language is another entry";
    token = QStringLiteral("tok-OTHER");
    // The same text and language as the first call, which would still be a cache hit had the token
    // not changed.
    wait(translation.translate(QStringLiteral("Hello"), QStringLiteral("de")));
    EXPECT_EQ(http->requests.size(), 3u) << "a new token empties the cache";
}

// A token change while a request is under way must not let the old answer enter the cache that
// belongs to the new token.
TEST_F(SpeechClientsTest, AnAnswerAskedUnderAnOlderTokenIsNotKept) {
    publicSilent();
    http->onJson("POST", kTranslatePath, {{"text", "Hallo"}});
    http->hold("POST", kTranslatePath);
    auto asking = translation.translate(QStringLiteral("Hello"), QStringLiteral("de"));
    // The request has to be at the server before the token changes; otherwise it might already be
    // sent under the new token and the test would prove nothing.
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount() == 1; }));
    token = QStringLiteral("tok-OTHER");
    // The hold is lifted before the waiting answer is released, so that the second translation
    // further down is answered without another release.
    http->unhold("POST", kTranslatePath);
    http->release();
    // The caller who asked still gets the answer; only keeping it is refused.
    EXPECT_EQ(wait(std::move(asking)).text, QStringLiteral("Hallo"));
    wait(translation.translate(QStringLiteral("Hello"), QStringLiteral("de")));
    // Two posts for the same text and language show that the first answer was not reused.
    EXPECT_EQ(http->requestsTo("POST", kTranslatePath).size(), 2u);
}

TEST_F(SpeechClientsTest, ThePublicStepIsSkippedWithoutASafeAddress) {
    // An empty address and a plain http one are both passed over without an error, and the service
    // answers instead.
    for (const QUrl& address : {QUrl(), QUrl(QStringLiteral("http://public.test/translate_a/single"))}) {
        // A new client per address starts with an empty cache, so the same text asks the service
        // again; the two posts are the total checked at the end.
        TranslationClient client{[this] { return token; }, http, kSpeechApi, address};
        http->onceJson("POST", kTranslatePath, {{"text", "Hallo"}});
        EXPECT_EQ(wait(client.translate(QStringLiteral("Hello"), QStringLiteral("de"))).text, QStringLiteral("Hallo"));
    }
    EXPECT_TRUE(http->requestsTo("GET", kPublicPath).empty()) << "message text never goes out in the clear";
    // With no public address and a plain http service neither step may run, so the call fails as a
    // network error and the count stays at the loop's two.
    TranslationClient plain{[this] { return token; }, http, QUrl(QStringLiteral("http://chat.test/api/v1")), {}};
    const ChatException e = failureOf(plain.translate(QStringLiteral("Hello"), QStringLiteral("de")));
    EXPECT_EQ(e.error(), ChatError::network);
    EXPECT_EQ(http->requests.size(), 2u) << "the token never goes to a plain http address";
}

// The status decides whether a transcript is final: 202 marks a partial one, which is not cached,
// and 200 a final one, which is.
TEST_F(SpeechClientsTest, PartialTranscriptsAreAskedAgainAndFinalOnesKept) {
    const QString media = QStringLiteral("mxc://hs.test/voice");
    http->onceJson("POST", kTranscribePath, {{"text", "Hel"}}, 202);
    http->onceJson("POST", kTranscribePath, {{"text", "Hello there"}}, 200);
    EXPECT_EQ(wait(transcription.transcribe(media)), (Transcription{QStringLiteral("Hel"), false}));
    EXPECT_EQ(wait(transcription.transcribe(media)), (Transcription{QStringLiteral("Hello there"), true}));
    // Both scripted answers are used up by now, so this result has to come from the cache.
    EXPECT_EQ(wait(transcription.transcribe(media)), (Transcription{QStringLiteral("Hello there"), true}));
    const auto posts = http->requestsTo("POST", kTranscribePath);
    ASSERT_EQ(posts.size(), 2u) << "a final transcript costs no further request";
    EXPECT_EQ(json::parse(posts[0].body.toStdString()), (json{{"media", "mxc://hs.test/voice"}}));
    EXPECT_EQ(posts[0].header("Authorization"), QByteArray("Bearer tok-SECRET"));
    EXPECT_EQ(posts[0].deadline, std::chrono::milliseconds(45s));
    token = QStringLiteral("tok-OTHER");
    // Silence can be a valid recording, so an empty text with 200 succeeds here, while the
    // translation client treats an empty text as a failure.
    http->onceJson("POST", kTranscribePath, {{"text", ""}}, 200);
    EXPECT_EQ(wait(transcription.transcribe(media)), (Transcription{QString(), true}))
        << "a new token asks again; an empty final text is a transcript";
}

TEST_F(SpeechClientsTest, TheTranscriptionRoutesRefusalsByItsTable) {
    struct Case {
        const char* name;
        int status;
        json body;
        mx::HttpHeaders headers;
        ChatError error;
        QString message;
        std::optional<std::chrono::milliseconds> retryAfter;
    };
    // A 503 is split by its error field: "busy" counts as rate limiting and keeps the 5s delay,
    // "down" is a plain failure. The lower-case retry-after shows that header names match in any
    // case. A success status without a string text fails too, and its message names the status
    // where the translation client says "body".
    const std::vector<Case> cases = {
        {"unauthorised", 401, json::object(), {}, ChatError::notAllowed, "transcribe: HTTP 401 null", {}},
        {"forbidden", 403, {{"error", "no"}}, {}, ChatError::notAllowed, "transcribe: HTTP 403 no", {}},
        {"too long", 413, json::object(), {}, ChatError::transcriptionTooLong, "transcribe: HTTP 413 null", {}},
        {"limited", 429, json::object(), {{"retry-after", "12"}}, ChatError::rateLimited, "transcribe: HTTP 429 null", 12s},
        {"busy", 503, {{"error", "busy"}}, {{"Retry-After", "5"}}, ChatError::rateLimited, "transcribe: HTTP 503 busy", 5s},
        {"down", 503, {{"error", "down"}}, {}, ChatError::transcriptionFailed, "transcribe: HTTP 503 down", {}},
        {"fault", 500, json::object(), {}, ChatError::transcriptionFailed, "transcribe: HTTP 500 null", {}},
        {"final without text", 200, {{"txt", "x"}}, {}, ChatError::transcriptionFailed, "transcribe: HTTP 200 null", {}},
        {"partial text not a string", 202, {{"text", 1}}, {}, ChatError::transcriptionFailed,
         "transcribe: HTTP 202 null", {}},
    };
    for (const auto& c : cases) {
        http->once("POST", kTranscribePath, [c](const mx::HttpRequest&) { return speechAnswer(c.status, c.body, c.headers); });
        // One media address serves every round, so a failure must not be remembered for it.
        const ChatException e = failureOf(transcription.transcribe(QStringLiteral("mxc://hs.test/v")));
        EXPECT_EQ(e.error(), c.error) << c.name;
        EXPECT_EQ(e.message(), std::optional<QString>(c.message)) << c.name;
        EXPECT_EQ(e.retryAfter(), c.retryAfter) << c.name;
    }
    http->onceError("POST", kTranscribePath, mx::MatrixException::network("Request timed out"));
    EXPECT_EQ(failureOf(transcription.transcribe(QStringLiteral("mxc://hs.test/v"))).message(),
              std::optional<QString>(QStringLiteral("transcribe: timeout")));
}

} // namespace
} // namespace tolm::test
