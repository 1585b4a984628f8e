// The bridge clients' login runs against the loopback fake bridges and the
// real home server, step by step as the account screens drive them, and
// what the clients make of a bridge that answers badly.

#include "data/bridges/instagram_bridge_client.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/bridges/whatsapp_bridge_client.h"
#include "matrix_client/http_client.h"
#include "support/failure_of.h"
#include "support/fake_bridge.h"
#include "support/homeserver.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// A fresh login token of the user, as the chat service's Matrix client makes one.
QCoro::Task<QString> freshLoginToken(Homeserver hs, QString accessToken) {
    // The body is an empty JSON object because the call has nothing to say beyond the access
    // token. at() throws when the answer has no login_token, so a reply without one ends here
    // instead of reaching the bridge as an empty token.
    const json answer =
        hs.call("POST", QStringLiteral("/_matrix/client/v1/login/get_token"), json::object(), accessToken);
    co_return QString::fromStdString(answer.at("login_token").get<std::string>());
}

// A made-up login token, counting the asks.
QCoro::Task<QString> countedToken(int* asked) {
    // The count rises before the token is built, so the first token is syl_counted_1 and no two
    // asks give the same one. The int behind the pointer has to outlive the tasks.
    ++*asked;
    co_return QStringLiteral("syl_counted_%1").arg(*asked);
}

// The home server's answer when it was asked for a token less than a minute ago.
QCoro::Task<QString> busyToken() {
    throw ChatException(ChatError::rateLimited, QStringLiteral("login token: HTTP 429"), std::chrono::seconds(60));
    // Not reached, but this co_return is what makes the function a coroutine: the exception above
    // is kept in the task and comes out where the task is awaited, as a real refusal would, not at
    // the call itself.
    co_return QString();
}

// Each test gets its own fake bridge with portals off and a newly registered user. The three
// client makers share that user, its access token and one HTTP client, and differ in the bridge
// path they talk to.
class BridgeLoginsLive : public HomeserverTest {
protected:
    void SetUp() override {
        HomeserverTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be looked for here before anything uses the home server.
        if (IsSkipped() || HasFatalFailure()) return;
        fake = FakeBridge::start(hs(), FakeBridge::Options{.portals = false});
        user = hs().registerUser(QStringLiteral("bl"));
        http = std::make_shared<mx::QtHttpClient>();
    }

    // The lambda holds its own copy of the token, so a client may keep the source without
    // referring back to the fixture. userId() does the same.
    AccessTokenSource token() const {
        return [t = user.login.accessToken] { return std::optional<QString>(t); };
    }
    UserIdSource userId() const {
        return [u = user.userId] { return u; };
    }
    LoginTokenSource loginTokens() {
        // The lambda calls a free coroutine that takes its arguments by value. They are kept in
        // the coroutine's own frame, so a running task does not depend on the lambda still being
        // there. Every call of the source asks the home server for another token.
        return [hs = hs(), t = user.login.accessToken] { return freshLoginToken(hs, t); };
    }

    // The timeout is how long the client waits for an answer. Tests that need the wait to run out
    // pass 1500ms, which the default of 20 seconds would make far slower.
    TelegramBridgeClient telegram(std::chrono::milliseconds timeout = 20s) const {
        return TelegramBridgeClient(token(), userId(), http, fake->bridgeBase(QStringLiteral("telegram")), timeout);
    }
    WhatsAppBridgeClient whatsapp(std::chrono::milliseconds timeout = 20s) const {
        return WhatsAppBridgeClient(token(), userId(), http, fake->bridgeBase(QStringLiteral("whatsapp")), timeout);
    }
    InstagramBridgeClient instagram(std::chrono::milliseconds timeout = 20s) const {
        return InstagramBridgeClient(token(), userId(), http, fake->bridgeBase(QStringLiteral("instagram")), timeout);
    }

    // The paths of the requests seen after seq.
    std::vector<std::string> pathsSince(qint64 seq) const {
        // Each entry is the method, a space and the path, in the order the fake gives its records.
        // Comparing whole vectors therefore checks the order of requests and that there was no
        // extra one.
        std::vector<std::string> out;
        for (const json& r : fake->requests(seq)) out.push_back(r["method"].get<std::string>() + " " +
                                                                r["path"].get<std::string>());
        return out;
    }

