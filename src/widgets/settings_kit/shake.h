#pragma once
// The sideways shake that answers a refused entry; the login screen keeps
// the shake counter.

#include "base/feed.h"

#include <QSize>
#include <QWidget>

namespace tolm::accounts {

// Holds one child and moves it sideways by 10 × sin(6πt) × (1 − t) px over
// 400 ms (three swings that die out) each time the counter is set to
// another value; never on first display.
class Shake : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDurationMs = 400;

    Shake(int shakeCount, QWidget* child, QWidget* parent = nullptr);
    ~Shake() override;

    void setShakeCount(int count);
    int shakeCount() const { return count_; }
    QWidget* child() const { return child_; }
    // The offset now, in px; 0 while still.
    double offset() const;
    bool running() const { return frames_.active(); }
    // Moves the animation on by ms (the frame ticker calls it; tests too).
    void advance(double ms);

    // The offset at progress t (0..1).
    static double offsetAt(double t);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    int count_;
    QWidget* child_;
    double elapsed_ = kDurationMs;  // still
    Subscription frames_;
};

} // namespace tolm::accounts
