/*
 * Exercises the desktop emoji page from its data down to its pixels. An emoji catalog, and in some
 * tests sticker packs, reach the page through a ProviderScope; the page lays them out as a grid
 * with a footer of section buttons, and sends picks out through the compose target while the
 * composer memory keeps use counts and skin tones. Loading finishes in the event loop, so
 * processEvents has to run before loaded content is checked. Where timing matters a fake clock is
 * stepped by hand. Glyph tests paint into images or read the drawing queue, so they depend on no
 * visible window.
 */
#include "features/panels/desktop_emoji_footer.h"
#include "features/panels/desktop_emoji_list.h"
#include "features/panels/tabbed_section.h"
#include "features/panels/tabbed_selector.h"

#include "data/composer_memory_controller.h"
#include "data/providers.h"
#include "features/stickers/sticker_fakes.h"
#include "support/fake_clock.h"
#include "widgets/power_saving.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/panels_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::desktop_emoji_list_rig {

using namespace std::chrono_literals;
using namespace tolm::panels;

// Small enough to follow by hand: two sections of two emoji. Only 👍 has tones, so the tone tests
// use it, and only 😀 and 🐶 have keywords to be searched by.
EmojiCatalog listCatalog() {
    EmojiCatalog c;
    EmojiCategory smileys{QStringLiteral("smileys"), {}};
    smileys.entries = {{QStringLiteral("😀"), {}},
                       {QStringLiteral("👍"), {QStringLiteral("👍🏻"), QStringLiteral("👍🏽"), QStringLiteral("👍🏿")}}};
    EmojiCategory animals{QStringLiteral("animals"), {{QStringLiteral("🐶"), {}}, {QStringLiteral("🐱"), {}}}};
    c.categories = {smileys, animals};
    c.keywords.insert(QStringLiteral("😀"), {QStringLiteral("grinning")});
    c.keywords.insert(QStringLiteral("🐶"), {QStringLiteral("dog")});
    return c;
}

QCoro::Task<EmojiCatalog> catalogNow() { co_return listCatalog(); }

// Holds one emoji page in a provider scope and records what it sends out: the inserted emoji, and
// the requests to hold the panel open (true) or let it go (false).
struct Rig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         desktopEmojiCatalogProvider.overrideWith([](Ref&) { return catalogNow(); })}};
    std::vector<QString> inserted;
    std::vector<bool> holds;
    TabbedSelector* selector = nullptr;
    DesktopEmojiList* list = nullptr;
    ThemeScope* themed = nullptr;  // at a scale other than 1
    explicit Rig(double scale = 1) {
        ComposeTarget target;
        target.roomId = QStringLiteral("!a");
        target.insertEmoji = [this](const QString& e) { inserted.push_back(e); };
        selector = new TabbedSelector(tabbedSelectorUsesOf(scope.container()), target, 0,
                                      [this](bool hold) { holds.push_back(hold); });
        // The theme scope exists only for a scale other than 1, so a test that changes the scale
        // later must start from another value. The zero margins leave the selector the same 345 by
        // 600 as without it.
        if (scale != 1) {
            themed = new ThemeScope(scaledTheme(Theme::light(true), scale));
            auto* column = new QVBoxLayout(themed);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(selector);
            scope.setChild(themed);
        } else {
            scope.setChild(selector);
        }
        scope.resize(345, 600);
        // WA_DontShowOnScreen lets show run polish and layout without a window appearing. The
        // events are processed here so that tests start with the catalog loaded and the geometry
        // settled.
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        QApplication::processEvents();
        list = selector->findChild<DesktopEmojiList*>();
    }
    ComposerMemoryController& memory() { return *scope.container().read(composerMemoryProvider); }
    // Keys carry a prefix for where the item stands, emoji- in a catalog section and found- in
    // search results. Returns -1 when the grid has no such item.
    int indexOf(const QString& key) {
        for (int i = 0; i < int(list->grid()->items().size()); ++i)
            if (list->grid()->itemKey(i) == key) return i;
        return -1;
    }
    QPoint centre(int index) { return list->grid()->itemRect(index).center().toPoint(); }
    void press(const QString& key) {
        const int i = indexOf(key);
        ASSERT_GE(i, 0) << key.toStdString();
        // itemRect is relative to the viewport, so adding the offset gives the place in the whole
        // list; taking off 60 puts the item 60 px below the viewport's top, where the list can
        // scroll that far. An item at 100 with offset 400 gives a jump to 440 and then stands at
        // 60. Its centre has to be computed after the jump.
        list->grid()->jumpTo(list->grid()->itemRect(i).top() + list->grid()->offset() - 60);
        QTest::mousePress(list->grid()->viewport(), Qt::LeftButton, {}, centre(indexOf(key)));
    }
    // Uses the item's present place, so the grid must not scroll between press and release.
    void release(const QString& key) {
        QTest::mouseRelease(list->grid()->viewport(), Qt::LeftButton, {}, centre(indexOf(key)));
    }
};

