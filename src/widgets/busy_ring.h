#pragma once
// The turning ring of something on its way (a chat's history loading): an
// arc in the accent colour that turns on the shared ticker while it shows.

#include "base/feed.h"

#include <QWidget>

namespace tolm {

class BusyRing : public QWidget {
public:
    static constexpr int kSide = 36;
    static constexpr double kTurnMs = 1000;  // one whole turn

    explicit BusyRing(QWidget* parent = nullptr);

    // Where the arc starts, in degrees.
    double angle() const { return angle_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double angle_ = 0;
    Subscription frames_;  // while shown
};

} // namespace tolm
