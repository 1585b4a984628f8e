#include "data/bridges/instagram_tunnel.h"

#include "base/completion.h"
#include "data/chat_exception.h"

#include <QObject>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace tolm {

namespace {

// The most of the chat host's answer head read before the stream begins.
constexpr qsizetype kMaxHeadBytes = 16 * 1024;

QString named(const QString& what) {
    return QStringLiteral("instagram: tunnel: ") + what;
}

ChatException refusal(int status) {
    const QString text = QStringLiteral("instagram: tunnel HTTP %1").arg(status);
    if (status == 401) return ChatException(ChatError::signInRejected, text);
    if (status == 403) return ChatException(ChatError::instagramNotAllowed, text);
    return ChatException(ChatError::instagramUnavailable, text);
}

} // namespace

// One opening: the connection to the chat host up to its answer.
class HttpInstagramTunnel::Opening final : public QObject {
public:
    Opening(const QUrl& address, QByteArray request, std::chrono::milliseconds timeout)
        : request_(std::move(request)) {
        const bool tls = address.scheme() == QLatin1String("https");
        const auto port = quint16(address.port(tls ? 443 : 80));
        if (tls) {
            auto* ssl = new QSslSocket;
            socket_.reset(ssl);
            connect(ssl, &QSslSocket::encrypted, this, [this] { send(); });
            // Certificate errors are never ignored: the socket aborts on them.
            ssl->connectToHostEncrypted(address.host(), port);
        } else {
            socket_ = std::make_unique<QTcpSocket>();
            connect(socket_.get(), &QTcpSocket::connected, this, [this] { send(); });
            socket_->connectToHost(address.host(), port);
        }
        connect(socket_.get(), &QAbstractSocket::readyRead, this, [this] { readHead(); });
        connect(socket_.get(), &QAbstractSocket::errorOccurred, this,
                [this] { fail(ChatException(ChatError::network, named(socket_->errorString()))); });
        connect(socket_.get(), &QAbstractSocket::disconnected, this,
                [this] { fail(ChatException(ChatError::network, named(QStringLiteral("closed before the answer")))); });
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this,
                [this] { fail(ChatException(ChatError::instagramUnavailable, QStringLiteral("instagram: timeout"))); });
        timer_.start(timeout);
    }

    ~Opening() override {
        if (socket_) socket_->disconnect(this);
    }

    Completion<void>& done() { return done_; }
    std::unique_ptr<QTcpSocket> take() { return std::move(socket_); }

    void fail(const ChatException& why) {
        if (done_.done()) return;
        timer_.stop();
        if (socket_) {
            socket_->disconnect(this);
            socket_->abort();
        }
        done_.fail(std::make_exception_ptr(why));
    }

private:
    void send() {
        if (done_.done()) return;
        socket_->write(request_);
        request_.fill('\0');
        request_.clear();
    }

    void readHead() {
        if (done_.done()) return;
        // Line by line, so that the stream's first bytes stay in the socket.
        while (socket_->canReadLine()) {
            const QByteArray line = socket_->readLine(kMaxHeadBytes);
            read_ += line.size();
            if (read_ > kMaxHeadBytes)
                return fail(ChatException(ChatError::instagramUnavailable, named(QStringLiteral("answer too long"))));
            const QByteArray trimmed = line.trimmed();
            if (!status_) {
                // "HTTP/1.1 101 Switching Protocols"
                const QList<QByteArray> parts = trimmed.split(' ');
                bool ok = false;
                const int status = parts.size() >= 2 && parts[0].startsWith("HTTP/1.") ? parts[1].toInt(&ok) : 0;
                if (!ok || status < 100 || status > 599)
                    return fail(ChatException(ChatError::instagramUnavailable, named(QStringLiteral("not HTTP"))));
                status_ = status;
                continue;
            }
            if (!trimmed.isEmpty()) {
                const qsizetype colon = trimmed.indexOf(':');
                if (colon > 0 && trimmed.left(colon).trimmed().toLower() == "upgrade")
                    upgrade_ = trimmed.mid(colon + 1).trimmed().toLower();
                continue;
            }
            // The head is over.
            if (*status_ != 101) return fail(refusal(*status_));
            if (upgrade_ != kInstagramTunnelUpgrade)
                return fail(ChatException(ChatError::instagramUnavailable, named(QStringLiteral("no stream"))));
            timer_.stop();
            socket_->disconnect(this);
            done_.complete();
            return;
        }
        if (socket_->bytesAvailable() > kMaxHeadBytes)
            fail(ChatException(ChatError::instagramUnavailable, named(QStringLiteral("answer too long"))));
    }

    std::unique_ptr<QTcpSocket> socket_;
    QByteArray request_;
    QTimer timer_;
    Completion<void> done_;
    std::optional<int> status_;
    QByteArray upgrade_;
    qsizetype read_ = 0;
};

