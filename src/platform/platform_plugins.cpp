#include "platform/platform_plugins.h"

#include "platform/app_links.h"
#include "platform/tray_facility.h"
#include "platform/window_manager.h"

namespace tolm {
namespace {

template <class Interface>
void addIfPresent(PlatformPlugins& plugins, const char* name, const std::shared_ptr<Interface>& plugin) {
    if (plugin) plugins.add<Interface>(QString::fromLatin1(name), plugin);
}

} // namespace

// The order is fixed; facilities that do not exist yet keep their place in
// the comments so a new one goes in where it belongs.
void registerPlatformPlugins(PlatformPlugins& plugins, const DesktopFacilities& f) {
    addIfPresent(plugins, "QueuedAppLinks", f.appLinks);  // 1 app links
    // 2 audio player
    // 3 network connectivity
    // 4 file drop
    // 5 file picker
    // 6 file selector
    // 7, 8 cloud push service (none on the desktop)
    // 9 in-app web view
    // 10 local notifications
    // 11 WebRTC
    // 12 video and audio playback engine
    // 13 pasteboard
    // 14 photo library
    // 15 audio recorder
    addIfPresent(plugins, "QtDisplays", f.displays);  // 16 display list
    // 17 preference store
    // 18 SQLite
    addIfPresent(plugins, "QtTrayFacility", f.tray);  // 19 menu-bar tray
    // 20 URL launcher
    // 21 video player
    addIfPresent(plugins, "QtWindowManager", f.windowManager);  // 22 window manager
}

} // namespace tolm
