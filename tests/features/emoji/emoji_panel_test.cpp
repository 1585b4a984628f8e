// The composer's shared state, the emoji panel under it and its emoji page:
// edits at the caret, the panel's open/close/keyboard wait on fake time, the
// backspace key's repeat, the tab bar, the grid's sections and the page's
// clicks, searches and skin tones.

#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/ops/group_ops.h"
#include "features/conversation/conversation_page.h"
#include "features/conversation/conversation_screen.h"
#include "features/input/composer_bar.h"
#include "features/input/composer_controller.h"
#include "features/input/composer_panel.h"
#include "features/input/emoji_page.h"
#include "data/composer_memory_controller.h"
#include "data/drafts_controller.h"
#include "data/preference_stores.h"
#include "data/providers.h"
#include "support/borrowed_service.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"
#include "widgets/provider_scope.h"
#include "support/not_built.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tolm::test::emoji_panel_cases {
namespace {

using namespace std::chrono_literals;

// Decodes a UTF-8 literal into a QString, whose length and positions count UTF-16 units. The caret
// numbers below rest on that: "😀" is one character to the reader but two units.
QString u8(const char* text) { return QString::fromUtf8(text); }

TEST(ComposerEditsTest, InsertAndBackspaceActAtTheCaret) {
    // A ComposerValue is the text, then the selection's start and end. Equal positions mean a bare
    // caret, and -1, -1 means the field has no selection.
    struct Case {
        const char* name;
        ComposerValue before;
        const char* inserted;
        ComposerValue afterInsert;
    };
    // Positions before and after are in UTF-16 units: "😀" put at 2 leaves the caret at 2 + 2 = 4,
    // and "👍🏽" counts 4, two for the hand and two for its tone. A selection made backwards (3, 1)
    // must give the same result as (1, 3).
    const std::vector<Case> inserts = {
        {"caret in the middle", {QStringLiteral("abcd"), 2, 2}, "😀", {u8("ab😀cd"), 4, 4}},
        {"selection replaced", {QStringLiteral("abcd"), 1, 3}, "x", {QStringLiteral("axd"), 2, 2}},
        {"reversed selection", {QStringLiteral("abcd"), 3, 1}, "x", {QStringLiteral("axd"), 2, 2}},
        {"no selection: at the end", {QStringLiteral("ab"), -1, -1}, "😀", {u8("ab😀"), 4, 4}},
        {"empty field", {QString(), 0, 0}, "👍🏽", {u8("👍🏽"), 4, 4}},
    };
    for (const Case& c : inserts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(insertedInto(c.before, u8(c.inserted)), c.afterInsert);
    }

    struct Back {
        const char* name;
        ComposerValue before;
        std::optional<ComposerValue> after;
    };
    // Backspace takes a whole visible character, not one unit. The flag is two regional letters of
    // 2 units, so from 5 the caret goes to 1; the family is three emoji and two joiners, 3 * 2 + 2
    // = 8 units. An empty optional says there was nothing to delete, which differs from a value
    // that merely ends up empty.
    const std::vector<Back> backs = {
        {"a flag goes whole", {u8("a🇩🇪"), 5, 5}, ComposerValue{QStringLiteral("a"), 1, 1}},
        {"a toned emoji goes whole", {u8("x👍🏽"), 5, 5}, ComposerValue{QStringLiteral("x"), 1, 1}},
        {"a family goes whole", {u8("👨‍👩‍👧"), 8, 8}, ComposerValue{QString(), 0, 0}},
        {"one letter before the caret", {QStringLiteral("abc"), 2, 2}, ComposerValue{QStringLiteral("ac"), 1, 1}},
        {"a selection goes", {QStringLiteral("abcd"), 1, 3}, ComposerValue{QStringLiteral("ad"), 1, 1}},
        {"no selection: from the end", {QStringLiteral("ab"), -1, -1}, ComposerValue{QStringLiteral("a"), 1, 1}},
        {"caret at 0: nothing", {QStringLiteral("ab"), 0, 0}, std::nullopt},
        {"empty field: nothing", {QString(), -1, -1}, std::nullopt},
    };
    for (const Back& c : backs) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(backspacedIn(c.before), c.after);
    }
}

