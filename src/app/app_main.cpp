// The app library's entry: the error log, the window, the run watch, then the
// composition root, whose root view goes into the host's window.

#include "app/app_main.h"

#include "app/composition_root.h"
#include "app/matrix_back_end.h"
#include "app/root_view.h"
#include "base/async_errors.h"
#include "base/pause.h"
#include "data/chat_service_core.h"
#include "data/deployment.h"
#include "data/host_settings.h"
#include "data/preference_stores.h"
#include "features/auth/sign_in.h"
#include "features/desktop/desktop_fonts.h"
#include "features/window/desktop_window.h"
#include "features/diagnostics/run_watch.h"
#include "features/media/media_slots.h"
#include "platform/app_links.h"
#include "platform/app_places.h"
#include "platform/error_log.h"
#include "platform/tray_facility.h"
#include "widgets/theme/app_fonts.h"

#include <QLayout>
#include <QLocale>
#include <QMainWindow>
#include <QTimer>
#include <QVBoxLayout>

namespace tolm {
namespace {

std::shared_ptr<ErrorLog>& errorLogSlot() {
    static std::shared_ptr<ErrorLog> log = std::make_shared<ErrorLog>(std::nullopt);
    return log;
}

std::shared_ptr<DesktopWindow>& desktopWindowSlot() {
    static std::shared_ptr<DesktopWindow> window;
    return window;
}

// Puts the root view into the host's window in place of whatever was there.
void setRootView(QWidget* window, std::unique_ptr<QWidget> view) {
    if (!window) return;  // no window: the view has nowhere to go
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        main->setCentralWidget(view.release());
        return;
    }
    QLayout* layout = window->layout();
    if (!layout) {
        layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(view.release());
}

// The window stays hidden after an automatic start at login when the user
// asked to start minimised into the tray, and there is a tray to start in.
bool staysHidden(const QStringList& arguments, const AppSettings& settings, const TrayFacility* tray) {
    return arguments.contains(QStringLiteral("--autostart")) && settings.startMinimized && settings.trayIcon && tray &&
           tray->available();
}

} // namespace

std::shared_ptr<ErrorLog> processErrorLog() { return errorLogSlot(); }
std::shared_ptr<DesktopWindow> processDesktopWindow() { return desktopWindowSlot(); }

QCoro::Task<std::shared_ptr<ErrorLog>> openErrorLog() { co_return ErrorLog::inFolder(AppPlaces::supportFolder()); }

QCoro::Task<void> appMain(QStringList arguments, Host host) {
    AppMainOptions options;
    options.startRunWatch = startRunWatch;
    co_await runApp(std::move(arguments), host, std::move(options));
}

QCoro::Task<void> runApp(QStringList arguments, Host host, AppMainOptions options) {
    // The error log first, so that whatever fails after it is noted.
    auto log = co_await openErrorLog();
    errorLogSlot() = log;
    log->install();

    // The hosts of this run, before anything reads them. A setting that is
    // not valid is noted and the build's value stays.
    {
        QStringList problems;
        std::optional<QByteArray> file;
        if (const auto folder = AppPlaces::configFolder()) file = readHostsFile(*folder, problems);
        HostSettingsRead read = readHostSettings(builtHosts(), file, QProcessEnvironment::systemEnvironment());
        problems += read.problems;
        setActiveHosts(std::move(read.hosts));
        for (const QString& problem : problems) log->note(problem, QString(), QStringLiteral("hosts"));
    }

    // Stalled send queues are noted too (the chat service is given the hook).
    auto noteStall = [log](std::exception_ptr error, const QString& stack) {
        log->note(error, stack, QStringLiteral("send queue"));
    };

    // The video backend and the desktop fonts, before any screen measures
    // text. A font that cannot be read is noted; the app goes on with the
    // system's fonts.
    registerVideoBackend({{QStringLiteral("platforms"), QStringList{QStringLiteral("windows"), QStringLiteral("macos")}}});
    try {
        co_await loadDesktopFonts();
    } catch (...) {
        log->note(std::current_exception(), QString(), QStringLiteral("start-up"));
    }

    // The window, at the place it had when the last run ended.
    const AppSettings saved = (co_await SharedPrefsSettingsStore::open(options.preferences))->initial();
    // The run's language before the first window, so nothing is built in another.
    applyAppLocale(localeForSetting(saved, QLocale::system().uiLanguages()));
    std::optional<QRectF> rect;
    bool maximized = false;
    if (saved.windowBounds) {
        const WindowBounds& b = *saved.windowBounds;
        rect = QRectF(QPointF(b.left, b.top), QPointF(b.left + b.width, b.top + b.height));
        maximized = b.maximized;
    }
    std::shared_ptr<WindowManagerDesktopWindow> window =
        co_await WindowManagerDesktopWindow::start(DesktopWindowPlatform::fromHost(host), rect, maximized);
    desktopWindowSlot() = window;  // kept for the whole run

    // The run watch, so that a run that ends without its clean-exit mark is
    // known next time; every orderly quit writes the mark.
    std::shared_ptr<RunWatch> runWatch;
    if (auto support = AppPlaces::supportFolder(); support && options.startRunWatch)
        runWatch = co_await options.startRunWatch(*support);
    if (runWatch && window) window->setQuitHook([runWatch] { return runWatch->ending(); });

    // The composition root makes the stores and services; its view goes into
    // the window.
    StartEnvironment environment{log, window, runWatch, options.preferences};
    if (host.plugins) environment.trayFacility = host.plugins->find<TrayFacility>();
    const std::shared_ptr<TrayFacility> environmentTray = environment.trayFacility;
    environment.chatBackEnd = options.chatBackEnd ? options.chatBackEnd : matrixBackEnd;
    environment.sendQueueStalled = std::move(noteStall);
    // Sign-in callbacks arrive as app links of the host.
    if (host.plugins) setProcessAppLinks(host.plugins->find<AppLinks>());
    CompositionRoot root(std::move(environment));
    // Named, not inline: GCC 12 destroys a capturing lambda written inside a
    // co_await expression twice, which released the log's last reference early.
    auto noteStartUpFailure = [log](std::exception_ptr error, const QString& stack) {
        log->note(error, stack, QStringLiteral("start-up"));
    };
    auto view = co_await root.startUp(noteStartUpFailure);
    setRootView(host.window, std::move(view));

    // The window shows once the view is laid out, so its first frame is
    // whole, unless it starts hidden.
    if (window) {
        const AppSettings settings = (co_await SharedPrefsSettingsStore::open(options.preferences))->initial();
        if (!staysHidden(arguments, settings, environmentTray.get())) {
            // The layout runs on the next turn of the event loop.
            co_await pauseFor(std::chrono::milliseconds(0));
            try {
                co_await window->show();
            } catch (...) {
                // The view is in place; a window that failed to show is only noted.
                reportUncaughtError(std::current_exception());
            }
        }
    }
    // The font families are scanned on a pool thread once the first frame is
    // on its way, never before it: the scan is slow.
    QTimer::singleShot(0, [] { warmAppFontsInBackground(); });
}

} // namespace tolm
