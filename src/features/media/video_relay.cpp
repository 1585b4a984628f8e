/*
 * Lets a player fetch a remote video through an HTTP server on this machine, which adds the leased
 * headers to the request. A lease stores the target and headers under a random secret and gives
 * out a local address with that secret as its path; the server looks it up and passes the answer
 * through in bounded pieces. Sockets, replies and connections live on the relay's own thread, and
 * the lease table is shared with it under a mutex. Dropping a lease ends its address for new
 * requests.
 */
#include "features/media/video_relay.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QThread>
#include <QTcpSocket>
#include <QTimer>

#include <array>
#include <functional>
#include <mutex>
#include <utility>

namespace tolm {

namespace {

// One player connection: its head, then one relayed answer, then close.
class RelayConnection final : public QObject {
public:
    using Find = std::function<std::optional<std::pair<QUrl, std::map<QString, QString>>>(const QString& secret)>;

    RelayConnection(QTcpSocket* socket, QNetworkAccessManager* network, Find find)
        : socket_(socket), network_(network), find_(std::move(find)) {
        socket_->setParent(this);
        connect(socket_, &QTcpSocket::readyRead, this, [this] { readHead(); });
        connect(socket_, &QTcpSocket::bytesWritten, this, [this] { pump(); });
        connect(socket_, &QTcpSocket::disconnected, this, [this] { end(); });
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, [this] {
            if (!reply_) answer(408, "Request Timeout");
        });
        deadline_.start(std::chrono::duration_cast<std::chrono::milliseconds>(VideoRelay::kHeadDeadline));
    }
    // abort() emits finished, which would call back into this half-destroyed object, so the
    // reply's signals are cut first.
    ~RelayConnection() override {
        if (reply_) {
            reply_->disconnect(this);
            reply_->abort();
            reply_->deleteLater();
        }
    }

private:
    // Collects bytes over as many calls as the head needs. Each refusal answers and closes; once a
    // reply exists, further input is left unread, so a connection serves one request.
    void readHead() {
        if (reply_ || ended_) return;
        head_ += socket_->readAll();
        const qsizetype end = head_.indexOf("\r\n\r\n");
        if (end < 0) {
            if (std::size_t(head_.size()) > VideoRelay::kHeadLimit) answer(431, "Request Header Fields Too Large");
            return;
        }
        // A head that arrives whole in one read skips the check above, so its length is tested
        // again.
        if (std::size_t(end) > VideoRelay::kHeadLimit) return answer(431, "Request Header Fields Too Large");
        const QList<QByteArray> lines = head_.left(end).split('\n');
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        if (request.size() != 3 || !request[2].startsWith("HTTP/1.")) return answer(400, "Bad Request");
        const QByteArray method = request[0];
        if (method != "GET" && method != "HEAD") return answer(405, "Method Not Allowed");
        QByteArray path = request[1];
        if (const qsizetype q = path.indexOf('?'); q >= 0) path.truncate(q);
        const auto found = find_(QString::fromLatin1(path.mid(1)));
        if (!path.startsWith('/') || !found) return answer(404, "Not Found");
        QNetworkRequest ask(found->first);
        // A redirect is not followed, so the leased headers go to the leased address alone.
        ask.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        ask.setTransferTimeout(30000);
        for (const auto& [name, value] : found->second) ask.setRawHeader(name.toUtf8(), value.toUtf8());
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            // Only the player's wish for a part travels on.
            if (name == "range" || name == "if-range") ask.setRawHeader(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
        deadline_.stop();
        reply_ = method == "HEAD" ? network_->head(ask) : network_->get(ask);
        reply_->setReadBufferSize(VideoRelay::kBuffered);
        connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { start(); });
        connect(reply_, &QNetworkReply::readyRead, this, [this] { pump(); });
        connect(reply_, &QNetworkReply::finished, this, [this] { finish(); });
    }

    void start() {
        // Runs once; the status line must be written before any body bytes, which pump() holds
        // back until started_ is set.
        if (started_ || !reply_) return;
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0) return;
        started_ = true;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' +
                         reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray() + "\r\n";
        // Only these headers reach the player; others, such as cookies, stay here.
        for (const char* name : {"Content-Type", "Content-Length", "Content-Range", "Accept-Ranges", "Last-Modified", "ETag"})
            if (reply_->hasRawHeader(name)) out += QByteArray(name) + ": " + reply_->rawHeader(name) + "\r\n";
        out += "Connection: close\r\n\r\n";
        socket_->write(out);
    }

    // Moves up to 64 KiB at a time until the socket's queue reaches the bound, so a slow player
    // does not make a large video pile up in memory. New reply data and bytesWritten both call it
    // again, which resumes a full queue as it empties. The close waits until the finished reply is
    // drained.
    void pump() {
        if (!reply_ || !started_) return;
        while (socket_->bytesToWrite() < VideoRelay::kBuffered && reply_->bytesAvailable() > 0)
            socket_->write(reply_->read(64 * 1024));
        if (done_ && reply_->bytesAvailable() == 0) close();
    }

    // A reply can finish with bytes still buffered, so this marks it done and lets pump() send the
    // rest and close.
    void finish() {
        if (!reply_) return;
        done_ = true;
        if (!started_) {
            // No answer at all: the player sees a plain failure.
            if (reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 0) return answer(502, "Bad Gateway");
            start();
        }
        pump();
    }

    // Used only before a relayed head has been written; otherwise a second status line would land
    // in the body.
    void answer(int status, const char* reason) {
        if (ended_) return;
        socket_->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                       "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        close();
    }

