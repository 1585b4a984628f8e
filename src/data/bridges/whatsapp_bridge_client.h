#pragma once
// Client of the WhatsApp bridge's provisioning API (/api/whatsapp/v3 on the chat
// host). So far it asks who the bridge knows the user as; a client without
// an address cannot ask at all.

#include "data/bridges/bridge_http.h"
#include "data/bridges/bridge_status.h"

#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace tolm {

class WhatsAppBridgeClient final : public BridgeClient {
public:
    static constexpr std::chrono::seconds kTimeout{75};

    WhatsAppBridgeClient(AccessTokenSource token, UserIdSource userId, std::shared_ptr<mx::HttpClient> http = nullptr,
                  QUrl base = {}, std::chrono::milliseconds timeout = kTimeout);

    // GET whoami; 404, or 403 M_FORBIDDEN: the empty status.
    QCoro::Task<BridgeStatus> status();

private:
    BridgeHttp http_;
};

} // namespace tolm
