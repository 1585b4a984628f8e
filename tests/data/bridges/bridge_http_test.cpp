// One request to a bridge as the bridge reads it: the user first in the
// query, the token and JSON headers, each path segment encoded on its own
// and the unsafe ones refused before anything is sent, every 2xx a success
// (an empty body {}), other statuses a BridgeRefused with the answer, and
// transport failures that name neither the token nor the address.

#include "fake_http_client.h"
#include "wait.h"

#include "data/bridges/bridge_http.h"
#include "matrix_client/matrix_error.h"
#include "support/failure_of.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace tolm::test {
namespace {

using mx::test::FakeHttpClient;
using mx::test::wait;
using nlohmann::json;
using namespace std::chrono_literals;

// Plays scripted answers to a BridgeHttp through a fake HTTP client that records the requests, so
// a test can check both what went out and what came back. A script must be set before the send or
// fetch it answers. The bridge reads token and userId from the fixture through callbacks, so a
// test changes them between two calls and keeps the same bridge. Refused calls are checked by the
// request count: it must stay as it was. JSON calls go through send, raw bytes through fetch, and
// address hands out a URL and headers with no request at all.
class BridgeHttpTest : public ::testing::Test {
protected:
    // The two callbacks capture this, so a bridge must not outlive its test. They are asked for
    // the values as they stand, not as they were at construction, which the signed-out checks
    // below depend on.
    BridgeHttp make(std::chrono::milliseconds timeout = 75s) {
        // The base ends in a slash here, and the expected paths still hold just one between v3 and
        // the first segment.
        return BridgeHttp(QStringLiteral("whatsapp"), QUrl(QStringLiteral("https://chat.test/api/whatsapp/v3/")),
                          [this] { return token; }, [this] { return userId; }, ChatError::whatsappUnavailable, timeout,
                          http);
    }
    // Static, so that handlers which capture nothing but their case can call it. It sets no
    // headers, so a test that uses it alone shows what the bridge makes of the status and the body
    // bytes.
    static mx::HttpResponse raw(int status, QByteArray body) {
        mx::HttpResponse r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }

    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    // Signed out comes in two forms, no value and a null string, and the tests below try both.
    std::optional<QString> token = QStringLiteral("tok-SECRET");
    // The plus is deliberate test data: a bare + in a query is commonly read as a space, so it has
    // to go out as %2B.
    QString userId = QStringLiteral("@me+you:hs.test");
};

TEST_F(BridgeHttpTest, TheUserComesFirstAndTheHeadersSayJson) {
    http->onJson("POST", QStringLiteral("/api/whatsapp/v3/login/step/*"), {{"ok", true}});
    auto bridge = make();
    QUrlQuery query;
    // Sent raw, this value would fall apart into two parameters, txn_id=a and b=c. It must arrive
    // as a%26b%3Dc.
    query.addQueryItem(QStringLiteral("txn_id"), QStringLiteral("a&b=c"));
    const json answer = wait(bridge.send("POST", {QStringLiteral("login"), QStringLiteral("step"), QStringLiteral("L 1")},
                                         query, json{{"phone_number", "+1"}},
                                         BridgeRequestOptions{{{"User-Agent", "Agent/1"}}, std::nullopt}));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(answer, (json{{"ok", true}}));
    // An assert, not an expect, because the next line indexes the list.
    ASSERT_EQ(http->requests.size(), 1u);
    const auto& sent = http->requests[0];
    EXPECT_EQ(sent.url.path(QUrl::FullyEncoded), QStringLiteral("/api/whatsapp/v3/login/step/L%201"));
    // The caller's txn_id follows user_id, although the bridge adds the user itself. In the id, @
    // becomes %40, + becomes %2B and : becomes %3A.
    EXPECT_EQ(sent.url.query(QUrl::FullyEncoded), QStringLiteral("user_id=%40me%2Byou%3Ahs.test&txn_id=a%26b%3Dc"));
    EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer tok-SECRET"));
    EXPECT_EQ(sent.header("Accept"), QByteArray("application/json"));
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    EXPECT_EQ(sent.header("User-Agent"), QByteArray("Agent/1"));
    EXPECT_EQ(json::parse(sent.body.toStdString()), (json{{"phone_number", "+1"}}));
    // The options left the time limit unset, so the one given to make() applies.
    EXPECT_EQ(sent.deadline, 75s);

    // Without a body: no content type, no body; a time limit of its own.
    http->onJson("GET", QStringLiteral("/api/whatsapp/v3/whoami"), json::object());
    // The 900 s in the options win over the 75 s of the bridge for this request alone.
    wait(bridge.send("GET", {QStringLiteral("whoami")}, {}, std::nullopt, BridgeRequestOptions{{}, 900s}));
    EXPECT_TRUE(http->requests.back().header("Content-Type").isEmpty());
    EXPECT_TRUE(http->requests.back().body.isEmpty());
    EXPECT_EQ(http->requests.back().deadline, 900s);
}

TEST_F(BridgeHttpTest, EachSegmentIsEncodedAndUnsafeOnesAreRefused) {
    // This script answers any POST, so a refused case below fails because of the bridge and not
    // for want of an answer.
    http->on("POST", QStringLiteral("*"), [](const mx::HttpRequest&) { return FakeHttpClient::json(json::object()); });
    auto bridge = make();
    struct Case {
        QString segment;
        QString path;  // empty: refused
    };
    // A slash inside a segment becomes %2F, so "../x" stays one harmless-looking name, "..%2Fx",
    // and is accepted. A percent sign is encoded as well: "%2e%2e" goes out as "%252e%252e" and
    // decodes once to the same text, not to "..". Empty, "." and ".." are refused because encoding
    // cannot help them: dots need no escape, and URL resolution drops such segments, which would
    // turn logout/.. into another route. Three dots have no such meaning and pass.
    const std::vector<Case> cases = {
        {QStringLiteral("a/b"), QStringLiteral("/api/whatsapp/v3/logout/a%2Fb")},
        {QStringLiteral("../x"), QStringLiteral("/api/whatsapp/v3/logout/..%2Fx")},
        {QStringLiteral("?q=1#f"), QStringLiteral("/api/whatsapp/v3/logout/%3Fq%3D1%23f")},
        {QStringLiteral("%2e%2e"), QStringLiteral("/api/whatsapp/v3/logout/%252e%252e")},
        {QStringLiteral("ü"), QStringLiteral("/api/whatsapp/v3/logout/%C3%BC")},
        {QStringLiteral("..."), QStringLiteral("/api/whatsapp/v3/logout/...")},
        {QString(), QString()},
        {QStringLiteral("."), QString()},
        {QStringLiteral(".."), QString()},
    };
    for (const auto& c : cases) {
        // Counted per case, since accepted cases before this one have already added requests.
        const auto before = http->requests.size();
        auto sent = bridge.send("POST", {QStringLiteral("logout"), c.segment}, {}, json::object());
        if (c.path.isEmpty()) {
            const ChatException e = failureOf(std::move(sent));
            EXPECT_EQ(e.error(), ChatError::unknown) << c.segment.toStdString();
            // The text is fixed and leaves out the segment that was refused.
            EXPECT_EQ(e.message(), std::optional<QString>(QStringLiteral("whatsapp: bad path")));
            EXPECT_EQ(http->requests.size(), before) << "nothing sent for " << c.segment.toStdString();
            continue;
        }
        wait(std::move(sent));
        // Also guards the use of back() in the next line.
        ASSERT_EQ(http->requests.size(), before + 1);
        EXPECT_EQ(http->requests.back().url.path(QUrl::FullyEncoded), c.path) << c.segment.toStdString();
    }
}

TEST_F(BridgeHttpTest, EveryTwoHundredIsASuccess) {
    auto bridge = make();
    struct Case {
        int status;
        QByteArray body;
        json answer;
    };
    // An empty or blank body counts as {}, whatever the 2xx status. Valid JSON is handed on as it
    // is, so [1] stays an array and null stays null and is not turned into {}. 299 is the upper
    // end of the range.
    const std::vector<Case> cases = {
        {200, "{\"a\":1}", {{"a", 1}}},
        {201, "{\"a\":2}", {{"a", 2}}},
        {202, "", json::object()},
        {204, "", json::object()},
        {200, " \r\n", json::object()},
        {200, "[1]", json::array({1})},
        {299, "null", nullptr},
    };
    for (const auto& c : cases) {
        // The case is captured by value, and each pass sets a script for its own single request.
        http->once("POST", QStringLiteral("*"), [c](const mx::HttpRequest&) { return raw(c.status, c.body); });
        EXPECT_EQ(wait(bridge.send("POST", {QStringLiteral("x")}, {}, json::object())), c.answer) << c.status;
    }
    http->once("POST", QStringLiteral("*"), [](const mx::HttpRequest&) { return raw(200, "<html>"); });
    // A 2xx with a body that does not parse is still a failure, and its text quotes nothing of
    // that body.
    const ChatException garbled = failureOf(bridge.send("POST", {QStringLiteral("x")}, {}, json::object()));
    EXPECT_EQ(garbled.error(), ChatError::unknown);
    EXPECT_EQ(garbled.message(), std::optional<QString>(QStringLiteral("whatsapp: not JSON")));
}

TEST_F(BridgeHttpTest, OtherStatusesAreRefusalsWithTheAnswer) {
    auto bridge = make();
    // The errcode and error columns are the fields read as strings; kept is the JSON object that
    // travels with the exception.
    struct Case {
        int status;
        QByteArray body;
        QString errcode, error;
        json kept;
    };
    // Anything but a JSON object is kept as {}: no body, HTML, and also the valid array [1,2]. An
    // errcode of the wrong type, 5, reads as an empty string while the object still holds the
    // number. Further fields such as tg_error stay in the object. The 301 shows that a redirect
    // status is a refusal too, not something to follow.
    const std::vector<Case> cases = {
        {400, R"({"errcode":"FI.MAU.X","error":"bad","tg_error":"T"})", QStringLiteral("FI.MAU.X"),
         QStringLiteral("bad"), {{"errcode", "FI.MAU.X"}, {"error", "bad"}, {"tg_error", "T"}}},
        {503, "", QString(), QString(), json::object()},
        {502, "<html>gateway</html>", QString(), QString(), json::object()},
        {404, "[1,2]", QString(), QString(), json::object()},
        {409, R"({"errcode":5})", QString(), QString(), {{"errcode", 5}}},
        {301, "{}", QString(), QString(), json::object()},
    };
    for (const auto& c : cases) {
        http->once("POST", QStringLiteral("*"), [c](const mx::HttpRequest&) { return raw(c.status, c.body); });
        // Caught by hand and not through failureOf, because the checks need the fields of
        // BridgeRefused. An exception of another type is not caught here and fails the test.
        try {
            wait(bridge.send("POST", {QStringLiteral("x")}, {}, json::object()));
            ADD_FAILURE() << c.status << " was a success";
        } catch (const BridgeRefused& r) {
            EXPECT_EQ(r.status, c.status);
            // A null QString equals an empty one, so QString() in the table matches either.
            EXPECT_EQ(r.errcode, c.errcode) << c.status;
            EXPECT_EQ(r.error, c.error) << c.status;
            EXPECT_EQ(r.body, c.kept) << c.status;
        }
    }
}

TEST_F(BridgeHttpTest, FailuresNeverShowTheTokenOrTheAddress) {
    auto bridge = make(3s);
    // A timeout is told from other network failures here: this one becomes the bridge's own
    // unavailable error, while the refused transfer below stays ChatError::network.
    http->onceError("POST", QStringLiteral("*"), mx::MatrixException::network(QStringLiteral("Request timed out")));
    const ChatException late = failureOf(bridge.send("POST", {QStringLiteral("x")}, {}, json::object()));
    EXPECT_EQ(late.error(), ChatError::whatsappUnavailable);
    EXPECT_EQ(late.message(), std::optional<QString>(QStringLiteral("whatsapp: timeout")));

    http->onceError("POST", QStringLiteral("*"),
                    mx::MatrixException::network(QStringLiteral(
                        "Error transferring https://chat.test/api/whatsapp/v3/login/step/L1?user_id=%40me - refused")));
    // The whole address goes, up to the space before the dash, and with it the user id in its
    // query. The reason after it is kept.
    const ChatException cut = failureOf(bridge.send("POST", {QStringLiteral("x")}, {}, json::object()));
    EXPECT_EQ(cut.error(), ChatError::network);
    EXPECT_EQ(cut.message(), std::optional<QString>(QStringLiteral("whatsapp: Error transferring <address> - refused")));

    // Signed out or no user: refused before anything goes out.
    const auto asked = http->requests.size();
    // Has a value, but a null one. The reset() below takes the value away altogether, and both
    // must count as signed out.
    token = QString();
    EXPECT_EQ(failureOf(bridge.send("GET", {QStringLiteral("whoami")})).error(), ChatError::signInRejected);
    token.reset();
    EXPECT_EQ(failureOf(bridge.send("GET", {QStringLiteral("whoami")})).error(), ChatError::signInRejected);
    // The token is put back so that the missing user id is the one reason left for the refusal.
    token = QStringLiteral("tok-SECRET");
    userId.clear();
    EXPECT_EQ(failureOf(bridge.send("GET", {QStringLiteral("whoami")})).error(), ChatError::signInRejected);
    EXPECT_EQ(http->requests.size(), asked);
}

TEST_F(BridgeHttpTest, BytesComeAsTheyAreWithTheRequestsOwnHeaders) {
    http->on("GET", QStringLiteral("/api/whatsapp/v3/media/*"), [](const mx::HttpRequest& request) {
        // The length 5 is needed because the data starts with a zero byte: without it QByteArray
        // would stop there and be empty. The status follows the request, 206 with a Range header
        // and 200 without.
        mx::HttpResponse r = raw(request.header("Range").isEmpty() ? 200 : 206, QByteArray("\x00\xffimg", 5));
        // One header name is in lower case on purpose. The lookups below spell the names in
        // another case and must still find them.
        r.headers = {{"Content-Type", "image/jpeg"}, {"content-range", "bytes 0-4/9"}};
        return r;
    });
    auto bridge = make();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("login_id"), QStringLiteral("1+2"));
    const BridgeBytes whole = wait(bridge.fetch({QStringLiteral("media"), QStringLiteral("a b")}, query));
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, QByteArray("\x00\xffimg", 5));
    EXPECT_EQ(whole.header("CONTENT-TYPE"), QByteArray("image/jpeg"));
    // A header that did not come reads as empty, not as an error.
    EXPECT_TRUE(whole.header("ETag").isEmpty());
    const auto& sent = http->requests.back();
    EXPECT_EQ(sent.method, QByteArray("GET"));
    EXPECT_EQ(sent.url.path(QUrl::FullyEncoded), QStringLiteral("/api/whatsapp/v3/media/a%20b"));
    EXPECT_EQ(sent.url.query(QUrl::FullyEncoded), QStringLiteral("user_id=%40me%2Byou%3Ahs.test&login_id=1%2B2"));
    EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer tok-SECRET"));
    // Bytes can be of any type, so Accept differs from the JSON requests, where it is
    // application/json.
    EXPECT_EQ(sent.header("Accept"), QByteArray("*/*"));
    EXPECT_TRUE(sent.header("Content-Type").isEmpty());
    EXPECT_TRUE(sent.body.isEmpty());
    EXPECT_EQ(sent.deadline, 75s);
    EXPECT_EQ(sent.maxBodySize, BridgeHttp::kMaxBytes);

    // The options are, in order, headers, time limit, size cap and file to save to. A cap of 0
    // does not mean zero bytes: the five bytes are taken.
    const BridgeBytes part = wait(bridge.fetch({QStringLiteral("media"), QStringLiteral("x")}, {},
                                               BridgeBytesOptions{{{"Range", "bytes=0-4"}}, 900s, 0, {}}));
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.header("Content-Range"), QByteArray("bytes 0-4/9"));
    EXPECT_EQ(http->requests.back().header("Range"), QByteArray("bytes=0-4"));
    EXPECT_EQ(http->requests.back().deadline, 900s);

    // Unsafe segments are refused before anything goes out.
    const auto asked = http->requests.size();
    // fetch applies the same segment rule as send.
    EXPECT_EQ(failureOf(bridge.fetch({QStringLiteral("media"), QStringLiteral("..")})).error(), ChatError::unknown);
    EXPECT_EQ(http->requests.size(), asked);
}