    std::unique_ptr<FakeBridge> fake;
    HomeserverUser user;
    std::shared_ptr<mx::HttpClient> http;
};

TEST_F(BridgeLoginsLive, TelegramWalksPhoneCodeWrongCodePasswordWrongPasswordToDone) {
    auto client = telegram();
    // The number is taken before the call, so pathsSince() leaves out whatever was asked earlier.
    const qint64 before = fake->lastRequest();
    TelegramStep step = run(client.start(std::nullopt, loginTokens()));
    EXPECT_EQ(step.kind, TelegramStepKind::phone);
    // Who-am-I first; without the user's device the bridge is given one, then the run starts.
    EXPECT_EQ(pathsSince(before), (std::vector<std::string>{"GET /api/telegram/v3/whoami",
                                                            "POST /api/telegram/v3/vantor/double_puppet",
                                                            "POST /api/telegram/v3/login/start/phone"}));

    // Each row is the answer to the step the row before led to. A wrong code or password is not an
    // exception but a step of its own, and the next row answers that step: 54321 gives codeWrong,
    // then 12345 answers codeWrong and gives password.
    const struct {
        const char* value;
        TelegramStepKind next;
    } walk[] = {
        {"+44 7700 900123", TelegramStepKind::code},       {"54321", TelegramStepKind::codeWrong},
        {"12345", TelegramStepKind::password},             {"not it", TelegramStepKind::passwordWrong},
        {"demo", TelegramStepKind::done},
    };
    for (const auto& w : walk) {
        const qint64 seq = fake->lastRequest();
        const TelegramStep next = run(client.submit(step, QString::fromUtf8(w.value)));
        EXPECT_EQ(next.kind, w.next) << w.value;
        // The login id names the run and stays the same through all five answers, wrong ones
        // included.
        EXPECT_EQ(next.loginId, step.loginId);
        // The step's transaction id goes with it, after user_id.
        const json sent = fake->requests(seq).at(0);
        // The query is recorded as a list of name and value pairs in the order sent, so these
        // checks pin both the order and the absence of a third parameter.
        EXPECT_EQ(sent["query"].size(), 2u);
        EXPECT_EQ(sent["query"][0][0], "user_id");
        EXPECT_EQ(sent["query"][1], json::array({"txn_id", step.txnId.toStdString()}));
        // This comes last because the checks above compare the request with the transaction id of
        // the step that was answered, not of the one that came back.
        step = next;
    }
    EXPECT_FALSE(step.userLoginId.isEmpty());

    const BridgeStatus status = run(client.status());
    EXPECT_TRUE(status.reachable);
    EXPECT_TRUE(status.doublePuppet);
    // Fatal, because the lines below dereference the pointer.
    ASSERT_NE(status.current(), nullptr);
    EXPECT_EQ(status.current()->id, step.userLoginId);
    // The number was typed with spaces, as +44 7700 900123, and is reported without them.
    EXPECT_EQ(status.current()->phone, QStringLiteral("+447700900123"));
    EXPECT_EQ(status.current()->state, BridgeLoginState::connected);

    // A second start needs no new device.
    const qint64 again = fake->lastRequest();
    const TelegramStep second = run(client.start(std::nullopt, loginTokens()));
    EXPECT_EQ(second.kind, TelegramStepKind::phone);
    // There is no double_puppet request this time: the first start left the user with a device,
    // and whoami says so.
    EXPECT_EQ(pathsSince(again), (std::vector<std::string>{"GET /api/telegram/v3/whoami",
                                                           "POST /api/telegram/v3/login/start/phone"}));
    run(client.cancel(second));

    // The id is the one the first run ended with. Once that login is gone, the status has no
    // current login, which current() reports as null.
    run(client.disconnect(step.userLoginId));
    EXPECT_EQ(run(client.status()).current(), nullptr);
}

