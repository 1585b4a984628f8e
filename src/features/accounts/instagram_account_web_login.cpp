#include "features/accounts/instagram_account_web_login.h"

namespace tolm {

const Provider<std::shared_ptr<InstagramWebLogin>> instagramWebLoginProvider(
    QStringLiteral("instagramWebLoginProvider"), [](Ref&) { return std::shared_ptr<InstagramWebLogin>(); });

} // namespace tolm
