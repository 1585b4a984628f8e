// The GIF service client against a scripted service: the request addresses,
// the size and host rules of an item, the page memory, the second try on a
// refused key, the failures' kinds and the offer of the GIF tab.

#include "fake_http_client.h"
#include "wait.h"

#include "content/emoji_refs.h"
#include "content/gif_media_hosts.h"
#include "data/gif_client.h"
#include "data/host_settings.h"
#include "data/stickers_client.h"
#include "support/failure_of.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using mx::test::FakeHttpClient;
using mx::test::wait;
using nlohmann::json;

// The size is left out when none is given, because a file of unknown size is a case of its own.
// The height has a fraction, so that a later check can see it become the whole number 100.
json gifFile(const char* url, std::optional<double> size = std::nullopt) {
    json f = {{"url", url}, {"width", 200}, {"height", 100.4}};
    if (size) f["size"] = *size;
    return f;
}

json gifItem(const char* id, json files) { return {{"id", id}, {"slug", std::string("s-") + id}, {"title", "T"}, {"file", files}}; }

// Adds the small preview and the small video. At 5,000,000 the video is larger than the hd file
// that is turned down for its size below, so choosing it shows that the smallest variant has no
// limit.
json withSm(json files) {
    files["sm"]["webp"] = gifFile("https://static.klipy.com/sm.webp");
    files["sm"]["mp4"] = gifFile("https://static.klipy.com/sm.mp4", 5e6);
    return files;
}

// The client is declared last, since members are initialised in order and it needs http ready. Its
// callback captures this, so a rig must stay where it was made and not be copied or moved.
struct GifRig {
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    GifConfig config = [] {
        GifConfig c = gifConfigOf({{"enabled", true}, {"app_key", "KEY"}, {"customer_id", "cust"},
                                   {"api", "https://gif.test/api/v1/"}, {"locale", "en"}});
        return c;
    }();
    // When set, reading the configuration throws this instead of giving one.
    std::optional<ChatException> configFails;
    // The refresh flag of each configuration read, in order. True means that the client asked for
    // a fresh configuration.
    std::vector<bool> reads;
    KlipyClient client{[this](bool refresh) { return read(refresh); }, http};

    // Reads config at the time of the call, so a test can change rig.config halfway and the client
    // sees it on its next read. The flag is logged first, so failed reads count too.
    QCoro::Task<GifConfig> read(bool refresh) {
        reads.push_back(refresh);
        if (configFails) throw *configFails;
        GifConfig c = config;
        co_return c;
    }
    // The page sits in a data object inside the answer's own data object. Fields in more replace
    // the defaults, has_next included, and the star at the end of the address takes in the query
    // and a further path part such as the customer.
    void answerPage(const char* kind, json items, json more = json::object()) {
        json data = {{"data", items}, {"has_next", true}};
        data.update(more);
        http->onJson("GET", QStringLiteral("/api/v1/KEY/gifs/") + QString::fromUtf8(kind) + QStringLiteral("*"),
                     {{"data", data}});
    }
};

