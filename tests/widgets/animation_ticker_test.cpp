/*
 * Steps a fake clock by hand and checks that frame-driven motion follows it. The first fixture
 * drives a bare AnimationTicker and watches listeners come and go; the second puts widgets in a
 * ProviderScope whose clock is replaced, and reads the ticker they share from that same scope.
 * Time moves only through advance(), with frames 16 ms apart, and a ticker nobody listens to must
 * leave no timer pending.
 */
#include "widgets/animation_ticker.h"

#include "data/providers.h"
#include "support/fake_clock.h"
#include "widgets/busy_ring.h"
#include "widgets/formatted_text_view.h"
#include "widgets/panels.h"
#include "widgets/progress_ring.h"
#include "widgets/provider_scope.h"

#include <gtest/gtest.h>

#include <QMouseEvent>

using namespace tolm;
using namespace std::chrono_literals;

namespace animation_ticker_cases {

namespace {

class AnimationTickerTest : public ::testing::Test {
protected:
    // Declared before the ticker, which is built from it.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    AnimationTicker ticker{clock};
};

TEST_F(AnimationTickerTest, RunsOnlyWhileListenedToAndTellsTheTimeBetweenFrames) {
    EXPECT_FALSE(ticker.running());
    EXPECT_EQ(clock->pendingTimers(), 0u);
    std::vector<double> frames;
    Subscription handle = ticker.listen([&](double ms) { frames.push_back(ms); });
    EXPECT_TRUE(ticker.running());
    // Three frames of 16 ms fit in 48 ms, and each tells the time since the one before, not the
    // time since the start.
    clock->advance(48ms);
    EXPECT_EQ(frames, (std::vector<double>{16, 16, 16}));
    handle.cancel();
    EXPECT_FALSE(ticker.running());
    EXPECT_EQ(clock->pendingTimers(), 0u);
    clock->advance(100ms);
    EXPECT_EQ(frames.size(), 3u);
}

TEST_F(AnimationTickerTest, ALateListenerCountsFromWhenItStarted) {
    std::vector<double> first, second;
    Subscription a = ticker.listen([&](double ms) { first.push_back(ms); });
    clock->advance(10ms);
    Subscription b = ticker.listen([&](double ms) { second.push_back(ms); });
    // The clock now stands at 32 ms. Frames fall at 16 and 32, so the listener that joined at 10
    // hears 16 - 10 = 6 first and a full 16 after.
    clock->advance(22ms);
    EXPECT_EQ(first, (std::vector<double>{16, 16}));
    EXPECT_EQ(second, (std::vector<double>{6, 16}));
}

TEST_F(AnimationTickerTest, AListenerMayStopItselfOrStartAnotherDuringAFrame) {
    int selfCalls = 0;
    int laterCalls = 0;
    // Both handles exist before the callback that holds them by reference: it cancels one and
    // fills the other while the ticker is still telling a frame.
    Subscription self;
    Subscription later;
    self = ticker.listen([&](double) {
        ++selfCalls;
        self.cancel();
        later = ticker.listen([&](double) { ++laterCalls; });
    });
    clock->advance(16ms);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(laterCalls, 0);  // joins from the next frame
    // The frames at 32 and 48 ms reach only the new listener.
    clock->advance(32ms);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(laterCalls, 2);
}

TEST(AnimationTickerLifetime, AHandleMayOutliveItsTicker) {
    auto clock = std::make_shared<test::FakeClock>();
    // Declared outside the block, so the ticker is destroyed first and cancel() then runs with no
    // ticker behind it.
    Subscription handle;
    {
        AnimationTicker ticker(clock);
        handle = ticker.listen([](double) {});
    }
    handle.cancel();  // no crash, nothing left running
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

// Widgets inside a scope with a fake clock move only when the test steps it.
class SteppedWidgetsTest : public ::testing::Test {
protected:
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    SpoilerReveals reveals;  // outlives the views in the scope
    // The override is given at construction, before the ticker is first read, so the ticker of
    // this scope runs on the fake clock.
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    AnimationTicker& ticker() { return *scope.container().read(animationTickerProvider); }
};

TEST_F(SteppedWidgetsTest, TheSwitchSlidesOnTheSharedTickerAndStopsAtItsEnd) {
    auto* sw = new VantorSwitch(false, &scope);
    sw->setValue(true);
    EXPECT_EQ(ticker().listenerCount(), 1u);
    clock->advance(96ms);
    EXPECT_GT(sw->position(), 0);
    EXPECT_LT(sw->position(), 1);
    // At 296 ms in all the slide is over; the position must land on exactly 1, and the switch must
    // give up its listener by itself.
    clock->advance(200ms);
    EXPECT_EQ(sw->position(), 1);
    EXPECT_EQ(ticker().listenerCount(), 0u);
    EXPECT_FALSE(ticker().running());
}

TEST_F(SteppedWidgetsTest, TheProgressRingTurnsOnlyWhileShown) {
    auto* ring = new RadialProgress(0.5, 48);
    scope.setChild(ring);
    scope.show();
    const double start = ring->motion().angle();
    clock->advance(160ms);
    // A turn takes 2500 ms, so ten frames of 16 ms turn the ring by 360 * 160 / 2500 = 23.04
    // degrees.
    EXPECT_NEAR(ring->motion().angle(), start + 360 * 160 / 2500.0, 1e-9);
    scope.hide();
    EXPECT_EQ(ticker().listenerCount(), 0u);
    const double stopped = ring->motion().angle();
    clock->advance(160ms);
    EXPECT_EQ(ring->motion().angle(), stopped);
}

TEST_F(SteppedWidgetsTest, TheBusyRingTurnsOnlyWhileShown) {
    auto* ring = new BusyRing;
    scope.setChild(ring);
    scope.show();
    EXPECT_EQ(ticker().listenerCount(), 1u);
    clock->advance(160ms);
    EXPECT_NEAR(ring->angle(), 360 * 160 / BusyRing::kTurnMs, 1e-9);
    // Only the ring is hidden here, while its scope stays shown.
    ring->hide();
    EXPECT_EQ(ticker().listenerCount(), 0u) << "a hidden ring costs no frames";
    const double stopped = ring->angle();
    clock->advance(160ms);
    EXPECT_EQ(ring->angle(), stopped);
}

TEST_F(SteppedWidgetsTest, ASpoilerOpensOnSteppedTimeAndItsDustStopsOnceOpen) {
    RunStyle spoiler;
    spoiler.spoiler = true;
    TextBlock block;
    block.runs = {{QStringLiteral("hidden words"), spoiler}};
    auto* view = new FormattedTextView;
    view->setSpoilerReveals(&reveals);
    view->setMessageKey(QStringLiteral("$m"));
    view->setText(FormattedText({block}, FormattedTextStyle{}));
    view->resize(300, 60);
    scope.setChild(view);
    scope.show();
    // Covered and shown: the dust runs.
    EXPECT_EQ(ticker().listenerCount(), 1u);
    view->clickAt(QPointF(10, 10));
    // The steps below rest on a ripple having started, so the test stops here without one.
    ASSERT_TRUE(view->rippleRunning());
    clock->advance(160ms);
    EXPECT_TRUE(view->rippleRunning());
    clock->advance(1000ms);
    EXPECT_FALSE(view->rippleRunning());
    EXPECT_TRUE(view->revealed());
    EXPECT_TRUE(reveals.contains(QStringLiteral("$m")));
    // Nothing moves over open text.
    EXPECT_EQ(ticker().listenerCount(), 0u);
}

} // namespace

} // namespace animation_ticker_cases
