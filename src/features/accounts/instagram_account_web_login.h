#pragma once
// The web login the Instagram account page asks for a session: it shows
// Instagram's own sign-in page and completes with the session cookies and
// the browser's user agent, or with none when the user closed it. The
// provider holds none until an implementation is bound; the page then
// offers no Connect button.

#include "base/registry/registry.h"
#include "data/bridge_logins.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class QWidget;

namespace tolm {

class InstagramWebLogin {
public:
    virtual ~InstagramWebLogin() = default;
    // context: the page that asks (the web login opens over its window).
    virtual QCoro::Task<std::optional<InstagramSession>> signIn(QWidget* context, InstagramStep step,
                                                                InstagramProxy& proxy) = 0;
};

extern const Provider<std::shared_ptr<InstagramWebLogin>> instagramWebLoginProvider;

} // namespace tolm
