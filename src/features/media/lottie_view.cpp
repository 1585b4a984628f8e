/*
 * Shows one animation, moving it by a clock timer while it holds a budget place. The composition
 * comes from the library at once or through a later callback; a paint clears away_ and calls
 * tryToMove, which takes a place and starts the timer, and tick picks the frame for the next
 * paint. stop undoes what tryToMove set up, so each place taken is given back once.
 */
#include "features/media/lottie_view.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tolm {

LottieView::LottieView(LottieLibrary& library, AnimationBudget& budget, std::shared_ptr<Clock> clock, QByteArray bytes,
                       QSize size, bool loops, bool plays, QWidget* parent)
    : QWidget(parent), library_(library), budget_(budget), clock_(std::move(clock)), bytes_(std::move(bytes)),
      size_(size), loops_(loops), plays_(plays) {
    setObjectName(QStringLiteral("lottie"));
    setFixedSize(size_);
    library_.hold(bytes_);
    // Even a composition found here does not move yet: away_ starts true, and the first paint
    // clears it.
    composition_ = library_.ready(bytes_);
    if (!composition_ && !library_.known(bytes_)) {
        // The library answers later; the view may be gone by then.
        const CancelToken token = tasks_.token();
        library_.load(
            bytes_, [token] { return !token.cancelled(); },
            [this, token](LottieRef composition) {
                if (token.cancelled() || !composition)
                    return;
                composition_ = std::move(composition);
                update();
                tryToMove();
            });
    }
}

LottieView::~LottieView() {
    stop();
    library_.letGo(bytes_);
}

double LottieView::rate() const {
    if (!composition_)
        return kSmallRate;
    // A 200 pixel view plays a 24 fps file at 24 and a 120 fps file at 60; a 100 pixel view plays
    // both at 30.
    if (std::min(size_.width(), size_.height()) < 120 || composition_->frameRate() <= 0)
        return kSmallRate;
    return std::min(composition_->frameRate(), 60.0);
}

void LottieView::setPlays(bool plays) {
    plays_ = plays;
    if (plays)
        tryToMove();
    else
        stop();
}

void LottieView::tryToMove() {
    if (!composition_ || !plays_ || away_ || playing_ || finished_)
        return;
    if (!budget_.take(composition_.get())) {
        if (!waiting_) {
            waiting_ = true;
            // The signal reaches every waiting view. Those that find the place taken again stay
            // connected, and waiting_ prevents a second connection.
            budgetWatch_ = connect(&budget_, &AnimationBudget::placeFreed, this, [this] {
                if (!playing_)
                    tryToMove();
            });
        }
        return;
    }
    if (waiting_) {
        waiting_ = false;
        disconnect(budgetWatch_);
    }
    playing_ = true;
    ticksSincePaint_ = 0;
    // Time counts from here, so a view that comes back starts again at frame 0.
    started_ = clock_->now();
    // At 60 fps, 16.67 ms rounds to 17.
    const auto interval = std::chrono::milliseconds(std::max(1, int(std::lround(1000 / rate()))));
    timer_ = clock_->startTimer(interval, [this] { tick(); }, true);
}

void LottieView::stop() {
    if (waiting_) {
        waiting_ = false;
        disconnect(budgetWatch_);
    }
    timer_.reset();
    if (playing_) {
        playing_ = false;
        budget_.give(composition_.get());
    }
}

void LottieView::tick() {
    if (!playing_ || !composition_)
        return;
    const double elapsed = double(started_.msecsTo(clock_->now())) / 1000;
    // The frame follows elapsed time, not the number of ticks, so late ticks skip frames instead
    // of slowing the motion: 0.5 s at 30 fps is frame 15. When looping, the number keeps growing
    // and renderInto wraps it.
    int next = int(elapsed * rate());
    if (!loops_ && next >= composition_->frameCount() - 1) {
        next = composition_->frameCount() - 1;
        finished_ = true;
    }
    frame_ = next;
    // Not painted for a while: off screen; the place goes to a visible view.
    if (++ticksSincePaint_ > kAwayFrames || finished_) {
        away_ = true;
        stop();
        return;
    }
    update();
}

void LottieView::paintEvent(QPaintEvent*) {
    ticksSincePaint_ = 0;
    if (away_ && !finished_) {
        away_ = false;
        tryToMove();
    }
    if (!composition_)
        return;
    const qreal ratio = devicePixelRatioF();
    // The cache is in device pixels: 64 logical pixels at ratio 1.5 make 96.
    const QSize pixels = (QSizeF(size_) * ratio).toSize();
    if (cache_.size() != pixels) {
        cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        cachedFrame_ = -1;
    }
    // Repaints of an unchanged frame reuse the cached picture.
    if (cachedFrame_ != frame_) {
        cache_.fill(Qt::transparent);
        composition_->renderInto(frame_, cache_);
        cachedFrame_ = frame_;
    }
    QPainter p(this);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size_)), cache_);
}

void LottieView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Set so that the next paint after showing takes a place again.
    away_ = true;
    stop();
}

} // namespace tolm
