// The recording painters on a stepped motion: what the circle painter draws
// through the entrance, a slide, a lock and without motion; the status
// painter's rolling digits and its layouts; the minute ring's ends.

#include "features/input/record_painters.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tolm::test::record_painters_cases {
namespace {

void step(RecordMotion& m, double total) {
    for (double t = 0; t < total - 1e-9; t += RecordMotion::kFrame) m.advance(std::min(RecordMotion::kFrame, total - t));
}

QImage canvas(QSize size = QSize(96, 250)) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

int paintedPixels(const QImage& image, QRect area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) ++count;
    return count;
}

struct Controls {
    explicit Controls(bool animate = true, bool video = false) {
        motion.begin(!video, true, animate, video, 360);
        motion.started();
    }
    const RecordControlsFrame& paint() {
        image = canvas();
        QPainter p(&image);
        painter.paint(p);
        return painter.lastFrame();
    }
    RecordMotion motion;
    RecordControlsPainter painter{motion, RecordColors::of(Theme::light(false)), QStringLiteral("Slide up to lock"),
                                  QFont()};
    QImage image;
};

TEST(RecordControlsPainter, EntranceSlideAndLock) {
    Controls c;
    const auto& rm = kComposerMetrics.record;
    c.motion.active = false;
    EXPECT_FALSE(c.paint().drawn);
    c.motion.active = true;

    // The circle reaches full size early, shrinks to 0.9 and comes back;
    // the lock pill grows from nothing and drops in from below.
    step(c.motion, 30);
    const double early = c.paint().radius;
    const double earlyLock = c.painter.lastFrame().lockScale;
    const double earlyDrop = c.motion.lockRect().top();
    EXPECT_LT(earlyLock, 0.5);
    step(c.motion, 120);  // three quarters grown
    const double dip = c.paint().radius;
    step(c.motion, 700);
    const auto& rest = c.paint();
    EXPECT_LT(early, rest.radius);
    EXPECT_NEAR(dip, 0.9 * rm.circleRadius, 1e-9);
    EXPECT_GT(earlyDrop, c.motion.lockRect().top());
    EXPECT_NEAR(rest.radius, rm.circleRadius, 1e-9);
    EXPECT_EQ(rest.centre, RecordControlsPainter::kCentre);
    EXPECT_TRUE(rest.mark);
    EXPECT_FALSE(rest.send);
    EXPECT_TRUE(rest.waves);
    EXPECT_NEAR(rest.lockScale, 1, 1e-9);
    ASSERT_TRUE(rest.hintBubble.has_value());
    EXPECT_DOUBLE_EQ(rest.hintBubble->right(), rm.hintRight);
    // The circle's middle is the brand gradient.
    EXPECT_GT(qAlpha(c.image.pixel(RecordControlsPainter::kCentre.toPoint())), 200);

    // Sliding left: the circle follows and shrinks to 70 %.
    c.motion.drag({-126, 0});
    const auto& slid = c.paint();
    EXPECT_NEAR(slid.centre.x(), RecordControlsPainter::kCentre.x() - 126, 1e-9);
    c.motion.slide = 0.0001;
    EXPECT_NEAR(c.paint().radius, rm.circleRadius * 0.7, 0.01);

    // Locking turns the glyph into the send arrow within 150 ms and the
    // padlock into the pause bars.
    c.motion.slide = 1;
    c.motion.drag({0, 0});
    c.motion.lock();
    step(c.motion, 75);
    const auto& half_locked = c.paint();
    EXPECT_TRUE(half_locked.mark);
    EXPECT_TRUE(half_locked.send);
    step(c.motion, 200);
    const auto& locked = c.paint();
    EXPECT_FALSE(locked.mark);
    EXPECT_TRUE(locked.send);
    EXPECT_TRUE(locked.pauseBars);
    EXPECT_DOUBLE_EQ(locked.lockGlyph.width(), rm.lockGlyphSide);
    EXPECT_GT(locked.lockScale, 0.99);
}

TEST(RecordControlsPainter, LockedRoundVideoDropsThePill) {
    Controls c(true, true);
    step(c.motion, 400);
    c.motion.lock();
    step(c.motion, 250);
    const auto& frame = c.paint();
    EXPECT_NEAR(frame.lockScale, 0, 1e-9);
    EXPECT_TRUE(frame.send);
}

TEST(RecordControlsPainter, PausedShowsTheResumeGlyph) {
    Controls c;
    step(c.motion, 400);
    c.motion.lock();
    c.motion.pause();
    step(c.motion, 600);
    EXPECT_TRUE(c.paint().resume);
}

