#include "data/bridges/bridge_status.h"

#include "base/completion.h"
#include "base/json_read.h"
#include "base/pause.h"
#include "data/bridges/bridge_errors.h"
#include "data/bridges/bridge_http.h"

#include <QCoroTimer>

#include <algorithm>
#include <chrono>

namespace tolm {

// One request in flight and the callers waiting for its end.
struct BridgeController::Shared {
    Completion<void> done;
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

BridgeController::~BridgeController() = default;

void BridgeController::build() {
    ++generation_;
    pending_.reset();
    view_ = BridgeView{};
    lastConnected_.reset();
    connectionWatch_ = connected_.listen([this](const bool& now) {
        const bool cameBack = now && lastConnected_ == false;
        lastConnected_ = now;
        if (cameBack) tasks_.spawn(refresh());
    });
    tasks_.spawn(refreshSoon());
}

QCoro::Task<void> BridgeController::refreshSoon() {
    // On the next turn: not from inside the constructor or a feed's delivery.
    co_await tasks_.run(pauseFor(std::chrono::milliseconds(0)));
    co_await refresh();
}

QCoro::Task<void> BridgeController::refresh() {
    std::shared_ptr<Shared> shared = pending_;
    if (!shared) {
        shared = std::make_shared<Shared>();
        pending_ = shared;
        tasks_.spawn(ask(shared));
    }
    auto wait = shared->done.wait();
    co_await std::move(wait);
}

QCoro::Task<void> BridgeController::ask(std::shared_ptr<Shared> shared) {
    const int asked = generation_;
    BridgeView next;
    std::exception_ptr failure;
    try {
        auto request = tasks_.run(request_());
        BridgeStatus status = co_await std::move(request);
        next.status = std::move(status);
    } catch (const TaskCancelled&) {
        // The controller went: its callers stop waiting instead of hanging.
        shared->done.fail(std::current_exception());
        throw;
    } catch (const ChatException& e) {
        next.error = e.error();
    } catch (...) {
        failure = std::current_exception();
    }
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

// ---- the whoami route

namespace tolm {

namespace {

bool allDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// Number order for digit ids (leading zeros aside), text order otherwise.
bool loginBefore(const BridgeLogin& a, const BridgeLogin& b) {
    if (allDigits(a.id) && allDigits(b.id)) {
        QString x = a.id, y = b.id;
        while (x.size() > 1 && x.startsWith(QLatin1Char('0'))) x.remove(0, 1);
        while (y.size() > 1 && y.startsWith(QLatin1Char('0'))) y.remove(0, 1);
        if (x.size() != y.size()) return x.size() < y.size();
        if (x != y) return x < y;
    }
    return a.id < b.id;
}

} // namespace

BridgeLoginState loginStateOf(const nlohmann::json& state) {
    using S = BridgeLoginState;
    if (!state.is_object()) return S::connected;
    const QString error = json::text(state, "error").value_or(QString());
    if (error == QLatin1String("wa-phone-offline")) return S::phoneOffline;
    for (const char* confirm : {"ig-challenge-required", "fb-checkpoint-required", "ig-consent-required"})
        if (error == QLatin1String(confirm)) return S::confirm;
    for (const char* ended : {"ig-account-suspended", "meta-not-logged-in", "meta-redirected-to-login",
                              "meta-cookie-removed"})
        if (error == QLatin1String(ended)) return S::ended;
    const QString event = json::text(state, "state_event").value_or(QString());
    if (event == QLatin1String("CONNECTED") || event == QLatin1String("BACKFILLING")) return S::connected;
    if (event == QLatin1String("TRANSIENT_DISCONNECT") || event == QLatin1String("BRIDGE_UNREACHABLE")) return S::offline;
    if (event == QLatin1String("BAD_CREDENTIALS") || event == QLatin1String("LOGGED_OUT")) return S::ended;
    if (event == QLatin1String("UNKNOWN_ERROR")) return S::error;
    return S::connecting;
}

BridgeStatus bridgeStatusOf(const nlohmann::json& answer) {
    BridgeStatus status;
    status.reachable = true;
    status.loginsUnread = true;
    if (!answer.is_object()) return status;
    status.doublePuppet = json::boolean(answer, "vantor_double_puppet").value_or(false);
    status.exportAvailable = json::boolean(answer, "vantor_export").value_or(false);
    const auto* logins = json::member(answer, "logins");
    if (!logins || !logins->is_array()) return status;
    status.loginsUnread = false;
    for (const auto& entry : *logins) {
        auto id = entry.is_object() ? json::text(entry, "id") : std::nullopt;
        if (!id || id->isEmpty()) {
            status.loginsUnread = true;
            continue;
        }
        BridgeLogin login;
        login.id = *id;
        login.name = json::text(entry, "name").value_or(QString());
        if (const auto* profile = json::member(entry, "profile"); profile && profile->is_object()) {
            if (login.name.isEmpty()) login.name = json::text(*profile, "name").value_or(QString());
            login.phone = json::text(*profile, "phone").value_or(QString());
            login.username = json::text(*profile, "username").value_or(QString());
            if (auto avatar = json::text(*profile, "avatar"); avatar && avatar->startsWith(QLatin1String("mxc://")))
                login.avatar = *avatar;
        }
        const auto* state = json::member(entry, "state");
        login.state = loginStateOf(state ? *state : nlohmann::json());
        status.logins.push_back(std::move(login));
    }
    std::stable_sort(status.logins.begin(), status.logins.end(), loginBefore);
    return status;
}

QCoro::Task<BridgeStatus> askWhoami(const BridgeHttp& http, const RefusalTable& refusals) {
    nlohmann::json answer;
    std::optional<BridgeRefused> refused;
    try {
        auto sent = http.send("GET", {QStringLiteral("whoami")});
        answer = co_await std::move(sent);
    } catch (const BridgeRefused& e) {
        refused = e;
    }
    if (!refused) co_return bridgeStatusOf(answer);
    const int code = refused->status;
    if (code == 404 || (code == 403 && refused->errcode == QLatin1String("M_FORBIDDEN"))) co_return BridgeStatus{};
    throwRefusal(*refused, refusals, http.name());
}

} // namespace tolm
