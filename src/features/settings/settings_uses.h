#pragma once
// The app settings as a settings page reads, follows and changes them.

#include "base/registry/watched.h"
#include "data/settings.h"

#include <memory>

namespace tolm {

class ProviderContainer;
class SettingsController;

struct AppSettingsUses {
    Watched<AppSettings> settings;
    std::shared_ptr<SettingsController> control;
};

AppSettingsUses appSettingsUses(ProviderContainer& container);

} // namespace tolm
