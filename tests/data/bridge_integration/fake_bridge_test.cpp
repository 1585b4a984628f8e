// The fake bridges themselves, over plain HTTP, beside the real home server:
// what every request must carry, what they record, the answers a test
// injects, the login runs and the portal rooms a finished login brings.

#include "support/fake_bridge.h"
#include "support/homeserver.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace tolm::test {
namespace {

// Drives the fake bridges through real HTTP requests, with accounts and tokens that come from the
// home server of the base fixture. SetUp starts one fake and registers two users for each test;
// ask() then sends requests as the first user, and submit() answers a login step using the ids
// found in that step's own JSON. A login test runs giveDevice(), start, one or more submits, then
// whoami or the fake's own list to see what was stored. Tests with no interest in the login flow
// place logins directly with setLogins(), and change behaviour with inject() or configure() before
// the request concerned.
class FakeBridgeLive : public HomeserverTest {
protected:
    // The base part can skip or fail, and a return inside it comes back here as normal, so both
    // states are checked before the home server is used. GoogleTest does not run the test body
    // after either, so the null fake is not reached there.
    void SetUp() override {
        HomeserverTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fake = FakeBridge::start(hs());
        user = hs().registerUser(QStringLiteral("fb"));
        other = hs().registerUser(QStringLiteral("fbo"));
    }

    // Starts a query with user_id as its first item. The bridge API refuses a query where it
    // stands later, so further items have to be appended to this result.
    QUrlQuery asUser(const QString& id) const {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("user_id"), id);
        return q;
    }

    // A request of the user as a bridge client makes it.
    RawReply ask(const QByteArray& method, const QString& path, const std::optional<json>& body = std::nullopt,
                 QUrlQuery extra = {}) const {
        // The extra items go in after user_id to keep it first: login_id=42 becomes
        // user_id=...&login_id=42. Tests of bad tokens or queries call fake->request directly,
        // since this helper fills in the first user's id and token every time.
        QUrlQuery q = asUser(user.userId);
        for (const auto& [k, v] : extra.queryItems(QUrl::FullyDecoded)) q.addQueryItem(k, v);
        return fake->request(method, path, q, body, user.login.accessToken);
    }

    // Lets the bridge have the user's device, as the client does before a login.
    void giveDevice(const QString& network) {
        // The home server issues the login token for the user's access token, and the bridge then
        // receives that token rather than the access token in the body. A token signs in once, so
        // a new one is fetched on every call.
        const json token = hs().call("POST", QStringLiteral("/_matrix/client/v1/login/get_token"), json::object(),
                                     user.login.accessToken);
        const RawReply r = ask("POST", QStringLiteral("/api/%1/v3/vantor/double_puppet").arg(network),
                               json{{"login_token", token.at("login_token")}});
        // An ASSERT needs a function that returns void, and it ends only this helper: the calling
        // test carries on and its login start would then be refused as well.
        ASSERT_EQ(r.status, 200) << r.describe().toStdString();
    }

    // Answers one step of a login run. login_id and step_id from the step form the path, with the
    // action last, as in .../step/<login_id>/<step_id>/user_input. The caller has to pass the step
    // it received last, because a step that lacks either id makes at() throw.
    RawReply submit(const QString& network, const json& step, const QString& action, const json& body) const {
        QUrlQuery txn;
        // The transaction id travels in the query, not in the body. A step without one sends an
        // empty value instead of throwing.
        txn.addQueryItem(QStringLiteral("txn_id"), QString::fromStdString(step.value("txn_id", std::string())));
        return ask("POST",
                   QStringLiteral("/api/%1/v3/login/step/%2/%3/%4")
                       .arg(network, QString::fromStdString(step.at("login_id").get<std::string>()),
                            QString::fromStdString(step.at("step_id").get<std::string>()), action),
                   body, txn);
    }

    // Null until SetUp has run to its end; the fixture owns it, and GoogleTest makes a new fixture
    // for every test.
    std::unique_ptr<FakeBridge> fake;
    HomeserverUser user;
    // The second account, for checks that one user's token, logins and injected rules do not reach
    // the other.
    HomeserverUser other;
};

// Gives an empty string both for a body that is not an object and for an object without errcode,
// so comparing with "" means that no error code was sent.
std::string errcodeOf(const RawReply& r) {
    const json body = r.json();
    return body.is_object() ? body.value("errcode", std::string()) : std::string();
}

