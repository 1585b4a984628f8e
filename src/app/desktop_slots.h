#pragma once
// The desktop shell's slots that the composition root fills: the window and
// the tray icon. The menu-bar tray comes with the desktop shell; until then
// the slot holds NoAppTray.

#include "base/registry/registry.h"

#include <QCoroTask>

#include <memory>

namespace tolm {

class DesktopWindow;

class AppTray {
public:
    virtual ~AppTray() = default;
    // Takes the icon away (before the app quits).
    virtual QCoro::Task<void> remove() = 0;
};

class NoAppTray final : public AppTray {
public:
    QCoro::Task<void> remove() override { co_return; }
};

// NoDesktopWindow by default.
extern const Provider<std::shared_ptr<DesktopWindow>> desktopWindowProvider;
extern const Provider<std::shared_ptr<AppTray>> appTrayProvider;

} // namespace tolm
