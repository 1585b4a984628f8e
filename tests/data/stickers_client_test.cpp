// The sticker API client against a scripted server: the routes and bodies,
// the pack memory with its ETag, shared requests, the token change, the
// refusals, and the readers of packs, stickers and the GIF configuration.

#include "fake_http_client.h"
#include "wait.h"

#include "data/stickers_client.h"
#include "support/failure_of.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using mx::test::FakeHttpClient;
using mx::test::wait;
using nlohmann::json;
using namespace std::chrono_literals;

const QUrl kStickerApi(QStringLiteral("https://chat.test/api/v1"));

// The least a sticker needs plus an emoji. It has no mimetype or kind, so tests that care about
// those build their own objects.
json stickerJson(const char* id, const char* mxc = "mxc://hs/a") { return {{"id", id}, {"mxc", mxc}, {"emoji", "🐱"}}; }

class StickersClientTest : public ::testing::Test {
protected:
    // The order of these members matters: client is built last because its initializer takes http
    // and the clock's address, and it is destroyed first, while both still exist.
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    FakeClock clock;
    // The client gets a callback that reads this field whenever it is called, so a test can change
    // the token in mid-run. An empty optional stands for no sign-in.
    std::optional<QString> token = QStringLiteral("tok-SECRET");
    StickersClient client{[this] { return token; }, http, kStickerApi, &clock};
};

TEST_F(StickersClientTest, AddPostsALinkOrABareName) {
    http->onJson("POST", QStringLiteral("/api/v1/stickers/packs"),
                 {{"name", "animals"}, {"title", "Animals"}, {"stickers", json::array({stickerJson("1")})}});
    struct Case {
        const char* text;
        const char* member;
    };
    // Both link forms, https and tg:, go out under "link" and a bare name under "name". The text
    // itself is sent unchanged, with no pack name cut out of the link.
    for (const Case& c : std::vector<Case>{{"Animals", "name"},
                                           {"https://t.me/addstickers/Animals", "link"},
                                           {"tg:addstickers?set=Animals", "link"}}) {
        const auto state = wait(client.add(QString::fromUtf8(c.text)));
        // Stops the test before std::get, which would throw on any other state.
        ASSERT_TRUE(std::holds_alternative<StickerPackReady>(state)) << c.text;
        EXPECT_EQ(std::get<StickerPackReady>(state).pack.title, QStringLiteral("Animals"));
        const auto& sent = http->requests.back();
        // Comparing parsed JSON ignores spacing and key order but still fails on an extra member,
        // so exactly one of the two keys may be sent.
        EXPECT_EQ(json::parse(sent.body.toStdString()), (json{{c.member, c.text}})) << c.text;
        EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer tok-SECRET"));
        EXPECT_EQ(sent.header("Accept"), QByteArray("application/json"));
    }
}

TEST_F(StickersClientTest, APackIsKeptTenMinutesThenAskedWithItsEtag) {
    int asked = 0;
    // The standing answer plays a server with one version: a request that carries the tag gets an
    // empty 304, any other gets the whole pack and the tag. The quotes belong to the tag and must
    // come back with it.
    http->on("GET", QStringLiteral("/api/v1/stickers/packs/animals"), [&](const mx::HttpRequest& r) {
        ++asked;
        if (r.header("If-None-Match") == "\"v1\"") return mx::HttpResponse{304, {}, {}};
        auto out = FakeHttpClient::json({{"name", "animals"}, {"stickers", json::array({stickerJson("1")})}});
        out.headers.push_back({"ETag", "\"v1\""});
        return out;
    });
    const auto first = wait(client.pack(QStringLiteral("Animals")));
    // The first call spelled the name with a capital. Both spellings must lead to one route and
    // one kept pack, or this call would send a second request.
    wait(client.pack(QStringLiteral("animals")));
    EXPECT_EQ(asked, 1) << "a second call within 600 s sends nothing";
    EXPECT_TRUE(http->requests[0].header("If-None-Match").isEmpty());
    // One second past the 600 s limit. The clock is a fake, so nothing really waits.
    clock.advance(601s);
    const auto again = wait(client.pack(QStringLiteral("animals")));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(http->requests.back().header("If-None-Match"), QByteArray("\"v1\""));
    EXPECT_EQ(again, first) << "a 304 answers the stored pack";
    // The clock has not moved since the 304. If that answer had left the old time on the pack,
    // this call would count it as stale and ask a third time.
    wait(client.pack(QStringLiteral("animals")));
    EXPECT_EQ(asked, 2) << "the 304 renewed the pack";
}

