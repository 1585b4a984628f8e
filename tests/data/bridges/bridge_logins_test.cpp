// The login routes of the three bridge clients as the bridge reads them:
// who-am-I first, the bridge's device made when it has none (and once more
// when it asks for it), each step's path, query and body, cancel and
// logout, the WhatsApp wait that holds, the Instagram cookies, and secrets
// (codes, passwords, tokens, cookies) that never reach an error text.

#include "fake_http_client.h"
#include "wait.h"

#include "data/bridges/instagram_bridge_client.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/bridges/whatsapp_bridge_client.h"
#include "matrix_client/matrix_error.h"
#include "support/failure_of.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using mx::test::FakeHttpClient;
using mx::test::wait;
using nlohmann::json;

// Runs the Telegram, WhatsApp and Instagram clients through their login calls against scripted
// answers, then reads the recorded requests back. The step one call returns is passed to the next,
// so the ids in one answer must turn up in the path and query of the following request. Starting a
// login asks who-am-I first and may make a device with a login token from the fixture's source,
// which counts how often it is asked. These prefixes end in a slash, so a route is simply appended
// to them.
const QString kTg = QStringLiteral("/api/telegram/v3/");
const QString kWa = QStringLiteral("/api/whatsapp/v3/");
const QString kIg = QStringLiteral("/api/instagram/v3/");

// A request without a body gives JSON null, which differs from {}. Comparing with json::object()
// therefore also proves that a body was sent.
json bodyOf(const mx::HttpRequest& r) {
    return r.body.isEmpty() ? json() : json::parse(r.body.toStdString());
}

// The clients and the token source reach back into this fixture for token, user id and token
// failure, so they must not outlive the test. A test changes these fields between calls to change
// what the next call meets.
class BridgeLoginsTest : public ::testing::Test {
protected:
    template <class Client>
    Client make(const char* network) {
        // The network name fills the path, so it has to match the route prefix the test scripts.
        // Unlike those prefixes, this base has no slash at its end.
        return Client([this] { return token; }, [this] { return userId; }, http,
                      QUrl(QStringLiteral("https://chat.test/api/%1/v3").arg(QLatin1String(network))));
    }
    // Login tokens "lt1", "lt2", ...; each ask counted.
    LoginTokenSource tokens() {
        // The lambda is not a coroutine itself; it passes this on to a static one. Captures live
        // in the lambda object and could be gone when a coroutine resumes, while a parameter is
        // copied into the coroutine's own frame.
        return [this]() -> QCoro::Task<QString> { return nextToken(this); };
    }
    static QCoro::Task<QString> nextToken(BridgeLoginsTest* self) {
        // Counted before the failure check, so an ask that fails counts too. The count is also the
        // number in the token, which lets a test tell a second token from the first one used
        // again.
        ++self->tokensAsked;
        // Thrown inside the coroutine, so the caller meets it when it awaits the task.
        if (self->tokenFailure) std::rethrow_exception(self->tokenFailure);
        co_return QStringLiteral("lt%1").arg(self->tokensAsked);
    }
    // A standing answer, good for any number of starts. The flag tells the client whether the
    // bridge already has its device: with false, start makes one before it asks for the login.
    void whoami(const QString& base, bool doublePuppet) {
        http->onJson("GET", base + QStringLiteral("whoami"), {{"logins", json::array()}, {"vantor_double_puppet", doublePuppet}});
    }
    std::vector<mx::HttpRequest> posts(const QString& path) { return http->requestsTo("POST", path); }
    // The methods and paths asked, in order.
    std::vector<QString> trail() {
        // The query is left out here, so tests compare it on its own.
        std::vector<QString> out;
        for (const auto& r : http->requests)
            out.push_back(QString::fromLatin1(r.method) + QLatin1Char(' ') + r.url.path(QUrl::FullyEncoded));
        return out;
    }

    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    std::optional<QString> token = QStringLiteral("tok-SECRET");
    QString userId = QStringLiteral("@me:hs.test");
    int tokensAsked = 0;
    // Null means that tokens are handed out; anything else is thrown in place of a token.
    std::exception_ptr tokenFailure;
};

// The steps for phone, code and password all have the type user_input. What tells them apart is
// the step_id.
const json kPhoneStep = {{"login_id", "L1"}, {"type", "user_input"}, {"step_id", "fi.mau.telegram.login.phone_number"},
                         {"txn_id", "t1"}};

