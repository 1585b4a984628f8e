/*
 * Checks how a pushed Telegram call becomes a ring on the device and a "received" message to the
 * bridge. One test builds the ring request directly from a call, a language, a picture and a
 * session; the others run the whole background path through TgPushRig. There, one fake HTTP client
 * serves both the homeserver's event and the bridge's call routes, so its request log shows what
 * was asked and in what order. The fake engine decides whether calls are taken, and the fake call
 * system records each ring. Tests change the rig's routes before calling push, because the path
 * runs to its end inside that call.
 */
#include "features/push/telegram_call_push.h"

#include "matrix_client/http_client.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace tolm::telegram_push_cases {

using Json = nlohmann::json;
using namespace std::chrono_literals;

const QString kTgRoom = QStringLiteral("!tg:s");
const QString kTgEvent = QStringLiteral("$ring");
const QString kTgPartner = QStringLiteral("@telegram=_42:s");
const QUrl kTgBridge(QStringLiteral("https://chat.test/api/telegram/v3"));
// The fake clock's start.
const std::int64_t kTgNow = QDateTime(QDate(2026, 1, 1), QTime(12, 0)).toMSecsSinceEpoch();

// Routes are written with decoded paths, so the room and event ids stand here as plain "!tg:s" and
// "$ring" however the client escapes them in the URL.
const QString kTgEventRoute = QStringLiteral("GET /_matrix/client/v3/rooms/!tg:s/event/$ring");
const QString kTgPollRoute = QStringLiteral("GET /api/telegram/v3/vantor/calls/events");
// The 99 is the bare call number. The ring itself carries it as "tg:99".
const QString kTgToldRoute = QStringLiteral("POST /api/telegram/v3/vantor/calls/99/received");

// Answers by "METHOD /decoded/path"; anything else is a 404.
class TgRoutedHttp final : public mx::HttpClient {
public:
    QCoro::Task<mx::HttpResponse> send(mx::HttpRequest request) override {
        // The path is taken fully encoded and then decoded exactly once, so the key is the same
        // whichever characters the caller escaped. The query is left out: parameters such as
        // login_id do not affect the match and are checked on the recorded request instead.
        const QString key = QString::fromLatin1(request.method) + u' ' +
                            QUrl::fromPercentEncoding(request.url.path(QUrl::FullyEncoded).toLatin1());
        // Recorded before the lookup, so a request that ends in a 404 counts too. A count of zero
        // therefore means that the route was not asked at all. The entries of requests and keys
        // stay in step, one of each per send.
        requests.push_back(request);
        keys.push_back(key);
        mx::HttpResponse r;
        r.status = 404;
        r.body = R"({"errcode":"M_NOT_FOUND"})";
        // A present route answers 200 even when its JSON is an empty object. Erasing a route is
        // how a test makes the server refuse it.
        if (const auto it = routes.find(key); it != routes.end()) {
            r.status = 200;
            r.body = QByteArray::fromStdString(it->second.dump());
        }
        co_return r;
    }
    std::size_t count(const QString& key) const { return std::size_t(std::count(keys.begin(), keys.end(), key)); }

    std::map<QString, Json> routes;
    std::vector<mx::HttpRequest> requests;
    std::vector<QString> keys;
};

class RecordingCallSystem final : public CallSystem {
public:
    void ring(const RingRequest& request) override { rings.push_back(request); }
    std::vector<RingRequest> rings;
};

// Gives a fixed answer on whether calls can be taken and counts the questions, so a test can tell
// "asked and said no" from "never asked".
class AnsweringEngine final : public TelegramCallsEngine {
public:
    explicit AnsweringEngine(bool answer) : answer_(answer) {}
    QCoro::Task<bool> available() override {
        ++asked;
        co_return answer_;
    }
    int asked = 0;

private:
    bool answer_;
};

// The user id and the token come back in the request to the bridge, as the user_id parameter and
// the bearer header.
PushSession tgSession() {
    return {QUrl(QStringLiteral("https://s")), QStringLiteral("@me:s"), QStringLiteral("DEV"), QStringLiteral("token")};
}

// The account is the Telegram login that the call came in on. It must end up in the server part of
// the request, not in the ring.
PushTelegramCall pushedCall(bool video) {
    PushTelegramCall call;
    call.id = QStringLiteral("tg:99");
    call.roomId = kTgRoom;
    call.name = QStringLiteral("Telegram Friend");
    call.video = video;
    call.lifetime = 89000ms;
    call.account = QStringLiteral("555");
    return call;
}

