#include "data/bridges/instagram_tunnel_rig.h"

#include "data/chat_exception.h"
#include "support/run_task.h"

#include <QHostAddress>

#include <algorithm>

namespace tolm::test {

namespace {

int countOpen(const auto& sockets) {
    return int(std::count_if(sockets.begin(), sockets.end(), [](const auto& s) {
        return s && s->state() == QAbstractSocket::ConnectedState;
    }));
}

// Both ways between two sockets, until either closes.
void relay(QTcpSocket* a, QTcpSocket* b) {
    QObject::connect(a, &QTcpSocket::readyRead, b, [a, b] { b->write(a->readAll()); });
    QObject::connect(b, &QTcpSocket::readyRead, a, [a, b] { a->write(b->readAll()); });
    QObject::connect(a, &QTcpSocket::disconnected, b, [b] { b->disconnectFromHost(); });
    QObject::connect(b, &QTcpSocket::disconnected, a, [a] { a->disconnectFromHost(); });
}

} // namespace

LoopbackTlsSite::LoopbackTlsSite() {
    server_.setSslConfiguration(loopbackSiteConfiguration());
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* next = server_.nextPendingConnection()) {
            auto* socket = static_cast<QSslSocket*>(next);
            socket->setParent(this);
            ++handshakes_;
            sockets_.emplace_back(socket);
            QObject::connect(socket, &QSslSocket::readyRead, socket, [socket] { socket->write(socket->readAll()); });
            QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    server_.listen(QHostAddress::LocalHost, 0);
}

int LoopbackTlsSite::open() const {
    return countOpen(sockets_);
}

QByteArray FakeTunnelHost::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key == name) return value;
    return {};
}

FakeTunnelHost::FakeTunnelHost(std::uint16_t destination) : destination_(destination) {
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
    server_.listen(QHostAddress::LocalHost, 0);
}

QString FakeTunnelHost::address() const {
    return QStringLiteral("http://127.0.0.1:%1/api/instagram/tunnel/v1").arg(port());
}

int FakeTunnelHost::relaying() const {
    return countOpen(relays_);
}

void FakeTunnelHost::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        auto request = std::make_shared<Request>();
        auto reading = std::make_shared<QMetaObject::Connection>();
        *reading = QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request, reading] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine().trimmed();
                if (request->line.isEmpty()) {
                    request->line = line;
                    continue;
                }
                if (!line.isEmpty()) {
                    const qsizetype colon = line.indexOf(':');
                    request->headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
                    continue;
                }
                QObject::disconnect(*reading);
                requests_.push_back(*request);
                if (silent) return;
                if (refusal) {
                    socket->write(*refusal);
                    socket->disconnectFromHost();
                    return;
                }
                socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: vantor-tunnel\r\nConnection: Upgrade\r\n\r\n" +
                              afterUpgrade);
                auto* destination = new QTcpSocket(socket);
                relays_.emplace_back(socket);
                QObject::connect(destination, &QTcpSocket::connected, socket, [socket, destination] {
                    relay(socket, destination);
                    if (socket->bytesAvailable() > 0) destination->write(socket->readAll());
                });
                destination->connectToHost(QHostAddress::LocalHost, destination_);
                return;
            }
        });
    }
}

QCoro::Task<std::unique_ptr<QTcpSocket>> DirectTunnel::open(QString host, std::uint16_t port) {
    state_->asked.push_back(host + QLatin1Char(':') + QString::number(port));
    if (state_->closed || state_->refuse)
        throw ChatException(ChatError::instagramUnavailable, QStringLiteral("instagram: tunnel HTTP 502"));
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, destination_);
    if (socket->state() != QAbstractSocket::ConnectedState) {
        QTcpSocket* s = socket.get();
        spinUntil([s] { return s->state() == QAbstractSocket::ConnectedState; });
    }
    opened_.emplace_back(socket.get());
    co_return socket;
}

void DirectTunnel::close() {
    state_->closed = true;
    for (const auto& s : opened_)
        if (s) s->abort();
}

ProxyClient::ProxyClient(std::uint16_t proxyPort) {
    socket_.connectToHost(QHostAddress::LocalHost, proxyPort);
    socket_.waitForConnected(5000);
}

QByteArray ProxyClient::ask(const QByteArray& head) {
    socket_.write(head);
    QByteArray answer;
    spinUntil([&] {
        while (socket_.canReadLine()) {
            const QByteArray line = socket_.readLine();
            answer += line;
            if (line == "\r\n") return true;
        }
        return socket_.state() != QAbstractSocket::ConnectedState && socket_.bytesAvailable() == 0;
    });
    return answer.endsWith("\r\n\r\n") ? answer : QByteArray();
}

bool ProxyClient::startTls(const QString& host, const QByteArray& caPem) {
    QSslConfiguration config = trustingTestCa();
    if (!caPem.isEmpty()) config.setCaCertificates({QSslCertificate(caPem)});
    socket_.setSslConfiguration(config);
    socket_.setPeerVerifyName(host);
    socket_.startClientEncryption();
    return spinUntil([&] { return socket_.isEncrypted() || socket_.state() != QAbstractSocket::ConnectedState; }) &&
           socket_.isEncrypted();
}

QByteArray ProxyClient::echo(const QByteArray& bytes) {
    socket_.write(bytes);
    QByteArray back;
    spinUntil([&] {
        back += socket_.readAll();
        return back.size() >= bytes.size() || socket_.state() != QAbstractSocket::ConnectedState;
    }, 10000);
    return back;
}

bool ProxyClient::closedByProxy() {
    return spinUntil([&] { return socket_.state() == QAbstractSocket::UnconnectedState; });
}

QByteArray basicAuthorization(const QString& user, const QString& password) {
    return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

} // namespace tolm::test
