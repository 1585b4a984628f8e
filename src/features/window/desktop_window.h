#pragma once
// The desktop window: the one object through which the app drives the native
// main window of the host program (show, hide, bounds, title, badge, quit).

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/host.h"
#include "base/task_scope.h"
#include "platform/window_manager.h"

#include <QCoroTask>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QImage;

namespace tolm {

class Clock;

// The unread count shown on the launcher icon; muted when every counted chat is muted.
struct WindowBadge {
    int count = 0;
    bool muted = false;
    bool operator==(const WindowBadge&) const = default;
};

// The launcher label of a badge: the count in decimal above 0, else empty.
QString dockBadgeLabel(const WindowBadge& badge);

// A close request from the user (close button or the system's close command).
struct CloseRequest {
    bool operator==(const CloseRequest&) const = default;
};

// A window channel call that has no handler on the other side.
class MissingChannelHandler : public std::runtime_error {
public:
    explicit MissingChannelHandler(const QString& method)
        : std::runtime_error("window: no handler for " + method.toStdString()) {}
};

class DesktopWindow {
public:
    virtual ~DesktopWindow() = default;

    virtual EventStream<CloseRequest>& closeRequests() = 0;
    virtual EventStream<bool>& focusChanges() = 0;
    // The frame in screen coordinates after every move, resize, maximise and un-maximise.
    virtual EventStream<QRectF>& boundsChanges() = 0;

    virtual QCoro::Task<void> show() = 0;
    virtual QCoro::Task<void> hide() = 0;
    virtual QCoro::Task<void> minimize() = 0;
    virtual QCoro::Task<void> quit() = 0;
    virtual QCoro::Task<bool> isVisible() = 0;
    virtual QCoro::Task<bool> isMaximized() = 0;
    virtual QCoro::Task<QRectF> bounds() = 0;
    virtual QCoro::Task<void> setBounds(QRectF rect) = 0;
    // The visible area of the display that holds most of the window; none on failure.
    virtual QCoro::Task<std::optional<QRectF>> workArea() = 0;
    virtual QCoro::Task<void> setTitle(QString title) = 0;
    virtual QCoro::Task<void> setMinimumSize(QSizeF size) = 0;
    virtual QCoro::Task<void> setDark(bool dark) = 0;
    // tooltip: the unread-messages text, used only by the other runner's badge shape.
    virtual QCoro::Task<void> setBadge(WindowBadge badge, QString tooltip) = 0;
    virtual QCoro::Task<void> flash() = 0;
};

// The harmless default for builds without a window.
class NoDesktopWindow final : public DesktopWindow {
public:
    EventStream<CloseRequest>& closeRequests() override { return closeRequests_; }
    EventStream<bool>& focusChanges() override { return focusChanges_; }
    EventStream<QRectF>& boundsChanges() override { return boundsChanges_; }
    QCoro::Task<void> show() override { co_return; }
    QCoro::Task<void> hide() override { co_return; }
    QCoro::Task<void> minimize() override { co_return; }
    QCoro::Task<void> quit() override { co_return; }
    QCoro::Task<bool> isVisible() override { co_return false; }
    QCoro::Task<bool> isMaximized() override { co_return false; }
    QCoro::Task<QRectF> bounds() override { co_return QRectF(); }
    QCoro::Task<void> setBounds(QRectF) override { co_return; }
    QCoro::Task<std::optional<QRectF>> workArea() override { co_return std::nullopt; }
    QCoro::Task<void> setTitle(QString) override { co_return; }
    QCoro::Task<void> setMinimumSize(QSizeF) override { co_return; }
    QCoro::Task<void> setDark(bool) override { co_return; }
    QCoro::Task<void> setBadge(WindowBadge, QString) override { co_return; }
    QCoro::Task<void> flash() override { co_return; }

private:
    EventStream<CloseRequest> closeRequests_;
    EventStream<bool> focusChanges_;
    EventStream<QRectF> boundsChanges_;
};

// What the desktop window drives: the window manager, the displays, the
// window channel the host program answers, and the clock of quit's time limit.
struct DesktopWindowPlatform {
    std::shared_ptr<WindowManager> windowManager;
    std::shared_ptr<Displays> displays;
    MethodChannel* channel = nullptr;
    std::shared_ptr<Clock> clock;