TEST_F(BridgeLoginsLive, TelegramFloodWaitCarriesItsTimeAndTheRunGoesOn) {
    auto client = telegram();
    TelegramStep step = run(client.start(std::nullopt, loginTokens()));
    step = run(client.submit(step, QStringLiteral("+15550123456")));
    ASSERT_EQ(step.kind, TelegramStepKind::code);
    // The rule sets no times and answers one request: the first submit below meets it, while the
    // second, with the same code, gets through to the bridge's own answer.
    fake->inject({{"path", "/api/telegram/v3/login/step/*"},
                  {"status", 420},
                  {"errcode", "FI.MAU.TELEGRAM.FLOOD_WAIT"},
                  {"retry_after_ms", 42000}});
    const ChatException flood = failureOf(client.submit(step, QStringLiteral("12345")));
    EXPECT_EQ(flood.error(), ChatError::telegramFlood);
    // The 42000 of retry_after_ms arrives unrounded as 42000ms.
    EXPECT_EQ(flood.retryAfter(), std::optional<std::chrono::milliseconds>(42000ms));
    // The code never reaches the failure's text.
    EXPECT_FALSE(flood.toString().contains(QStringLiteral("12345")));
    // The flood answer did not use up the step, so the same step object can be submitted again and
    // the right code leads on to the password.
    EXPECT_EQ(run(client.submit(step, QStringLiteral("12345"))).kind, TelegramStepKind::password);
}

TEST_F(BridgeLoginsLive, TelegramRefusalsOfTheRunAreTheirKinds) {
    auto client = telegram();
    TelegramStep step = run(client.start(std::nullopt, loginTokens()));
    // No rule is injected for this one. The refused number leaves the run at its phone step, and
    // the whole table below submits from that same step.
    EXPECT_EQ(failureOf(client.submit(step, QStringLiteral("12"))).error(), ChatError::telegramInvalidPhone);

    // Each row is a bridge answer and the error kind the client must make of it. The last row has
    // no errcode, so there the status 502 alone has to decide.
    const struct {
        const char* what;
        json rule;
        ChatError kind;
    } cases[] = {
        {"code expired", {{"status", 400}, {"errcode", "FI.MAU.TELEGRAM.PHONE_CODE_EXPIRED"}},
         ChatError::telegramCodeExpired},
        {"no account", {{"status", 400}, {"errcode", "FI.MAU.TELEGRAM.SIGN_UP_NOT_SUPPORTED"}},
         ChatError::telegramNoAccount},
        {"connected elsewhere", {{"status", 409}, {"errcode", "VANTOR.TELEGRAM_CONNECTED_ELSEWHERE"}},
         ChatError::telegramConnectedElsewhere},
        {"the run forgotten", {{"status", 404}, {"errcode", "M_NOT_FOUND"}}, ChatError::telegramLoginExpired},
        {"down", {{"status", 502}}, ChatError::telegramUnavailable},
    };
    for (const auto& c : cases) {
        // The rows are const and leave out the path they all share, so it is added to a copy.
        json rule = c.rule;
        rule["path"] = "/api/telegram/v3/login/step/*";
        fake->inject(rule);
        // The submit uses up the rule of its row, so an earlier row cannot answer for a later one.
        EXPECT_EQ(failureOf(client.submit(step, QStringLiteral("+15550123456"))).error(), c.kind) << c.what;
    }
    // Starting beyond the bridge's login limit.
    fake->inject({{"path", "/api/telegram/v3/login/start/phone"}, {"status", 403},
                  {"errcode", "FI.MAU.BRIDGE.TOO_MANY_LOGINS"}});
    EXPECT_EQ(failureOf(client.start(std::nullopt, loginTokens())).error(), ChatError::telegramAlreadyConnected);
    // This refusal has the same status 403 as the one before, but names its reason under error
    // instead of errcode. The status alone could not tell telegramLoginsOff from
    // telegramAlreadyConnected.
    fake->inject({{"path", "/api/telegram/v3/login/start/phone"}, {"status", 403}, {"error", "logins_off"}});
    EXPECT_EQ(failureOf(client.start(std::nullopt, loginTokens())).error(), ChatError::telegramLoginsOff);
}

