// The desktop HTTP client taking an endless answer from a loopback server
// that sends as fast as the connection takes it, until the body cap of a sync
// answer (512 MiB) stops it.
//
// Counters: peak_rss_mb (the most resident memory while the answer came; the
// high-water mark is reset before), base_rss_mb (resident before the
// request), cut (1 when the request failed as "The answer is too large"),
// mb_per_s (body taken per second of wall time).

#include "process_memory.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <QCoroTask>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

using namespace tolm::mx;

namespace {

using tolm::bench::resetPeakRss;
using tolm::bench::statusMb;


// One connection on a thread of its own: a 200 head, then body without end
// until the client goes.
class EndlessServer {
public:
    EndlessServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 1);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~EndlessServer() {
        done_ = true;
        thread_.join();
        ::close(listener_);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/sync").arg(port_)); }

private:
    void serve() {
        pollfd accepting{listener_, POLLIN, 0};
        while (!done_ && ::poll(&accepting, 1, 100) == 0) {
        }
        if (done_) return;
        const int fd = ::accept(listener_, nullptr, nullptr);
        char buf[4096];
        std::string request;
        while (request.find("\r\n\r\n") == std::string::npos) {
            const auto got = ::recv(fd, buf, sizeof buf, 0);
            if (got <= 0) break;
            request.append(buf, std::size_t(got));
        }
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"x\":\"";
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string chunk(1 << 20, 'a');
        while (!done_) {
            pollfd out{fd, POLLOUT, 0};
            const int ready = ::poll(&out, 1, 100);
            if (ready < 0 || (out.revents & (POLLERR | POLLHUP))) break;
            if (ready > 0 && ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0
                && errno != EAGAIN && errno != EWOULDBLOCK)
                break;
        }
        ::close(fd);
    }

    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

QCoro::Task<void> take(QtHttpClient& http, QUrl url, bool& cut, bool& finished) {
    HttpRequest request;
    request.url = std::move(url);
    request.maxBodySize = kMaxSyncBody;
    try {
        co_await http.send(std::move(request));
    } catch (const MatrixException& e) {
        cut = e.message() == QStringLiteral("The answer is too large");
    }
    finished = true;
}

void BM_EndlessBodyToTheSyncCap(benchmark::State& state) {
    double peakMb = 0;
    double baseMb = 0;
    double mbPerS = 0;
    bool allCut = true;
    for (auto _ : state) {
        EndlessServer server;
        QtHttpClient http;
        bool cut = false;
        bool finished = false;
        resetPeakRss();
        baseMb = statusMb("VmRSS");
        QElapsedTimer wall;
        wall.start();
        auto task = take(http, server.url(), cut, finished);
        while (!finished) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        peakMb = std::max(peakMb, statusMb("VmHWM"));
        mbPerS = double(kMaxSyncBody >> 20) / seconds;
        allCut = allCut && cut;
    }
    state.counters["peak_rss_mb"] = peakMb;
    state.counters["base_rss_mb"] = baseMb;
    state.counters["cut"] = allCut ? 1 : 0;
    state.counters["mb_per_s"] = mbPerS;
}

} // namespace

BENCHMARK(BM_EndlessBodyToTheSyncCap)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
