// Connecting accounts through the chat service: each network's login goes
// to its bridge, the bridge's device is made with a fresh login token of
// the home server, and every failure reaches the screen as a ChatException.

#include "service_fixture.h"

#include "support/failure_of.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace tolm::test {
namespace network_logins {

using nlohmann::json;

// Where the home server hands out login tokens. The tests count the posts to this path to see how
// many tokens were asked for.
const QString kToken = QStringLiteral("/_matrix/client/v1/login/get_token");

class NetworkLoginsTest : public ServiceFixture {
protected:
    // Leaves every test with a started service and a signed-in user, which the token request
    // relies on for its Authorization header.
    void SetUp() override {
        chatHost = QUrl(QStringLiteral("https://chat.test"));
        start();
        login();
    }
    // The recorded POSTs to one path, in the order they were sent; the tests depend on that order
    // to tell a first try from its retry.
    std::vector<mx::HttpRequest> posts(const QString& path) { return http->requestsTo("POST", path); }
};

TEST_F(NetworkLoginsTest, TheServiceOffersLoginsAndTheBridgeGetsAFreshTokenEachTime) {
    ASSERT_TRUE(service->offers(ChatGroup::networkLogins));
    auto& logins = service->networkLogins();
    int issued = 0;
    // Numbering the tokens makes them distinguishable: a retry that reused the first one would
    // send lt1 again instead of lt2.
    http->on("POST", kToken, [&issued](const mx::HttpRequest&) {
        ++issued;
        return FakeHttpClient::json({{"login_token", "lt" + std::to_string(issued)}, {"expires_in_ms", 120000}});
    });
    // The answer does not say that the bridge already has its device, so starting a login has to
    // make that device first.
    http->onJson("GET", QStringLiteral("/api/telegram/v3/whoami"), {{"logins", json::array()}});
    // The one-time answer is used up by the first request, and the standing one registered next
    // serves the retry.
    http->onceJson("POST", QStringLiteral("/api/telegram/v3/vantor/double_puppet"), {{"errcode", "VANTOR.BAD_LOGIN_TOKEN"}}, 400);
    http->onJson("POST", QStringLiteral("/api/telegram/v3/vantor/double_puppet"), json::object());
    http->onJson("POST", QStringLiteral("/api/telegram/v3/login/start/phone"),
                 {{"login_id", "L1"}, {"type", "user_input"}, {"step_id", "fi.mau.telegram.login.phone_number"}});
    // One call covers the whole sequence: token lt1 is refused by the bridge, token lt2 is fetched
    // and accepted, and only then is the phone login started.
    const TelegramStep step = wait(logins.telegramStart(std::nullopt));
    EXPECT_EQ(step.kind, TelegramStepKind::phone);
    const auto made = posts(QStringLiteral("/api/telegram/v3/vantor/double_puppet"));
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(json::parse(made[0].body.toStdString()), (json{{"login_token", "lt1"}}));
    EXPECT_EQ(json::parse(made[1].body.toStdString()), (json{{"login_token", "lt2"}})) << "a new token for the retry";
    const auto asked = posts(kToken);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].header("Authorization").startsWith("Bearer ")) << "asked as the signed-in user";
}