    // Takes the facilities the host program registered; missing ones do nothing.
    static DesktopWindowPlatform fromHost(const Host& host);
};

// The desktop window over the window manager. Its own channel calls have the
// shape another desktop host answers ("activate", "darkFrame"); the subclass
// MacDesktopWindow is the one this host program's window channel answers.
class WindowManagerDesktopWindow : public DesktopWindow {
public:
    using QuitHook = std::function<QCoro::Task<void>()>;
    static constexpr std::chrono::milliseconds kQuitHookLimit{1000};

    // Places the window: prevents closing (the close button reports a close
    // request instead), sets the minimum size, restores savedBounds when they
    // lie on a display, else opens at the default size centred. The window
    // stays hidden until show().
    static QCoro::Task<std::shared_ptr<WindowManagerDesktopWindow>> start(
        DesktopWindowPlatform platform, std::optional<QRectF> savedBounds, bool maximized);

    explicit WindowManagerDesktopWindow(DesktopWindowPlatform platform, bool maximizeOnFirstShow);
    ~WindowManagerDesktopWindow() override;

    // Run by quit() before the window goes; waited for at most 1 s.
    void setQuitHook(QuitHook hook) { quitHook_ = std::move(hook); }

    EventStream<CloseRequest>& closeRequests() override { return closeRequests_; }
    EventStream<bool>& focusChanges() override { return focusChanges_; }
    EventStream<QRectF>& boundsChanges() override { return boundsChanges_; }

    QCoro::Task<void> show() override;
    QCoro::Task<void> hide() override;
    QCoro::Task<void> minimize() override;
    QCoro::Task<void> quit() override;
    QCoro::Task<bool> isVisible() override;
    QCoro::Task<bool> isMaximized() override;
    QCoro::Task<QRectF> bounds() override;
    QCoro::Task<void> setBounds(QRectF rect) override;
    QCoro::Task<std::optional<QRectF>> workArea() override;
    QCoro::Task<void> setTitle(QString title) override;
    QCoro::Task<void> setMinimumSize(QSizeF size) override;
    QCoro::Task<void> setDark(bool dark) override;
    QCoro::Task<void> setBadge(WindowBadge badge, QString tooltip) override;
    QCoro::Task<void> flash() override;

    // True when the rectangle meets a display's visible area by at least 100 x 50.
    bool onAScreen(const QRectF& rect) const;

protected:
    // Brings the window to the front (the window channel's "activate" here).
    virtual void bringToFront();
    // Invokes a window channel method; a missing handler throws MissingChannelHandler.
    QVariant invokeChannel(const QString& method, const QVariant& arguments = {});
    WindowManager& windowManager() const { return *platform_.windowManager; }

private:
    void onWindowEvent(WindowEvent event);
    void reportBounds();
    // The app's logo at 64 x 64, decoded once (transparent when the asset is missing).
    const QImage& appLogo();

    DesktopWindowPlatform platform_;
    bool maximizeOnFirstShow_ = false;
    QuitHook quitHook_;
    EventStream<CloseRequest> closeRequests_;
    EventStream<bool> focusChanges_;
    EventStream<QRectF> boundsChanges_;
    Subscription windowEvents_;
    std::optional<int> smallIconSize_;
    std::shared_ptr<QImage> appLogo_;
    TaskScope tasks_;  // a quit asked by the window itself
};

// The window as this host program answers it: show goes through the window
// manager, the badge and flash through the window channel's "badge" and
// "flash", the frame brightness through the window manager.
class MacDesktopWindow final : public WindowManagerDesktopWindow {
public:
    using WindowManagerDesktopWindow::WindowManagerDesktopWindow;

    QCoro::Task<void> setDark(bool dark) override;
    QCoro::Task<void> setBadge(WindowBadge badge, QString tooltip) override;
    QCoro::Task<void> flash() override;

protected:
    void bringToFront() override;
};

// NoDesktopWindow by default; the composition root binds the window the
// entry started.
extern const Provider<std::shared_ptr<DesktopWindow>> desktopWindowProvider;

} // namespace tolm
