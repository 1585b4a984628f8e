#include "features/updates/update_installer.h"

namespace tolm {

const Provider<std::shared_ptr<UpdateInstaller>> updateInstallerProvider(
    QStringLiteral("updateInstallerProvider"),
    [](Ref&) -> std::shared_ptr<UpdateInstaller> { return std::make_shared<PhoneUpdateInstaller>(); });

} // namespace tolm
