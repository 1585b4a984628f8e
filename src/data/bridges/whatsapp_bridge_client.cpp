#include "data/bridges/whatsapp_bridge_client.h"

namespace tolm {

WhatsAppBridgeClient::WhatsAppBridgeClient(AccessTokenSource token, UserIdSource userId,
                                     std::shared_ptr<mx::HttpClient> http, QUrl base,
                                     std::chrono::milliseconds timeout)
    : BridgeClient(token, userId),
      http_(QStringLiteral("whatsapp"), std::move(base), token, userId, ChatError::whatsappUnavailable, timeout,
            std::move(http)) {}

QCoro::Task<BridgeStatus> WhatsAppBridgeClient::status() {
    if (isClosed()) throw ChatException(ChatError::network, QStringLiteral("whatsapp: closed"));
    auto asked = askWhoami(http_, ChatError::whatsappNotAllowed, ChatError::whatsappUnavailable);
    co_return co_await std::move(asked);
}

} // namespace tolm
