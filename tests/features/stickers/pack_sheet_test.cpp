// Pack links and the pack sheet: the link form checked before anything is
// fetched, the import's progress, the count label, the add and remove
// button, sending from the sheet, and the preview's rows and size.

#include "features/stickers/pack_sheet.h"

#include "features/media/byte_cache.h"
#include "features/media/lottie_library.h"
#include "features/stickers/sticker_art.h"
#include "features/stickers/sticker_preview.h"
#include "features/stickers/sticker_source.h"
#include "sticker_fakes.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "widgets/theme/stickers_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// Checks pack links, the pack sheet and the sticker preview against one fake service that holds
// both the user's shelf and the server's packs. A sheet or preview is opened on a themed window,
// settled, clicked and settled again, and the outcome is read from the fake. Both close themselves
// through deferred deletion, so settling also sends those delete events, and the tests hold
// QPointers that turn null once the object is gone. Imports wait on the fake clock, which a test
// moves one poll interval at a time.
void settleSheet(int rounds = 8) {
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(PackLinks, OnlyTheLinkFormGivesAName) {
    struct Case {
        const char* link;
        std::optional<const char*> name;
    };
    // The scheme, host and path all have to match. The host is compared without regard to case,
    // and one trailing slash is accepted. A further path segment, a hyphen, an overlong name or
    // percent-encoded dots give no name at all, not a shortened or repaired one.
    const std::vector<Case> cases = {
        {"tg://addstickers?set=Animals", "Animals"},
        {"https://t.me/addstickers/Animals", "Animals"},
        {"https://www.t.me/addstickers/Animals/", "Animals"},
        {"http://telegram.me/addstickers/Animals", "Animals"},
        {"https://TELEGRAM.DOG/addstickers/a_1", "a_1"},
        {"https://t.me/addstickers/Animals/more", std::nullopt},
        {"https://t.me/addstickers/ani-mals", std::nullopt},
        {"https://t.me/addstickers/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", std::nullopt},
        {"https://evil.test/addstickers/Animals", std::nullopt},
        {"https://t.me/joinchat/Animals", std::nullopt},
        {"tg://resolve?set=Animals", std::nullopt},
        {"https://t.me/addstickers/%2E%2E", std::nullopt},
        {"ftp://t.me/addstickers/Animals", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto name = stickerPackOfLink(QUrl(QString::fromUtf8(c.link)));
        if (c.name) EXPECT_EQ(name, std::optional<QString>(QString::fromUtf8(*c.name))) << c.link;
        else EXPECT_FALSE(name.has_value()) << c.link;
    }
    // A link built from a name must read back as that name, which ties the two functions together.
    EXPECT_EQ(stickerPackOfLink(stickerPackLink(QStringLiteral("Animals"))), std::optional<QString>(QStringLiteral("Animals")));
}

// The sticker, catalogue and media groups all lead to the same fake service, and the source and
// the art share one clock. Advancing it therefore moves polling and animation alike.
struct SheetRig {
    std::shared_ptr<FakeStickerService> service = std::make_shared<FakeStickerService>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<ServerStickerSource> source = std::make_shared<ServerStickerSource>(
        groupRef<StickerOps>(service, &ChatService::stickers),
        groupRef<StickerCatalogOps>(service, &ChatService::stickerCatalogs), clock);
    std::shared_ptr<StickerArt> art = std::make_shared<StickerArt>(groupRef<MediaOps>(service, &ChatService::media), std::make_shared<ByteCache>(ByteCache::kStickers),
                                                                   std::make_shared<LottieLibrary>(),
                                                                   std::make_shared<AnimationBudget>(), clock);
    ThemeScope window{Theme::light(false)};
    std::vector<Sticker> sent;
    // The sheet may delete itself, so a plain pointer would dangle after a send, an add or a
    // remove.
    QPointer<PackSheet> sheet;

    SheetRig() {
        window.resize(400, 700);
        window.show();
    }
    void open(const char* link, bool canSend = true) {
        std::function<void(const Sticker&)> onSend;
        // Without sending, the function stays empty, and that emptiness is how the sheet knows
        // that taps on stickers do nothing.
        if (canSend) onSend = [this](const Sticker& s) { sent.push_back(s); };
        sheet = PackSheet::open(&window, source, art, QUrl(QString::fromUtf8(link)), onSend);
        settleSheet();
    }
};

TEST(PackSheet, ABadLinkFetchesNothing) {
    SheetRig rig;
    rig.open("https://evil.test/addstickers/cats");
    // A bad link still opens a sheet, which carries the error. The empty list of adds shows that
    // no import was asked for.
    ASSERT_TRUE(rig.sheet);
    EXPECT_EQ(rig.sheet->error(), std::optional<ChatError>(ChatError::stickerPackUnavailable));
    EXPECT_TRUE(rig.service->server.adds.empty());
}

TEST(PackSheet, AnImportShowsItsProgressThenTheStickers) {
    SheetRig rig;
    StickerPack pack = fakePack("cats", 12, QStringLiteral("Cats"));
    // The pack reports 0 although it holds 12 stickers, so the label has to fall back on the
    // stickers themselves.
    pack.count = 0;
    rig.service->addPack(pack, false);
    rig.service->server.importing[QStringLiteral("cats")] = 2;
    rig.open("https://t.me/addstickers/cats");
    EXPECT_FALSE(rig.sheet->pack().has_value());
    EXPECT_EQ(rig.sheet->progress(), std::optional<double>(0.3));
    rig.clock->advance(ServerStickerSource::kPollEvery);
    // Settling between the two advances matters: the next wait must be registered with the fake
    // clock before the clock moves, or the second advance would pass it by.
    settleSheet();
    rig.clock->advance(ServerStickerSource::kPollEvery);
    settleSheet();
    ASSERT_TRUE(rig.sheet->pack().has_value());
    EXPECT_EQ(rig.sheet->title(), QStringLiteral("Cats"));
    EXPECT_EQ(rig.sheet->button()->text(), QStringLiteral("Add 12 stickers")) << "a count of 0 counts the stickers";

    // The sticker with id "3" is clicked through the rectangle the grid reports, so the test
    // follows the layout instead of fixed coordinates.
    QTest::mouseClick(rig.sheet->grid(), Qt::LeftButton, {}, rig.sheet->grid()->cellRect(QStringLiteral("3")).center().toPoint());
    settleSheet();
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0].id, QStringLiteral("3"));
    EXPECT_FALSE(rig.sheet) << "sending closes the sheet";
}

