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
struct RefusalTable;

// The whoami answer of a bridge. "logins": each an object with a text "id"
// (entries without one are skipped, and then the list counts as not read), its own "name" (else its "profile"'s
// "name", else ""), the profile's "phone", "username" and "avatar" (an mxc
// address only), and its "state" {"state_event", "error"} read by
// loginStateOf. Ids are sorted in number order when both are digits, else
// as text, so login "9" stays before "10"; the first is the current one.
// "vantor_double_puppet" true: the bridge acts on the user's own device;
// "vantor_export" true: the bridge can export chats. Any answer makes it
// reachable; one that is not an object has nothing else.
BridgeStatus bridgeStatusOf(const nlohmann::json& answer);
// A login's state: its error first (the phone offline, a confirmation the
// network asks for, an ended session), then its state event. A login
// without any state object is connected: the bridge reported nothing amiss.
BridgeLoginState loginStateOf(const nlohmann::json& state);

// GET whoami under the bridge's base, the same route on all three bridges.
// 404, or 403 M_FORBIDDEN: the empty status (the user has no logins there).
// Other refusals by the table (the bridge's who-am-I table).
QCoro::Task<BridgeStatus> askWhoami(const BridgeHttp& http, const RefusalTable& refusals);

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
