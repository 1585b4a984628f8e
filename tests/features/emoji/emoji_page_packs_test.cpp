// The phone emoji page's custom-emoji packs: sections after the catalog's,
// the strip's pack buttons, custom emoji found by a search, the Telegram
// Premium refusal; and the composer field laying out emoji that ask for
// emoji presentation whole.

#include "features/input/composer_bar.h"
#include "features/input/composer_controller.h"
#include "features/input/emoji_page.h"
#include "features/input/emoji_presentation.h"
#include "data/composer_memory_controller.h"
#include "data/preference_stores.h"
#include "data/providers.h"
#include "features/stickers/sticker_fakes.h"
#include "support/borrowed_service.h"
#include "support/fake_clock.h"
#include "support/not_built.h"
#include "widgets/power_saving.h"
#include "widgets/provider_scope.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/composer_metrics.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QGlyphRun>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::test::emoji_page_packs_cases {
namespace {

using namespace std::chrono_literals;
using panels::CustomEmojiUse;

QString u8(const char* text) { return QString::fromUtf8(text); }

// Keeps nothing: save() drops what it is given, so the tests see only what the memory controller
// holds itself.
class PacksMemoryStore final : public ComposerStore {
public:
    const ComposerMemory& initial() const override { return initial_; }
    QCoro::Task<void> save(ComposerMemory) override { co_return; }
    ComposerMemory initial_ = [] {
        ComposerMemory m = ComposerMemory::decode(std::nullopt);
        // Starts without any counted use, so whatever recentAll() gives later was counted by the
        // test's own clicks.
        m.emojiUse.clear();
        return m;
    }();
};

// Three emoji and one, so each category fills a single row of the 360-pixel page. The heart is
// written with its emoji selector, which matters to the search test: the packs hold it both with
// and without.
const QByteArray kPacksCatalog = R"({
  "categories": [
    {"id": "smileys", "emoji": ["😀", "❤️", "😺"]},
    {"id": "animals", "emoji": ["🐶"]}
  ],
  "keywords": {"😀": "grin", "❤️": "heart love", "😺": "cat grin", "🐶": "dog"}
})";

// A sticker's id is its place in the pack, so the second emoji of "cats" has the id "1" and the
// cell key custom-emoji-cats-1.
StickerPack emojiPack(const QString& name, const QString& title, std::vector<const char*> emoji) {
    StickerPack pack = fakePack(name, 0, title);
    for (std::size_t i = 0; i < emoji.size(); ++i)
        pack.stickers.push_back(fakeSticker(name, QString::number(i), u8(emoji[i])));
    // fakePack was asked for no stickers, so the count has to follow the ones added here.
    pack.count = std::int64_t(pack.stickers.size());
    return pack;
}

// The bare heart is cats 1 and hearts 1, the heart with its selector is hearts 0. The search test
// leans on these places.
std::vector<StickerPack> rigPacks() {
    return {emojiPack(QStringLiteral("cats"), QStringLiteral("Cats"), {"😺", "❤", "😀"}),
            emojiPack(QStringLiteral("hearts"), QStringLiteral("Hearts"), {"❤️", "❤"})};
}

// The chat service's scope; fixed: the packs' state as given, asked of nobody.
std::vector<Override> rigScope(std::shared_ptr<FakeClock> clock, std::shared_ptr<FakeStickerService> service,
                               std::optional<panels::EmojiPacks> fixed) {
    std::vector<Override> out = {clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                                 chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))};
    // The notifier gets its state ready made and null for its two other arguments. Without a fixed
    // state the provider is left alone, and the packs come from the fake service.
    if (fixed)
        out.push_back(panels::emojiPacksProvider.overrideWith([fixed](Ref&) {
            return std::make_shared<panels::EmojiPacksNotifier>(nullptr, nullptr, *fixed);
        }));
    return out;
}

