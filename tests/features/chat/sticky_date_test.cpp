/*
 * Checks how the day shown over a scrolled chat is chosen and how long it stays up. stickyDayOf
 * picks a day, or none, from laid rows and a top line, while ScrollingFlag follows drags and
 * scroll ends on a clock that the test advances by hand.
 */
#include "features/chat/sticky_date.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

using namespace tolm;
using namespace std::chrono_literals;

namespace sticky_date_cases {

TEST(StickyDate, TheDayOfTheHighestRowUnderTheTopLine) {
    const QDate d1(2026, 3, 1), d2(2026, 3, 2);
    struct Case {
        const char* name;
        std::vector<LaidRow> rows;
        double topLine;
        std::optional<QDate> day;
    };
    // Each row gives its top, bottom, day and whether it is a day row. With the inset line at 60,
    // the row from 0 to 50 ends above it, so the row from 50 to 120 gives d2.
    const Case cases[] = {
        {"a message across the line", {{-20, 30, d1, false}, {30, 80, d2, false}}, 0, d1},
        {"a row wholly above the line does not count", {{-80, -10, d1, false}, {-10, 60, d2, false}}, 0, d2},
        {"a day row 39 px under the line", {{-60, 39, d1, false}, {39, 60, d2, true}}, 0, std::nullopt},
        {"a day row 39 px above the line", {{-39, -10, d2, true}, {-10, 60, d2, false}}, 0, std::nullopt},
        {"a day row 40 px away", {{-60, 40, d1, false}, {40, 60, d2, true}}, 0, d1},
        {"nothing under the line", {{-60, -10, d1, false}}, 0, std::nullopt},
        {"a top inset", {{0, 50, d1, false}, {50, 120, d2, false}}, 60, d2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stickyDayOf(c.rows, c.topLine), c.day);
    }
}

TEST(StickyDate, TheFlagHoldsThroughAFlingAndGoesHalfASecondAfter) {
    auto clock = std::make_shared<test::FakeClock>();
    ScrollingFlag flag(clock);
    flag.scrollEnded();
    EXPECT_FALSE(flag.on()) << "scrolling that no drag began shows nothing";
    flag.dragStarted();
    EXPECT_TRUE(flag.on());
    clock->advance(900ms);  // the fling after the drag
    flag.scrollEnded();
    clock->advance(499ms);
    EXPECT_TRUE(flag.on());
    flag.dragStarted();  // a new drag in time keeps it
    // Now 509 ms after the first scroll end, so the flag would be off had the new drag not
    // cancelled that countdown.
    clock->advance(10ms);
    EXPECT_TRUE(flag.on());
    flag.scrollEnded();
    clock->advance(500ms);
    EXPECT_FALSE(flag.on());
}

} // namespace sticky_date_cases
