// My Stories and the archive: how many cells the grid shows and in how many
// columns, asking for more only near the end of a list that is not done, a
// tap opening the viewer on the own stories alone, and the empty, loading
// and keyless bodies.

#include "features/stories/own_stories_screen.h"

#include "features/stories/profile_stories.h"
#include "features/stories/story_grid.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/theme/theme.h"

#include "story_ops_rig.h"
#include "support/png_bytes.h"
#include "support/run_task.h"
#include "support/settle.h"

#include <QCoreApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QAbstractButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// Ids run down from 1000, newest first: three loaded stories are 1000, 999 and 998. The total is
// set apart from the number loaded, so a case can have more to come or even a total that is too
// low.
PinnedStories listOf(std::int64_t total, int loaded, bool done, bool loading = false, std::vector<std::int64_t> top = {}) {
    TelegramPinnedStories page;
    page.count = total;
    page.pinnedToTop = std::move(top);
    page.peer.peer = 500;
    for (int i = 0; i < loaded; ++i) page.peer.stories.push_back(pinnedStoryOf(1000 - i));
    // The result takes loading before done, the reverse of the parameters. Both are bool, so
    // swapping them would compile without a word.
    return {page, loading, done};
}

TEST(StoryGrid, CellsAndColumns) {
    struct Case {
        const char* name;
        PinnedStories list;
        int cells;
        int columns;
    };
    // Placeholders fill the gap between loaded and total, at most 30 of them and only while the
    // list is not done: 10 of 100 gives 10 + 30 = 40 cells, 10 of 12 gives 12. A total of 2 with 3
    // loaded still shows 3. Four cells stay in one row, while five go over to three columns.
    const std::vector<Case> cases = {
        {"nothing loaded yet", PinnedStories{}, 0, 0},
        {"four in one row", listOf(4, 4, true), 4, 4},
        {"five make three columns", listOf(5, 5, true), 5, 3},
        {"placeholders up to the total", listOf(12, 10, false), 12, 3},
        {"no more than 30 placeholders", listOf(100, 10, false), 40, 3},
        {"a total below the loaded counts the loaded", listOf(2, 3, false), 3, 3},
        {"done shows the loaded only", listOf(100, 10, true), 10, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int cells = storyGridCells(c.list);
        EXPECT_EQ(cells, c.cells);
        const StoryGridPlace place = storyGridPlace(cells, 302);
        EXPECT_EQ(place.columns, c.columns);
        // Counted from 0, cell 4 is the middle one of the second row, so exactly one cell and one
        // gap of 2 lie to its left and above it. The height is 1.25 times the width, here about
        // 124.2.
        if (c.columns == 3) {
            EXPECT_DOUBLE_EQ(place.cellWidth, 99.0 + 1.0 / 3.0);  // (302 - 2 gaps of 2) / 3
            EXPECT_DOUBLE_EQ(place.cellHeight, place.cellWidth * 1.25);
            EXPECT_DOUBLE_EQ(place.cell(4).left(), place.cellWidth + 2);
            EXPECT_DOUBLE_EQ(place.cell(4).top(), place.cellHeight + 2);
        }
    }
}

// Stands in for what surrounds the screen: the list is fed by hand, and each callback only counts
// or stores its call. The callbacks hold a pointer to the rig, so it has to be declared before the
// screens that use it.
struct ScreenRig {
    StoryServiceRig bridge;
    std::shared_ptr<Feed<PinnedStories>> list = std::make_shared<Feed<PinnedStories>>();
    int more = 0;
    std::vector<StoryViewerOpen> opened;
    int archiveOpened = 0;

    OwnStoriesScreen::Uses uses(bool withKey = true) {
        OwnStoriesScreen::Uses u;
        // The author 500 is the peer that listOf() puts in its pages. Without the key the screen
        // has nobody whose stories it could show.
        if (withKey) u.key = StoryAuthorKey{500, std::nullopt};
        u.list = Watched<PinnedStories>::of(list, PinnedStories{});
        u.more = [this] { ++more; };
        u.openViewer = [this](QWidget*, StoryViewerOpen open) { opened.push_back(std::move(open)); };
        u.openArchive = [this](QWidget*) { ++archiveOpened; };
        return u;
    }
};

// Scrolls the list so that left pixels remain below the view.
void scrollTo(QScrollArea& list, int left) {
    QScrollBar* bar = list.verticalScrollBar();
    // A list shorter than the wanted rest would give a negative position, so it stops at the top.
    bar->setValue(std::max(0, bar->maximum() - left));
}

TEST(OwnStoriesScreen, AsksForMoreOnlyNearTheEndOfAListThatIsNotDone) {
    ScreenRig rig;
    rig.list->emit(listOf(90, 30, false));
    OwnStoriesScreen screen(rig.uses(), false);
    screen.resize(390, 700);
    screen.show();
    QScrollArea& grid = *screen.list();
    grid.resize(390, 600);
    settle();
    // Opening and laying out the screen may already have asked for more, so the checks count from
    // here and not from zero.
    const int before = rig.more;
    // With 1000 pixels left nothing is asked, with 399 exactly one request goes out, so the limit
    // lies between the two.
    scrollTo(grid, 1000);
    EXPECT_EQ(rig.more, before);
    scrollTo(grid, 399);
    EXPECT_EQ(rig.more, before + 1);

    rig.list->emit(listOf(30, 30, true));
    settle();
    // Moves away from the end first, so that the next line really scrolls into the zone that asked
    // for more a moment ago.
    scrollTo(grid, 800);
    scrollTo(grid, 0);
    EXPECT_EQ(rig.more, before + 1);  // done: the end asks nothing
}

TEST(OwnStoriesScreen, ATapOpensTheOwnStoriesAloneAtTheTappedOne) {
    ScreenRig rig;
    // Story 998 is the oldest of the three but pinned to the top, so the order in the grid differs
    // from the order in the list.
    rig.list->emit(listOf(3, 3, true, false, {998}));
    OwnStoriesScreen screen(rig.uses(), true);
    screen.resize(390, 700);
    screen.show();
    ASSERT_EQ(screen.grid()->cellRects().count("profile-story-pin-998"), 1u);
    // Cells count from 0, so this taps 1000, the second after the pinned 998. The viewer must get
    // the stories in grid order with position 1; the list's own order would open 999 there. The
    // index 0 is that of the only peer.
    screen.grid()->tapCell(1);
    ASSERT_EQ(rig.opened.size(), 1u);
    const StoryViewerOpen& open = rig.opened[0];
    EXPECT_TRUE(open.alone);
    EXPECT_TRUE(open.own);
    EXPECT_EQ(open.index, 0);
    EXPECT_EQ(open.position, 1);
    ASSERT_EQ(open.peers.size(), 1u);
    // Grid order: the pinned-to-top one first, then the rest newest first.
    std::vector<std::int64_t> ids;
    for (const auto& s : open.peers[0].stories) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{998, 1000, 999}));
    screen.grid()->tapCell(7);  // a placeholder or nothing: no viewer
    EXPECT_EQ(rig.opened.size(), 1u);
}

