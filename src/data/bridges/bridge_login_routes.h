#pragma once
// The provisioning routes every bridge's login goes through, the same on
// the three bridges: who-am-I, login/start/<flow>, login/step/<login>/<step>/
// <kind>, login/cancel/<login>, logout/<login> and vantor/double_puppet.
// The answers are the bridge's JSON; each client reads its own steps
// (login_steps.h). Refusals leave as ChatException by the bridge's table.

#include "data/bridge_logins.h"
#include "data/bridges/bridge_errors.h"
#include "data/bridges/bridge_http.h"

#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace tolm {

// A fresh Matrix login token of the user, for the bridge to make its device
// with: the token is a secret and is never logged or shown. It fails with a
// ChatException (rateLimited when the server is busy) or anything else.
using LoginTokenSource = std::function<QCoro::Task<QString>()>;

class BridgeLoginRoutes {
public:
    BridgeLoginRoutes(const BridgeHttp& http, const RefusalTable& whoami, const RefusalTable& refusals)
        : http_(http), whoami_(whoami), refusals_(refusals) {}

    QCoro::Task<BridgeStatus> status() const;
    // Asks who-am-I first and makes the bridge's device when the bridge does
    // not act on one yet; then POST login/start/<flow> (login_id: the
    // reconnected login). When the bridge answers that it needs the device
    // (VANTOR.DOUBLE_PUPPET_REQUIRED) the device is made once more and the
    // start asked again; a second such answer fails with the unavailable
    // kind, "<bridge>: no bridge device after making one".
    QCoro::Task<nlohmann::json> start(QString flow, std::optional<QString> reconnectId, LoginTokenSource tokens) const;
    // POST login/step/<login>/<step>/<kind> with the step's txn_id.
    QCoro::Task<nlohmann::json> step(QString loginId, QString stepId, QString kind, QString txnId,
                                     nlohmann::json body, BridgeRequestOptions options = {}) const;
    // The same for a step the bridge holds open while it waits for the user
    // elsewhere: none when it answers 503 or 504 without an errcode, or the
    // request runs out of time ("<bridge>: timeout").
    QCoro::Task<std::optional<nlohmann::json>> stepOrHold(QString loginId, QString stepId, QString kind,
                                                          QString txnId, nlohmann::json body) const;
    // POST login/cancel/<login>; a refusal of kind expired is no failure.
    QCoro::Task<void> cancel(QString loginId, ChatError expired) const;
    // POST logout/<login>.
    QCoro::Task<void> logout(QString loginId) const;
    // POST vantor/double_puppet {"login_token"} with a fresh token; a token
    // the bridge refuses (VANTOR.BAD_LOGIN_TOKEN) is replaced once, then the
    // unavailable kind, "<bridge>: the bridge refused the login token twice".
    // The token's own failures: rateLimited passes, anything else is the
    // unavailable kind; so is a bridge without the route.
    QCoro::Task<void> ensureDevice(LoginTokenSource tokens) const;

private:
    QCoro::Task<nlohmann::json> post(QStringList segments, QUrlQuery query, nlohmann::json body,
                                     BridgeRequestOptions options = {}) const;
    QCoro::Task<QString> freshToken(const LoginTokenSource& tokens) const;

    const BridgeHttp& http_;
    const RefusalTable& whoami_;
    const RefusalTable& refusals_;
};

} // namespace tolm
