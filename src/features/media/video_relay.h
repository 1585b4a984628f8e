#pragma once
// A loopback relay for players that cannot send request headers: the
// player asks an unguessable 127.0.0.1 address, and the relay asks the real
// address with the stream's headers (the bearer token) and the player's
// Range, passing status, ranges and bytes back as they come. Only https
// addresses, or plain http to a loopback host (the demo's), are relayed, and
// redirects are never followed, so a token goes nowhere else.
//
// It serves on a thread of its own. Each lease is valid while its handle
// lives; a head must arrive whole
// within kHeadDeadline and be at most kHeadLimit bytes; at most
// kMaxConnections connections are served at once.

#include <QString>
#include <QUrl>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>

namespace tolm {

class VideoRelay {
public:
    static constexpr std::chrono::seconds kHeadDeadline{10};
    static constexpr std::size_t kHeadLimit = 16 * 1024;
    static constexpr std::size_t kMaxConnections = 16;
    // Bytes held for a slow player before the upstream is left waiting.
    static constexpr qint64 kBuffered = 1 << 20;

    // The relay of this thread's event loop, listening on first use.
    static VideoRelay& shared();
    VideoRelay();
    ~VideoRelay();
    VideoRelay(const VideoRelay&) = delete;
    VideoRelay& operator=(const VideoRelay&) = delete;

    class Lease {
    public:
        Lease(std::shared_ptr<VideoRelay*> relay, QString secret, QUrl local);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        const QUrl& local() const { return local_; }

    private:
        std::shared_ptr<VideoRelay*> relay_;
        QString secret_;
        QUrl local_;
    };

    // A loopback address for target; none for an address it does not relay
    // or when no loopback port can be bound.
    std::unique_ptr<Lease> lease(const QUrl& target, std::map<QString, QString> headers);
    // Whether target may be relayed with headers.
    static bool relays(const QUrl& target);

    struct Hub;

private:
    std::unique_ptr<Hub> hub_;
    std::shared_ptr<VideoRelay*> self_;
};

} // namespace tolm
