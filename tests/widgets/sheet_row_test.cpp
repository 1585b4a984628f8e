/*
 * Checks the height rule and the text placement of a sheet row button by looking at the widget
 * itself and at its pixels. The pixel check renders a row into a transparent image, scans that
 * image for the first and last inked column, and compares the two with the inset in the look that
 * built the row. Colour is judged in the same scan, against the danger colour of the theme in
 * force for that row.
 */
#include "widgets/panels.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace sheet_row_test {
namespace {

using tolm::SheetRowButton;
using tolm::SheetRowLook;
using tolm::Theme;

// Both columns stay -1 when nothing was drawn, so left must be checked before either one is
// trusted.
struct Ink {
    int left = -1;   // first column with a text pixel
    int right = -1;  // last column with a text pixel
    bool danger = false;
};

// Renders the row over a known background and finds where its text is.
Ink inkOf(const QString& text, SheetRowLook look, int width) {
    SheetRowButton row(text, look, nullptr);
    row.resize(width, 48);
    QImage image(row.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    row.render(&image, {}, {}, QWidget::DrawChildren);  // no window background
    const QColor danger = Theme::of(&row).colors.danger;
    Ink ink;
    // Columns run in the outer loop, left to right: the first inked pixel fixes left, and the last
    // one met leaves its column in right.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 0) continue;
            if (ink.left < 0) ink.left = x;
            ink.right = x;
            const int off = std::abs(c.red() - danger.red()) + std::abs(c.green() - danger.green()) +
                            std::abs(c.blue() - danger.blue());
            // Only nearly opaque pixels count, since the faint edge pixels of smoothed glyphs are
            // a poor guide to the text colour. The 30 is the summed difference over red, green and
            // blue.
            if (c.alpha() > 200 && off < 30) ink.danger = true;
        }
    return ink;
}

TEST(SheetRowTest, HeightRule) {
    const SheetRowButton fixed(QStringLiteral("a"), {.fixedHeight = true}, nullptr);
    EXPECT_EQ(fixed.minimumHeight(), 48);
    EXPECT_EQ(fixed.maximumHeight(), 48);
    const SheetRowButton grows(QStringLiteral("a"), {}, nullptr);
    EXPECT_EQ(grows.minimumHeight(), 48);
    EXPECT_GT(grows.maximumHeight(), 48);
}

TEST(SheetRowTest, TextStaysInsideItsInsetsAndTakesItsColour) {
    const QString longText(200, QLatin1Char('W'));
    struct Case {
        const char* name;
        QString text;
        SheetRowLook look;
        bool reachesRightInset;  // the text runs on to the box's end
        bool danger;
    };
    const Case cases[] = {
        {"mute, elided", longText, {.inset = 16, .fixedHeight = true, .elide = true}, true, false},
        {"short at 24", QStringLiteral("Edit"), {}, false, false},
        {"destructive", QStringLiteral("Remove"), {.destructive = true}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = 320;
        const Ink ink = inkOf(c.text, c.look, width);
        // An assertion, because a row without ink would have right at -1 and pass the upper bound
        // below.
        ASSERT_GE(ink.left, 0);
        EXPECT_GE(ink.left, c.look.inset);
        // The 4 pixels leave room for the blank strip a glyph may have at its side.
        EXPECT_LT(ink.left, c.look.inset + 4);
        EXPECT_LT(ink.right, width - c.look.inset);
        if (c.reachesRightInset) {
            // With width 320 and inset 16 the last ink must lie in columns 265 to 303. The slack
            // covers a glyph that no longer fitted.
            EXPECT_GT(ink.right, width - c.look.inset - 40);
        }
        EXPECT_EQ(ink.danger, c.danger);
    }
}

} // namespace
} // namespace sheet_row_test
