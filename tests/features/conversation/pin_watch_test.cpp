/*
 * Drives a PinWatch on a fake clock and counts how often it reports a refusal. A test passes in
 * what was asked, then feeds the pin lists that arrive or moves the clock by hand, and reads the
 * count, so nothing waits in real time.
 */
#include "features/conversation/pin_watch.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace tolm::pin_watch_cases {
namespace {

PinnedMessages listOf(std::initializer_list<const char*> ids) {
    PinnedMessages out;
    for (const char* id : ids) {
        auto m = std::make_shared<ChatMessage>();
        m->id = QString::fromLatin1(id);
        out.messages.push_back(m);
    }
    out.canPin = true;
    return out;
}

struct Watch {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    int refused = 0;
    // Declared after clock because it is built from it. The callback captures this, so a Watch has
    // to stay where it was made; a copy would still count into the first one.
    PinWatch watch{clock, [this] { ++refused; }};
};

TEST(PinWatch, APinThatNeverShowsIsRefusedAfterEightSeconds) {
    Watch w;
    w.watch.asked(QStringLiteral("$1"), listOf({}), true);
    w.clock->advance(std::chrono::milliseconds(7999));
    EXPECT_EQ(w.refused, 0);
    w.clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(w.refused, 1);
    EXPECT_EQ(w.watch.watching(), 0u);
}

TEST(PinWatch, APinThatShowsAndStaysIsNotRefused) {
    Watch w;
    w.watch.asked(QStringLiteral("$1"), listOf({}), true);
    w.watch.seen(listOf({"$1"}));
    w.clock->advance(PinWatch::kWait);
    EXPECT_EQ(w.refused, 0);
    // Already in the asked state when asked: reached at once.
    w.watch.asked(QStringLiteral("$2"), listOf({}), false);
    w.clock->advance(PinWatch::kWait);
    EXPECT_EQ(w.refused, 0);
}

TEST(PinWatch, APinThatShowsAndThenGoesIsRefusedAtOnce) {
    Watch w;
    w.watch.asked(QStringLiteral("$1"), listOf({}), true);
    w.watch.seen(listOf({"$1"}));
    w.watch.seen(listOf({}));
    EXPECT_EQ(w.refused, 1);
    EXPECT_EQ(w.watch.watching(), 0u);
    w.clock->advance(PinWatch::kWait);
    EXPECT_EQ(w.refused, 1) << "told once";
}

TEST(PinWatch, AskingAgainStartsTheWaitAgainAndStopEndsEverything) {
    Watch w;
    w.watch.asked(QStringLiteral("$1"), listOf({}), true);
    w.clock->advance(std::chrono::milliseconds(6000));
    w.watch.asked(QStringLiteral("$1"), listOf({}), true);
    // By now 12000 ms have passed since the first request but only 6000 since the second, so
    // nothing is refused; the next 2000 complete the second wait of 8000.
    w.clock->advance(std::chrono::milliseconds(6000));
    EXPECT_EQ(w.refused, 0);
    w.clock->advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(w.refused, 1);
    w.watch.asked(QStringLiteral("$2"), listOf({}), true);
    w.watch.stop();
    w.clock->advance(PinWatch::kWait);
    EXPECT_EQ(w.refused, 1);
}

} // namespace
} // namespace tolm::pin_watch_cases