TEST_F(NetworkLoginsTest, AHomeServerThatGivesNoTokenEndsTheLoginClearly) {
    auto& logins = service->networkLogins();
    http->onJson("GET", QStringLiteral("/api/whatsapp/v3/whoami"), {{"logins", json::array()}});
    // Busy: the user may try again later.
    http->onceJson("POST", kToken, {{"errcode", "M_LIMIT_EXCEEDED"}, {"retry_after_ms", 3000}}, 429);
    // The 429 keeps its own meaning on the way up and is not folded into the bridge being
    // unavailable.
    const ChatException busy = failureOf(logins.whatsappStart(std::nullopt));
    EXPECT_EQ(busy.error(), ChatError::rateLimited);
    // Not allowed on this server: the bridge cannot be given its device.
    http->onceJson("POST", kToken, {{"errcode", "M_UNRECOGNIZED"}}, 404);
    // The error names the network whose login was being started, although it was the home server
    // that refused.
    const ChatException off = failureOf(logins.whatsappStart(std::nullopt));
    EXPECT_EQ(off.error(), ChatError::whatsappUnavailable);
    EXPECT_EQ(off.message(), std::optional<QString>(QStringLiteral("whatsapp: no login token")));
    // Both attempts together must leave the bridge without a device request and without a started
    // login: without a token the call ends before either.
    EXPECT_TRUE(posts(QStringLiteral("/api/whatsapp/v3/vantor/double_puppet")).empty());
    EXPECT_TRUE(posts(QStringLiteral("/api/whatsapp/v3/login/start/phone")).empty());
}

TEST_F(NetworkLoginsTest, EachNetworksStepsGoToItsBridge) {
    auto& logins = service->networkLogins();
    // With vantor_double_puppet set, the bridge reports that its device exists, so starting a
    // login needs no token. The check that no token was requested rests on this.
    for (const char* net : {"telegram", "whatsapp", "instagram"})
        http->onJson("GET", QStringLiteral("/api/%1/v3/whoami").arg(QLatin1String(net)),
                     {{"logins", json::array()}, {"vantor_double_puppet", true}});
    http->onJson("POST", QStringLiteral("/api/whatsapp/v3/login/start/phone"),
                 {{"login_id", "W1"}, {"type", "user_input"}, {"step_id", "fi.mau.whatsapp.login.phone"}});
    // The path is made of the login ID, the step ID and the step's type, so it shows that a submit
    // goes to the very step it was given.
    http->onJson("POST", QStringLiteral("/api/whatsapp/v3/login/step/W1/fi.mau.whatsapp.login.phone/user_input"),
                 {{"login_id", "W1"}, {"type", "display_and_wait"}, {"step_id", "fi.mau.whatsapp.login.code"},
                  {"display_and_wait", {{"type", "code"}, {"data", "ABCD-1234"}}}});
    // Two one-time answers for the same path are used in the order they were registered: first a
    // 504, then the completion.
    http->onceJson("POST", QStringLiteral("/api/whatsapp/v3/login/step/W1/fi.mau.whatsapp.login.code/display_and_wait"),
                   json::object(), 504);
    http->onceJson("POST", QStringLiteral("/api/whatsapp/v3/login/step/W1/fi.mau.whatsapp.login.code/display_and_wait"),
                   {{"login_id", "W1"}, {"type", "complete"}, {"complete", {{"user_login_id", "4915550001"}}}});
    const WhatsAppStep phone = wait(logins.whatsappStart(std::nullopt));
    const WhatsAppStep code = wait(logins.whatsappSubmitPhone(phone, QStringLiteral("+4915550001")));
    EXPECT_EQ(code.code, QStringLiteral("ABCD-1234"));
    // The bridge's 504 means that the user has not entered the code yet. It comes back as an empty
    // result, not as a failure, and the caller waits again with the same step.
    EXPECT_EQ(wait(logins.whatsappWaitForCode(code)), std::nullopt);
    const auto done = wait(logins.whatsappWaitForCode(code));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->userLoginId, QStringLiteral("4915550001"));
    EXPECT_TRUE(posts(kToken).empty()) << "the bridge already had its device";

    http->onJson("POST", QStringLiteral("/api/instagram/v3/logout/778899"), json::object());
    wait(logins.instagramDisconnect(QStringLiteral("778899")));
    EXPECT_EQ(posts(QStringLiteral("/api/instagram/v3/logout/778899")).size(), 1u);
    http->onJson("POST", QStringLiteral("/api/telegram/v3/login/cancel/L9"), json::object(), 404);
    // The bridge answers this cancel with a 404, and the call still has to finish without an
    // error: a login that it no longer knows needs no ending.
    wait(logins.telegramCancel(TelegramStep{QStringLiteral("L9"), {}, {}, TelegramStepKind::code, {}}));

    // A bridge that answers garbage: a clear failure, not a crash.
    http->onJson("POST", QStringLiteral("/api/telegram/v3/login/start/phone"), {{"type", "user_input"}});
    // The answer has no login ID, so the step parser refuses it, and its text reaches the caller
    // unchanged.
    const ChatException odd = failureOf(logins.telegramStart(std::nullopt));
    EXPECT_EQ(odd.error(), ChatError::unknown);
    EXPECT_EQ(odd.message(), std::optional<QString>(QStringLiteral("telegram: not a step")));

    // The bridge's device on its own, with a fresh token.
    http->onJson("POST", kToken, {{"login_token", "lt-own"}});
    http->onJson("POST", QStringLiteral("/api/instagram/v3/vantor/double_puppet"), json::object());
    // Asked for directly, the device is made even though whoami reports one already; the report
    // only spares the start of a login this step.
    wait(logins.instagramEnsureBridgeDevice());
    const auto made = posts(QStringLiteral("/api/instagram/v3/vantor/double_puppet"));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(json::parse(made[0].body.toStdString()), (json{{"login_token", "lt-own"}}));
    // This refusal stands for every try. One retry with another token is made, then the call gives
    // up and says so, which keeps a bridge that refuses for good from causing an endless loop.
    http->onJson("POST", QStringLiteral("/api/whatsapp/v3/vantor/double_puppet"), {{"errcode", "VANTOR.BAD_LOGIN_TOKEN"}}, 403);
    EXPECT_EQ(failureOf(logins.whatsappEnsureBridgeDevice()).message(),
              std::optional<QString>(QStringLiteral("whatsapp: the bridge refused the login token twice")));

    // The web login's proxy: a loopback port with its own credential, until closed.
    const std::unique_ptr<InstagramProxy> proxy = wait(logins.instagramProxy());
    ASSERT_TRUE(proxy);
    EXPECT_NE(proxy->port(), 0);
    EXPECT_FALSE(proxy->password().isEmpty());
    // Kept from before close(), to show below that the same port no longer takes connections.
    const std::uint16_t port = proxy->port();
    proxy->close();
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(late.waitForConnected(1000));
}

