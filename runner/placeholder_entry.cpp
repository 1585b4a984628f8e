// Stands in for the app's entry until the app library provides it: starts
// the desktop window and shows it, empty.
#include "placeholder_entry.h"

#include "features/desktop/desktop_fonts.h"
#include "features/desktop/desktop_window.h"

#include <QWidget>

namespace tolm {

QCoro::Task<void> placeholderEntry(QStringList, Host host) {
    try {
        co_await loadDesktopFonts();
    } catch (const std::exception& e) {
        qWarning() << e.what();
    }
    static std::shared_ptr<WindowManagerDesktopWindow> window;
    window = co_await WindowManagerDesktopWindow::start(DesktopWindowPlatform::fromHost(host), std::nullopt, false);
    co_await window->show();
}

} // namespace tolm