TEST(OwnStoriesScreen, BodiesWhileLoadingEmptyAndWithoutAKey) {
    ScreenRig rig;
    OwnStoriesScreen screen(rig.uses(), false);
    EXPECT_TRUE(screen.spinnerShown());  // the first page is on its way
    EXPECT_FALSE(screen.emptyShown());
    // The checks follow at once with no events handled between, so the screen has to take in a new
    // list during emit() itself.
    rig.list->emit(listOf(0, 0, true));
    EXPECT_FALSE(screen.spinnerShown());
    EXPECT_TRUE(screen.emptyShown());
    EXPECT_TRUE(screen.grid()->cellRects().empty());
    auto* empty = screen.findChild<QWidget*>(QStringLiteral("own-stories-empty"));
    ASSERT_NE(empty, nullptr);
    // The screen is never shown here, so isVisible() would be false for each child. isHidden()
    // tells whether the widget itself was hidden.
    EXPECT_FALSE(empty->isHidden());
    EXPECT_TRUE(screen.findChild<QWidget*>(QStringLiteral("own-stories-spinner"))->isHidden());

    // Without a key no grid is made and grid() is null, so code that uses it has to check first.
    // Neither the spinner nor the empty text shows, though the list is as unloaded as it was
    // above.
    OwnStoriesScreen keyless(rig.uses(false), false);
    EXPECT_EQ(keyless.grid(), nullptr);
    EXPECT_FALSE(keyless.spinnerShown());
    EXPECT_FALSE(keyless.emptyShown());
    EXPECT_TRUE(keyless.findChild<QWidget*>(QStringLiteral("own-stories-empty"))->isHidden());
}