TEST_F(BridgeLoginsTest, ATelegramLoginStartsAfterWhoamiAndRunsStepByStep) {
    whoami(kTg, true);
    http->onceJson("POST", kTg + QStringLiteral("login/start/phone"), kPhoneStep);
    auto client = make<TelegramBridgeClient>("telegram");
    // 77 is an existing login to reconnect, and it goes out as login_id in the query of the start.
    const TelegramStep phone = wait(client.start(QStringLiteral("77"), tokens()));
    EXPECT_EQ(phone, (TelegramStep{QStringLiteral("L1"), QStringLiteral("fi.mau.telegram.login.phone_number"),
                                   QStringLiteral("t1"), TelegramStepKind::phone, QString()}));
    EXPECT_EQ(trail(), (std::vector<QString>{QStringLiteral("GET /api/telegram/v3/whoami"),
                                             QStringLiteral("POST /api/telegram/v3/login/start/phone")}));
    EXPECT_EQ(tokensAsked, 0) << "the bridge already acts on the user's device";
    const auto& start = http->requests.back();
    EXPECT_EQ(start.url.query(QUrl::FullyEncoded), QStringLiteral("user_id=%40me%3Ahs.test&login_id=77"));
    EXPECT_EQ(bodyOf(start), json::object());
    EXPECT_EQ(start.header("Authorization"), QByteArray("Bearer tok-SECRET"));

    // Each value under the step's field, with its transaction.
    http->onceJson("POST", kTg + QStringLiteral("login/step/L1/*"),
                   {{"login_id", "L1"}, {"type", "user_input"}, {"step_id", "fi.mau.telegram.login.code"}, {"txn_id", "t2"}});
    // The step supplies all but the value: its login and step ids make the path, its transaction
    // the query, and its step id is also the key in the body.
    const TelegramStep code = wait(client.submit(phone, QStringLiteral("+15550001")));
    EXPECT_EQ(code.kind, TelegramStepKind::code);
    // A copy, since it is assigned again further down for the password step.
    auto sent = http->requests.back();
    EXPECT_EQ(sent.url.path(QUrl::FullyEncoded),
              QStringLiteral("/api/telegram/v3/login/step/L1/fi.mau.telegram.login.phone_number/user_input"));
    EXPECT_EQ(sent.url.query(QUrl::FullyEncoded), QStringLiteral("user_id=%40me%3Ahs.test&txn_id=t1"));
    EXPECT_EQ(bodyOf(sent), (json{{"fi.mau.telegram.login.phone_number", "+15550001"}}));

    http->onceJson("POST", kTg + QStringLiteral("login/step/L1/*"),
                   {{"login_id", "L1"}, {"type", "user_input"}, {"step_id", "fi.mau.telegram.login.password"}});
    // The bridge's answer to the code leaves out txn_id, which sets up the check that the next
    // request leaves it out too.
    const TelegramStep password = wait(client.submit(code, QStringLiteral("12345")));
    EXPECT_EQ(bodyOf(http->requests.back()), (json{{"fi.mau.telegram.login.code", "12345"}}));
    // A txn_id that is missing reads as an empty string, not as a failure.
    EXPECT_EQ(password.txnId, QString());

    http->onceJson("POST", kTg + QStringLiteral("login/step/L1/*"),
                   {{"login_id", "L1"}, {"type", "complete"}, {"complete", {{"user_login_id", "900"}}}});
    const TelegramStep done = wait(client.submit(password, QStringLiteral("hunter2")));
    sent = http->requests.back();
    // An empty transaction drops the parameter altogether; no "txn_id=" with nothing after it is
    // sent.
    EXPECT_EQ(sent.url.query(QUrl::FullyEncoded), QStringLiteral("user_id=%40me%3Ahs.test")) << "no transaction";
    EXPECT_EQ(bodyOf(sent), (json{{"fi.mau.telegram.login.password", "hunter2"}}));
    EXPECT_EQ(done.kind, TelegramStepKind::done);
    // Comes from user_login_id inside the complete object. It names the finished login and is not
    // the login_id L1 of the process.
    EXPECT_EQ(done.userLoginId, QStringLiteral("900"));

    // Without a reconnected login, no login_id.
    http->onceJson("POST", kTg + QStringLiteral("login/start/phone"), kPhoneStep);
    wait(client.start(std::nullopt, tokens()));
    EXPECT_EQ(http->requests.back().url.query(QUrl::FullyEncoded), QStringLiteral("user_id=%40me%3Ahs.test"));
}