TEST_F(StickersClientTest, AnImportingPackIsNotKept) {
    // The one-time answer is used up by the first call and the standing one serves the second. The
    // total comes as 10.0 and must still be read as the whole number 10.
    http->onceJson("GET", QStringLiteral("/api/v1/stickers/packs/animals"),
                   {{"name", "animals"}, {"status", "importing"}, {"done", 3}, {"total", 10.0}}, 202);
    http->onJson("GET", QStringLiteral("/api/v1/stickers/packs/animals"), {{"name", "animals"}, {"stickers", json::array()}});
    const auto importing = wait(client.pack(QStringLiteral("animals")));
    EXPECT_EQ(importing, (StickerPackState{StickerPackImporting{QStringLiteral("animals"), 3, 10}}));
    const auto ready = wait(client.pack(QStringLiteral("animals")));
    EXPECT_TRUE(std::holds_alternative<StickerPackReady>(ready));
    // Two requests although no time passed: progress must not enter the ten-minute memory, or a
    // caller polling an import would keep seeing 3 of 10 after the pack was ready.
    EXPECT_EQ(http->requests.size(), 2u);
}

TEST_F(StickersClientTest, CallersOfOnePathShareTheRequest) {
    // The 5 among the packs is not an object and is skipped, which is why the catalogue below has
    // a size of one.
    http->onJson("GET", QStringLiteral("/api/v1/stickers/catalog"), {{"packs", json::array({{{"name", "cats"}}, 5})}});
    // Holding the answer keeps the first request open while the second caller arrives. Answered at
    // once, the second call would only prove the memory, not the sharing.
    http->hold("GET", QStringLiteral("/api/v1/stickers/catalog"));
    auto a = client.catalog();
    auto b = client.catalog();
    // Gives both calls a chance to reach the HTTP client before the held requests are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(http->heldCount(), 1u);
    http->release();
    EXPECT_EQ(wait(std::move(a)).packs.size(), 1u);
    EXPECT_EQ(wait(std::move(b)).packs.size(), 1u);
    wait(client.catalog());
    EXPECT_EQ(http->requests.size(), 1u) << "the catalogue is asked once per token";
}

TEST_F(StickersClientTest, ATokenChangeDropsWhatWasKept) {
    http->onJson("GET", QStringLiteral("/api/v1/gifs/config"), {{"enabled", true}, {"app_key", "k"}, {"customer_id", "c"}});
    // The configuration request goes out under the first token and stays open across the change.
    // The hold covers this route only, so the catalogue call below can finish meanwhile.
    http->hold("GET", QStringLiteral("/api/v1/gifs/config"));
    auto during = client.gifConfig();
    QCoreApplication::processEvents();
    token = QStringLiteral("tok-OTHER");
    http->onJson("GET", QStringLiteral("/api/v1/stickers/catalog"), {{"packs", json::array()}});
    // This call runs under the new token, so the client has already moved on when the older answer
    // arrives.
    wait(client.catalog());
    http->release();
    EXPECT_TRUE(wait(std::move(during)).enabled) << "the answer of the older token is handed over";
    // The late answer reached its own caller but must not be stored under the new token. Hence
    // this call sends a second request, and that one carries the new token.
    wait(client.gifConfig());
    EXPECT_EQ(http->requestsTo("GET", QStringLiteral("/api/v1/gifs/config")).size(), 2u)
        << "nothing of the older token was kept";
    EXPECT_EQ(http->requests.back().header("Authorization"), QByteArray("Bearer tok-OTHER"));
    token.reset();
    // The catalogue was fetched a moment ago, yet without a token the call fails instead of
    // handing out the kept copy.
    EXPECT_EQ(failureOf(client.catalog()).error(), ChatError::signInRejected);
}

