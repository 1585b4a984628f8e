// The test home server itself: its env file, user registration, JWT login and
// a sync through plain HTTP calls.
#include "support/homeserver.h"

#include <gtest/gtest.h>

using namespace tolm::test;
using nlohmann::json;

TEST(HomeserverEnvTest, ReadsKeysAndRejectsIncompleteFiles) {
    const QByteArray full =
        "# made by start\nTOLM_HS_BASE_URL=http://127.0.0.1:8448\nTOLM_HS_SERVER_NAME=localhost\n"
        "TOLM_HS_SHARED_SECRET=abc=def\nTOLM_HS_JWT_SECRET=xyz\nTOLM_HS_PID=42\n";
    const auto env = HomeserverEnv::parse(full);
    ASSERT_TRUE(env);
    EXPECT_EQ(env->baseUrl, QUrl(QStringLiteral("http://127.0.0.1:8448")));
    EXPECT_EQ(env->serverName, QStringLiteral("localhost"));
    EXPECT_EQ(env->sharedSecret, QByteArray("abc=def")); // only the first "=" splits
    EXPECT_EQ(env->jwtSecret, QByteArray("xyz"));
    EXPECT_EQ(env->pid, 42);

    QString why;
    EXPECT_FALSE(HomeserverEnv::parse("TOLM_HS_BASE_URL=http://127.0.0.1:1\n", &why));
    EXPECT_TRUE(why.contains(QStringLiteral("TOLM_HS_SERVER_NAME"))) << why.toStdString();
    EXPECT_FALSE(HomeserverEnv::parse("garbage without equals", &why));
}

TEST(HomeserverProtocolTest, Hs256MatchesAKnownToken) {
    // jwt.io's HS256 example with its secret; the claims are written with
    // sorted keys, so the expected token was signed over those bytes.
    const json claims = json::parse(R"({"sub":"1234567890","name":"John Doe","iat":1516239022})");
    EXPECT_EQ(Homeserver::hs256Jwt("your-256-bit-secret", claims),
              QByteArray("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
                         "eyJpYXQiOjE1MTYyMzkwMjIsIm5hbWUiOiJKb2huIERvZSIsInN1YiI6IjEyMzQ1Njc4OTAifQ."
                         "fdOPQ05ZfRhkST2-rIWgUpbqUsVhkkNVNcuG7Ki0s-8"));
}

TEST(HomeserverProtocolTest, RegistrationMacCoversEveryField) {
    const QByteArray base = Homeserver::registrationMac("s", "n", "u", "p", false);
    EXPECT_EQ(base.size(), 40); // hex of SHA-1
    EXPECT_NE(base, Homeserver::registrationMac("s", "n", "u", "p", true));
    EXPECT_NE(base, Homeserver::registrationMac("s", "n", "u", "p", false, "bot"));
    EXPECT_NE(base, Homeserver::registrationMac("s", "n", "up", "", false)); // separators count
    EXPECT_NE(base, Homeserver::registrationMac("t", "n", "u", "p", false));
}

class HomeserverLiveTest : public HomeserverTest {};

TEST_F(HomeserverLiveTest, AdvertisesJwtAndTokenLoginAndDelayedEvents) {
    const json versions = hs().call("GET", QStringLiteral("/_matrix/client/versions"));
    EXPECT_EQ(versions["unstable_features"].value("org.matrix.msc4140", false), true);

    const json flows = hs().call("GET", QStringLiteral("/_matrix/client/v3/login"));
    bool jwt = false, token = false;
    for (const json& flow : flows["flows"]) {
        jwt |= flow.value("type", "") == "org.matrix.login.jwt";
        token |= flow.value("type", "") == "m.login.token" && flow.value("get_login_token", false);
    }
    EXPECT_TRUE(jwt);
    EXPECT_TRUE(token);
}

TEST_F(HomeserverLiveTest, RegisteredUserLogsInWithJwtAndSyncs) {
    const HomeserverUser user = hs().registerUser(QStringLiteral("alice"));
    EXPECT_EQ(user.userId, hs().userIdOf(user.localpart));
    EXPECT_FALSE(user.login.accessToken.isEmpty());

    const HomeserverLogin login = hs().loginWithJwt(user.localpart);
    EXPECT_EQ(login.userId, user.userId);
    EXPECT_NE(login.accessToken, user.login.accessToken);
    EXPECT_FALSE(login.deviceId.isEmpty());

    const QString roomId = hs().createRoom(login, json{{"name", "hello"}});
    ASSERT_TRUE(roomId.startsWith(QLatin1Char('!'))) << roomId.toStdString();
    hs().sendText(login, roomId, QStringLiteral("first words"));

    QUrlQuery query;
    query.addQueryItem(QStringLiteral("timeout"), QStringLiteral("0"));
    const json sync = hs().call("GET", QStringLiteral("/_matrix/client/v3/sync"), std::nullopt,
                                login.accessToken, query);
    ASSERT_TRUE(sync.contains("next_batch"));
    EXPECT_TRUE(sync["next_batch"].is_string());
    const json& room = sync["rooms"]["join"][roomId.toStdString()];
    bool found = false;
    for (const json& event : room["timeline"]["events"])
        found |= event.value("type", "") == "m.room.message" &&
                 event["content"].value("body", "") == "first words";
    EXPECT_TRUE(found) << room.dump();
}

TEST_F(HomeserverLiveTest, JwtLoginCreatesNewUsersAndRefusesForgedTokens) {
    const QString localpart = Homeserver::uniqueLocalpart(QStringLiteral("bob"));
    const HomeserverLogin login = hs().loginWithJwt(localpart);
    EXPECT_EQ(login.userId, hs().userIdOf(localpart));

    const QByteArray forged = Homeserver::hs256Jwt("not the secret", json{{"sub", localpart.toStdString()}});
    const RawReply reply = hs().request("POST", QStringLiteral("/_matrix/client/v3/login"), {},
                                        json{{"type", "org.matrix.login.jwt"}, {"token", forged.toStdString()}});
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.json().value("errcode", ""), "M_FORBIDDEN");
}

TEST_F(HomeserverLiveTest, RequestWithoutTokenIsRefused) {
    const RawReply reply = hs().request("GET", QStringLiteral("/_matrix/client/v3/account/whoami"));
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.json().value("errcode", ""), "M_MISSING_TOKEN");
}