TEST_F(BridgeLoginsTest, TheBridgesDeviceIsMadeWhenItHasNone) {
    // The flag is false, so this start has to make a device, unlike the one in the test before.
    whoami(kTg, false);
    http->onJson("POST", kTg + QStringLiteral("vantor/double_puppet"), json::object());
    http->onceJson("POST", kTg + QStringLiteral("login/start/phone"), kPhoneStep);
    auto client = make<TelegramBridgeClient>("telegram");
    wait(client.start(std::nullopt, tokens()));
    // The order matters: the device request lies between who-am-I and the start.
    EXPECT_EQ(trail(), (std::vector<QString>{QStringLiteral("GET /api/telegram/v3/whoami"),
                                             QStringLiteral("POST /api/telegram/v3/vantor/double_puppet"),
                                             QStringLiteral("POST /api/telegram/v3/login/start/phone")}));
    // The first token of the source, sent as the only field.
    EXPECT_EQ(bodyOf(posts(kTg + QStringLiteral("vantor/double_puppet"))[0]), (json{{"login_token", "lt1"}}));

    // A bridge that says no to the login lets it fail by its table.
    http->onceJson("POST", kTg + QStringLiteral("login/start/phone"), {{"error", "logins_off"}}, 403);
    // The logins_off text in the answer decides the error here, so the user learns that logins are
    // off and not just that something was refused.
    EXPECT_EQ(failureOf(client.start(std::nullopt, tokens())).error(), ChatError::telegramLoginsOff);
    // Who-am-I's failure stops the login before it starts.
    http->onceJson("GET", kTg + QStringLiteral("whoami"), json::object(), 502);
    // The single 502 comes before the standing answer set at the top. The count of starts must not
    // move, as who-am-I has to succeed first.
    const auto before = posts(kTg + QStringLiteral("login/start/phone")).size();
    EXPECT_EQ(failureOf(client.start(std::nullopt, tokens())).error(), ChatError::telegramUnavailable);
    EXPECT_EQ(posts(kTg + QStringLiteral("login/start/phone")).size(), before);
}

// The bridge asks for its device: it is made once more and the start asked
// again, and a second such answer is the end.
TEST_F(BridgeLoginsTest, ADeviceTheBridgeAsksForIsMadeOnce) {
    // The three start methods return different step types, so each is wrapped in a function that
    // drops the result. One loop can then run the same checks on all three.
    struct Net {
        const char* name;
        QString base;
        const char* flow;
        ChatError unavailable;
        std::function<QCoro::Task<void>(LoginTokenSource)> start;
    };
    auto telegram = make<TelegramBridgeClient>("telegram");
    auto whatsapp = make<WhatsAppBridgeClient>("whatsapp");
    auto instagram = make<InstagramBridgeClient>("instagram");
    // These lambdas are coroutines that reach the clients through their captures. The table and
    // the clients must therefore live until the tasks are done, and waiting inside the loop sees
    // to that.
    const std::vector<Net> nets = {
        {"telegram", kTg, "phone", ChatError::telegramUnavailable,
         [&](LoginTokenSource t) -> QCoro::Task<void> { co_await telegram.start(std::nullopt, std::move(t)); }},
        {"whatsapp", kWa, "phone", ChatError::whatsappUnavailable,
         [&](LoginTokenSource t) -> QCoro::Task<void> { co_await whatsapp.start(std::nullopt, std::move(t)); }},
        {"instagram", kIg, "instagram", ChatError::instagramUnavailable,
         [&](LoginTokenSource t) -> QCoro::Task<void> { co_await instagram.start(std::nullopt, std::move(t)); }},
    };
    // Sent with 400 in one case and 403 in the other below: the errcode is what asks for a device,
    // not the status.
    const json required = {{"errcode", "VANTOR.DOUBLE_PUPPET_REQUIRED"}};
    for (const auto& net : nets) {
        SCOPED_TRACE(net.name);
        // Who-am-I says the device is there, so any device request below comes from the errcode
        // and not from this answer.
        whoami(net.base, true);
        http->onJson("POST", net.base + QStringLiteral("vantor/double_puppet"), json::object());
        // The last part is the login flow, which is "phone" for Telegram and WhatsApp and
        // "instagram" for Instagram.
        const QString start = net.base + QStringLiteral("login/start/") + QLatin1String(net.flow);
        // The source counts over the whole test, so it starts from zero for each network to make
        // the check for a single token hold.
        tokensAsked = 0;
        const auto made = posts(net.base + QStringLiteral("vantor/double_puppet")).size();

        // Required once: made, asked again, and the login goes on.
        http->onceJson("POST", start, required, 400);
        // The two scripts are played in the order they were set: the refusal for the first start,
        // this one for the start after the device was made.
        http->onceJson("POST", start, {{"login_id", "L"}, {"type", "complete"}});
        wait(net.start(tokens()));
        EXPECT_EQ(posts(net.base + QStringLiteral("vantor/double_puppet")).size(), made + 1);
        EXPECT_EQ(tokensAsked, 1);

        // Required twice: the second is the end, after exactly one more device.
        http->onceJson("POST", start, required, 403);
        http->onceJson("POST", start, required, 403);
        // Two starts go out, with one device between them. A client that kept trying would loop
        // for as long as the bridge gives the same answer.
        const ChatException e = failureOf(net.start(tokens()));
        EXPECT_EQ(e.error(), net.unavailable);
        EXPECT_EQ(e.message(), std::optional<QString>(QStringLiteral("%1: no bridge device after making one")
                                                          .arg(QLatin1String(net.name))));
        // One device from the first part and one from this part. A second one here would make it
        // three.
        EXPECT_EQ(posts(net.base + QStringLiteral("vantor/double_puppet")).size(), made + 2);
    }
}