TEST(ComposerEditsTest, TheEmojiButtonFaceFollowsThePanelTextAndTab) {
    using S = EmojiButtonState;
    struct Case {
        bool open, text;
        ComposerTab tab;
        bool stickers, gifs;
        S face;
    };
    // The columns are tried from left to right: an open panel wins over everything, then text in
    // the field, and only then the chosen tab. A tab's own face needs its page on offer; otherwise
    // the smile stands in.
    const std::vector<Case> cases = {
        {true, true, ComposerTab::stickers, true, true, S::keyboard},
        {false, true, ComposerTab::stickers, true, true, S::smile},
        {false, false, ComposerTab::stickers, true, false, S::sticker},
        {false, false, ComposerTab::stickers, false, true, S::smile},  // no sticker tab offered
        {false, false, ComposerTab::gif, true, true, S::gif},
        {false, false, ComposerTab::gif, true, false, S::smile},  // GIFs unknown or off
        {false, false, ComposerTab::emoji, true, true, S::smile},
    };
    for (const Case& c : cases)
        EXPECT_EQ(emojiButtonFaceFor(c.open, c.text, c.tab, c.stickers, c.gifs), c.face);
}

TEST(ComposerControllerTest, ThePanelClosesToTheKeyboardAndWaitsForIt) {
    auto clock = std::make_shared<FakeClock>();
    ComposerController composer(clock);
    QSignalSpy changed(&composer, &ComposerController::changed);
    int focused = 0, unfocused = 0;
    // Only the focus hooks are filled in, because this test opens and closes the panel but edits
    // no text.
    ComposerController::Field field;
    field.focus = [&] { ++focused; };
    field.unfocus = [&] { ++unfocused; };
    composer.setField(field);

    composer.setSearching(true);  // closed: refused
    EXPECT_FALSE(composer.searching());
    composer.closePanel(true);  // closed: nothing
    EXPECT_EQ(changed.count(), 0);

    composer.openPanel();
    // Opening an open panel is a no-op: the count below stays at one signal for the two calls.
    composer.openPanel();
    EXPECT_TRUE(composer.panelOpen());
    EXPECT_EQ(changed.count(), 1);
    composer.setSearching(true);
    EXPECT_TRUE(composer.searching());
    // One close ends the search, shuts the panel and starts the keyboard wait, yet sends one
    // signal. The count of 3 is one for opening, one for searching and one for this.
    composer.closePanel(true);
    EXPECT_FALSE(composer.panelOpen());
    EXPECT_FALSE(composer.searching());
    EXPECT_TRUE(composer.waitingForKeyboard());
    EXPECT_EQ(changed.count(), 3);
    // The wait is 400 ms: it still holds at 399 and ends on the next millisecond, which sends the
    // fourth signal because listeners have to learn that it is over.
    clock->advance(399ms);
    EXPECT_TRUE(composer.waitingForKeyboard());
    clock->advance(1ms);
    EXPECT_FALSE(composer.waitingForKeyboard());
    EXPECT_EQ(changed.count(), 4);

    // Opening within the wait ends it; the timer never fires.
    composer.toggle();
    // The second toggle closes to the keyboard and starts a new wait; the third opens the panel
    // again while that wait still runs.
    composer.toggle();
    EXPECT_TRUE(composer.waitingForKeyboard());
    composer.toggle();
    EXPECT_FALSE(composer.waitingForKeyboard());
    const int before = int(changed.count());
    // Well past the 400 ms, so a timer left over from the ended wait would show up as one more
    // signal.
    clock->advance(1000ms);
    EXPECT_EQ(changed.count(), before);
    // Closing without the keyboard starts no wait and gives up the field's focus instead.
    composer.closePanel(false);
    EXPECT_FALSE(composer.waitingForKeyboard());
    // The counts cover the whole test. Three openings, two closes to the keyboard and this close
    // leave exactly one unfocus, while the number of focus calls is only bounded from below.
    EXPECT_EQ(unfocused, 1);
    EXPECT_GE(focused, 3);
}