// Each language appears once with voice and once with video. Only the title differs within such a
// pair; the channel, missed and button texts stay the same.
TEST(TelegramRingRequestTest, CarriesTheCallTheTextsAndTheBridge) {
    struct Case {
        const char* language;
        bool video;
        const char16_t* title;
        const char16_t* channel;
        const char16_t* missed;
        const char16_t* missedChannel;
        const char16_t* accept;
        const char16_t* decline;
    };
    const std::vector<Case> cases = {
        {"en", false, u"Telegram Call", u"Incoming calls", u"Missed Call", u"Missed calls", u"Accept", u"Decline"},
        {"en", true, u"Telegram Video Call", u"Incoming calls", u"Missed Call", u"Missed calls", u"Accept", u"Decline"},
        {"ru", false, u"Звонок Telegram", u"Оповещение о входящих звонках", u"Пропущенный звонок",
         u"Пропущенные звонки", u"Принять", u"Отклонить"},
        {"ru", true, u"Видеозвонок через Telegram", u"Оповещение о входящих звонках", u"Пропущенный звонок",
         u"Пропущенные звонки", u"Принять", u"Отклонить"},
    };
    for (const Case& c : cases) {
        // Names the failing language and kind, since the checks below are the same lines for each
        // case.
        SCOPED_TRACE(std::string(c.language) + (c.video ? " video" : " voice"));
        const QByteArray picture("png");
        const TelegramRingRequest request =
            telegramRingRequest(pushedCall(c.video), AppLocalizations::forLanguageTag(QString::fromLatin1(c.language)),
                                picture, tgSession(), kTgBridge);
        RingRequest expected;
        expected.callId = QStringLiteral("tg:99");
        expected.roomId = kTgRoom;
        expected.name = QStringLiteral("Telegram Friend");
        expected.video = c.video;
        expected.lifetime = 89000ms;
        expected.title = QString::fromUtf16(c.title);
        expected.channel = QString::fromUtf16(c.channel);
        expected.missedText = QString::fromUtf16(c.missed);
        expected.missedChannel = QString::fromUtf16(c.missedChannel);
        expected.acceptText = QString::fromUtf16(c.accept);
        expected.declineText = QString::fromUtf16(c.decline);
        expected.avatar = picture;
        EXPECT_EQ(request.ring, expected);
        // The server part mixes three sources: the address comes from the bridge URL, the token
        // and user id from the session, and the last field, 555, from the call's account.
        EXPECT_EQ(request.server, (TelegramRingServer{QStringLiteral("https://chat.test/api/telegram/v3"),
                                                      QStringLiteral("token"), QStringLiteral("@me:s"),
                                                      QStringLiteral("555")}));
    }
    // Without a picture the avatar stays unset, which differs from an avatar that holds empty
    // bytes.
    const TelegramRingRequest noPicture =
        telegramRingRequest(pushedCall(false), AppLocalizations::forLanguageTag(u"en"), std::nullopt, tgSession(), kTgBridge);
    EXPECT_FALSE(noPicture.ring.avatar);
}

// A pushed Telegram ring in a known Telegram direct chat, and a bridge that
// still has the call requested.
struct TgPushRig {
    // Handed both to the worker and to the Telegram ringing, so homeserver and bridge requests
    // land in a single ordered log.
    std::shared_ptr<TgRoutedHttp> http = std::make_shared<TgRoutedHttp>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<RecordingCallSystem> calls = std::make_shared<RecordingCallSystem>();
    PushRooms rooms;

    TgPushRig() {
        PushRoom dm;
        dm.title = QStringLiteral("Telegram Friend");
        dm.direct = true;
        dm.partner = kTgPartner;
        // The 555 in this id is the same login as login_id in the poll answer below. Change one
        // and the other has to follow.
        dm.telegram = PushTelegramRoom{ChatNetwork::telegram, QStringLiteral("@telegram=_555:s"), std::nullopt, true,
                                       std::nullopt, std::nullopt};
        rooms = {{kTgRoom, dm}};
        // Sent one second before the fake clock's start, so the ring is fresh when the push is
        // handled. The video flag here is what later gives the ring its video title.
        http->routes[kTgEventRoute] = {{"type", "com.vantor.tg_call"},
                                       {"sender", kTgPartner.toStdString()},
                                       {"event_id", "$ring"},
                                       {"origin_server_ts", kTgNow - 1000},
                                       {"content", {{"call_id", 99}, {"state", "ringing"}, {"video", true}}}};
        // The event names the call by the number 99, the bridge by the string "99"; both mean the
        // same call. The access_hash is found only in this answer and has to be passed back when
        // the bridge is told.
        http->routes[kTgPollRoute] = {
            {"events", Json::array({{{"seq", 3},
                                     {"login_id", "555"},
                                     {"call", {{"id", "99"}, {"state", "requested"}, {"access_hash", "123"}}}}})},
            {"seq", 3}};
        http->routes[kTgToldRoute] = Json::object();
    }

