// The grid of a peer's pinned stories: how many cells and columns a list
// makes (placeholders for no more than 30 beyond the loaded ones), the pin
// and the keys of the cells, a tap opening the viewer on the loaded stories
// at the tapped one, the next page asked only while more may come, and
// stills painted once decoded off the UI thread.

#include "features/stories/profile_stories.h"

#include "story_ops_rig.h"

#include "support/png_bytes.h"
#include "support/settle.h"

#include <QImage>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// The tests build a ProfileStoriesGrid over a fixed list and read its cells, keys and sizes, or
// tap it and look at what it asks for. gridListOf makes the list from loaded ids, a total and a
// flag that nothing more will come. GridRig binds the grid to it and records opened viewers and
// requests for the next page. Only the last test attaches a bridge, because it needs stills to
// load and decode.
PinnedStories gridListOf(std::vector<std::int64_t> ids, std::int64_t count, bool done,
                         std::vector<std::int64_t> top = {}) {
    TelegramPinnedStories page;
    page.count = count;
    page.pinnedToTop = std::move(top);
    page.peer.peer = 9;
    page.peer.name = QStringLiteral("Ann");
    for (auto id : ids) page.peer.stories.push_back(pinnedStoryOf(id));
    return PinnedStories{page, false, done};
}

struct GridRig {
    std::vector<StoryViewerOpen> opened;
    int more = 0;
    std::unique_ptr<ProfileStoriesGrid> grid;

    // The callbacks point back into the rig, so it must not move once built. Without a container
    // the grid has no bridge to ask for stills.
    explicit GridRig(PinnedStories list, ProviderContainer* container = nullptr, bool own = false) {
        ProfileStoriesGridUses uses;
        uses.list = Watched<PinnedStories>::fixed(std::move(list));
        uses.more = [this] { ++more; };
        uses.container = container;
        uses.open = [this](QWidget*, StoryViewerOpen open) { opened.push_back(std::move(open)); };
        grid = std::make_unique<ProfileStoriesGrid>(std::move(uses), StoryAuthorKey{9, QStringLiteral("L")}, own);
        // The width has to be known before the height can follow from it; the 10 is only a filler
        // until the next line.
        grid->resize(302, 10);
        grid->resize(302, grid->heightForWidth(302));
    }
};

TEST(ProfileStoriesGrid, CellsAndColumnsFollowTheList) {
    // With 10 of 100 loaded, 90 are missing but only 30 get placeholders, which makes 40 cells. A
    // total of 1 with 3 loaded is overruled by the loaded stories and gives 3.
    const struct {
        const char* name;
        PinnedStories list;
        int cells;
        int columns;
    } cases[] = {
        {"four, all loaded, stand in one row", gridListOf({1, 2, 3, 4}, 4, true), 4, 4},
        {"five take three columns", gridListOf({1, 2, 3, 4, 5}, 5, true), 5, 3},
        {"placeholders up to thirty ahead", gridListOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 100, false), 40, 3},
        {"a total below the loaded ones", gridListOf({1, 2, 3}, 1, false), 3, 3},
        {"nothing loaded", gridListOf({}, 0, true), 0, 0},
    };
    for (const auto& c : cases) {
        GridRig rig(c.list);
        EXPECT_EQ(rig.grid->place().cells, c.cells) << c.name;
        EXPECT_EQ(rig.grid->place().columns, c.columns) << c.name;
        // An empty grid has no columns, so the size check further down would divide by zero.
        if (c.cells == 0) {
            EXPECT_EQ(rig.grid->heightForWidth(302), 0) << c.name;
            continue;
        }
        // Cells 2 px apart, 1.25 times as high as wide.
        const double w = (302.0 - (c.columns - 1) * 2) / c.columns;
        EXPECT_DOUBLE_EQ(rig.grid->place().cellWidth, w) << c.name;
        EXPECT_DOUBLE_EQ(rig.grid->place().cellHeight, w * 1.25) << c.name;
    }
    // An empty list that is complete offers no grid; one loaded story is enough to offer it.
    EXPECT_FALSE(GridRig(gridListOf({}, 0, true)).grid->offered());
    EXPECT_TRUE(GridRig(gridListOf({1}, 1, false)).grid->offered());
}