// The home server hands out one login token a minute: here the bridge takes
// any token (its own route is answered for it), and what counts is how
// often the client asks for one.
TEST_F(BridgeLoginsLive, TheBridgesDeviceIsMadeOnceMoreThenTheStartGivesUp) {
    // One counter runs through the whole test and is not set back by fake->reset(). The first
    // start asks once (1), the start that gives up asks once more (2), WhatsApp's replaced token
    // takes two (4) and Instagram's two refusals two more (6).
    int asked = 0;
    const LoginTokenSource tokens = [&asked] { return countedToken(&asked); };
    // The bridge's device made, whatever the token.
    const auto deviceMade = [](const char* path) {
        return json{{"path", path}, {"status", 200}, {"body", json::object()}, {"times", -1}};
    };
    auto client = telegram();
    // The user has no logins, but the bridge already has the device, so a start does not make one
    // by itself. The first request for a device then comes from the refusal injected below.
    fake->setLogins(QStringLiteral("telegram"), user.userId, json::array(), true);

    // Asked for the device again after the bridge had one: made once more, then the start works.
    fake->inject({{"path", "/api/telegram/v3/login/start/phone"}, {"status", 403},
                  {"errcode", "VANTOR.DOUBLE_PUPPET_REQUIRED"}});
    fake->inject(deviceMade("/api/telegram/v3/vantor/double_puppet"));
    qint64 seq = fake->lastRequest();
    EXPECT_EQ(run(client.start(std::nullopt, tokens)).kind, TelegramStepKind::phone);
    // The start is tried, refused, and tried again after the device is made. Whoami is not asked a
    // second time.
    EXPECT_EQ(pathsSince(seq), (std::vector<std::string>{"GET /api/telegram/v3/whoami",
                                                         "POST /api/telegram/v3/login/start/phone",
                                                         "POST /api/telegram/v3/vantor/double_puppet",
                                                         "POST /api/telegram/v3/login/start/phone"}));
    EXPECT_EQ(asked, 1);

    // Asked twice: the start gives up.
    fake->reset();
    // Two refusals cover the first try and the one after making the device. The client must stop
    // there instead of making devices in a loop.
    fake->inject({{"path", "/api/telegram/v3/login/start/phone"}, {"status", 403},
                  {"errcode", "VANTOR.DOUBLE_PUPPET_REQUIRED"}, {"times", 2}});
    fake->inject(deviceMade("/api/telegram/v3/vantor/double_puppet"));
    const ChatException twice = failureOf(client.start(std::nullopt, tokens));
    EXPECT_EQ(twice.error(), ChatError::telegramUnavailable);
    EXPECT_EQ(twice.message(), QStringLiteral("telegram: no bridge device after making one"));
    EXPECT_EQ(asked, 2);

    // A login token the bridge refuses is replaced by a new one, once.
    auto wa = whatsapp();
    fake->reset();
    // Two rules match the same path here, and the one injected first answers first. The order
    // matters: the refusal has to meet the first token and the success the second.
    fake->inject({{"path", "/api/whatsapp/v3/vantor/double_puppet"}, {"status", 403},
                  {"errcode", "VANTOR.BAD_LOGIN_TOKEN"}});
    fake->inject(deviceMade("/api/whatsapp/v3/vantor/double_puppet"));
    run(wa.ensureBridgeDevice(tokens));
    // The two requests are the refused one and its repeat, so ensureBridgeDevice() goes straight
    // to the device route without asking whoami.
    EXPECT_EQ(pathsSince(0).size(), 2u);
    EXPECT_EQ(asked, 4);
    auto ig = instagram();
    fake->reset();
    // Both the first token and its replacement are refused, which ends the attempt with a failure,
    // whereas the single refusal above was recovered from.
    fake->inject({{"path", "/api/instagram/v3/vantor/double_puppet"}, {"status", 403},
                  {"errcode", "VANTOR.BAD_LOGIN_TOKEN"}, {"times", 2}});
    const ChatException refused = failureOf(ig.ensureBridgeDevice(tokens));
    EXPECT_EQ(refused.error(), ChatError::instagramUnavailable);
    EXPECT_EQ(refused.message(), QStringLiteral("instagram: the bridge refused the login token twice"));
    EXPECT_EQ(asked, 6);
    // Made-up tokens all begin with syl_counted, so this finds either of the two in the failure's
    // text.
    EXPECT_FALSE(refused.toString().contains(QStringLiteral("syl_counted")));

    // The home server's refusal to hand out a token reaches the start as its own kind.
    const LoginTokenSource busy = [] { return busyToken(); };
    // Without a device the start has to ask for a login token and so meets the refusal. With the
    // last argument true it could go on without asking.
    fake->setLogins(QStringLiteral("whatsapp"), user.userId, json::array(), false);
    // The kind stays rateLimited and is not turned into a failure of the WhatsApp bridge, since it
    // was the home server that refused.
    EXPECT_EQ(failureOf(wa.start(std::nullopt, busy)).error(), ChatError::rateLimited);
}