    void close() {
        if (ended_) return;
        ended_ = true;
        socket_->disconnectFromHost();
        // disconnectFromHost sends pending bytes first, and the disconnected signal then leads to
        // end(). A socket already unconnected emits no such signal, so end() is called here.
        if (socket_->state() == QAbstractSocket::UnconnectedState) end();
    }

    void end() {
        ended_ = true;
        deleteLater();
    }

    QTcpSocket* socket_;
    QNetworkAccessManager* network_;
    Find find_;
    QByteArray head_;
    QPointer<QNetworkReply> reply_;
    QTimer deadline_;
    bool started_ = false;
    bool done_ = false;
    bool ended_ = false;
};

} // namespace

// The relay runs on a thread of its own: a player may open its source on
// the UI thread and wait there until the first bytes come.
struct VideoRelay::Hub {
    std::mutex mutex;  // the leases: read by the relay's thread, changed by the owner's
    std::map<QString, std::pair<QUrl, std::map<QString, QString>>> leases;
    QThread thread;
    QObject* anchor = nullptr;  // lives on thread; owns the server, its connections and the network
    QTcpServer* server = nullptr;
    QNetworkAccessManager* network = nullptr;
    quint16 port = 0;
    std::size_t open = 0;  // the relay thread's only
    bool listening = false;
    bool tried = false;

    // The anchor and its children must be destroyed on the thread they live on, while its event
    // loop still runs, so quit comes after. The blocking call would deadlock if made from the
    // relay's thread.
    ~Hub() {
        if (anchor) QMetaObject::invokeMethod(anchor, [this] { delete anchor; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    // Tries once and remembers the outcome, so a failure is not retried. Server and network are
    // created inside the call so that they belong to the relay thread; blocking makes port and
    // listening ready for the caller. Port 0 lets the system choose a free one.
    bool listen() {
        if (tried) return listening;
        tried = true;
        thread.setObjectName(QStringLiteral("video relay"));
        thread.start();
        anchor = new QObject;
        anchor->moveToThread(&thread);
        QMetaObject::invokeMethod(
            anchor,
            [this] {
                server = new QTcpServer(anchor);
                network = new QNetworkAccessManager(anchor);
                listening = server->listen(QHostAddress::LocalHost, 0);
                port = server->serverPort();
                QObject::connect(server, &QTcpServer::newConnection, server, [this] { accept(); });
            },
            Qt::BlockingQueuedConnection);
        return listening;
    }

    void accept() {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            if (open >= kMaxConnections) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            auto* connection = new RelayConnection(socket, network, [this](const QString& secret) {
                std::optional<std::pair<QUrl, std::map<QString, QString>>> out;
                const std::lock_guard lock(mutex);
                // Copied under the lock, so an answer under way is not affected when the lease is
                // dropped.
                if (auto it = leases.find(secret); it != leases.end()) out = it->second;
                return out;
            });
            connection->setParent(server);
            ++open;
            QObject::connect(connection, &QObject::destroyed, server, [this] { --open; });
        }
    }
};

VideoRelay& VideoRelay::shared() {
    // Ends with the application object, before the statics' teardown.
    static std::unique_ptr<VideoRelay> relay;
    if (!relay) {
        relay = std::make_unique<VideoRelay>();
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QObject::destroyed, [] { relay.reset(); });
    }
    return *relay;
}

// Leases share this small box rather than the relay itself; clearing it on destruction makes a
// lease that outlives the relay do nothing.
VideoRelay::VideoRelay() : hub_(std::make_unique<Hub>()), self_(std::make_shared<VideoRelay*>(this)) {}

VideoRelay::~VideoRelay() {
    *self_ = nullptr;
}

// https is taken for any named host, plain http only for this machine, where the headers do not
// cross a network unencrypted. Addresses with a user name or password are refused.
bool VideoRelay::relays(const QUrl& target) {
    if (!target.isValid() || target.host().isEmpty() || !target.userInfo().isEmpty()) return false;
    if (target.scheme() == QLatin1String("https")) return true;
    const QHostAddress host(target.host());
    return target.scheme() == QLatin1String("http") &&
           (host.isLoopback() || target.host() == QLatin1String("localhost"));
}

// Returns null when the target is refused or the server cannot listen. The address works only
// while the returned lease lives, so the caller must keep it as long as the player may open new
// connections.
std::unique_ptr<VideoRelay::Lease> VideoRelay::lease(const QUrl& target, std::map<QString, QString> headers) {
    if (!relays(target) || !hub_->listen()) return nullptr;
    // Eight 32-bit numbers make 256 bits, written as 64 hex digits.
    std::array<quint32, 8> bits{};
    QRandomGenerator::system()->fillRange(bits.data(), bits.size());
    const QString secret =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bits.data()), int(sizeof bits)).toHex());
    {
        const std::lock_guard lock(hub_->mutex);
        hub_->leases[secret] = {target, std::move(headers)};
    }
    QUrl local;
    local.setScheme(QStringLiteral("http"));
    local.setHost(QStringLiteral("127.0.0.1"));
    local.setPort(hub_->port);
    local.setPath(QLatin1Char('/') + secret);
    return std::make_unique<Lease>(self_, secret, local);
}

VideoRelay::Lease::Lease(std::shared_ptr<VideoRelay*> relay, QString secret, QUrl local)
    : relay_(std::move(relay)), secret_(std::move(secret)), local_(std::move(local)) {}

VideoRelay::Lease::~Lease() {
    if (VideoRelay* relay = *relay_) {
        const std::lock_guard lock(relay->hub_->mutex);
        relay->hub_->leases.erase(secret_);
    }
}

} // namespace tolm
