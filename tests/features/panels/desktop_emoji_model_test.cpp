/*
 * Checks the arithmetic and lookups behind the desktop emoji panel with plain function calls: no
 * widget is made and no event loop runs. The tests go from merging catalog sections, through the
 * grid measured from a width and the offsets built on that grid, to search, queries and the footer
 * strip. Many cases are tables of hand-worked numbers, so a changed metric shows up here as a
 * changed figure. A small catalog, built anew on each call, feeds the section and search tests.
 */
#include "features/panels/desktop_emoji_footer.h"
#include "features/panels/desktop_emoji_model.h"
#include "features/panels/emoji_search_row.h"
#include "widgets/theme/panels_metrics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::desktop_emoji_model_rig {

using namespace tolm::panels;

// The order is part of the fixture: flags stand between symbols and animals, so merging them has
// to close a gap as well as move an entry. The thumb carries two toned variants for the search by
// tone.
EmojiCatalog smallCatalog() {
    EmojiCatalog c;
    c.categories = {
        {QStringLiteral("smileys"),
         {{QStringLiteral("😀"), {}}, {QStringLiteral("😃"), {}}, {QStringLiteral("👍"), {QStringLiteral("👍🏻"), QStringLiteral("👍🏿")}}}},
        {QStringLiteral("symbols"), {{QStringLiteral("❤️"), {}}}},
        {QStringLiteral("flags"), {{QStringLiteral("🇫🇷"), {}}}},
        {QStringLiteral("animals"), {{QStringLiteral("🐶"), {}}, {QStringLiteral("🐱"), {}}}},
    };
    c.keywords.insert(QStringLiteral("😀"), {QStringLiteral("grinning"), QStringLiteral("face")});
    c.keywords.insert(QStringLiteral("😃"), {QStringLiteral("grin"), QStringLiteral("smile")});
    c.keywords.insert(QStringLiteral("👍"), {QStringLiteral("thumbs"), QStringLiteral("up")});
    c.keywords.insert(QStringLiteral("❤️"), {QStringLiteral("heart")});
    c.keywords.insert(QStringLiteral("🐶"), {QStringLiteral("dog"), QStringLiteral("face")});
    c.keywords.insert(QStringLiteral("🐱"), {QStringLiteral("cat"), QStringLiteral("face")});
    return c;
}

// Four catalog sections come out as three: the flag goes to the end of symbols, the flags section
// disappears, and animals moves up to index 2.
TEST(DesktopEmojiModelTest, SectionsCloseSymbolsWithFlags) {
    const QList<EmojiCategory> sections = desktopEmojiSections(smallCatalog().categories);
    QStringList ids;
    for (const EmojiCategory& s : sections) ids << s.id;
    EXPECT_EQ(ids, QStringList({"smileys", "symbols", "animals"}));
    ASSERT_EQ(sections[1].entries.size(), 2);
    EXPECT_EQ(sections[1].entries.back().emoji, QStringLiteral("🇫🇷"));
}

TEST(DesktopEmojiModelTest, GridGeometry) {
    struct Case {
        double width;
        DesktopEmojiGrid grid;
    };
    // A grid here is {cell, columns, left}. The width gives up 12 before it is divided: 345 - 12 =
    // 333 holds 9 cells of 37 exactly, while 392 - 12 = 380 holds 10 and stretches them to 38. A
    // width too small for one cell, zero included, still gives one column.
    const Case cases[] = {
        {345, {37, 9, 8}},   // the Part's example
        {392, {38, 10, 8}},  // 380 / 37 = 10 columns of 38
        {300, {41, 7, 8}},   // 288 / 7 = 41 (287), 1 left over
        {48, {37, 1, 8}},    // below 49: one column of 37
        {0, {37, 1, 8}},
    };
    for (const Case& c : cases) EXPECT_EQ(desktopEmojiGrid(c.width), c.grid) << c.width;
    EXPECT_EQ(desktopEmojiGrid(345).row(), 35);
}

