// The bars at the top of a story and the time beside its author.

#include "features/stories/story_progress.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// A bar's width is what remains after 5 at each end and the gaps between the bars, shared equally.
// With 12 bars that is (375 - 10 - 11 * 2) / 12, about 28.6. The rows at 49 and 50 stand on either
// side of the step from a gap of 2 to a gap of 1.
TEST(StoryBars, GapsWidthsAndWhatEachBarShows) {
    const struct {
        int count;
        double width;
        double gap;
        double bar;
    } cases[] = {
        {12, 375, 2, (375.0 - 10 - 22) / 12},
        {49, 375, 2, (375.0 - 10 - 48 * 2) / 49},
        {50, 375, 1, (375.0 - 10 - 49) / 50},
        {100, 375, 1, (375.0 - 10 - 99) / 100},
        {120, 375, 0.5, (375.0 - 10 - 119 * 0.5) / 120},  // one device pixel at ratio 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const auto bars = storyBars(c.width, c.count, 0, 0, 0, 0.5);
        // Has to stop the test on a mismatch, because bars[0] and bars[1] are read next.
        ASSERT_EQ(int(bars.size()), c.count);
        EXPECT_NEAR(bars[0].track.width(), c.bar, 1e-9);
        EXPECT_NEAR(bars[1].track.left() - bars[0].track.right(), c.gap, 1e-9);
        EXPECT_NEAR(bars[0].track.left(), 5, 1e-9);
        EXPECT_DOUBLE_EQ(bars[0].track.height(), 2);
        // The radius is half the bar's width but at most 1. The narrowest bar here, about 2.55
        // wide at 120 bars, would give 1.27 and is held at 1.
        EXPECT_DOUBLE_EQ(bars[0].radius, std::min(c.bar / 2, 1.0));
    }
    EXPECT_TRUE(storyBars(375, 0, 0, 0.5, 0, 1).empty());

    // The third of five, half played, while loading at full pulse.
    const auto bars = storyBars(375, 5, 2, 0.5, 1.0, 1);
    EXPECT_FALSE(bars[0].trackColor.isValid());  // played: full white, no track
    EXPECT_EQ(bars[0].fill, bars[0].track);
    EXPECT_TRUE(bars[2].trackColor.isValid());
    EXPECT_GT(bars[2].trackColor.alpha(), bars[3].trackColor.alpha());  // brightened by the pulse
    EXPECT_NEAR(bars[2].fill.width(), bars[2].track.width() / 2, 1e-9);
    EXPECT_TRUE(bars[3].fill.isEmpty());
    EXPECT_EQ(bars[3].trackColor, QColor::fromRgba(0x55FFFFFF));
    // Out-of-range values are clamped.
    EXPECT_EQ(storyBars(375, 5, 2, 7, -3, 1)[2].fill.width(), bars[2].track.width());
    // Without a pulse the current bar's track has the same colour as the bars still to come.
    EXPECT_EQ(storyBars(375, 5, 2, 0, 0, 1)[2].trackColor, QColor::fromRgba(0x55FFFFFF));
}

// Under 60 seconds, or in the future, it is "Just now". Up to 3599 seconds whole minutes are
// counted, rounded down, and from 3600 on the day and the clock are used. Minutes go before the
// calendar: 23:50 seen at 00:10 is 20 minutes ago, not yesterday. The counts 1, 3 and 59 take the
// three Russian plural forms.
TEST(StoryTime, RelativeInBothLanguages) {
    // Passed in as the present moment, so the results do not depend on the day the test runs.
    const QDateTime now(QDate(2026, 3, 10), QTime(14, 30));
    const struct {
        QDateTime time;
        QDateTime at;
        const char* english;
        const char* russian;
    } cases[] = {
        {now.addSecs(-59), now, "Just now", "Только что"},
        {now.addSecs(120), now, "Just now", "Только что"},  // in the future
        {now.addSecs(-61), now, "1 minute ago", "1 минуту назад"},
        {now.addSecs(-3 * 60), now, "3 minutes ago", "3 минуты назад"},
        {now.addSecs(-3599), now, "59 minutes ago", "59 минут назад"},
        {now.addSecs(-3600), now, "today at 13:30", "сегодня в 13:30"},
        {QDateTime(QDate(2026, 3, 9), QTime(23, 50)), QDateTime(QDate(2026, 3, 10), QTime(0, 10)), "20 minutes ago",
         "20 минут назад"},
        {QDateTime(QDate(2026, 3, 9), QTime(22, 0)), QDateTime(QDate(2026, 3, 10), QTime(0, 10)),
         "yesterday at 22:00", "вчера в 22:00"},
        {QDateTime(QDate(2026, 3, 4), QTime(9, 5)), now, "Mar 04 at 09:05", "04 мар. в 09:05"},
        {now.addDays(-400), now, "03.02.25 at 14:30", "03.02.25 в 14:30"},
    };
    const AppLocalizations en = AppLocalizations::forRussian(false);
    const AppLocalizations ru = AppLocalizations::forRussian(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(storyTime(c.time, c.at, en), QString::fromUtf8(c.english));
        EXPECT_EQ(storyTime(c.time, c.at, ru), QString::fromUtf8(c.russian));
    }
}

TEST(StoryShimmer, TheBandSweepsAcrossThenRestsOffToTheRight) {
    // The band starts beyond the left edge, at -240, so it glides in and does not appear all at
    // once. At 0.4 of the cycle its left edge is still within the 450 wide box, at 0.6 it is past
    // it.
    EXPECT_DOUBLE_EQ(storyShimmerBand(450, 0), -240);
    EXPECT_LT(storyShimmerBand(450, 0.4), 450);
    EXPECT_GT(storyShimmerBand(450, 0.6), 450);  // off the box for the rest of the cycle
}

} // namespace
} // namespace tolm::test
