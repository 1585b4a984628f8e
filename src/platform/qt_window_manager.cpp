/*
 * Drives one QWidget through window-manager calls and reports its Qt events back as WindowEvents
 * through an event filter. The widget is held by a QPointer, so it may be deleted elsewhere: show,
 * hide and the state calls then do nothing, while the geometry and title calls go through live()
 * and throw. The filter reads the close veto at the moment of each close, so the flag can change
 * at any time before it. QtDisplays stands apart and keeps no state.
 */
#include "platform/qt_window_manager.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <cmath>
#include <stdexcept>

namespace tolm {

// Turns the window's Qt events into window-manager events.
class QtWindowManager::Filter final : public QObject {
public:
    explicit Filter(QtWindowManager& owner) : owner_(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != owner_.window_) return false;
        switch (event->type()) {
        case QEvent::Close:
            if (owner_.preventClose_) {
                // Returning true keeps the event from the widget, and the ignored event tells Qt
                // that the close was refused. The window stays open and the listener decides what
                // follows.
                event->ignore();
                owner_.events_.emit(WindowEvent::close);
                return true;
            }
            break;
        case QEvent::WindowActivate:
            owner_.events_.emit(WindowEvent::focus);
            break;
        case QEvent::WindowDeactivate:
            owner_.events_.emit(WindowEvent::blur);
            break;
        case QEvent::Move:
            owner_.events_.emit(WindowEvent::moved);
            break;
        case QEvent::Resize:
            owner_.events_.emit(WindowEvent::resized);
            break;
        case QEvent::WindowStateChange: {
            // This event also comes for minimizing and full screen, so the old and new states are
            // compared. Going from maximized to maximized plus minimized keeps the bit and emits
            // nothing.
            const bool was = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized;
            const bool is = owner_.window_->windowState() & Qt::WindowMaximized;
            if (is && !was) owner_.events_.emit(WindowEvent::maximize);
            else if (was && !is) owner_.events_.emit(WindowEvent::unmaximize);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QtWindowManager& owner_;
};

// A null badge is replaced by NoDockBadge, so setBadgeLabel can call it unchecked.
QtWindowManager::QtWindowManager(QWidget* window, std::shared_ptr<DockBadge> badge)
    : window_(window), filter_(std::make_unique<Filter>(*this)),
      badge_(badge ? std::move(badge) : std::make_shared<NoDockBadge>()) {
    if (window_) window_->installEventFilter(filter_.get());
}

QtWindowManager::~QtWindowManager() {
    if (window_) window_->removeEventFilter(filter_.get());
}

QWidget& QtWindowManager::live() const {
    if (!window_) throw std::runtime_error("window: the window is gone");
    return *window_;
}

void QtWindowManager::show() {
    if (!window_) return;
    // Only the minimized bit is cleared, so a window that was maximized before it was minimized
    // comes back maximized.
    if (window_->windowState() & Qt::WindowMinimized)
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void QtWindowManager::hide() {
    if (window_) window_->hide();
}

void QtWindowManager::minimize() {
    if (window_) window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
}

void QtWindowManager::maximize() {
    if (window_) window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

bool QtWindowManager::isVisible() const { return window_ && window_->isVisible(); }

bool QtWindowManager::isMaximized() const { return window_ && window_->isMaximized(); }

QRectF QtWindowManager::bounds() const { return QRectF(live().geometry()); }

void QtWindowManager::setBounds(const QRectF& rect) { live().setGeometry(rect.toRect()); }

void QtWindowManager::setSize(const QSizeF& size) {
    live().resize(static_cast<int>(std::lround(size.width())), static_cast<int>(std::lround(size.height())));
}

void QtWindowManager::center() {
    QWidget& w = live();
    QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The size is kept and only the centre moves, to the middle of the area that panels and docks
    // leave free.
    QRect frame = w.geometry();
    frame.moveCenter(screen->availableGeometry().center());
    w.setGeometry(frame);
}

void QtWindowManager::setMinimumSize(const QSizeF& size) {
    // Rounded up, where setSize rounds to the nearest: a minimum of 400.2 becomes 401 here, so the
    // window cannot shrink below what was asked.
    live().setMinimumSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
}

void QtWindowManager::setTitle(const QString& title) { live().setWindowTitle(title); }

void QtWindowManager::setBadgeLabel(const QString& label) { badge_->setLabel(label); }

void QtWindowManager::destroy() {
    // Must come before close(): with the veto still on, the filter would swallow the close and
    // emit WindowEvent::close instead.
    preventClose_ = false;
    if (!window_) return;
    window_->close();
    // The deletion waits for the event loop, so destroy() may be called from one of the window's
    // own event handlers. The QPointer turns null once it has run.
    window_->deleteLater();
}

std::vector<DisplayInfo> QtDisplays::list() const {
    std::vector<DisplayInfo> out;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect visible = screen->availableGeometry();
        out.push_back({QRectF(screen->geometry()), QPointF(visible.topLeft()), QSizeF(visible.size())});
    }
    return out;
}

} // namespace tolm