TEST_F(BridgeHttpTest, BytesRefusalsReadAsJsonOnes) {
    auto bridge = make();
    struct Case {
        int status;
        QByteArray body;
        QString errcode;
        json kept;
    };
    // The fourth case matters most: 304 is no error status in HTTP, yet for fetch it is a refusal
    // like the others, as it lies outside 2xx. A body that is not JSON, here four bytes of an
    // image, is kept as {}.
    const std::vector<Case> cases = {
        {404, R"({"errcode":"VANTOR.STORY_NOT_FOUND","error":"gone"})", QStringLiteral("VANTOR.STORY_NOT_FOUND"),
         {{"errcode", "VANTOR.STORY_NOT_FOUND"}, {"error", "gone"}}},
        {501, "", QString(), json::object()},
        {500, QByteArray("\x89PNG", 4), QString(), json::object()},
        {304, "", QString(), json::object()},
    };
    for (const auto& c : cases) {
        http->once("GET", QStringLiteral("*"), [c](const mx::HttpRequest&) { return raw(c.status, c.body); });
        try {
            wait(bridge.fetch({QStringLiteral("thumb")}));
            ADD_FAILURE() << c.status << " was a success";
        } catch (const BridgeRefused& r) {
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.errcode, c.errcode) << c.status;
            EXPECT_EQ(r.body, c.kept) << c.status;
        }
    }
    // Any 2xx is bytes, an empty body too.
    http->once("GET", QStringLiteral("*"), [](const mx::HttpRequest&) { return raw(204, ""); });
    // For send an empty 204 turns into {}; here it simply gives no bytes.
    EXPECT_TRUE(wait(bridge.fetch({QStringLiteral("thumb")})).body.isEmpty());
}