TEST(RecordControlsPainter, WithoutMotionNoWaves) {
    Controls c(false);
    c.motion.loudness(1);
    step(c.motion, 400);
    const auto& frame = c.paint();
    EXPECT_FALSE(frame.waves);
    EXPECT_NEAR(frame.radius, kComposerMetrics.record.circleRadius, 1e-9);
    // The hint's arrow does not bob: it stands where bounce 0 puts it.
    EXPECT_DOUBLE_EQ(c.motion.bounce, 0);
}

struct Status {
    Status() {
        motion.begin(true, false, true, false, 360);
        motion.started();
    }
    void paint() {
        QImage image = canvas(QSize(104, 48));
        QPainter p(&image);
        painter.paint(p, QSizeF(104, 48));
    }
    RecordMotion motion;
    RecordStatusPainter painter{motion, RecordColors::of(Theme::light(false)), QFont()};
};

TEST(RecordStatusPainter, RollsOnlyTheChangedSecondsDigits) {
    Status s;
    s.motion.elapsed = 9949;
    s.motion.advance(1);
    ASSERT_EQ(s.motion.timerText, QStringLiteral("0:09,9"));
    s.motion.roll = 0;
    s.paint();
    EXPECT_FALSE(s.painter.rolling());
    s.motion.advance(60);
    ASSERT_EQ(s.motion.timerText, QStringLiteral("0:10,0"));
    ASSERT_GT(s.motion.roll, 0);
    s.paint();
    EXPECT_TRUE(s.painter.rolling());
    EXPECT_EQ(s.painter.rolled(), (std::vector<bool>{false, false, true, true, false, false}));

    // Frames between changes lay nothing out again.
    const int layouts = s.painter.layoutCount();
    s.paint();
    s.paint();
    EXPECT_EQ(s.painter.layoutCount(), layouts);

    // Once the roll ends the digit lines go and every character shows.
    s.motion.roll = 0;
    s.paint();
    EXPECT_FALSE(s.painter.rolling());
    EXPECT_EQ(s.painter.rolled(), std::vector<bool>(6, false));
    EXPECT_EQ(s.painter.layoutCount(), layouts + 1);
}

TEST(RecordStatusPainter, SentExitShowsNoBin) {
    // The bin's stroke shows above and around the dot only on a cancel.
    auto binPixels = [](RecordExit how) {
        Status s;
        step(s.motion, 1000);
        s.motion.leave(how);
        step(s.motion, 300);
        QImage image = canvas(QSize(30, 48));
        QPainter p(&image);
        s.painter.paint(p, QSizeF(30, 48));
        p.end();
        return paintedPixels(image, QRect(8, 14, 20, 22));
    };
    EXPECT_GT(binPixels(RecordExit::slid), 0);
    EXPECT_GT(binPixels(RecordExit::cancelled), 0);
    // Sent: at 300 ms the dot is shrinking and no bin is drawn anywhere
    // beyond the dot's own circle.
    Status s;
    step(s.motion, 1000);
    s.motion.leave(RecordExit::sent);
    EXPECT_EQ(s.motion.bin(), 0);
    step(s.motion, 360);
    QImage image = canvas(QSize(30, 48));
    QPainter p(&image);
    s.painter.paint(p, QSizeF(30, 48));
    p.end();
    EXPECT_EQ(paintedPixels(image, QRect(0, 0, 30, 48)), 0);
}

TEST(RecordPainters, MinuteRingEnds) {
    auto ring = [](double v) {
        QImage image = canvas(QSize(100, 100));
        QPainter p(&image);
        paintMinuteRing(p, QSizeF(100, 100), v, Qt::white);
        p.end();
        return image;
    };
    const QImage none = ring(0);
    EXPECT_EQ(paintedPixels(none, none.rect()), 0);
    const QImage full = ring(1);
    for (QPoint at : {QPoint(50, 1), QPoint(98, 50), QPoint(50, 98), QPoint(1, 50)})
        EXPECT_GT(qAlpha(full.pixel(at)), 0) << at.x() << "," << at.y();
    const QImage quarter = ring(0.25);
    EXPECT_GT(qAlpha(quarter.pixel(84, 16)), 0);  // clockwise from the top
    EXPECT_EQ(qAlpha(quarter.pixel(16, 16)), 0);
    EXPECT_EQ(qAlpha(quarter.pixel(50, 98)), 0);
}

TEST(RecordPainters, RoundVideoGlyphFitsItsBox) {
    QImage image = canvas(QSize(48, 48));
    QPainter p(&image);
    paintRoundVideoGlyph(p, QRectF(0, 0, 48, 48), Qt::black);
    p.end();
    EXPECT_GT(paintedPixels(image, QRect(6, 13, 24, 22)), 0);     // the body, scaled by 2
    EXPECT_EQ(paintedPixels(image, QRect(0, 0, 48, 8)), 0);       // nothing above the body
}

} // namespace
} // namespace tolm::test::record_painters_cases