TEST_F(BridgeLoginsTest, ARefusedLoginTokenIsReplacedOnce) {
    auto client = make<WhatsAppBridgeClient>("whatsapp");
    const QString route = kWa + QStringLiteral("vantor/double_puppet");
    const json bad = {{"errcode", "VANTOR.BAD_LOGIN_TOKEN"}};

    // Refused once: a new token, and done.
    http->onceJson("POST", route, bad, 400);
    http->onceJson("POST", route, json::object());
    // Called directly, so there is no who-am-I and no start around it, only the device route and
    // its tokens.
    wait(client.ensureBridgeDevice(tokens()));
    auto sent = posts(route);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(bodyOf(sent[0]), (json{{"login_token", "lt1"}}));
    // The second try must carry a fresh token; sending lt1 again would be refused again.
    EXPECT_EQ(bodyOf(sent[1]), (json{{"login_token", "lt2"}}));

    // Refused twice.
    http->onceJson("POST", route, bad, 400);
    http->onceJson("POST", route, bad, 400);
    const ChatException twice = failureOf(client.ensureBridgeDevice(tokens()));
    EXPECT_EQ(twice.error(), ChatError::whatsappUnavailable);
    EXPECT_EQ(twice.message(), std::optional<QString>(QStringLiteral("whatsapp: the bridge refused the login token twice")));
    // Two requests from the first part and two from this one, so there was no third try.
    EXPECT_EQ(posts(route).size(), 4u);
    // The tokens of this source all begin with "lt", so the check covers either of the two that
    // were sent.
    EXPECT_FALSE(twice.message()->contains(QStringLiteral("lt")));

    // Another refusal goes by the table at once.
    http->onceJson("POST", route, json::object(), 401);
    // A 401 without the bad-token errcode is not tried again, which is why the count rises by one
    // and not by two.
    EXPECT_EQ(failureOf(client.ensureBridgeDevice(tokens())).error(), ChatError::signInRejected);
    EXPECT_EQ(posts(route).size(), 5u);

    // A bridge without the route: unavailable, never an expired login.
    for (int status : {404, 405, 501}) {
        http->onceJson("POST", route, json::object(), status);
        const ChatException missing = failureOf(client.ensureBridgeDevice(tokens()));
        EXPECT_EQ(missing.error(), ChatError::whatsappUnavailable) << status;
        // The answer was {}, so nothing follows the status, and the space at the end is part of
        // the expected text.
        EXPECT_EQ(missing.message(), std::optional<QString>(QStringLiteral("whatsapp: HTTP %1 ").arg(status)));
    }
    // The same 404 as in the loop, but with an errcode. That is the difference between a route
    // that is not there and an answer of the bridge itself.
    http->onceJson("POST", route, {{"errcode", "M_NOT_FOUND"}}, 404);
    EXPECT_EQ(failureOf(client.ensureBridgeDevice(tokens())).error(), ChatError::whatsappLoginExpired)
        << "the bridge's own 404 keeps its meaning";

    // The same on the other two bridges, in their words.
    auto telegram = make<TelegramBridgeClient>("telegram");
    // A standing answer, so both the first try and the one with the new token are refused.
    http->onJson("POST", kTg + QStringLiteral("vantor/double_puppet"), bad, 400);
    EXPECT_EQ(failureOf(telegram.ensureBridgeDevice(tokens())).message(),
              std::optional<QString>(QStringLiteral("telegram: the bridge refused the login token twice")));
    auto instagram = make<InstagramBridgeClient>("instagram");
    http->onJson("POST", kIg + QStringLiteral("vantor/double_puppet"), bad, 400);
    const ChatException ig = failureOf(instagram.ensureBridgeDevice(tokens()));
    EXPECT_EQ(ig.error(), ChatError::instagramUnavailable);
    EXPECT_EQ(ig.message(), std::optional<QString>(QStringLiteral("instagram: the bridge refused the login token twice")));
}

