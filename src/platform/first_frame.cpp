#include "platform/first_frame.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tolm {
namespace {

class FirstPaintFilter final : public QObject {
public:
    FirstPaintFilter(QWidget* window, std::function<void()> done)
        : QObject(window), done_(std::move(done)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Paint && done_) {
            // The paint runs after this filter; report once the frame is out.
            QTimer::singleShot(0, this, [this] {
                auto done = std::exchange(done_, nullptr);
                deleteLater();
                if (done) done();
            });
            parent()->removeEventFilter(this);
        }
        return false;
    }

private:
    std::function<void()> done_;
};

} // namespace

void whenFirstFrameDrawn(QWidget* window, std::function<void()> done) {
    if (!window || !done) return;
    window->installEventFilter(new FirstPaintFilter(window, std::move(done)));
}

} // namespace tolm
