// Between the composer field and a draft: trimming, custom emoji placeholders
// turned into alt texts and back with every style offset moved, mentions kept
// only where they stand, and the chat list's draft line.

#include "data/draft_fields.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// U+E000 is in the Unicode private use area and takes one UTF-16 unit. The alt text "abcde" takes
// five, so each swap moves the offsets behind it by four.
const QChar kPlaceholder(0xE000);
const CustomEmoji kFive{QStringLiteral("mxc://hs.test/five"), QStringLiteral("abcde"), std::nullopt};

// Gives the same character for every emoji, so the expected field text does not depend on which
// emoji was placed.
QChar placeholderOf(const CustomEmoji&) { return kPlaceholder; }

TEST(DraftFields, TheFieldIsTrimmedAndItsStylesFollow) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(42);
    // Two leading spaces go, so the bold range 2 to 7 moves back to 0 to 5.
    const auto d = draftOfField({}, {}, QStringLiteral("$r"), {{StyleKind::bold, 2, 7, std::nullopt}},
                                QStringLiteral("  hello "), now);
    EXPECT_EQ(d.text, QStringLiteral("hello"));
    EXPECT_EQ(d.styles, (StyleRanges{{StyleKind::bold, 0, 5, std::nullopt}}));
    EXPECT_EQ(d.replyTo, QStringLiteral("$r"));
    EXPECT_EQ(d.time, now);
}

TEST(DraftFields, CustomEmojiBecomeAltTextsAndComeBack) {
    const QString field = QStringLiteral("x") + kPlaceholder + QStringLiteral("y");
    // The italic range covers the "y" at 2 to 3. The placeholder before it grows by four units, so
    // the range has to end up at 6 to 7.
    const auto d = draftOfField({{kPlaceholder, kFive}}, {}, std::nullopt,
                                {{StyleKind::italic, 2, 3, std::nullopt}, {StyleKind::bold, 0, 3, std::nullopt}}, field, {});
    EXPECT_EQ(d.text, QStringLiteral("xabcdey"));
    ASSERT_EQ(d.emoji.size(), 1u);
    EXPECT_EQ(d.emoji[0].offset, 1);
    EXPECT_EQ(d.emoji[0].length, 5);
    EXPECT_TRUE(std::find(d.styles.begin(), d.styles.end(), StyleRange{StyleKind::italic, 6, 7, std::nullopt}) != d.styles.end());

    ChatDraft stored = d;
    // The way back, with the alt text at 1 to 6: offset 3 lies inside it and becomes 1, and the
    // end 7 lies behind it and becomes 7 - 4 = 3.
    stored.styles = {{StyleKind::bold, 0, 7, std::nullopt}, {StyleKind::mono, 3, 7, std::nullopt}};
    const auto back = fieldOf(stored, placeholderOf);
    EXPECT_EQ(back.text, field);
    EXPECT_EQ(back.styles, (StyleRanges{{StyleKind::bold, 0, 3, std::nullopt}, {StyleKind::mono, 1, 3, std::nullopt}}))
        << "an offset inside the alt text lands on the placeholder";
}

TEST(DraftFields, EmojiThatNoLongerStandOrOverlapAreSkipped) {
    auto at = [](int offset, int length) {
        DraftEmoji e;
        e.offset = offset;
        e.length = length;
        e.emoji = kFive;
        return e;
    };
    struct Case {
        const char* name;
        QString text;
        std::vector<DraftEmoji> emoji;
        QString field;
    };
    const QString p(kPlaceholder);
    // An emoji is replaced only where its alt text still stands. In the first case the five units
    // from 1 read "zabcd", so the text stays. In the overlap case the range from 3 collides with
    // the one ending at 5, while the one starting at 5 only touches it and counts.
    const std::vector<Case> cases = {
        {"moved text", QStringLiteral("zzabcde"), {at(1, 5)}, QStringLiteral("zzabcde")},
        {"overlap keeps the first", QStringLiteral("abcdeabcde"), {at(0, 5), at(3, 5), at(5, 5)}, p + p},
        {"past the end", QStringLiteral("abc"), {at(1, 5)}, QStringLiteral("abc")},
        {"no length", QStringLiteral("abcde"), {at(0, 0)}, QStringLiteral("abcde")},
    };
    for (const auto& c : cases) {
        ChatDraft d(c.text);
        d.emoji = c.emoji;
        EXPECT_EQ(fieldOf(d, placeholderOf).text, c.field) << c.name;
    }
}

TEST(DraftFields, OnlyMentionsThatStandAreKeptOnce) {
    const Mention anna{QStringLiteral("@anna"), QStringLiteral("@anna:hs")};
    const Mention bob{QStringLiteral("Bob"), QStringLiteral("@bob:hs")};
    const Mention eve{QStringLiteral("@eve"), QStringLiteral("@eve:hs")};
    // "Bob" occurs only as the start of "Bobby", so a mention must end at a word boundary too.
    // "@anna" stands twice and is listed once.
    const auto d = draftOfField({}, {eve, bob, anna}, std::nullopt, {}, QStringLiteral("@anna and @anna, Bobby"), {});
    EXPECT_EQ(d.mentions, (std::vector<Mention>{anna}));
}

TEST(DraftFields, ThePreviewLine) {
    struct Case {
        const char* name;
        QString text;
        QString line;
    };
    // A run of spaces and line breaks becomes one space. The last case uses a letter that takes
    // two bytes in UTF-8, so the cut at 150 has to count characters, and no ellipsis is added.
    const std::vector<Case> cases = {
        {"line breaks fold", QStringLiteral("one \n\n  two"), QStringLiteral("one two")},
        {"crlf", QStringLiteral("a\r\nb"), QStringLiteral("a b")},
        {"trimmed", QStringLiteral("\n x \n"), QStringLiteral("x")},
        {"cut at 150", QString(160, QChar(0x0436)), QString(150, QChar(0x0436))},
    };
    for (const auto& c : cases) EXPECT_EQ(draftPreview(ChatDraft(c.text)), c.line) << c.name;
}

} // namespace
} // namespace tolm::test