TEST(DesktopEmojiListTest, AClickInsertsAndCounts) {
    Rig rig;
    ASSERT_TRUE(rig.list);
    ASSERT_TRUE(rig.list->loaded());
    // The count may be absent or already set by the memory's initial contents, so the test
    // compares against the value read before the click.
    const int before = rig.memory().memory().useCount(QStringLiteral("🐶")).value_or(0);
    rig.press(QStringLiteral("emoji-🐶"));
    rig.release(QStringLiteral("emoji-🐶"));
    EXPECT_EQ(rig.inserted, std::vector<QString>{QStringLiteral("🐶")});
    EXPECT_EQ(rig.memory().memory().useCount(QStringLiteral("🐶")).value_or(0), before + 1);
}

TEST(DesktopEmojiListTest, SkinTones) {
    Rig rig;
    // No tone chosen yet: the press offers the picker at once; the release inserts nothing.
    rig.press(QStringLiteral("emoji-👍"));
    ASSERT_TRUE(rig.list->tonePicker());
    EXPECT_EQ(rig.holds, std::vector<bool>{true}) << "the panel is held open";
    rig.release(QStringLiteral("emoji-👍"));
    EXPECT_TRUE(rig.inserted.empty());
    // Choosing a tone inserts the toned emoji, remembers it and counts the base.
    {
        // The choices: the emoji, then its tones; the third is 👍🏽.
        QWidget* picker = rig.list->tonePicker();
        const QRectF row = picker->property("choicesRect").toRectF();
        // Each choice is 42 px wide, so the third begins 84 px from the row's left and its middle
        // is at 84 + 21 = 105.
        QTest::mouseClick(picker, Qt::LeftButton, {}, QPointF(row.left() + 42 * 2 + 21, row.center().y()).toPoint());
    }
    EXPECT_EQ(rig.holds, (std::vector<bool>{true, false}));
    EXPECT_EQ(rig.inserted, std::vector<QString>{QStringLiteral("👍🏽")});
    // The tone is stored under the base emoji, and the grid's key stays the base too; only the
    // shown text changes.
    EXPECT_EQ(rig.memory().memory().skinTones.at(QStringLiteral("👍")), QStringLiteral("👍🏽"));
    EXPECT_TRUE(rig.memory().memory().useCount(QStringLiteral("👍")));
    EXPECT_EQ(rig.list->grid()->shownText(rig.indexOf(QStringLiteral("emoji-👍"))), QStringLiteral("👍🏽"));
    // With a tone remembered a click inserts it, and a 500 ms hold offers the picker again.
    rig.inserted.clear();
    rig.press(QStringLiteral("emoji-👍"));
    rig.release(QStringLiteral("emoji-👍"));
    EXPECT_EQ(rig.inserted, std::vector<QString>{QStringLiteral("👍🏽")});
    rig.inserted.clear();
    rig.holds.clear();
    rig.press(QStringLiteral("emoji-👍"));
    rig.clock->advance(499ms);
    EXPECT_TRUE(rig.holds.empty());
    rig.clock->advance(1ms);
    EXPECT_EQ(rig.holds, std::vector<bool>{true});
    rig.release(QStringLiteral("emoji-👍"));
    EXPECT_TRUE(rig.inserted.empty()) << "the hold opened the picker instead";
    // Closing the picker without a choice inserts nothing but still releases the panel.
    QWidget* picker = rig.list->tonePicker();
    ASSERT_TRUE(picker);
    // The point (1, 1) lies in the picker but outside its row of choices, so the click only closes
    // it.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(rig.holds, (std::vector<bool>{true, false}));
    EXPECT_TRUE(rig.inserted.empty());
}