TEST_F(BridgeHttpTest, BytesOverTheCapFailWithoutAFile) {
    auto bridge = make();
    // The process id in the name keeps test runs at the same time from sharing the folder.
    const QString dir = QDir::temp().filePath(QStringLiteral("bridge-bytes-%1").arg(QCoreApplication::applicationPid()));
    // Clears what an earlier run with the same id may have left. The test does not create the
    // folder again, yet the case that saves finds its file there.
    QDir(dir).removeRecursively();
    const QString file = dir + QStringLiteral("/1_2");
    http->on("GET", QStringLiteral("*"), [](const mx::HttpRequest&) { return raw(200, QByteArray(10, 'x')); });

    struct Case {
        qint64 cap;
        QString saveTo;
        bool taken;
    };
    // The answer is 10 bytes long. A cap of 10 takes it and a cap of 9 does not, so the cap itself
    // is still allowed, with or without a file.
    const std::vector<Case> cases = {
        {10, QString(), true},
        {9, QString(), false},
        {9, file, false},
        {10, file, true},
    };
    for (const auto& c : cases) {
        // A file from an earlier pass would spoil the check that a refused download leaves none.
        QFile::remove(file);
        auto fetched = bridge.fetch({QStringLiteral("m")}, {}, BridgeBytesOptions{{}, std::nullopt, c.cap, c.saveTo});
        if (!c.taken) {
            const ChatException e = failureOf(std::move(fetched));
            EXPECT_EQ(e.error(), ChatError::fileTooLarge) << c.cap;
            EXPECT_EQ(e.message(), std::optional<QString>(QStringLiteral("whatsapp: answer too large")));
            EXPECT_FALSE(QFile::exists(file)) << c.cap;
            continue;
        }
        const BridgeBytes got = wait(std::move(fetched));
        if (c.saveTo.isEmpty()) {
            EXPECT_EQ(got.body, QByteArray(10, 'x'));
            continue;
        }
        // Saved bytes are in the file and not in memory as well.
        EXPECT_TRUE(got.body.isEmpty());
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), QByteArray(10, 'x'));
    }
    // A file goes to the larger cap of its own.
    wait(bridge.fetch({QStringLiteral("m")}, {}, BridgeBytesOptions{{}, std::nullopt, 0, file}));
    // The cap in the options was 0, which picks this default; without a file to save to, the
    // default is kMaxBytes.
    EXPECT_EQ(http->requests.back().maxBodySize, BridgeHttp::kMaxBytesFile);
    QDir(dir).removeRecursively();
}

