/*
 * Turns pointer, wheel and key input into four values, dx_, down_, pan_ and scale_, which the
 * owner paints from. A gesture runs start(), update() and end(); the first movements choose a mode
 * that the rest of the gesture follows. Settling goes through animate(), whose ticks end in
 * landed(). The page index is changed by configure() alone, so a flip is complete once the owner
 * answers onIndex with a new configuration.
 */
#include "features/media/viewer_pager.h"

#include "widgets/animation_ticker.h"
#include "widgets/theme/media_viewer_metrics.h"

#include <algorithm>
#include <cmath>

namespace tolm {
namespace {

double pagerEaseOut(double t) {
    const double u = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - u * u * u;
}

} // namespace

ViewerPager::ViewerPager(AnimationTicker& ticker, Hooks hooks) : ticker_(ticker), hooks_(std::move(hooks)) {}

void ViewerPager::configure(int count, int index, std::function<bool(int)> zoomable,
                            std::function<std::optional<QSizeF>(int)> sizeOf) {
    count_ = std::max(count, 1);
    index_ = std::clamp(index, 0, count_ - 1);
    zoomable_ = std::move(zoomable);
    sizeOf_ = std::move(sizeOf);
}

double ViewerPager::backgroundFactor() const {
    // With a width of 400, f is 100: 30 pixels down gives 0.7, and from about 50 pixels on the
    // floor of 127/255 holds.
    const double f = std::max(size_.width() / 4, 1.0);
    return std::max(1 - std::min(std::abs(down_), f) / f, 127.0 / 255.0);
}

QSizeF viewerShownSize(QSizeF content, QSizeF page) {
    if (content.width() <= page.width() && content.height() <= page.height()) return content;
    return content.scaled(page, Qt::KeepAspectRatio);
}

QPointF ViewerPager::reach(double scale) const {
    QSizeF content = size_;
    if (sizeOf_)
        if (const auto s = sizeOf_(index_); s && s->width() > 0 && s->height() > 0)
            content = viewerShownSize(*s, size_);
    // Content shown 400 by 300 in a 400 by 800 page may, at scale 3, move 400 each way sideways
    // and 50 up or down.
    return {std::max((content.width() * scale - size_.width()) / 2, 0.0),
            std::max((content.height() * scale - size_.height()) / 2, 0.0)};
}

QPointF ViewerPager::held(QPointF offset, double scale) const {
    const QPointF r = reach(scale);
    return {std::clamp(offset.x(), -r.x(), r.x()), std::clamp(offset.y(), -r.y(), r.y())};
}

double ViewerPager::sideways(double m) const {
    // Pulling past the first or last page moves the strip by a third of the finger's way.
    const double a = dx_ + m;
    if (a > 0 && index_ < 1) return m / 3;
    if (a >= 0) return m;
    return index_ >= count_ - 1 ? m / 3 : m;
}

void ViewerPager::zoomAt(QPointF point, double next) {
    QPointF p = point - QPointF(size_.width() / 2, size_.height() / 2);
    const QPointF q = p - pan_;
    // Keeps the point under the fingers in place: 100 right of the centre, going from scale 1 to
    // 3, pan becomes 100 - 300 = -200, and 100 * 3 - 200 is 100 again.
    p = p - q * (next / scale_);
    scale_ = next;
    pan_ = next > 1 ? held(p, next) : QPointF();
}

void ViewerPager::start() {
    // Lands a running animation first, its page change included, so the gesture starts from
    // settled values.
    finish();
    mode_ = Mode::none;
    slop_ = {};
    startScale_ = scale_;
}

void ViewerPager::update(QPointF delta, QPointF focal, int pointers, double scale) {
    if (pointers >= 2) {
        if (!zoomableNow() || mode_ == Mode::down) return;
        mode_ = Mode::pinch;
        zoomAt(focal, std::clamp(startScale_ * scale, 1.0, kMaxScale));
        if (scale_ > 1) pan_ = held(pan_ + delta, scale_);
        changed();
        return;
    }
    if (scale_ > kZoomedAbove) {
        mode_ = Mode::pan;
        const QPointF r = reach(scale_);
        // Movement beyond the picture's edge goes to the strip: with a reach of 100, pan 90 and
        // delta 30, pan stops at 100 and dx_ becomes 20.
        const bool spills = dx_ != 0 || std::abs(pan_.x() + delta.x()) > r.x();
        const double movement = spills ? sideways(delta.x()) : delta.x();
        const double total = pan_.x() + dx_ + movement;
        const double x = std::clamp(total, -r.x(), r.x());
        pan_ = QPointF(x, std::clamp(pan_.y() + delta.y(), -r.y(), r.y()));
        dx_ = total - x;
        changed();
        return;
    }
    if (mode_ == Mode::none) {
        slop_ += delta;
        // A movement of (10, 30) starts a dismissal, while (20, 30) is still undecided. The
        // movement spent on deciding is not applied to the page.
        if (std::abs(slop_.y()) >= 30 && std::abs(slop_.x()) < std::abs(slop_.y()) / 2) {
            mode_ = Mode::down;
            if (hooks_.onDrag) hooks_.onDrag(true);
        } else if (std::abs(slop_.x()) > std::abs(slop_.y()) + 12) {
            mode_ = Mode::leaf;
        }
        return;
    }
    if (mode_ == Mode::leaf) {
        dx_ += sideways(delta.x());
        changed();
    } else if (mode_ == Mode::down) {
        down_ += delta.y();
        changed();
    }
}

void ViewerPager::end(QPointF velocity) {
    const Mode was = std::exchange(mode_, Mode::none);
    switch (was) {
    case Mode::none: return;
    case Mode::pinch:
        if (scale_ <= kZoomedAbove) {
            scale_ = 1;
            pan_ = {};
            changed();
        }
        return;
    case Mode::down:
        if (std::abs(down_) > size_.height() / 6) {
            if (hooks_.onClose) hooks_.onClose();
        } else {
            if (hooks_.onDrag) hooks_.onDrag(false);
            animate();
        }
        return;
    case Mode::leaf:
    case Mode::pan: {
        // Velocity counts only for an unzoomed swipe; a zoomed picture turns the page by distance
        // alone.
        const double v = was == Mode::leaf ? velocity.x() : 0;
        const double third = size_.width() / 3;
        if ((dx_ < -third || v < -kMediaViewerMetrics.pager.fling) && index_ < count_ - 1) {
            leafOn(+1);
        } else if ((dx_ > third || v > kMediaViewerMetrics.pager.fling) && index_ > 0) {
            leafOn(-1);
        } else if (dx_ != 0) {
            animate();
        }
        return;
    }
    }
}

void ViewerPager::wheel(double dy, QPointF at) {
    if (!zoomableNow() || animating()) return;
    const double next = std::clamp(scale_ * std::exp(-dy / 200), 1.0, kMaxScale);
    if (next == scale_) return;
    zoomAt(at, next);
    changed();
}

void ViewerPager::doubleTap(QPointF at) {
    if (!zoomableNow() || animating()) return;
    if (scale_ > kZoomedAbove) {
        animate(std::nullopt, QPointF(), 1.0);
        return;
    }
    // zoomAt() is used only to find the final pan; the present values are put back so the
    // animation starts from them.
    const double scale = scale_;
    const QPointF pan = pan_;
    zoomAt(at, kMaxScale);
    const QPointF to = pan_;
    scale_ = scale;
    pan_ = pan;
    animate(std::nullopt, to, kMaxScale);
}

void ViewerPager::leaf(int step) {
    finish();
    const int next = index_ + step;
    if (next >= 0 && next <= count_ - 1) leafOn(step);
}

void ViewerPager::leafOn(int step) {
    const int next = index_ + step;
    // Aims at the neighbour's pageOffset(), so that dx_ can drop to 0 without a jump when the
    // index moves.
    animate(-step * (size_.width() + kMediaViewerMetrics.pager.gap), std::nullopt, std::nullopt, [this, next] {
        dx_ = 0;
        scale_ = 1;
        pan_ = {};
        changed();
        if (hooks_.onIndex) hooks_.onIndex(next);
    });
}

void ViewerPager::animate(std::optional<double> dx, std::optional<QPointF> pan, std::optional<double> scale,
                          std::function<void()> after) {
    from_ = Values{dx_, down_, pan_, scale_};
    // Values left out go to rest: dx and down to 0, pan and scale where they stand. A bare
    // animate() is therefore the spring-back.
    target_ = Values{dx.value_or(0), 0, pan.value_or(pan_), scale.value_or(scale_)};
    after_ = std::move(after);
    elapsed_ = 0;
    frames_ = ticker_.listen([this](double ms) { tick(ms); });
}

void ViewerPager::tick(double elapsedMs) {
    if (!from_ || !target_) return;
    elapsed_ += elapsedMs;
    const double t = pagerEaseOut(elapsed_ / kMediaViewerMetrics.pager.durationMs);
    dx_ = from_->dx + (target_->dx - from_->dx) * t;
    down_ = from_->down + (target_->down - from_->down) * t;
    scale_ = from_->scale + (target_->scale - from_->scale) * t;
    pan_ = from_->pan + (target_->pan - from_->pan) * t;
    changed();
    if (elapsed_ >= kMediaViewerMetrics.pager.durationMs) landed();
}

void ViewerPager::finish() {
    if (!target_) return;
    dx_ = target_->dx;
    down_ = target_->down;
    pan_ = target_->pan;
    scale_ = target_->scale;
    changed();
    landed();
}

void ViewerPager::landed() {
    // Cleared before after() runs, because that callback reaches the owner and must find the pager
    // no longer animating.
    from_.reset();
    target_.reset();
    frames_ = {};
    if (auto after = std::exchange(after_, {})) after();
}

void ViewerPager::changed() {
    const bool now = scale_ > kZoomedAbove;
    if (now != reportedZoom_) {
        reportedZoom_ = now;
        if (hooks_.onZoom) hooks_.onZoom(now);
    }
    if (hooks_.changed) hooks_.changed();
}

} // namespace tolm
