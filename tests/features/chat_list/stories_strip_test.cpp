// The stories strip's fold rules: a pull unfolds it by 0.3 of the finger's
// way and opens it past 70% of its height, a scroll of an open strip comes
// back or folds at 30%, and a tab change brings every strip to rest.

#include "features/chat_list/stories_strip.h"

#include "widgets/theme/chat_list_metrics.h"

#include <gtest/gtest.h>

namespace tolm::test::stories_strip {

using namespace tolm::chatlist;

TEST(StoriesStrip, APullOpensTheStripPastSeventyPercentOfItsHeight) {
    struct Case {
        double pull;
        StoriesSettle settle;
    };
    const std::vector<Case> cases = {{0, StoriesSettle::none}, {200, StoriesSettle::close}, {210, StoriesSettle::open},
                                     {1000, StoriesSettle::open}};
    for (const Case& c : cases) {
        StoriesCollapse collapse;
        int flips = 0;
        collapse.setFlip([&] { ++flips; });
        collapse.pull(c.pull);
        EXPECT_LE(collapse.pulled(), kChatListMetrics.storiesExtent);
        EXPECT_EQ(releaseSettle(collapse), c.settle) << c.pull;
        EXPECT_EQ(flips, c.settle == StoriesSettle::open ? 1 : 0) << c.pull;
    }
}

TEST(StoriesStrip, AScrolledOpenStripComesBackOrFoldsAtThirtyPercent) {
    EXPECT_EQ(restTarget(20), std::optional<double>(0));
    EXPECT_EQ(restTarget(30), std::optional<double>(kChatListMetrics.storiesExtent));
    EXPECT_EQ(restTarget(0), std::nullopt);
    EXPECT_EQ(restTarget(89), std::nullopt);
    StoriesCollapse collapse;
    collapse.open();
    EXPECT_FALSE(collapse.folded());
    collapse.scrolledTo(40);
    EXPECT_TRUE(collapse.folded());  // position above 0.3
    EXPECT_DOUBLE_EQ(collapse.progress(), 40 / kChatListMetrics.storiesExtent);
}

TEST(StoriesStrip, ATabChangeBringsEveryStripToRest) {
    StoriesCollapses all;
    StoriesCollapse& folded = all.of(QStringLiteral("a"));
    StoriesCollapse& open = all.of(QStringLiteral("b"));
    folded.pull(100);
    open.open();
    open.scrolledTo(10);
    stillStories(all);
    EXPECT_DOUBLE_EQ(folded.pulled(), 0);
    EXPECT_DOUBLE_EQ(folded.factor(), 1);
    EXPECT_DOUBLE_EQ(open.offset(), 0);
    EXPECT_DOUBLE_EQ(open.factor(), 0);
    EXPECT_DOUBLE_EQ(storiesMiniWidth(0, 1), 12);
    EXPECT_NEAR(storiesMiniWidth(5, 0.5), (2 * 16 + 26.33 + 12) / 2, 1e-9);
}

} // namespace tolm::test::stories_strip