// Each case changes the token or the query of the same whoami request; the last one is the valid
// request, which shows that the path itself is not the cause of the refusals.
TEST_F(FakeBridgeLive, RefusesRequestsWithoutTheUsersTokenOrWithUserIdNotFirst) {
    const QString path = QStringLiteral("/api/telegram/v3/whoami");
    // Both items are correct in themselves and only their order is wrong, so the 400 can come from
    // nothing but the position of user_id.
    QUrlQuery second;
    second.addQueryItem(QStringLiteral("login_id"), QStringLiteral("1"));
    second.addQueryItem(QStringLiteral("user_id"), user.userId);
    struct Case {
        const char* what;
        QUrlQuery query;
        QString token;
        int status;
        const char* errcode;
    } cases[] = {
        {"no token", asUser(user.userId), QString(), 401, "M_MISSING_TOKEN"},
        {"a token the server does not know", asUser(user.userId), QStringLiteral("syt_not_a_token"), 401,
         "M_UNKNOWN_TOKEN"},
        {"no query", QUrlQuery(), user.login.accessToken, 400, "M_INVALID_PARAM"},
        {"user_id second", second, user.login.accessToken, 400, "M_INVALID_PARAM"},
        {"another user's id", asUser(other.userId), user.login.accessToken, 403, "M_FORBIDDEN"},
        {"the token's own user", asUser(user.userId), user.login.accessToken, 200, ""},
    };
    // Taken before the loop, so that requests(before) returns just the requests made after this
    // point.
    const qint64 before = fake->lastRequest();
    for (const Case& c : cases) {
        const RawReply r = fake->request("GET", path, c.query, std::nullopt, c.token);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.describe().toStdString();
        EXPECT_EQ(errcodeOf(r), c.errcode) << c.what;
    }
    // Each of them is recorded with the answer it got.
    const json seen = fake->requests(before);
    // The sizes must agree before the loop below uses one index for both lists; the record is
    // expected in the order of sending. The -1 default makes an entry without a status fail, as no
    // case expects it.
    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].value("status", -1), cases[i].status) << i;
}

TEST_F(FakeBridgeLive, RecordsRequestsInOrderWithSecretsMasked) {
    const qint64 before = fake->lastRequest();
    QUrlQuery extra;
    extra.addQueryItem(QStringLiteral("login_id"), QStringLiteral("42"));
    // The login token is made up, so the bridge refuses it. A refused request must be recorded and
    // masked like an accepted one.
    const RawReply r = ask("POST", QStringLiteral("/api/whatsapp/v3/vantor/double_puppet"),
                           json{{"login_token", "a-secret-login-token"}}, extra);
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(errcodeOf(r), "VANTOR.BAD_LOGIN_TOKEN");

    const json seen = fake->requests(before);
    ASSERT_EQ(seen.size(), 1u);
    const json& one = seen[0];
    EXPECT_EQ(one["method"], "POST");
    EXPECT_EQ(one["path"], "/api/whatsapp/v3/vantor/double_puppet");
    // The query is recorded as a list of pairs, which keeps the order. It is parsed from text
    // because nlohmann::json turns a braced list of pairs that start with strings into an object,
    // and that would not equal the recorded array.
    EXPECT_EQ(one["query"], json::parse(R"([["user_id", ")" + user.userId.toStdString() + R"("], ["login_id", "42"]])"));
    EXPECT_EQ(one["headers"]["authorization"], "Bearer ***");
    EXPECT_EQ(one["body"], json({{"login_token", "***"}}));
    // Searching the whole dump also covers places that the checks above do not name, such as other
    // headers.
    const std::string all = seen.dump();
    EXPECT_EQ(all.find("a-secret-login-token"), std::string::npos);
    EXPECT_EQ(all.find(user.login.accessToken.toStdString()), std::string::npos);
}

