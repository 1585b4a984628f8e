/*
 * Drives the native window through a window manager, a display list and a method channel, and
 * turns the manager's events into the app's streams. start() fills in missing parts, builds a
 * MacDesktopWindow and places it. From then on events arrive in onWindowEvent(), while commands go
 * straight to the manager or through invokeChannel(). Closing is only a request after start(), so
 * quit() is the path that ends the window: it runs the quit hook under a time limit, lifts the
 * close prevention and destroys the window. Gate joins the hook's end and the timer into one
 * wake-up.
 */
#include "features/window/desktop_window.h"

#include "base/clock.h"
#include "features/window/tray_icon.h"
#include "widgets/theme/desktop_metrics.h"

#include <QCoreApplication>
#include <QImage>
#include <QVariantMap>

#include <coroutine>

namespace tolm {

const Provider<std::shared_ptr<DesktopWindow>> desktopWindowProvider(
    QStringLiteral("desktopWindowProvider"),
    [](Ref&) -> std::shared_ptr<DesktopWindow> { return std::make_shared<NoDesktopWindow>(); });

QString dockBadgeLabel(const WindowBadge& badge) {
    return badge.count > 0 ? QString::number(badge.count) : QString();
}

DesktopWindowPlatform DesktopWindowPlatform::fromHost(const Host& host) {
    DesktopWindowPlatform p;
    if (host.plugins) {
        p.windowManager = host.plugins->find<WindowManager>();
        p.displays = host.plugins->find<Displays>();
    }
    // An absent plugin becomes a do-nothing object, so later code can call the manager and the
    // displays without null checks. The channel stays a plain pointer that may be null, which
    // invokeChannel() checks. It is not owned here, so it has to outlive the window.
    if (!p.windowManager) p.windowManager = std::make_shared<NoWindowManager>();
    if (!p.displays) p.displays = std::make_shared<NoDisplays>();
    p.channel = host.windowChannel;
    p.clock = SystemClock::shared();
    return p;
}

namespace {

// Opens once, from whichever comes first: the quit hook's end or its time
// limit. The waiting coroutine resumes from the event loop, never from inside
// the timer or the hook that opened the gate.
struct Gate {
    bool open = false;
    std::coroutine_handle<> waiter;
    std::unique_ptr<TimerHandle> timer;

    // The first call sets open and later ones return, so the waiter is resumed once. Queuing also
    // covers a hook that finishes before quit() has suspended: the lambda runs later, when the
    // waiter has been stored.
    static void release(const std::shared_ptr<Gate>& gate) {
        if (gate->open) return;
        gate->open = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [gate] {
            // The handle is cleared before it is resumed, because the resumed quit() may run to
            // its end and free its frame, which would leave a dangling handle in the gate.
            if (auto h = std::exchange(gate->waiter, {})) h.resume();
        }, Qt::QueuedConnection);
    }
};

struct GateAwaiter {
    std::shared_ptr<Gate> gate;
    // Suspends even when the gate is already open, since the queued lambda is still to come and
    // resumes the handle stored below.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept { gate->waiter = h; }
    void await_resume() const noexcept {}
};

// Takes the task by value, so this coroutine's frame keeps it alive on its own. The gate is held
// weakly: once quit() is through and the gate is gone, a late end of the hook does nothing.
QCoro::Task<void> awaitHook(QCoro::Task<void> hook, std::weak_ptr<Gate> weak) {
    try {
        co_await hook;
    } catch (...) {
        // A failing hook must not keep the window alive.
    }
    if (auto gate = weak.lock()) Gate::release(gate);
}

} // namespace

WindowManagerDesktopWindow::WindowManagerDesktopWindow(DesktopWindowPlatform platform, bool maximizeOnFirstShow)
    : platform_(std::move(platform)), maximizeOnFirstShow_(maximizeOnFirstShow) {
    // A caller may pass a platform with gaps. They are filled before the manager's events are
    // listened to, as that already needs a manager.
    if (!platform_.windowManager) platform_.windowManager = std::make_shared<NoWindowManager>();
    if (!platform_.displays) platform_.displays = std::make_shared<NoDisplays>();
    if (!platform_.clock) platform_.clock = SystemClock::shared();
    windowEvents_ = platform_.windowManager->events().listen([this](WindowEvent e) { onWindowEvent(e); });
}

WindowManagerDesktopWindow::~WindowManagerDesktopWindow() = default;

