// The shared-media section's stories tab: offered first while the peer's
// pinned-story count is above 0, the only tab of a page without a chat,
// asking for the next page when the list nears its end while selected, and
// giving way to the first other tab when the count drops to 0.

#include "features/chat_info/shared_media_section.h"

#include "features/stories/profile_stories.h"

#include "support/settle.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

PinnedStories sharedStoriesOf(std::int64_t count, bool done) {
    TelegramPinnedStories page;
    page.count = count;
    page.peer.peer = 9;
    for (std::int64_t id = 1; id <= std::min<std::int64_t>(count, 3); ++id) {
        TelegramStory s;
        s.id = id;
        page.peer.stories.push_back(s);
    }
    return PinnedStories{page, false, done};
}

struct SharedStoriesRig {
    FeedPtr<PinnedStories> list = std::make_shared<Feed<PinnedStories>>(PinnedStories{});
    int more = 0;
    QScrollArea page;
    SharedMediaSection* section = nullptr;

    SharedStoriesRig() {
        section = new SharedMediaSection({}, nullptr, std::nullopt, &page);
        page.setWidget(section);
        page.setWidgetResizable(true);
        page.resize(400, 600);
        ProfileStoriesGridUses uses;
        uses.list = Watched<PinnedStories>::of(list, PinnedStories{});
        uses.more = [this] { ++more; };
        section->setStories(new ProfileStoriesGrid(std::move(uses), StoryAuthorKey{9, std::nullopt}, false));
        section->start();
        page.show();
        settle();
    }
    QAbstractButton* chip(const QString& name) const {
        auto* chip = section->findChild<QAbstractButton*>(QStringLiteral("shared-tab-") + name);
        return chip && chip->isVisibleTo(section) ? chip : nullptr;
    }
};

TEST(SharedMediaStories, TheStoriesTabFollowsThePinnedCount) {
    SharedStoriesRig rig;
    // No page yet: the section takes no room, not even a tab strip.
    EXPECT_FALSE(rig.section->storiesOffered());
    EXPECT_FALSE(rig.chip(QStringLiteral("stories")));
    EXPECT_FALSE(rig.section->findChild<QWidget*>(QStringLiteral("shared-progress"))->isVisibleTo(rig.section));

    rig.list->emit(sharedStoriesOf(40, false));
    settle();
    ASSERT_TRUE(rig.chip(QStringLiteral("stories")));
    EXPECT_TRUE(rig.section->storiesSelected());
    EXPECT_FALSE(rig.section->selected());
    EXPECT_TRUE(rig.section->stories()->isVisibleTo(rig.section));
    // Without a chat there is nothing else to read: no ring under the grid.
    EXPECT_FALSE(rig.section->findChild<QWidget*>(QStringLiteral("shared-progress"))->isVisibleTo(rig.section));

    // Far from the end nothing is asked; scrolled within 400 px of it, the
    // grid asks for its next page.
    QScrollBar* bar = rig.page.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 400) << "33 cells make the page long";
    rig.section->onScroll();
    EXPECT_EQ(rig.more, 0);
    bar->setValue(bar->maximum() - 300);
    EXPECT_EQ(rig.more, 1);

    // A count of 0 drops the tab.
    rig.list->emit(sharedStoriesOf(0, true));
    settle();
    EXPECT_FALSE(rig.section->storiesSelected());
    EXPECT_FALSE(rig.chip(QStringLiteral("stories")));
    bar->setValue(0);
    bar->setValue(bar->maximum());
    EXPECT_EQ(rig.more, 1);
}

TEST(SharedMediaStories, AListWithAllStoriesLoadedAsksNoMore) {
    SharedStoriesRig rig;
    rig.list->emit(sharedStoriesOf(3, true));
    settle();
    ASSERT_TRUE(rig.section->storiesSelected());
    rig.section->onScroll();
    EXPECT_EQ(rig.more, 0);
}

} // namespace
} // namespace tolm::test
