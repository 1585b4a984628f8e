/*
 * Starts the fake bridge server as a Python child process, learns its port from a file the server
 * writes, and talks to it over loopback HTTP. Requests all end in plainRequest(), which blocks the
 * caller while a local event loop runs. request() and control() hand back whatever came, while the
 * helpers built on controlCall() throw unless the answer is a success with a JSON body. The
 * control token made in start() is given to the child through its environment and sent with each
 * control request.
 */
#include "support/fake_bridge.h"

#include "platform/files.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <limits>
#include <stdexcept>

#ifndef TOLM_FAKE_BRIDGE_DIR
#error "TOLM_FAKE_BRIDGE_DIR names scripts/demo/fake_bridge (tests/CMakeLists.txt)"
#endif

namespace tolm::test {

namespace {

std::runtime_error failure(const QString& what) {
    return std::runtime_error(what.toStdString());
}

// 24 random bytes become 48 hex digits, which fit unchanged into an environment variable and an
// HTTP header.
QByteArray randomToken() {
    QByteArray bytes(24, Qt::Uninitialized);
    for (char& c : bytes) c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes.toHex();
}

} // namespace

// Returns once the reply finishes or the timeout aborts it. Status 0 means there was no usable
// HTTP answer, and networkError then says why. Other events of this thread keep running meanwhile,
// so callers can be re-entered.
RawReply plainRequest(const QUrl& url, const QByteArray& method, const std::optional<QByteArray>& body,
                      const std::vector<std::pair<QByteArray, QByteArray>>& headers,
                      std::chrono::milliseconds timeout) {
    RawReply answer;
    answer.request = QString::fromLatin1(method) + QLatin1Char(' ') + url.path();
    QNetworkRequest req(url);
    // Redirects are not followed, so a test sees the 3xx answer itself.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : headers) req.setRawHeader(name, value);
    // A content type given by the caller wins; JSON is just the default for requests with a body.
    if (body && !req.hasRawHeader("Content-Type"))
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply* reply = manager.sendCustomRequest(req, method, body.value_or(QByteArray()));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    // abort() makes the reply emit finished, so the one connection to quit() below ends the loop
    // for a timeout too.
    QObject::connect(&timer, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeout);
    // If the reply has already finished, its signal is gone and the loop would have nothing to end
    // it.
    if (!reply->isFinished()) loop.exec();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An aborted reply is closed and can no longer be read.
    if (reply->isOpen()) answer.body = reply->readAll();
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Qt numbers connection and proxy errors below ContentAccessDenied (201) and HTTP error
    // answers from there on. A 404 is error 203 and keeps its status; a connection closed halfway
    // through a 200 is error 2 and becomes status 0.
    if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied)
        answer.status = 0;  // a transport failure: whatever came is not an answer
    if (answer.status == 0) answer.networkError = timedOut ? QStringLiteral("timed out") : reply->errorString();
    reply->deleteLater();
    return answer;
}

