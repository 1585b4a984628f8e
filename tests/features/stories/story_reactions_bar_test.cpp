// The reaction strip of stories: what it offers, what it marks, what a
// click picks.

#include "features/stories/story_reactions_bar.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// Takes UTF-32 so that a test can spell an emoji code point by code point, joiners and variation
// selectors included. Code points above U+FFFF become surrogate pairs in the QString.
QString ucs(std::u32string_view s) { return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size())); }

// The recent ones move to the front and are left out of the fixed part, so the size grows only by
// entries the list lacks: fire and unicorn keep it at 73, the lemon makes it 74. In the second row
// fixed[3] is missing from the start because it is one of the two moved ahead.
TEST(StoryReactionChoices, RecentOnesFirstThenTheFixedListEachOnce) {
    const auto fixed = storyBuiltInReactions();
    ASSERT_EQ(fixed.size(), 73u);
    EXPECT_EQ(fixed.front(), ucs(U"\U0001F44D"));
    EXPECT_EQ(fixed.back(), ucs(U"\U0001F621"));
    // The entries of more than one code point, exactly.
    EXPECT_EQ(fixed[2], ucs(U"\u2764\uFE0F"));
    // Strings are compared unit by unit, so a joiner or selector too many or too few makes a
    // different entry, even where both would look alike on screen.
    EXPECT_EQ(fixed[24], ucs(U"\u2764\uFE0F\u200D\U0001F525"));
    EXPECT_EQ(fixed[44], ucs(U"\U0001F468\u200D\U0001F4BB"));
    // The sign after the joiner has no U+FE0F behind it, and neither does the one in entry 71.
    EXPECT_EQ(fixed[69], ucs(U"\U0001F937\u200D\u2642"));
    EXPECT_EQ(fixed[71], ucs(U"\U0001F937\u200D\u2640"));
    EXPECT_EQ(fixed[18], ucs(U"\U0001F54A"));  // no variation selector
    EXPECT_EQ(fixed[51], ucs(U"\u270D"));
    EXPECT_EQ(fixed[56], ucs(U"\u2603"));

    const QString fire = ucs(U"\U0001F525");
    const QString unicorn = ucs(U"\U0001F984");
    const QString lemon = ucs(U"\U0001F34B");
    const struct {
        const char* name;
        std::vector<QString> recent;
        std::size_t size;
        std::vector<QString> start;
    } cases[] = {
        {"none", {}, 73, {fixed[0], fixed[1], fixed[2]}},
        {"two of the list", {fire, unicorn}, 73, {fire, unicorn, fixed[0], fixed[1], fixed[2], fixed[4]}},
        {"one outside it", {lemon}, 74, {lemon, fixed[0]}},
        {"twice the same", {fire, fire}, 73, {fire, fixed[0]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto choices = storyReactionChoices(c.recent);
        EXPECT_EQ(choices.size(), c.size);
        // Guards the iterator arithmetic below, which must not run past the end of choices.
        ASSERT_GE(choices.size(), c.start.size());
        EXPECT_EQ(std::vector<QString>(choices.begin(), choices.begin() + static_cast<long>(c.start.size())), c.start);
        // Fire is in the fixed list, so it must occur once in each row, whether it was recent,
        // given twice or not given at all.
        EXPECT_EQ(std::count(choices.begin(), choices.end(), fire), 1);
    }
}

// The mark needs the exact string of a choice. Entry 2 is the heart with U+FE0F, so the bare heart
// marks nothing, and a custom reaction has no emoji to look for.
TEST(StoryReactionsBar, MarksTheOwnEmojiOnlyWhenItIsAChoice) {
    const auto choices = storyReactionChoices({});
    const struct {
        const char* name;
        std::optional<StoryReaction> selected;
        std::optional<int> marked;
    } cases[] = {
        {"heart with selector", StoryReaction{ucs(U"\u2764\uFE0F"), std::nullopt}, 2},
        {"bare heart", StoryReaction{ucs(U"\u2764"), std::nullopt}, std::nullopt},
        {"custom", StoryReaction{std::nullopt, QStringLiteral("5")}, std::nullopt},
        {"none", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoryReactionsBar bar(choices, std::nullopt, c.selected);
        EXPECT_EQ(bar.marked(), c.marked);
    }
}

TEST(StoryReactionsBar, AHintSitsAboveTheStripAndAClickPicksTheEntryUnderIt) {
    StoryReactionsBar plain(storyReactionChoices({}), std::nullopt, std::nullopt);
    EXPECT_EQ(plain.heightFor(), 52);
    StoryReactionsBar bar(storyReactionChoices({}), QStringLiteral("Send reaction as a message"), std::nullopt);
    // The size decides where the strip lies and how far it can scroll, so it is set before any
    // rectangle is read or clicked.
    bar.resize(300, bar.heightFor());
    EXPECT_GT(bar.heightFor(), 52 + 8);
    EXPECT_DOUBLE_EQ(bar.stripRect().height(), 52);
    EXPECT_DOUBLE_EQ(bar.itemRect(0).left(), 4);
    // Entries are 44 wide and begin after a margin of 4, so entry i starts at 4 + 44 * i while
    // nothing is scrolled.
    EXPECT_DOUBLE_EQ(bar.itemRect(1).left(), 48);
    std::vector<QString> picked;
    bar.onPick = [&](const QString& e) { picked.push_back(e); };
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.itemRect(1).center().toPoint());
    // Scrolled sideways, the entries under the pointer follow.
    bar.scrollBy(44 * 10);
    // The middle of the first slot. With 440 scrolled away, x = 26 lies at 466 in the strip, and
    // (466 - 4) / 44 falls in entry 10.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(4 + 22, static_cast<int>(bar.stripRect().center().y())));
    // The hint line picks nothing.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(30, 2));
    EXPECT_EQ(picked, (std::vector<QString>{bar.choices()[1], bar.choices()[10]}));
    // The scroll stops at the end.
    bar.scrollBy(1e6);
    // The 73 entries and both margins make 73 * 44 + 8 = 3220. Less the visible 300 that leaves
    // 2920 as the furthest scroll.
    EXPECT_DOUBLE_EQ(bar.scroll(), 73 * 44 + 8 - 300);
}

} // namespace
} // namespace tolm::test
