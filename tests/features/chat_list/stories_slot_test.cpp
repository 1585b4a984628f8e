// The stories strip's place on the chat list: it shows nothing while no tab
// has story peers, and a tab change brings its strips to rest.

#include "features/chat_list/stories_slot.h"

#include <gtest/gtest.h>

namespace tolm::test::stories_slot {

using namespace tolm::chatlist;

TEST(StoriesSlotTest, ShowsNothingAndStillsItsStripsOnATabChange) {
    StoriesSlot slot;
    EXPECT_FALSE(slot.shown());
    StoriesCollapse& folded = slot.collapses().of(QStringLiteral("all"));
    folded.pull(100);
    StoriesCollapse& open = slot.collapses().of(QStringLiteral("work"));
    open.open();
    open.scrolledTo(40);
    slot.tabChanged();
    EXPECT_EQ(folded.pulled(), 0);
    EXPECT_EQ(open.offset(), 0);
    EXPECT_EQ(open.factor(), 0) << "an expanded strip rests unfolded";
    EXPECT_EQ(folded.factor(), 1);
}

} // namespace tolm::test::stories_slot