// Under the interface scale the columns are counted in app pixels and the
// measures come back in window pixels, never wider than the width.
TEST(DesktopEmojiModelTest, TheGridAtAScale) {
    struct Case {
        double k;
        int columns;
        int search;
        int heading;
        int gap;
    };
    // The expected measures are the unscaled 49, 33 and 2 times k, rounded: at 1.5 these are 73.5
    // to 74, 49.5 to 50 and 3; at 1.25 the gap of 2.5 becomes 3.
    const Case cases[] = {
        {1.0, 9, 49, 33, 2},
        {1.25, 7, 61, 41, 3},  // 345 / 1.25 = 276: 264 / 37 = 7 columns
        {1.5, 5, 74, 50, 3},   // 230: 218 / 37 = 5 columns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        const DesktopEmojiGrid grid = desktopEmojiGrid(345, c.k);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_GE(grid.cell, int(std::floor(kPanelsMetrics.desktopEmoji.cellLeast * c.k)));
        EXPECT_LE(grid.left + grid.columns * grid.cell, 345);
        EXPECT_GE(grid.left, int(std::floor(kPanelsMetrics.desktopEmoji.gridStart * c.k)));
        EXPECT_EQ(grid.search, c.search);
        EXPECT_EQ(grid.heading, c.heading);
        EXPECT_EQ(grid.row(), grid.cell - c.gap);
        // The section offsets take the scaled search row and headings.
        const auto offsets = desktopEmojiOffsets(0, {{"smileys", 1}, {"animals", 1}}, grid);
        EXPECT_EQ(offsets[1].second, c.search);
        EXPECT_EQ(offsets[2].second, c.search + grid.row() + c.heading);
    }
    EXPECT_EQ(desktopEmojiGrid(345, 1), desktopEmojiGrid(345));
}

TEST(DesktopEmojiModelTest, SectionOffsetsAreArithmetic) {
    const DesktopEmojiGrid grid = desktopEmojiGrid(345);  // 9 columns, rows of 35
    // Worked through: 10 recent emoji take two rows of 35 and the search row adds 49, so smileys
    // start at 119. Twenty smileys take three rows and a heading of 33, which puts animals at 257;
    // nine fill exactly one row, so the pack starts at 325.
    const auto offsets = desktopEmojiOffsets(10, {{"smileys", 20}, {"animals", 9}, {"pack:cats", 1}}, grid);
    // One entry more than the sections passed in: "recent" opens the list at 0, so the section at
    // index i is found at i + 1.
    ASSERT_EQ(offsets.size(), 4u);
    EXPECT_EQ(offsets[0], std::make_pair(QStringLiteral("recent"), 0.0));
    const int row = grid.row();
    const int search = kPanelsMetrics.desktopEmoji.searchHeight;
    const int heading = kPanelsMetrics.desktopEmoji.headingHeight;
    EXPECT_EQ(offsets[1].second, 2 * row + search);                        // two recent rows and the search row
    EXPECT_EQ(offsets[2].second, 2 * row + search + 3 * row + heading);   // smileys: three rows and a heading
    EXPECT_EQ(offsets[3].second, offsets[2].second + row + heading);
    // No recent emoji: the first section starts under the search row.
    EXPECT_EQ(desktopEmojiOffsets(0, {{"smileys", 1}}, grid)[1].second, search);
}