TEST_F(BridgeHttpTest, BytesFailuresNeverShowTheTokenOrTheAddress) {
    auto bridge = make(3s);
    http->onceError("GET", QStringLiteral("*"), mx::MatrixException::network(QStringLiteral("Request timed out")));
    const ChatException late = failureOf(bridge.fetch({QStringLiteral("m")}));
    EXPECT_EQ(late.error(), ChatError::whatsappUnavailable);
    EXPECT_EQ(late.message(), std::optional<QString>(QStringLiteral("whatsapp: timeout")));
    EXPECT_EQ(http->requests.back().deadline, 3s);

    // The address holds two query parameters here, and the & between them must not end the part
    // that is replaced.
    http->onceError("GET", QStringLiteral("*"),
                    mx::MatrixException::network(QStringLiteral(
                        "Error transferring https://chat.test/api/whatsapp/v3/m?user_id=%40me&login_id=7 - cut")));
    const ChatException cut = failureOf(bridge.fetch({QStringLiteral("m")}));
    EXPECT_EQ(cut.error(), ChatError::network);
    EXPECT_EQ(cut.message(), std::optional<QString>(QStringLiteral("whatsapp: Error transferring <address> - cut")));

    http->onceError("GET", QStringLiteral("*"), mx::MatrixException::local(QStringLiteral("Cannot write /home/me/x")));
    // A local write failure would name a path in the user's home folder, so the text is replaced
    // as a whole rather than cut.
    const ChatException unwritten = failureOf(bridge.fetch({QStringLiteral("m")}));
    EXPECT_EQ(unwritten.error(), ChatError::unknown);
    EXPECT_EQ(unwritten.message(), std::optional<QString>(QStringLiteral("whatsapp: cannot write the download")));

    const auto asked = http->requests.size();
    token.reset();
    EXPECT_EQ(failureOf(bridge.fetch({QStringLiteral("m")})).error(), ChatError::signInRejected);
    EXPECT_EQ(http->requests.size(), asked);
}