TEST_F(BridgeLoginsTest, ALoginTokenThatCannotBeHadEndsTheDevice) {
    auto client = make<InstagramBridgeClient>("instagram");
    const QString route = kIg + QStringLiteral("vantor/double_puppet");
    // The route would accept any token. That makes the empty list at the end of the test telling:
    // no request got that far.
    http->onJson("POST", route, json::object());
    // A busy server passes on as rateLimited.
    tokenFailure = std::make_exception_ptr(ChatException(ChatError::rateLimited, std::nullopt, std::chrono::milliseconds(900)));
    const ChatException busy = failureOf(client.ensureBridgeDevice(tokens()));
    EXPECT_EQ(busy.error(), ChatError::rateLimited);
    // The wait time must survive along with the error, or the caller would not know when to try
    // again.
    EXPECT_EQ(busy.retryAfter(), std::optional<std::chrono::milliseconds>(900));
    // Anything else: the bridge cannot be given a device.
    for (auto failure : {std::make_exception_ptr(mx::MatrixException::network(QStringLiteral("down"))),
                         std::make_exception_ptr(ChatException(ChatError::notAllowed)),
                         std::make_exception_ptr(std::runtime_error("odd"))}) {
        // Three failures of different kinds, a network one, a ChatException other than rateLimited
        // and a plain runtime error, must end in the same error with the same fixed text.
        tokenFailure = failure;
        const ChatException e = failureOf(client.ensureBridgeDevice(tokens()));
        EXPECT_EQ(e.error(), ChatError::instagramUnavailable);
        EXPECT_EQ(e.message(), std::optional<QString>(QStringLiteral("instagram: no login token")));
    }
    // No source at all, or an empty token.
    tokenFailure = nullptr;
    EXPECT_EQ(failureOf(client.ensureBridgeDevice(LoginTokenSource())).error(), ChatError::instagramUnavailable);
    // A token that arrives but is empty is treated like none. This coroutine lambda captures
    // nothing, so it may be a temporary.
    EXPECT_EQ(failureOf(client.ensureBridgeDevice([]() -> QCoro::Task<QString> { co_return QString(); })).error(),
              ChatError::instagramUnavailable);
    EXPECT_TRUE(posts(route).empty()) << "nothing reached the bridge";
}

TEST_F(BridgeLoginsTest, CancelForgetsAnExpiredLoginAndLogoutEndsOne) {
    auto telegram = make<TelegramBridgeClient>("telegram");
    auto whatsapp = make<WhatsAppBridgeClient>("whatsapp");
    auto instagram = make<InstagramBridgeClient>("instagram");
    TelegramStep tg;
    // The slash shows that the login id is encoded as one path segment, L%2F1; raw, it would lead
    // to another route.
    tg.loginId = QStringLiteral("L/1");
    WhatsAppStep wa;
    wa.loginId = QStringLiteral("W1");
    InstagramStep ig;
    ig.loginId = QStringLiteral("I1");

    http->onceJson("POST", kTg + QStringLiteral("login/cancel/*"), json::object());
    wait(telegram.cancel(tg));
    EXPECT_EQ(http->requests.back().url.path(QUrl::FullyEncoded), QStringLiteral("/api/telegram/v3/login/cancel/L%2F1"));
    EXPECT_EQ(bodyOf(http->requests.back()), json::object());
    // Already gone at the bridge: no failure; anything else is one.
    for (int status : {404, 410}) {
        // For the user a login that is gone is as good as cancelled, so wait() must return
        // normally for both statuses on all three clients.
        http->onceJson("POST", kTg + QStringLiteral("login/cancel/*"), json::object(), status);
        wait(telegram.cancel(tg));
        http->onceJson("POST", kWa + QStringLiteral("login/cancel/*"), json::object(), status);
        wait(whatsapp.cancel(wa));
        http->onceJson("POST", kIg + QStringLiteral("login/cancel/*"), json::object(), status);
        wait(instagram.cancel(ig));
    }
    http->onceJson("POST", kTg + QStringLiteral("login/cancel/*"), json::object(), 500);
    // The same kinds of status get each network's own error: 500 is telegramUnavailable here, and
    // 403 is whatsappNotAllowed below.
    EXPECT_EQ(failureOf(telegram.cancel(tg)).error(), ChatError::telegramUnavailable);
    http->onceJson("POST", kWa + QStringLiteral("login/cancel/*"), json::object(), 403);
    EXPECT_EQ(failureOf(whatsapp.cancel(wa)).error(), ChatError::whatsappNotAllowed);
    // A step without a login id asks nothing.
    const auto asked = http->requests.size();
    // The empty login id would be an empty path segment, which is refused before sending.
    EXPECT_EQ(failureOf(instagram.cancel(InstagramStep{})).message(),
              std::optional<QString>(QStringLiteral("instagram: bad path")));
    EXPECT_EQ(http->requests.size(), asked);

    // The clients have different types, so each call is wrapped in a function with no arguments.
    // The temporary table lives until the loop ends.
    for (const auto& [base, run] : std::vector<std::pair<QString, std::function<void()>>>{
             {kTg, [&] { wait(telegram.disconnect(QStringLiteral("900"))); }},
             {kWa, [&] { wait(whatsapp.disconnect(QStringLiteral("900"))); }},
             {kIg, [&] { wait(instagram.disconnect(QStringLiteral("900"))); }}}) {
        http->onceJson("POST", base + QStringLiteral("logout/900"), json::object());
        run();
        EXPECT_EQ(http->requests.back().url.path(QUrl::FullyEncoded), base + QStringLiteral("logout/900"));
        EXPECT_EQ(bodyOf(http->requests.back()), json::object());
    }
    // A refused logout is a failure, also the 404 of a login already gone.
    http->onceJson("POST", kTg + QStringLiteral("logout/900"), json::object(), 404);
    // The opposite of cancel, which takes a 404 as done. Here the caller is told that the login
    // has expired.
    EXPECT_EQ(failureOf(telegram.disconnect(QStringLiteral("900"))).error(), ChatError::telegramLoginExpired);
}