// An injected rule matches by path and is used once unless "times" says otherwise; -1 keeps it
// until reset(). Every case asks twice: the first request has to get the injected answer and the
// second the bridge's own.
TEST_F(FakeBridgeLive, InjectedAnswersReplaceTheBridgesOwnAsOftenAsAsked) {
    const QString path = QStringLiteral("/api/telegram/v3/whoami");
    struct Case {
        const char* what;
        json rule;
        int status;       // 0: no answer
        // Compared as text, so the spaces after colons and commas count, as does the order of
        // keys. Parsing both sides would hide such differences, and would not work for the HTML
        // case.
        std::string body; // the exact body, when not empty
    } cases[] = {
        {"flood wait", {{"status", 429}, {"errcode", "FI.MAU.TELEGRAM.FLOOD_WAIT"}, {"retry_after_ms", 1500}}, 429,
         R"({"errcode": "FI.MAU.TELEGRAM.FLOOD_WAIT", "retry_after_ms": 1500})"},
        {"logins off", {{"status", 403}, {"error", "logins_off"}}, 403, R"({"error": "logins_off"})"},
        {"Telegram refused", {{"status", 400}, {"errcode", "VANTOR.TG_REFUSED"}, {"tg_error", "TOPIC_NOT_MODIFIED"}},
         400, R"({"errcode": "VANTOR.TG_REFUSED", "tg_error": "TOPIC_NOT_MODIFIED"})"},
        {"limit until", {{"status", 403}, {"errcode", "VANTOR.STORIES_LIMIT"}, {"until", 1800000000}}, 403,
         R"({"errcode": "VANTOR.STORIES_LIMIT", "until": 1800000000})"},
        {"not JSON", {{"status", 502}, {"raw", "<html>bad gateway</html>"}}, 502, "<html>bad gateway</html>"},
        {"JSON, not an object", {{"body", json::array({1, 2})}}, 200, "[1, 2]"},
        {"another 2xx", {{"status", 202}, {"body", json::object()}}, 202, "{}"},
        {"nothing after the headers", {{"status", 200}, {"body", {{"logins", json::array()}}}, {"cut", true}}, 0, ""},
        // Every time: the client tries a closed connection once more.
        {"the socket closes", {{"close", true}, {"times", -1}}, 0, ""},
    };
    for (const Case& c : cases) {
        // The cases are const, so the path is added to a copy.
        json rule = c.rule;
        rule["path"] = path.toStdString();
        fake->inject(rule);
        const RawReply r = ask("GET", path);
        // A rule without a limit would also answer the second request, so it is removed between
        // the two. The rules for one time need no reset, and leaving it out proves that they run
        // out by themselves.
        if (rule.value("times", 1) < 0) fake->reset();
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.describe().toStdString();
        if (!c.body.empty()) {
            EXPECT_EQ(r.body.toStdString(), c.body) << c.what;
        }
        // Once only (or until reset): the bridge's own answer comes again.
        const RawReply again = ask("GET", path);
        EXPECT_EQ(again.status, 200) << c.what;
        EXPECT_TRUE(again.json().contains("logins")) << c.what;
    }

    // An answer for every time, for one user only.
    fake->inject({{"path", "/api/telegram/v3/*"}, {"times", -1}, {"status", 500}, {"user_id", user.userId.toStdString()}});
    EXPECT_EQ(ask("GET", path).status, 500);
    EXPECT_EQ(ask("POST", QStringLiteral("/api/telegram/v3/login/start/phone"), json::object()).status, 500);
    // The rule is still active at this point, so the 200 shows that user_id limits it to the first
    // user.
    EXPECT_EQ(fake->request("GET", path, asUser(other.userId), std::nullopt, other.login.accessToken).status, 200);
}

TEST_F(FakeBridgeLive, ADelayBeyondTheTimeLimitAndAnEndlessBodyLeaveTheClientWithoutAnAnswer) {
    const QString path = QStringLiteral("/api/instagram/v3/whoami");
    // The answer would come after 5000 ms but the client waits 400 ms, so the request ends with
    // status 0 and the time limit as its error.
    fake->inject({{"path", path.toStdString()}, {"delay_ms", 5000}});
    RawReply r = fake->request("GET", path, asUser(user.userId), std::nullopt, user.login.accessToken,
                               std::chrono::milliseconds(400));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.networkError, QStringLiteral("timed out"));

    // Data keeps arriving here, so the limit of 600 ms has to cover the whole reply and not just
    // the wait for its start.
    fake->inject({{"path", path.toStdString()}, {"endless", true}});
    r = fake->request("GET", path, asUser(user.userId), std::nullopt, user.login.accessToken,
                      std::chrono::milliseconds(600));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.networkError, QStringLiteral("timed out"));

    // The fake goes on answering.
    EXPECT_EQ(ask("GET", path).status, 200);
}

