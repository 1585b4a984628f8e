// The translation and transcription clients against the demo's stand-ins of
// the chat host's routes and the public translation endpoint, with the real
// home server checking the token: the public endpoint answers first and never
// sees the token, the service's route answers when it fails, and a
// transcript comes partial first, final on a later ask.

#include "data/transcription_client.h"
#include "data/translation_client.h"
#include "matrix_client/http_client.h"
#include "support/failure_of.h"
#include "support/fake_bridge.h"
#include "support/homeserver.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace tolm::test::speech_routes_test_cases {
namespace {

class SpeechRoutesLive : public HomeserverTest {
protected:
    void SetUp() override {
        HomeserverTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fake = FakeBridge::start(hs(), FakeBridge::Options{.portals = false});
        user = hs().registerUser(QStringLiteral("speech"));
    }

    QUrl api() const { return QUrl(fake->base().toString() + QStringLiteral("/api/v1")); }
    QUrl publicEndpoint() const {
        return QUrl(fake->base().toString() + QLatin1String(TranslationClient::publicPath));
    }
    AccessTokenSource token() const {
        return [t = user.login.accessToken] { return std::optional<QString>(t); };
    }
    // The recorded requests to a path, oldest first.
    std::vector<json> seen(const std::string& path) const {
        std::vector<json> out;
        for (const auto& r : fake->requests())
            if (r.value("path", "") == path) out.push_back(r);
        return out;
    }

    std::unique_ptr<FakeBridge> fake;
    HomeserverUser user;
    std::shared_ptr<mx::HttpClient> http = std::make_shared<mx::QtHttpClient>();
};

TEST_F(SpeechRoutesLive, ThePublicEndpointAnswersFirstAndNeverSeesTheToken) {
    TranslationClient client(token(), http, api(), publicEndpoint());
    const Translation t = run(client.translate(QStringLiteral("Hello everyone"), QStringLiteral("ru")));
    EXPECT_EQ(t, (Translation{QStringLiteral("Всем привет"), QStringLiteral("ru"), QStringLiteral("en")}));
    const auto asked = seen("/translate_a/single");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0]["headers"].contains("authorization")) << asked[0].dump();
    EXPECT_FALSE(asked[0]["headers"].contains("cookie"));
    EXPECT_TRUE(seen("/api/v1/translate").empty());
}

TEST_F(SpeechRoutesLive, TheServiceRouteAnswersWhenThePublicEndpointRefuses) {
    fake->inject({{"method", "GET"}, {"path", "/translate_a/single"}, {"times", -1}, {"status", 429},
                  {"errcode", "M_LIMIT_EXCEEDED"}});
    TranslationClient client(token(), http, api(), publicEndpoint());
    const Translation t = run(client.translate(QStringLiteral("Привет! Как дела?"), QStringLiteral("en")));
    EXPECT_EQ(t, (Translation{QStringLiteral("Hi! How are you?"), QStringLiteral("en"), QStringLiteral("ru")}));
    const auto posts = seen("/api/v1/translate");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["headers"].value("authorization", ""), "Bearer ***");
    EXPECT_FALSE(seen("/translate_a/single")[0]["headers"].contains("authorization"));
    // The real token is checked: another one is refused by the route.
    TranslationClient stranger([] { return std::optional<QString>(QStringLiteral("not-a-token")); }, http, api(),
                               publicEndpoint());
    EXPECT_EQ(failureOf(stranger.translate(QStringLiteral("Hello"), QStringLiteral("de"))).error(),
              ChatError::notAllowed);
}

TEST_F(SpeechRoutesLive, ATranscriptComesPartialFirstThenFinal) {
    TranscriptionClient client(token(), http, api());
    const QString media = QStringLiteral("mxc://") + hs().serverName() + QStringLiteral("/voiceNote1");
    const Transcription first = run(client.transcribe(media));
    EXPECT_FALSE(first.done);
    EXPECT_EQ(first.text, QStringLiteral("Hi! Here is the plan for the weekend trip:"));
    const Transcription second = run(client.transcribe(media));
    EXPECT_TRUE(second.done);
    EXPECT_TRUE(second.text.startsWith(first.text));
    EXPECT_EQ(run(client.transcribe(media)), second);
    EXPECT_EQ(seen("/api/v1/transcribe").size(), 2u) << "the final transcript is kept";

    fake->configure({{"transcribe_partials", -1}});
    const QString endless = QStringLiteral("mxc://") + hs().serverName() + QStringLiteral("/voiceNote2");
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(run(client.transcribe(endless)).done) << i;
    fake->inject({{"method", "POST"}, {"path", "/api/v1/transcribe"}, {"status", 503}, {"error", "busy"}});
    EXPECT_EQ(failureOf(client.transcribe(endless)).error(), ChatError::rateLimited);
}

} // namespace
} // namespace tolm::test::speech_routes_test_cases
