/*
 * Checks that selectorsAfterJoins moves the variation selector of a joined emoji behind the join
 * while the text keeps its length. The first test compares plain strings; the second lays the
 * result out and counts glyphs of the emoji font, so it needs the app's fonts and is skipped
 * without them.
 */
#include "widgets/emoji_selectors.h"

#include "widgets/theme/theme_text.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace tolm::emoji_selectors_test_cases {

// U+FE0F asks for the emoji form of the character before it; U+200D, the zero width joiner, fuses
// its neighbours into one emoji.
const QChar kSel(0xFE0F);
const QChar kZwj(0x200D);

// Only a selector directly before a joiner moves, and it goes behind the emoji that follows:
// heart, selector, joiner, fire becomes heart, joiner, fire, selector. With a selector on both
// parts, both end up side by side at the end.
TEST(SelectorsAfterJoinsTest, MovesOnlyTheSelectorsOfJoinedEmoji) {
    const QString heart = QStringLiteral("❤");
    const QString fire = QStringLiteral("🔥");
    const QString eye = QStringLiteral("👁");
    const QString bubble = QStringLiteral("🗨");
    struct Case {
        const char* name;
        QString text;
        QString drawn;
    };
    const std::vector<Case> cases = {
        {"heart on fire", heart + kSel + kZwj + fire, heart + kZwj + fire + kSel},
        {"in a sentence", QStringLiteral("горит ") + heart + kSel + kZwj + fire + QStringLiteral("!"),
         QStringLiteral("горит ") + heart + kZwj + fire + kSel + QStringLiteral("!")},
        {"two selectors", eye + kSel + kZwj + bubble + kSel, eye + kZwj + bubble + kSel + kSel},
        {"a lone heart keeps its selector", heart + kSel + QStringLiteral(" ok"), heart + kSel + QStringLiteral(" ok")},
        {"a join without selector", heart + kZwj + fire, heart + kZwj + fire},
        {"plain words", QStringLiteral("hello"), QStringLiteral("hello")},
        {"empty", QString(), QString()},
    };
    for (const auto& c : cases) {
        const QString drawn = selectorsAfterJoins(c.text);
        EXPECT_EQ(drawn, c.drawn) << c.name;
        EXPECT_EQ(drawn.size(), c.text.size()) << c.name << ": offsets stay";
    }
}

// The emoji font shapes the moved form as one glyph.
TEST(SelectorsAfterJoinsTest, TheJoinedEmojiIsDrawnAsOneGlyph) {
    if (!QFontDatabase::families().contains(QString::fromLatin1(kEmojiFamily)) ||
        !QFontDatabase::families().contains(QString::fromLatin1(kDesktopFamily)))
        GTEST_SKIP() << "the app's fonts are not installed";
    QFont font;
    font.setFamilies({QString::fromLatin1(kDesktopFamily), QString::fromLatin1(kEmojiFamily)});
    font.setPixelSize(15);
    // Only runs drawn in the emoji font are counted. If the sequence fell apart into its parts,
    // that font would give more than one glyph. The line is wide enough that nothing wraps.
    auto emojiGlyphs = [&](const QString& text) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine().setLineWidth(1000);
        layout.endLayout();
        qsizetype glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns())
            if (run.rawFont().familyName() == QString::fromLatin1(kEmojiFamily)) glyphs += run.glyphIndexes().size();
        return glyphs;
    };
    const QString heartOnFire = QStringLiteral("❤") + kSel + kZwj + QStringLiteral("🔥");
    const QString rainbow = QStringLiteral("🏳") + kSel + kZwj + QStringLiteral("🌈");
    EXPECT_EQ(emojiGlyphs(selectorsAfterJoins(heartOnFire)), 1);
    EXPECT_EQ(emojiGlyphs(selectorsAfterJoins(rainbow)), 1);
}

} // namespace tolm::emoji_selectors_test_cases