// The control paths are asked with plainRequest, which sends only the headers given here, so the
// first request has no token at all. The second shows that a user's valid access token does not
// open them either.
TEST_F(FakeBridgeLive, TheControlApiNeedsItsTokenAndOtherPathsAreUnrecognized) {
    QUrl url = fake->base();
    url.setPath(QStringLiteral("/_fake/requests"));
    EXPECT_EQ(plainRequest(url, "GET").status, 403);
    EXPECT_EQ(plainRequest(url, "GET", std::nullopt, {{"Authorization", "Bearer " + user.login.accessToken.toUtf8()}})
                  .status,
              403);
    // ask() sends a valid token with user_id first, so these 404s are about the path and not about
    // who asks. The list includes a known network under another API version and a path of the home
    // server itself.
    for (const char* path : {"/api/v1/directory", "/api/telegram/v2/whoami", "/_matrix/client/versions", "/"}) {
        const RawReply r = ask("GET", QString::fromLatin1(path));
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(errcodeOf(r), "M_UNRECOGNIZED") << path;
    }
    // A bridge route the fake does not have is missing the same way.
    const RawReply r = ask("POST", QStringLiteral("/api/telegram/v3/vantor/no/such/route"), json::object());
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(errcodeOf(r), "M_UNRECOGNIZED");
}

TEST_F(FakeBridgeLive, WhoamiReportsTheLoginsSetInIdOrder) {
    // The ids are given out of order and have different lengths on purpose. By number they sort as
    // 12, 900, 10000, while a comparison as text would give 10000, 12, 900. The final true marks
    // the user's device as already given, which whoami reports as vantor_double_puppet.
    fake->setLogins(QStringLiteral("whatsapp"), user.userId,
                    json::array({{{"id", "900"}, {"name", "Second"}, {"state_event", "TRANSIENT_DISCONNECT"}},
                                 {{"id", "10000"}, {"name", "Third"}, {"error", "wa-phone-offline"}},
                                 {{"id", "12"}, {"name", "First"}, {"phone", "+15550001"}, {"username", "first"},
                                  {"avatar", "mxc://localhost/a"}}}),
                    true);
    const json who = ask("GET", QStringLiteral("/api/whatsapp/v3/whoami")).json();
    ASSERT_TRUE(who.is_object());
    EXPECT_EQ(who["vantor_double_puppet"], true);
    ASSERT_EQ(who["logins"].size(), 3u);
    EXPECT_EQ(who["logins"][0]["id"], "12");
    EXPECT_EQ(who["logins"][1]["id"], "900");
    EXPECT_EQ(who["logins"][2]["id"], "10000");
    // The whole object is compared, so the profile may hold these four values and nothing more;
    // the id stays outside it.
    EXPECT_EQ(who["logins"][0]["profile"],
              json({{"name", "First"}, {"phone", "+15550001"}, {"username", "first"}, {"avatar", "mxc://localhost/a"}}));
    EXPECT_EQ(who["logins"][1]["state"]["state_event"], "TRANSIENT_DISCONNECT");
    EXPECT_EQ(who["logins"][2]["state"]["error"], "wa-phone-offline");
    // Another user, and another bridge, know nothing of them.
    EXPECT_TRUE(ask("GET", QStringLiteral("/api/telegram/v3/whoami")).json()["logins"].empty());
}

TEST_F(FakeBridgeLive, ALoginNeedsTheUsersDeviceAndALoginTokenSignsInOnlyOnce) {
    // No device has been given yet, so the run is refused before any step is handed out.
    RawReply r = ask("POST", QStringLiteral("/api/telegram/v3/login/start/phone"), json::object());
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(errcodeOf(r), "VANTOR.DOUBLE_PUPPET_REQUIRED");

    const json token = hs().call("POST", QStringLiteral("/_matrix/client/v1/login/get_token"), json::object(),
                                 user.login.accessToken);
    const json body = {{"login_token", token.at("login_token")}};
    EXPECT_EQ(ask("POST", QStringLiteral("/api/telegram/v3/vantor/double_puppet"), body).status, 200);
    // The same body again: the first call used the token up, so the second gets the error of a bad
    // token. The device from the first call stays, as whoami shows next.
    r = ask("POST", QStringLiteral("/api/telegram/v3/vantor/double_puppet"), body);
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(errcodeOf(r), "VANTOR.BAD_LOGIN_TOKEN");
    EXPECT_EQ(ask("GET", QStringLiteral("/api/telegram/v3/whoami")).json()["vantor_double_puppet"], true);

    // Another user's token gives the bridge no device of this user.
    const json theirs = hs().call("POST", QStringLiteral("/_matrix/client/v1/login/get_token"), json::object(),
                                  other.login.accessToken);
    // WhatsApp is used because Telegram already has this user's device. Only on a bridge without
    // it can the false below show that the other user's token changed nothing.
    r = ask("POST", QStringLiteral("/api/whatsapp/v3/vantor/double_puppet"), json{{"login_token", theirs["login_token"]}});
    EXPECT_EQ(errcodeOf(r), "VANTOR.BAD_LOGIN_TOKEN");
    EXPECT_EQ(ask("GET", QStringLiteral("/api/whatsapp/v3/whoami")).json()["vantor_double_puppet"], false);
}