TEST(GifItems, TheChosenSizeAndTheHostRule) {
    const QStringList hosts = defaultGifMediaHosts();
    struct Case {
        const char* name;
        json files;
        std::optional<const char*> video;
    };
    // An hd file of 2,000,000 is passed over for an md file of 900,000, while one without a size
    // is taken. A file on a foreign host is skipped and the next variant tried. Without a preview,
    // without a video, or with plain http addresses there is no GIF at all.
    const std::vector<Case> cases = {
        {"hd too large, md fits",
         withSm({{"hd", {{"mp4", gifFile("https://static.klipy.com/hd.mp4", 2000000)}}},
                 {"md", {{"mp4", gifFile("https://static.klipy.com/md.mp4", 900000)}}}}),
         "https://static.klipy.com/md.mp4"},
        {"hd without a size", withSm({{"hd", {{"mp4", gifFile("https://static.klipy.com/hd.mp4")}}}}),
         "https://static.klipy.com/hd.mp4"},
        {"only sm, at any size", withSm(json::object()), "https://static.klipy.com/sm.mp4"},
        {"hd on another host", withSm({{"hd", {{"mp4", gifFile("https://evil.test/hd.mp4")}}}}),
         "https://static.klipy.com/sm.mp4"},
        {"no preview", {{"hd", {{"mp4", gifFile("https://static.klipy.com/hd.mp4")}}}}, std::nullopt},
        {"no mp4", {{"sm", {{"webp", gifFile("https://static.klipy.com/sm.webp")}}}}, std::nullopt},
        {"http address", {{"sm", {{"webp", gifFile("http://static.klipy.com/sm.webp")}, {"mp4", gifFile("http://static.klipy.com/sm.mp4")}}}}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto gif = gifOf(gifItem("1", c.files), hosts);
        // Compares presence first and stops on a mismatch, so that a GIF in hand means an expected
        // address is there to be read.
        ASSERT_EQ(gif.has_value(), c.video.has_value()) << c.name;
        if (gif) {
            EXPECT_EQ(gif->video.url, QString::fromUtf8(*c.video)) << c.name;
        }
    }
    // The files are complete, so only the type can be the reason for turning this item down.
    json ad = gifItem("9", withSm(json::object()));
    ad["type"] = "ad";
    EXPECT_FALSE(gifOf(ad, hosts).has_value());
    EXPECT_FALSE(gifOf({{"id", 1}, {"file", withSm(json::object())}}, hosts).has_value()) << "no slug";
    // The service may send the id as a number. It has to come out as text, 42 becoming "42".
    json numbered = gifItem("x", withSm(json::object()));
    numbered["id"] = 42;
    numbered["blur_preview"] = "data:image/jpeg;base64,AAEC";
    const auto gif = gifOf(numbered, hosts);
    ASSERT_TRUE(gif.has_value());
    EXPECT_EQ(gif->id, QStringLiteral("42"));
    // The length is given because the first byte is zero: without it the array would end at that
    // byte and be empty.
    EXPECT_EQ(gif->blur, std::optional<QByteArray>(QByteArray("\x00\x01\x02", 3)));
    EXPECT_EQ(gif->preview.height, std::optional<int>(100));
    EXPECT_EQ(gif->message().mp4, gif->video);
    // Broken base64 and a value that is not a string both give no bytes, and neither throws.
    EXPECT_FALSE(dataUriBytes("data:image/jpeg;base64,@@@").has_value());
    EXPECT_FALSE(dataUriBytes(5).has_value());
}

TEST(GifClient, RequestsGoUnderTheBaseAndTheKey) {
    GifRig rig;
    rig.answerPage("trending", json::array({gifItem("1", withSm(json::object()))}));
    // The page number arrives as 3.0 and has to be read as 3. The has_next here is text, which
    // must not pass for true.
    rig.answerPage("search", json::array(), {{"current_page", 3.0}, {"has_next", "yes"}});
    const auto trending = wait(rig.client.trending(1));
    EXPECT_EQ(trending.gifs.size(), 1u);
    EXPECT_TRUE(trending.hasNext);
    const auto& sent = rig.http->requests.back();
    EXPECT_EQ(sent.url.host(), QStringLiteral("gif.test"));
    EXPECT_EQ(sent.url.path(), QStringLiteral("/api/v1/KEY/gifs/trending"));
    // Compared as one string, so the order of the parameters counts as well. In the path above,
    // the slash ending the configured address has not been doubled.
    EXPECT_EQ(sent.url.query(QUrl::FullyEncoded), QStringLiteral("page=1&per_page=24&customer_id=cust&locale=en"));

    // An unescaped & would end the parameter after "cats " and start another, so the decoded value
    // has to give the whole text back, plus sign included.
    const auto found = wait(rig.client.search(QStringLiteral("cats & dogs+"), 3));
    EXPECT_EQ(found.page, 3);
    EXPECT_FALSE(found.hasNext) << "only true counts";
    EXPECT_EQ(QUrlQuery(rig.http->requests.back().url).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
              QStringLiteral("cats & dogs+"));
}

TEST(GifClient, PagesAreKeptUntilTheCustomerChangesAndShareDropsRecent) {
    GifRig rig;
    rig.answerPage("trending", json::array());
    rig.answerPage("recent", json::array());
    rig.http->onJson("POST", QStringLiteral("/api/v1/KEY/gifs/share/s-1"), json::object());
    wait(rig.client.trending(1));
    wait(rig.client.trending(1));
    wait(rig.client.recent());
    // Three calls but two requests: the second trending page comes from memory.
    EXPECT_EQ(rig.http->requests.size(), 2u);
    EXPECT_EQ(rig.http->requests.back().url.path(), QStringLiteral("/api/v1/KEY/gifs/recent/cust"));

    Gif gif;
    gif.slug = QStringLiteral("s-1");
    wait(rig.client.shared(gif, QStringLiteral("cat")));
    // The share goes to an address built from the slug. The body carries the search that found the
    // GIF, and leaves q out altogether when there was none, as the next call shows.
    EXPECT_EQ(json::parse(rig.http->requests.back().body.toStdString()), (json{{"customer_id", "cust"}, {"q", "cat"}}));
    wait(rig.client.shared(gif, QString()));
    EXPECT_EQ(json::parse(rig.http->requests.back().body.toStdString()), (json{{"customer_id", "cust"}}));
    // Counted after both shares, so the differences below are made up of page requests only.
    const std::size_t before = rig.http->requests.size();
    wait(rig.client.trending(1));
    wait(rig.client.recent());
    // Sharing changes what was used recently, so that page is forgotten and asked for again, while
    // the trending page stays in memory.
    EXPECT_EQ(rig.http->requests.size(), before + 1) << "only recent is asked again";

    // The client compares the customer on its next read of the configuration. Pages kept for the
    // former customer must not be shown to the new one.
    rig.config.customerId = QStringLiteral("other");
    wait(rig.client.trending(1));
    EXPECT_EQ(rig.http->requests.size(), before + 2) << "a new customer asks again";
}

TEST(GifClient, FailuresHaveTheirKinds) {
    GifRig rig;
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        ChatError error;
    };
    const std::vector<Case> cases = {
        {"rate limit", 429, "{}", ChatError::rateLimited},
        {"down", 500, "{}", ChatError::network},
        {"garbage", 200, "<<garbage>>", ChatError::unknown},
        {"no data", 200, R"({"result":1})", ChatError::unknown},
        {"refused twice", 403, "{}", ChatError::notAllowed},
    };
    // Each case searches for its own name, so no page kept for another search could answer it. The
    // 403 case gets two scripted refusals, because the client asks a second time before it gives
    // up.
    for (const auto& c : cases) {
        // A refused key is asked twice: once more after the configuration is read anew.
        for (int round = 0; round < (c.status == 403 ? 2 : 1); ++round)
            rig.http->once("GET", QStringLiteral("/api/v1/KEY/gifs/search*"),
                           [&](const mx::HttpRequest&) { return mx::HttpResponse{c.status, c.body, {}}; });
        EXPECT_EQ(failureOf(rig.client.search(QString::fromUtf8(c.name), 1)).error(), c.error) << c.name;
    }
    // This relies on the refused case being the last in the table, so that the latest read is the
    // one made for its second try.
    EXPECT_EQ(rig.reads.back(), true) << "a refused key reads the configuration anew";
    // Page 7 has not been asked for before, so the request really goes out. A transport error
    // comes through as a network failure, and the request carries the client's own time limit.
    rig.http->onceError("GET", QStringLiteral("/api/v1/KEY/gifs/trending*"), mx::MatrixException::network("Request timed out"));
    EXPECT_EQ(failureOf(rig.client.trending(7)).error(), ChatError::network);
    EXPECT_EQ(rig.http->requests.back().deadline, std::chrono::milliseconds(KlipyClient::kTimeout));

    // The single 401 is used up by the first try and the standing answer below serves the second.
    // So 401 counts as a refused key just as 403 does.
    rig.http->once("GET", QStringLiteral("/api/v1/KEY/gifs/trending*"), [](const mx::HttpRequest&) { return mx::HttpResponse{401, {}, {}}; });
    rig.answerPage("trending", json::array());
    EXPECT_NO_THROW(wait(rig.client.trending(2))) << "one refusal is tried again";
}