TEST_F(BridgeLoginsTest, WhatsAppsPairingCodeWaitHoldsUntilTheCodeIsEntered) {
    auto client = make<WhatsAppBridgeClient>("whatsapp");
    whoami(kWa, true);
    http->onceJson("POST", kWa + QStringLiteral("login/start/phone"),
                   {{"login_id", "W1"}, {"type", "user_input"}, {"step_id", "fi.mau.whatsapp.login.phone"}, {"txn_id", "a"}});
    // The phone step carries transaction "a" and the code step after it "b", so the queries below
    // show which step a request was built from.
    const WhatsAppStep phone = wait(client.start(std::nullopt, tokens()));
    http->onceJson("POST", kWa + QStringLiteral("login/step/*"),
                   {{"login_id", "W1"}, {"type", "display_and_wait"}, {"step_id", "fi.mau.whatsapp.login.code"},
                    {"txn_id", "b"}, {"display_and_wait", {{"type", "code"}, {"data", "K7Q2-9XZP"}}}});
    const WhatsAppStep code = wait(client.submitPhone(phone, QStringLiteral("+4915550001")));
    auto sent = http->requests.back();
    EXPECT_EQ(sent.url.path(QUrl::FullyEncoded), QStringLiteral("/api/whatsapp/v3/login/step/W1/fi.mau.whatsapp.login.phone/user_input"));
    EXPECT_EQ(sent.url.query(QUrl::FullyEncoded), QStringLiteral("user_id=%40me%3Ahs.test&txn_id=a"));
    // WhatsApp's key is always phone_number here, while Telegram uses the step id as the key.
    EXPECT_EQ(bodyOf(sent), (json{{"phone_number", "+4915550001"}}));
    // The code to show the user comes from data inside the display_and_wait object.
    EXPECT_EQ(code.code, QStringLiteral("K7Q2-9XZP"));

    // The underscore at the end keeps this name from hiding the wait() helper, which is called
    // with it in scope.
    const QString wait_ = kWa + QStringLiteral("login/step/W1/fi.mau.whatsapp.login.code/display_and_wait");
    // Still waiting: none.
    http->onceJson("POST", wait_, json::object(), 503);
    // An empty optional means ask again, not that the login failed. A bare 503 counts as a wait
    // that ran out.
    EXPECT_EQ(wait(client.waitForCode(code)), std::nullopt);
    http->onceJson("POST", wait_, {{"error", "still"}}, 504);
    // An error text alone does not make it a failure; the cases below show that an errcode does.
    EXPECT_EQ(wait(client.waitForCode(code)), std::nullopt);
    http->onceError("POST", wait_, mx::MatrixException::network(QStringLiteral("Request timed out")));
    // The client's own timeout counts as still waiting too. In other bridge calls the same failure
    // becomes the unavailable error.
    EXPECT_EQ(wait(client.waitForCode(code)), std::nullopt);
    // The request still carries the code step's transaction after several waits, so the same step
    // can be waited on again and again.
    EXPECT_EQ(http->requests.back().url.query(QUrl::FullyEncoded), QStringLiteral("user_id=%40me%3Ahs.test&txn_id=b"));
    // A 503 in the bridge's words, a cut connection, a refusal: failures.
    http->onceJson("POST", wait_, {{"errcode", "M_UNKNOWN"}}, 503);
    // The same 503 as above, but with an errcode, so it is a real failure and must not be waited
    // on.
    EXPECT_EQ(failureOf(client.waitForCode(code)).error(), ChatError::whatsappUnavailable);
    http->onceError("POST", wait_, mx::MatrixException::network(QStringLiteral("Connection refused")));
    EXPECT_EQ(failureOf(client.waitForCode(code)).error(), ChatError::network);
    http->onceJson("POST", wait_, {{"errcode", "FI.MAU.WHATSAPP.LOGIN_TIMEOUT"}}, 400);
    // This errcode has an error of its own, so the user can be told that the code ran out rather
    // than that the bridge failed.
    EXPECT_EQ(failureOf(client.waitForCode(code)).error(), ChatError::whatsappCodeExpired);
    // Entered: done.
    http->onceJson("POST", wait_, {{"login_id", "W1"}, {"type", "complete"}, {"complete", {{"user_login_id", "4915550001"}}}});
    const auto done = wait(client.waitForCode(code));
    // The optional is dereferenced below, and it would be empty if the answer were taken for still
    // waiting.
    ASSERT_TRUE(done);
    EXPECT_EQ(done->kind, WhatsAppStepKind::done);
    EXPECT_EQ(done->userLoginId, QStringLiteral("4915550001"));
}