TEST(ComposerControllerTest, EditsGoThroughTheFieldAndTellTheHook) {
    ComposerController composer(std::make_shared<FakeClock>());
    // Stands in for a real text field. The controller reads and changes it through the two
    // functions below and has to see each edit at once, so both capture it by reference.
    ComposerValue value{QStringLiteral("ab"), 1, 1};
    ComposerController::Field field;
    field.value = [&] { return value; };
    // The range is half open and the caret lands behind the new text. Inserting the flag replaces
    // 1..1 and gives caret 1 + 4 = 5; the backspace then replaces 1..5 with nothing and gives
    // caret 1.
    field.replace = [&](int start, int end, const QString& text) {
        value.text.replace(start, end - start, text);
        value.start = value.end = start + int(text.size());
    };
    composer.setField(field);
    QStringList told;
    // Collects the text after each edit. The order and the number of entries both matter to the
    // last check: one for the insert, one for the deletion, none for the backspace at 0.
    composer.onChanged = [&](const QString& text) { told << text; };
    composer.insert(u8("🇩🇪"));
    EXPECT_EQ(value, (ComposerValue{u8("a🇩🇪b"), 5, 5}));
    composer.backspace();
    EXPECT_EQ(value, (ComposerValue{QStringLiteral("ab"), 1, 1}));
    value.start = value.end = 0;
    composer.backspace();  // at 0: nothing, no hook
    EXPECT_EQ(told, QStringList({u8("a🇩🇪b"), QStringLiteral("ab")}));
}

