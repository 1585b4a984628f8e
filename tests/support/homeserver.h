#pragma once
// The real Matrix home server of the integration tests, as the CTest fixture
// "homeserver" started it (scripts/synapse/start). The fixture names its env
// file in TOLM_HOMESERVER_ENV; the helpers here read it, make users (shared
// secret registration, JWT login) and send plain HTTP requests.
//
// Under CTest a missing server is a failure; run by hand without the fixture
// (TOLM_HOMESERVER_ENV unset) a test that needs it is skipped.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>

namespace tolm::test {

// What the start script wrote for one server run.
struct HomeserverEnv {
    QUrl baseUrl;            // http://127.0.0.1:<port>
    QString serverName;      // the part after ":" in user ids
    QByteArray sharedSecret; // registration_shared_secret
    QByteArray jwtSecret;    // HS256 key of JWT login
    qint64 pid = 0;

    // Tolerant reader of KEY=value lines; none (with the reason) when a needed
    // key is missing.
    static std::optional<HomeserverEnv> parse(const QByteArray& text, QString* whyNot = nullptr);
};

// One HTTP answer. status is 0 when no answer came (see networkError).
struct RawReply {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QString networkError;

    bool ok() const { return status >= 200 && status < 300; }
    // The body as JSON; a discarded value when it is not JSON.
    nlohmann::json json() const;
    // "GET /path -> 403 {...}" for failure messages; never holds a token.
    QString describe() const;
    QString request; // "METHOD path", filled by Homeserver::request
};

struct HomeserverLogin {
    QString userId;
    QString accessToken;
    QString deviceId;
};

struct HomeserverUser {
    QString localpart;
    QString userId;
    QString password;
    HomeserverLogin login; // the session the registration made
};

class Homeserver {
public:
    explicit Homeserver(HomeserverEnv env) : env_(std::move(env)) {}

    // The fixture's server, or none with the reason.
    static std::optional<Homeserver> fromEnvironment(QString* whyNot = nullptr);
    // True when the fixture named an env file: the server must then be there.
    static bool required();

    const HomeserverEnv& env() const { return env_; }
    QUrl baseUrl() const { return env_.baseUrl; }
    QString serverName() const { return env_.serverName; }
    QString userIdOf(const QString& localpart) const;

    // A localpart no other test of any run has used: prefix + random digits.
    static QString uniqueLocalpart(const QString& prefix);

    // Registers a user through the shared-secret admin API (nonce + HMAC-SHA1).
    // Throws std::runtime_error with the server's answer on failure.
    HomeserverUser registerUser(const QString& prefix, bool admin = false) const;

    // An HS256 token for JWT login of localpart, valid for validFor.
    QByteArray mintJwt(const QString& localpart,
                       std::chrono::seconds validFor = std::chrono::minutes(10)) const;
    // Logs in with a fresh JWT ("org.matrix.login.jwt"); the server creates the
    // user when it does not exist yet. Throws std::runtime_error on failure.
    HomeserverLogin loginWithJwt(const QString& localpart, const QString& deviceId = {}) const;

    // One plain HTTP request to path (which starts with "/_matrix" or "/_synapse").
    // body is sent as JSON when given. Never throws.
    RawReply request(const QByteArray& method, const QString& path,
                     const QUrlQuery& query = {},
                     const std::optional<nlohmann::json>& body = std::nullopt,
                     const QString& accessToken = {},
                     std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    // As request, but throws std::runtime_error unless the status is 2xx, and
    // answers the body as JSON.
    nlohmann::json call(const QByteArray& method, const QString& path,
                        const std::optional<nlohmann::json>& body = std::nullopt,
                        const QString& accessToken = {}, const QUrlQuery& query = {}) const;

    // Small conveniences over call().
    QString createRoom(const HomeserverLogin& who, const nlohmann::json& body = nlohmann::json::object()) const;
    QString sendText(const HomeserverLogin& who, const QString& roomId, const QString& text) const;
    void join(const HomeserverLogin& who, const QString& roomId) const;

    // The pieces of the protocols, public so they can be checked on their own.
    static QByteArray registrationMac(const QByteArray& sharedSecret, const QByteArray& nonce,
                                      const QByteArray& user, const QByteArray& password,
                                      bool admin, const QByteArray& userType = {});
    static QByteArray hs256Jwt(const QByteArray& secret, const nlohmann::json& claims);
    // Percent-encodes one path segment (room ids, user ids, event ids).
    static QString segment(const QString& raw);

private:
    HomeserverEnv env_;
};

// Base for tests that need the server: SetUp skips or fails as described above.
class HomeserverTest : public ::testing::Test {
protected:
    void SetUp() override;
    Homeserver& hs() { return *hs_; }

private:
    std::optional<Homeserver> hs_;
};

} // namespace tolm::test
