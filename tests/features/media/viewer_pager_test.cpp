/*
 * Feeds a ViewerPager pointer moves, pinches, wheel turns and taps, and checks its position and
 * scale and what it reports through its hooks. The fixture plays the owner: when a flip lands, the
 * index hook configures the pager again with the new page, and only then does the next gesture
 * start from there. Animations run on a fake clock, so nothing moves until a test advances it, and
 * settle() goes past the end of the ones used here. SetUp gives each test page 2 of 5, counted
 * from 0, on a 1000 x 800 view; the pixel distances in the tests follow from that size.
 */
#include "features/media/viewer_pager.h"

#include "support/fake_clock.h"
#include "widgets/animation_ticker.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace tolm {
namespace viewer_pager_cases {
namespace {

class ViewerPagerTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared: the ticker needs the clock and the pager
    // needs the ticker. The pager comes last so that it is also destroyed first, while all that
    // its hooks write to still exists.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    AnimationTicker ticker{clock};
    std::vector<int> indices;
    int closes = 0;
    std::vector<bool> drags;
    std::vector<bool> zooms;
    std::optional<QSizeF> content;
    bool zoomablePages = true;
    ViewerPager pager{ticker, hooks()};

    ViewerPager::Hooks hooks() {
        ViewerPager::Hooks h;
        // The owner rebuilds with the new index, as the viewer does.
        h.onIndex = [this](int j) {
            indices.push_back(j);
            configure(pager.count(), j);
        };
        h.onClose = [this] { ++closes; };
        h.onDrag = [this](bool on) { drags.push_back(on); };
        h.onZoom = [this](bool on) { zooms.push_back(on); };
        return h;
    }
    void configure(int count, int index) {
        // Both callbacks read the fixture's members when they are called, so a test can change
        // zoomablePages or content without configuring again.
        pager.configure(count, index, [this](int) { return zoomablePages; },
                        [this](int) { return content; });
    }
    void SetUp() override {
        configure(5, 2);
        pager.setSize(QSizeF(1000, 800));
    }
    // One pointer moved in steps of at most 5 px each way.
    void drag(QPointF by, QPointF velocity = {}) {
        pager.start();
        // For 100 px this gives 100 / 5 + 1 = 21 steps of about 4.76 px. Small steps matter
        // because the pager picks its mode from the first movement, and the step that reaches the
        // threshold is used up by it.
        const int steps = int(std::max(std::abs(by.x()), std::abs(by.y())) / 5) + 1;
        for (int i = 0; i < steps; ++i) pager.update(by / steps, QPointF(500, 400), 1);
        pager.end(velocity);
    }
    void settle() { clock->advance(300ms); }
};

TEST_F(ViewerPagerTest, ASlowShortSwipeSettlesBackAFastOneOrOnePastAThirdFlips) {
    drag(QPointF(-100, 0));
    EXPECT_EQ(pager.mode(), ViewerPager::Mode::none);
    // The first 13 px or so choose the swipe and do not move the strip.
    const double let = pager.dx();
    // With steps of 4.76 px the third reaches 14.3 and picks the swipe; the other 18 move the
    // strip by about 85.7.
    EXPECT_NEAR(let, -86, 1);
    EXPECT_TRUE(pager.animating());
    // Partway through the return, the strip must lie strictly between where it was let go and
    // rest.
    clock->advance(125ms);
    EXPECT_GT(pager.dx(), let);
    EXPECT_LT(pager.dx(), 0);
    settle();
    EXPECT_DOUBLE_EQ(pager.dx(), 0);
    EXPECT_TRUE(indices.empty());

    // The same 100 px as before, which alone settled back; here the speed at release makes it
    // flip.
    drag(QPointF(-100, 0), QPointF(-700, 0));
    settle();
    EXPECT_EQ(indices, (std::vector<int>{3}));
    EXPECT_EQ(pager.index(), 3);
    EXPECT_DOUBLE_EQ(pager.dx(), 0);

    // A third of the width is about 333 px. Of these 360 the first 15 or so are used up in
    // choosing the swipe, and the 345 left still pass it, with no speed at all.
    drag(QPointF(360, 0));
    settle();
    EXPECT_EQ(indices, (std::vector<int>{3, 2}));
}

TEST_F(ViewerPagerTest, OnePageRubberBandsAndNeverFlips) {
    configure(1, 0);
    // 300 px make 61 steps of about 4.92; three of them, some 15 px, choose the swipe. Neither the
    // distance nor the high speed may flip, since there is no other page.
    drag(QPointF(-300, 0), QPointF(-2000, 0));
    // The first 13 px choose the swipe and do not move; the rest moves a third.
    EXPECT_NEAR(pager.dx(), -(300 - 15) / 3.0, 0.2);
    settle();
    EXPECT_DOUBLE_EQ(pager.dx(), 0);
    EXPECT_TRUE(indices.empty());
    pager.leaf(+1);
    pager.leaf(-1);
    settle();
    EXPECT_TRUE(indices.empty());
}

TEST_F(ViewerPagerTest, TheFirstMovementChoosesBetweenDismissSwipeAndNothing) {
    struct Case {
        QPointF move;
        ViewerPager::Mode mode;
    };
    // Each move comes as a single update, so the rows hit the thresholds exactly: 30 px up or down
    // for a dismiss, 13 px sideways for a swipe, with 29 and 12 just short.
    const Case cases[] = {
        {{0, 29}, ViewerPager::Mode::none},
        {{0, 30}, ViewerPager::Mode::down},
        {{0, -30}, ViewerPager::Mode::down},
        {{13, 0}, ViewerPager::Mode::leaf},
        {{12, 0}, ViewerPager::Mode::none},
        {{400, 400}, ViewerPager::Mode::none},  // 45 degrees never chooses
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.move.x() << "," << c.move.y());
        pager.start();
        pager.update(c.move, QPointF(), 1);
        EXPECT_EQ(pager.mode(), c.mode);
        if (c.mode == ViewerPager::Mode::none) {
            EXPECT_DOUBLE_EQ(pager.dx(), 0);
            EXPECT_DOUBLE_EQ(pager.down(), 0);
        }
        // Ends the gesture and lets it spring back, so that the next row starts from rest.
        pager.end({});
        settle();
    }
}