QUrl instagramTunnelAddress(const QUrl& chatHost) {
    if (chatHost.isEmpty() || chatHost.host().isEmpty()) return {};
    QString base = chatHost.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return QUrl(base + QLatin1String(kInstagramTunnelPath));
}

HttpInstagramTunnel::HttpInstagramTunnel(QUrl address, AccessTokenSource token, UserIdSource userId,
                                         std::chrono::milliseconds openTimeout)
    : address_(std::move(address)), token_(std::move(token)), userId_(std::move(userId)),
      openTimeout_(openTimeout) {}

HttpInstagramTunnel::~HttpInstagramTunnel() {
    close();
}

QCoro::Task<std::unique_ptr<QTcpSocket>> HttpInstagramTunnel::open(QString host, std::uint16_t port) {
    if (closed_) throw ChatException(ChatError::instagramUnavailable, QStringLiteral("instagram: tunnel closed"));
    const auto token = token_ ? token_() : std::nullopt;
    const QString userId = userId_ ? userId_() : QString();
    if (!token || token->isEmpty() || userId.isEmpty())
        throw ChatException(ChatError::signInRejected, QStringLiteral("instagram: signed out"));
    const QString scheme = address_.scheme();
    if (address_.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw ChatException(ChatError::instagramUnavailable, QStringLiteral("instagram: no tunnel address"));
    if (host.isEmpty() || port == 0)
        throw ChatException(ChatError::instagramNotAllowed, QStringLiteral("instagram: tunnel: no destination"));

    QByteArray path = address_.path(QUrl::FullyEncoded).toUtf8();
    if (path.isEmpty()) path = "/";
    path += "?user_id=" + QUrl::toPercentEncoding(userId) + "&host=" + QUrl::toPercentEncoding(host) +
            "&port=" + QByteArray::number(port);
    QByteArray hostHeader = QUrl::toAce(address_.host());
    if (hostHeader.isEmpty()) hostHeader = address_.host().toLatin1();
    if (address_.port() > 0) hostHeader += ':' + QByteArray::number(address_.port());
    QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: " + hostHeader + "\r\nAuthorization: Bearer " +
                         token->toUtf8() + "\r\nConnection: Upgrade\r\nUpgrade: " + kInstagramTunnelUpgrade + "\r\n\r\n";

    auto opening = std::make_shared<Opening>(address_, std::move(request), openTimeout_);
    std::erase_if(openings_, [](const std::weak_ptr<Opening>& o) { return o.expired(); });
    openings_.push_back(opening);
    co_await tasks_.run(opening->done().wait());
    std::unique_ptr<QTcpSocket> stream = opening->take();
    std::erase_if(opened_, [](const QPointer<QTcpSocket>& s) { return s.isNull(); });
    opened_.emplace_back(stream.get());
    co_return stream;
}

void HttpInstagramTunnel::close() {
    if (closed_) return;
    closed_ = true;
    tasks_.cancel();
    const auto openings = std::exchange(openings_, {});
    for (const auto& weak : openings)
        if (auto opening = weak.lock())
            opening->fail(ChatException(ChatError::instagramUnavailable, QStringLiteral("instagram: tunnel closed")));
    const auto opened = std::exchange(opened_, {});
    for (const auto& stream : opened)
        if (stream) stream->abort();
}

} // namespace tolm