QCoro::Task<std::shared_ptr<WindowManagerDesktopWindow>> WindowManagerDesktopWindow::start(
    DesktopWindowPlatform platform, std::optional<QRectF> savedBounds, bool maximized) {
    // The manager is used before the constructor gets a chance to fill this gap. The reference
    // taken next stays valid after the move below, because the window then shares ownership of the
    // same manager.
    if (!platform.windowManager) platform.windowManager = std::make_shared<NoWindowManager>();
    auto& wm = *platform.windowManager;
    wm.ensureInitialized();
    std::shared_ptr<WindowManagerDesktopWindow> window =
        std::make_shared<MacDesktopWindow>(std::move(platform), maximized);
    wm.setPreventClose(true);
    wm.setMinimumSize(kDesktopMetrics.windowMinimum);
    // Bounds saved on a display that is no longer there fail onAScreen(), and the window opens
    // centred at the default size instead of out of reach.
    if (savedBounds && window->onAScreen(*savedBounds)) {
        wm.setBounds(*savedBounds);
    } else {
        wm.setSize(kDesktopMetrics.windowDefault);
        wm.center();
    }
    co_return window;
}

// The overlap is judged for each display alone, not summed: a window with 60 pixels of its width
// on each of two displays fails. A failing display query counts as off screen, which sends start()
// to the default placement.
bool WindowManagerDesktopWindow::onAScreen(const QRectF& rect) const {
    try {
        for (const auto& display : platform_.displays->list()) {
            const QRectF meet = display.visibleRect().intersected(rect);
            if (meet.width() >= 100 && meet.height() >= 50) return true;
        }
    } catch (...) {
    }
    return false;
}

void WindowManagerDesktopWindow::onWindowEvent(WindowEvent event) {
    switch (event) {
    case WindowEvent::close:
        // Without a host to decide (the start failed, or none is made),
        // closing quits: a hidden window would leave no way back.
        if (closeRequests_.hasListeners()) closeRequests_.emit(CloseRequest{});
        else tasks_.spawn(quit());
        break;
    case WindowEvent::focus:
        focusChanges_.emit(true);
        break;
    case WindowEvent::blur:
        focusChanges_.emit(false);
        break;
    case WindowEvent::moved:
    case WindowEvent::resized:
    case WindowEvent::maximize:
    case WindowEvent::unmaximize:
        reportBounds();
        break;
    }
}

void WindowManagerDesktopWindow::reportBounds() {
    QRectF frame;
    try {
        frame = windowManager().bounds();
    } catch (...) {
        // A failed read sends nothing, so listeners are not handed the empty frame above.
        return;
    }
    boundsChanges_.emit(frame);
}

// A null channel and a channel without this method end in the same exception. It derives from
// std::runtime_error, so the std::exception handlers in MacDesktopWindow catch it together with
// other failures.
QVariant WindowManagerDesktopWindow::invokeChannel(const QString& method, const QVariant& arguments) {
    if (!platform_.channel) throw MissingChannelHandler(method);
    ChannelReply reply = platform_.channel->invoke(method, arguments);
    if (!reply.implemented) throw MissingChannelHandler(method);
    return reply.value;
}

void WindowManagerDesktopWindow::bringToFront() { invokeChannel(QStringLiteral("activate")); }

QCoro::Task<void> WindowManagerDesktopWindow::show() {
    bringToFront();
    if (maximizeOnFirstShow_) {
        // Cleared first, so a later show() does not maximize again.
        maximizeOnFirstShow_ = false;
        windowManager().maximize();
    }
    co_return;
}

// QCoro tasks start at the call and nothing here suspends, so the work is done when the caller
// receives the task. Of this class's operations only quit() can really wait.
QCoro::Task<void> WindowManagerDesktopWindow::hide() {
    windowManager().hide();
    co_return;
}

QCoro::Task<void> WindowManagerDesktopWindow::minimize() {
    windowManager().minimize();
    co_return;
}

QCoro::Task<void> WindowManagerDesktopWindow::quit() {
    bool waitForHook = false;
    // The hook's wrapper and the timer hold the gate weakly, so this frame keeps it alive during
    // the wait. Without a hook nothing suspends and the window is destroyed at once.
    auto gate = std::make_shared<Gate>();
    if (quitHook_) {
        try {
            QCoro::Task<void> hook = quitHook_();
            waitForHook = true;
            std::weak_ptr<Gate> weak = gate;
            gate->timer = platform_.clock->startTimer(kQuitHookLimit, [weak] {
                if (auto g = weak.lock()) Gate::release(g);
            });
            // Runs on by itself; when the limit passes first it is abandoned.
            awaitHook(std::move(hook), gate);
        } catch (...) {
            // Reached when calling the hook itself throws, as opposed to its task failing later;
            // quitting then goes on without a wait.
            waitForHook = false;
        }
    }
    if (waitForHook) {
        // Named first: GCC 12 destroys what a temporary in a co_await expression holds twice.
        GateAwaiter awaiter{gate};
        co_await awaiter;
    }
    gate->timer.reset();
    // start() turned closing into a request, which is undone before the window goes. With a hook
    // that needs 3 s, this point is reached after about 1 s.
    windowManager().setPreventClose(false);
    windowManager().destroy();
}