TEST_F(ViewerPagerTest, ADismissDragPastASixthClosesOnceAShorterOneSpringsBack) {
    // A sixth of the 800 px height is about 133, so 100 px springs back and the 180 px further
    // down closes, upwards as well as downwards.
    drag(QPointF(0, 100));
    EXPECT_EQ(drags, (std::vector<bool>{true, false}));
    EXPECT_EQ(closes, 0);
    EXPECT_LT(pager.backgroundFactor(), 1);
    settle();
    EXPECT_DOUBLE_EQ(pager.down(), 0);
    EXPECT_DOUBLE_EQ(pager.backgroundFactor(), 1);

    drags.clear();
    drag(QPointF(0, -180));
    EXPECT_EQ(closes, 1);
    // Only the start is reported here: after a drag that closes, no end of the drag follows.
    EXPECT_EQ(drags, (std::vector<bool>{true}));
    // The background never fades below about half.
    EXPECT_NEAR(pager.backgroundFactor(), 127.0 / 255.0, 1e-9);
}

TEST_F(ViewerPagerTest, WheelZoomsBetweenOneAndThreeAndIsIgnoredWhileAnimating) {
    // The scale is multiplied by exp(-delta / 200), so -200 gives e, about 2.72. The two turns
    // after it would go far past the limits and stop at 3 and at 1.
    pager.wheel(-200, QPointF(500, 400));
    EXPECT_NEAR(pager.scale(), std::exp(1.0), 1e-9);
    EXPECT_EQ(zooms, (std::vector<bool>{true}));
    pager.wheel(-1000, QPointF(500, 400));
    EXPECT_DOUBLE_EQ(pager.scale(), 3);
    pager.wheel(5000, QPointF(500, 400));
    EXPECT_DOUBLE_EQ(pager.scale(), 1);
    EXPECT_EQ(zooms, (std::vector<bool>{true, false}));  // once each way, not on every change
    // Starts a flip and leaves the clock alone, so the wheel turn below arrives while the strip is
    // still animating.
    pager.leaf(+1);
    pager.wheel(-200, QPointF(500, 400));
    EXPECT_DOUBLE_EQ(pager.scale(), 1);
}

TEST_F(ViewerPagerTest, AVideoPageTakesNoZoomButSwipesAndDismisses) {
    zoomablePages = false;
    pager.wheel(-200, QPointF(500, 400));
    pager.doubleTap(QPointF(100, 100));
    pager.start();
    // A pinch with two pointers to twice the size, which this page has to ignore like the wheel
    // and the double tap.
    pager.update(QPointF(), QPointF(500, 400), 2, 2.0);
    pager.end({});
    EXPECT_DOUBLE_EQ(pager.scale(), 1);
    drag(QPointF(-400, 0));
    settle();
    EXPECT_EQ(indices, (std::vector<int>{3}));
    drag(QPointF(0, 200));
    EXPECT_EQ(closes, 1);
}

