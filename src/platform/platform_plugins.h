#pragma once
// The platform facilities the host program registers before the app starts,
// in the fixed order the app library expects. Each one is looked up by its
// interface type (PlatformPlugins::find); a missing one means "do nothing".

#include "base/host.h"

#include <memory>

namespace tolm {

class AppLinks;
class Displays;
class TrayFacility;
class WindowManager;

// The facilities the host program made. A facility left empty is not
// registered.
struct DesktopFacilities {
    std::shared_ptr<AppLinks> appLinks;
    std::shared_ptr<Displays> displays;
    std::shared_ptr<TrayFacility> tray;
    std::shared_ptr<WindowManager> windowManager;
};

// Registers the facilities in order, each under its implementation's name.
void registerPlatformPlugins(PlatformPlugins& plugins, const DesktopFacilities& facilities);

} // namespace tolm