TEST(ComposerBackspaceKeyTest, AHeldKeyRepeatsFasterAndATapDeletesOnce) {
    // Each wait is 100 ms shorter than the one before it, down to a floor of 50: 350, 250, 150,
    // 50, 50 and so on.
    EXPECT_EQ(backspaceNextDelay(350), 250);
    EXPECT_EQ(backspaceNextDelay(150), 50);
    EXPECT_EQ(backspaceNextDelay(50), 50);
    struct Case {
        const char* name;
        int holdMs;
        bool cancelled;
        int deleted;
    };
    // Deleting starts with a release or a repeat, not with the press, so a cancelled tap deletes
    // nothing. A release at 349 deletes once; at 350 the repeat has already done it and the
    // release adds no second one. Cancelling at 700 keeps the two repeats that ran, at 350 and
    // 600.
    const std::vector<Case> cases = {
        {"tap", 100, false, 1},
        {"just before the first repeat", 349, false, 1},
        {"first repeat", 350, false, 1},
        {"held past one second", 1001, false, 8},  // 350 600 750 800 850 900 950 1000
        {"cancelled press", 100, true, 0},
        {"cancelled after repeats", 700, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<FakeClock>();
        int deleted = 0;
        ComposerBackspaceKey key([&] { ++deleted; }, clock);
        key.press();
        clock->advance(std::chrono::milliseconds(c.holdMs));
        if (c.cancelled) key.cancel();
        else key.release();
        // Another second after the finger is up: a repeat timer that outlived the release or the
        // cancel would raise the count.
        clock->advance(1000ms);
        EXPECT_EQ(deleted, c.deleted);
    }
}

TEST(ComposerTabBarTest, TheHighlightSlidesAndStretchesBetweenLabels) {
    // The arguments are label widths and the padding on either side of each label. The tabs are
    // therefore 50 + 36 = 86, 40 + 24 = 64 and 70 + 36 = 106 wide, with 4 px at each end of the
    // bar: 264 in all. A label starts after the tabs before it plus its own padding.
    const ComposerTabGeometry g = composerTabGeometry({50, 40, 70}, {18, 12, 18});
    EXPECT_EQ(g.labelLeft, (std::vector<double>{22, 4 + 86 + 12, 4 + 86 + 64 + 18}));
    EXPECT_EQ(g.width, 4 + 86 + 64 + 106 + 4);
    struct Case {
        double page, left, width;
    };
    // The highlight reaches 11 px past its label on both sides. Between two tabs the left edge and
    // the width are both interpolated: at 0.5 the left is 62 - 11 = 51 and the width is 45 + 22 =
    // 67. Pages outside the range are held to the first or last tab.
    const std::vector<Case> cases = {
        {0, 22 - 11, 50 + 22},
        {1, 102 - 11, 40 + 22},
        {0.5, (22 + 102) / 2.0 - 11, 45 + 22},
        {-3, 22 - 11, 72},        // clamped to the first tab
        {9, 172 - 11, 70 + 22},   // and to the last
    };
    for (const Case& c : cases) {
        const auto [left, width] = composerTabHighlight(g, c.page);
        EXPECT_DOUBLE_EQ(left, c.left) << c.page;
        EXPECT_DOUBLE_EQ(width, c.width) << c.page;
    }
}

// Builds categories with the given numbers of entries. The entries are just numbered, since the
// layout test depends on how many there are and not on which emoji they hold.
QList<EmojiCategory> categoriesOf(std::initializer_list<std::pair<const char*, int>> sizes) {
    QList<EmojiCategory> out;
    for (const auto& [id, n] : sizes) {
        EmojiCategory c;
        c.id = QString::fromLatin1(id);
        for (int i = 0; i < n; ++i) c.entries.append(EmojiEntry{QString::number(i), {}});
        out.append(c);
    }
    return out;
}

TEST(EmojiGridLayoutTest, SectionsStartWhereTheirRowsAndTitlesSay) {
    const auto categories = categoriesOf({{"smileys", 17}, {"animals", 8}, {"flags", 1}});
    // 360 px: 8 columns of 45 px.
    EmojiGridLayout layout = emojiGridLayout(360, 0, categories);
    EXPECT_EQ(layout.columns, 8);
    EXPECT_DOUBLE_EQ(layout.cell, 45);
    ASSERT_EQ(layout.offsets.size(), 3u);
    // An offset is the top of the section's 34 px title, and the first one lies under the 50 px
    // search row. 17 emoji in 8 columns take 3 rows, so the second title is at 50 + 34 + 135 = 219
    // and the third at 219 + 34 + 45 = 298.
    EXPECT_DOUBLE_EQ(layout.offsets[0].second, 50);
    EXPECT_DOUBLE_EQ(layout.offsets[1].second, 50 + 3 * 45 + 34);
    EXPECT_DOUBLE_EQ(layout.offsets[2].second, 50 + 3 * 45 + 34 + 45 + 34);
    // With recent emoji they come first, at 0, without a title.
    layout = emojiGridLayout(100, 5, categories);
    // The columns share the full width, so two of them in 100 px are 50 px each. Five recent emoji
    // fill 3 rows, which puts the first titled section at 50 + 150 = 200.
    EXPECT_EQ(layout.columns, 2);
    EXPECT_DOUBLE_EQ(layout.cell, 50);
    EXPECT_EQ(layout.offsets[0], (std::pair<QString, double>{QStringLiteral("recent"), 0}));
    EXPECT_DOUBLE_EQ(layout.offsets[1].second, 3 * 50 + 50);
    // Narrower than one cell: still one column.
    EXPECT_EQ(emojiGridLayout(20, 0, categories).columns, 1);

    // Laid out again because the variable above now holds the narrow grid with the recent row.
    const EmojiGridLayout at360 = emojiGridLayout(360, 0, categories);
    struct Where {
        double scroll;
        std::optional<QString> section;
    };
    // A section counts from one pixel before its offset, so "animals" at 219 takes over at 218.
    // Above the first title there is no section at all, hence the empty optional at 0.
    const std::vector<Where> where = {
        {0, std::nullopt},
        {49, QStringLiteral("smileys")},  // within one pixel counts
        {217, QStringLiteral("smileys")},
        {218, QStringLiteral("animals")},  // one pixel early
        {5000, QStringLiteral("flags")},
    };
    for (const Where& w : where) EXPECT_EQ(emojiSectionAt(at360, w.scroll), w.section) << w.scroll;
}

TEST(SkinTonesRectTest, TheCardStandsAboveTheCellInsideTheScreen) {
    struct Case {
        const char* name;
        QRect anchor;
        int count;
        QRect card;
    };
    // Card x is the cell's centre minus half of 260: QRect puts the centre of 500..544 at 522,
    // giving 392. The result is then kept 4 px inside the 1024 px screen: at the left -108 becomes
    // 4, at the right 892 becomes 760, and near the top 20 - 58 = -38 becomes 4.
    const std::vector<Case> cases = {
        {"centred 16 px above", {500, 300, 45, 45}, 6, {522 - 130, 300 - 58, 260, 50}},
        {"at the left edge", {0, 300, 45, 45}, 6, {4, 242, 260, 50}},
        {"at the right edge", {1000, 300, 45, 45}, 6, {1024 - 260 - 4, 242, 260, 50}},
        {"near the top", {500, 20, 45, 45}, 6, {392, 4, 260, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(skinTonesRect(c.anchor, c.count, 1024), c.card);
    }
}

// Hands out a fixed starting memory and drops what is saved. The tests read the controller's
// memory, not the store, so nothing is lost for them.
class MemoryStore final : public ComposerStore {
public:
    const ComposerMemory& initial() const override { return initial_; }
    QCoro::Task<void> save(ComposerMemory) override { co_return; }
    // No use counted yet, so the page has no recent row.
    ComposerMemory initial_ = [] {
        // Decoding nothing gives the default memory. Its use counts are then cleared, because a
        // recent row would push down all the cells the tests hit by fixed coordinates.
        ComposerMemory m = ComposerMemory::decode(std::nullopt);
        m.emojiUse.clear();
        return m;
    }();
};

// An entry is a plain string or an array with the untoned form first and its skin tones after it.
// Only the wave has tones here. Keywords belong to the untoned form, and "grin" is shared by two
// emoji with the wave between them, which the search test uses.
const QByteArray kPageCatalog = R"({
  "categories": [
    {"id": "smileys", "emoji": ["😀", ["👋", "👋🏻", "👋🏼", "👋🏽", "👋🏾", "👋🏿"], "😺"]},
    {"id": "animals", "emoji": ["🐶", "🦊"]},
    {"id": "flags", "emoji": ["🏁"]}
  ],
  "keywords": {"😀": "face grin", "👋": "hand wave", "😺": "cat grin", "🐶": "dog", "🦊": "fox", "🏁": "flag"}
})";

// What an emoji page needs around it, with a plain value in place of the text field. The order of
// the members counts: the clock is built before the composer and the store before the memory
// controller. Tests declare the rig ahead of the page, so the page is destroyed first.
struct PageRig {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    ComposerController composer{clock};
    MemoryStore store;
    ComposerMemoryController memory{store};
    ComposerValue value{QString(), 0, 0};

    PageRig() {
        // The functions capture this, so a rig has to stay where it was built; a copy or a move
        // would leave them working on the old object's value.
        ComposerController::Field field;
        field.value = [this] { return value; };
        field.replace = [this](int start, int end, const QString& text) {
            value.text.replace(start, end - start, text);
            value.start = value.end = start + int(text.size());
        };
        composer.setField(field);
    }
};

// The point is in the coordinates of the widget that receives the click. For the grid that is its
// viewport, where a scroll area gets its mouse events and where cellOf and hitAt positions apply.
void clickAt(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(widget, button, {}, at);
}

TEST(EmojiPageTest, AClickInsertsTheEmojiAndCountsIt) {
    PageRig rig;
    EmojiPage page({}, rig.composer, &rig.memory, nullptr, rig.clock);
    // 360 px gives the 8 columns of 45 px worked out in the layout test, which the fixed points
    // below count on.
    page.resize(360, 300);
    page.setCatalog(EmojiCatalog::parse(kPageCatalog));
    page.show();
    EmojiGrid* grid = page.grid();
    // Nothing has been scrolled yet. The page names its first section here, although
    // emojiSectionAt alone finds none at 0.
    EXPECT_EQ(page.currentSection(), QStringLiteral("smileys"));
    const auto wave = grid->cellOf(u8("👋"));
    ASSERT_TRUE(wave);
    clickAt(grid->viewport(), wave->center());
    EXPECT_EQ(rig.value.text, u8("👋"));
    EXPECT_EQ(rig.memory.memory().useCount(u8("👋")), 1);
    // The search row and the section titles are not cells.
    EXPECT_FALSE(grid->hitAt(QPoint(10, 20)));
    EXPECT_FALSE(grid->hitAt(QPoint(10, 60)));
    // Below the 50 px search row and the 34 px title, 5 px into the first row of cells.
    EXPECT_EQ(grid->hitAt(QPoint(10, 50 + 34 + 5))->entry.emoji, u8("😀"));
}

TEST(EmojiPageTest, SearchFiltersByWordsAndSaysWhenNothingIsFound) {
    PageRig rig;
    EmojiPage page({}, rig.composer, &rig.memory, nullptr, rig.clock);
    page.resize(360, 300);
    page.setCatalog(EmojiCatalog::parse(kPageCatalog));
    page.show();
    EmojiGrid* grid = page.grid();
    // The query is trimmed but keeps its capital letter, so the match with the keyword "grin" has
    // to ignore case.
    page.searchField()->setText(QStringLiteral("  Grin "));
    EXPECT_EQ(page.query(), QStringLiteral("Grin"));
    // The found entries follow the search row, in catalog order.
    auto first = grid->hitAt(QPoint(10, 60));
    // Found cells start right under the search row, with no title between. At 45 px a cell, x = 10
    // and 55 are the first two and 100 is the third, which must stay empty: the wave sits between
    // the two cats and faces in the catalog but does not match.
    auto second = grid->hitAt(QPoint(55, 60));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->entry.emoji, u8("😀"));
    EXPECT_EQ(second->entry.emoji, u8("😺"));
    EXPECT_FALSE(grid->hitAt(QPoint(100, 60)));
    page.searchField()->setText(QStringLiteral("zebra"));
    EXPECT_FALSE(grid->hitAt(QPoint(10, 60)));
    // A strip button brings the whole grid back at its section.
    page.scrollToSection(QStringLiteral("flags"));
    // The query has to go first, since the flags section has no place in a grid of search results.
    EXPECT_TRUE(page.query().isEmpty());
    EXPECT_EQ(page.currentSection(), QStringLiteral("flags"));
}