TEST(ProfileStoriesGrid, CellsAreKeyedAndPinnedOnesShowTheirPin) {
    // Three of 40 are loaded, so 37 are missing and 30 get placeholders: 33 cells, numbered 0 to
    // 32. Placeholder keys carry the cell number, so 32 exists and 33 does not.
    GridRig rig(gridListOf({5, 7, 9}, 40, false, {9}));
    const auto rects = rig.grid->cellRects();
    EXPECT_TRUE(rects.count(QStringLiteral("profile-story-9")));
    EXPECT_TRUE(rects.count(QStringLiteral("profile-story-pin-9")));
    EXPECT_FALSE(rects.count(QStringLiteral("profile-story-pin-5")));
    EXPECT_TRUE(rects.count(QStringLiteral("profile-story-placeholder-32")));
    EXPECT_FALSE(rects.count(QStringLiteral("profile-story-placeholder-33")));
    // The pinned-to-top story comes first.
    EXPECT_EQ(rects.at(QStringLiteral("profile-story-9")).topLeft(), QPointF(0, 0));
    const QRectF pin = rects.at(QStringLiteral("profile-story-pin-9"));
    const QRectF cell = rects.at(QStringLiteral("profile-story-9"));
    EXPECT_DOUBLE_EQ(cell.right() - pin.right(), 4);
    EXPECT_DOUBLE_EQ(pin.top() - cell.top(), 4);
}

TEST(ProfileStoriesGrid, ATapOpensTheLoadedStoriesAloneAtTheTappedOne) {
    for (const bool own : {false, true}) {
        GridRig rig(gridListOf({5, 7, 9}, 3, true, {9}), nullptr, own);
        // The cells stand as 9, 7, 5, with the one pinned to the top first, so cell 2 is story 5
        // although it comes first in the list given.
        rig.grid->tapCell(2);
        rig.grid->tapCell(3);  // no story there
        ASSERT_EQ(rig.opened.size(), 1u);
        const StoryViewerOpen& open = rig.opened[0];
        EXPECT_EQ(open.account, QStringLiteral("L"));
        EXPECT_TRUE(open.alone);
        EXPECT_EQ(open.own, own);
        // index picks the peer and position the story within it; with a single peer the first must
        // be 0.
        EXPECT_EQ(open.index, 0);
        EXPECT_EQ(open.position, 2);
        ASSERT_EQ(open.peers.size(), 1u);
        EXPECT_EQ(open.peers[0].peer, 9);
        std::vector<std::int64_t> ids;
        for (const auto& s : open.peers[0].stories) ids.push_back(s.id);
        EXPECT_EQ(ids, (std::vector<std::int64_t>{9, 7, 5}));
    }
}

TEST(ProfileStoriesGrid, TheNextPageIsAskedOnlyWhileMoreMayCome) {
    GridRig open(gridListOf({1, 2}, 40, false));
    // Called directly, so no scrolling is needed to reach the end of the list.
    open.grid->readMore();
    EXPECT_EQ(open.more, 1);
    GridRig done(gridListOf({1, 2}, 2, true));
    done.grid->readMore();
    EXPECT_EQ(done.more, 0);
}

QByteArray gridPng(QColor colour) { return solidPng(QSize(90, 160), colour); }

TEST(ProfileStoriesGrid, StillsArePaintedOnceDecoded) {
    // Declared before the grid's rig so that the bridge is destroyed after the grid that uses its
    // container.
    StoryServiceRig bridge;
    bridge.ops().thumbs[5] = gridPng(Qt::red);
    GridRig rig(gridListOf({5, 6}, 2, true), &bridge.container());
    const QRectF cell = rig.grid->cellRects().at(QStringLiteral("profile-story-5"));
    const QPoint middle = cell.center().toPoint();
    QImage shot;
    // Painting is what requests a still, decoding runs elsewhere, and the result needs the event
    // loop to arrive, so each round paints, waits and settles. The limit of 20 turns a still that
    // never comes into a failed check, not an endless loop.
    for (int i = 0; i < 20; ++i) {
        shot = rig.grid->grab().toImage();
        if (shot.pixelColor(middle) == QColor(Qt::red)) break;
        rig.grid->stills()->awaitDecoder();
        settle(1);
    }
    EXPECT_EQ(shot.pixelColor(middle), QColor(Qt::red));
    // The story without a still keeps its placeholder; each still is asked once.
    const QPoint other = rig.grid->cellRects().at(QStringLiteral("profile-story-6")).center().toPoint();
    EXPECT_NE(shot.pixelColor(other), QColor(Qt::red));
    // One request for each of the two stories, however many times the loop painted them.
    EXPECT_EQ(bridge.ops().count("thumb"), 2);
    for (const auto& asked : bridge.ops().asked) EXPECT_EQ(asked.account, QStringLiteral("L"));
}

} // namespace
} // namespace tolm::test