TEST_F(ViewerPagerTest, DoubleTapZoomsToThreeAboutThePointAndBack) {
    // The point is 200 px right of the centre, so the pan becomes 200 x (1 - 3) = -400. Its height
    // is the centre's, which leaves no vertical pan.
    pager.doubleTap(QPointF(700, 400));
    clock->advance(100ms);
    EXPECT_GT(pager.scale(), 1);
    EXPECT_LT(pager.scale(), 3);
    settle();
    EXPECT_DOUBLE_EQ(pager.scale(), 3);
    // The tapped point stays under the finger: 200 right of centre moves out to 600.
    EXPECT_NEAR(pager.pan().x(), -400, 1e-9);
    EXPECT_EQ(zooms, (std::vector<bool>{true}));
    pager.doubleTap(QPointF(700, 400));
    settle();
    EXPECT_DOUBLE_EQ(pager.scale(), 1);
    EXPECT_EQ(pager.pan(), QPointF());
    EXPECT_EQ(zooms, (std::vector<bool>{true, false}));
}

TEST_F(ViewerPagerTest, APinchEndingJustAboveOneSnapsToOneAndOneAtOnePointTwoStays) {
    pager.start();
    // So close to 1 counts as unzoomed; otherwise the page would stay zoomed by an amount nobody
    // can see.
    pager.update(QPointF(), QPointF(500, 400), 2, 1.0005);
    pager.end({});
    EXPECT_DOUBLE_EQ(pager.scale(), 1);
    EXPECT_EQ(pager.pan(), QPointF());
    pager.start();
    pager.update(QPointF(), QPointF(500, 400), 2, 1.2);
    pager.end({});
    EXPECT_DOUBLE_EQ(pager.scale(), 1.2);
}

TEST_F(ViewerPagerTest, WithoutAContentSizeTheZoomedPageMayMoveByHalfItsGrowth) {
    EXPECT_EQ(pager.reach(2), QPointF(500, 400));
    // A size with an empty side cannot be fitted, so it counts as unknown and the whole page's
    // growth applies: half of 1000 and half of 800.
    content = QSizeF(0, 100);
    EXPECT_EQ(pager.reach(2), QPointF(500, 400));
    // At scale 2 the fitted picture is 2000 x 800. It overhangs the view by 1000 across, 500 on
    // each side, and by nothing in height.
    content = QSizeF(2000, 800);  // fitted: 1000 x 400
    EXPECT_EQ(pager.reach(2), QPointF(500, 0));
}

TEST_F(ViewerPagerTest, AZoomedPagePannedToItsEdgeMovesTheStripAndAFlingAloneDoesNotFlip) {
    pager.wheel(-200 * std::log(2.0), QPointF(500, 400));  // scale 2, centred
    ASSERT_NEAR(pager.scale(), 2, 1e-9);
    drag(QPointF(-600, 0), QPointF(-5000, 0));  // 500 pans, 100 moves the strip
    EXPECT_NEAR(pager.pan().x(), -500, 1e-9);
    EXPECT_NEAR(pager.dx(), -100, 1e-9);
    settle();
    EXPECT_TRUE(indices.empty());  // pan mode: no fling flip
    EXPECT_NEAR(pager.scale(), 2, 1e-9);  // zoom and pan stay
    // The pan is already at its edge, so all 400 px move the strip, past a third of the width, and
    // the page flips on distance alone.
    drag(QPointF(-400, 0));
    settle();
    EXPECT_EQ(indices, (std::vector<int>{3}));
    EXPECT_DOUBLE_EQ(pager.scale(), 1);  // the new page shows unzoomed
    EXPECT_EQ(zooms, (std::vector<bool>{true, false}));
}

TEST_F(ViewerPagerTest, ALeafDuringAFlipLandsThatFlipFirst) {
    pager.leaf(+1);
    clock->advance(100ms);
    // The index is reported when a flip lands, not when it starts.
    EXPECT_TRUE(indices.empty());
    pager.leaf(+1);
    // No time has passed since the second call, so the first flip was completed inside it; the
    // second then starts from page 3.
    EXPECT_EQ(indices, (std::vector<int>{3}));
    settle();
    EXPECT_EQ(indices, (std::vector<int>{3, 4}));
    pager.leaf(+1);  // the last page: nothing
    settle();
    EXPECT_EQ(indices, (std::vector<int>{3, 4}));
    EXPECT_FALSE(ticker.running());  // nothing ticks while idle
}

} // namespace
} // namespace viewer_pager_cases
} // namespace tolm
