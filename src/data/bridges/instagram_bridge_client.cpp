#include "data/bridges/instagram_bridge_client.h"

namespace tolm {

InstagramBridgeClient::InstagramBridgeClient(AccessTokenSource token, UserIdSource userId,
                                     std::shared_ptr<mx::HttpClient> http, QUrl base,
                                     std::chrono::milliseconds timeout)
    : BridgeClient(token, userId),
      http_(QStringLiteral("instagram"), std::move(base), token, userId, ChatError::instagramUnavailable, timeout,
            std::move(http)) {}

QCoro::Task<BridgeStatus> InstagramBridgeClient::status() {
    if (isClosed()) throw ChatException(ChatError::network, QStringLiteral("instagram: closed"));
    auto asked = askWhoami(http_, ChatError::instagramNotAllowed, ChatError::instagramUnavailable);
    co_return co_await std::move(asked);
}

} // namespace tolm