TEST(DesktopEmojiListTest, SearchAndFooter) {
    Rig rig;
    QLineEdit* field = rig.list->searchField();
    field->setText(QStringLiteral("zebra"));
    ASSERT_EQ(rig.list->grid()->lines().size(), 1u);
    EXPECT_EQ(rig.list->grid()->lines()[0].kind, EmojiGridLine::Kind::message);
    EXPECT_EQ(rig.list->grid()->lines()[0].text, QStringLiteral("No emoji found"));
    EXPECT_FALSE(rig.list->footer()->highlight()) << "no section while searching";
    // The spaces around the word must be ignored for the keyword to match.
    field->setText(QStringLiteral(" dog "));
    ASSERT_EQ(rig.list->grid()->items().size(), 1u);
    EXPECT_EQ(rig.list->grid()->itemKey(0), QStringLiteral("found-🐶"));
    // A footer button clears the search and jumps to its section.
    rig.list->footer()->resize(345, 36);
    rig.list->showSection(QStringLiteral("animals"));
    QApplication::processEvents();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(rig.list->query().isEmpty());
    EXPECT_EQ(rig.list->currentSection(), QStringLiteral("animals"));
    const double most = rig.list->grid()->verticalScrollBar()->maximum();
    // The last section may start lower than the list can scroll, so the expected offset is the
    // smaller of the section's start and the scroll maximum.
    EXPECT_EQ(rig.list->grid()->offset(), std::min(*rig.list->sectionOffset(QStringLiteral("animals")), most));
    ASSERT_TRUE(rig.list->footer()->highlight());
}

// A catalog long enough to scroll: 336 emoji in two sections.
EmojiCatalog longCatalog() {
    EmojiCatalog c;
    EmojiCategory smileys{QStringLiteral("smileys"), {}};
    // The upper bounds are excluded: 0x1F650 - 0x1F600 gives 80 emoji here, and 0x1F500 - 0x1F400
    // gives 256 below. None has tones, so each is shown as it stands in the catalog.
    for (char32_t u = 0x1F600; u < 0x1F650; ++u) smileys.entries.push_back({QString::fromUcs4(&u, 1), {}});
    EmojiCategory objects{QStringLiteral("objects"), {}};
    for (char32_t u = 0x1F400; u < 0x1F500; ++u) objects.entries.push_back({QString::fromUcs4(&u, 1), {}});
    c.categories = {smileys, objects};
    return c;
}

QCoro::Task<EmojiCatalog> longCatalogNow() { co_return longCatalog(); }