// Covers a full run, from refused answers through wrong and right values to the rooms and the
// logout. The order matters, since every submit needs the step that the one before it returned.
TEST_F(FakeBridgeLive, TelegramPhoneLoginWalksItsStepsAndBringsPortalRooms) {
    giveDevice(QStringLiteral("telegram"));
    RawReply r = ask("POST", QStringLiteral("/api/telegram/v3/login/start/phone"), json::object());
    ASSERT_EQ(r.status, 200) << r.describe().toStdString();
    json step = r.json();
    EXPECT_EQ(step["type"], "user_input");
    EXPECT_EQ(step["step_id"], "fi.mau.telegram.login.phone_number");

    // A step answered without its transaction id, or at the wrong step, is refused.
    json stale = step;
    stale["txn_id"] = "stale";
    EXPECT_EQ(errcodeOf(submit(QStringLiteral("telegram"), stale, QStringLiteral("user_input"),
                               {{"fi.mau.telegram.login.phone_number", "+4477009"}})),
              "M_BAD_STATE");
    // A refused number does not end the run: the table below starts from this same step.
    EXPECT_EQ(errcodeOf(submit(QStringLiteral("telegram"), step, QStringLiteral("user_input"),
                               {{"fi.mau.telegram.login.phone_number", "12"}})),
              "FI.MAU.TELEGRAM.PHONE_NUMBER_INVALID");

    // Each row sends one value and names the step expected in return. A wrong code or password is
    // answered with 200 and a step whose id ends in .incorrect, while the field to fill in keeps
    // its name; that is why the next row uses the same field.
    const struct {
        const char* field;
        const char* value;
        const char* next;
    } walk[] = {
        {"fi.mau.telegram.login.phone_number", "+44 7700 900123", "fi.mau.telegram.login.code"},
        {"fi.mau.telegram.login.code", "54321", "fi.mau.telegram.login.code.incorrect"},
        {"fi.mau.telegram.login.code", "12345", "fi.mau.telegram.login.password"},
        {"fi.mau.telegram.login.password", "wrong", "fi.mau.telegram.login.password.incorrect"},
        {"fi.mau.telegram.login.password", "demo", "fi.mau.telegram.complete"},
    };
    for (const auto& w : walk) {
        r = submit(QStringLiteral("telegram"), step, QStringLiteral("user_input"), {{w.field, w.value}});
        ASSERT_EQ(r.status, 200) << w.value << ": " << r.describe().toStdString();
        // The next submit builds its path from this answer, so the step must be replaced on every
        // turn.
        step = r.json();
        EXPECT_EQ(step["step_id"], w.next);
    }
    EXPECT_EQ(step["type"], "complete");
    const std::string loginId = step["complete"]["user_login_id"];
    const json who = ask("GET", QStringLiteral("/api/telegram/v3/whoami")).json();
    ASSERT_EQ(who["logins"].size(), 1u);
    EXPECT_EQ(who["logins"][0]["id"], loginId);
    // The number was entered as "+44 7700 900123"; the stored profile has it without the spaces.
    EXPECT_EQ(who["logins"][0]["profile"]["phone"], "+447700900123");
    EXPECT_EQ(who["logins"][0]["state"]["state_event"], "CONNECTED");

    // The portal rooms: made by the bot, carrying the login as receiver, joined
    // by the user through the bridge's device.
    const json portals = fake->portalsOf(user.userId);
    ASSERT_EQ(portals.size(), 3u);
    const json rooms = hs().call("GET", QStringLiteral("/_matrix/client/v3/joined_rooms"), std::nullopt,
                                 user.login.accessToken)["joined_rooms"];
    const QString bot = hs().userIdOf(QStringLiteral("telegrambot"));
    for (const json& p : portals) {
        const QString room = QString::fromStdString(p["room_id"]);
        EXPECT_NE(std::find(rooms.begin(), rooms.end(), p["room_id"]), rooms.end()) << p.dump();
        // With format=event the server returns the whole event, which carries the sender; the
        // usual answer is only the content. The slash at the end of the path stands before an
        // empty state key.
        const json create = hs().call(
            "GET", QStringLiteral("/_matrix/client/v3/rooms/%1/state/m.room.create/").arg(Homeserver::segment(room)),
            std::nullopt, user.login.accessToken, QUrlQuery(QStringLiteral("format=event")));
        EXPECT_EQ(create.value("sender", std::string()), bot.toStdString());
        const json bridge = hs().call(
            "GET", QStringLiteral("/_matrix/client/v3/rooms/%1/state/m.bridge/telegram").arg(Homeserver::segment(room)),
            std::nullopt, user.login.accessToken);
        EXPECT_EQ(bridge["protocol"]["id"], "telegram");
        // The receiver ties the room to the login that has just finished, so it must equal the id
        // from the complete step.
        EXPECT_EQ(bridge["channel"]["fi.mau.receiver"], loginId);
        EXPECT_EQ(bridge["channel"]["id"], p["portal_id"]);
    }
    EXPECT_EQ(portals[0]["kind"], "dm");
    // rfind with position 0 can match only at the start, so 0 means that the id begins with this
    // prefix.
    EXPECT_EQ(portals[0]["portal_id"].get<std::string>().rfind("user:", 0), 0u);

    // Logging out ends the login and leaves the rooms.
    r = ask("POST", QStringLiteral("/api/telegram/v3/logout/") + QString::fromStdString(loginId), json::object());
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(ask("GET", QStringLiteral("/api/telegram/v3/whoami")).json()["logins"].empty());
    // The login is gone after the first logout, so the same id is not found the second time.
    EXPECT_EQ(ask("POST", QStringLiteral("/api/telegram/v3/logout/") + QString::fromStdString(loginId), json::object())
                  .status,
              404);
}

