/*
 * Turns SIGTERM and SIGINT into a callback run by the event loop. The signal handler writes a byte
 * into a socket pair, a notifier on the other end wakes the loop, and its slot drains the bytes
 * and runs the stored function. Pair and notifier are made once and kept; later registrations swap
 * only the function.
 */
#include "platform/termination.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace tolm {
namespace {

// The handler writes to index 0 and the loop reads from index 1; -1 means not made yet.
int wakeFds[2] = {-1, -1};

void signalled(int) {
    const char byte = 1;
    // Only async-signal-safe work here: the event loop does the rest.
    [[maybe_unused]] auto n = ::write(wakeFds[0], &byte, 1);
}

struct Watch {
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> onRequest;
};

Watch& watch() {
    static Watch w;
    return w;
}

void setHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

bool onTerminationRequest(std::function<void()> onRequest) {
    Watch& w = watch();
    if (!onRequest) {
        setHandler(SIG_DFL);
        w.onRequest = nullptr;
        return true;
    }
    if (wakeFds[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeFds) != 0) return false;
        ::fcntl(wakeFds[0], F_SETFL, O_NONBLOCK);
        ::fcntl(wakeFds[1], F_SETFL, O_NONBLOCK);
        w.notifier = std::make_unique<QSocketNotifier>(wakeFds[1], QSocketNotifier::Read);
        QObject::connect(w.notifier.get(), &QSocketNotifier::activated, [] {
            char buffer[16];
            // Reading until nothing is left relies on the non-blocking end. Signals that arrive
            // close together may lead to a single call.
            while (::read(wakeFds[1], buffer, sizeof buffer) > 0) {
            }
            // The copy keeps the function alive if it replaces or clears the registration while it
            // runs.
            if (auto f = watch().onRequest) f();
        });
    }
    w.onRequest = std::move(onRequest);
    // Installed last, once the sockets and the function it leads to are in place.
    setHandler(signalled);
    return true;
}

} // namespace tolm