// Paints the visible rows straight into an image, so the device pixel ratio is the caller's choice
// and not the screen's. The image is sized in device pixels, while the painter keeps working in
// widget coordinates. The white ground is what glyphHeight compares against.
QImage paintAt(EmojiGridView* grid, qreal dpr) {
    QImage frame(grid->viewport()->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(dpr);
    frame.fill(Qt::white);
    QPainter painter(&frame);
    grid->paintRows(painter, grid->viewport()->rect());
    return frame;
}

// The height of what a cell's glyph covers in a painted frame.
int glyphHeight(const QImage& frame, const QRectF& cell) {
    // Starting from an impossible range makes an empty cell give a negative height: in a frame 100
    // high, -1 - 100 + 1 = -100, which the caller's minimum rejects. Cell coordinates are used as
    // pixels, so the frame must be painted at ratio 1.
    int top = frame.height();
    int bottom = -1;
    const QRect area = cell.toAlignedRect().intersected(frame.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (frame.pixelColor(x, y) != QColor(Qt::white)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return bottom - top + 1;
}

// The grid's cells and headings, its search row, the footer, the tab strip
// and the glyphs follow the interface scale, at once on a change of it; the
// glyphs are drawn again at their new size, not taken from the old one's.
TEST(DesktopEmojiListTest, CellsSearchRowFooterAndGlyphsFollowTheInterfaceScale) {
    Rig rig(1.25);
    ASSERT_TRUE(rig.themed && rig.list && rig.list->loaded());
    int glyphAtOne = 0;
    // 1.0 comes first to set the glyph height the others are measured against, and again last to
    // check the way back down. The rig starts at 1.25 so that it has a theme scope and the first
    // step is already a change.
    for (const double k : {1.0, 1.5, 1.25, 1.0}) {
        SCOPED_TRACE(k);
        rig.themed->setTheme(scaledTheme(Theme::light(true), k));
        QApplication::processEvents();
        // Sizes that must fall on whole pixels are rounded and checked with this; the pill and the
        // highlight keep the fraction and are compared with the plain product.
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        EmojiGridView* grid = rig.list->grid();
        const DesktopEmojiGrid expected = desktopEmojiGrid(grid->viewport()->width(), k);
        const auto& m = kPanelsMetrics.desktopEmoji;
        // The width is first brought back to unscaled pixels, so in the same viewport a larger
        // scale gives fewer columns or the same number, never more.
        EXPECT_EQ(expected.columns, int((grid->viewport()->width() / k - m.sidesRoom) / m.cellLeast)) << "columns of app pixels";
        const QRectF dog = grid->itemRect(rig.indexOf(QStringLiteral("emoji-🐶")));
        EXPECT_EQ(dog.width(), expected.cell);
        EXPECT_GE(dog.width(), std::floor(m.cellLeast * k));
        EXPECT_EQ(dog.height(), expected.cell - px(m.rowGap));
        // Without this flag the loop would also pass on a grid with no headings at all.
        bool heading = false;
        for (const EmojiGridLine& line : grid->lines()) {
            if (line.kind != EmojiGridLine::Kind::heading) continue;
            EXPECT_EQ(line.height, px(m.headingHeight));
            heading = true;
        }
        EXPECT_TRUE(heading);
        EXPECT_EQ(grid->lines().front().y, px(m.searchHeight)) << "the rows start under the search row";
        EXPECT_EQ(rig.list->search()->height(), px(m.searchHeight));
        EXPECT_DOUBLE_EQ(rig.list->search()->pillRect().height(), kPanelsMetrics.searchRow.pillHeight * k);
        EXPECT_EQ(rig.list->footer()->height(), px(m.footerHeight));
        // QRect::bottom is the last row inside the rectangle, one less than top plus height, hence
        // the 1: the footer ends exactly at the list's lower edge.
        EXPECT_EQ(rig.list->footer()->geometry().bottom() + 1, rig.list->height());
        ASSERT_TRUE(rig.list->footer()->highlight());
        EXPECT_DOUBLE_EQ(rig.list->footer()->highlight()->height(), kPanelsMetrics.footer.highlight * k);
        EXPECT_EQ(rig.list->footer()->idAt(rig.list->footer()->highlight()->center()), rig.list->currentSection())
            << "the highlight's button answers a click on it";
        auto* strip = rig.selector->findChild<QWidget*>(QStringLiteral("tabbed-bar"));
        ASSERT_TRUE(strip);
        EXPECT_NEAR(strip->geometry().top(), kPanelsMetrics.selector.barTop * k, 1);
        // The first cell's glyph drawn at this size.
        grid->jumpTo(0);
        const QImage frame = paintAt(grid, 1);
        const int glyph = glyphHeight(frame, grid->itemRect(0));
        ASSERT_GT(glyph, 4);
        // Glyphs do not scale to the exact pixel, so 15 percent is allowed: one 20 px high at
        // scale 1 must be 30 high at 1.5, give or take 4.5. A glyph kept from the old size would
        // still be 20 and fail.
        if (k == 1.0) glyphAtOne = glyph;
        else EXPECT_NEAR(double(glyph), glyphAtOne * k, 0.15 * glyphAtOne * k);
    }
}

TEST(DesktopEmojiListTest, ScrollingFramesTakeTheirGlyphsFromTheWorkers) {
    ProviderScope scope{{desktopEmojiCatalogProvider.overrideWith([](Ref&) { return longCatalogNow(); })}};
    ComposeTarget target;
    target.roomId = QStringLiteral("!long");
    auto* selector = new TabbedSelector(tabbedSelectorUsesOf(scope.container()), target, 0, {});
    scope.setChild(selector);
    scope.resize(345, 450);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    QApplication::processEvents();
    auto* list = selector->findChild<DesktopEmojiList*>();
    ASSERT_TRUE(list && list->loaded());
    EmojiGridView* grid = list->grid();
    // The list must scroll well past its 450 px window, otherwise the jump below would reveal no
    // new glyphs.
    ASSERT_GT(grid->verticalScrollBar()->maximum(), 1000);
    // A ratio no other case paints at, so none of its glyphs is drawn yet.
    const qreal dpr = 1.37;
    // The first picture draws every glyph it shows.
    paintAt(grid, dpr);
    EXPECT_EQ(grid->pendingCells(), 0);
    // A frame far down leaves its new glyphs to the workers rather than draw
    // them in the frame; they come a frame later, and then every cell is drawn.
    grid->jumpTo(grid->verticalScrollBar()->maximum());
    const QImage early = paintAt(grid, dpr);
    EXPECT_GT(grid->pendingCells(), 0);
    // The wait lasts until the workers are done; the event loop must then run to bring their
    // glyphs to the grid before the next frame.
    grid->waitForDrawing();
    QApplication::processEvents();
    const QImage drawn = paintAt(grid, dpr);
    EXPECT_EQ(grid->pendingCells(), 0);
    // Both frames show the same place, so the difference comes from cells that the first one left
    // undrawn.
    EXPECT_NE(early, drawn);
    // The rest of the rows were drawn in idle time: a jump anywhere finds them.
    for (const double at : {0.3, 0.6, 0.0}) {
        grid->jumpTo(grid->verticalScrollBar()->maximum() * at);
        paintAt(grid, dpr);
        EXPECT_EQ(grid->pendingCells(), 0) << at;
    }
}

TEST(DesktopEmojiListTest, TheFirstScreensGlyphsAreDrawnAtIdleAfterStartInListOrder) {
    auto clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         desktopEmojiCatalogProvider.overrideWith([](Ref&) { return catalogNow(); })}};
    auto& memory = *scope.container().read(composerMemoryProvider);
    // The memory is filled before the section exists, so the warm-up finds a recent emoji and a
    // chosen tone.
    memory.useEmoji(QStringLiteral("🐱"));
    memory.setSkinTone(QStringLiteral("👍"), QStringLiteral("👍🏽"));
    auto* section = new TabbedSection(tabbedSectionUsesOf(scope.container()));
    scope.setChild(section);
    QApplication::processEvents();
    // Not while the app starts: only once it has been idle a while.
    clock->advance(TabbedSection::kWarmUpAfter - 1ms);
    EXPECT_EQ(section->warmUp(), nullptr);
    clock->advance(1ms);
    ASSERT_NE(section->warmUp(), nullptr);
    QApplication::processEvents();
    // The recent emoji first, then the catalog's, each as the list shows it
    // (the chosen tone) and once.
    QStringList expected;
    const auto& tones = memory.memory().skinTones;
    for (const RecentEmoji& r : memory.memory().recentAll()) {
        if (!r.emoji) continue;
        // The tone is applied before the duplicate check, so two entries that end up as the same
        // shown glyph are expected once.
        const QString shown = tones.count(*r.emoji) ? tones.at(*r.emoji) : *r.emoji;
        if (!expected.contains(shown)) expected << shown;
    }
    ASSERT_TRUE(expected.contains(QStringLiteral("🐱")));
    // The catalog's order, with 👍 replaced by its chosen tone. 🐱 is already there as a recent
    // emoji, so it is not added a second time.
    for (const QString& e : {QStringLiteral("😀"), QStringLiteral("👍🏽"), QStringLiteral("🐶"), QStringLiteral("🐱")})
        if (!expected.contains(e)) expected << e;
    EXPECT_EQ(section->warmUp()->queued(), expected);
    section->warmUp()->waitForDrawing();
    QApplication::processEvents();
}

TEST(DesktopEmojiListTest, TheWarmUpDrawsNoMoreThanAFirstScreen) {
    ProviderScope scope{{desktopEmojiCatalogProvider.overrideWith([](Ref&) { return longCatalogNow(); })}};
    // A ratio no other case paints at.
    DesktopEmojiWarmUp warmUp(desktopEmojiUsesOf(scope.container()), 1.53, 28);
    QApplication::processEvents();
    // The recent emoji (the memory's first ones), then the catalog's in order.
    QStringList expected;
    for (const RecentEmoji& r : scope.container().read(composerMemoryProvider)->memory().recentAll())
        if (r.emoji && !expected.contains(*r.emoji)) expected << *r.emoji;
    for (const EmojiCategory& c : longCatalog().categories)
        for (const EmojiEntry& e : c.entries)
            if (!expected.contains(e.emoji)) expected << e.emoji;
    // With no more emoji than kGlyphs, mid would return the whole list and the limit would go
    // untested.
    ASSERT_GT(expected.size(), DesktopEmojiWarmUp::kGlyphs);
    EXPECT_EQ(warmUp.queued(), expected.mid(0, DesktopEmojiWarmUp::kGlyphs));
    warmUp.waitForDrawing();
    QApplication::processEvents();
}

// ---- the footer

QByteArray redPng() {
    // Plain opaque red, so that a single pixel tells a drawn picture from text or background;
    // isRed reads it back.
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    return bytes;
}

// The middle of a footer button, found by its id.
std::optional<QPointF> buttonCentre(const DesktopEmojiFooter* footer, const QString& id) {
    // Scans along y 18, the middle of a footer 36 px high, in half-pixel steps, and averages the
    // first and last x that answer to the id. Answers from 100 to 129.5 give 114.75. A button that
    // is absent or scrolled out of sight gives nullopt.
    std::optional<double> left;
    double right = 0;
    for (double x = 0; x < footer->width(); x += 0.5) {
        if (footer->idAt(QPointF(x, 18)) != id) continue;
        if (!left) left = x;
        right = x;
    }
    if (!left) return std::nullopt;
    return QPointF((*left + right) / 2, 18);
}

bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

TEST(DesktopEmojiFooterTest, APackButtonShowsItsFirstEmojisPictureElseItsAltText) {
    auto service = std::make_shared<test::FakeStickerService>();
    // Only the first pack's picture is put on the fake server; the other pack has none, which is
    // the failing load checked at the end.
    service->media.files[QStringLiteral("mxc://hs/good-0")] = redPng();
    std::vector<StickerPack> packs = {test::fakePack(QStringLiteral("good"), 1),
                                      test::fakePack(QStringLiteral("gone"), 1)};
    auto clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         desktopEmojiCatalogProvider.overrideWith([](Ref&) { return catalogNow(); }),
                         desktopEmojiPacksProvider.overrideWith([packs](Ref&) { return packs; })}};
    ComposeTarget target;
    target.roomId = QStringLiteral("!packs");
    auto* selector = new TabbedSelector(tabbedSelectorUsesOf(scope.container()), target, 0, {});
    scope.setChild(selector);
    scope.resize(345, 500);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    QApplication::processEvents();
    auto* list = selector->findChild<DesktopEmojiList*>();
    ASSERT_TRUE(list && list->loaded());
    DesktopEmojiFooter* footer = list->footer();
    const auto good = buttonCentre(footer, QStringLiteral("pack:good"));
    const auto gone = buttonCentre(footer, QStringLiteral("pack:gone"));
    ASSERT_TRUE(good && gone);
    auto picture = [&] { return footer->grab().toImage().convertToFormat(QImage::Format_ARGB32); };
    // Loading: the alt text, not yet the picture.
    QImage shot = picture();
    EXPECT_FALSE(isRed(shot.pixel(good->toPoint())));
    // Loading the picture can take several turns of the event loop, so a single call may not be
    // enough.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    shot = picture();
    // Loaded: the picture, 24 wide with corners of 8.
    EXPECT_TRUE(isRed(shot.pixel(good->toPoint())));
    EXPECT_TRUE(isRed(shot.pixel((*good + QPointF(10, 0)).toPoint())));
    // Half of 24 is 12, so 10 from the centre is inside the picture and 14 is outside.
    EXPECT_FALSE(isRed(shot.pixel((*good + QPointF(14, 0)).toPoint())));
    // The corner's circle has its centre 12 - 8 = 4 from the middle on both axes. The point at
    // 11.5 is 7.5 away from it on each, about 10.6 in a straight line, and so beyond the radius of
    // 8.
    EXPECT_FALSE(isRed(shot.pixel((*good + QPointF(-11.5, -11.5)).toPoint()))) << "a rounded corner";
    // A picture that cannot be had leaves the alt text: something is drawn there.
    const QRgb background = shot.pixel(QPoint(int(gone->x()), 1));
    int drawn = 0;
    for (int dx = -10; dx <= 10; ++dx)
        for (int dy = -10; dy <= 10; ++dy)
            if (shot.pixel((*gone + QPointF(dx, dy)).toPoint()) != background) ++drawn;
    EXPECT_GT(drawn, 20);
    EXPECT_FALSE(isRed(shot.pixel(gone->toPoint())));
}

