#pragma once
// The Instagram byte tunnel: a byte stream to a host and port of Instagram's
// web (instagram_tunnel_hosts.h), carried by the chat host, so that the web
// login reaches Instagram from the service rather than from the user's
// address.
//
// The wire form is ours. One tunnel is one HTTP/1.1 connection to the chat
// host (TLS when the chat host is https, its certificate checked as for
// every request) that upgrades to a raw byte stream:
//
//   GET <chat host>/api/instagram/tunnel/v1?user_id=<id>&host=<host>&port=<port> HTTP/1.1
//   Host: <chat host>
//   Authorization: Bearer <access token>
//   Connection: Upgrade
//   Upgrade: vantor-tunnel
//
// The chat host answers "101 Switching Protocols" with "Upgrade:
// vantor-tunnel" once it reached the destination; from then on the
// connection carries the destination's bytes both ways until either side
// closes it. Any other answer is a refusal (401 the token, 403 a host the
// tunnel does not serve, 502 the destination unreachable), after which the
// connection closes.

#include "base/task_scope.h"
#include "data/service_auth.h"

#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace tolm {

inline constexpr const char* kInstagramTunnelPath = "/api/instagram/tunnel/v1";
inline constexpr const char* kInstagramTunnelUpgrade = "vantor-tunnel";

// The tunnel's route on a chat host; empty without one.
QUrl instagramTunnelAddress(const QUrl& chatHost);

class InstagramTunnel {
public:
    virtual ~InstagramTunnel() = default;
    // A connected stream to host:port; bytes after the chat host's answer
    // may already wait in it. Fails with ChatException: signInRejected,
    // instagramNotAllowed, instagramUnavailable, network.
    virtual QCoro::Task<std::unique_ptr<QTcpSocket>> open(QString host, std::uint16_t port) = 0;
    // Ends the streams it opened and every opening under way; later opens fail.
    virtual void close() = 0;
};

class HttpInstagramTunnel final : public InstagramTunnel {
public:
    // How long the chat host may take to answer an opening.
    static constexpr std::chrono::seconds kOpenTimeout{30};

    // address: the tunnel's route, <chat host>/api/instagram/tunnel/v1.
    HttpInstagramTunnel(QUrl address, AccessTokenSource token, UserIdSource userId,
                        std::chrono::milliseconds openTimeout = kOpenTimeout);
    ~HttpInstagramTunnel() override;

    QCoro::Task<std::unique_ptr<QTcpSocket>> open(QString host, std::uint16_t port) override;
    void close() override;
    bool isClosed() const { return closed_; }

    class Opening;

private:
    QUrl address_;
    AccessTokenSource token_;
    UserIdSource userId_;
    std::chrono::milliseconds openTimeout_;
    bool closed_ = false;
    std::vector<std::weak_ptr<Opening>> openings_;
    std::vector<QPointer<QTcpSocket>> opened_;
    TaskScope tasks_;
};

} // namespace tolm
