#include "data/bridges/instagram_bridge_client.h"

#include "data/bridges/bridge_errors.h"
#include "data/bridges/login_steps.h"

namespace tolm {

namespace {
// resolve_media: a missing route or a message the bridge does not know is
// no reason to log in again.
const RefusalTable kResolveMedia{
    "instagram media",
    {
        {.missing = MissingRoute::unrecognised, .kind = ChatError::instagramUnavailable},
        {.from = 404, .to = 404, .kind = ChatError::unknown},
    },
    &refusals::instagram,
};
} // namespace

InstagramBridgeClient::InstagramBridgeClient(AccessTokenSource token, UserIdSource userId,
                                             std::shared_ptr<mx::HttpClient> http, QUrl base,
                                             std::chrono::milliseconds timeout)
    : BridgeClient(token, userId),
      http_(QStringLiteral("instagram"), std::move(base), token, userId, ChatError::instagramUnavailable, timeout,
            std::move(http)),
      logins_(http_, refusals::instagram, refusals::instagram) {}

void InstagramBridgeClient::checkOpen() const {
    if (isClosed()) throw ChatException(ChatError::network, QStringLiteral("instagram: closed"));
}

QCoro::Task<BridgeStatus> InstagramBridgeClient::status() {
    checkOpen();
    auto asked = logins_.status();
    co_return co_await std::move(asked);
}

QCoro::Task<InstagramStep> InstagramBridgeClient::start(std::optional<QString> loginId, LoginTokenSource tokens) {
    checkOpen();
    auto asked = logins_.start(QStringLiteral("instagram"), std::move(loginId), std::move(tokens));
    co_return instagramStepOf(co_await std::move(asked));
}

QCoro::Task<InstagramStep> InstagramBridgeClient::submit(InstagramStep step, InstagramSession session) {
    checkOpen();
    nlohmann::json body = nlohmann::json::object();
    for (const QString& field : step.fieldIds)
        if (auto it = session.cookies.find(field); it != session.cookies.end() && !it->second.isEmpty())
            body[field.toStdString()] = it->second.toStdString();
    // A header line holds no line breaks, whatever the web view reported.
    QByteArray agent = session.userAgent.toUtf8();
    agent.removeIf([](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    BridgeRequestOptions options;
    if (!agent.isEmpty()) options.headers.push_back({"User-Agent", std::move(agent)});
    auto asked = logins_.step(step.loginId, step.stepId, QStringLiteral("cookies"), step.txnId, std::move(body),
                              std::move(options));
    co_return instagramStepOf(co_await std::move(asked));
}

QCoro::Task<void> InstagramBridgeClient::cancel(InstagramStep step) {
    checkOpen();
    auto asked = logins_.cancel(step.loginId, ChatError::instagramLoginExpired);
    co_await std::move(asked);
}

QCoro::Task<void> InstagramBridgeClient::disconnect(QString loginId) {
    checkOpen();
    auto asked = logins_.logout(std::move(loginId));
    co_await std::move(asked);
}

QCoro::Task<void> InstagramBridgeClient::ensureBridgeDevice(LoginTokenSource tokens) {
    checkOpen();
    auto asked = logins_.ensureDevice(std::move(tokens));
    co_await std::move(asked);
}

QCoro::Task<void> InstagramBridgeClient::resolveMedia(QString roomId, QString eventId) {
    checkOpen();
    if (!http_.reachable()) throw ChatException(ChatError::instagramUnavailable, QStringLiteral("instagram: no bridge"));
    std::optional<BridgeRefused> refused;
    try {
        auto sent = http_.send("POST", {QStringLiteral("vantor"), QStringLiteral("resolve_media")}, {},
                               nlohmann::json{{"room_id", roomId.toStdString()}, {"event_id", eventId.toStdString()}});
        co_await std::move(sent);
    } catch (const BridgeRefused& e) {
        refused = e;
    }
    if (refused) throwRefusal(*refused, kResolveMedia, http_.name());
}

} // namespace tolm
