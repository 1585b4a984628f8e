// The translation and transcription clients against the demo's stand-ins of
// the chat host's routes and the public translation endpoint, with the real
// home server checking the token: the public endpoint answers first and never
// sees the token, the service's route answers when it fails, and a
// transcript comes partial first, final on a later ask.

#include "data/ops/session_ops.h"
#include "data/ops/transcription_ops.h"
#include "data/ops/translation_ops.h"
#include "data/transcription_client.h"
#include "data/translation_client.h"
#include "matrix_client/client.h"
#include "matrix_client/http_client.h"
#include "support/failure_of.h"
#include "support/fake_bridge.h"
#include "support/homeserver.h"
#include "support/run_task.h"
#include "support/service_rig.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace tolm::test::speech_routes_test_cases {
namespace {

// Both fixtures start a fake on the real home server and point the translation and transcription
// code at it, so the fake's request log shows which route was asked, how often and with which
// headers. The first fixture builds the bare clients over a plain HTTP client; the second signs a
// whole chat service in and goes through its operations. Tests steer the fake with injected
// answers and settings, then compare what came back with what the log recorded. In the second
// fixture the addresses must be set before the service is made, and the room must have synced
// before its message can be transcribed.
class SpeechRoutesLive : public HomeserverTest {
protected:
    void SetUp() override {
        HomeserverTest::SetUp();
        // A skip or a fatal assertion in the base set-up only leaves that function, so control
        // comes back here. Without this check the fake would be started on a home server that may
        // not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        fake = FakeBridge::start(hs(), FakeBridge::Options{.portals = false});
        user = hs().registerUser(QStringLiteral("speech"));
    }

    // The fake serves the chat host's routes under this base; a client appends the rest, so a
    // translation is logged as /api/v1/translate.
    QUrl api() const { return QUrl(fake->base().toString() + QStringLiteral("/api/v1")); }
    QUrl publicEndpoint() const {
        return QUrl(fake->base().toString() + QLatin1String(TranslationClient::publicPath));
    }
    // The lambda holds its own copy of the token, so a client can ask for it at any moment without
    // reaching back into the fixture.
    AccessTokenSource token() const {
        return [t = user.login.accessToken] { return std::optional<QString>(t); };
    }
    // The recorded requests to a path, oldest first.
    std::vector<json> seen(const std::string& path) const {
        // The path must match exactly. An entry without one counts as an empty string and is
        // passed over.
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
    // The client knows both addresses, and the log tells which of them it used.
    TranslationClient client(token(), http, api(), publicEndpoint());
    const Translation t = run(client.translate(QStringLiteral("Hello everyone"), QStringLiteral("ru")));
    // The last field is the language the text was in. The call never names it, so "en" has to come
    // out of the answer.
    EXPECT_EQ(t, (Translation{QStringLiteral("Всем привет"), QStringLiteral("ru"), QStringLiteral("en")}));
    const auto asked = seen("/translate_a/single");
    ASSERT_EQ(asked.size(), 1u);
    // The lookup is case-sensitive and relies on the log's lower-case header names. The next test
    // finds the service route's header under this same key, so a token sent here would show up.
    EXPECT_FALSE(asked[0]["headers"].contains("authorization")) << asked[0].dump();
    EXPECT_FALSE(asked[0]["headers"].contains("cookie"));
    // An answer from the public endpoint ends the matter: the service's route is not asked as
    // well.
    EXPECT_TRUE(seen("/api/v1/translate").empty());
}

TEST_F(SpeechRoutesLive, TheServiceRouteAnswersWhenThePublicEndpointRefuses) {
    // With times at -1 the refusal stands for the whole test. The second client below needs it
    // too: if the public endpoint answered that one, its wrong token would never reach the
    // service's route.
    fake->inject({{"method", "GET"}, {"path", "/translate_a/single"}, {"times", -1}, {"status", 429},
                  {"errcode", "M_LIMIT_EXCEEDED"}});
    TranslationClient client(token(), http, api(), publicEndpoint());
    const Translation t = run(client.translate(QStringLiteral("Привет! Как дела?"), QStringLiteral("en")));
    EXPECT_EQ(t, (Translation{QStringLiteral("Hi! How are you?"), QStringLiteral("en"), QStringLiteral("ru")}));
    const auto posts = seen("/api/v1/translate");
    ASSERT_EQ(posts.size(), 1u);
    // The log masks the token, so this shows only that a bearer token was sent. That its value
    // counts is shown by the refused client below.
    EXPECT_EQ(posts[0]["headers"].value("authorization", ""), "Bearer ***");
    EXPECT_FALSE(seen("/translate_a/single")[0]["headers"].contains("authorization"));
    // The real token is checked: another one is refused by the route.
    TranslationClient stranger([] { return std::optional<QString>(QStringLiteral("not-a-token")); }, http, api(),
                               publicEndpoint());
    // The public endpoint still refuses, so the request falls through to the service's route, and
    // the refusal there is what the caller gets rather than the earlier 429.
    EXPECT_EQ(failureOf(stranger.translate(QStringLiteral("Hello"), QStringLiteral("de"))).error(),
              ChatError::notAllowed);
}

TEST_F(SpeechRoutesLive, ATranscriptComesPartialFirstThenFinal) {
    TranscriptionClient client(token(), http, api());
    // Nothing is uploaded: the client sends only the address, and the fake answers for that.
    const QString media = QStringLiteral("mxc://") + hs().serverName() + QStringLiteral("/voiceNote1");
    const Transcription first = run(client.transcribe(media));
    EXPECT_FALSE(first.done);
    EXPECT_EQ(first.text, QStringLiteral("Hi! Here is the plan for the weekend trip:"));
    // The same client asks for the same address again. A partial answer must not be kept, or this
    // ask would return the first text once more.
    const Transcription second = run(client.transcribe(media));
    EXPECT_TRUE(second.done);
    EXPECT_TRUE(second.text.startsWith(first.text));
    EXPECT_EQ(run(client.transcribe(media)), second);
    // Three asks made two requests: partial, final, and then the kept final one, which the client
    // gave without asking the route.
    EXPECT_EQ(seen("/api/v1/transcribe").size(), 2u) << "the final transcript is kept";

    // From here on no ask turns final. A fresh address is needed because the client already holds
    // the final transcript of the first.
    fake->configure({{"transcribe_partials", -1}});
    const QString endless = QStringLiteral("mxc://") + hs().serverName() + QStringLiteral("/voiceNote2");
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(run(client.transcribe(endless)).done) << i;
    // A 503 from the route reaches the caller as rateLimited, not as a general failure.
    fake->inject({{"method", "POST"}, {"path", "/api/v1/transcribe"}, {"status", 503}, {"error", "busy"}});
    EXPECT_EQ(failureOf(client.transcribe(endless)).error(), ChatError::rateLimited);
}

// The chat service as the app builds it, signed in on the real home server
// with the fake as its chat host and public translation endpoint: a voice
// message of a room is transcribed by its address, partial then final, and a
// text translated by the public endpoint.
class SpeechServiceLive : public HomeserverTest {
protected:
    void SetUp() override {
        HomeserverTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fake = FakeBridge::start(hs(), FakeBridge::Options{.portals = false});
        rig = std::make_unique<ServiceRig>(hs());
        // Both addresses are set before make() so that the service is built with the fake as its
        // host.
        rig->chatHost = fake->base();
        rig->publicTranslateUri = QUrl(fake->base().toString() + QLatin1String(TranslationClient::publicPath));
        run(rig->make().session().init());
        // A name of its own keeps this account apart from others registered on the same home
        // server.
        localpart = Homeserver::uniqueLocalpart(QStringLiteral("speechsvc"));
        rig->signIn(localpart);
    }
    // The service goes first, while the fake it talks to is still alive. After an early return
    // from SetUp the pointer is null and the reset does nothing.
    void TearDown() override { rig.reset(); }

