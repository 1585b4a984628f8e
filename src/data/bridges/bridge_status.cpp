#include "data/bridges/bridge_status.h"

#include "base/async_errors.h"
#include "matrix_client/async.h"

#include <QTimer>

namespace tolm {

// One request in flight and the callers waiting for its end.
struct BridgeController::Shared {
    mx::Completion<void> done;
};

BridgeController::BridgeController(StatusRequest request, Feed<bool>& loggedIn, Feed<bool>& connected)
    : request_(std::move(request)), connected_(connected) {
    build();
    loginWatch_ = loggedIn.listen([this](const bool& now) {
        const bool changed = lastLoggedIn_ && *lastLoggedIn_ != now;
        lastLoggedIn_ = now;
        if (changed) build();
    });
}

BridgeController::~BridgeController() {
    *alive_ = false;
}

void BridgeController::build() {
    ++generation_;
    pending_.reset();
    view_ = BridgeView{};
    lastConnected_.reset();
    connectionWatch_ = connected_.listen([this](const bool& now) {
        const bool cameBack = now && lastConnected_ == false;
        lastConnected_ = now;
        if (cameBack) runDetached(refresh());
    });
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, [this, alive] {
        if (alive.lock()) runDetached(refresh());
    });
}

QCoro::Task<void> BridgeController::refresh() {
    std::shared_ptr<Shared> shared = pending_;
    if (!shared) {
        shared = std::make_shared<Shared>();
        pending_ = shared;
        runDetached(ask(shared));
    }
    auto wait = shared->done.wait();
    co_await std::move(wait);
}

QCoro::Task<void> BridgeController::ask(std::shared_ptr<Shared> shared) {
    const int asked = generation_;
    std::weak_ptr<bool> alive = alive_;
    BridgeView next;
    std::exception_ptr failure;
    try {
        auto request = request_();
        BridgeStatus status = co_await std::move(request);
        next.status = std::move(status);
    } catch (const ChatException& e) {
        next.error = e.error();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive.lock()) co_return;
    if (pending_ == shared) pending_.reset();
    if (failure) {
        shared->done.fail(failure);
        co_return;
    }
    if (!next.status && generation_ == asked) next.status = view_.status;
    if (generation_ == asked) {
        view_ = next;
        changes_.emit(view_);
    }
    shared->done.complete();
}

} // namespace tolm
