#include "features/media/lottie_view.h"

#include "support/lottie_sample.h"

#include "support/fake_clock.h"
#include "support/idle_loop.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QTest>

#include <atomic>

namespace tolm {
namespace {

using namespace std::chrono_literals;


// Runs the loop until the parses asked for have answered.
bool viewParsesAnswered(LottieLibrary& library) {
    return test::runUntilIdleWith([&] { library.awaitParser(); });
}

struct Fixture {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    LottieLibrary library;
    AnimationBudget budget{1};

    std::unique_ptr<LottieView> view(const QByteArray& bytes, bool loops = true) {
        auto v = std::make_unique<LottieView>(library, budget, clock, bytes, QSize(160, 160), loops, true);
        v->setAttribute(Qt::WA_DontShowOnScreen);
        EXPECT_TRUE(viewParsesAnswered(library));
        EXPECT_TRUE(v->hasComposition());
        return v;
    }
    static void paint(QWidget& w) { w.repaint(); }
};

TEST(LottieView, PlaysOnlyWhilePaintedAndWithinTheBudget) {
    Fixture f;
    const QByteArray other(test::kLottieSample.constData(), test::kLottieSample.size());
    auto first = f.view(test::kLottieSample);
    auto second = f.view(other);
    // Not yet seen on screen: still.
    EXPECT_FALSE(first->playing());
    first->show();
    Fixture::paint(*first);
    ASSERT_TRUE(first->playing());
    f.clock->advance(500ms);
    EXPECT_NEAR(first->frame(), 15, 1);  // 30 frames a second, counted at the last tick

    // The budget has one place: the second waits, then takes it when the first hides.
    second->show();
    Fixture::paint(*second);
    EXPECT_FALSE(second->playing());
    EXPECT_TRUE(second->waiting());
    first->hide();
    EXPECT_FALSE(first->playing());
    EXPECT_TRUE(second->playing());
    EXPECT_EQ(f.budget.playing(), 1);
}

TEST(LottieView, AViewNotPaintedForNinetyFramesGivesItsPlaceBack) {
    Fixture f;
    auto v = f.view(test::kLottieSample);
    v->show();
    Fixture::paint(*v);
    ASSERT_TRUE(v->playing());
    // Each frame is shown: it keeps moving.
    for (int i = 0; i < 120; ++i) {
        f.clock->advance(34ms);
        Fixture::paint(*v);
    }
    EXPECT_TRUE(v->playing());
    // Scrolled away (no paints): the place goes back after 90 frames.
    for (int i = 0; i < 95; ++i)
        f.clock->advance(34ms);
    EXPECT_FALSE(v->playing());
    EXPECT_EQ(f.budget.playing(), 0);
    // Painted again: it moves again.
    Fixture::paint(*v);
    EXPECT_TRUE(v->playing());
}

TEST(LottieView, APlayOnceAnimationStopsAtItsLastFrame) {
    Fixture f;
    auto v = f.view(test::kLottieSample, false);
    v->show();
    Fixture::paint(*v);
    for (int i = 0; i < 80; ++i) {
        f.clock->advance(34ms);
        Fixture::paint(*v);
    }
    EXPECT_TRUE(v->finished());
    EXPECT_FALSE(v->playing());
    EXPECT_EQ(v->frame(), 59);
    Fixture::paint(*v);
    EXPECT_FALSE(v->playing());
}

TEST(LottieView, BrokenBytesStayAnEmptyBox) {
    Fixture f;
    const QByteArray broken("{\"not\":\"lottie\"}");
    LottieView v(f.library, f.budget, f.clock, broken, QSize(100, 100), true, true);
    v.setAttribute(Qt::WA_DontShowOnScreen);
    v.show();
    ASSERT_TRUE(viewParsesAnswered(f.library));
    ASSERT_TRUE(f.library.known(broken));
    v.repaint();
    EXPECT_FALSE(v.hasComposition());
    EXPECT_FALSE(v.playing());
    EXPECT_EQ(f.budget.playing(), 0);
}

TEST(LottieView, ViewsGoneWhileTheirCompositionIsParsedAreLeftAlone) {
    // Each parse waits until the test lets it through.
    QSemaphore through;
    std::atomic<int> parsed{0};
    LottieLibrary library([&](const QByteArray& bytes) {
        through.acquire();
        ++parsed;
        return LottieComposition::parse(bytes);
    });
    AnimationBudget budget{1};
    auto clock = std::make_shared<test::FakeClock>();
    const QByteArray first(test::kLottieSample.constData(), test::kLottieSample.size());
    const QByteArray second(test::kLottieSample.constData(), test::kLottieSample.size());
    auto parsing = std::make_unique<LottieView>(library, budget, clock, first, QSize(80, 80), true, true);
    auto waiting = std::make_unique<LottieView>(library, budget, clock, second, QSize(80, 80), true, true);
    EXPECT_EQ(library.pending(), 2);
    // One goes while its parse runs, the other before its turn came.
    parsing.reset();
    waiting.reset();
    through.release(2);
    ASSERT_TRUE(viewParsesAnswered(library));
    ASSERT_EQ(library.pending(), 0);
    EXPECT_EQ(parsed.load(), 1) << "nobody wanted the second any more";
    EXPECT_TRUE(library.known(first));
    EXPECT_FALSE(library.known(second));
    EXPECT_EQ(budget.playing(), 0);
}

} // namespace
} // namespace tolm
