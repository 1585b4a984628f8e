#pragma once
// The turning ring of something on its way (a chat's history loading): an
// arc in the accent colour that turns on the shared ticker while it shows.

#include "base/feed.h"
#include "widgets/theme/widgets_metrics.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace tolm {

class BusyRing : public QWidget {
public:
    static constexpr double kTurnMs = kWidgetsMetrics.busyRing.turnMs;

    explicit BusyRing(QWidget* parent = nullptr);
    // A ring of another side and stroke (the small ones of buttons and rows),
    // in colour rather than the accent when given.
    BusyRing(int side, double stroke, std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

    // For a ring that follows its place's theme (a button's label colour).
    void setColor(std::optional<QColor> color);

    // Where the arc starts, in degrees.
    double angle() const { return angle_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double angle_ = 0;
    double stroke_ = kWidgetsMetrics.busyRing.stroke;
    std::optional<QColor> color_;
    Subscription frames_;  // while shown
};

} // namespace tolm