TEST(GifClient, TheTabIsOfferedByTheConfiguration) {
    struct Case {
        const char* name;
        std::optional<ChatException> fails;
        bool enabled;
        bool available;
    };
    // A configuration that reports the pack as unavailable takes the tab away, but a network
    // failure does not: it says nothing about whether the service is offered.
    const std::vector<Case> cases = {
        {"enabled", std::nullopt, true, true},
        {"disabled", std::nullopt, false, false},
        {"no route", ChatException(ChatError::stickerPackUnavailable), true, false},
        {"timed out", ChatException(ChatError::network), true, true},
    };
    for (const auto& c : cases) {
        // A new rig for each case, so that no client carries over a configuration read in an
        // earlier one.
        GifRig rig;
        rig.configFails = c.fails;
        rig.config.enabled = c.enabled;
        EXPECT_EQ(wait(rig.client.available()), c.available) << c.name;
        if (!c.enabled) {
            // A disabled service refuses the page itself too, so hiding the tab is not the only
            // barrier.
            EXPECT_EQ(failureOf(rig.client.trending(1)).error(), ChatError::notAllowed) << c.name;
        }
    }
}

TEST(GifClient, PicturesComeOnlyFromTheBuiltInHosts) {
    EXPECT_TRUE(gifPictureAddress(QStringLiteral("https://static.klipy.com/a.webp")).isValid());
    // One way to fail per address: a foreign host, the right host over plain http, and a local
    // file. Each gives an empty address rather than an exception.
    for (const char* bad : {"https://evil.test/a.webp", "http://static.klipy.com/a.webp", "file:///etc/passwd", ""})
        EXPECT_TRUE(gifPictureAddress(QString::fromUtf8(bad)).isEmpty()) << bad;
}

