/*
 * Drives MatrixApi against a fake HTTP client in memory: a test scripts the server's answer, runs
 * the request to its end, then reads the parsed JSON, the thrown MatrixException or the request as
 * it was recorded. The fixture shares one fake between the test and the API, which lets url,
 * headers and body be looked at after the call. The answer has to be registered before the
 * request, because the coroutine is waited for on the spot. The path tests need no client and
 * check how ApiPath encodes its segments and which ready-made paths it takes.
 */
#include "fake_http_client.h"

#include "matrix_client/api.h"
#include "matrix_client/matrix_error.h"

#include "wait.h"

#include <QCoroTask>
#include <gtest/gtest.h>

using namespace tolm::mx;
using tolm::mx::test::FakeHttpClient;
using nlohmann::json;

namespace {

// Signed in from the start: the constructor sets the home server and a token, so a test of the
// signed-out case has to clear the token itself. http is declared before api because api is built
// from it.
struct ApiFixture : ::testing::Test {
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    MatrixApi api{http};
    ApiFixture() {
        api.setHomeServer(QUrl(QStringLiteral("https://hs.example.org")));
        api.setAccessToken(QStringLiteral("secret-token-123"));
    }
    // Blocks until the coroutine is done and hands back its value. An exception thrown inside the
    // task comes out here, which failure() relies on.
    template <class T>
    T run(QCoro::Task<T> task) { return tolm::mx::test::wait(std::move(task)); }

    // Turns the expected exception into a value whose fields can be compared. An exception of
    // another type is not caught and passes on to the test.
    MatrixException failure(QCoro::Task<json> task) {
        try {
            run(std::move(task));
        } catch (const MatrixException& e) {
            return e;
        }
        // The fatal gtest checks need a void function, so a request that wrongly succeeds is
        // recorded as a failure and the test goes on with a local exception without text.
        ADD_FAILURE() << "no exception";
        return MatrixException::local(QString());
    }
};

} // namespace

TEST(ApiPathTest, SegmentsAreEncodedSoOutsideTextCannotChangeTheEndpoint) {
    const auto p = ApiPath::v3() / "rooms" / QStringLiteral("!a/b?c#d:ex.org") / "state"
                   / QStringLiteral("..") / QStringLiteral("");
    // The slash, question mark and hash of the room id come out as %2F, %3F and %23, so the id
    // stays one segment. Two dots are written as %2E%2E, which leaves no literal step upwards, and
    // the empty last segment still adds its slash.
    EXPECT_EQ(p.encoded(), QStringLiteral("/_matrix/client/v3/rooms/%21a%2Fb%3Fc%23d%3Aex.org/state/%2E%2E/"));
    // The accented letter is encoded by its two UTF-8 bytes, C3 A9. The percent sign becomes %25,
    // so text that looks encoded already is not decoded into something else.
    EXPECT_EQ((ApiPath::v3() / QStringLiteral("é %")).encoded(),
              QStringLiteral("/_matrix/client/v3/%C3%A9%20%25"));
}

