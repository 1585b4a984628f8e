#pragma once
// The running line under the bar of a busy page.

#include "base/feed.h"

#include <QWidget>

#include <utility>

namespace tolm {

// The indeterminate progress line of a busy page: a segment running along
// the track while shown, still while hidden.
class BusyLine : public QWidget {
    Q_OBJECT
public:
    explicit BusyLine(QWidget* parent = nullptr);
    ~BusyLine() override;
    // Where the running segment is, as a fraction of the width (0..1 each).
    std::pair<double, double> segment() const;
    // Moves the line on by ms (the frame ticker calls it; tests too).
    void advance(double ms);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double phase_ = 0;  // 0..1 over one sweep
    Subscription frames_;
};

} // namespace tolm