// The GIF host of the run's settings for one test.
struct GifHostSetting {
    // Taken by the member initialiser, which runs before the constructor body changes the active
    // settings. The order matters, as this is what the destructor puts back.
    HostSettings before = activeHosts();
    explicit GifHostSetting(const char* host) {
        // Starts from a copy of the current settings, so that only the GIF host changes.
        HostSettings hosts = before;
        hosts.gifHost = QUrl(QString::fromUtf8(host));
        setActiveHosts(hosts);
    }
    // The settings are shared by the whole process. Restoring them in the destructor also covers a
    // test that leaves early through a failed ASSERT.
    ~GifHostSetting() { setActiveHosts(before); }
};

// A GIF host setting (the demo's loopback service) takes the place of the
// service's own: the requests go under it, and the files on its origin,
// http included, count where the home server names no hosts of its own.
TEST(GifClient, TheGifHostSettingIsTheServiceAndItsMediaOrigin) {
    // Made before the configuration below, which names no api and no media hosts, so both have to
    // come from this setting.
    const GifHostSetting setting("http://127.0.0.1:8123");
    GifRig rig;
    rig.config = gifConfigOf({{"enabled", true}, {"app_key", "KEY"}, {"customer_id", "cust"}});
    const auto on = [](const char* origin, const char* name) {
        // The pointer from c_str() lasts only to the end of this expression; gifFile copies the
        // text into the json before that.
        return gifFile((std::string(origin) + "/media/" + name).c_str());
    };
    const char* own = "http://127.0.0.1:8123";
    json files;
    files["sm"]["webp"] = on(own, "a-sm.gif");
    files["sm"]["mp4"] = on(own, "a-sm.mp4");
    files["md"]["mp4"] = on(own, "a-md.mp4");
    // Only the still picture lies on another port. The GIF has to stay and lose its still, not be
    // dropped as a whole.
    files["md"]["jpg"] = on("http://127.0.0.1:9999", "a-md.jpg");
    // An origin is scheme, host and port together. This item differs in the port alone and the
    // next one in the scheme alone, and neither may count as the configured origin.
    json otherPort = {{"sm", {{"webp", on("http://127.0.0.1:9999", "b.gif")}, {"mp4", on("http://127.0.0.1:9999", "b.mp4")}}}};
    json tls = {{"sm", {{"webp", on("https://127.0.0.1:8123", "c.gif")}, {"mp4", on("https://127.0.0.1:8123", "c.mp4")}}}};
    rig.answerPage("trending", json::array({gifItem("1", files), gifItem("2", otherPort), gifItem("3", tls),
                                            gifItem("4", withSm(json::object()))}));
    const auto trending = wait(rig.client.trending(1));
    const auto& sent = rig.http->requests.back();
    EXPECT_EQ(sent.url.toString(QUrl::RemoveQuery), QStringLiteral("http://127.0.0.1:8123/api/v1/KEY/gifs/trending"));
    // Of the four items, the second has another port, the third another scheme, and the fourth
    // lies on the service's usual host, which the setting has replaced. Stopping here also guards
    // the index below.
    ASSERT_EQ(trending.gifs.size(), 1u) << "only the own origin's GIF";
    // The md video is preferred to the sm one, and is accepted although it gives no size.
    EXPECT_EQ(trending.gifs[0].video.url, QStringLiteral("http://127.0.0.1:8123/media/a-md.mp4"));
    EXPECT_FALSE(trending.gifs[0].still) << "a still on another port";
    // Plain http is accepted here only because it is the configured origin; under the built-in
    // hosts the same scheme is turned down.
    EXPECT_TRUE(gifPictureAddress(trending.gifs[0].preview.url).isValid());
    EXPECT_TRUE(gifPictureAddress(QStringLiteral("https://static.klipy.com/a.webp")).isEmpty())
        << "the setting's host stands for the built-in ones";

    // A home server's own API and hosts still win; it names hosts, never an
    // origin that would let plain http in.
    rig.config = gifConfigOf({{"enabled", true}, {"app_key", "KEY"}, {"customer_id", "other"},
                              {"api", "https://gif.test/api/v1"},
                              {"media_hosts", json::array({"http://127.0.0.1:8123", "static.klipy.com"})}});
    // The entry with a scheme and a port is dropped and the bare host name is kept, so a home
    // server cannot bring in an http origin through this list.
    EXPECT_EQ(rig.config.mediaHosts, std::vector<QString>{QStringLiteral("static.klipy.com")});
    // The address now follows the api of the configuration, although the GIF host setting is still
    // active.
    EXPECT_EQ(KlipyClient::urlOf(rig.config, {QStringLiteral("gifs")}).host(), QStringLiteral("gif.test"));
}

TEST(GifClient, WithoutAGifHostTheServicesOwnHostsCount) {
    const GifHostSetting setting("");
    EXPECT_EQ(defaultGifApi(), QUrl(QStringLiteral("https://api.klipy.com/api/v1")));
    EXPECT_EQ(gifMediaHosts(), defaultGifMediaHosts());
    // Placed on top of the first setting. Locals are destroyed in reverse order, so this one goes
    // first and each puts back the settings it found.
    const GifHostSetting under("http://127.0.0.1:8123/gifs/");
    // The path of the setting is kept and the api path goes after it, with a single slash between
    // them.
    EXPECT_EQ(defaultGifApi(), QUrl(QStringLiteral("http://127.0.0.1:8123/gifs/api/v1")));
    // The media origin drops the path: scheme, host and port are enough, so files anywhere on that
    // origin count.
    EXPECT_EQ(gifMediaHosts(), QStringList{QStringLiteral("http://127.0.0.1:8123")});
}

} // namespace
} // namespace tolm::test
