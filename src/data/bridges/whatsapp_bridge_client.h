#pragma once
// Client of the WhatsApp bridge's provisioning API (/api/whatsapp/v3 on the
// chat host): who the bridge knows the user as, and linking an account by
// pairing code (bridge_login_routes.h). Refusals by the WhatsApp table; a
// client without an address cannot ask at all.

#include "data/bridge_logins.h"
#include "data/bridges/bridge_http.h"
#include "data/bridges/bridge_login_routes.h"
#include "data/bridges/bridge_status.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace tolm {

class WhatsAppBridgeClient final : public BridgeClient {
public:
    static constexpr std::chrono::seconds kTimeout{75};

    WhatsAppBridgeClient(AccessTokenSource token, UserIdSource userId, std::shared_ptr<mx::HttpClient> http = nullptr,
                         QUrl base = {}, std::chrono::milliseconds timeout = kTimeout);

    // GET whoami; 404, or 403 M_FORBIDDEN: the empty status.
    QCoro::Task<BridgeStatus> status();
    // login/start/phone; reconnectId: an ended login taken up again.
    QCoro::Task<WhatsAppStep> start(std::optional<QString> reconnectId, LoginTokenSource tokens);
    // {"phone_number"} to the phone step.
    QCoro::Task<WhatsAppStep> submitPhone(WhatsAppStep step, QString phone);
    // Waits on the code step until the code was entered on the phone; none
    // when the bridge is still waiting (503 or 504 without an errcode, or the
    // request's own time-out).
    QCoro::Task<std::optional<WhatsAppStep>> waitForCode(WhatsAppStep step);
    QCoro::Task<void> cancel(WhatsAppStep step);
    QCoro::Task<void> disconnect(QString loginId);
    QCoro::Task<void> ensureBridgeDevice(LoginTokenSource tokens);

private:
    void checkOpen() const;

    BridgeHttp http_;
    BridgeLoginRoutes logins_;
};

} // namespace tolm