TEST(EmojiPageTest, AChosenSkinToneIsInsertedRememberedAndShown) {
    PageRig rig;
    EmojiPage page({}, rig.composer, &rig.memory, nullptr, rig.clock);
    page.resize(360, 300);
    page.setCatalog(EmojiCatalog::parse(kPageCatalog));
    page.show();
    EmojiGrid* grid = page.grid();
    // The centre is taken once and used until the end, after uses have been counted. The test
    // therefore also relies on the open grid not moving its cells to make room for recent emoji.
    const QPoint wave = grid->cellOf(u8("👋"))->center();
    // A held press offers the forms after 400 ms; a plain emoji offers none.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, grid->cellOf(u8("😀"))->center());
    // Longer than the 400 ms hold. An emoji without tones has nothing to offer, so its late
    // release still counts as a click and inserts it.
    rig.clock->advance(500ms);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, grid->cellOf(u8("😀"))->center());
    EXPECT_EQ(grid->tonesPopup(), nullptr);
    EXPECT_EQ(rig.value.text, u8("😀"));
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, wave);
    // One millisecond short of the hold time, then exactly on it, to pin down the limit.
    rig.clock->advance(399ms);
    EXPECT_EQ(grid->tonesPopup(), nullptr);
    rig.clock->advance(1ms);
    QWidget* card = grid->tonesPopup();
    ASSERT_NE(card, nullptr);
    // The finger comes up over the cell that was held. This release belongs to the hold, and the
    // card must stay open for the choice.
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, wave);
    EXPECT_EQ(rig.value.text, u8("😀"));  // the held press inserted nothing
    // The card has 4 px of padding at both sides, so the form with index 3 is centred at 4 + 3 *
    // tone + tone / 2; index 0 is the untoned one. y = 25 is the middle of the 50 px card.
    const int tone = kComposerMetrics.emoji.toneCell;
    EXPECT_EQ(card->width(), 6 * tone + 8) << "six forms in a padded card";
    // The fourth form: medium skin tone.
    clickAt(card, QPoint(4 + 3 * tone + tone / 2, 25));
    EXPECT_EQ(rig.value.text, u8("😀👋🏽"));
    // Both the chosen tone and the use count are kept under the untoned emoji. That is why the
    // second insert below brings the same counter to 2 instead of starting one for the toned form.
    EXPECT_EQ(rig.memory.memory().skinTones.at(u8("👋")), u8("👋🏽"));
    EXPECT_EQ(rig.memory.memory().useCount(u8("👋")), 1);
    // From now on the cell shows and inserts the chosen form.
    clickAt(grid->viewport(), wave);
    EXPECT_EQ(rig.value.text, u8("😀👋🏽👋🏽"));
    EXPECT_EQ(rig.memory.memory().useCount(u8("👋")), 2);
}

