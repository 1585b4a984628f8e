// The recording motion stepped on fake time: the cancel distance and lock
// threshold, the first exit winning, the timer roll, the exit timings, a
// motion without animation, and the blobs' loudness timings and outline.

#include "features/input/record_motion.h"
#include "widgets/theme/composer_metrics.h"

#include <gtest/gtest.h>

namespace tolm::test::record_motion_cases {
namespace {

// Drives a RecordMotion by hand: begin and started set it up, and each advance moves its timings
// on by the milliseconds given, so no real clock is involved. Drags, locks and exits are fed in
// between steps, and their order matters, since a lock or an exit changes what later calls do. The
// last case steps a RecordBlob in the same way.
void step(RecordMotion& m, double total, double dt = RecordMotion::kFrame) {
    // The last step is cut to what is left: 40 in steps of 16 gives 16, 16 and 8. The 1e-9 slack
    // stops rounding in the sum from adding a tiny extra step.
    for (double t = 0; t < total - 1e-9; t += dt) m.advance(std::min(dt, total - t));
}

TEST(RecordMotion, DragCancelsAndLocksAtItsThresholds) {
    struct Case {
        const char* name;
        double width;
        QPointF offset;
        RecordDrag answer;
        double slide;
    };
    // The slide is 1 minus the share of the cancel distance covered. At width 360 that distance is
    // 126; at 400 it is 140, so 126 leaves 1 - 126/140 = 0.1. The two rows at 57 up bracket the
    // slide needed to lock: 43.75/140 leaves 0.6875, too little, and 35/140 leaves 0.75, enough.
    const std::vector<Case> cases = {
        {"full cancel distance at 360", 360, {-126, 0}, RecordDrag::cancel, 0},
        {"cancel distance caps at 140", 400, {-126, 0}, RecordDrag::none, 0.1},
        {"cap reached", 400, {-140, 0}, RecordDrag::cancel, 0},
        {"up 57 below the lock slide", 400, {-43.75, -57}, RecordDrag::none, 0.6875},
        {"up 57 above the lock slide", 400, {-35, -57}, RecordDrag::lock, 0.75},
        {"up 56 does not lock", 400, {0, -56}, RecordDrag::none, 1},
        {"moving right keeps 1", 360, {50, 0}, RecordDrag::none, 1},
    };
    for (const auto& c : cases) {
        RecordMotion m;
        m.begin(true, true, true, false, c.width);
        EXPECT_EQ(m.drag(c.offset), c.answer) << c.name;
        EXPECT_NEAR(m.slide, c.slide, 1e-9) << c.name;
    }
    RecordMotion m;
    m.begin(true, true, true, false, 360);
    m.lock();
    // Both parts of this offset pass their thresholds, 200 against 126 and 100 against 56.
    EXPECT_EQ(m.drag({-200, -100}), RecordDrag::none) << "a locked motion ignores the finger";
}

TEST(RecordMotion, TheFirstExitWinsAndEndsOnTime) {
    struct Case {
        RecordExit exit;
        double doneAt;
    };
    for (const auto& c : std::vector<Case>{{RecordExit::sent, 360}, {RecordExit::cancelled, 850}, {RecordExit::slid, 850}}) {
        RecordMotion m;
        m.begin(true, false, true, false, 360);
        m.started();
        step(m, 500);
        m.leave(c.exit);
        // The sent and slid rows prove that a second exit does not replace the first, as there the
        // two differ.
        m.leave(RecordExit::cancelled);
        EXPECT_EQ(m.exit, c.exit);
        const double recorded = m.elapsed;
        // The two steps bracket the end by 20 on each side: sent is still running 340 after
        // leaving and done at 380.
        step(m, c.doneAt - 20);
        EXPECT_FALSE(m.done);
        EXPECT_EQ(m.elapsed, recorded) << "the timer stops on leaving";
        step(m, 40);
        EXPECT_TRUE(m.done);
    }
}

TEST(RecordMotion, TheTimerRollsOnlyWhenTheSecondsDigitChanges) {
    struct Case {
        double from;
        double to;
        bool rolls;
    };
    const std::vector<Case> cases = {
        {59950, 60000, true},     // 0:59,9 -> 1:00,0
        {599950, 600000, false},  // 9:59,9 -> 10:00,0: the length changed
        {1000, 1100, false},      // tenths only
    };
    for (const auto& c : cases) {
        RecordMotion m;
        m.begin(true, false, true, false, 360);
        m.started();
        m.advance(c.from);
        // The jump to the starting time changes the digits too, so any roll it began is cleared
        // before the step under test.
        m.roll = 0;
        m.advance(c.to - c.from);
        EXPECT_EQ(m.roll > 0, c.rolls) << m.previousText.toStdString() << " -> " << m.timerText.toStdString();
    }
    EXPECT_EQ(recordTimerText(5300), QStringLiteral("0:05,3"));
    EXPECT_EQ(recordTimerText(3723400), QStringLiteral("1:02:03,4"));
    EXPECT_DOUBLE_EQ(recordDotAlpha(300), 0.5);
    EXPECT_DOUBLE_EQ(recordDotAlpha(900), 0.5);
    EXPECT_DOUBLE_EQ(recordDotAlpha(1200), 1);
}

TEST(RecordMotion, WithoutAnimationEverythingIsStill) {
    RecordMotion m;
    int changes = 0;
    m.onChanged = [&] { ++changes; };
    m.begin(true, true, false, false, 360);
    EXPECT_EQ(m.entrance, 300);
    m.loudness(1);
    EXPECT_EQ(m.levelTarget, 0) << "loudness is ignored";
    const int before = changes;
    m.advance(0);
    EXPECT_EQ(changes, before) << "a zero step changes nothing";
    m.started();
    // Stops just short of a minute, so the next 100 crosses from 0:59,9 to 1:00,0, a change that
    // rolls when animated.
    step(m, 59950);
    m.advance(100);
    EXPECT_EQ(m.roll, 0);
    EXPECT_FALSE(m.wavesShown());
    EXPECT_EQ(m.dotAlpha(), 1);
}

TEST(RecordMotion, TheCircleGrowsWithTheLevelAndTheLockSnapsBack) {
    RecordMotion m;
    m.begin(true, false, true, false, 360);
    step(m, 300);
    EXPECT_NEAR(m.circleRadius(), kComposerMetrics.record.circleRadius, 1e-9) << "silence after the entrance";
    m.loudness(1);
    step(m, 400);
    EXPECT_NEAR(m.level, 1, 1e-9);
    EXPECT_NEAR(m.circleRadius(), 71, 1e-9);

    m.drag({-126 * 0.2, -57});
    m.lock();
    step(m, 500);
    EXPECT_EQ(m.lift, 0) << "the pill snaps down after the lock";
    EXPECT_EQ(m.slide, 1);
    EXPECT_EQ(m.sendShown(), 1);
}

TEST(RecordBlob, LoudnessTimingsAndOutline) {
    struct Case {
        bool big;
        double rise;
        double fall;
    };
    for (const auto& c : std::vector<Case>{{true, 205, 275}, {false, 320, 375}}) {
        RecordBlob blob(12, 50, 57.2, 7);
        blob.setValue(1, c.big);
        // Stopping 1 short and then adding 1 pins the arrival to the exact duration.
        blob.updateAmplitude(c.rise - 1);
        EXPECT_LT(blob.amplitude(), 1);
        blob.updateAmplitude(1);
        EXPECT_DOUBLE_EQ(blob.amplitude(), 1);
        blob.setValue(0, c.big);
        blob.updateAmplitude(c.fall - 1);
        EXPECT_GT(blob.amplitude(), 0);
        blob.updateAmplitude(1);
        EXPECT_DOUBLE_EQ(blob.amplitude(), 0);
        blob.setValue(0, c.big);
        blob.updateAmplitude(100);
        EXPECT_DOUBLE_EQ(blob.amplitude(), 0) << "no speed at the target";
    }

    RecordBlob blob(11, 47, 56, 3);
    const QPointF centre(100, 100);
    const QPainterPath& outline = blob.path(centre);
    EXPECT_EQ(outline.elementAt(0), blob.pointAt(centre, 0)) << "at progress 0 the outline passes the points";
    // Read before the update, because arriving puts this radius in place and draws another.
    const double next = blob.nextRadiusAt(0);
    // Just under 1, so one update carries the point over the end; its progress restarts at 0
    // without keeping the overshoot.
    blob.setProgress(0, 0.999);
    blob.update(1, 1.02, 1);
    EXPECT_EQ(blob.progressAt(0), 0);
    EXPECT_EQ(blob.radiusAt(0), next) << "a point that arrives takes its target and draws a new one";
}

} // namespace
} // namespace tolm::test::record_motion_cases