TEST_F(FakeBridgeLive, WhatsAppShowsAPairingCodeAndHoldsBeforeItCompletes) {
    // Set before the run starts: the wait step is to be answered twice with 503 before it
    // completes, and no portal rooms are made, as this test does not look at them.
    fake->configure({{"whatsapp_holds", 2}, {"whatsapp_hold_status", 503}, {"portals", false}});
    giveDevice(QStringLiteral("whatsapp"));
    json step = ask("POST", QStringLiteral("/api/whatsapp/v3/login/start/phone"), json::object()).json();
    EXPECT_EQ(step["step_id"], "fi.mau.whatsapp.login.phone");
    // After the refusal the same step is answered again with a longer number, so the run has to
    // survive the error.
    EXPECT_EQ(errcodeOf(submit(QStringLiteral("whatsapp"), step, QStringLiteral("user_input"),
                               {{"phone_number", "+12345"}})),
              "FI.MAU.WHATSAPP.PHONE_NUMBER_TOO_SHORT");
    step = submit(QStringLiteral("whatsapp"), step, QStringLiteral("user_input"), {{"phone_number", "+34 600 123 456"}})
               .json();
    EXPECT_EQ(step["type"], "display_and_wait");
    EXPECT_EQ(step["step_id"], "fi.mau.whatsapp.login.code");
    EXPECT_EQ(step["display_and_wait"]["type"], "code");
    // Only the length of the pairing code is checked, not its characters.
    EXPECT_EQ(step["display_and_wait"]["data"].get<std::string>().size(), 9u);

    // The two turns match whatsapp_holds above. The same step is sent each time, and the third
    // submit after the loop completes the run, so a held answer must not use the step up. The
    // missing errcode sets a hold apart from the bridge's own refusals.
    for (int hold = 0; hold < 2; ++hold) {
        const RawReply r = submit(QStringLiteral("whatsapp"), step, QStringLiteral("display_and_wait"), json::object());
        EXPECT_EQ(r.status, 503) << hold;
        EXPECT_EQ(errcodeOf(r), "") << hold;
    }
    const json done = submit(QStringLiteral("whatsapp"), step, QStringLiteral("display_and_wait"), json::object()).json();
    EXPECT_EQ(done["type"], "complete");
    // The login id is the phone number reduced to its digits: "+34 600 123 456" gives 34600123456.
    EXPECT_EQ(done["complete"]["user_login_id"], "34600123456");
    EXPECT_EQ(fake->logins(QStringLiteral("whatsapp"), user.userId)["logins"][0]["id"], "34600123456");
}

