/*
 * Links an account by pairing code, passing each request through the shared login routes and
 * turning their JSON answers into steps. The step from start goes into submitPhone, and the step
 * that gives goes into waitForCode until a further one comes back; cancel gives that login up.
 * Each operation first checks that the client is still open, then awaits the route's task.
 */
#include "data/bridges/whatsapp_bridge_client.h"

#include "data/bridges/login_steps.h"

namespace tolm {

// http_ must stay declared before logins_, because logins_ is built from it.
WhatsAppBridgeClient::WhatsAppBridgeClient(AccessTokenSource token, UserIdSource userId,
                                           std::shared_ptr<mx::HttpClient> http, QUrl base,
                                           std::chrono::milliseconds timeout)
    : BridgeClient(token, userId),
      http_(QStringLiteral("whatsapp"), std::move(base), token, userId, ChatError::whatsappUnavailable, timeout,
            std::move(http)),
      logins_(http_, refusals::whatsapp, refusals::whatsapp) {}

// Called inside coroutines, so the exception is kept in the returned task and reaches whoever
// awaits it.
void WhatsAppBridgeClient::checkOpen() const {
    if (isClosed()) throw ChatException(ChatError::network, QStringLiteral("whatsapp: closed"));
}

QCoro::Task<BridgeStatus> WhatsAppBridgeClient::status() {
    checkOpen();
    auto asked = logins_.status();
    co_return co_await std::move(asked);
}

QCoro::Task<WhatsAppStep> WhatsAppBridgeClient::start(std::optional<QString> reconnectId, LoginTokenSource tokens) {
    checkOpen();
    auto asked = logins_.start(QStringLiteral("phone"), std::move(reconnectId), std::move(tokens));
    co_return whatsappStepOf(co_await std::move(asked));
}

QCoro::Task<WhatsAppStep> WhatsAppBridgeClient::submitPhone(WhatsAppStep step, QString phone) {
    checkOpen();
    // The step's own ids go along with the number; toStdString gives UTF-8, which nlohmann::json
    // needs to write the text out.
    auto asked = logins_.step(step.loginId, step.stepId, QStringLiteral("user_input"), step.txnId,
                              nlohmann::json{{"phone_number", phone.toStdString()}});
    co_return whatsappStepOf(co_await std::move(asked));
}

QCoro::Task<std::optional<WhatsAppStep>> WhatsAppBridgeClient::waitForCode(WhatsAppStep step) {
    checkOpen();
    auto asked = logins_.stepOrHold(step.loginId, step.stepId, QStringLiteral("display_and_wait"), step.txnId,
                                    nlohmann::json::object());
    const std::optional<nlohmann::json> answer = co_await std::move(asked);
    // None is not a failure: the caller still holds its step and can wait again with the same ids.
    if (!answer) co_return std::nullopt;
    co_return whatsappStepOf(*answer);
}

QCoro::Task<void> WhatsAppBridgeClient::cancel(WhatsAppStep step) {
    checkOpen();
    // Only the login id is used, so a step from any stage of the login will do.
    auto asked = logins_.cancel(step.loginId, ChatError::whatsappLoginExpired);
    co_await std::move(asked);
}

QCoro::Task<void> WhatsAppBridgeClient::disconnect(QString loginId) {
    checkOpen();
    auto asked = logins_.logout(std::move(loginId));
    co_await std::move(asked);
}

QCoro::Task<void> WhatsAppBridgeClient::ensureBridgeDevice(LoginTokenSource tokens) {
    checkOpen();
    auto asked = logins_.ensureDevice(std::move(tokens));
    co_await std::move(asked);
}

} // namespace tolm