TEST(PackSheet, TheButtonAddsOrRemovesThePack) {
    SheetRig rig;
    rig.service->addPack(fakePack("cats", 3, QStringLiteral("Cats")), false);
    // A second pack is already installed, so finding "cats" at the front later proves that a new
    // pack goes before the older ones.
    rig.service->addPack(fakePack("own", 1), true);
    rig.open("tg://addstickers?set=cats", false);
    QTest::mouseClick(rig.sheet->grid(), Qt::LeftButton, {}, rig.sheet->grid()->cellRect(QStringLiteral("0")).center().toPoint());
    settleSheet();
    EXPECT_TRUE(rig.sheet) << "without a send callback a tap does nothing";
    EXPECT_TRUE(rig.sent.empty());
    rig.sheet->button()->click();
    settleSheet();
    EXPECT_FALSE(rig.sheet) << "adding closes the sheet";
    EXPECT_EQ(rig.service->shelf.shelf.installed.front(), QStringLiteral("cats"));

    // The other link form names the same pack, so the sheet now finds it installed and offers to
    // remove it.
    rig.open("https://t.me/addstickers/cats");
    EXPECT_TRUE(rig.sheet->added());
    EXPECT_EQ(rig.sheet->button()->text(), QStringLiteral("Remove 3 stickers"));
    rig.service->shelf.failSave = ChatException(ChatError::network);
    rig.sheet->button()->click();
    settleSheet();
    ASSERT_TRUE(rig.sheet) << "a failed change keeps the sheet";
    // The button has to work again after the failure, because the retry below uses this same
    // sheet.
    EXPECT_TRUE(rig.sheet->button()->isEnabled());
    EXPECT_EQ(rig.sheet->error(), std::optional<ChatError>(ChatError::network));
    rig.service->shelf.failSave.reset();
    rig.sheet->button()->click();
    settleSheet();
    // The other pack stays installed, so the check counts "cats" instead of expecting an empty
    // list.
    EXPECT_EQ(std::count(rig.service->shelf.shelf.installed.begin(), rig.service->shelf.shelf.installed.end(), QStringLiteral("cats")), 0);
}