struct PacksRig {
    // The clock and the service stand before the scope because the constructor's initialiser list
    // hands both to rigScope, and members are built in the order they are declared.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeStickerService> service = std::make_shared<FakeStickerService>();
    ProviderScope scope;
    ComposerController composer{clock};
    PacksMemoryStore store;
    ComposerMemoryController memory{store};
    // Stands in for the text field: the composer reads and changes it through the two functions
    // set in the constructor. A plain emoji would land in its text, a custom one goes to inserted
    // instead.
    ComposerValue value{QString(), 0, 0};
    std::vector<RecentCustomEmoji> inserted;
    EmojiPage* page = nullptr;

    explicit PacksRig(std::optional<panels::EmojiPacks> fixed = std::nullopt,
                      std::optional<PowerSaving> saving = std::nullopt)
        : scope(rigScope(clock, service, fixed)) {
        ComposerController::Field field;
        field.value = [this] { return value; };
        field.replace = [this](int start, int end, const QString& text) {
            value.text.replace(start, end - start, text);
            // The caret ends up behind the new text with nothing selected, as after typing.
            value.start = value.end = start + int(text.size());
        };
        composer.setField(field);
        // Both halves are needed by a rig without a fixed state: the server knows the packs by
        // name, and the shelf lists which of them are the user's emoji packs, in order.
        for (const StickerPack& pack : rigPacks()) {
            service->server.packs[pack.name] = pack;
            service->shelf.shelf.emoji.push_back(pack.name);
        }
        page = new EmojiPage(emojiPageUsesOf(scope.container()), composer, &memory, nullptr, clock);
        // Only the motion tests pass a saving. The page then sits inside the power-saving scope,
        // and that scope becomes the provider scope's child in its place.
        PowerSavingScope* saver = saving ? new PowerSavingScope(*saving) : nullptr;
        if (saver) page->setParent(saver);
        // The cast gives both branches one type; a conditional cannot join two unrelated widget
        // pointers by itself.
        scope.setChild(saver ? static_cast<QWidget*>(saver) : page);
        scope.resize(360, 400);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        // The page is not the scope's direct child here, so it gets its size by hand. The layout
        // tests need the full 360 pixels, which give eight columns of 45.
        if (saver) page->setGeometry(0, 0, 360, 400);
        page->setCatalog(EmojiCatalog::parse(kPacksCatalog));
    }
    // Tells the page which custom emoji the chat takes and for which account, and collects what a
    // click inserts. The event rounds let queued work run, so that the packs are there when the
    // test looks.
    void take(CustomEmojiUse use, std::optional<QString> account = std::nullopt) {
        page->setCustomEmoji(use, std::move(account), [this](const RecentCustomEmoji& e) { inserted.push_back(e); });
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    EmojiGrid* grid() const { return page->grid(); }
};

TEST(EmojiGridLayoutTest, PacksFollowTheCategories) {
    QList<EmojiCategory> categories = {EmojiCategory{QStringLiteral("smileys"), {}}};
    for (int i = 0; i < 10; ++i) categories[0].entries.append(EmojiEntry{QString::number(i), {}});
    StickerPack small = fakePack(QStringLiteral("small"), 3);
    StickerPack big = fakePack(QStringLiteral("big"), 9);
    const EmojiGridLayout layout = emojiGridLayout(360, 0, categories, {small, big});
    // 8 columns of 45: smileys 2 rows, small 1 row, big 2 rows, a title each.
    const auto& m = kComposerMetrics.emoji;
    // As many whole columns as fit at the smallest cell width, then stretched to fill the row: 360
    // / 8 = 45.
    const double cell = 360 / std::floor(360 / m.cellMin);
    ASSERT_DOUBLE_EQ(cell, 45);
    // An offset is where a section starts, its title included, and the search row comes before the
    // first. The ten smileys take two rows, so "small" starts two cells and one title further
    // down; its three stickers take one row, so "big" follows after one cell and one title.
    const std::vector<std::pair<QString, double>> offsets = {
        {QStringLiteral("smileys"), m.searchRow},
        {QStringLiteral("pack:small"), m.searchRow + 2 * cell + m.titleRow},
        {QStringLiteral("pack:big"), m.searchRow + 2 * cell + m.titleRow + cell + m.titleRow}};
    EXPECT_EQ(layout.offsets, offsets);
    // The last offset plus the section of "big": nine stickers in eight columns make two rows, and
    // a title.
    EXPECT_EQ(layout.height, m.searchRow + 2 * cell + m.titleRow + cell + m.titleRow + 2 * cell + m.titleRow);
}

TEST(EmojiPagePacksTest, PacksAreSectionsAfterTheCategoriesAndAClickInsertsTheCustomEmoji) {
    PacksRig rig;
    rig.take(CustomEmojiUse::all);
    ASSERT_EQ(rig.grid()->shownPacks().size(), 2u);
    const auto& offsets = rig.grid()->layout().offsets;
    ASSERT_EQ(offsets.size(), 4u);
    EXPECT_EQ(offsets[2].first, QStringLiteral("pack:cats"));
    EXPECT_EQ(offsets[3].first, QStringLiteral("pack:hearts"));
    // The strip: a button per pack; the categories fold into one while a pack is current.
    EXPECT_EQ(rig.page->stripKeys(), (std::vector<QString>{QStringLiteral("smileys"), QStringLiteral("animals"),
                                                           QStringLiteral("pack:cats"), QStringLiteral("pack:hearts")}));
    // The section is current at once, while the strip's group and the grid are still moving on the
    // clock.
    rig.page->scrollToSection(QStringLiteral("pack:hearts"));
    EXPECT_EQ(rig.page->currentSection(), QStringLiteral("pack:hearts"));
    EXPECT_EQ(rig.page->stripKeys().size(), 4u) << "the group narrows in 475 ms";
    rig.clock->advance(475ms);
    // The folded group keeps the first category's button, so only "animals" leaves the strip.
    EXPECT_EQ(rig.page->stripKeys(), (std::vector<QString>{QStringLiteral("smileys"), QStringLiteral("pack:cats"),
                                                           QStringLiteral("pack:hearts")}));
    rig.clock->advance(300ms);
    // The cell is in viewport coordinates, so it is asked for only after the grid has come to
    // rest; one taken earlier would send the click to the wrong place.
    const auto cell = rig.grid()->customCellOf(QStringLiteral("custom-emoji-hearts-0"));
    ASSERT_TRUE(cell);
    QTest::mouseClick(rig.grid()->viewport(), Qt::LeftButton, {}, cell->center());
    ASSERT_EQ(rig.inserted.size(), 1u);
    EXPECT_EQ(rig.inserted[0].pack, QStringLiteral("hearts"));
    EXPECT_EQ(rig.inserted[0].emoji.alt, u8("❤️"));
    // The custom emoji went out through the callback alone. Had the page also used the composer's
    // field, the emoji would stand in the text twice, once as plain text.
    EXPECT_TRUE(rig.value.text.isEmpty()) << "no plain text inserted";
    // Counted among the recent emoji.
    const auto recent = rig.memory.memory().recentAll();
    ASSERT_FALSE(recent.empty());
    ASSERT_TRUE(recent.front().custom);
    EXPECT_EQ(recent.front().custom->id, QStringLiteral("0"));
}

TEST(EmojiPagePacksTest, ASearchShowsMatchingPackEmojiFirst) {
    PacksRig rig;
    rig.take(CustomEmojiUse::all);
    // The keyword belongs to the catalog's heart only. Pack emoji have no keywords of their own:
    // they are found because their text is an emoji the catalog search found, compared without
    // regard to the selector.
    rig.page->searchField()->setText(QStringLiteral("heart"));
    // "❤️" is found: the pack emoji whose text is "❤" or "❤️" lead, in pack order.
    const auto first = rig.grid()->hitAt(QPoint(10, 60));
    ASSERT_TRUE(first && first->custom);
    EXPECT_EQ(first->custom->pack, QStringLiteral("cats"));
    EXPECT_EQ(first->custom->id, QStringLiteral("1"));
    const auto second = rig.grid()->hitAt(QPoint(55, 60));
    const auto third = rig.grid()->hitAt(QPoint(100, 60));
    ASSERT_TRUE(second && second->custom && third && third->custom);
    EXPECT_EQ(second->custom->pack, QStringLiteral("hearts"));
    EXPECT_EQ(third->custom->id, QStringLiteral("1"));
    // One row down. The three custom emoji leave five cells free in their row, yet the plain
    // results begin a row of their own.
    const auto plain = rig.grid()->hitAt(QPoint(10, 60 + 45));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->custom);
    EXPECT_EQ(plain->entry.emoji, u8("❤️"));
    // Nothing found: no pack emoji either.
    rig.page->searchField()->setText(QStringLiteral("zebra"));
    EXPECT_FALSE(rig.grid()->hitAt(QPoint(10, 60)));
}

