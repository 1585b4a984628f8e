/*
 * Supplies NoDesktopWindow and NoAppTray as defaults, so a reader of either provider gets an
 * object rather than null when no override fills the slot.
 */
#include "app/desktop_slots.h"

#include "features/desktop/desktop_window.h"

namespace tolm {

const Provider<std::shared_ptr<DesktopWindow>> desktopWindowProvider(
    QStringLiteral("desktopWindowProvider"),
    [](Ref&) -> std::shared_ptr<DesktopWindow> { return std::make_shared<NoDesktopWindow>(); });

const Provider<std::shared_ptr<AppTray>> appTrayProvider(
    QStringLiteral("appTrayProvider"), [](Ref&) -> std::shared_ptr<AppTray> { return std::make_shared<NoAppTray>(); });

} // namespace tolm