    std::unique_ptr<FakeBridge> fake;
    std::unique_ptr<ServiceRig> rig;
    QString localpart;
};

TEST_F(SpeechServiceLive, AVoiceMessageIsTranscribedPartialThenFinalAndATextTranslated) {
    // The room is made with the service's own access token, so its user is a member from the start
    // and the room comes in through its sync.
    const HomeserverLogin me{hs().userIdOf(localpart), rig->accessToken(), {}};
    const QString roomId = hs().createRoom(me, {{"name", "Voices"}});
    const QString mxc = QStringLiteral("mxc://") + hs().serverName() + QStringLiteral("/speechNote");
    // The event is sent past the service, straight to the home server. The last part of the path
    // is the transaction id, which must be new for each send, or the server takes it for a repeat.
    const json answer = hs().call("PUT",
                                  QStringLiteral("/_matrix/client/v3/rooms/%1/send/m.room.message/%2")
                                      .arg(Homeserver::segment(roomId), Homeserver::uniqueLocalpart(QStringLiteral("t"))),
                                  json{{"msgtype", "m.audio"}, {"body", "note.ogg"}, {"url", mxc.toStdString()},
                                       {"org.matrix.msc3245.voice", json::object()}},
                                  me.accessToken);
    const QString eventId = QString::fromStdString(answer.value("event_id", std::string()));
    ASSERT_FALSE(eventId.isEmpty());
    // The room must be known to the service's client before an operation can refer to it by id.
    ASSERT_TRUE(rig->until([&] { return rig->client().room(roomId) != nullptr; })) << "the room never arrived";

    // The caller names only room and event; the service has to find the media address in the event
    // itself. The request body checked below shows that it did.
    const Transcription first = rig->finish(rig->service->transcription().transcribe(roomId, eventId));
    EXPECT_FALSE(first.done);
    const Transcription last = rig->finish(rig->service->transcription().transcribe(roomId, eventId));
    EXPECT_TRUE(last.done);
    EXPECT_TRUE(last.text.startsWith(first.text));
    std::vector<json> asked;
    for (const auto& r : fake->requests())
        if (r.value("path", "") == "/api/v1/transcribe") asked.push_back(r);
    // Both asks must have reached the route: the partial text of the first was not reused for the
    // second.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0]["body"].value("media", ""), mxc.toStdString());

    const Translation t =
        rig->finish(rig->service->translation().translate(QStringLiteral("Hello everyone"), QStringLiteral("de")));
    EXPECT_EQ(t.text, QStringLiteral("Hallo zusammen"));
    // Counting as well as checking headers matters here: with no request at all the loop would
    // pass without testing anything.
    int publicAsks = 0;
    for (const auto& r : fake->requests()) {
        if (r.value("path", "") != "/translate_a/single") continue;
        ++publicAsks;
        EXPECT_FALSE(r["headers"].contains("authorization")) << r.dump();
    }
    EXPECT_EQ(publicAsks, 1);
}

} // namespace
} // namespace tolm::test::speech_routes_test_cases
