/*
 * Checks that text is broken into no more lines than allowed and that the last one is shortened
 * with an ellipsis.
 */
#include "widgets/settings_kit/elided_lines.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

using namespace tolm;

namespace {

TEST(ElidedLinesTest, CutsTheLastAllowedLine) {
    const QFont font = Theme::light(false).text.rowTitle.font();
    // Empty text gives one empty line, not an empty list.
    EXPECT_EQ(elidedLines(QString(), font, 100, 3), QStringList{QString()});
    EXPECT_EQ(elidedLines(QStringLiteral("short"), font, 300, 3), QStringList{QStringLiteral("short")});
    const QStringList two = elidedLines(QStringLiteral("one two three four five six seven eight nine ten"), font, 80, 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_TRUE(two[1].endsWith(QChar(0x2026)));
    // The width limit counts the ellipsis too.
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(two[1]), 80);
}

} // namespace