TEST(ComposerPanelTest, TabsFollowThePagesGivenAndTheChoiceIsRemembered) {
    PageRig rig;
    // Set before the panel exists, since the panel takes its first tab from the memory as it is
    // built.
    rig.memory.setTab(ComposerTab::gif);
    ComposerPanel panel({}, rig.composer, &rig.memory, nullptr, rig.clock);
    panel.resize(390, 320);
    panel.show();
    // A remembered GIF tab without a GIF page opens on emoji.
    EXPECT_EQ(panel.tab(), ComposerTab::emoji);
    EXPECT_EQ(panel.tabs(), std::vector<ComposerTab>{ComposerTab::emoji});
    EXPECT_TRUE(panel.backspaceKey()->isVisible());
    // Any widget will do as a page: the panel only has to show or hide it with its tab. The test
    // does not touch this one again after its tab is taken away.
    auto* stickers = new QWidget;
    panel.setStickerPage(stickers);
    EXPECT_EQ(panel.tabs(), (std::vector<ComposerTab>{ComposerTab::emoji, ComposerTab::stickers}));
    clickAt(&panel, panel.tabRect(ComposerTab::stickers).center());
    EXPECT_EQ(panel.tab(), ComposerTab::stickers);
    EXPECT_EQ(rig.memory.memory().tab, ComposerTab::stickers);
    EXPECT_TRUE(stickers->isVisible());
    EXPECT_FALSE(panel.backspaceKey()->isVisible());  // only on the emoji tab
    panel.setGifPage(new QWidget);
    // The tabs keep a fixed order, whatever the order in which their pages came: the stickers were
    // given first and still stand last.
    EXPECT_EQ(panel.tabs(), (std::vector<ComposerTab>{ComposerTab::emoji, ComposerTab::gif, ComposerTab::stickers}));
    panel.setStickerPage(nullptr);  // a page taken away takes its tab, and the choice falls back
    EXPECT_EQ(panel.tab(), ComposerTab::emoji);
    EXPECT_TRUE(panel.backspaceKey()->isVisible());
    // The key deletes at the composer's caret.
    rig.value = {QStringLiteral("ab"), 2, 2};
    // No fake time passes between press and release, so the key cannot repeat and one letter goes.
    QTest::mouseClick(panel.backspaceKey(), Qt::LeftButton);
    EXPECT_EQ(rig.value.text, QStringLiteral("a"));
}