TEST_F(BridgeLoginsTest, InstagramGetsOnlyTheCookiesItNamesWithTheBrowsersAgent) {
    auto client = make<InstagramBridgeClient>("instagram");
    InstagramStep step;
    step.loginId = QStringLiteral("I1");
    step.stepId = QStringLiteral("fi.mau.meta.cookies");
    step.txnId = QStringLiteral("c1");
    // The bridge names three cookies. The session below has one of them with a value, one that is
    // empty and one not at all.
    step.fieldIds = {QStringLiteral("sessionid"), QStringLiteral("csrftoken"), QStringLiteral("ds_user_id")};
    InstagramSession session;
    // Of these, just sessionid goes out: csrftoken is asked for but empty, and mid has a value but
    // was not asked for. An unasked cookie must not leave the device.
    session.cookies = {{QStringLiteral("sessionid"), QStringLiteral("S3CRET")},
                       {QStringLiteral("csrftoken"), QStringLiteral("")},
                       {QStringLiteral("mid"), QStringLiteral("not asked")}};
    // A line break in a header value would end the header and start a second one, X-Evil. With CR
    // and LF taken out, the rest joins up into one odd but single value.
    session.userAgent = QStringLiteral("Mozilla/5.0 (X11)\r\nX-Evil: 1");
    http->onceJson("POST", kIg + QStringLiteral("login/step/*"),
                   {{"login_id", "I1"}, {"type", "complete"}, {"complete", {{"user_login_id", "778899"}}}});
    const InstagramStep done = wait(client.submit(step, session));
    EXPECT_EQ(done.kind, InstagramStepKind::done);
    const auto& sent = http->requests.back();
    EXPECT_EQ(sent.url.path(QUrl::FullyEncoded), QStringLiteral("/api/instagram/v3/login/step/I1/fi.mau.meta.cookies/cookies"));
    EXPECT_EQ(sent.url.query(QUrl::FullyEncoded), QStringLiteral("user_id=%40me%3Ahs.test&txn_id=c1"));
    EXPECT_EQ(bodyOf(sent), (json{{"sessionid", "S3CRET"}}));
    EXPECT_EQ(sent.header("User-Agent"), QByteArray("Mozilla/5.0 (X11)X-Evil: 1")) << "one header line";

    // The start's path, and its first step read.
    whoami(kIg, true);
    // The innermost braces make one object with an id, and the pair around it an array of that one
    // object, the list of cookies to collect.
    http->onceJson("POST", kIg + QStringLiteral("login/start/instagram"),
                   {{"login_id", "I2"}, {"type", "cookies"}, {"step_id", "fi.mau.meta.cookies"},
                    {"cookies", {{"url", "https://www.instagram.com/"}, {"wait_for_url_pattern", "^https://www\\.instagram\\.com/$"},
                                 {"fields", {{{"id", "sessionid"}}}}}}});
    // An ended login can be reconnected here as well: its id goes out as login_id, and the step
    // read back has the new id I2.
    const InstagramStep first = wait(client.start(QStringLiteral("ended-1"), tokens()));
    EXPECT_EQ(first.loginId, QStringLiteral("I2"));
    EXPECT_EQ(http->requests.back().url.query(QUrl::FullyEncoded), QStringLiteral("user_id=%40me%3Ahs.test&login_id=ended-1"));
    // An odd first step is a failure, not a web login at a wrong address.
    http->onceJson("POST", kIg + QStringLiteral("login/start/instagram"),
                   {{"login_id", "I2"}, {"type", "cookies"}, {"step_id", "fi.mau.meta.cookies"},
                    {"cookies", {{"url", "https://evil.test/"}, {"wait_for_url_pattern", "x"}, {"fields", {{{"id", "sessionid"}}}}}}});
    // Both the address and the pattern differ from the good step above, while the field list is
    // the same. The step is refused when it is read, so the caller gets no step to open.
    EXPECT_EQ(failureOf(client.start(std::nullopt, tokens())).message(), std::optional<QString>(QStringLiteral("instagram: odd step")));
}

