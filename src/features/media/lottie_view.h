#pragma once
// One Lottie animation on screen (animated stickers and emoji). It plays only
// while it holds a place of the animation budget and keeps being painted:
// hidden, or not painted for 90 frames (scrolled away), it gives its place
// back; painted again, it takes one again.

#include "base/clock.h"
#include "base/task_scope.h"
#include "features/media/lottie_library.h"

#include <QWidget>

#include <memory>

namespace tolm {

class LottieView : public QWidget {
    Q_OBJECT
public:
    LottieView(LottieLibrary& library, AnimationBudget& budget, std::shared_ptr<Clock> clock, QByteArray bytes,
               QSize size, bool loops, bool plays, QWidget* parent = nullptr);
    ~LottieView() override;

    bool hasComposition() const { return composition_ != nullptr; }
    bool playing() const { return playing_; }
    bool waiting() const { return waiting_; }
    bool finished() const { return finished_; }
    int frame() const { return frame_; }
    void setPlays(bool plays);
    QSize sizeHint() const override { return size_; }

    // Frames without a paint after which a moving view counts as gone.
    static constexpr int kAwayFrames = 90;
    // Small views and tight memory move at this rate.
    static constexpr double kSmallRate = 30;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tryToMove();
    void stop();
    void tick();
    double rate() const;

    LottieLibrary& library_;
    AnimationBudget& budget_;
    std::shared_ptr<Clock> clock_;
    QByteArray bytes_;
    QSize size_;
    bool loops_;
    bool plays_;
    LottieRef composition_;
    bool playing_ = false;
    bool waiting_ = false;
    bool finished_ = false;
    bool away_ = true;
    int frame_ = 0;
    int ticksSincePaint_ = 0;
    QDateTime started_;
    QImage cache_;
    int cachedFrame_ = -1;
    std::unique_ptr<TimerHandle> timer_;
    QMetaObject::Connection budgetWatch_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