TEST_F(FakeBridgeLive, InstagramAsksForCookiesOfTheWebLoginAndTakesOnlyThose) {
    fake->configure({{"portals", false}});
    giveDevice(QStringLiteral("instagram"));
    const json step = ask("POST", QStringLiteral("/api/instagram/v3/login/start/instagram"), json::object()).json();
    EXPECT_EQ(step["type"], "cookies");
    EXPECT_EQ(step["step_id"], "fi.mau.meta.cookies");
    EXPECT_EQ(step["cookies"]["url"].get<std::string>().rfind("https://www.instagram.com/", 0), 0u);
    EXPECT_FALSE(step["cookies"]["wait_for_url_pattern"].get<std::string>().empty());
    EXPECT_GE(step["cookies"]["fields"].size(), 1u);

    // One cookie alone is reported as missing cookies, while a full set with one unknown name is
    // bad JSON. Neither ends the run, because the third submit completes it with the same step.
    EXPECT_EQ(errcodeOf(submit(QStringLiteral("instagram"), step, QStringLiteral("cookies"), {{"sessionid", "s"}})),
              "FI.MAU.META_MISSING_COOKIES");
    EXPECT_EQ(errcodeOf(submit(QStringLiteral("instagram"), step, QStringLiteral("cookies"),
                               {{"sessionid", "s"}, {"csrftoken", "c"}, {"ds_user_id", "77"}, {"other", "x"}})),
              "M_BAD_JSON");
    const json done = submit(QStringLiteral("instagram"), step, QStringLiteral("cookies"),
                             {{"sessionid", "s"}, {"csrftoken", "c"}, {"ds_user_id", "77"}})
                          .json();
    EXPECT_EQ(done["type"], "complete");
    // The login id is taken from the ds_user_id cookie.
    EXPECT_EQ(done["complete"]["user_login_id"], "77");
    // Cookie values never reach the record.
    for (const json& seen : fake->requests()) {
        // Only submits of the cookies action end in /cookies, so the other requests are passed
        // over. The refused submits above are included, with their incomplete and unknown names.
        if (seen["path"].get<std::string>().find("/cookies") == std::string::npos || !seen["body"].is_object()) continue;
        for (const auto& [k, v] : seen["body"].items()) {
            EXPECT_EQ(v, "***") << k;
        }
    }
}

TEST_F(FakeBridgeLive, ACancelledRunIsGoneAndAnUnknownRunIsNotFound) {
    giveDevice(QStringLiteral("telegram"));
    const json step = ask("POST", QStringLiteral("/api/telegram/v3/login/start/phone"), json::object()).json();
    const QString run = QString::fromStdString(step["login_id"]);
    EXPECT_EQ(ask("POST", QStringLiteral("/api/telegram/v3/login/cancel/") + run, json::object()).status, 200);
    // The number is long enough to be a valid answer, and the step is the current one, so the 404
    // comes from the cancelled run. Cancelling it again finds nothing either.
    const RawReply r = submit(QStringLiteral("telegram"), step, QStringLiteral("user_input"),
                              {{"fi.mau.telegram.login.phone_number", "+4477009001"}});
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(errcodeOf(r), "M_NOT_FOUND");
    EXPECT_EQ(ask("POST", QStringLiteral("/api/telegram/v3/login/cancel/") + run, json::object()).status, 404);
}

TEST_F(FakeBridgeLive, AReconnectRenewsItsLoginAndAnAccountOfAnotherUserIsRefused) {
    fake->configure({{"portals", false}, {"max_logins", 2}});
    // The user starts with one login that has lost its credentials, and the other user holds
    // account 77. These two entries are what the reconnect and the refusal below depend on.
    fake->setLogins(QStringLiteral("instagram"), user.userId,
                    json::array({{{"id", "5"}, {"name", "old"}, {"state_event", "BAD_CREDENTIALS"}}}), true);
    fake->setLogins(QStringLiteral("instagram"), other.userId, json::array({{{"id", "77"}}}), true);
    const json cookies = {{"sessionid", "s"}, {"csrftoken", "c"}, {"ds_user_id", "9000"}};

    // A login_id at the start makes the run a reconnect. The cookies name account 9000, yet the
    // result is login 5 in the state CONNECTED, and the list still has one entry, so the limit of
    // two is not reached.
    QUrlQuery reconnect;
    reconnect.addQueryItem(QStringLiteral("login_id"), QStringLiteral("5"));
    json step = ask("POST", QStringLiteral("/api/instagram/v3/login/start/instagram"), json::object(), reconnect).json();
    json done = submit(QStringLiteral("instagram"), step, QStringLiteral("cookies"), cookies).json();
    EXPECT_EQ(done["complete"]["user_login_id"], "5");
    json logins = fake->logins(QStringLiteral("instagram"), user.userId)["logins"];
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0]["state"]["state_event"], "CONNECTED");

    QUrlQuery nobody;
    nobody.addQueryItem(QStringLiteral("login_id"), QStringLiteral("6"));
    // The user has no login 6, so there is nothing to renew and no run starts.
    EXPECT_EQ(ask("POST", QStringLiteral("/api/instagram/v3/login/start/instagram"), json::object(), nobody).status, 404);

    step = ask("POST", QStringLiteral("/api/instagram/v3/login/start/instagram"), json::object()).json();
    // Only the account differs from the valid cookies. The 409 leaves the run open, and the same
    // step then succeeds with account 9000, which brings the user's logins to 5 and 9000.
    json theirs = cookies;
    theirs["ds_user_id"] = "77";
    const RawReply r = submit(QStringLiteral("instagram"), step, QStringLiteral("cookies"), theirs);
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(errcodeOf(r), "VANTOR.INSTAGRAM_CONNECTED_ELSEWHERE");
    done = submit(QStringLiteral("instagram"), step, QStringLiteral("cookies"), cookies).json();
    EXPECT_EQ(done["complete"]["user_login_id"], "9000");

    // Two logins is the limit set: a third run does not start.
    const RawReply full = ask("POST", QStringLiteral("/api/instagram/v3/login/start/instagram"), json::object());
    EXPECT_EQ(full.status, 403);
    EXPECT_EQ(errcodeOf(full), "FI.MAU.BRIDGE.TOO_MANY_LOGINS");
}