// Whatever the bridge answers to a step, the secrets sent never come back in a failure's text.
TEST_F(BridgeLoginsTest, SecretsNeverReachAnErrorText) {
    auto telegram = make<TelegramBridgeClient>("telegram");
    auto instagram = make<InstagramBridgeClient>("instagram");
    // Built by hand, without a start, since only the answers to the submits matter here.
    TelegramStep password;
    password.loginId = QStringLiteral("L1");
    password.stepId = QStringLiteral("fi.mau.telegram.login.password");
    password.kind = TelegramStepKind::password;
    InstagramStep cookies;
    cookies.loginId = QStringLiteral("I1");
    cookies.stepId = QStringLiteral("fi.mau.meta.cookies");
    cookies.fieldIds = {QStringLiteral("sessionid")};
    InstagramSession session{{{QStringLiteral("sessionid"), QStringLiteral("S3CRET")}}, QStringLiteral("agent")};
    // The bridge echoes what it was sent, in every way it can.
    const auto echo = [](int status) {
        // Puts the request body into two fields of the answer, so a client that copied either one
        // into its error text would show the secret.
        return [status](const mx::HttpRequest& r) {
            return FakeHttpClient::json({{"errcode", "FI.MAU.X"}, {"error", r.body.toStdString()}, {"body", r.body.toStdString()}},
                                        status);
        };
    };
    std::vector<ChatException> failures;
    // The 200 is in the list because the echo is not a valid step: both submits must fail on it
    // too, and without quoting it.
    for (int status : {400, 401, 403, 500, 200}) {
        http->once("POST", kTg + QStringLiteral("login/step/*"), echo(status));
        failures.push_back(failureOf(telegram.submit(password, QStringLiteral("hunter2"))));
        http->once("POST", kIg + QStringLiteral("login/step/*"), echo(status));
        failures.push_back(failureOf(instagram.submit(cookies, session)));
        if (status == 200) continue;  // taken: no failure
        http->once("POST", kTg + QStringLiteral("vantor/double_puppet"), echo(status));
        // Made by a source of its own, so that the token is a text the search below can find.
        failures.push_back(failureOf(telegram.ensureBridgeDevice([]() -> QCoro::Task<QString> { co_return QStringLiteral("LT-SECRET"); })));
    }
    // Also covers a failure of the connection, where there is no answer to read.
    http->onceError("POST", kTg + QStringLiteral("login/step/*"), mx::MatrixException::network(QStringLiteral("cut")));
    failures.push_back(failureOf(telegram.submit(password, QStringLiteral("hunter2"))));
    // Fifteen failures in all: three for each of the four error statuses, two for the 200 and one
    // for the cut connection.
    for (const ChatException& e : failures) {
        const QString text = e.toString();
        // The last of these is the access token. The echo does not return it, but it goes out in a
        // header with the requests.
        for (const char* secret : {"hunter2", "S3CRET", "LT-SECRET", "tok-SECRET"})
            EXPECT_FALSE(text.contains(QLatin1String(secret))) << text.toStdString();
    }
}

TEST_F(BridgeLoginsTest, AnEndedClientAsksNothing) {
    auto client = make<TelegramBridgeClient>("telegram");
    client.close();
    // Fails before who-am-I is asked, as the empty request list at the end shows.
    EXPECT_EQ(failureOf(client.start(std::nullopt, tokens())).error(), ChatError::network);
    EXPECT_EQ(failureOf(client.disconnect(QStringLiteral("1"))).error(), ChatError::network);
    auto whatsapp = make<WhatsAppBridgeClient>("whatsapp");
    whatsapp.close();
    // A closed client must not answer with still waiting, or a caller that asks again would go on
    // for good. The step is blank, yet the error is not the bad path one, so the closed state is
    // what counts.
    EXPECT_EQ(failureOf(whatsapp.waitForCode(WhatsAppStep{})).error(), ChatError::network);
    EXPECT_TRUE(http->requests.empty());
}

} // namespace
} // namespace tolm::test
