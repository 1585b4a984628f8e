#pragma once
// Client of the Instagram bridge's provisioning API (/api/instagram/v3 on the
// chat host): who the bridge knows the user as, and linking an account with
// the session cookies of a web login (bridge_login_routes.h). Refusals by
// the Instagram table; a client without an address cannot ask at all.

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

class InstagramBridgeClient final : public BridgeClient {
public:
    static constexpr std::chrono::seconds kTimeout{75};

    InstagramBridgeClient(AccessTokenSource token, UserIdSource userId, std::shared_ptr<mx::HttpClient> http = nullptr,
                          QUrl base = {}, std::chrono::milliseconds timeout = kTimeout);

    // GET whoami; 404, or 403 M_FORBIDDEN: the empty status.
    QCoro::Task<BridgeStatus> status();
    // login/start/instagram; loginId: an ended login taken up again.
    QCoro::Task<InstagramStep> start(std::optional<QString> loginId, LoginTokenSource tokens);
    // The cookies the step names (and that have a value) with the web
    // view's user agent; the cookies are secrets and never logged.
    QCoro::Task<InstagramStep> submit(InstagramStep step, InstagramSession session);
    QCoro::Task<void> cancel(InstagramStep step);
    QCoro::Task<void> disconnect(QString loginId);
    QCoro::Task<void> ensureBridgeDevice(LoginTokenSource tokens);

    // Asks the bridge to fetch the media of a message it brought over
    // without it (an unresolved reel): POST vantor/resolve_media
    // {"room_id", "event_id"}. It ends when the bridge took the request;
    // the media comes later as an edit of the message. A bridge without the
    // route is instagramUnavailable, never an expired login.
    QCoro::Task<void> resolveMedia(QString roomId, QString eventId);

private:
    void checkOpen() const;

    BridgeHttp http_;
    BridgeLoginRoutes logins_;
};

} // namespace tolm
