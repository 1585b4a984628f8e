#pragma once
// The platform's window manager: the one native main window that the host
// program owns, and the list of displays it can lie on. The desktop window of
// the app drives the window only through these interfaces.

#include "base/feed.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace tolm {

// What happened to the window, as the window manager reports it.
enum class WindowEvent { close, focus, blur, moved, resized, maximize, unmaximize };

enum class WindowBrightness { light, dark };

// The native main window. Calls run synchronously on the UI thread; a query
// that cannot be answered throws. The defaults do nothing, so a build without
// a window can use this class as it is.
class WindowManager {
public:
    virtual ~WindowManager() = default;

    // Events of the window (close only arrives while closing is prevented).
    EventStream<WindowEvent>& events() { return events_; }

    virtual void ensureInitialized() {}
    // When on, the close button reports a close event instead of closing.
    virtual void setPreventClose(bool) {}
    virtual bool isPreventClose() const { return false; }

    // Restores a minimized window, shows it, brings it to the front and gives it focus.
    virtual void show() {}
    virtual void hide() {}
    virtual void minimize() {}
    virtual void maximize() {}
    virtual bool isVisible() const { return false; }
    virtual bool isMaximized() const { return false; }

    // The frame in screen coordinates (logical pixels).
    virtual QRectF bounds() const { return {}; }
    virtual void setBounds(const QRectF&) {}
    virtual void setSize(const QSizeF&) {}
    // Centres the window on the display that holds it.
    virtual void center() {}
    virtual void setMinimumSize(const QSizeF&) {}
    virtual void setTitle(const QString&) {}
    virtual void setBrightness(WindowBrightness) {}
    // The unread label on the app's launcher icon; empty clears it.
    virtual void setBadgeLabel(const QString&) {}
    // Lifts prevent-close and destroys the window; the host program ends then.
    virtual void destroy() {}

protected:
    EventStream<WindowEvent> events_;
};

// The harmless default for builds without a window.
class NoWindowManager final : public WindowManager {};

// One display. visiblePosition / visibleSize describe the part not taken by
// panels and docks; either may be unknown.
struct DisplayInfo {
    QRectF frame;
    std::optional<QPointF> visiblePosition;
    std::optional<QSizeF> visibleSize;

    // The visible rectangle: the visible position (or the origin when unknown)
    // with the visible size (or the full size when unknown).
    QRectF visibleRect() const {
        return QRectF(visiblePosition.value_or(QPointF(0, 0)), visibleSize.value_or(frame.size()));
    }
    bool operator==(const DisplayInfo&) const = default;
};

// The displays attached to the machine, in the system's order. Throws when
// the list cannot be read.
class Displays {
public:
    virtual ~Displays() = default;
    virtual std::vector<DisplayInfo> list() const = 0;
};

class NoDisplays final : public Displays {
public:
    std::vector<DisplayInfo> list() const override { return {}; }
};

} // namespace tolm