TEST(DesktopEmojiModelTest, SearchOrderAndLimits) {
    const auto data = DesktopEmojiData::of(smallCatalog());
    auto texts = [](const std::vector<EmojiResult>& results) {
        QStringList out;
        for (const EmojiResult& r : results) out << (r.entry ? r.entry->emoji : QStringLiteral("custom:") + r.custom->id);
        return out;
    };
    struct Case {
        const char* name;
        QStringList words;
        QStringList expected;
    };
    // A word matches the start of a keyword once it is trimmed and lower-cased: "  GRIN " finds
    // "grinning" and "grin". Matches of a word come in catalog order, while a group's emoticons
    // keep their own order and drop repeats.
    const Case cases[] = {
        {"a word prefix, in catalog order", {"face"}, {"😀", "🐶", "🐱"}},
        {"upper case and spaces are the same word", {"  GRIN "}, {"😀", "😃"}},
        {"an emoji word finds its entry, toned or not", {"👍🏿"}, {"👍"}},
        {"a heart without its selector", {"❤"}, {"❤️"}},
        {"group emoticons in their order, each once", {"🐱", "😀", "🐱"}, {"🐱", "😀"}},
        {"nothing matches", {"zebra"}, {}},
        {"a blank word adds nothing", {"  "}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(desktopEmojiSearch(*data, false, {}, c.words, {})), c.expected) << c.name;

    // More than 32 matches: exactly 32 emoji, then the matching custom emoji.
    EmojiCatalog big;
    EmojiCategory all{QStringLiteral("smileys"), {}};
    for (int i = 0; i < 40; ++i) {
        const QString e = QString::fromUcs4(std::u32string(1, char32_t(0x1F600 + i)).data(), 1);
        all.entries.append({e, {}});
        big.keywords.insert(e, {QStringLiteral("face")});
    }
    big.categories = {all};
    StickerPack pack;
    pack.name = QStringLiteral("p");
    Sticker match;
    match.id = QStringLiteral("m");
    match.mxc = QStringLiteral("mxc://hs/m");
    match.emoji = QString::fromUcs4(std::u32string(1, char32_t(0x1F600)).data(), 1);
    match.pack = QStringLiteral("p");
    Sticker other = match;
    other.id = QStringLiteral("o");
    // The dog is not in this catalog, so nothing links it to "face" and this sticker must stay
    // out.
    other.emoji = QStringLiteral("🐶");
    pack.stickers = {match, other, match};  // the same one twice is taken once
    const auto found = desktopEmojiSearch(*DesktopEmojiData::of(big), true, {pack}, {"face"}, {});
    // 32 emoji and 1 custom: the limit cuts the catalog part from 40, and the custom match follows
    // it at index 32.
    ASSERT_EQ(found.size(), 33u);
    EXPECT_TRUE(found[31].entry);
    ASSERT_TRUE(found[32].custom);
    EXPECT_EQ(found[32].custom->id, QStringLiteral("m"));
    // Without custom emoji the chat gets none.
    EXPECT_EQ(desktopEmojiSearch(*DesktopEmojiData::of(big), false, {pack}, {"face"}, {}).size(), 32u);
}

// Strips spaces, skin tones and both variation selectors, so texts that differ in these alone
// compare equal. The result is a form for comparing: the heart comes back without the selector its
// catalog entry has.
TEST(DesktopEmojiModelTest, EmojiOriginalDropsSelectorsAndTones) {
    EXPECT_EQ(emojiOriginal(QStringLiteral("👍🏽")), QStringLiteral("👍"));
    EXPECT_EQ(emojiOriginal(QStringLiteral(" ❤️ ")), QStringLiteral("❤"));
    EXPECT_EQ(emojiOriginal(QStringLiteral("☺︎")), QStringLiteral("☺"));
}

TEST(EmojiSearchTest, QueriesAndTheGroupStrip) {
    struct Case {
        const char* text;
        QStringList words;
    };
    // Typed text is trimmed but not split: "red heart" stays one word, and blank text gives an
    // empty query instead of one with a blank word in it.
    const Case cases[] = {{"", {}}, {"   ", {}}, {"  cat ", {"cat"}}, {"red heart", {"red heart"}}};
    for (const Case& c : cases) {
        EXPECT_EQ(EmojiQuery::text(c.text).words, c.words) << c.text;
        EXPECT_EQ(EmojiQuery::text(c.text).isEmpty(), c.words.isEmpty()) << c.text;
    }
    const panels::EmojiGroup group{QStringLiteral("7"), std::nullopt, {QStringLiteral("👋"), QStringLiteral("🤝")}, {}};
    EXPECT_EQ(EmojiQuery::ofGroup(group), EmojiQuery::ofGroup(panels::EmojiGroup(group))) << "built apart, still equal";
    EXPECT_EQ(EmojiQuery::ofGroup(group).words, QStringList(group.emoticons.begin(), group.emoticons.end()));
    EXPECT_NE(EmojiQuery::ofGroup(group), EmojiQuery::text(QStringLiteral("👋")));

    // The strip rests with its first icon no further right than 136, or right-aligned when narrow.
    const std::tuple<double, double, double, double> clamps[] = {
        {300, 90, 300, 210},   // few groups: right-aligned, and that is the only place
        {300, 90, 0, 210},
        {300, 600, 300, 136},  // many: rests at 136
        {300, 600, -1000, -300},
        {300, 600, 0, 0},
    };
    // A case is {width, strip width, wanted left, expected}. The strip of 600 can move between 300
    // - 600 = -300 and 136; the one of 90 has 300 - 90 = 210 as its single place, whatever is
    // asked.
    for (auto [w, s, left, expected] : clamps) EXPECT_EQ(clampGroupsLeft(w, s, left), expected) << s << " " << left;
}

TEST(DesktopEmojiFooterTest, WidthsAndScroll) {
    // The group's room in a footer of 345 with 3, 4 and 5+ packs.
    const std::pair<int, double> groups[] = {{5, 210}, {6, 195}, {7, 165}, {9, 165}};
    // The figures agree with buttons of 30: six leave 345 - 5 × 30 = 195 and seven leave 165. Five
    // would leave 225 but stop at 210, and nine would leave 105 but keep 165.
    for (auto [n, g] : groups) EXPECT_EQ(footerSubiconsWidth(n, 345), g) << n;
    // No packs: eight buttons share the width.
    const FooterLayout plain = desktopEmojiFooterLayout(345, QStringLiteral("food"), {}, 0);
    ASSERT_EQ(plain.ids.size(), 8u);
    for (double w : plain.widths) EXPECT_DOUBLE_EQ(w, (345 - 6) / 8.0);
    EXPECT_EQ(plain.current, 3);
    // With packs the sections share "all", widened by the expansion.
    std::vector<StickerPack> packs(3);
    for (int i = 0; i < 3; ++i) packs[std::size_t(i)].name = QString::number(i);
    const FooterLayout widened = desktopEmojiFooterLayout(345, QStringLiteral("food"), packs, 1);
    EXPECT_EQ(widened.ids, (std::vector<QString>{"recent", "all", "pack:0", "pack:1", "pack:2"}));
    EXPECT_EQ(widened.current, 1);
    EXPECT_DOUBLE_EQ(widened.widths[1], 210);
    EXPECT_DOUBLE_EQ(desktopEmojiFooterLayout(345, QStringLiteral("food"), packs, 0).widths[1], 30);
    EXPECT_FALSE(desktopEmojiFooterLayout(345, std::nullopt, packs, 0).current) << "a search marks nothing";
    // Centring a button, kept within the strip.
    EXPECT_DOUBLE_EQ(footerScrollFor(345, 0, 500, 30), 0);
    // The strip and its padding of 6 can scroll by 500 + 6 - 345 = 161 at the furthest. Centring
    // the button at 400 would ask for 245.5 and is held there.
    EXPECT_DOUBLE_EQ(footerScrollFor(345, 400, 500, 30), 161);  // the end of the strip
    // The 500 in the expected value is twice the button's left of 250, not the strip's width: the
    // button's middle, 250 + 3 + 15 = 268, less half the view, 172.5, gives 95.5.
    EXPECT_DOUBLE_EQ(footerScrollFor(345, 250, 500, 30), (500 + 6 + 30 - 345) / 2.0);
}

} // namespace tolm::desktop_emoji_model_rig