TEST(EmojiPagePacksTest, WhichChatsShowPacksAndWhichMayInsertThem) {
    struct Case {
        const char* what;
        CustomEmojiUse use;
        // The general answer, empty while it is not known. An entry for the chat's account in
        // byAccount goes before it, in both directions, as the last two cases show.
        std::optional<bool> premium;
        std::map<QString, bool> byAccount;
        // Being shown and being insertable are separate: a Telegram chat without Premium still
        // shows the packs, but locked.
        bool packs;
        bool inserts;
    };
    // An unknown Premium counts as none, so nothing can be inserted too early. The entries for
    // "other" contradict the expected result on purpose: another account's answer must not leak
    // into this chat.
    const std::vector<Case> cases = {
        {"own network", CustomEmojiUse::all, std::nullopt, {}, true, true},
        {"WhatsApp or Instagram: no packs", CustomEmojiUse::none, true, {}, false, false},
        {"Telegram, premium not known yet", CustomEmojiUse::telegram, std::nullopt, {}, true, false},
        {"Telegram without Premium", CustomEmojiUse::telegram, false, {}, true, false},
        {"Telegram with Premium", CustomEmojiUse::telegram, true, {}, true, true},
        {"the chat's own account has Premium", CustomEmojiUse::telegram, false,
         {{QStringLiteral("acc"), true}, {QStringLiteral("other"), false}}, true, true},
        {"another account has it, the chat's has not", CustomEmojiUse::telegram, true,
         {{QStringLiteral("acc"), false}, {QStringLiteral("other"), true}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panels::EmojiPacks state;
        state.packs = rigPacks();
        state.telegramPremium = c.premium;
        state.premiumByAccount = c.byAccount;
        PacksRig rig(state);
        // The chat's account is "acc" in each case. Where byAccount is empty, the general answer
        // decides.
        rig.take(c.use, QStringLiteral("acc"));
        EXPECT_EQ(!rig.grid()->shownPacks().empty(), c.packs);
        // There is no cell to click, so the case ends after checking that neither the grid nor the
        // strip knows the packs.
        if (!c.packs) {
            EXPECT_FALSE(rig.grid()->customCellOf(QStringLiteral("custom-emoji-cats-0")));
            EXPECT_EQ(rig.page->stripKeys().size(), 2u) << "the category strip";
            continue;
        }
        EXPECT_EQ(!rig.grid()->locked(), c.inserts);
        rig.page->scrollToSection(QStringLiteral("pack:cats"));
        rig.clock->advance(300ms);
        const auto cell = rig.grid()->customCellOf(QStringLiteral("custom-emoji-cats-0"));
        ASSERT_TRUE(cell);
        // A locked cell still takes the click: it answers with the snack instead of inserting,
        // rather than staying silent.
        QTest::mouseClick(rig.grid()->viewport(), Qt::LeftButton, {}, cell->center());
        EXPECT_EQ(rig.inserted.size(), c.inserts ? 1u : 0u);
        SnackHost* snack = SnackHost::of(rig.page);
        if (c.inserts) {
            EXPECT_NE(snack->currentKey(), QStringLiteral("custom-emoji-premium"));
        } else {
            EXPECT_EQ(snack->currentKey(), QStringLiteral("custom-emoji-premium"));
            EXPECT_EQ(snack->current(), QStringLiteral("This emoji can be sent to Telegram only with Telegram Premium."));
            // A refused emoji must not turn up among the recent ones, where it would be offered
            // again.
            EXPECT_TRUE(rig.memory.memory().recentAll().empty()) << "nothing counted";
        }
    }
}

// A scope without a chat service offers no packs, whatever the packs' state holds.
TEST(EmojiPagePacksTest, WithoutAChatServiceThePageShowsNoPacks) {
    auto clock = std::make_shared<FakeClock>();
    panels::EmojiPacks state;
    state.packs = rigPacks();
    // The same overrides as rigScope with a fixed state, less the chat service. The state does
    // hold two packs and the chat takes all custom emoji, so only the absent service can explain
    // an empty grid.
    ProviderScope scope({clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         panels::emojiPacksProvider.overrideWith([state](Ref&) {
                             return std::make_shared<panels::EmojiPacksNotifier>(nullptr, nullptr, state);
                         })});
    ComposerController composer{clock};
    PacksMemoryStore store;
    ComposerMemoryController memory{store};
    auto* page = new EmojiPage(emojiPageUsesOf(scope.container()), composer, &memory, nullptr, clock);
    scope.setChild(page);
    scope.resize(360, 400);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    page->setCatalog(EmojiCatalog::parse(kPacksCatalog));
    page->setCustomEmoji(CustomEmojiUse::all, std::nullopt, [](const RecentCustomEmoji&) {});
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(page->grid()->shownPacks().empty());
    EXPECT_EQ(page->stripKeys().size(), 2u) << "the category strip";
}

// The page has only what its maker gives: without the art or the packs it
// shows no packs, whatever the chat takes.
TEST(EmojiPagePacksTest, WithoutTheArtOrThePacksGivenThePageShowsNoPacks) {
    panels::EmojiPacks state;
    state.packs = rigPacks();
    struct Case {
        const char* what;
        std::function<void(EmojiPageUses&)> leaveOut;
        std::size_t packs;
    };
    // The first case is the control: with nothing left out, the same state gives two packs, so the
    // zeros below come from the one thing removed.
    const std::vector<Case> cases = {
        {"all given", [](EmojiPageUses&) {}, 2u},
        {"no art", [](EmojiPageUses& uses) { uses.art = nullptr; }, 0u},
        {"no packs", [](EmojiPageUses& uses) { uses.packs = {}; }, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto clock = std::make_shared<FakeClock>();
        ProviderScope scope(rigScope(clock, std::make_shared<FakeStickerService>(), state));
        ComposerController composer{clock};
        PacksMemoryStore store;
        ComposerMemoryController memory{store};
        // Taken anew for each case and changed before the page is made, since the page is handed
        // its uses once, in the constructor.
        EmojiPageUses uses = emojiPageUsesOf(scope.container());
        c.leaveOut(uses);
        auto* page = new EmojiPage(std::move(uses), composer, &memory, nullptr, clock);
        scope.setChild(page);
        scope.resize(360, 400);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        page->setCatalog(EmojiCatalog::parse(kPacksCatalog));
        page->setCustomEmoji(CustomEmojiUse::all, std::nullopt, [](const RecentCustomEmoji&) {});
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_EQ(page->grid()->shownPacks().size(), c.packs);
        // Two categories, and two packs when they are shown.
        EXPECT_EQ(page->stripKeys().size(), c.packs ? 4u : 2u);
    }
}

// Shown without a catalog of its own, the page takes the one it is given;
// given none, it stays empty.
TEST(EmojiPagePacksTest, AShownPageTakesTheCatalogItIsGivenElseStaysEmpty) {
    using Catalog = Watched<AsyncValue<EmojiCatalog>>;
    // Unlike the tests above, this one never calls setCatalog, so the page can only get a catalog
    // through its uses. One still loading counts as none.
    const struct {
        const char* what;
        Catalog catalog;
        bool shown;
    } cases[] = {
        {"none given", Catalog(), false},
        {"one given", Catalog::fixed(AsyncValue<EmojiCatalog>::data(EmojiCatalog::parse(kPacksCatalog))), true},
        {"one still loading", Catalog::fixed(AsyncValue<EmojiCatalog>::loading()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto clock = std::make_shared<FakeClock>();
        ComposerController composer{clock};
        // Only a theme surrounds the page here, with no provider scope and no composer memory: the
        // page has to show itself without either.
        ThemeScope host(Theme::light(false));
        EmojiPageUses uses;
        uses.catalog = c.catalog;
        auto* page = new EmojiPage(std::move(uses), composer, nullptr, &host, clock);
        host.resize(360, 400);
        page->setGeometry(0, 0, 360, 400);
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.show();
        QApplication::processEvents();
        EXPECT_EQ(page->hasCatalog(), c.shown);
        EXPECT_EQ(page->stripKeys().empty(), !c.shown);
    }
}

TEST(EmojiPagePacksTest, ThePackStripWidensNarrowsAndCentresInTimeUnlessChatMotionIsOff) {
    for (const bool motion : {true, false}) {
        SCOPED_TRACE(motion ? "chat motion on" : "chat motion off");
        panels::EmojiPacks state;
        // Twelve packs of one emoji make the strip much wider than the page, so a button in the
        // middle can really be centred instead of stopping at an end.
        for (int i = 0; i < 12; ++i)
            state.packs.push_back(emojiPack(QStringLiteral("p%1").arg(i), QStringLiteral("P%1").arg(i), {"😺"}));
        // The third value is the chat motion; the other two stay on, so that it alone makes the
        // difference.
        PacksRig rig(state, PowerSaving{true, true, motion});
        rig.take(CustomEmojiUse::all);
        ASSERT_EQ(rig.grid()->shownPacks().size(), 12u);
        rig.page->scrollToSection(QStringLiteral("smileys"));
        // Longer than the 475 ms of the group and the 250 ms of the scroll, so both are at rest
        // before they are measured.
        rig.clock->advance(500ms);
        // A category is current: both categories show, a button each.
        const double button = kComposerMetrics.emoji.packButton;
        EXPECT_EQ(rig.page->categoryGroupWidth(), 2 * button);
        EXPECT_EQ(rig.page->stripScroll(), 0);
        // To the sixth pack: the group narrows to one button in 475 ms, and
        // the strip scrolls that pack's button to the middle of the 360-pixel
        // page in 250 ms: its centre stands past the group and five buttons.
        const double centred = button + 5 * button + button / 2 - 360 / 2;
        rig.page->scrollToSection(QStringLiteral("pack:p5"));
        if (!motion) {
            // Checked without moving the clock: with motion off, the end values have to be there
            // as soon as the call returns.
            EXPECT_EQ(rig.page->categoryGroupWidth(), button);
            EXPECT_EQ(rig.page->stripScroll(), centred);
            continue;
        }
        EXPECT_EQ(rig.page->categoryGroupWidth(), 2 * button) << "it starts at the next frame";
        rig.clock->advance(96ms);
        // Ease-out: ahead of an even pace, not there yet.
        const double group = rig.page->categoryGroupWidth();
        // At an even pace, 96 of 475 ms would have taken off about a fifth of a button. Easing out
        // has to be further along than that, so the group is narrower.
        EXPECT_LT(group, 2 * button - button * 96.0 / 475);
        EXPECT_GT(group, button);
        const double scroll = rig.page->stripScroll();
        // An even pace would be at 96 / 250, or 38 percent of the way.
        EXPECT_GT(scroll, centred * 96.0 / 250);
        EXPECT_LT(scroll, centred);
        // A half-shown category is drawn, and hit, only inside the group.
        const auto keys = rig.page->stripKeys();
        ASSERT_GE(keys.size(), 2u);
        EXPECT_EQ(keys[1], QStringLiteral("animals"));
        // Now 256 ms in, past the scroll's 250 but short of the group's 475. The two run side by
        // side, each with its own length.
        rig.clock->advance(160ms);
        EXPECT_EQ(rig.page->stripScroll(), centred);
        EXPECT_GT(rig.page->categoryGroupWidth(), button) << "the width takes longer";
        // 96 + 160 + 224 = 480 ms, just past the 475 of the group.
        rig.clock->advance(224ms);
        EXPECT_EQ(rig.page->categoryGroupWidth(), button);
        EXPECT_EQ(rig.page->stripKeys().front(), QStringLiteral("smileys"));
        EXPECT_EQ(rig.page->stripKeys()[1], QStringLiteral("pack:p0"));
        // Back to a category: the group widens again and the strip goes home.
        rig.page->scrollToSection(QStringLiteral("animals"));
        // One wait covers both ways back, as the longer of the two takes 475 ms.
        rig.clock->advance(480ms);
        EXPECT_EQ(rig.page->categoryGroupWidth(), 2 * button);
        EXPECT_EQ(rig.page->stripScroll(), 0);
    }
}

TEST(EmojiPagePacksTest, TheGridScrollsToASectionIn250MsUnlessChatMotionIsOff) {
    for (const bool motion : {true, false}) {
        SCOPED_TRACE(motion ? "chat motion on" : "chat motion off");
        panels::EmojiPacks state;
        for (int i = 0; i < 12; ++i)
            state.packs.push_back(emojiPack(QStringLiteral("p%1").arg(i), QStringLiteral("P%1").arg(i), {"😺"}));
        PacksRig rig(state, PowerSaving{true, true, motion});
        rig.take(CustomEmojiUse::all);
        QScrollBar* bar = rig.grid()->verticalScrollBar();
        ASSERT_EQ(bar->value(), 0);
        double offset = -1;
        for (const auto& [key, at] : rig.grid()->layout().offsets)
            if (key == QStringLiteral("pack:p3")) offset = at;
        ASSERT_GT(offset, 0);
        // The bar cannot go past its maximum, so a section near the end would stop short of its
        // own offset. The page scrolls in whole pixels, hence the int.
        const int target = int(std::min(offset, double(bar->maximum())));
        // Five one-row sections lie above this pack, 225 pixels of cells alone. A short way would
        // leave too little room between the even pace and the target for the checks below.
        ASSERT_GT(target, 100) << "far enough to see the grid move";
        rig.page->scrollToSection(QStringLiteral("pack:p3"));
        if (!motion) {
            EXPECT_EQ(bar->value(), target) << "a jump, at once";
            // Nothing may move afterwards either: a leftover animation would show up once the
            // clock runs.
            rig.clock->advance(300ms);
            EXPECT_EQ(bar->value(), target);
            EXPECT_EQ(rig.page->currentSection(), QStringLiteral("pack:p3"));
            continue;
        }
        EXPECT_EQ(bar->value(), 0) << "it starts at the next frame";
        rig.clock->advance(96ms);
        // Ease-out: ahead of an even pace, not there yet.
        EXPECT_GT(bar->value(), target * 96.0 / 250);
        EXPECT_LT(bar->value(), target);
        // 96 + 160 = 256 ms, just past the 250 of the scroll.
        rig.clock->advance(160ms);
        EXPECT_EQ(bar->value(), target);
        EXPECT_EQ(rig.page->currentSection(), QStringLiteral("pack:p3"));
    }
}

// ---- the composer field

TEST(EmojiPresentationTest, ClustersAskingForEmojiPresentationTakeTheEmojiFont) {
    QTextDocument document;
    EmojiPresentation presentation(&document);
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> clusters;
    };
    // Each pair is a start and a length in UTF-16 units, as QString counts. In the first emoji
    // case the heart, its selector and the joiner take one unit each and the fire two, so the
    // cluster starts at 1 and is 5 long. In the next, the heart takes 2 and " and " 5, so the
    // joined eye starts at 7.
    const std::vector<Case> cases = {
        {"plain text", {}},
        {"a❤️‍🔥b", {{1, 5}}},
        {"❤️ and 👁️‍🗨️", {{0, 2}, {7, 7}}},
        {"❤ without selector", {}},
        {"1️⃣", {{0, 3}}},
        {"x\xEF\xB8\x8F", {}},  // a selector after a letter the emoji font lacks
    };
    for (const Case& c : cases) EXPECT_EQ(presentation.clustersOf(u8(c.text)), c.clusters) << c.text;
}

// The fonts and glyph count of the runs drawing text[from, from + length).
std::pair<QStringList, int> drawnBy(QTextEdit& field, int from, int length) {
    // Asking for the size makes the document lay itself out; before that, the block may have no
    // lines to read.
    field.document()->documentLayout()->documentSize();
    QTextLayout* layout = field.document()->firstBlock().layout();
    QStringList fonts;
    int glyphs = 0;
    // lineAt(0) needs a line to exist. Only the first line of the first block is read, so the text
    // under test has to fit in one line.
    if (layout->lineCount() == 0) return {fonts, glyphs};
    // A run holds glyphs of a single font, so text split between fonts gives more than one entry
    // in the list.
    for (const QGlyphRun& run : layout->lineAt(0).glyphRuns(from, length)) {
        fonts << run.rawFont().familyName();
        glyphs += int(run.glyphIndexes().size());
    }
    return {fonts, glyphs};
}

TEST(EmojiPresentationTest, TheFieldDrawsAJoinedEmojiAsOneGlyphAndSendsItAsTyped) {
    const QString typed = u8("a❤️‍🔥b");
    // A field of its own: the selector cuts the emoji apart.
    QTextEdit plain;
    plain.resize(400, 80);
    plain.show();
    plain.textCursor().insertText(typed);
    QApplication::processEvents();
    // Start 1 and length 5 are the emoji between the two letters, the same cluster as in the test
    // above.
    const auto [plainFonts, plainGlyphs] = drawnBy(plain, 1, 5);
    // Shows that the split happens in an ordinary field with the fonts at hand; without it, the
    // checks on the composer's field would prove nothing.
    EXPECT_GT(plainFonts.size(), 1) << "Qt splits it: " << plainFonts.join(QLatin1Char(',')).toStdString();

    NotBuiltChatService service;
    ComposerBar bar(composerGroupsOf(test::borrowed(service)), {}, nullptr, QStringLiteral("!c:hs"));
    bar.resize(400, 80);
    bar.show();
    auto* field = bar.findChild<QTextEdit*>(QStringLiteral("message-field"));
    ASSERT_NE(field, nullptr);
    field->textCursor().insertText(typed);
    QApplication::processEvents();
    const auto [fonts, glyphs] = drawnBy(*field, 1, 5);
    // Comparing the whole list also fixes the number of runs: one entry means that no part of the
    // emoji was drawn apart, even in the same font.
    EXPECT_EQ(fonts, QStringList{QStringLiteral("Noto Color Emoji")});
    EXPECT_EQ(glyphs, 1) << "heart on fire as one picture";
    // The emoji font may only change how the text is drawn. Neither the text the bar gives nor the
    // field's own may lose or gain a character.
    EXPECT_EQ(bar.text(), typed) << "the selector stays where it was typed";
    EXPECT_EQ(field->toPlainText(), typed);
}

} // namespace
} // namespace tolm::test::emoji_page_packs_cases
