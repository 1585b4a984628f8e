// The sticker page over a scripted service: what it shows in each state,
// the columns and section offsets, the tabs, sending and previewing, the
// search's pause, adding a trending pack, the pictures of stickers (Lottie
// moving, videos by their WebP, broken files), a pack of 10,000 stickers,
// and animations that stop when the page is hidden.

#include "features/stickers/sticker_page.h"

#include "features/media/byte_cache.h"
#include "features/media/lottie_library.h"
#include "features/stickers/sticker_art.h"
#include "features/stickers/sticker_preview.h"
#include "features/stickers/sticker_source.h"
#include "sticker_fakes.h"
#include "support/fake_clock.h"
#include "support/gzip.h"
#include "support/lottie_sample.h"
#include "widgets/search_pill.h"
#include "widgets/theme/stickers_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <QApplication>
#include <QBuffer>
#include <QImageWriter>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// Deferred deletes are sent by hand because processEvents, called outside a running event loop,
// leaves them waiting. Tests that look for a closed preview with findChild need it to be really
// gone.
void settle(int rounds = 8) {
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A real, decodable PNG, for files that must load as pictures.
QByteArray pngBytes() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Holds a page with its service, clock, source and art. A test first fills the service, then calls
// open, which creates the page; before that page is null. The order of the members matters: source
// is built from service and clock, and scope, declared after them, is destroyed before them.
struct PageRig {
    std::shared_ptr<FakeStickerService> service = std::make_shared<FakeStickerService>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<ServerStickerSource> source = std::make_shared<ServerStickerSource>(
        groupRef<StickerOps>(service, &ChatService::stickers),
        groupRef<StickerCatalogOps>(service, &ChatService::stickerCatalogs), clock);
    std::shared_ptr<StickerArt> art;
    std::unique_ptr<ThemeScope> scope;
    StickerPage* page = nullptr;

    // k: the interface scale of the page's theme.
    explicit PageRig(bool desktop = false, double k = 1) {
        scope = std::make_unique<ThemeScope>(scaledTheme(Theme::light(desktop), k));
        // Art gets the same fake clock as the page, so animation frames and the search's pause
        // move only when a test advances it.
        art = std::make_shared<StickerArt>(groupRef<MediaOps>(service, &ChatService::media), std::make_shared<ByteCache>(ByteCache::kStickers),
                                           std::make_shared<LottieLibrary>(), std::make_shared<AnimationBudget>(),
                                           clock);
    }
    void open(QSize size = {360, 420}) {
        scope->resize(size);
        // Created here and not in the constructor, so the page's first load already sees the
        // packs, favourites and failures the test has set.
        page = new StickerPage(source, art, clock, scope.get());
        page->resize(size);
        scope->show();
        settle();
    }
    void click(const QString& key, Qt::MouseButton button = Qt::LeftButton) {
        // The part is found by its key, and the press goes to the middle of its rectangle in
        // viewport coordinates. A failed ASSERT leaves only this helper, not the calling test.
        const QRectF r = page->grid()->partRect(key);
        ASSERT_FALSE(r.isEmpty()) << key.toStdString();
        QTest::mouseClick(page->grid()->viewport(), button, {}, r.center().toPoint());
        settle();
    }
};

TEST(StickerPage, WhatItShowsInEachState) {
    {
        PageRig rig;
        rig.open();
        EXPECT_EQ(rig.page->note(), QStringLiteral("No stickers yet"));
        EXPECT_TRUE(rig.page->tabs()->isHidden());
    }
    {
        PageRig rig;
        rig.service->addPack(fakePack("cats", 3, QStringLiteral("Cats")), false);
        // The catalogue's entry has no stickers, while the server's pack of the same name has
        // three. A sticker in the trending row therefore shows that the page fetched the pack
        // itself.
        rig.service->server.catalog = {fakePack("cats", 0, QStringLiteral("Cats"))};
        rig.open();
        EXPECT_EQ(rig.page->note(), QString());
        ASSERT_EQ(rig.page->tabs()->tabList().size(), 1u) << "only the trending tab";
        EXPECT_EQ(rig.page->tabs()->tabList()[0].id, trendingSectionId());
        EXPECT_FALSE(rig.page->grid()->partRect(QStringLiteral("add-pack-cats")).isEmpty());
        EXPECT_FALSE(rig.page->grid()->partRect(QStringLiteral("sticker-0")).isEmpty()) << "the row shows the pack's first stickers";
        EXPECT_TRUE(rig.page->search()->isVisible());
    }
    {
        PageRig rig;
        rig.service->shelf.failSave.reset();
        // Both the catalogue and the only installed pack fail, so no section is left to show and
        // the note has to carry the error.
        rig.service->server.catalogFails = ChatException(ChatError::network);
        rig.service->shelf.shelf.installed = {QStringLiteral("broken")};
        rig.service->server.failing.insert(QStringLiteral("broken"));
        rig.open();
        EXPECT_EQ(rig.page->note(), QStringLiteral("Can't reach the server")) << "the first failure is shown";
    }
}

TEST(StickerPage, ColumnsAndOffsetsComeFromTheWidth) {
    struct Case {
        double width;
        bool desktop;
        int columns;
    };
    // The desktop counts are floor((width - 4) / 64): 300 gives 296 / 64 = 4.6, so 4, and 400
    // gives 396 / 64 = 6.2, so 6. A width of 50 is too narrow for a cell, but the count does not
    // drop below 1.
    for (const Case& c : std::vector<Case>{{360, false, 5}, {300, true, 4}, {50, false, 1}, {400, true, 6}})
        EXPECT_EQ(stickerColumns(c.width, c.desktop), c.columns) << c.width;

    std::vector<StickerSection> sections(3);
    sections[0].id = favoritesSectionId();
    sections[0].stickers.resize(7);
    sections[1].id = recentSectionId();
    sections[1].stickers.resize(3);
    sections[2].id = QStringLiteral("cats");
    const auto offsets = stickerSectionOffsets(sections, true, 5, 72, false);
    ASSERT_EQ(offsets.size(), 4u);
    // The first section starts at 0 and not below the search row, so a jump to it brings the
    // search field back into view.
    EXPECT_EQ(offsets[0].second, 0);
    // Seven stickers in five columns round up to two rows. The 50 is the search row, which lies
    // above the first heading and so pushes down the second section.
    EXPECT_EQ(offsets[1].second, 228) << "50 + 34 + 2 x 72";
    // Three stickers fill one row, so the next heading is at 228 + 34 + 72 = 334. The trending
    // entry follows after the last section.
    EXPECT_EQ(offsets[2].second, 228 + 34 + 72);
    EXPECT_EQ(offsets[3].first, trendingSectionId());
    // With no sections the trending packs come first, and so start at 0 as well.
    EXPECT_EQ(stickerSectionOffsets({}, true, 5, 72, false).front().second, 0);

    // At a scale the app-pixel offsets are placed in window pixels.
    const auto scaled = stickerSectionOffsets(sections, true, 4, 64, true, 1.5);
    ASSERT_EQ(scaled.size(), 4u);
    // Four columns also need two rows for seven stickers: (50 + 33 + 128) x 1.5 = 316.5. The scale
    // is applied to the finished sum, without rounding, hence the comparison as doubles.
    EXPECT_DOUBLE_EQ(scaled[1].second, (50 + 33 + 2 * 64) * 1.5);
    EXPECT_DOUBLE_EQ(scaled[2].second, (50 + 33 + 2 * 64 + 33 + 64) * 1.5);
}

// The page at 100, 125 and 150 %: every measure is its app-pixel one times
// the scale, and the columns are counted in app pixels.
TEST(StickerPage, EveryMeasureFollowsTheInterfaceScale) {
    struct Case {
        double k;
        bool desktop;
        int columns;  // of a 360-pixel window: 360 / k app pixels
    };
    // On the desktop at 1.25 the window is 288 app pixels wide and (288 - 4) / 64 = 4.4 gives 4
    // columns; at 1.5 it is 240, and 236 / 64 = 3.7 gives 3.
    const std::vector<Case> cases{{1, true, 5}, {1.25, true, 4}, {1.5, true, 3}, {1, false, 5}, {1.5, false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.k << (c.desktop ? " desktop" : " phone"));
        PageRig rig(c.desktop, c.k);
        rig.service->addPack(fakePack("a", 7, QStringLiteral("Alpha")), true);
        rig.service->addPack(fakePack("b", 4, QStringLiteral("Beta")), true);
        rig.service->addPack(fakePack("hot", 3, QStringLiteral("Hot")), false);
        rig.service->server.catalog = {fakePack("hot", 0, QStringLiteral("Hot"))};
        rig.open({360, 600});
        const double k = c.k;
        // Widgets have whole-pixel geometry, so their expected sizes are rounded here. Rows and
        // cells are painted at fractional positions and are compared unrounded below.
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        const double width = rig.page->grid()->viewport()->width();
        // Every cell size below rests on the full 360 pixels, so the test stops if something, such
        // as a scroll bar, takes part of the width.
        ASSERT_EQ(width, 360);
        EXPECT_EQ(rig.page->columns(), c.columns);
        // Cells share out the whole width instead of keeping a fixed size: three columns at 1.5
        // are 120 window pixels each, not 64 x 1.5 = 96.
        const double cell = width / c.columns;
        const auto& m = kStickersMetrics.stickerPage;
        const auto& field = kStickersMetrics.searchField;
        const auto& strip = kStickersMetrics.tabs;
        const double title = c.desktop ? m.desktopTitle : m.phoneTitle;

        EXPECT_EQ(rig.page->grid()->partRect(QStringLiteral("sticker-0")), QRectF(0, (m.searchHeight + title) * k, cell, cell))
            << "the first cell, under the search row and the pack's heading";
        const auto& rows = rig.page->grid()->rows();
        ASSERT_GE(rows.size(), 2u);
        EXPECT_DOUBLE_EQ(rows[0].height, m.searchHeight * k) << "the search row";
        EXPECT_EQ(rows[1].kind, StickerGrid::Row::title);
        EXPECT_DOUBLE_EQ(rows[1].height, title * k);
        // Only the sides, top and height are scaled and rounded; the width is what remains of 360
        // once the rounded side is taken off twice.
        EXPECT_EQ(rig.page->search()->geometry(), QRect(px(field.side), px(field.top), 360 - 2 * px(field.side), px(field.height)));

        // Division rounded up: seven stickers take (7 + 4) / 5 = 2 rows in five columns, 2 in four
        // and 3 in three.
        const int alphaRows = (7 + c.columns - 1) / c.columns;
        // Beta's offset counts the search row, Alpha's heading and Alpha's rows, but not Beta's
        // own heading, which must be visible after the jump.
        EXPECT_DOUBLE_EQ(rig.page->offsetOf(QStringLiteral("b")), (m.searchHeight + title) * k + alphaRows * cell)
            << "the tab's scroll lands on the section's heading";

        // Starts at -1, so that a missing header row fails the comparison below. The catalogue has
        // one pack, hence one such row.
        double header = -1;
        for (const auto& r : rows)
            if (r.kind == StickerGrid::Row::trendingHeader) header = r.height;
        EXPECT_DOUBLE_EQ(header, m.trendingHeader * k) << "a trending pack's header";
        const QRectF add = rig.page->grid()->partRect(QStringLiteral("add-pack-hot"));
        EXPECT_DOUBLE_EQ(add.width(), m.addWidth * k);
        EXPECT_DOUBLE_EQ(add.height(), m.addHeight * k);
        // The button hangs from the right edge, so its inset is taken from the full window width.
        EXPECT_DOUBLE_EQ(add.right(), 360 - m.addInset * k);

        StickerTabs* tabs = rig.page->tabs();
        EXPECT_EQ(tabs->height(), px(c.desktop ? strip.desktopStrip : strip.phoneStrip));
        const QRectF first = tabs->tabRect(QStringLiteral("a"));
        EXPECT_DOUBLE_EQ(first.left(), (c.desktop ? strip.desktopInset : strip.phoneInset) * k);
        EXPECT_DOUBLE_EQ(first.width(), (c.desktop ? strip.desktopTab : strip.phoneTab) * k);
        EXPECT_DOUBLE_EQ(tabs->tabSquare(QStringLiteral("a")).width(), strip.square * k);
        EXPECT_EQ(tabs->tabSquare(QStringLiteral("a")).center(), first.center());
        // Grid and tab strip fill the page's 600 pixels, but for one more pixel on the desktop,
        // which stays one pixel at each scale.
        EXPECT_EQ(rig.page->grid()->geometry().height() + tabs->height() + (c.desktop ? 1 : 0), 600);
    }
}

// A press lands on the cell drawn under it at 150 %: cells three to a row of
// 120 window pixels, where the 100 % grid would have had five of 72.
TEST(StickerPage, AClickAt150PercentHitsTheCellUnderIt) {
    PageRig rig(true, 1.5);
    rig.service->addPack(fakePack("a", 6, QStringLiteral("Alpha")), true);
    rig.open({360, 600});
    QSignalSpy chosen(rig.page, &StickerPage::stickerChosen);
    // Top of the first row of cells in window pixels, below the search row and the pack's heading.
    const double top = (kStickersMetrics.stickerPage.searchHeight + kStickersMetrics.stickerPage.desktopTitle) * 1.5;
    struct Press {
        QPoint at;
        QString id;
    };
    // The presses sit at cell borders: x 239 is the last pixel of the second column and 240 the
    // first of the third. As int(top) may lose a fraction, 119 below it is still the first row and
    // 121 surely the second, whose first sticker is "3". In five columns of 72, x 300 would hit
    // "4".
    for (const Press& press : std::vector<Press>{{QPoint(300, int(top) + 60), QStringLiteral("2")},
                                                 {QPoint(239, int(top) + 5), QStringLiteral("1")},
                                                 {QPoint(240, int(top) + 119), QStringLiteral("2")},
                                                 {QPoint(5, int(top) + 121), QStringLiteral("3")}}) {
        SCOPED_TRACE(press.at.x());
        // Emptied for each press, so the count of one below belongs to this press alone.
        chosen.clear();
        QTest::mouseClick(rig.page->grid()->viewport(), Qt::LeftButton, {}, press.at);
        settle();
        ASSERT_EQ(chosen.size(), 1);
        EXPECT_EQ(chosen[0][0].value<Sticker>().id, press.id);
    }
    chosen.clear();
    // Ten pixels above the first row is the pack's heading, which is not a sticker.
    QTest::mouseClick(rig.page->grid()->viewport(), Qt::LeftButton, {}, QPoint(200, int(top) - 10));
    EXPECT_EQ(chosen.size(), 0) << "the heading sends nothing";

    // The chosen tab's square and its sign are painted at their scaled size.
    StickerTabs* tabs = rig.page->tabs();
    QImage strip(tabs->size(), QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    tabs->render(&strip);
    // Only the colour is used, so the unscaled theme will do.
    const QColor background = Theme::light(true).colors.panelBackground;
    const QRect box = tabs->tabRect(QStringLiteral("a")).toAlignedRect();
    QRect painted;
    // Collects the bounding box of the pixels that differ from the background within the tab. The
    // strip's top row is left out, and the height check keeps pixelColor inside the image when the
    // tab's rectangle reaches the edge.
    for (int y = std::max(1, box.top()); y <= box.bottom() && y < strip.height(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (strip.pixelColor(x, y) != background) painted |= QRect(x, y, 1, 1);
    // Two pixels of slack, since the scaled square need not fall on whole pixels.
    EXPECT_NEAR(painted.width(), kStickersMetrics.tabs.square * 1.5, 2) << "the chosen tab's square at its scaled size";
    EXPECT_NEAR(painted.height(), kStickersMetrics.tabs.square * 1.5, 2);
}

// A change of scale while the page is open lays it out again at once, and
// back, keeping the section in view.
TEST(StickerPage, AChangeOfScaleWhileOpenLaysThePageOutAgain) {
    PageRig rig(true);
    // Thirty stickers each make the sections tall enough for "b" to reach the top of the window;
    // with less below it, the scroll would stop at the end of the grid.
    for (const char* name : {"a", "b", "c"}) rig.service->addPack(fakePack(name, 30, QString::fromLatin1(name)), true);
    rig.open({360, 600});
    rig.page->scrollTo(QStringLiteral("b"));
    // scrollTo moves over time, and finishMotion takes it to its end, so the offset can be read at
    // once.
    rig.page->finishMotion();
    ASSERT_EQ(rig.page->grid()->scrollOffset(), int(std::lround(rig.page->offsetOf(QStringLiteral("b")))));
    for (const double k : {1.5, 1.25, 1.0}) {
        SCOPED_TRACE(k);
        // No settle follows: the new layout must be in place when setTheme returns, or the checks
        // below read the old one.
        rig.scope->setTheme(scaledTheme(Theme::light(true), k));
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        // At 1.5 this is (240 - 4) / 64 = 3.7, so 3 columns; at 1.25 it is 4 and at 1.0 it is 5.
        const int columns = int(std::floor((360 / k - 4) / 64));
        EXPECT_EQ(rig.page->columns(), columns);
        const double cell = 360.0 / columns;
        EXPECT_EQ(rig.page->grid()->partRect(QStringLiteral("sticker-0")).size(), QSizeF(cell, cell));
        const auto& m = kStickersMetrics.stickerPage;
        EXPECT_DOUBLE_EQ(rig.page->grid()->rows().front().height, m.searchHeight * k);
        EXPECT_EQ(rig.page->search()->height(), px(kStickersMetrics.searchField.height));
        EXPECT_EQ(rig.page->tabs()->height(), px(kStickersMetrics.tabs.desktopStrip));
        EXPECT_DOUBLE_EQ(rig.page->tabs()->tabSquare(QStringLiteral("b")).width(), kStickersMetrics.tabs.square * k);
        // Thirty stickers take 10 rows of 120 pixels at 1.5, 8 rows of 90 at 1.25 and 6 rows of 72
        // at 1.0, so the pixel offset of "b" differs at each scale.
        EXPECT_DOUBLE_EQ(rig.page->offsetOf(QStringLiteral("b")), (m.searchHeight + m.desktopTitle) * k + ((30 + columns - 1) / columns) * cell);
        EXPECT_EQ(rig.page->selected(), QStringLiteral("b"));
        // The old pixel offset would now lie somewhere else in the content, so the page has to
        // scroll to the section's new offset.
        EXPECT_EQ(rig.page->grid()->scrollOffset(), int(std::lround(rig.page->offsetOf(QStringLiteral("b")))))
            << "the section in view stays at the top";
        const QRectF last = rig.page->tabs()->tabRect(QStringLiteral("c"));
        QTest::mouseClick(rig.page->tabs(), Qt::LeftButton, {}, last.center().toPoint());
        EXPECT_EQ(rig.page->selected(), QStringLiteral("c")) << "the tabs are hit where they are drawn";
        // The click above moved to "c"; going back to "b" gives the next scale the same start.
        rig.page->scrollTo(QStringLiteral("b"));
        rig.page->finishMotion();
    }
}

TEST(StickerPage, SectionsTabsAndTheirJumps) {
    PageRig rig;
    for (int i = 0; i < 7; ++i) rig.service->shelf.shelf.faved.push_back(fakeSticker("a", QString::number(i)));
    rig.service->addPack(fakePack("a", 10, QStringLiteral("Alpha")), true);
    // The sizes matter: "b" and "c" leave enough below "a" to scroll into it, while "c" is a
    // single row of five, too short to reach the top of the window.
    rig.service->addPack(fakePack("b", 40, QStringLiteral("Beta")), true);
    rig.service->addPack(fakePack("c", 5, QStringLiteral("Gamma")), true);
    // A recent entry is only a pack name and an id, so its sticker has to be found in pack "b".
    rig.service->shelf.shelf.recent = {{QStringLiteral("b"), QStringLiteral("3")}};
    rig.open();
    const auto& tabs = rig.page->tabs()->tabList();
    // Favourites, recent and three packs make five tabs; the catalogue is empty, so there is no
    // trending tab.
    ASSERT_EQ(tabs.size(), 5u);
    EXPECT_EQ(tabs[0].id, favoritesSectionId());
    EXPECT_EQ(tabs[1].id, recentSectionId());
    EXPECT_EQ(tabs[2].id, QStringLiteral("a"));
    ASSERT_TRUE(tabs[2].sign.has_value());
    EXPECT_EQ(tabs[2].sign->id, QStringLiteral("0")) << "a pack without a thumbnail shows its first sticker";
    EXPECT_EQ(rig.page->selected(), favoritesSectionId());

    rig.page->scrollTo(QStringLiteral("b"));
    // Checked before finishMotion: the highlight must not wait for the scroll, nor flicker through
    // the sections passed on the way.
    EXPECT_EQ(rig.page->selected(), QStringLiteral("b")) << "the tab is highlighted at once";
    rig.page->finishMotion();
    EXPECT_EQ(rig.page->grid()->scrollOffset(), int(rig.page->offsetOf(QStringLiteral("b"))));
    rig.page->scrollTo(QStringLiteral("c"));
    rig.page->finishMotion();
    // Section "c" is 34 + 72 = 106 pixels high, less than the window, so its heading cannot reach
    // the top and the bar's maximum is the limit.
    EXPECT_EQ(rig.page->grid()->scrollOffset(), rig.page->grid()->verticalScrollBar()->maximum())
        << "a section near the end scrolls no further than the end";

    // Moves the bar directly, as a user's scrolling would, to five pixels past the heading of "a",
    // so the highlight must follow the position and not a call to scrollTo.
    rig.page->grid()->verticalScrollBar()->setValue(int(rig.page->offsetOf(QStringLiteral("a"))) + 5);
    EXPECT_EQ(rig.page->selected(), QStringLiteral("a")) << "scrolling into a section highlights its tab";
    QTest::mouseClick(rig.page->tabs(), Qt::LeftButton, {}, rig.page->tabs()->tabRect(recentSectionId()).center().toPoint());
    EXPECT_EQ(rig.page->selected(), recentSectionId());
}

TEST(StickerPage, AClickSendsAndASecondaryClickPreviews) {
    PageRig rig;
    rig.service->addPack(fakePack("a", 3), true);
    // Sticker "2" now appears twice, among the favourites and in its pack. The key prefix
    // "favorite-" tells the two cells apart.
    rig.service->shelf.shelf.faved = {fakeSticker("a", "2")};
    rig.open();
    QSignalSpy chosen(rig.page, &StickerPage::stickerChosen);
    rig.click(QStringLiteral("favorite-sticker-2"));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].value<Sticker>().id, QStringLiteral("2"));

    rig.click(QStringLiteral("sticker-1"), Qt::RightButton);
    auto* preview = rig.scope->findChild<StickerPreview*>();
    ASSERT_NE(preview, nullptr);
    // The favourite row is looked up only after the event loop has run, so that the preview can
    // first learn whether the sticker is a favourite.
    settle();
    ASSERT_NE(preview->row(QStringLiteral("sticker-preview-favorite")), nullptr);
    EXPECT_EQ(preview->row(QStringLiteral("sticker-preview-favorite"))->text(), QStringLiteral("Add to Favorites"));
    EXPECT_EQ(preview->row(QStringLiteral("sticker-preview-pack")), nullptr) << "no pack opener given";
    preview->row(QStringLiteral("sticker-preview-favorite"))->click();
    settle();
    // New favourites go to the front, so "1" now comes before "2" on the shelf.
    EXPECT_EQ(rig.service->shelf.shelf.faved.front().id, QStringLiteral("1"));
    settle();
    EXPECT_EQ(rig.page->data()->favorites.size(), 2u) << "the page reloaded with the new favourite";
    EXPECT_EQ(rig.page->data()->favorites.front().id, QStringLiteral("1"));

    rig.click(QStringLiteral("favorite-sticker-1"), Qt::RightButton);
    // Finds the new preview only because settle has deleted the first one; had it stayed,
    // findChild could return the old one with its "Add" row.
    preview = rig.scope->findChild<StickerPreview*>();
    ASSERT_NE(preview, nullptr);
    settle();
    EXPECT_EQ(preview->row(QStringLiteral("sticker-preview-favorite"))->text(), QStringLiteral("Delete from Favorites"));
    preview->row(QStringLiteral("sticker-preview-send"))->click();
    settle();
    // The earlier click on the cell counts as the first, so sending from the preview must add
    // exactly one more signal.
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[1][0].value<Sticker>().id, QStringLiteral("1"));
    EXPECT_EQ(rig.scope->findChild<StickerPreview*>(), nullptr) << "an action closes the preview first";
}

TEST(StickerPage, TheSearchWaitsForTheTypingToStop) {
    PageRig rig;
    StickerPack cats = fakePack("cats", 2, QStringLiteral("Funny Cats"));
    rig.service->addPack(cats, true);
    rig.open();
    // The stub knows one word and compares it whole, so "cat " with its space would find no emoji.
    // The emoji is the one fakeSticker gives by default.
    rig.page->setEmojiSearch([](const QString& q) { return q == QLatin1String("cat") ? QStringList{QStringLiteral("🐱")} : QStringList(); });
    QLineEdit* field = rig.page->search()->field();
    auto type = [&](const QString& text) {
        field->setText(text);
        // QLineEdit's setText does not emit textEdited, which stands for the user's typing, so the
        // signal is sent by hand.
        Q_EMIT field->textEdited(text);
    };
    QTest::keyClicks(field, QStringLiteral("cat"));
    // Only 100 ms pass before the field is emptied. The 400 ms after that exceed the pause, so a
    // search for "cat" still pending would have run by then.
    rig.clock->advance(100ms);
    type(QString());
    rig.clock->advance(400ms);
    EXPECT_EQ(rig.page->query(), QString()) << "typing then deleting within 300 ms searches nothing";

    QTest::keyClicks(field, QStringLiteral("cat "));
    // One millisecond short of the pause nothing may happen, and the next one completes it. The
    // fake clock makes this border exact, whatever the speed of the machine.
    rig.clock->advance(299ms);
    EXPECT_EQ(rig.page->query(), QString());
    rig.clock->advance(1ms);
    // Typed with a space at the end, but the query is kept without it.
    EXPECT_EQ(rig.page->query(), QStringLiteral("cat"));
    EXPECT_TRUE(rig.page->tabs()->isHidden()) << "no strip while searching";
    EXPECT_FALSE(rig.page->grid()->partRect(QStringLiteral("found-sticker-0")).isEmpty());

    type(QStringLiteral("zzz"));
    rig.clock->advance(300ms);
    settle();
    // An empty result is told in a row of the grid, so the rows are searched for the text instead
    // of reading the page's note.
    bool noted = false;
    for (const auto& r : rig.page->grid()->rows()) noted = noted || r.text == QStringLiteral("No stickers found");
    EXPECT_TRUE(noted);
}

TEST(StickerPage, AddingATrendingPackGivesItASection) {
    PageRig rig;
    rig.service->addPack(fakePack("cats", 3, QStringLiteral("Cats")), false);
    rig.service->addPack(fakePack("own", 1, QStringLiteral("Own")), true);
    rig.service->server.catalog = {fakePack("cats", 0, QStringLiteral("Cats"))};
    rig.open();
    rig.click(QStringLiteral("add-pack-cats"));
    settle();
    // The added pack goes to the front, ahead of "own", which was installed before it.
    EXPECT_EQ(rig.service->shelf.shelf.installed.front(), QStringLiteral("cats"));
    ASSERT_TRUE(rig.page->data().has_value());
    EXPECT_TRUE(rig.page->data()->trending.empty()) << "no longer among the trending packs";
    EXPECT_EQ(rig.page->data()->packs.front().name, QStringLiteral("cats"));
    // The new section appears without a jump: the page stays at the top, where it was when the
    // button was clicked.
    EXPECT_EQ(rig.page->grid()->scrollOffset(), 0);
    EXPECT_GE(rig.page->offsetOf(QStringLiteral("cats")), 0);
}

TEST(StickerPage, PicturesOfEachKind) {
    PageRig rig;
    // Starts empty, as the stickers below differ in kind and file and replace the list by hand.
    StickerPack pack = fakePack("k", 0);
    Sticker still = fakeSticker("k", "still");
    Sticker moving = fakeSticker("k", "tgs", QStringLiteral("😀"), StickerKind::animated);
    moving.mimeType = QStringLiteral("application/x-tgsticker");
    Sticker video = fakeSticker("k", "video", QStringLiteral("🎬"), StickerKind::video);
    // This sticker has two addresses, its own video and the WebP. Only the WebP has a file in the
    // media part, so a picture can come from nowhere else.
    video.animatedWebp = MediaFile{QStringLiteral("mxc://hs/webp"), QStringLiteral("image/webp"), {}, {}, {}};
    Sticker bare = fakeSticker("k", "bare", QStringLiteral("🙂"), StickerKind::video);
    Sticker lost = fakeSticker("k", "lost");
    Sticker liar = fakeSticker("k", "liar", QStringLiteral("🤥"), StickerKind::animated);
    pack.stickers = {still, moving, video, bare, lost, liar};
    rig.service->media.files[still.mxc] = pngBytes();
    // An animated sticker of this type is Lottie JSON packed with gzip, so the sample is packed
    // the same way.
    rig.service->media.files[moving.mxc] = gzipOf(kLottieSample);
    rig.service->media.files[QStringLiteral("mxc://hs/webp")] = pngBytes();
    // Starts like a gzip file but is none, so a check of the first bytes alone would accept it; it
    // has to fail when unpacked.
    rig.service->media.files[liar.mxc] = QByteArray("\x1f\x8b garbage that claims gzip", 26);
    rig.service->addPack(pack, true);
    rig.open();
    // Stops as soon as the animation is ready. The limit of 40 rounds means that one which does
    // not load fails the check below instead of hanging the test.
    for (int i = 0; i < 40 && rig.art->shown(moving) != StickerArt::Shown::animation; ++i) settle(2);
    settle();
    EXPECT_EQ(rig.art->shown(still), StickerArt::Shown::picture);
    EXPECT_EQ(rig.art->shown(moving), StickerArt::Shown::animation);
    EXPECT_EQ(rig.art->shown(video), StickerArt::Shown::picture) << "a video sticker shows its WebP";
    // "bare" differs from "lost": it has nothing that may be fetched as a picture, which is normal
    // and gives the emoji, while "lost" was asked for and has no file, which counts as broken.
    EXPECT_EQ(rig.art->shown(bare), StickerArt::Shown::emoji) << "without a WebP or thumbnail: the emoji";
    EXPECT_EQ(rig.art->shown(lost), StickerArt::Shown::broken);
    EXPECT_EQ(rig.art->shown(liar), StickerArt::Shown::broken) << "a file that is not what it says";
    // The media part records each request before it looks for the file, so a count of zero means
    // the video was not even asked for.
    EXPECT_EQ(std::count(rig.service->media.asked.begin(), rig.service->media.asked.end(), video.mxc), 0)
        << "video files are never fetched here";

    // Repaints at once, so the art knows which stickers are on screen before the clock reaches the
    // next frame.
    rig.page->grid()->viewport()->repaint();
    rig.clock->advance(StickerArt::kFrame);
    EXPECT_GE(rig.art->moving(), 1) << "the Lottie sticker moves while shown";
    rig.page->hide();
    EXPECT_FALSE(rig.art->running());
    // Three frames' worth of time passes while hidden, so a timer still running would have had its
    // chance to move something.
    rig.clock->advance(StickerArt::kFrame * 3);
    EXPECT_EQ(rig.art->moving(), 0) << "hidden, nothing moves";
}

TEST(StickerPage, APackOfTenThousandStickersIsLaidOutByRows) {
    PageRig rig;
    rig.service->addPack(fakePack("big", 10000), true);
    rig.open();
    const auto& rows = rig.page->grid()->rows();
    // Five columns at 360 pixels make 10000 / 5 = 2000 rows of cells; the grid lists a row at a
    // time, not a sticker at a time.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.kind == StickerGrid::Row::cells; }), 2000);
    rig.page->grid()->viewport()->repaint();
    settle();
    // A window 420 pixels high shows at most seven rows of 72, about 35 stickers. The limit of 100
    // leaves room for the tab's sign and a few more, yet is far below 10,000.
    EXPECT_LT(rig.service->media.asked.size(), 100u) << "only the stickers in view are fetched";
}

} // namespace
} // namespace tolm::test