// A reel the Instagram bridge brought over without its clip: the media group
// asks the bridge to fetch it, and a refusal reaches the caller.
TEST_F(NetworkLoginsTest, AnUnfetchedReelIsAskedOfTheInstagramBridge) {
    const QString resolve = QStringLiteral("/api/instagram/v3/vantor/resolve_media");
    // A 202 says that the bridge has taken on the work, not that the clip is there; the call has
    // to treat it as success.
    http->on("POST", resolve, [](const mx::HttpRequest&) { return FakeHttpClient::json(json::object(), 202); });
    wait(service->media().loadInstagramVideo(QStringLiteral("!ig:hs.test"), QStringLiteral("$reel")));
    const auto asked = posts(resolve);
    ASSERT_EQ(asked.size(), 1u);
    // Room and event are both sent, as the bridge needs the pair to find the message.
    EXPECT_EQ(json::parse(asked[0].body.toStdString()), (json{{"room_id", "!ig:hs.test"}, {"event_id", "$reel"}}));
    // The one-time answer goes ahead of the standing 202 although it was registered later, so the
    // same call now meets a bridge that does not know the request.
    http->onceJson("POST", resolve, {{"errcode", "M_UNRECOGNIZED"}}, 404);
    EXPECT_EQ(failureOf(service->media().loadInstagramVideo(QStringLiteral("!ig:hs.test"), QStringLiteral("$reel"))).error(),
              ChatError::instagramUnavailable);
}

} // namespace network_logins
} // namespace tolm::test
