#pragma once
// The gesture model of the full-screen picture viewer: a horizontal strip of
// pages the user swipes through, pinches, wheels or double-taps to zoom,
// pans when zoomed, drags up or down to dismiss, and taps. It knows nothing
// of messages: the owner gives the page count, the index and what a page
// may do, and hears page changes, taps, dismissal and zoom changes. One
// animation on the frame ticker carries every settle, flip, spring-back and
// double-tap zoom.

#include "base/feed.h"
#include "widgets/theme/media_viewer_metrics.h"

#include <QPointF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace tolm {

class AnimationTicker;

// Where content shows in a page unzoomed: at its own size when it fits,
// else scaled down inside the page, keeping its proportions.
QSizeF viewerShownSize(QSizeF content, QSizeF page);

class ViewerPager {
public:
    enum class Mode { none, pinch, pan, down, leaf };

    static constexpr double kMaxScale = 3;
    static constexpr double kZoomedAbove = 1.001;

    struct Hooks {
        std::function<void(int)> onIndex;
        std::function<void()> onClose;
        std::function<void(bool)> onDrag;
        std::function<void(bool)> onZoom;
        std::function<void()> changed;  // something to repaint
    };

    ViewerPager(AnimationTicker& ticker, Hooks hooks);

    // The owner's present configuration.
    void configure(int count, int index, std::function<bool(int)> zoomable,
                   std::function<std::optional<QSizeF>(int)> sizeOf = {});
    void setSize(QSizeF size) { size_ = size; }

    // One gesture: delta is the focal point's movement since the last
    // update, scale the pinch's scale since the start (1 for one pointer).
    void start();
    void update(QPointF delta, QPointF focal, int pointers, double scale = 1);
    void end(QPointF velocity);
    void wheel(double dy, QPointF at);
    void doubleTap(QPointF at);
    // Moves by step pages (the arrow keys and buttons).
    void leaf(int step);

    int count() const { return count_; }
    int index() const { return index_; }
    double dx() const { return dx_; }
    double down() const { return down_; }
    double scale() const { return scale_; }
    QPointF pan() const { return pan_; }
    Mode mode() const { return mode_; }
    bool animating() const { return target_.has_value(); }
    bool zoomed() const { return scale_ > kZoomedAbove; }
    // The background's alpha factor while a page is dragged away.
    double backgroundFactor() const;
    // Where page i lies horizontally, relative to the pager's left edge.
    double pageOffset(int i) const { return (i - index_) * (size_.width() + kMediaViewerMetrics.pager.gap) + dx_; }
    // How far the zoomed content may move each way.
    QPointF reach(double scale) const;

private:
    struct Values {
        double dx = 0;
        double down = 0;
        QPointF pan;
        double scale = 1;
    };
    bool zoomableNow() const { return zoomable_ ? zoomable_(index_) : true; }
    double sideways(double m) const;
    QPointF held(QPointF offset, double scale) const;
    void zoomAt(QPointF point, double next);
    void animate(std::optional<double> dx = {}, std::optional<QPointF> pan = {}, std::optional<double> scale = {},
                 std::function<void()> after = {});
    void tick(double elapsedMs);
    void finish();
    void landed();
    void leafOn(int step);
    void changed();  // the state changed: report a zoom crossing, repaint

    AnimationTicker& ticker_;
    Hooks hooks_;
    int count_ = 1;
    int index_ = 0;
    std::function<bool(int)> zoomable_;
    std::function<std::optional<QSizeF>(int)> sizeOf_;
    QSizeF size_;
    double dx_ = 0;
    double down_ = 0;
    double scale_ = 1;
    QPointF pan_;
    Mode mode_ = Mode::none;
    QPointF slop_;
    double startScale_ = 1;
    std::optional<Values> from_, target_;
    double elapsed_ = 0;
    std::function<void()> after_;
    bool reportedZoom_ = false;
    Subscription frames_;
};

} // namespace tolm