TEST(DesktopEmojiFooterTest, TheHighlightSlidesIn400MsUnlessChatMotionIsOff) {
    for (const bool motion : {true, false}) {
        SCOPED_TRACE(motion ? "chat motion on" : "chat motion off");
        auto clock = std::make_shared<test::FakeClock>();
        ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
        auto* saver = new PowerSavingScope(PowerSaving{true, true, motion});
        scope.setChild(saver);
        auto* footer = new DesktopEmojiFooter([](const QString&) {}, saver);
        std::vector<StickerPack> packs;
        // Fourteen packs make the row wider than 345 px, so that reaching the last one needs
        // scrolling; the ASSERT on scroll below confirms it.
        for (int i = 0; i < 14; ++i) packs.push_back(test::fakePack(QStringLiteral("p%1").arg(i), 1));
        scope.resize(345, 36);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        footer->setGeometry(0, 0, 345, 36);
        footer->setState(QStringLiteral("recent"), packs);
        QApplication::processEvents();
        ASSERT_TRUE(footer->highlight());
        const double from = footer->highlight()->left();
        EXPECT_EQ(footer->scroll(), 0);
        // To the last pack: the strip scrolls it to the middle, the highlight follows.
        footer->setState(QStringLiteral("pack:p13"), packs);
        // The settled places are worked out with the layout functions, apart from the running
        // animation. Summing the widths before the current button gives its left edge inside the
        // row.
        const FooterLayout settled = desktopEmojiFooterLayout(345, QStringLiteral("pack:p13"), packs, 0);
        double left = 0;
        for (int i = 0; i < *settled.current; ++i) left += settled.widths[std::size_t(i)];
        const double scroll = footerScrollFor(345, left, settled.rowWidth, 30);
        ASSERT_GT(scroll, 0);
        // Moves that edge from row to footer coordinates by taking off the scroll; the highlight
        // lies a fixed 3 + 1 = 4 px further right.
        const double to = 3 - scroll + left + 1;
        // Without motion the end state must hold at once, with no step of the clock.
        if (!motion) {
            EXPECT_DOUBLE_EQ(footer->scroll(), scroll);
            EXPECT_DOUBLE_EQ(footer->highlight()->left(), to);
            continue;
        }
        // 192 ms is inside the 400 ms slide, so neither value may have reached its end. With 224
        // more, 416 ms have passed and both must be settled.
        clock->advance(192ms);
        EXPECT_GT(footer->scroll(), 0);
        EXPECT_LT(footer->scroll(), scroll);
        const double half = footer->highlight()->left();
        EXPECT_NE(half, from);
        EXPECT_NE(half, to);
        clock->advance(224ms);
        EXPECT_DOUBLE_EQ(footer->scroll(), scroll);
        EXPECT_DOUBLE_EQ(footer->highlight()->left(), to);
    }
}