    // Runs one push from start to end and returns its result: true when a call rang in these
    // tests, false when nothing did. The strings must be set before connectTelegramRinging,
    // because worker.strings is also passed on from there, and the ringing must be connected
    // before backgroundRing runs.
    bool push(std::shared_ptr<TelegramCallsEngine> engine) {
        BackgroundWorker worker;
        worker.http = http;
        worker.clock = clock;
        worker.strings = [] { return AppLocalizations::forLanguageTag(u"en"); };
        connectTelegramRinging(worker, TelegramPushRinging{std::move(engine), calls, http, worker.strings, kTgBridge});
        return test::run(backgroundRing(worker, tgSession(), rooms, {}, PushPayload{kTgRoom, kTgEvent}));
    }
};

TEST(TelegramPushRingTest, TheDesktopEngineKeepsThePushSilent) {
    TgPushRig rig;
    EXPECT_FALSE(rig.push(std::make_shared<NoTelegramCallsEngine>()));
    EXPECT_TRUE(rig.calls->rings.empty());
    // Silence alone would not be enough: a device that cannot take the call must not poll the
    // bridge or report the call as received either.
    EXPECT_EQ(rig.http->count(kTgPollRoute), 0u);
    EXPECT_EQ(rig.http->count(kTgToldRoute), 0u);
}

TEST(TelegramPushRingTest, AnEngineThatTakesCallsRingsAndTellsTheBridge) {
    TgPushRig rig;
    auto engine = std::make_shared<AnsweringEngine>(true);
    EXPECT_TRUE(rig.push(engine));
    EXPECT_EQ(engine->asked, 1);
    // An ASSERT, because the next line takes the first ring and would read past the end of an
    // empty list.
    ASSERT_EQ(rig.calls->rings.size(), 1u);
    const RingRequest& ring = rig.calls->rings[0];
    EXPECT_EQ(ring.callId, QStringLiteral("tg:99"));
    EXPECT_EQ(ring.roomId, kTgRoom);
    EXPECT_TRUE(ring.video);
    EXPECT_EQ(ring.title, QStringLiteral("Telegram Video Call"));
    ASSERT_EQ(rig.http->count(kTgToldRoute), 1u);
    // Telling the bridge is the last request of the push, after the event and the poll, so it is
    // at the back of the log.
    const mx::HttpRequest& told = rig.http->requests.back();
    EXPECT_EQ(Json::parse(told.body.toStdString()), Json({{"access_hash", "123"}}));
    // Read fully decoded, as "@" and ":" in a user id may be escaped in the URL.
    EXPECT_EQ(QUrlQuery(told.url).queryItemValue(QStringLiteral("login_id"), QUrl::FullyDecoded), QStringLiteral("555"));
    EXPECT_EQ(QUrlQuery(told.url).queryItemValue(QStringLiteral("user_id"), QUrl::FullyDecoded), QStringLiteral("@me:s"));
    bool bearer = false;
    for (const auto& [name, value] : told.headers) bearer = bearer || (name == "Authorization" && value == "Bearer token");
    EXPECT_TRUE(bearer);
}

// Each block builds its own rig, so erased routes and recorded rings do not leak into the next
// one.
TEST(TelegramPushRingTest, AnEngineThatSaysNoOrABridgeThatRefusesChangesWhatRings) {
    {
        TgPushRig rig;
        auto engine = std::make_shared<AnsweringEngine>(false);
        EXPECT_FALSE(rig.push(engine));
        EXPECT_EQ(engine->asked, 1);
        EXPECT_TRUE(rig.calls->rings.empty());
    }
    {
        // The bridge knows no call routes: the call still rings.
        TgPushRig rig;
        rig.http->routes.erase(kTgPollRoute);
        EXPECT_TRUE(rig.push(std::make_shared<AnsweringEngine>(true)));
        EXPECT_EQ(rig.calls->rings.size(), 1u);
        // The access_hash comes from the poll, so without a poll answer there is nothing to tell
        // the bridge with.
        EXPECT_EQ(rig.http->count(kTgToldRoute), 0u);
    }
    {
        // Not a Telegram ring: the engine is not even asked.
        TgPushRig rig;
        // The event fetch now ends in a 404, so the push cannot be recognised as a Telegram call.
        rig.http->routes.erase(kTgEventRoute);
        auto engine = std::make_shared<AnsweringEngine>(true);
        EXPECT_FALSE(rig.push(engine));
        EXPECT_EQ(engine->asked, 0);
        EXPECT_TRUE(rig.calls->rings.empty());
    }
}

} // namespace tolm::telegram_push_cases
