#pragma once
// The app's one long-press gesture: a hold of 400 ms by finger or pen,
// never by mouse, on the widget it watches. It takes the touches of the
// widget (their end must reach it), so the widget gets no mouse events made
// from touches; mouse and pen input pass through unchanged.

#include "base/clock.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace tolm {

class LongPress : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHold{400};

    // Watches target (and accepts touch there). Without onLongPress nothing
    // is watched and the target gets every event as before.
    LongPress(QWidget* target, std::function<void()> onLongPress, std::shared_ptr<Clock> clock,
              bool haptic = false);

    // Asked after a long press when haptic is on; platforms without
    // vibration leave it empty.
    void setHaptic(std::function<void()> vibrate) { vibrate_ = std::move(vibrate); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fire();
    QPointer<QWidget> target_;
    std::function<void()> onLongPress_;
    std::shared_ptr<Clock> clock_;
    bool haptic_;
    std::function<void()> vibrate_;
    std::unique_ptr<TimerHandle> timer_;
};

} // namespace tolm