TEST(ApiPathTest, RawPathsAreCheckedBeforeUse) {
    struct Case { const char* path; bool ok; };
    // The accepted paths lie under /_matrix/ and may hold valid escapes. The refused ones show the
    // rules one by one: dot segments, plain or as %2e%2e, another prefix, a query, a fragment, a
    // bare space, a broken escape, an empty segment and a full address.
    const Case cases[] = {
        {"/_matrix/client/v3/account/whoami", true},
        {"/_matrix/client/v3/rooms/%21x%3Ay/state", true},
        {"/_matrix/client/v3/../../admin", false},
        {"/_matrix/client/v3/%2e%2e/admin", false},
        {"/_synapse/admin/v1/users", false},
        {"/_matrix/client/v3/sync?since=x", false},
        {"/_matrix/client/v3/a#b", false},
        {"/_matrix/client/v3/a b", false},
        {"/_matrix/client/v3/a%zz", false},
        {"/_matrix/client/v3//x", false},
        {"https://evil.example/_matrix/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApiPath::fromEncoded(QString::fromLatin1(c.path)).has_value(), c.ok) << c.path;
}

TEST_F(ApiFixture, SendsTokenOnlyInTheHeaderAndEncodesTheQuery) {
    http->onJson("PUT", "/_matrix/client/v3/rooms/*", {{"event_id", "$e"}});
    const auto answer = run(api.request("PUT", ApiPath::v3() / "rooms" / QStringLiteral("!r:x") / "send"
                                                   / "m.room.message" / QStringLiteral("t 1"),
                                        {{QStringLiteral("a&b"), QStringLiteral("c=d+é")}},
                                        json{{"body", "hi"}}));
    EXPECT_EQ(answer, (json{{"event_id", "$e"}}));
    ASSERT_EQ(http->requests.size(), 1u);
    const auto& r = http->requests[0];
    EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer secret-token-123"));
    EXPECT_EQ(r.header("Content-Type"), QByteArray("application/json"));
    // An unencoded & in the name would start a second parameter, and a bare + is often read as a
    // space, so they must come out as %26 and %2B.
    EXPECT_EQ(r.url.toEncoded(),
              QByteArray("https://hs.example.org/_matrix/client/v3/rooms/%21r%3Ax/send/m.room.message/t%201"
                         "?a%26b=c%3Dd%2B%C3%A9"));
    // Addresses tend to end up in logs, so the token may not be part of one.
    EXPECT_FALSE(r.url.toEncoded().contains("secret"));
    EXPECT_EQ(json::parse(r.body.toStdString()), (json{{"body", "hi"}}));
}

TEST_F(ApiFixture, ErrorAnswersCarryStatusCodeAndServerFields) {
    struct Case {
        int status;
        json body;
        const char* errcode;
        const char* message;
        std::optional<long> retryMs;
        bool soft;
        bool transient;
    };
    // Odd answers must still give a usable error: a wait given as text counts as no wait, a
    // missing error text becomes "Unknown error", and a page that is not JSON is judged by its
    // status alone. 429 and 502 are worth another try, 401 and 404 are not.
    const Case cases[] = {
        {429, {{"errcode", "M_LIMIT_EXCEEDED"}, {"error", "Too many"}, {"retry_after_ms", 1500}},
         "M_LIMIT_EXCEEDED", "Too many", 1500, false, true},
        {429, {{"errcode", "M_LIMIT_EXCEEDED"}, {"retry_after_ms", "soon"}}, "M_LIMIT_EXCEEDED",
         "Unknown error", std::nullopt, false, true},
        {401, {{"errcode", "M_UNKNOWN_TOKEN"}, {"error", "Bad token"}, {"soft_logout", true}},
         "M_UNKNOWN_TOKEN", "Bad token", std::nullopt, true, false},
        {404, {{"errcode", "M_NOT_FOUND"}, {"error", "Nope"}}, "M_NOT_FOUND", "Nope", std::nullopt,
         false, false},
        {401, {{"flows", json::array()}, {"session", "s"}}, "", "Require additional authentication",
         std::nullopt, false, false},
        {502, "<html>bad gateway</html>", "", "Unknown error", std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        // The HTML case goes out raw. dump() would put it in quotes, which is valid JSON, and the
        // unreadable body would no longer be tested.
        const std::string body = c.body.is_string() ? c.body.get<std::string>() : c.body.dump();
        // The handler refers to c and body. It runs while failure() waits in the same turn of the
        // loop, so both are still there.
        http->once("GET", "/_matrix/client/v3/x", [&](const HttpRequest&) {
            HttpResponse r;
            r.status = c.status;
            r.body = QByteArray::fromStdString(body);
            return r;
        });
        const auto e = failure(api.request("GET", ApiPath::v3() / "x"));
        SCOPED_TRACE(body);
        EXPECT_EQ(e.kind(), MatrixException::Kind::server);
        EXPECT_EQ(e.httpStatus(), c.status);
        EXPECT_EQ(e.errcode(), QString::fromLatin1(c.errcode));
        EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        EXPECT_EQ(e.retryAfter().has_value(), c.retryMs.has_value());
        if (c.retryMs) {
            EXPECT_EQ(e.retryAfter()->count(), *c.retryMs);
        }
        EXPECT_EQ(e.softLogout(), c.soft);
        EXPECT_EQ(e.isTransient(), c.transient);
    }
}

TEST_F(ApiFixture, UnknownTokenIsReportedAndTokenNeverReachesErrorText) {
    int reported = 0;
    api.setUnknownTokenHandler([&](const MatrixException& e) {
        ++reported;
        EXPECT_TRUE(e.softLogout());
    });
    // The server itself repeats the token in its error text, so it has to be taken out of foreign
    // text too, in message() as well as in what().
    http->onceJson("GET", "/_matrix/client/v3/x",
                   {{"errcode", "M_UNKNOWN_TOKEN"}, {"error", "token secret-token-123 expired"},
                    {"soft_logout", true}}, 401);
    const auto e = failure(api.request("GET", ApiPath::v3() / "x"));
    EXPECT_EQ(reported, 1);
    EXPECT_FALSE(e.message().contains(QStringLiteral("secret-token-123")));
    EXPECT_EQ(std::string(e.what()).find("secret-token-123"), std::string::npos);

    // The same for a request that got no answer: the transport's text loses the token, and the
    // kind stays network.
    http->onceError("GET", "/_matrix/client/v3/x",
                    MatrixException::network(QStringLiteral("cut while sending secret-token-123")));
    const auto n = failure(api.request("GET", ApiPath::v3() / "x"));
    EXPECT_EQ(n.kind(), MatrixException::Kind::network);
    EXPECT_FALSE(n.message().contains(QStringLiteral("secret-token-123")));
}

TEST_F(ApiFixture, BrokenBodyIsMalformedAndEmptyBodyIsAnEmptyObject) {
    http->once("GET", "/_matrix/client/v3/x", [](const HttpRequest&) {
        HttpResponse r;
        r.status = 200;
        // The JSON breaks off inside an object. Status 200 must not hide that, and it is told
        // apart from an error the server reported.
        r.body = "{\"next_batch\": \"s1\", \"rooms\": {";
        return r;
    });
    EXPECT_EQ(failure(api.request("GET", ApiPath::v3() / "x")).kind(), MatrixException::Kind::malformed);
    http->once("POST", "/_matrix/client/v3/x", [](const HttpRequest&) {
        HttpResponse r;
        r.status = 200;
        return r;
    });
    // No body was set above, yet the caller gets an object and can look up keys without a special
    // case.
    EXPECT_EQ(run(api.request("POST", ApiPath::v3() / "x", {}, json::object())), json::object());
}

TEST_F(ApiFixture, UnauthenticatedRequestsCarryNoTokenAndSignedOutRequestsFail) {
    http->onJson("GET", "/_matrix/client/versions", {{"versions", {"v1.11"}}});
    RequestOptions open;
    // The fixture has set a token, so it is this option alone that keeps the header out.
    open.authenticated = false;
    run(api.request("GET", ApiPath("/_matrix/client/versions"), {}, std::nullopt, open));
    EXPECT_TRUE(http->requests.back().header("Authorization").isEmpty());

    api.setAccessToken(std::nullopt);
    const auto e = failure(api.request("GET", ApiPath::v3() / "account" / "whoami"));
    EXPECT_EQ(e.kind(), MatrixException::Kind::local);
    // The count is still 1, from the open request: without a token the second one is refused
    // before it reaches the HTTP client.
    EXPECT_EQ(http->requests.size(), 1u);
}