TEST_F(StickersClientTest, RefusalsAndBrokenAnswersHaveTheirKinds) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        ChatError error;
        const char* message;
    };
    // The message holds the status and the body's "error" text. Where that text cannot be read,
    // because the member is absent, the body is an array or it is not JSON at all, the word null
    // takes its place. With status 200 the body itself is judged in steps: JSON, then an object,
    // then a pack.
    const std::vector<Case> cases = {
        {"forbidden", 403, R"({"error":"no"})", ChatError::notAllowed, "stickers: HTTP 403 no"},
        {"no pack", 404, "{}", ChatError::stickerPackUnavailable, "stickers: HTTP 404 null"},
        {"unprocessable", 422, "{}", ChatError::stickerPackUnavailable, "stickers: HTTP 422 null"},
        {"too many", 429, R"({"error":"slow down"})", ChatError::rateLimited, "stickers: HTTP 429 slow down"},
        {"down", 500, "garbage", ChatError::network, "stickers: HTTP 500 null"},
        {"teapot", 418, "[1]", ChatError::unknown, "stickers: HTTP 418 null"},
        {"not json", 200, "<html>", ChatError::unknown, "stickers: not JSON"},
        {"not an object", 200, "[1,2]", ChatError::unknown, "stickers: not an object"},
        {"not a pack", 200, R"({"title":"x"})", ChatError::unknown, "stickers: not a pack"},
    };
    for (const auto& c : cases) {
        // Every case asks for the same pack, so clearing keeps one case from influencing the next.
        client.clear();
        http->once("GET", QStringLiteral("/api/v1/stickers/packs/x"),
                   [&](const mx::HttpRequest&) { return mx::HttpResponse{c.status, c.body, {}}; });
        const ChatException e = failureOf(client.pack(QStringLiteral("x")));
        EXPECT_EQ(e.error(), c.error) << c.name;
        EXPECT_EQ(e.message(), std::optional<QString>(QString::fromUtf8(c.message))) << c.name;
    }
    // Transport errors come as exceptions, not as a status. The text for a timeout is shortened to
    // "timeout", while other texts such as "refused" pass through as they are.
    http->onceError("GET", QStringLiteral("/api/v1/stickers/emoji"), mx::MatrixException::network("Request timed out"));
    EXPECT_EQ(failureOf(client.emoji()).message(), std::optional<QString>(QStringLiteral("stickers: timeout")));
    EXPECT_EQ(http->requests.back().deadline, std::chrono::milliseconds(StickersClient::kTimeout));
    http->onceError("GET", QStringLiteral("/api/v1/stickers/emoji"), mx::MatrixException::network("refused"));
    EXPECT_EQ(failureOf(client.emoji()).message(), std::optional<QString>(QStringLiteral("stickers: refused")));
}

TEST_F(StickersClientTest, PacksAndStickersAreReadTolerantly) {
    // Six stickers go in and four stay: the second has no id and the third has an https address
    // instead of mxc. The indexes below therefore stand for ids 1, 4, 5 and 6.
    const json body = {{"name", "cats"},
                       {"stickers",
                        json::array({stickerJson("1"),
                                     {{"mxc", "mxc://hs/b"}},
                                     {{"id", "3"}, {"mxc", "https://evil/x"}},
                                     {{"id", "4"}, {"mxc", "mxc://hs/d"}, {"mimetype", "application/x-tgsticker"}},
                                     {{"id", "5"}, {"mxc", "mxc://hs/e"}, {"mimetype", "video/webm"},
                                      {"animated_webp", {{"mxc", "mxc://hs/w"}}}, {"w", 511.6}},
                                     {{"id", "6"}, {"mxc", "mxc://hs/f"}, {"kind", "animated"}, {"repaint", true},
                                      {"emoji_id", "5368324170671202286"}}})}};
    const auto state = stickerPackStateOf(body);
    const StickerPack& pack = std::get<StickerPackReady>(state).pack;
    EXPECT_EQ(pack.title, QStringLiteral("cats")) << "the title falls back to the name";
    ASSERT_EQ(pack.stickers.size(), 4u) << "stickers without an id or an mxc address are dropped";
    EXPECT_EQ(pack.count, 4) << "the count follows the stickers kept";
    // The kind comes from the MIME type here, while the sticker with id 6 states its kind
    // outright.
    EXPECT_EQ(pack.stickers[1].kind, StickerKind::animated);
    EXPECT_EQ(pack.stickers[2].kind, StickerKind::video);
    // The entry gives only an address, so the WebP type is filled in by the reader.
    EXPECT_EQ(pack.stickers[2].animatedWebp->mimeType, std::optional<QString>(QStringLiteral("image/webp")));
    // 511.6 is rounded to 512; cutting off the fraction would give 511.
    EXPECT_EQ(pack.stickers[2].width, std::optional<int>(512));
    EXPECT_TRUE(pack.stickers[3].repaint);
    // The id has 19 digits, more than a double can hold exactly, so it travels and is kept as
    // text.
    EXPECT_EQ(pack.stickers[3].telegramEmojiId, std::optional<QString>(QStringLiteral("5368324170671202286")));
    EXPECT_EQ(pack.stickers[0].pack, QStringLiteral("cats"));

    std::vector<json> many;
    // A large pack must come through whole, with no upper limit on its stickers. The temporary
    // string lives until push_back returns, and by then the json has its own copy of the text.
    for (int i = 0; i < 10000; ++i) many.push_back(stickerJson(std::to_string(i).c_str()));
    const auto big = stickerPackStateOf(json{{"name", "big"}, {"stickers", many}, {"count", 10000}});
    EXPECT_EQ(std::get<StickerPackReady>(big).pack.stickers.size(), 10000u);
}

