// The GIF client against the demo's stand-in of the GIF service
// (scripts/demo/gif_service.py), at the GIF host setting as the demo gives
// it: the two sides agree on the pages, the search, the share and the
// recent GIFs, the key, and the pictures the tiles decode.
#include "data/gif_client.h"
#include "data/host_settings.h"
#include "data/stickers_client.h"
#include "matrix_client/http_client.h"
#include "support/failure_of.h"
#include "support/run_task.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolm {
namespace {

using nlohmann::json;

// One service for the suite: it makes its clips when it starts.
class GifServiceScript : public ::testing::Test {
public:
    // Starts the service as a child process and waits up to 60 seconds for its port file, which
    // tells the suite which port to call. If the file never appears, the function returns with
    // base still empty, and SetUp then fails each test instead of letting it call an unusable
    // address.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        script = new QProcess;
        const QString portFile = dir->filePath(QStringLiteral("port"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOLM_FAKE_GIF_KEY"), QStringLiteral("app-key-1"));
        script->setProcessEnvironment(env);
        script->setProgram(QStringLiteral("python3"));
        script->setArguments({QStringLiteral(TOLM_SCRIPTS_DIR "/demo/gif_service.py"), QStringLiteral("--folder"),
                              dir->filePath(QStringLiteral("gifs")), QStringLiteral("--port-file"), portFile});
        // Error output goes straight to the test's own stderr, so a script that fails to start
        // leaves its message in the test log.
        script->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        script->start();
        if (!test::spinUntil([&] { return QFile::exists(portFile); }, 60000)) return;
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly)) base = QStringLiteral("http://127.0.0.1:%1").arg(f.readAll().trimmed().toUInt());
    }
    // Asks the process to end, kills it if it is still there after 5 seconds, and waits again so
    // that it has gone before its QProcess is deleted. The folder is deleted last because the
    // running script keeps its GIFs in it.
    static void TearDownTestSuite() {
        script->terminate();
        if (!script->waitForFinished(5000)) script->kill();
        script->waitForFinished(5000);
        delete script;
        delete dir;
    }

protected:
    // The fatal check skips the test body when there is no service. Otherwise only the GIF host is
    // replaced, and the other hosts keep their earlier values; TearDown puts the saved settings
    // back.
    void SetUp() override {
        ASSERT_FALSE(base.isEmpty()) << "the service did not start";
        HostSettings hosts = before;
        hosts.gifHost = QUrl(base);
        setActiveHosts(hosts);
    }
    void TearDown() override { setActiveHosts(before); }

    // As the demo's chat host answers the configuration.
    QCoro::Task<GifConfig> config(bool) { co_return gifConfigOf(configBody); }
    // The client asks for its configuration through this callback, which reads configBody at the
    // time of the call. A test therefore edits configBody before it makes the client, and the
    // fixture has to outlive the client because the callback captures it.
    std::unique_ptr<KlipyClient> client() {
        return std::make_unique<KlipyClient>([this](bool refresh) { return config(refresh); }, http);
    }
    // Gives the body of a 200 answer and nullopt for any other status.
    std::optional<QByteArray> fetch(const QUrl& url) {
        mx::HttpRequest request;
        request.method = "GET";
        request.url = url;
        request.deadline = std::chrono::seconds(10);
        const auto response = test::run(http->send(std::move(request)));
        if (response.status != 200) return std::nullopt;
        return response.body;
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline QProcess* script = nullptr;
    static inline QString base;
    // Read while the fixture is being constructed, before SetUp installs the changed host, so it
    // holds the settings to restore.
    HostSettings before = activeHosts();
    std::shared_ptr<mx::HttpClient> http = std::make_shared<mx::QtHttpClient>();
    // The app key equals the one handed to the script in its environment; the two have to change
    // together.
    json configBody = {{"enabled", true}, {"app_key", "app-key-1"}, {"customer_id", "demo-1"}, {"locale", "en"}};
};

QStringList slugs(const GifResults& results) {
    QStringList out;
    for (const Gif& g : results.gifs) out << g.slug;
    return out;
}

TEST_F(GifServiceScript, AnswersThePagesTheClientReads) {
    const auto gifs = client();
    EXPECT_TRUE(test::run(gifs->available()));

    const GifResults trending = test::run(gifs->trending(1));
    ASSERT_EQ(trending.gifs.size(), 8u) << "every item passes the client's rules";
    EXPECT_FALSE(trending.hasNext);
    for (const Gif& gif : trending.gifs) {
        EXPECT_TRUE(gif.video.url.startsWith(base + QStringLiteral("/media/"))) << gif.video.url.toStdString();
        EXPECT_TRUE(gif.still.has_value()) << gif.slug.toStdString();
        EXPECT_TRUE(gif.blur.has_value()) << gif.slug.toStdString();
        EXPECT_TRUE(gifPictureAddress(gif.preview.url).isValid()) << gif.preview.url.toStdString();
    }

    // A tile's picture decodes as the page decodes it, and moves.
    const auto preview = fetch(gifPictureAddress(trending.gifs[0].preview.url));
    ASSERT_TRUE(preview.has_value());
    QBuffer buffer;
    buffer.setData(*preview);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    EXPECT_EQ(QSize(reader.size()), QSize(*trending.gifs[0].preview.width, *trending.gifs[0].preview.height));
    // More than one frame means that the picture is animated.
    EXPECT_GT(reader.imageCount(), 1);
    EXPECT_FALSE(reader.read().isNull());
    const auto clip = fetch(QUrl(trending.gifs[0].video.url));
    ASSERT_TRUE(clip.has_value());
    // A GIF without a stated size becomes -1 here, which no body size can equal, so a missing size
    // fails too.
    EXPECT_EQ(clip->size(), trending.gifs[0].video.size.value_or(-1));
    // An MP4 opens with a four-byte box length followed by the box type, so the type is at bytes 4
    // to 7.
    EXPECT_EQ(clip->mid(4, 4), QByteArray("ftyp")) << "an MP4";

    EXPECT_EQ(slugs(test::run(gifs->search(QStringLiteral("sun"), 1))), QStringList{QStringLiteral("sunny-day")});
    EXPECT_TRUE(test::run(gifs->search(QStringLiteral("no such thing"), 1)).gifs.empty());
}

TEST_F(GifServiceScript, ASharedGifComesFirstAmongTheRecentOnes) {
    // The service runs on between tests, so this test takes a customer id that the others here do
    // not use; its first check needs an empty list of recent GIFs.
    configBody["customer_id"] = "demo-sharing";
    const auto gifs = client();
    EXPECT_TRUE(test::run(gifs->recent()).gifs.empty());
    const GifResults trending = test::run(gifs->trending(1));
    ASSERT_GE(trending.gifs.size(), 2u);
    // Item 1 is shared before item 0, and the list is expected as 0, 1. A list in the order of
    // sharing would be 1, 0 and fail.
    test::run(gifs->shared(trending.gifs[1], QStringLiteral("wave")));
    test::run(gifs->shared(trending.gifs[0], QString()));
    EXPECT_EQ(slugs(test::run(gifs->recent())), (QStringList{trending.gifs[0].slug, trending.gifs[1].slug}));
}

TEST_F(GifServiceScript, AnotherKeyIsRefused) {
    configBody["app_key"] = "wrong";
    const auto gifs = client();
    EXPECT_EQ(test::failureOf(gifs->trending(1)).error(), ChatError::notAllowed);
}

} // namespace
} // namespace tolm
