#pragma once
// The update installer slot. The desktop installer (which quits the app once
// an update is under way) comes with the update feature; the default is the
// phone installer, which installs nothing itself.

#include "base/registry/registry.h"

#include <memory>

namespace tolm {

class UpdateInstaller {
public:
    virtual ~UpdateInstaller() = default;
};

class PhoneUpdateInstaller final : public UpdateInstaller {};

extern const Provider<std::shared_ptr<UpdateInstaller>> updateInstallerProvider;

} // namespace tolm