TEST_F(BridgeHttpTest, AnAddressForAReaderOfItsOwn) {
    auto bridge = make();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("login_id"), QStringLiteral("7"));
    const auto address = bridge.address({QStringLiteral("stories"), QStringLiteral("-100"), QStringLiteral("5")}, query);
    // The result is an optional and is dereferenced below.
    ASSERT_TRUE(address);
    EXPECT_EQ(address->url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://chat.test/api/whatsapp/v3/stories/-100/5?user_id=%40me%2Byou%3Ahs.test&login_id=7"));
    bool authorised = false;
    for (const auto& [name, value] : address->headers)
        if (name == "Authorization") authorised = value == "Bearer tok-SECRET";
    EXPECT_TRUE(authorised);
    // Building the address sends nothing; the reader makes the request itself with the URL and
    // headers it was given.
    EXPECT_TRUE(http->requests.empty());

    // None when it could not be asked either.
    EXPECT_FALSE(bridge.address({QStringLiteral("..")}));
    // Where send and fetch throw for a missing token, address answers with an empty optional.
    token.reset();
    EXPECT_FALSE(bridge.address({QStringLiteral("stories")}));
    // With the token back, the empty base URL below is the one reason left for having no address.
    token = QStringLiteral("tok-SECRET");
    BridgeHttp nowhere(QStringLiteral("whatsapp"), QUrl(), [this] { return token; }, [this] { return userId; },
                       ChatError::whatsappUnavailable, 75s, http);
    EXPECT_FALSE(nowhere.address({QStringLiteral("stories")}));
}

} // namespace
} // namespace tolm::test