// The object exists before the process does, so a throw at any later step runs the destructor,
// which stops a child that is already running.
std::unique_ptr<FakeBridge> FakeBridge::start(const Homeserver& hs, Options options) {
    std::unique_ptr<FakeBridge> fake(new FakeBridge);
    if (!fake->folder_.isValid()) throw failure(QStringLiteral("no temporary folder for the fake bridges"));
    fake->controlToken_ = randomToken();
    const QString portFile = fake->folder_.filePath(QStringLiteral("port"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLM_FAKE_BRIDGE_JWT_SECRET"), QString::fromUtf8(hs.env().jwtSecret));
    env.insert(QStringLiteral("TOLM_FAKE_BRIDGE_CONTROL_TOKEN"), QString::fromLatin1(fake->controlToken_));
    fake->process_.setProcessEnvironment(env);
    // Puts stderr into the same stream as stdout, so the failure text below includes Python's
    // error output.
    fake->process_.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = {QStringLiteral(TOLM_FAKE_BRIDGE_DIR),
                        QStringLiteral("--homeserver"), hs.baseUrl().toString(),
                        QStringLiteral("--server-name"), hs.serverName(),
                        QStringLiteral("--port-file"), portFile};
    if (!options.portals) args << QStringLiteral("--no-portals");
    fake->process_.start(QStringLiteral("python3"), args);
    if (!fake->process_.waitForStarted(10000))
        throw failure(QStringLiteral("the fake bridges did not start: ") + fake->process_.errorString());

    // The port file appearing is the sign that the server is up. A child that exits early ends the
    // wait at once instead of using up the 20 seconds.
    QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!QFile::exists(portFile)) {
        if (fake->process_.state() == QProcess::NotRunning || deadline.hasExpired())
            throw failure(QStringLiteral("the fake bridges did not listen: ") +
                          QString::fromUtf8(fake->process_.readAll()));
        // Serves as the pause between checks and also lets QProcess notice an exit, as no event
        // loop is running here.
        fake->process_.waitForReadyRead(50);
    }
    const auto text = readWholeFile(portFile);
    // An unreadable file and text that is not a number both end as 0, which the next check
    // refuses.
    const int port = text ? text->trimmed().toInt() : 0;
    if (port <= 0) throw failure(QStringLiteral("the fake bridges wrote no port"));
    fake->base_ = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    return fake;
}

FakeBridge::~FakeBridge() {
    if (process_.state() == QProcess::NotRunning) return;
    // Asks politely first and kills after 5 seconds; the second wait reaps the child, as
    // destroying a running QProcess would complain. Teardown can block for about 7 seconds.
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

QUrl FakeBridge::bridgeBase(const QString& network) const {
    QUrl url = base_;
    url.setPath(QStringLiteral("/api/%1/v3").arg(network));
    return url;
}

// An empty token sends no Authorization header at all, which lets a test make an unauthenticated
// call. Error statuses are returned, not thrown.
RawReply FakeBridge::request(const QByteArray& method, const QString& path, const QUrlQuery& query,
                             const std::optional<nlohmann::json>& body, const QString& token,
                             std::chrono::milliseconds timeout) const {
    QUrl url = base_;
    url.setPath(path);
    if (!query.isEmpty()) url.setQuery(query);
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    if (!token.isEmpty()) headers.emplace_back("Authorization", "Bearer " + token.toUtf8());
    std::optional<QByteArray> payload;
    if (body) payload = QByteArray::fromStdString(body->dump());
    return plainRequest(url, method, payload, headers, timeout);
}

RawReply FakeBridge::control(const QByteArray& method, const QString& path,
                             const std::optional<nlohmann::json>& body) const {
    QUrl url = base_;
    // setPath() would encode a question mark as part of the path, so the text is split:
    // "/_fake/requests?since=7" becomes the path "/_fake/requests" and the query "since=7".
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    url.setPath(q < 0 ? path : path.left(q));
    if (q >= 0) url.setQuery(path.mid(q + 1));
    std::optional<QByteArray> payload;
    if (body) payload = QByteArray::fromStdString(body->dump());
    return plainRequest(url, method, payload, {{"Authorization", "Bearer " + controlToken_}});
}

nlohmann::json FakeBridge::controlCall(const QByteArray& method, const QString& path,
                                       const std::optional<nlohmann::json>& body) const {
    const RawReply reply = control(method, path, body);
    if (!reply.ok()) throw failure(reply.describe());
    nlohmann::json json = reply.json();
    // A discarded value marks text that could not be parsed; reading fields from it would fail
    // later with a less useful message.
    if (json.is_discarded()) throw failure(reply.describe() + QStringLiteral(" (not JSON)"));
    return json;
}

int FakeBridge::inject(const nlohmann::json& rule) const {
    return controlCall("POST", QStringLiteral("/_fake/inject"), rule).value("id", 0);
}

nlohmann::json FakeBridge::requests(qint64 since) const {
    return controlCall("GET", QStringLiteral("/_fake/requests?since=%1").arg(since))["requests"];
}

qint64 FakeBridge::lastRequest() const {
    // Only "last" is wanted, so the list is asked for after 4611686018427387903, a number no test
    // run reaches.
    return controlCall("GET", QStringLiteral("/_fake/requests?since=%1").arg(std::numeric_limits<qint64>::max() / 2))
        .value("last", qint64{0});
}

void FakeBridge::reset(bool logins) const {
    controlCall("POST", QStringLiteral("/_fake/reset"), nlohmann::json{{"logins", logins}});
}

void FakeBridge::configure(const nlohmann::json& settings) const {
    controlCall("POST", QStringLiteral("/_fake/config"), settings);
}

void FakeBridge::setLogins(const QString& network, const QString& userId, const nlohmann::json& logins,
                           std::optional<bool> doublePuppet) const {
    nlohmann::json body = {{"network", network.toStdString()}, {"user_id", userId.toStdString()},
                           {"logins", logins}};
    // Unset and false differ: false is sent, unset leaves the key out of the request.
    if (doublePuppet) body["double_puppet"] = *doublePuppet;
    controlCall("POST", QStringLiteral("/_fake/logins"), body);
}

nlohmann::json FakeBridge::logins(const QString& network, const QString& userId) const {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("network"), network);
    query.addQueryItem(QStringLiteral("user_id"), userId);
    return controlCall("GET", QStringLiteral("/_fake/logins?") + query.toString(QUrl::FullyEncoded));
}

nlohmann::json FakeBridge::portalsOf(const QString& userId, std::chrono::milliseconds timeout) const {
    QDeadlineTimer deadline(timeout);
    for (;;) {
        const nlohmann::json listing = controlCall("GET", QStringLiteral("/_fake/portals"));
        // Running out of time is not an error of its own: the rooms listed so far are returned.
        // Reported failures do throw, whichever user they belong to, because they are checked
        // before the filter.
        if (listing.value("pending", 0) == 0 || deadline.hasExpired()) {
            if (!listing["failures"].empty())
                throw failure(QStringLiteral("the fake made no portals: ") +
                              QString::fromStdString(listing["failures"].dump()));
            nlohmann::json mine = nlohmann::json::array();
            for (const auto& p : listing["portals"])
                if (p.value("user_id", std::string()) == userId.toStdString()) mine.push_back(p);
            return mine;
        }
        // Lets Qt work in this thread continue between polls; the sleep keeps an idle queue from
        // turning this into a busy loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(100);
    }
}

} // namespace tolm::test