QCoro::Task<bool> WindowManagerDesktopWindow::isVisible() { co_return windowManager().isVisible(); }

QCoro::Task<bool> WindowManagerDesktopWindow::isMaximized() { co_return windowManager().isMaximized(); }

QCoro::Task<QRectF> WindowManagerDesktopWindow::bounds() { co_return windowManager().bounds(); }

QCoro::Task<void> WindowManagerDesktopWindow::setBounds(QRectF rect) {
    windowManager().setBounds(rect);
    co_return;
}

QCoro::Task<std::optional<QRectF>> WindowManagerDesktopWindow::workArea() {
    try {
        const QRectF frame = windowManager().bounds();
        const auto displays = platform_.displays->list();
        std::optional<QRectF> best;
        // Starting below 0 lets a display with no overlap win too: for a window off every display
        // the first one listed is returned. Ties also keep the earlier display. A 1000 x 800 frame
        // with 700 pixels of its width on one display and 300 on the next compares 560000 with
        // 240000. An empty list gives none.
        double bestArea = -1;
        for (const auto& display : displays) {
            const QRectF visible = display.visibleRect();
            const QRectF meet = visible.intersected(frame);
            const double area = meet.isEmpty() ? 0 : meet.width() * meet.height();
            if (area > bestArea) {
                bestArea = area;
                best = visible;
            }
        }
        co_return best;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> WindowManagerDesktopWindow::setTitle(QString title) {
    windowManager().setTitle(title);
    co_return;
}

QCoro::Task<void> WindowManagerDesktopWindow::setMinimumSize(QSizeF size) {
    windowManager().setMinimumSize(size);
    co_return;
}

QCoro::Task<void> WindowManagerDesktopWindow::setDark(bool dark) {
    invokeChannel(QStringLiteral("darkFrame"), dark);
    co_return;
}

QCoro::Task<void> WindowManagerDesktopWindow::setBadge(WindowBadge badge, QString tooltip) {
    // The size is asked for once and kept; an empty answer counts as 16.
    if (!smallIconSize_) {
        const QVariant answer = invokeChannel(QStringLiteral("smallIconSize"));
        smallIconSize_ = answer.isValid() && !answer.isNull() ? answer.toInt() : 16;
    }
    const int size = *smallIconSize_;
    QVariantMap arguments;
    if (badge.count > 0) {
        arguments.insert(QStringLiteral("overlay"), counterLayerPng(badge, size));
        arguments.insert(QStringLiteral("icon"), iconWithSmallCounterPng(appLogo(), badge, size));
        arguments.insert(QStringLiteral("text"), tooltip);
    } else {
        // Clearing sends the same three keys with empty values, so the receiver gets one argument
        // shape either way.
        arguments.insert(QStringLiteral("overlay"), QVariant());
        arguments.insert(QStringLiteral("icon"), QVariant());
        arguments.insert(QStringLiteral("text"), QString());
    }
    invokeChannel(QStringLiteral("badge"), arguments);
    co_return;
}

const QImage& WindowManagerDesktopWindow::appLogo() {
    if (!appLogo_) {
        QImage logo(QStringLiteral(":/assets/icon.png"));
        // A null image would stay null when scaled, so a transparent one takes its place and the
        // counter can still be drawn over it.
        if (logo.isNull()) {
            logo = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
            logo.fill(Qt::transparent);
        }
        appLogo_ = std::make_shared<QImage>(logo.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return *appLogo_;
}

QCoro::Task<void> WindowManagerDesktopWindow::flash() {
    invokeChannel(QStringLiteral("flash"));
    co_return;
}

// The window channel of this host program: "badge" and "flash" only.

void MacDesktopWindow::bringToFront() { windowManager().show(); }

QCoro::Task<void> MacDesktopWindow::setDark(bool dark) {
    windowManager().setBrightness(dark ? WindowBrightness::dark : WindowBrightness::light);
    co_return;
}

QCoro::Task<void> MacDesktopWindow::setBadge(WindowBadge badge, QString) {
    // Unlike the tray texts the count is not shortened: 1234 stays "1234". A count of 0 sends an
    // empty label down the same path.
    const QString label = dockBadgeLabel(badge);
    try {
        invokeChannel(QStringLiteral("badge"), QVariantMap{{QStringLiteral("label"), label}});
    } catch (const std::exception&) {
        // No handler or a platform failure: the window manager shows the label.
        windowManager().setBadgeLabel(label);
    }
    co_return;
}

QCoro::Task<void> MacDesktopWindow::flash() {
    // With no handler the flash is silently dropped, whereas the base class lets the exception
    // reach the caller.
    try {
        invokeChannel(QStringLiteral("flash"));
    } catch (const std::exception&) {
    }
    co_return;
}

} // namespace tolm
