/*
 * Drives LongPress with synthetic touches and a fake clock, so hold times are exact and no test
 * waits. A touch starts the hold, advancing the clock completes it, and lifting the finger earlier
 * calls it off.
 */
#include "widgets/long_press.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QPointingDevice>
#include <QTest>

using namespace tolm;
using namespace std::chrono_literals;

namespace {

// Touch events straight to the widget, as the window system delivers them.
void touch(QWidget& target, const QPointingDevice* device, QEvent::Type type) {
    // Both kinds of event use the same point id and position, so the finger never appears to move.
    QEventPoint point(0, type == QEvent::TouchEnd ? QEventPoint::State::Released : QEventPoint::State::Pressed,
                      QPointF(10, 10), QPointF(10, 10));
    QTouchEvent event(type, device, Qt::NoModifier, {point});
    QCoreApplication::sendEvent(&target, &event);
}

TEST(LongPressTest, HoldOfFourHundredMsByFingerOnly) {
    auto clock = std::make_shared<test::FakeClock>();
    QWidget target;
    target.resize(50, 50);
    int fired = 0, vibrations = 0;
    auto* press = new LongPress(&target, [&] { ++fired; }, clock, true);
    press->setHaptic([&] { ++vibrations; });
    QPointingDevice* device = QTest::createTouchDevice();

    touch(target, device, QEvent::TouchBegin);
    // One millisecond short of the limit, so together with the next step this pins it at exactly
    // 400.
    clock->advance(399ms);
    EXPECT_EQ(fired, 0);
    clock->advance(1ms);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(vibrations, 1);
    clock->advance(1000ms);
    EXPECT_EQ(fired, 1);  // once per hold
    touch(target, device, QEvent::TouchEnd);

    // A shorter hold does not fire.
    touch(target, device, QEvent::TouchBegin);
    clock->advance(300ms);
    touch(target, device, QEvent::TouchEnd);
    // 300 + 500 ms is well past the limit, so a timer left running after the release would fire
    // here.
    clock->advance(500ms);
    EXPECT_EQ(fired, 1);

    // A mouse held for a second does nothing.
    QTest::mousePress(&target, Qt::LeftButton, {}, QPoint(10, 10));
    clock->advance(1000ms);
    QTest::mouseRelease(&target, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(fired, 1);
}

TEST(LongPressTest, WithoutCallbackWatchesNothing) {
    auto clock = std::make_shared<test::FakeClock>();
    QWidget target;
    LongPress press(&target, {}, clock);
    // With an empty callback the widget's touch handling is left as Qt sets it by default.
    EXPECT_FALSE(target.testAttribute(Qt::WA_AcceptTouchEvents));
}

} // namespace