TEST_F(FakeBridgeLive, TelegramsOwnRoutesActForALoginOfTheUserAndServeMediaInRanges) {
    const json room = {{"room_id", "!portal:localhost"}, {"unread", true}};
    RawReply r = ask("POST", QStringLiteral("/api/telegram/v3/vantor/chat/unread"), room);
    EXPECT_EQ(r.status, 404) << "no login yet";
    EXPECT_EQ(errcodeOf(r), "M_NOT_FOUND");

    // Two logins, so that the requests below can leave login_id out, name the second one, or name
    // 33, which is not among them. No final argument is given for the device, and these routes
    // answer without it.
    fake->setLogins(QStringLiteral("telegram"), user.userId, json::array({{{"id", "31"}}, {{"id", "32"}}}));
    EXPECT_EQ(ask("POST", QStringLiteral("/api/telegram/v3/vantor/chat/unread"), room).status, 200);
    QUrlQuery login;
    login.addQueryItem(QStringLiteral("login_id"), QStringLiteral("32"));
    EXPECT_EQ(ask("POST", QStringLiteral("/api/telegram/v3/vantor/chat/unread"), room, login).status, 200);
    QUrlQuery stranger;
    stranger.addQueryItem(QStringLiteral("login_id"), QStringLiteral("33"));
    EXPECT_EQ(ask("POST", QStringLiteral("/api/telegram/v3/vantor/chat/unread"), room, stranger).status, 404);
    // The room id has to be a string; a number is refused as bad JSON.
    r = ask("POST", QStringLiteral("/api/telegram/v3/vantor/chat/info"), json{{"room_id", 5}});
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(errcodeOf(r), "M_BAD_JSON");
    // Ids that cannot be used are dropped without failing the request: of 3, -1, "x" and 9, the
    // answer names 3 and 9.
    const json deleted =
        ask("POST", QStringLiteral("/api/telegram/v3/vantor/stories/delete"), json{{"ids", {3, -1, "x", 9}}}).json();
    EXPECT_EQ(deleted, json({{"ids", {3, 9}}}));

    // A story's bytes, whole and in parts.
    const QString story = QStringLiteral("/api/telegram/v3/vantor/stories/-1001234/7");
    QUrl url = fake->base();
    url.setPath(story);
    url.setQuery(asUser(user.userId));
    // plainRequest is used here because ask() has no way to pass a Range header. The token and
    // user_id must therefore be added by hand.
    const QByteArray bearer = "Bearer " + user.login.accessToken.toUtf8();
    const RawReply whole = plainRequest(url, "GET", std::nullopt, {{"Authorization", bearer}});
    ASSERT_EQ(whole.status, 200);
    EXPECT_TRUE(whole.body.startsWith("\x89PNG"));
    // Both ends of an HTTP range are included, so bytes=4-11 is 11 - 4 + 1 = 8 bytes, the same as
    // mid(4, 8) of the whole.
    const RawReply part = plainRequest(url, "GET", std::nullopt, {{"Authorization", bearer}, {"Range", "bytes=4-11"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, whole.body.mid(4, 8));
    // A range that starts beyond the end has no bytes to send and gives 416. This relies on the
    // picture being shorter than a million bytes.
    const RawReply past =
        plainRequest(url, "GET", std::nullopt, {{"Authorization", bearer}, {"Range", "bytes=999999-"}});
    EXPECT_EQ(past.status, 416);
}

} // namespace
} // namespace tolm::test