TEST(ComposerBarPanelTest, TheEmojiButtonOpensThePanelAndTheFieldTakesEmojiAtTheCaret) {
    // Declared first so that it outlives the bar, which works on it through the borrowed pointer.
    NotBuiltChatService service;
    ComposerBar bar(composerGroupsOf(test::borrowed(service)), {}, nullptr, QStringLiteral("!c:hs"));
    ComposerController composer(std::make_shared<FakeClock>());
    bar.setComposer(&composer);
    bar.show();
    auto* field = bar.findChild<QTextEdit*>();
    ASSERT_NE(field, nullptr);
    field->setPlainText(QStringLiteral("hi there"));
    // QTextEdit hands out a copy of its cursor; moving the copy changes nothing until it is set
    // back on the field.
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(2);
    field->setTextCursor(cursor);
    auto* button = bar.findChild<QToolButton*>(QStringLiteral("message-emoji"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_TRUE(composer.panelOpen());
    // The composer knows no widget here. The bar connected its own text field in setComposer, so
    // this edit lands in the QTextEdit at position 2 and leaves the caret at 2 + 2 = 4.
    composer.insert(u8("😀"));
    EXPECT_EQ(bar.text(), u8("hi😀 there"));
    EXPECT_EQ(field->textCursor().position(), 4);
    composer.backspace();
    EXPECT_EQ(bar.text(), QStringLiteral("hi there"));
    button->click();
    EXPECT_FALSE(composer.panelOpen());
}

} // namespace
} // namespace tolm::test::emoji_panel_cases

// ---- in the open chat ----------------------------------------------------