TEST_F(StickersClientTest, TheGifConfigurationIsReadByItsRules) {
    struct Case {
        const char* name;
        json body;
        bool enabled;
        std::optional<QString> api;
        QString locale;
    };
    // Two rules are kept apart here. A missing customer or an "enabled" that is not a real true
    // turns GIFs off, while a bad base address, plain http or without a host, only leaves api
    // empty and GIFs on. The locale falls back to "ru".
    const std::vector<Case> cases = {
        {"whole", {{"enabled", true}, {"app_key", "k"}, {"customer_id", "c"}, {"api", "https://gif.test/api/v1"}, {"locale", "en"}},
         true, QStringLiteral("https://gif.test/api/v1"), QStringLiteral("en")},
        {"no customer", {{"enabled", true}, {"app_key", "k"}}, false, std::nullopt, QStringLiteral("ru")},
        {"http base", {{"enabled", true}, {"app_key", "k"}, {"customer_id", "c"}, {"api", "http://gif.test/"}},
         true, std::nullopt, QStringLiteral("ru")},
        {"no host", {{"enabled", true}, {"app_key", "k"}, {"customer_id", "c"}, {"api", "https:///x"}}, true,
         std::nullopt, QStringLiteral("ru")},
        {"off", {{"enabled", "yes"}, {"app_key", "k"}, {"customer_id", "c"}}, false, std::nullopt, QStringLiteral("ru")},
    };
    for (const auto& c : cases) {
        const GifConfig config = gifConfigOf(c.body);
        EXPECT_EQ(config.enabled, c.enabled) << c.name;
        EXPECT_EQ(config.api, c.api) << c.name;
        EXPECT_EQ(config.locale, c.locale) << c.name;
        EXPECT_EQ(config.mediaHosts.size(), 3u) << c.name << ": the built-in hosts";
    }
    // A given host list replaces the three built-in ones instead of adding to them. Names are
    // lower-cased and the 3, not being a string, is skipped.
    EXPECT_EQ(gifConfigOf({{"media_hosts", json::array({"GIF.Test", 3})}}).mediaHosts,
              std::vector<QString>{QStringLiteral("gif.test")});
    // With the http address refused, the default base is used in its place.
    EXPECT_EQ(gifApiOf(gifConfigOf({{"api", "http://gif.test/"}})), defaultGifApi());

    // The two answers are used up in order, off and then on. The second call still says off, which
    // shows it sent nothing; only the refresh reaches the second answer.
    http->onceJson("GET", QStringLiteral("/api/v1/gifs/config"), {{"enabled", false}});
    http->onceJson("GET", QStringLiteral("/api/v1/gifs/config"), {{"enabled", true}, {"app_key", "k"}, {"customer_id", "c"}});
    EXPECT_FALSE(wait(client.gifConfig()).enabled);
    EXPECT_FALSE(wait(client.gifConfig()).enabled) << "kept once per token";
    EXPECT_TRUE(wait(client.gifConfig(true)).enabled) << "a refresh asks anew";
}

TEST_F(StickersClientTest, AClosedClientAsksNothing) {
    client.close();
    // A closed client fails like a broken connection, although a token is there, and the request
    // list stays empty.
    EXPECT_EQ(failureOf(client.catalog()).error(), ChatError::network);
    EXPECT_TRUE(http->requests.empty());
}

} // namespace
} // namespace tolm::test