TEST(DesktopEmojiListTest, PacksThatLoadAfterThePageOpensJoinItsSectionsAndFooter) {
    auto service = std::make_shared<test::FakeStickerService>();
    // The pack itself sits on the fake server and its id in the shelf's emoji list. The packs
    // provider is not overridden here, so the page has to get both through the service.
    service->server.packs[QStringLiteral("late")] = test::fakePack(QStringLiteral("late"), 2);
    service->shelf.shelf.emoji = {QStringLiteral("late")};
    auto clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         desktopEmojiCatalogProvider.overrideWith([](Ref&) { return catalogNow(); })}};
    ComposeTarget target;
    target.roomId = QStringLiteral("!late");
    auto* selector = new TabbedSelector(tabbedSelectorUsesOf(scope.container()), target, 0, {});
    scope.setChild(selector);
    scope.resize(345, 500);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    // Looked up before the test runs the event loop, so the page already exists while its packs
    // are still to come.
    auto* list = selector->findChild<DesktopEmojiList*>();
    ASSERT_TRUE(list);
    // The packs' first read runs after the page was made.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    ASSERT_TRUE(list->loaded());
    // Both checks ask only whether the section and its button are there, not where they stand.
    EXPECT_TRUE(list->sectionOffset(QStringLiteral("pack:late")));
    EXPECT_TRUE(buttonCentre(list->footer(), QStringLiteral("pack:late")));
}

} // namespace tolm::desktop_emoji_list_rig