namespace tolm::test::emoji_panel_cases {
namespace {
namespace in_chat {

const QString kEmojiChat = QStringLiteral("!emoji:vantor.chat");

// One object plays the service and three of its parts, entering itself for each in its
// constructor. Calls that it does not override stay with the NotBuilt bases.
class EmojiChat final : public NotBuiltTimeline, public NotBuiltChatList, public NotBuiltHistoryMark,
                        public NotBuiltChatService {
public:
    EmojiChat() {
        Answers answers;
        answers.timeline = this;
        answers.chatList = this;
        answers.historyMarks = this;
        answerWith(answers);
        summary->id = kEmojiChat;
        summary->title = QStringLiteral("Ann");
        summary->isDirect = true;
        summary->canSend = true;
    }
    std::shared_ptr<MessageListFeed> watchMessages(QString) override {
        // Emitted before the feed is handed out, so that the chat is known to be empty and is not
        // left loading.
        feed->emit(MessageList{});
        return feed;
    }
    QCoro::Task<OlderMessages> loadOlder(QString) override { co_return OlderMessages::end; }
    QCoro::Task<std::optional<UnreadStart>> unreadStart(QString) override { co_return std::nullopt; }
    // Keeps the text instead of sending it; the end of the test compares this list with what was
    // typed and clicked.
    QCoro::Task<void> sendText(QString, QString text, SendTextOptions) override {
        sent.push_back(text);
        co_return;
    }
    std::shared_ptr<ChatRowsFeed> watchChats() override {
        chats->emit(ChatRows{summary});
        return chats;
    }

    std::shared_ptr<MessageListFeed> feed = std::make_shared<MessageListFeed>(messageKey);
    std::shared_ptr<ChatRowsFeed> chats = std::make_shared<ChatRowsFeed>(chatRowKey);
    std::shared_ptr<ChatSummary> summary = std::make_shared<ChatSummary>();
    std::vector<QString> sent;
};

TEST(EmojiPanelInAChat, TheEmojiButtonOpensThePanelUnderTheComposerAndAClickedEmojiIsSent) {
    auto service = std::make_shared<EmojiChat>();
    auto clock = std::make_shared<FakeClock>();
    // The real screen runs on these replacements: the fake service, the fake clock and a null
    // drafts controller, so no stored draft gets into the field.
    ProviderScope scope(std::vector<Override>{
        chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
        draftsControllerProvider.overrideWithValue(std::shared_ptr<DraftsController>()),
    });
    auto* theme = new ThemeScope(Theme::light(false));  // the phone look: the desktop has its tabbed panel
    scope.setChild(theme);
    auto* column = new QVBoxLayout(theme);
    column->setContentsMargins(0, 0, 0, 0);
    auto* screen = new ConversationScreen(conversationUsesOf(scope.container()), kEmojiChat, theme);
    column->addWidget(screen);
    scope.resize(600, 800);
    // Has to be set before show(). No window appears, but the widgets are laid out and count as
    // visible, which the isVisible() checks and the mapped positions need.
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    EXPECT_TRUE(runUntilIdle());
    auto* bar = screen->findChild<ComposerBar*>();
    ASSERT_NE(bar, nullptr);
    auto* field = bar->findChild<QTextEdit*>(QStringLiteral("message-field"));
    auto* button = bar->findChild<QToolButton*>(QStringLiteral("message-emoji"));
    ASSERT_TRUE(field && button);
    EXPECT_EQ(screen->findChild<ComposerPanel*>(), nullptr) << "the panel is made when it first opens";

    QTest::keyClicks(field, QStringLiteral("hi "));
    button->click();
    EXPECT_TRUE(screen->composer()->panelOpen());
    ComposerPanel* panel = screen->composerPanel();
    ASSERT_TRUE(panel->isVisible());
    // Both points are mapped into the screen, their common ancestor, so they can be compared: the
    // panel starts at or below the bar's lower edge.
    EXPECT_GE(panel->mapTo(screen, QPoint()).y(), bar->mapTo(screen, QPoint()).y() + bar->height());
    // The page reads the packaged catalog; its parse runs off the UI thread.
    EmojiPage* page = panel->emojiPage();
    // The catalog may be there already, and then no further change would come to end the loop.
    if (!page->hasCatalog()) {
        QEventLoop loop;
        // The subscription is kept in a variable so that it lasts while the loop runs. An error
        // ends the wait as well as a value does, and the assertion after the block tells the two
        // apart.
        auto loaded = scope.container().listen<AsyncValue<EmojiCatalog>>(
            emojiCatalogProvider, [&loop](const AsyncValue<EmojiCatalog>& value) {
                if (!value.isLoading()) loop.quit();
            });
        // Real time, not the fake clock. If the catalog never comes, the loop ends and the
        // assertion fails instead of the test hanging.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // a guard only
        loop.exec();
    }
    ASSERT_TRUE(page->hasCatalog());
    const auto smile = page->grid()->cellOf(u8("😀"));
    ASSERT_TRUE(smile);
    QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, smile->center());
    EXPECT_EQ(bar->text(), u8("hi 😀"));

    // The button closes the panel again; Enter sends the text with its emoji.
    button->click();
    EXPECT_FALSE(panel->isVisible());
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(runUntilIdle());
    // The whole list is compared, so a second send of the same text would fail too.
    EXPECT_EQ(service->sent, std::vector<QString>{u8("hi 😀")});
}

} // namespace in_chat
} // namespace
} // namespace tolm::test::emoji_panel_cases