TEST(StickerPreview, RowsFollowTheStickerAndTheOpener) {
    SheetRig rig;
    struct Case {
        const char* name;
        Sticker sticker;
        bool send;
        bool pack;
        std::vector<const char*> rows;
    };
    // A sticker with an empty pack name loses the favourite row as well as the pack row, even
    // though both callbacks are set. The third case leaves out callbacks, and their rows go with
    // them.
    const std::vector<Case> cases = {
        {"all", fakeSticker("p", "1"), true, true, {"sticker-preview-send", "sticker-preview-favorite", "sticker-preview-pack"}},
        {"no pack", fakeSticker("", "1"), true, true, {"sticker-preview-send"}},
        {"from the sheet", fakeSticker("p", "1"), false, false, {"sticker-preview-favorite"}},
    };
    for (const auto& c : cases) {
        StickerPreview::Options options;
        if (c.send) options.onSend = [](const Sticker&) {};
        if (c.pack) options.onViewPack = [](const Sticker&) {};
        // Set in every case, so a missing favourite row can only come from the sticker.
        options.onFavorite = [](const Sticker&, bool) {};
        QPointer<StickerPreview> preview = StickerPreview::open(&rig.window, rig.source, rig.art, c.sticker, options);
        settleSheet();
        for (const char* key : {"sticker-preview-send", "sticker-preview-favorite", "sticker-preview-pack"}) {
            // The string_view makes this compare characters. Comparing the two char pointers
            // directly would compare addresses.
            const bool want = std::find_if(c.rows.begin(), c.rows.end(), [&](const char* k) { return std::string_view(k) == key; }) != c.rows.end();
            EXPECT_EQ(preview->row(QString::fromUtf8(key)) != nullptr, want) << c.name << " " << key;
        }
        QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(2, 2));
        settleSheet();
        EXPECT_FALSE(preview) << c.name << ": a click beside the menu closes it";
    }
    EXPECT_EQ(stickerPreviewSide(QSize(800, 600)), 333);
}

TEST(StickerPreview, FavouriteChangesAreTold) {
    SheetRig rig;
    // The list begins with ten favourites. Adding "new" puts it in front and leaves the size at
    // 10, so one older entry gives way.
    for (int i = 0; i < 10; ++i) rig.service->shelf.shelf.faved.push_back(fakeSticker("p", QString::number(i)));
    int changes = 0;
    // The callback runs only for a change that was saved. One add and one remove bring the counter
    // to 2, and the failed save later keeps it there.
    auto change = [&](Sticker s, bool add) { run(setFavoriteSticker(rig.source, s, add, &rig.window, [&] { ++changes; })); };
    change(fakeSticker("p", "new"), true);
    EXPECT_EQ(rig.service->shelf.shelf.faved.front().id, QStringLiteral("new"));
    EXPECT_EQ(rig.service->shelf.shelf.faved.size(), 10u);
    change(fakeSticker("p", "new"), false);
    EXPECT_EQ(changes, 2);
    rig.service->shelf.failSave = ChatException(ChatError::network);
    change(fakeSticker("p", "x"), true);
    EXPECT_EQ(changes, 2) << "a failed change leaves the counter alone";
}

TEST(StickerPreview, TheStickerOfAReferenceIsImportedWhenMissing) {
    SheetRig rig;
    rig.service->addPack(fakePack("p", 3), false);
    const auto found = run(stickerOfRef(rig.source, {QStringLiteral("p"), QStringLiteral("2")}));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, QStringLiteral("2"));
    EXPECT_TRUE(rig.service->server.adds.empty()) << "a pack the server has is not imported";
    // The pack has ids "0" to "2", so "9" gives nothing although the pack itself is found.
    EXPECT_FALSE(run(stickerOfRef(rig.source, {QStringLiteral("p"), QStringLiteral("9")})).has_value());
    // Put straight on the server and marked as importing, so the pack has to be asked for. Its
    // name must then appear in adds exactly once.
    rig.service->server.packs[QStringLiteral("q")] = fakePack("q", 2);
    rig.service->server.importing[QStringLiteral("q")] = 1;
    EXPECT_TRUE(run(stickerOfRef(rig.source, {QStringLiteral("q"), QStringLiteral("1")})).has_value())
        << "a pack still importing is fetched and waited for";
    EXPECT_EQ(rig.service->server.adds, std::vector<QString>{QStringLiteral("q")});
}

