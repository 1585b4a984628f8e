#include "data/bridges/local_tunnel_proxy.h"

#include "data/bridges/instagram_tunnel_hosts.h"
#include "data/chat_exception.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <utility>
#include <vector>
#include <optional>

namespace tolm {

namespace {

// The most of a request head the proxy reads.
constexpr qsizetype kMaxConnectHead = 8 * 1024;
// The most either side of a relay holds unsent before it stops reading.
constexpr qint64 kRelayWindow = 256 * 1024;
constexpr qint64 kRelayChunk = 64 * 1024;

QString randomText(int bytes) {
    QByteArray raw(bytes, '\0');
    auto* generator = QRandomGenerator::system();
    for (auto& b : raw) b = char(generator->bounded(256));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

struct Target {
    QString host;
    int port = 0;
};

// "host:port" of a CONNECT; none for any other form (bracketed addresses too).
std::optional<Target> connectTarget(const QByteArray& authority) {
    const qsizetype colon = authority.lastIndexOf(':');
    if (colon <= 0 || authority.startsWith('[')) return std::nullopt;
    bool ok = false;
    const QByteArray digits = authority.mid(colon + 1);
    if (digits.isEmpty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int port = digits.toInt(&ok);
    if (!ok) return std::nullopt;
    return Target{QString::fromLatin1(authority.left(colon)).toLower(), port};
}

QByteArray answer(const char* status, const QByteArray& extra = {}) {
    return QByteArray("HTTP/1.1 ") + status + "\r\n" + extra + "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

} // namespace

// The listening socket, the tunnel, and the connections they serve.
class LocalTunnelProxy::Hub final : public QObject {
public:
    class Connection;

    Hub(std::unique_ptr<InstagramTunnel> tunnel, QByteArray expected, std::shared_ptr<Clock> clock)
        : tunnel_(std::move(tunnel)), expected_(std::move(expected)), clock_(std::move(clock)) {
        connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    ~Hub() override { close(); }

    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    QString listenError() const { return server_.errorString(); }
    std::uint16_t port() const { return server_.isListening() ? server_.serverPort() : 0; }
    std::size_t connections() const;
    void close();

    InstagramTunnel& tunnel() { return *tunnel_; }
    const QByteArray& expected() const { return expected_; }
    TaskScope& tasks() { return tasks_; }
    Clock& clock() { return *clock_; }

private:
    void accept();
    bool makeRoom();

    QTcpServer server_;
    std::unique_ptr<InstagramTunnel> tunnel_;
    QByteArray expected_;  // the whole "Basic ..." value
    std::shared_ptr<Clock> clock_;
    std::vector<QPointer<Connection>> connections_;
    bool closed_ = false;
    TaskScope tasks_;
};

// One client of the proxy: its request head, then the relay.
class LocalTunnelProxy::Hub::Connection final : public QObject {
public:
    Connection(Hub& hub, QTcpSocket* client) : QObject(&hub), hub_(hub), client_(client) {
        client_->setParent(this);
        client_->setReadBufferSize(kRelayWindow);
        connect(client_, &QAbstractSocket::readyRead, this, [this] { clientReadable(); });
        connect(client_, &QAbstractSocket::bytesWritten, this, [this] { pump(stream_.get(), client_); });
        connect(client_, &QAbstractSocket::disconnected, this, [this] { sideClosed(client_, stream_.get()); });
        headTimer_ = hub_.clock().startTimer(kHeadDeadline, [this] {
            if (state_ == State::head) refuse(answer("408 Request Timeout"));
        });
        clientReadable();
    }

    ~Connection() override { stop(); }

    bool ended() const { return state_ == State::ended; }
    bool awaitingHead() const { return state_ == State::head; }

    // Drops both sides at once; the connection goes on the next turn.
    void end() {
        if (state_ == State::ended) return;
        stop();
        deleteLater();
    }

private:
    enum class State { head, opening, relaying, ended };

    void stop() {
        state_ = State::ended;
        headTimer_.reset();
        idleTimer_.reset();
        client_->disconnect(this);
        client_->abort();
        if (stream_) {
            stream_->disconnect(this);
            stream_->abort();
        }
    }

    void clientReadable() {
        if (state_ == State::head) readHead();
        else if (state_ == State::relaying) pump(client_, stream_.get());
    }

    void readHead() {
        while (state_ == State::head && client_->canReadLine()) {
            const QByteArray line = client_->readLine(kMaxConnectHead);
            headBytes_ += line.size();
            if (headBytes_ > kMaxConnectHead) return refuse(answer("431 Request Header Fields Too Large"));
            const QByteArray trimmed = line.trimmed();
            if (requestLine_.isEmpty()) {
                if (trimmed.isEmpty()) return refuse(answer("400 Bad Request"));
                requestLine_ = trimmed;
                continue;
            }
            if (!trimmed.isEmpty()) {
                const qsizetype colon = trimmed.indexOf(':');
                if (colon > 0 && trimmed.left(colon).trimmed().toLower() == "proxy-authorization")
                    authorization_ = trimmed.mid(colon + 1).trimmed();
                continue;
            }
            return headDone();
        }
        if (state_ == State::head && client_->bytesAvailable() > kMaxConnectHead)
            refuse(answer("431 Request Header Fields Too Large"));
    }

    void headDone() {
        headTimer_.reset();
        const QList<QByteArray> parts = requestLine_.split(' ');
        if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.")) return refuse(answer("400 Bad Request"));
        if (!sameBytes(authorization_, hub_.expected()))
            return refuse(answer("407 Proxy Authentication Required",
                                 "Proxy-Authenticate: Basic realm=\"instagram-login\"\r\n"));
        const std::optional<Target> target = parts[0] == "CONNECT" ? connectTarget(parts[1]) : std::nullopt;
        if (!target || target->port != 443 || !viaInstagramTunnel(target->host)) return refuse(answer("403 Forbidden"));
        state_ = State::opening;
        hub_.tasks().spawn(openStream(hub_, QPointer<Connection>(this), target->host));
    }

    // Runs in the hub's scope: when the proxy closes meanwhile, it ends at the wait.
    static QCoro::Task<> openStream(Hub& hub, QPointer<Connection> self, QString host) {
        const CancelToken proxyAlive = hub.tasks().token();
        std::unique_ptr<QTcpSocket> stream;
        bool failed = false;
        try {
            auto opened = hub.tunnel().open(host, 443);
            stream = co_await proxyAlive.run(std::move(opened));
        } catch (const TaskCancelled&) {
            // The proxy went: nothing is left to answer. The tunnel went alone: a failure.
            if (proxyAlive.cancelled()) throw;
            failed = true;
        } catch (const ChatException&) {
            failed = true;
        }
        if (!self) co_return;
        if (failed) self->refuse(answer("502 Bad Gateway"));
        else self->relay(std::move(stream));
    }

    void relay(std::unique_ptr<QTcpSocket> stream) {
        if (state_ != State::opening) return;
        stream_ = std::move(stream);
        stream_->setParent(nullptr);
        stream_->setReadBufferSize(kRelayWindow);
        state_ = State::relaying;
        touch();
        watchIdle(kRelayIdle);
        connect(stream_.get(), &QAbstractSocket::readyRead, this, [this] { pump(stream_.get(), client_); });
        connect(stream_.get(), &QAbstractSocket::bytesWritten, this, [this] { pump(client_, stream_.get()); });
        connect(stream_.get(), &QAbstractSocket::disconnected, this, [this] { sideClosed(stream_.get(), client_); });
        client_->write("HTTP/1.1 200 Connection established\r\n\r\n");
        // What either side sent before the relay began.
        pump(stream_.get(), client_);
        pump(client_, stream_.get());
        if (stream_->state() != QAbstractSocket::ConnectedState) sideClosed(stream_.get(), client_);
        else if (client_->state() != QAbstractSocket::ConnectedState) sideClosed(client_, stream_.get());
    }

    // Moves what from holds to to, as far as to's window allows.
    void pump(QTcpSocket* from, QTcpSocket* to) {
        if (state_ != State::relaying || !from || !to) return;
        while (from->bytesAvailable() > 0 && to->bytesToWrite() < kRelayWindow) {
            const QByteArray chunk = from->read(std::min(from->bytesAvailable(), kRelayChunk));
            if (chunk.isEmpty()) break;
            to->write(chunk);
            touch();
        }
    }

    void touch() { lastActivity_ = hub_.clock().now(); }

    // Ends the relay once nothing went either way for kRelayIdle.
    void watchIdle(std::chrono::milliseconds in) {
        idleTimer_ = hub_.clock().startTimer(in, [this] {
            if (state_ != State::relaying) return;
            // A clock set back counts as no time gone.
            const std::chrono::milliseconds quiet(std::max<qint64>(0, lastActivity_.msecsTo(hub_.clock().now())));
            if (quiet >= kRelayIdle) return end();
            watchIdle(std::chrono::milliseconds(kRelayIdle) - quiet);
        });
    }

    // One side is gone: the other gets what is left, then closes.
    void sideClosed(QTcpSocket* gone, QTcpSocket* other) {
        if (state_ == State::ended) return;
        if (state_ != State::relaying || !other) return end();
        while (gone->bytesAvailable() > 0) other->write(gone->readAll());
        if (other->state() == QAbstractSocket::UnconnectedState || other->bytesToWrite() == 0) return end();
        // Ends once the rest went out.
        other->disconnect(this);
        gone->disconnect(this);
        connect(other, &QAbstractSocket::bytesWritten, this, [this, other] {
            touch();
            if (other->bytesToWrite() == 0) end();
        });
        connect(other, &QAbstractSocket::disconnected, this, [this] { end(); });
    }

    void refuse(const QByteArray& reply) {
        if (state_ == State::ended) return;
        state_ = State::ended;
        headTimer_.reset();
        idleTimer_.reset();
        if (stream_) stream_->abort();
        client_->disconnect(this);
        client_->write(reply);
        // The answer goes out, then the connection closes (disconnectFromHost flushes).
        connect(client_, &QAbstractSocket::disconnected, this, &QObject::deleteLater);
        client_->disconnectFromHost();
        if (client_->state() == QAbstractSocket::UnconnectedState) deleteLater();
    }

    Hub& hub_;
    QTcpSocket* client_;
    std::unique_ptr<QTcpSocket> stream_;
    State state_ = State::head;
    QByteArray requestLine_;
    QByteArray authorization_;
    qsizetype headBytes_ = 0;
    std::unique_ptr<TimerHandle> headTimer_;
    std::unique_ptr<TimerHandle> idleTimer_;
    QDateTime lastActivity_;
};

void LocalTunnelProxy::Hub::accept() {
    while (QTcpSocket* client = server_.nextPendingConnection()) {
        if (closed_ || !makeRoom()) {
            client->abort();
            client->deleteLater();
            continue;
        }
        connections_.emplace_back(new Connection(*this, client));
    }
}

// At the cap the oldest connection still owing its head goes for the new
// one, so idle sockets cannot lock a client out; relays are never pushed out.
bool LocalTunnelProxy::Hub::makeRoom() {
    std::erase_if(connections_, [](const QPointer<Connection>& c) { return c.isNull(); });
    if (connections() < kMaxConnections) return true;
    const auto oldest = std::find_if(connections_.begin(), connections_.end(),
                                     [](const QPointer<Connection>& c) { return c && c->awaitingHead(); });
    if (oldest == connections_.end()) return false;
    (*oldest)->end();
    return true;
}

std::size_t LocalTunnelProxy::Hub::connections() const {
    return std::size_t(std::count_if(connections_.begin(), connections_.end(),
                                      [](const QPointer<Connection>& c) { return c && !c->ended(); }));
}

void LocalTunnelProxy::Hub::close() {
    if (closed_) return;
    closed_ = true;
    server_.close();
    tasks_.cancel();
    for (const QPointer<Connection>& c : std::exchange(connections_, {})) delete c.data();
    if (tunnel_) tunnel_->close();
}

LocalTunnelProxy::LocalTunnelProxy(std::unique_ptr<InstagramTunnel> tunnel, std::shared_ptr<Clock> clock)
    : user_(QStringLiteral("tolm-") + randomText(6)), password_(randomText(24)) {
    const QByteArray basic = "Basic " + (user_ + QLatin1Char(':') + password_).toUtf8().toBase64();
    hub_ = std::make_unique<Hub>(std::move(tunnel), basic, std::move(clock));
}

std::unique_ptr<LocalTunnelProxy> LocalTunnelProxy::start(std::unique_ptr<InstagramTunnel> tunnel,
                                                         std::shared_ptr<Clock> clock) {
    std::unique_ptr<LocalTunnelProxy> proxy(new LocalTunnelProxy(std::move(tunnel), std::move(clock)));
    if (!proxy->hub_->listen()) {
        const QString why = proxy->hub_->listenError();
        proxy->close();
        throw ChatException(ChatError::instagramUnavailable, QStringLiteral("instagram: no proxy on the loopback: ") + why);
    }
    return proxy;
}

LocalTunnelProxy::~LocalTunnelProxy() {
    close();
}

std::uint16_t LocalTunnelProxy::port() const {
    return hub_->port();
}

void LocalTunnelProxy::close() {
    hub_->close();
}

std::size_t LocalTunnelProxy::connections() const {
    return hub_->connections();
}

std::unique_ptr<InstagramProxy> startInstagramProxy(const QUrl& address, AccessTokenSource token, UserIdSource userId) {
    if (address.host().isEmpty())
        throw ChatException(ChatError::instagramUnavailable, QStringLiteral("instagram: no tunnel address"));
    return LocalTunnelProxy::start(std::make_unique<HttpInstagramTunnel>(address, std::move(token), std::move(userId)));
}

QCoro::Task<std::unique_ptr<InstagramProxy>> makeInstagramProxy(QUrl address, AccessTokenSource token,
                                                                UserIdSource userId) {
    co_return startInstagramProxy(address, std::move(token), std::move(userId));
}

} // namespace tolm