TEST(OwnStoriesScreen, MyStoriesOpensTheArchiveAndTheArchiveDoesNot) {
    ScreenRig rig;
    OwnStoriesScreen mine(rig.uses(), false);
    EXPECT_EQ(mine.scaffold()->title(), QStringLiteral("My Stories"));
    // The buttons are found by object name and class, so renaming one or changing its type breaks
    // these lookups.
    auto* archive = mine.findChild<QToolButton*>(QStringLiteral("own-stories-archive"));
    ASSERT_NE(archive, nullptr);
    archive->click();
    EXPECT_EQ(rig.archiveOpened, 1);
    // Nothing offers posting here: no add button.
    EXPECT_EQ(mine.findChild<QWidget*>(QStringLiteral("own-stories-add")), nullptr);
    int added = 0;
    OwnStoriesScreen::Uses posting = rig.uses();
    // The add button depends on this callback alone: the first screen was built without it and has
    // none.
    posting.addStory = [&added](QWidget*) { ++added; };
    OwnStoriesScreen offered(posting, false);
    auto* add = offered.findChild<QAbstractButton*>(QStringLiteral("own-stories-add"));
    ASSERT_NE(add, nullptr);
    add->click();
    EXPECT_EQ(added, 1);

    // The second argument makes the screen the archive, which changes the title and leaves out the
    // button that would lead to itself.
    OwnStoriesScreen archived(rig.uses(), true);
    EXPECT_EQ(archived.scaffold()->title(), QStringLiteral("Stories Archive"));
    EXPECT_EQ(archived.findChild<QToolButton*>(QStringLiteral("own-stories-archive")), nullptr);
}

TEST(OwnStoriesScreen, StillsAreAskedForCellsInViewOnce) {
    ScreenRig rig;
    OwnStoriesScreen::Uses uses = rig.uses();
    // The stills are asked for through the container, which the rig's uses leave out, so the other
    // screen tests here run without any.
    uses.container = &rig.bridge.container();
    rig.list->emit(listOf(300, 300, true));
    OwnStoriesScreen screen(uses, false);
    screen.resize(390, 700);
    screen.show();
    settle();
    const int first = rig.bridge.ops().count("thumb");
    EXPECT_GT(first, 0);
    // At a width of 390 a cell is about 129 by 161, so 700 pixels hold between four and five rows,
    // some 15 cells. The bound leaves room for rows loaded a little ahead and still fails if the
    // whole list is asked for.
    EXPECT_LT(first, 60);  // a view's worth, not all 300
    // One pixel more is enough to have the cells laid out again, and the count must stay where it
    // was.
    screen.resize(390, 701);  // laid out again: nothing asked twice
    settle();
    EXPECT_EQ(rig.bridge.ops().count("thumb"), first);
}

TEST(StoryGrid, CellsWithoutAStillShowThePlaceholderColourAndAStillCoversIt) {
    const QByteArray png = solidPng(QSize(18, 32), Qt::red);
    for (const Theme* theme : {&Theme::light(true), &Theme::dark(true)}) {
        ThemeScope scope(*theme);
        scope.resize(302, 600);
        // Only the story 999 has a still.
        StoryServiceRig bridge;
        bridge.ops().thumbs[999] = png;
        ProfileStoriesGridUses uses;
        // Three loaded out of six, and not done, gives three stories and three placeholders, so
        // one picture holds a story with a still, stories without one and cells still to come.
        uses.list = Watched<PinnedStories>::fixed(listOf(6, 3, false));  // three loaded, three to come
        uses.container = &bridge.container();
        auto* grid = new ProfileStoriesGrid(std::move(uses), StoryAuthorKey{500, std::nullopt}, true, &scope);
        // The grid gets its full height for this width, so the cells whose colours are read below
        // all lie inside the picture.
        grid->resize(302, grid->heightForWidth(302));
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        QCoreApplication::processEvents();
        QImage shot;
        // Reads the middle of a cell from the latest picture. A key that is not in the grid gives
        // an invalid colour, so the comparison fails instead of reading through the end of the
        // map.
        const auto colourAt = [&](const QString& key) {
            const auto rects = grid->cellRects();
            const auto it = rects.find(key);
            return it == rects.end() ? QColor() : shot.pixelColor(it->second.center().toPoint());
        };
        // Stills decode on a worker: the still comes a moment later.
        EXPECT_TRUE(test::spinUntil([&] {
            // The colour comes from a picture taken before the wait for the decoder, so a still
            // that is ready only after that wait is seen on the next turn, when the grid is
            // painted again.
            shot = grid->grab().toImage();
            grid->stills()->awaitDecoder();
            return colourAt(QStringLiteral("profile-story-999")) == QColor(Qt::red);
        }));
        EXPECT_EQ(colourAt(QStringLiteral("profile-story-1000")), theme->colors.mediaPlaceholder);
        EXPECT_EQ(colourAt(QStringLiteral("profile-story-placeholder-4")), theme->colors.mediaPlaceholder);
        // If the placeholder had the background's colour, the two checks above would pass even
        // with nothing painted in those cells.
        EXPECT_NE(theme->colors.mediaPlaceholder, theme->colors.background);
        EXPECT_EQ(colourAt(QStringLiteral("profile-story-999")), QColor(Qt::red));
    }
}

} // namespace
} // namespace tolm::test
