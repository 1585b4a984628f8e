#pragma once
// Loopback stand-ins around the Instagram byte tunnel: a TLS site with a test
// authority's certificate for Instagram's web names that echoes what it gets,
// a chat host that answers the tunnel's upgrade and relays to that site, a
// tunnel that goes straight to it, and a client of the loopback proxy.

#include "data/bridges/instagram_tunnel.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tolm::test {

const char* tunnelTestCaPem();
const char* tunnelTestCertificatePem();
const char* tunnelTestKeyPem();
// A server's side with the test certificate; a client's that trusts only the test authority.
QSslConfiguration loopbackSiteConfiguration();
QSslConfiguration trustingTestCa();

// Echoes every byte of each TLS connection back.
class LoopbackTlsSite : public QObject {
public:
    LoopbackTlsSite();
    std::uint16_t port() const { return server_.serverPort(); }
    int handshakes() const { return handshakes_; }
    // Connections that are open now.
    int open() const;

private:
    QSslServer server_;
    int handshakes_ = 0;
    std::vector<QPointer<QSslSocket>> sockets_;
};

// The chat host's tunnel end: records each upgrade request and, when
// answering 101, relays the rest of the connection to the destination port.
class FakeTunnelHost : public QObject {
public:
    struct Request {
        QByteArray line;                       // "GET /api/... HTTP/1.1"
        QList<QPair<QByteArray, QByteArray>> headers;  // names lower case
        QByteArray header(const QByteArray& name) const;
    };

    explicit FakeTunnelHost(std::uint16_t destination);
    std::uint16_t port() const { return server_.serverPort(); }
    QString address() const;  // the tunnel's route: http://127.0.0.1:<port>/api/instagram/tunnel/v1

    // The whole answer head to give instead of the upgrade (and close), or
    // bytes sent right after the 101 (before the destination's).
    std::optional<QByteArray> refusal;
    QByteArray afterUpgrade;
    // Answer nothing at all.
    bool silent = false;

    const std::vector<Request>& requests() const { return requests_; }
    // Relayed connections that are open now.
    int relaying() const;

private:
    void accept();
    QTcpServer server_;
    std::uint16_t destination_;
    std::vector<Request> requests_;
    std::vector<QPointer<QTcpSocket>> relays_;
};

// A tunnel straight to a loopback port, whatever the host: it records what
// it was asked and whether it was closed.
class DirectTunnel final : public InstagramTunnel {
public:
    struct State {
        std::vector<QString> asked;  // "host:port"
        bool closed = false;
        bool refuse = false;  // fail each open with instagramUnavailable
    };
    DirectTunnel(std::uint16_t destination, std::shared_ptr<State> state)
        : destination_(destination), state_(std::move(state)) {}
    QCoro::Task<std::unique_ptr<QTcpSocket>> open(QString host, std::uint16_t port) override;
    void close() override;

private:
    std::uint16_t destination_;
    std::shared_ptr<State> state_;
    std::vector<QPointer<QTcpSocket>> opened_;
};

// A client of the loopback proxy: sends a request head and reads the answer head.
class ProxyClient {
public:
    explicit ProxyClient(std::uint16_t proxyPort);
    // The answer's status line and headers up to the blank line; "" when the
    // connection closed first or nothing came in time.
    QByteArray ask(const QByteArray& head);
    // TLS over the established tunnel to host, trusting only the test
    // authority (or the one in caPem).
    bool startTls(const QString& host, const QByteArray& caPem = {});
    // Writes and reads back the same number of bytes (the site echoes).
    QByteArray echo(const QByteArray& bytes);
    // Whether the proxy closed the connection (waits for it a little).
    bool closedByProxy();
    QSslSocket& socket() { return socket_; }

private:
    QSslSocket socket_;
};

// "Basic <base64 of user:password>".
QByteArray basicAuthorization(const QString& user, const QString& password);

} // namespace tolm::test