// The sheet and the preview at 100, 125 and 150 %, and a change of scale
// while each is open: margins, cells, the button and the preview's rows are
// their app-pixel sizes times the scale, and a click hits the cell drawn.
TEST(PackSheet, TheSheetAndThePreviewFollowTheInterfaceScale) {
    SheetRig rig;
    rig.service->addPack(fakePack("cats", 12, QStringLiteral("Cats")), false);
    rig.open("https://t.me/addstickers/cats");
    ASSERT_TRUE(rig.sheet && rig.sheet->pack());
    StickerPreview::Options options;
    options.onSend = [](const Sticker&) {};
    options.onFavorite = [](const Sticker&, bool) {};
    // Opened over the sheet in the same window, so one theme change has to reach both.
    QPointer<StickerPreview> preview = StickerPreview::open(&rig.window, rig.source, rig.art, fakeSticker("cats", "1"), options);
    settleSheet();
    // Both were opened at 100 %, so the first step is already a change while they are open.
    for (const double k : {1.5, 1.25, 1.0}) {
        SCOPED_TRACE(k);
        rig.window.setTheme(scaledTheme(Theme::light(false), k));
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        const auto& sheet = kStickersMetrics.packSheet;
        PackSheetGrid* grid = rig.sheet->grid();
        // Five columns share what the two scaled margins leave of the 400-pixel window. With a
        // margin of 8 app pixels, a scale of 1.5 gives (400 - 24) / 5 = 75.2, so cells can have
        // fractional sizes.
        EXPECT_DOUBLE_EQ(grid->cell(), (400 - 2 * sheet.side * k) / 5);
        const QRectF seventh = grid->cellRect(QStringLiteral("7"));
        // Ids start at 0, so "7" is the third cell of the second row and lies two cells right of
        // the margin.
        EXPECT_DOUBLE_EQ(seventh.left(), sheet.side * k + 2 * grid->cell());
        EXPECT_EQ(rig.sheet->button()->height(), px(sheet.button));
        // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the edge at
        // the window's height of 700.
        EXPECT_EQ(rig.sheet->button()->geometry().bottom() + 1, 700);
        // The first 1 corrects bottom() and the second is the divider, which stays one pixel high
        // at every scale.
        EXPECT_EQ(grid->geometry().bottom() + 1 + 1 + px(sheet.button), 700) << "the grid ends at the divider over the button";
        ASSERT_TRUE(preview);
        QPushButton* send = preview->row(QStringLiteral("sticker-preview-send"));
        ASSERT_TRUE(send);
        EXPECT_EQ(send->height(), px(kStickersMetrics.preview.row));
        EXPECT_EQ(send->iconSize(), QSize(px(kStickersMetrics.preview.icon), px(kStickersMetrics.preview.icon)));
    }
    // The preview lies over the sheet and would take the clicks meant for the grid, so it is
    // closed first.
    QTest::keyClick(preview.data(), Qt::Key_Escape);
    settleSheet();
    rig.window.setTheme(scaledTheme(Theme::light(false), 1.5));
    PackSheetGrid* grid = rig.sheet->grid();
    // Left of the first column's margin nothing is hit; the cell under a point is.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(int(8 * 1.5) - 2, 5));
    settleSheet();
    // The click was at x = 12 - 2 = 10, inside the scaled margin of 12. With the unscaled margin
    // of 8 it would have hit the first cell.
    EXPECT_TRUE(rig.sent.empty());
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(QStringLiteral("7")).center().toPoint());
    settleSheet();
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0].id, QStringLiteral("7"));
}

} // namespace
} // namespace tolm::test