TEST_F(BridgeLoginsLive, WhatsAppShowsThePairingCodeThroughTheHoldsUntilThePhoneEntersIt) {
    // Two waits are held and answered with 504 before the phone counts as having entered the code.
    // The injected 503 comes in between without using up a hold: 504, 503, 504, then done on the
    // fourth wait.
    fake->configure({{"whatsapp_holds", 2}, {"whatsapp_hold_status", 504}});
    auto client = whatsapp();
    WhatsAppStep step = run(client.start(std::nullopt, loginTokens()));
    EXPECT_EQ(step.kind, WhatsAppStepKind::phone);
    // The refused number leaves the step usable, and the next line submits a good one from it.
    EXPECT_EQ(failureOf(client.submitPhone(step, QStringLiteral("+123"))).error(), ChatError::whatsappInvalidPhone);
    step = run(client.submitPhone(step, QStringLiteral("+34600123456")));
    EXPECT_EQ(step.kind, WhatsAppStepKind::code);
    EXPECT_EQ(step.code.size(), 9);

    EXPECT_EQ(run(client.waitForCode(step)), std::nullopt);  // 504: still waiting
    fake->inject({{"path", "/api/whatsapp/v3/login/step/*"}, {"status", 503}});
    EXPECT_EQ(run(client.waitForCode(step)), std::nullopt);  // 503: still waiting
    EXPECT_EQ(run(client.waitForCode(step)), std::nullopt);
    const auto done = run(client.waitForCode(step));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->kind, WhatsAppStepKind::done);
    // The login id is the phone number without its plus sign.
    EXPECT_EQ(done->userLoginId, QStringLiteral("34600123456"));
    EXPECT_EQ(run(client.status()).current()->id, QStringLiteral("34600123456"));

    // A hold longer than the client waits is a hold too; an errcode is a failure.
    auto quick = whatsapp(1500ms);
    WhatsAppStep again = run(quick.start(std::nullopt, loginTokens()));
    again = run(quick.submitPhone(again, QStringLiteral("+34600999888")));
    // The answer is held for 5000 ms while this client waits 1500 ms, so its own timeout ends the
    // request. That has to read as still waiting, not as an unavailable bridge.
    fake->inject({{"path", "/api/whatsapp/v3/login/step/*"}, {"delay_ms", 5000}});
    EXPECT_EQ(run(quick.waitForCode(again)), std::nullopt);
    // The status is the same 504 that meant still waiting above. The errcode decides: with it the
    // wait is over and the code has expired.
    fake->inject({{"path", "/api/whatsapp/v3/login/step/*"}, {"status", 504},
                  {"errcode", "FI.MAU.WHATSAPP.LOGIN_TIMEOUT"}});
    EXPECT_EQ(failureOf(quick.waitForCode(again)).error(), ChatError::whatsappCodeExpired);
    run(quick.cancel(again));
    // A run the bridge forgot cancels quietly.
    run(quick.cancel(again));
}

TEST_F(BridgeLoginsLive, InstagramHandsTheBridgeOnlyTheCookiesItsStepNames) {
    auto client = instagram();
    const InstagramStep step = run(client.start(std::nullopt, loginTokens()));
    EXPECT_EQ(step.kind, InstagramStepKind::cookies);
    EXPECT_TRUE(step.url.startsWith(QStringLiteral("https://www.instagram.com/")));
    ASSERT_TRUE(step.waitPattern);
    EXPECT_TRUE(step.fieldIds.contains(QStringLiteral("sessionid")));

    InstagramSession session;
    // The session stands for what a browser sign-in left behind. Besides the three cookies that
    // count, it has one with an empty value and one the step did not ask for, and neither may
    // reach the bridge.
    session.userAgent = QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) TolmTest");
    session.cookies = {{QStringLiteral("sessionid"), QStringLiteral("s3ss")},
                       {QStringLiteral("csrftoken"), QStringLiteral("csrf")},
                       {QStringLiteral("ds_user_id"), QStringLiteral("4242")},
                       {QStringLiteral("mid"), QString()},
                       {QStringLiteral("not_asked"), QStringLiteral("x")}};
    const qint64 seq = fake->lastRequest();
    const InstagramStep done = run(client.submit(step, session));
    EXPECT_EQ(done.kind, InstagramStepKind::done);
    EXPECT_EQ(done.userLoginId, QStringLiteral("4242"));
    const json sent = fake->requests(seq).at(0);
    EXPECT_EQ(sent["headers"]["user-agent"], session.userAgent.toStdString());
    // The comparison is exact, so one cookie too many fails it. The record shows asterisks in
    // place of the values; that the real ones arrived is seen from the login id, which is the
    // value of ds_user_id.
    EXPECT_EQ(sent["body"], json({{"sessionid", "***"}, {"csrftoken", "***"}, {"ds_user_id", "***"}}));

    // Without the session cookie the bridge cannot sign in.
    const InstagramStep next = run(client.start(std::nullopt, loginTokens()));
    // The other cookies stay, so the refusal comes from the missing sessionid alone. A new run was
    // started first because the earlier one is done.
    session.cookies.erase(QStringLiteral("sessionid"));
    EXPECT_EQ(failureOf(client.submit(next, session)).error(), ChatError::instagramSignInFailed);
}

