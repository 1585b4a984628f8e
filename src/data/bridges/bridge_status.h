#pragma once
// What each bridge last reported about the user (reachable, logged-in
// accounts), kept by one controller per network. The controller asks again
// when it is made, after every change of the login state and whenever the
// connection comes back; one request runs at a time.

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/bridge_logins.h"
#include "data/chat_exception.h"

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class BridgeHttp;

// The whoami answer of a bridge: "logins", each with a text "id" (entries
// without one are skipped) and a "name" (else its "profile"'s "name", else
// ""). Ids are sorted in number order when both are digits, else as text,
// so login "9" stays before "10". Any answer makes it reachable; one that
// is not an object has no logins.
BridgeStatus bridgeStatusOf(const nlohmann::json& answer);

// GET whoami under the bridge's base, the same route on all three bridges.
// 404, or 403 M_FORBIDDEN: the empty status (the user has no logins there).
// Other refusals: 401 signInRejected, 403 notAllowed, 429 rateLimited, 500
// and above the bridge's unavailable kind, else unknown; each with the text
// "<bridge>: HTTP <status> <errcode>".
QCoro::Task<BridgeStatus> askWhoami(const BridgeHttp& http, ChatError notAllowed, ChatError unavailable);

// The last status, and the kind of the last failed refresh; both none at first.
struct BridgeView {
    std::optional<BridgeStatus> status;
    std::optional<ChatError> error;
};

class BridgeController {
public:
    using StatusRequest = std::function<QCoro::Task<BridgeStatus>()>;

    // loggedIn and connected are watched while the controller lives.
    BridgeController(StatusRequest request, Feed<bool>& loggedIn, Feed<bool>& connected);
    ~BridgeController();
    BridgeController(const BridgeController&) = delete;
    BridgeController& operator=(const BridgeController&) = delete;

    // The state: told every refresh's outcome, even an equal one.
    EventStream<BridgeView>& changes() { return changes_; }
    const BridgeView& view() const { return view_; }
    int generation() const { return generation_; }

    // Asks the bridge unless a request is in flight, whose end every caller
    // then shares. A ChatException keeps the status and notes its kind; any
    // other failure reaches the caller and leaves the state as it was.
    QCoro::Task<void> refresh();

private:
    struct Shared;
    void build();
    QCoro::Task<void> ask(std::shared_ptr<Shared> shared);
    QCoro::Task<void> refreshSoon();

    StatusRequest request_;
    Feed<bool>& connected_;
    BridgeView view_;
    EventStream<BridgeView> changes_;
    int generation_ = 0;
    std::optional<bool> lastLoggedIn_;
    std::optional<bool> lastConnected_;
    std::shared_ptr<Shared> pending_;
    Subscription loginWatch_;
    Subscription connectionWatch_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
