#include "platform/first_frame.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tolm {
namespace {

// Watches every paint until one lands in the window: a window whose content
// covers it completely never paints itself, only its children.
class FirstPaintFilter final : public QObject {
public:
    FirstPaintFilter(QWidget* window, std::function<void()> done)
        : QObject(window), window_(window), done_(std::move(done)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !done_ || !watched->isWidgetType()) return false;
        if (static_cast<QWidget*>(watched)->window() != window_) return false;
        qApp->removeEventFilter(this);
        // The paint runs after this filter; report once the frame is out.
        QTimer::singleShot(0, this, [this] {
            auto done = std::exchange(done_, nullptr);
            deleteLater();
            if (done) done();
        });
        return false;
    }

private:
    QPointer<QWidget> window_;
    std::function<void()> done_;
};

} // namespace

void whenFirstFrameDrawn(QWidget* window, std::function<void()> done) {
    if (!window || !done || !qApp) return;
    qApp->installEventFilter(new FirstPaintFilter(window, std::move(done)));
}

} // namespace tolm
