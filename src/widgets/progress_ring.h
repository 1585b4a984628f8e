#pragma once
// The circular progress of a transfer: a dark disc, an arc that grows with
// the fraction and keeps turning, and a cross that cancels.

#include "base/feed.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace tolm {

// The ring's motion, stepped by the frame ticker (and by tests).
class RadialProgressMotion {
public:
    explicit RadialProgressMotion(double value);

    // A new target: a smaller one drops the drawn fraction at once; each new
    // target eases from what is drawn.
    void setValue(double value);
    // One frame of elapsed ms (capped at 17).
    void tick(double elapsedMs);

    double shown() const { return shown_; }
    double angle() const { return angle_; }
    double target() const { return target_; }

private:
    double target_;
    double shown_;
    double from_;
    double elapsed_ = 0;
    double angle_ = 112;
};

struct RadialProgressLook {
    QColor disc;
    QColor foreground;
};
// Disc, arc (at least 4 degrees) and the cross.
void paintRadialProgress(QPainter& painter, const QRectF& box, double shown, double angle,
                         const RadialProgressLook& look);

class RadialProgress : public QWidget {
    Q_OBJECT
public:
    RadialProgress(double value, double size, QWidget* parent = nullptr);

    void setValue(double value);
    double value() const { return value_; }
    void setOnCancel(std::function<void()> onCancel);
    void setColors(std::optional<QColor> disc, std::optional<QColor> foreground);
    const RadialProgressMotion& motion() const { return motion_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double value_;
    RadialProgressMotion motion_;
    std::function<void()> onCancel_;
    std::optional<QColor> disc_;
    std::optional<QColor> foreground_;
    Subscription frames_;  // while shown
};

} // namespace tolm
