/*
 * Locates the test home server through an env file and drives it with blocking HTTP requests.
 * SetUp asks fromEnvironment for a Homeserver; the reason for a failure travels back through
 * whyNot and ends as a skip or a test failure. HTTP traffic goes through request, which reports
 * trouble inside a RawReply; call turns that into exceptions, and the room and registration
 * helpers build on call. JWT login uses request directly so that it controls what its error text
 * shows. Waiting runs a nested event loop, so a QCoreApplication must exist first.
 */
#include "support/homeserver.h"

#include "platform/files.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>

#include <stdexcept>

namespace tolm::test {

namespace {

// Both required and fromEnvironment read this name; the message texts below spell it out again and
// must change with it.
constexpr const char* kEnvVariable = "TOLM_HOMESERVER_ENV";

// JWT parts use the URL-safe alphabet without padding: the single byte 0xFF gives "_w" rather than
// "/w==".
QByteArray base64Url(const QByteArray& data) {
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

std::runtime_error failure(const QString& what) {
    return std::runtime_error(what.toStdString());
}

} // namespace

// Unknown keys are ignored and a repeated key takes its last value. Only the first needed key that
// is missing is reported, in the order of the checks below.
std::optional<HomeserverEnv> HomeserverEnv::parse(const QByteArray& text, QString* whyNot) {
    HomeserverEnv env;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        // Only the first '=' splits the line, so "TOLM_HS_JWT_SECRET=ab=cd" yields the value
        // "ab=cd". An index of 0 means an empty key and -1 means no '=' at all; both are skipped.
        // Spaces next to the '=' stay in the key or value, since only the ends of the line are
        // trimmed.
        const qsizetype eq = line.indexOf('=');
        if (line.isEmpty() || line.startsWith('#') || eq <= 0)
            continue;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (key == "TOLM_HS_BASE_URL")
            env.baseUrl = QUrl(QString::fromUtf8(value));
        else if (key == "TOLM_HS_SERVER_NAME")
            env.serverName = QString::fromUtf8(value);
        else if (key == "TOLM_HS_SHARED_SECRET")
            env.sharedSecret = value;
        else if (key == "TOLM_HS_JWT_SECRET")
            env.jwtSecret = value;
        else if (key == "TOLM_HS_PID")
            env.pid = value.toLongLong();
    }
    // The pid is not among the needed keys: when absent or not a number it is 0. The URL must also
    // carry a scheme, because a bare host can parse as a valid relative URL.
    QString missing;
    if (!env.baseUrl.isValid() || env.baseUrl.scheme().isEmpty())
        missing = QStringLiteral("TOLM_HS_BASE_URL");
    else if (env.serverName.isEmpty())
        missing = QStringLiteral("TOLM_HS_SERVER_NAME");
    else if (env.sharedSecret.isEmpty())
        missing = QStringLiteral("TOLM_HS_SHARED_SECRET");
    else if (env.jwtSecret.isEmpty())
        missing = QStringLiteral("TOLM_HS_JWT_SECRET");
    if (!missing.isEmpty()) {
        if (whyNot)
            *whyNot = QStringLiteral("the home server env file has no valid %1").arg(missing);
        return std::nullopt;
    }
    return env;
}

// The last argument turns off parse exceptions, so callers must test is_discarded or is_object
// before they read fields.
nlohmann::json RawReply::json() const {
    return nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

// Quotes at most 600 bytes of the body, to keep failure messages short when the server answers
// with a long page.
QString RawReply::describe() const {
    if (status == 0)
        return QStringLiteral("%1 -> no answer (%2)").arg(request, networkError);
    return QStringLiteral("%1 -> %2 %3").arg(request).arg(status).arg(QString::fromUtf8(body.left(600)));
}

// An empty value counts as unset, just as in fromEnvironment, so a run with the variable blank is
// skipped and not failed.
bool Homeserver::required() {
    return !qEnvironmentVariableIsEmpty(kEnvVariable);
}

// Has three ways to come back empty: no variable, an unreadable file, or a file that parse
// rejects. whyNot may be null and is written only on those paths.
std::optional<Homeserver> Homeserver::fromEnvironment(QString* whyNot) {
    const QString path = qEnvironmentVariable(kEnvVariable);
    if (path.isEmpty()) {
        if (whyNot)
            *whyNot = QStringLiteral(
                "no home server: TOLM_HOMESERVER_ENV is not set (run through ctest, which "
                "starts one with scripts/synapse/start, or start one by hand and point "
                "TOLM_HOMESERVER_ENV at its env file)");
        return std::nullopt;
    }
    const auto text = readWholeFile(path);
    if (!text) {
        if (whyNot)
            *whyNot = QStringLiteral("no home server: cannot read the env file %1 named by "
                                     "TOLM_HOMESERVER_ENV (did the fixture test "
                                     "homeserver_start fail?)")
                          .arg(path);
        return std::nullopt;
    }
    QString reason;
    auto env = HomeserverEnv::parse(*text, &reason);
    if (!env) {
        if (whyNot)
            *whyNot = QStringLiteral("no home server: %1 (%2)").arg(reason, path);
        return std::nullopt;
    }
    return Homeserver(std::move(*env));
}

QString Homeserver::userIdOf(const QString& localpart) const {
    return QLatin1Char('@') + localpart + QLatin1Char(':') + env_.serverName;
}

// Uniqueness rests on 64 random bits; nothing is looked up on the server. Base 36 gives at most 13
// characters from 0-9 and a-z, and the prefix is lowered too, because Matrix user names are lower
// case.
QString Homeserver::uniqueLocalpart(const QString& prefix) {
    const quint64 n = QRandomGenerator::global()->generate64();
    return prefix.toLower() + QLatin1Char('_') + QString::number(n, 36);
}

// Escapes everything except letters, digits and "-._~", so "!a:b" becomes "%21a%3Ab" and a '/'
// inside an id cannot split the path.
QString Homeserver::segment(const QString& raw) {
    return QString::fromLatin1(QUrl::toPercentEncoding(raw));
}

// The server computes the same digest, so field order and separators must match exactly. For nonce
// n, user u, password p and no admin rights the input is n, NUL, u, NUL, p, NUL, "notadmin", with
// no NUL at the end. A user type adds one more NUL and its text; an empty one adds neither.
QByteArray Homeserver::registrationMac(const QByteArray& sharedSecret, const QByteArray& nonce,
                                       const QByteArray& user, const QByteArray& password,
                                       bool admin, const QByteArray& userType) {
    QMessageAuthenticationCode mac(QCryptographicHash::Sha1, sharedSecret);
    const QByteArray zero(1, '\0');
    mac.addData(nonce);
    mac.addData(zero);
    mac.addData(user);
    mac.addData(zero);
    mac.addData(password);
    mac.addData(zero);
    mac.addData(admin ? QByteArrayLiteral("admin") : QByteArrayLiteral("notadmin"));
    if (!userType.isEmpty()) {
        mac.addData(zero);
        mac.addData(userType);
    }
    return mac.result().toHex();
}

// The signature covers the encoded "header.claims" text and not the raw JSON, so that exact text
// must also be what is sent.
QByteArray Homeserver::hs256Jwt(const QByteArray& secret, const nlohmann::json& claims) {
    const nlohmann::json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    const QByteArray signingInput = base64Url(QByteArray::fromStdString(header.dump())) + '.' +
                                    base64Url(QByteArray::fromStdString(claims.dump()));
    const QByteArray signature =
        QMessageAuthenticationCode::hash(signingInput, secret, QCryptographicHash::Sha256);
    return signingInput + '.' + base64Url(signature);
}

// Times are whole seconds since the epoch; with the default validity exp is iat + 600.
QByteArray Homeserver::mintJwt(const QString& localpart, std::chrono::seconds validFor) const {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const nlohmann::json claims = {
        {"sub", localpart.toStdString()},
        {"iat", now},
        {"exp", now + validFor.count()},
    };
    return hs256Jwt(env_.jwtSecret, claims);
}

// Blocks the caller until the reply finishes or the timeout aborts it. Other events of this thread
// are still delivered meanwhile, so objects living on it may change during the call.
RawReply Homeserver::request(const QByteArray& method, const QString& path, const QUrlQuery& query,
                             const std::optional<nlohmann::json>& body, const QString& accessToken,
                             std::chrono::milliseconds timeout) const {
    RawReply answer;
    answer.request = QString::fromLatin1(method) + QLatin1Char(' ') + path;

    QUrl url = env_.baseUrl;
    // Tolerant mode keeps escapes made by segment as they are; decoded mode would turn the '%' of
    // "%21" into "%25".
    url.setPath(path, QUrl::TolerantMode);
    if (!query.isEmpty())
        url.setQuery(query);

    QNetworkRequest req(url);
    // A redirect comes back as its own 3xx status, which ok() counts as a failure, so tests see
    // what the server really answered.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!accessToken.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    QByteArray payload;
    if (body) {
        payload = QByteArray::fromStdString(body->dump());
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    }

    QNetworkAccessManager manager;
    // Keeps requests to the test server away from any proxy set up for the application or system.
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply* reply = manager.sendCustomRequest(req, method, payload);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Aborting makes the reply emit finished, so a timeout leaves the loop by the same route as a
    // normal answer.
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeout);
    // A reply that has already finished will not signal again, and a loop entered then would have
    // nothing to end it.
    if (!reply->isFinished())
        loop.exec();

    // Without an HTTP answer the attribute is an invalid variant, which toInt turns into the 0
    // that marks "no answer".
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // The single-shot timer goes inactive once it fires, which tells our own timeout from other
    // network errors.
    if (answer.status == 0)
        answer.networkError = timer.isActive() ? reply->errorString() : QStringLiteral("timed out");
    reply->deleteLater();
    return answer;
}

// A 2xx answer with an empty body throws as well, since empty text is not JSON.
nlohmann::json Homeserver::call(const QByteArray& method, const QString& path,
                                const std::optional<nlohmann::json>& body,
                                const QString& accessToken, const QUrlQuery& query) const {
    const RawReply reply = request(method, path, query, body, accessToken);
    if (!reply.ok())
        throw failure(reply.describe());
    nlohmann::json json = reply.json();
    if (json.is_discarded())
        throw failure(reply.describe() + QStringLiteral(" (not JSON)"));
    return json;
}

// Two requests to the same path: GET fetches a nonce, then POST sends it back with the MAC. Name,
// password and admin flag in the body must be the ones that went into the MAC, or the server
// refuses.
HomeserverUser Homeserver::registerUser(const QString& prefix, bool admin) const {
    const QString path = QStringLiteral("/_synapse/admin/v1/register");
    const nlohmann::json nonceAnswer = call("GET", path);
    if (!nonceAnswer.contains("nonce") || !nonceAnswer["nonce"].is_string())
        throw failure(QStringLiteral("registration nonce missing"));
    const QByteArray nonce = QByteArray::fromStdString(nonceAnswer["nonce"].get<std::string>());

    HomeserverUser user;
    user.localpart = uniqueLocalpart(prefix);
    user.password = QString::number(QRandomGenerator::global()->generate64(), 36) +
                    QString::number(QRandomGenerator::global()->generate64(), 36);
    const nlohmann::json body = {
        {"nonce", nonce.toStdString()},
        {"username", user.localpart.toStdString()},
        {"password", user.password.toStdString()},
        {"admin", admin},
        {"mac", registrationMac(env_.sharedSecret, nonce, user.localpart.toUtf8(),
                                user.password.toUtf8(), admin)
                    .toStdString()},
    };
    const nlohmann::json answer = call("POST", path, body);
    user.userId = QString::fromStdString(answer.value("user_id", std::string()));
    user.login.userId = user.userId;
    user.login.accessToken = QString::fromStdString(answer.value("access_token", std::string()));
    user.login.deviceId = QString::fromStdString(answer.value("device_id", std::string()));
    // Also catches an answer without user_id, which reads as an empty string above.
    if (user.userId != userIdOf(user.localpart))
        throw failure(QStringLiteral("registration answered user id %1").arg(user.userId));
    return user;
}

// With an empty deviceId the field is left out and the server picks a device. A given id is passed
// on so that a test can log in again as the same device.
HomeserverLogin Homeserver::loginWithJwt(const QString& localpart, const QString& deviceId) const {
    nlohmann::json body = {
        {"type", "org.matrix.login.jwt"},
        {"token", mintJwt(localpart).toStdString()},
        {"initial_device_display_name", "integration test"},
        {"refresh_token", false},
    };
    if (!deviceId.isEmpty())
        body["device_id"] = deviceId.toStdString();
    const RawReply reply = request("POST", QStringLiteral("/_matrix/client/v3/login"), {}, body);
    // The request carried a token: describe only the status and errcode.
    if (!reply.ok()) {
        const nlohmann::json json = reply.json();
        // value() throws on anything but an object, so an error page that is not JSON gives an
        // empty code here and the status is still reported.
        const std::string code = json.is_object() ? json.value("errcode", std::string()) : std::string();
        throw failure(QStringLiteral("JWT login of %1 failed: %2 %3")
                          .arg(localpart)
                          .arg(reply.status)
                          .arg(QString::fromStdString(code)));
    }
    const nlohmann::json json = reply.json();
    if (!json.is_object())
        throw failure(QStringLiteral("JWT login answer is not JSON"));
    HomeserverLogin login;
    login.userId = QString::fromStdString(json.value("user_id", std::string()));
    login.accessToken = QString::fromStdString(json.value("access_token", std::string()));
    login.deviceId = QString::fromStdString(json.value("device_id", std::string()));
    // The token is the one field checked; a missing user or device id is returned as an empty
    // string.
    if (login.accessToken.isEmpty())
        throw failure(QStringLiteral("JWT login answer has no access token"));
    return login;
}

// A 2xx answer without room_id gives an empty string, not an exception.
QString Homeserver::createRoom(const HomeserverLogin& who, const nlohmann::json& body) const {
    const nlohmann::json answer =
        call("POST", QStringLiteral("/_matrix/client/v3/createRoom"), body, who.accessToken);
    return QString::fromStdString(answer.value("room_id", std::string()));
}

QString Homeserver::sendText(const HomeserverLogin& who, const QString& roomId, const QString& text) const {
    // A fresh transaction id for each send: the server treats a repeated id from the same session
    // as a retry and answers with the earlier event.
    const QString txn = QString::number(QRandomGenerator::global()->generate64(), 36);
    const nlohmann::json answer =
        call("PUT",
             QStringLiteral("/_matrix/client/v3/rooms/%1/send/m.room.message/%2").arg(segment(roomId), txn),
             nlohmann::json{{"msgtype", "m.text"}, {"body", text.toStdString()}}, who.accessToken);
    return QString::fromStdString(answer.value("event_id", std::string()));
}

// The answer is dropped, but call still throws when the join is refused.
void Homeserver::join(const HomeserverLogin& who, const QString& roomId) const {
    call("POST", QStringLiteral("/_matrix/client/v3/join/%1").arg(segment(roomId)),
         nlohmann::json::object(), who.accessToken);
}

// After a skip or fatal failure here GoogleTest does not run the test body, so hs() is not reached
// with hs_ empty.
void HomeserverTest::SetUp() {
    QString whyNot;
    hs_ = Homeserver::fromEnvironment(&whyNot);
    if (hs_)
        return;
    if (Homeserver::required())
        FAIL() << whyNot.toStdString();
    else
        GTEST_SKIP() << whyNot.toStdString();
}

} // namespace tolm::test
