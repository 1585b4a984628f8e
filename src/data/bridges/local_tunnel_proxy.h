#pragma once
// The loopback proxy of a web login: an HTTP CONNECT proxy on 127.0.0.1 that
// carries each connection through the Instagram byte tunnel.
//
// Any local program could reach a loopback port, and the tunnel acts as the
// user on the user's token, so the proxy serves only its web login:
//   - a CONNECT must carry "Proxy-Authorization: Basic" with the per-run
//     credential (user() and password(): random for each proxy, never
//     stored); without it the answer is 407 and the connection closes;
//   - only to a host where viaInstagramTunnel holds and only to port 443;
//     any other request, host or port gets 403 and the connection closes;
//   - it lives as long as the login: close() (also on destruction) ends it.
//
// So that idle sockets cannot take every file descriptor of the process, it
// holds at most kMaxConnections at once (a new one pushes out the oldest that
// has not sent its head yet, else it is refused), a head must come whole
// within kHeadDeadline (else 408 and close), and a relay that carries nothing
// either way for kRelayIdle ends.

#include "data/bridge_logins.h"
#include "data/bridges/instagram_tunnel.h"

#include "base/clock.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

class QTcpServer;

namespace tolm {

class LocalTunnelProxy final : public InstagramProxy {
public:
    // The proxy listening on a free loopback port. When no port can be
    // bound the tunnel is closed and it fails with instagramUnavailable,
    // "instagram: no proxy on the loopback: " and the socket's error.
    // Its deadlines run on clock.
    static std::unique_ptr<LocalTunnelProxy> start(std::unique_ptr<InstagramTunnel> tunnel,
                                                   std::shared_ptr<Clock> clock = SystemClock::shared());
    ~LocalTunnelProxy() override;

    // A browser opens a handful of connections per site it loads.
    static constexpr std::size_t kMaxConnections = 32;
    static constexpr std::chrono::seconds kHeadDeadline{5};
    // Longer than the keep-alive pings of a page's long-lived connections.
    static constexpr std::chrono::seconds kRelayIdle{120};

    std::uint16_t port() const override;
    QString user() const override { return user_; }
    QString password() const override { return password_; }
    // Once: closes the listening socket, ends every connection, then closes
    // the tunnel.
    void close() override;

    // Connections accepted and not yet ended.
    std::size_t connections() const;

    class Hub;

private:
    LocalTunnelProxy(std::unique_ptr<InstagramTunnel> tunnel, std::shared_ptr<Clock> clock);

    QString user_;
    QString password_;
    std::unique_ptr<Hub> hub_;
};

// The proxy of a web login over a new tunnel at address (the tunnel's route
// on the chat host, instagramTunnelAddress), as the network logins'
// instagramProxy answers: fails with instagramUnavailable without an
// address, or as LocalTunnelProxy::start.
std::unique_ptr<InstagramProxy> startInstagramProxy(const QUrl& address, AccessTokenSource token, UserIdSource userId);
// The same as a task, in the form the network logins take a proxy maker.
QCoro::Task<std::unique_ptr<InstagramProxy>> makeInstagramProxy(QUrl address, AccessTokenSource token,
                                                                UserIdSource userId);

} // namespace tolm
