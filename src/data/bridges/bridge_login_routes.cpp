/*
 * Carries a login through a bridge's provisioning routes and turns refusals into the ChatException
 * their table gives. start asks status, has ensureDevice make the bridge's device when it is
 * missing, with a token from freshToken, and opens the flow; step or stepOrHold carry it on, and
 * cancel or logout end it. Nothing is remembered between calls: the login and step ids come from
 * the caller. The HTTP client and both tables are held by reference and must outlive this object
 * and its running tasks.
 */
#include "data/bridges/bridge_login_routes.h"

#include "base/task_scope.h"
#include "data/bridges/bridge_status.h"

namespace tolm {

namespace {

// These two errcodes can lead to another attempt, so they are tested before the refusal table is
// asked.
const QLatin1String kDeviceRequired("VANTOR.DOUBLE_PUPPET_REQUIRED");
const QLatin1String kBadLoginToken("VANTOR.BAD_LOGIN_TOKEN");

} // namespace

// Only a BridgeRefused is translated here; a ChatException from the request itself, such as a
// time-out or a missing session, passes unchanged.
QCoro::Task<nlohmann::json> BridgeLoginRoutes::post(QStringList segments, QUrlQuery query, nlohmann::json body,
                                                    BridgeRequestOptions options) const {
    std::optional<BridgeRefused> refused;
    try {
        auto sent = http_.send("POST", std::move(segments), std::move(query), std::move(body), std::move(options));
        nlohmann::json answer = co_await std::move(sent);
        co_return answer;
    } catch (const BridgeRefused& e) {
        refused = e;
    }
    throwRefusal(*refused, refusals_, http_.name());
}

QCoro::Task<BridgeStatus> BridgeLoginRoutes::status() const {
    auto asked = askWhoami(http_, whoami_);
    co_return co_await std::move(asked);
}

QCoro::Task<nlohmann::json> BridgeLoginRoutes::start(QString flow, std::optional<QString> reconnectId,
                                                     LoginTokenSource tokens) const {
    auto asked = status();
    const BridgeStatus known = co_await std::move(asked);
    if (!known.doublePuppet) {
        auto made = ensureDevice(tokens);
        co_await std::move(made);
    }
    QUrlQuery query;
    if (reconnectId && !reconnectId->isEmpty()) query.addQueryItem(QStringLiteral("login_id"), *reconnectId);
    // The loop needs no bound, as the second pass always returns or throws. Attempt 0 refused for
    // want of a device makes one and goes round; attempt 1 refused the same way throws. flow and
    // query are passed as copies because the second pass needs them again.
    for (int attempt = 0;; ++attempt) {
        std::optional<BridgeRefused> refused;
        try {
            auto sent = http_.send("POST", {QStringLiteral("login"), QStringLiteral("start"), flow}, query,
                                   nlohmann::json::object());
            nlohmann::json answer = co_await std::move(sent);
            co_return answer;
        } catch (const BridgeRefused& e) {
            // The refusal is carried out of the handler because C++ allows no co_await inside a
            // catch block, and making the device below needs one.
            refused = e;
        }
        if (refused->errcode != kDeviceRequired) throwRefusal(*refused, refusals_, http_.name());
        if (attempt > 0)
            throw ChatException(http_.unavailable(), http_.name() + QStringLiteral(": no bridge device after making one"));
        auto made = ensureDevice(tokens);
        co_await std::move(made);
    }
}

QCoro::Task<nlohmann::json> BridgeLoginRoutes::step(QString loginId, QString stepId, QString kind, QString txnId,
                                                    nlohmann::json body, BridgeRequestOptions options) const {
    QUrlQuery query;
    // An empty txnId leaves the key out altogether instead of sending "txn_id=".
    if (!txnId.isEmpty()) query.addQueryItem(QStringLiteral("txn_id"), txnId);
    auto sent = post({QStringLiteral("login"), QStringLiteral("step"), loginId, stepId, kind}, std::move(query),
                     std::move(body), std::move(options));
    co_return co_await std::move(sent);
}

QCoro::Task<std::optional<nlohmann::json>> BridgeLoginRoutes::stepOrHold(QString loginId, QString stepId,
                                                                         QString kind, QString txnId,
                                                                         nlohmann::json body) const {
    QUrlQuery query;
    if (!txnId.isEmpty()) query.addQueryItem(QStringLiteral("txn_id"), txnId);
    // This does not go through post, which would already have turned the refusal into a
    // ChatException and lost the status and errcode tested below.
    std::optional<BridgeRefused> refused;
    try {
        auto sent = http_.send("POST", {QStringLiteral("login"), QStringLiteral("step"), loginId, stepId, kind},
                               std::move(query), std::move(body));
        nlohmann::json answer = co_await std::move(sent);
        co_return answer;
    } catch (const BridgeRefused& e) {
        refused = e;
    } catch (const ChatException& e) {
        // The kind alone is not enough, since other failures share the unavailable kind; the text
        // must match too.
        const bool timedOut = e.error() == http_.unavailable() &&
                              e.message() == std::optional<QString>(http_.name() + QStringLiteral(": timeout"));
        if (!timedOut) throw;
        co_return std::nullopt;
    }
    // A 504 without an errcode means the step is still held, while a 503 with one goes on to the
    // table.
    if ((refused->status == 503 || refused->status == 504) && refused->errcode.isEmpty()) co_return std::nullopt;
    throwRefusal(*refused, refusals_, http_.name());
}

QCoro::Task<void> BridgeLoginRoutes::cancel(QString loginId, ChatError expired) const {
    std::optional<BridgeRefused> refused;
    try {
        auto sent = http_.send("POST", {QStringLiteral("login"), QStringLiteral("cancel"), loginId}, {},
                               nlohmann::json::object());
        co_await std::move(sent);
        co_return;
    } catch (const BridgeRefused& e) {
        refused = e;
    }
    // Compared by kind after the table has read the refusal, so cancelling a login that has
    // already expired succeeds whatever errcode the bridge uses for it.
    if (refusalKind(*refused, refusals_) == expired) co_return;
    throwRefusal(*refused, refusals_, http_.name());
}

// Unlike cancel, this reports every refusal, also one for a login that is already gone.
QCoro::Task<void> BridgeLoginRoutes::logout(QString loginId) const {
    auto sent = post({QStringLiteral("logout"), loginId}, {}, nlohmann::json::object());
    co_await std::move(sent);
}

QCoro::Task<QString> BridgeLoginRoutes::freshToken(const LoginTokenSource& tokens) const {
    const QString noToken = http_.name() + QStringLiteral(": no login token");
    if (!tokens) throw ChatException(http_.unavailable(), noToken);
    std::optional<ChatException> busy;
    try {
        auto asked = tokens();
        QString token = co_await std::move(asked);
        // This throw lands in the ChatException handler below and comes out with the same kind and
        // text.
        if (token.isEmpty()) throw ChatException(http_.unavailable(), noToken);
        co_return token;
    } catch (const TaskCancelled&) {
        // Has to stand before the general handlers, or a cancelled task would be reported as an
        // unavailable bridge.
        throw;
    } catch (const ChatException& e) {
        if (e.error() != ChatError::rateLimited) throw ChatException(http_.unavailable(), noToken);
        busy = e;
    } catch (...) {
        throw ChatException(http_.unavailable(), noToken);
    }
    throw *busy;
}

// tokens is taken by value so that it lives in this coroutine's frame while freshToken, which only
// refers to it, is waiting. Each pass draws a new token: a first one refused as bad is replaced,
// and a second refusal of that sort leaves the loop for the final throw.
QCoro::Task<void> BridgeLoginRoutes::ensureDevice(LoginTokenSource tokens) const {
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto fresh = freshToken(tokens);
        const QString token = co_await std::move(fresh);
        std::optional<BridgeRefused> refused;
        try {
            auto sent = http_.send("POST", {QStringLiteral("vantor"), QStringLiteral("double_puppet")}, {},
                                   nlohmann::json{{"login_token", token.toStdString()}});
            co_await std::move(sent);
            co_return;
        } catch (const BridgeRefused& e) {
            refused = e;
        }
        // A bridge without the route cannot make the device: no expired login.
        if (isMissingRoute(*refused))
            throw ChatException(http_.unavailable(), refusalText(*refused, http_.name()));
        if (refused->errcode != kBadLoginToken) throwRefusal(*refused, refusals_, http_.name());
    }
    throw ChatException(http_.unavailable(), http_.name() + QStringLiteral(": the bridge refused the login token twice"));
}

} // namespace tolm