TEST_F(BridgeLoginsLive, ABridgeThatAnswersBadlyIsAClearFailure) {
    const QString whoami = QStringLiteral("/api/telegram/v3/whoami");
    struct Case {
        const char* what;
        json rule;
        ChatError kind;
        const char* message;  // when not empty
    } cases[] = {
        {"garbage", {{"raw", "<html>surprise</html>"}}, ChatError::unknown, "telegram: not JSON"},
        {"a server fault", {{"status", 500}}, ChatError::telegramUnavailable, ""},
        {"a body that never ends", {{"endless", true}}, ChatError::telegramUnavailable, "telegram: timeout"},
        {"nothing at all", {{"silent", true}}, ChatError::telegramUnavailable, "telegram: timeout"},
        {"a cut answer", {{"status", 200}, {"body", {{"logins", json::array()}}}, {"cut", true}, {"times", -1}},
         ChatError::network, ""},
    };
    // The endless and the silent answer each last until the client's timeout, so a short one keeps
    // the loop quick.
    auto client = telegram(1500ms);
    for (const Case& c : cases) {
        json rule = c.rule;
        rule["path"] = whoami.toStdString();
        fake->inject(rule);
        const ChatException e = failureOf(client.status());
        EXPECT_EQ(e.error(), c.kind) << c.what << ": " << e.toString().toStdString();
        if (*c.message) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message)) << c.what;
        }
        // Takes away a rule that is still in force, such as the cut answer with its times of -1,
        // before the next case or the checks below ask whoami again.
        fake->reset();
    }
    // The empty status: the bridge does not know the user.
    fake->inject({{"path", whoami.toStdString()}, {"status", 404}});
    // A 404 here, like the M_FORBIDDEN below, is returned as a status with reachable false. It
    // does not throw, as the 500 in the table does.
    EXPECT_FALSE(run(client.status()).reachable);
    fake->inject({{"path", whoami.toStdString()}, {"status", 403}, {"errcode", "M_FORBIDDEN"}});
    EXPECT_FALSE(run(client.status()).reachable);
    // Every 2xx is an answer.
    fake->inject({{"path", whoami.toStdString()}, {"status", 202}, {"body", {{"logins", json::array()}}}});
    EXPECT_TRUE(run(client.status()).reachable);

    // A step of a kind the client does not know.
    TelegramStep step = run(client.start(std::nullopt, loginTokens()));
    // The type is one the client knows, but the step_id is not. The client must refuse such a step
    // instead of showing it as one of its own kinds.
    fake->inject({{"path", "/api/telegram/v3/login/step/*"},
                  {"body", {{"login_id", step.loginId.toStdString()}, {"type", "user_input"},
                            {"step_id", "fi.mau.telegram.login.captcha"}}}});
    const ChatException odd = failureOf(client.submit(step, QStringLiteral("+15550123456")));
    EXPECT_EQ(odd.error(), ChatError::unknown);
    EXPECT_EQ(odd.message(), QStringLiteral("telegram: not a step"));
    // An array is valid JSON, so this gets past the check that gave not JSON above and fails at
    // the next one, with its own message.
    fake->inject({{"path", "/api/telegram/v3/login/step/*"}, {"body", json::array({1})}});
    EXPECT_EQ(failureOf(client.submit(step, QStringLiteral("+15550123456"))).message(),
              QStringLiteral("telegram: not an object"));
    // The run is still there.
    EXPECT_EQ(run(client.submit(step, QStringLiteral("+15550123456"))).kind, TelegramStepKind::code);
}

} // namespace
} // namespace tolm::test
