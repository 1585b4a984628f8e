/*
 * Checks the icon table from both ends: a Glyph's enum value doubles as its code point in the icon
 * font, and its name can be looked up as text, with or without a style suffix. The early tests
 * hold names, code points and font file to one another; the later ones paint glyphs into images
 * and count pixels by position or colour. The button tests change the theme on a ThemeScope and
 * grab the button again, so a button has to pick up the new colour or scale without being told
 * directly.
 */
#include "widgets/glyphs.h"

#include "data/folder_texts.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace tolm {
namespace {

TEST(GlyphTable, NamesAndCodePointsAreUnique) {
    std::set<QString> names;
    std::set<char16_t> codes;
    for (Glyph g : allGlyphs()) {
        // insert().second is false for a value already in the set, so a duplicate fails here and
        // the message names the later of the two glyphs.
        EXPECT_TRUE(names.insert(glyphName(g)).second) << glyphName(g).toStdString();
        EXPECT_TRUE(codes.insert(static_cast<char16_t>(g)).second) << glyphName(g).toStdString();
    }
    // An empty or badly truncated table would pass the loop without a single check; this lower
    // bound catches that.
    EXPECT_GT(names.size(), 40u);
}

TEST(GlyphTable, EveryGlyphIsInTheIconFont) {
    // The remaining checks mean nothing without the file, so its absence ends the test with the
    // package to install.
    ASSERT_TRUE(QFileInfo::exists(iconFontPath())) << "install fonts-material-design-icons-iconfont";
    const QRawFont font(iconFontPath(), 24);
    ASSERT_TRUE(font.isValid());
    for (Glyph g : allGlyphs())
        EXPECT_TRUE(font.supportsCharacter(QChar(static_cast<char16_t>(g)))) << glyphName(g).toStdString();
}

TEST(GlyphTable, LooksUpNamesWithAndWithoutStyleSuffix) {
    struct Case {
        const char* name;
        std::optional<Glyph> glyph;
    };
    // A style suffix is dropped only to reach a known name: "group_outlined" gives group. When
    // "_outlined" stands alone, nothing is left to look up, and the result is the same nullopt as
    // for an unknown or empty name.
    const Case cases[] = {
        {"more_vert", Glyph::more_vert},
        {"group_outlined", Glyph::group},
        {"person_outline", Glyph::person_outline},  // "_outline" belongs to the name
        {"add_circle_outline", Glyph::add_circle_outline},
        {"camera_alt_outlined", Glyph::camera_alt},
        {"push_pin_rounded", Glyph::push_pin},
        {"delete", Glyph::delete_},
        {"no_such_icon", std::nullopt},
        {"_outlined", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(glyphNamed(QString::fromLatin1(c.name)), c.glyph) << c.name;
    // The round trip covers the whole table, including delete_, whose enumerator needs the
    // underscore because delete is a C++ keyword while its name is plain "delete".
    for (Glyph g : allGlyphs()) EXPECT_EQ(glyphNamed(glyphName(g)), g);
}

TEST(GlyphTable, IconFontLoadsUnderItsFamily) {
    EXPECT_EQ(iconFontFamily(), QStringLiteral("Material Icons"));
    const QFont font = glyphFont(24);
    EXPECT_EQ(font.pixelSize(), 24);
    EXPECT_TRUE(QFontMetricsF(font).inFont(QChar(static_cast<char16_t>(Glyph::close))));
}

// The icons are drawn from the file the app registers, whether or not any
// text was drawn before: the package's other copies of the family (its
// WOFF2, unpacked into memory) must not take its place.
TEST(GlyphTable, IconsAreDrawnFromTheRegisteredFontFile) {
    ASSERT_TRUE(QFileInfo::exists(iconFontPath()));
    // fromFont gives the font Qt really resolved for this request, which the family name alone
    // would not tell.
    const QRawFont drawn = QRawFont::fromFont(glyphFont(24));
    const QRawFont file(iconFontPath(), 24);
    ASSERT_TRUE(drawn.isValid() && file.isValid());
    // These TrueType tables hold the font header, the outlines and the index into the outlines.
    // Comparing their bytes tells two files of the same family apart.
    for (const char* table : {"head", "glyf", "loca"})
        EXPECT_EQ(drawn.fontTable(table), file.fontTable(table)) << table;
}

TEST(GlyphTable, PaintsInsideTheBoxInTheColourGiven) {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read, so the drawing is complete
        // by then.
        QPainter p(&image);
        paintGlyph(p, QRectF(12, 12, 24, 24), Glyph::check, QColor(Qt::red));
    }
    int inside = 0, outside = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const QRgb px = image.pixel(x, y);
            if (qAlpha(px) == 0) continue;
            // pixel() returns unpremultiplied colour, so a half covered edge pixel of a red glyph
            // still has no green in it.
            EXPECT_EQ(qGreen(px), 0);
            (x >= 11 && x <= 37 && y >= 11 && y <= 37 ? inside : outside)++;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

TEST(GlyphTable, ButtonShowsTheGlyphInTheIconFont) {
    QPushButton button;
    setButtonGlyph(&button, Glyph::calendar_today, 20);
    EXPECT_EQ(button.text(), glyphText(Glyph::calendar_today));
    EXPECT_EQ(button.font().family(), iconFontFamily());
    EXPECT_EQ(button.font().pixelSize(), 20);
}

TEST(GlyphTable, AGlyphButtonPaintsInTheColourOfTheThemeInForce) {
    // Compares the low 24 bits only, leaving alpha out. Antialiased pixels blended with the
    // background do not match, so the count is of fully coloured ones.
    auto count = [](const QImage& image, QRgb rgb) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF)) ++n;
        return n;
    };
    ThemeScope scope(Theme::light(true));
    // The colour is passed as a function of the theme, not as a value, so it can be worked out
    // again when the theme changes.
    auto* button = new GlyphButton(Glyph::more_vert, [](const Theme& t) { return t.colors.danger; }, &scope);
    button->resize(40, 40);
    EXPECT_EQ(button->text(), glyphText(Glyph::more_vert));
    EXPECT_GT(count(button->grab().toImage(), Theme::light(true).colors.danger.rgb()), 5);
    scope.setTheme(Theme::dark(true));
    EXPECT_GT(count(button->grab().toImage(), Theme::dark(true).colors.danger.rgb()), 5) << "follows the night theme";
    // With the text gone no pixel of the colour remains, which shows that the earlier counts came
    // from the glyph and not from the button's background.
    button->setText(QString());
    EXPECT_EQ(count(button->grab().toImage(), Theme::dark(true).colors.danger.rgb()), 0) << "a cleared face";
}

// A glyph button's size is app pixels: its glyph is drawn, and its font (so
// the size it asks for) set, at the interface scale, following a change of it.
TEST(GlyphTable, AGlyphButtonDrawsItsGlyphAtTheInterfaceScale) {
    // The rows and columns the glyph's ink spans.
    auto inkSpan = [](const QImage& image, QRgb rgb) {
        // top starts past the last row and bottom before the first, so the first match sets both.
        // With no match the result is minus the image height, which the check on at100 rejects.
        int top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return bottom - top + 1;
    };
    ThemeScope scope(Theme::light(true));
    auto* button = new GlyphButton(Glyph::more_vert, [](const Theme& t) { return t.colors.danger; }, &scope);
    button->resize(80, 80);
    const QRgb ink = Theme::light(true).colors.danger.rgb();
    const int at100 = inkSpan(button->grab().toImage(), ink);
    ASSERT_GT(at100, 8);
    // Each theme is scaled afresh from the light one, so factors do not multiply up. Ending at 1.0
    // shows the button also shrinks back.
    for (const double k : {1.25, 1.5, 1.0}) {
        SCOPED_TRACE(k);
        scope.setTheme(scaledTheme(Theme::light(true), k));
        // No size was passed, so the default of 24 applies: 30 pixels at 1.25 and 36 at 1.5.
        EXPECT_EQ(button->font().pixelSize(), int(std::lround(24 * k)));
        EXPECT_NEAR(inkSpan(button->grab().toImage(), ink), at100 * k, 2.0) << "the three dots span with the scale";
    }
    // Made under a scaled scope, it starts at that scale.
    ThemeScope scaled(scaledTheme(Theme::light(true), 1.5));
    // The size of 20 given here is scaled too: 20 * 1.5 = 30.
    GlyphButton inside(Glyph::arrow_back, nullptr, &scaled, 20);
    EXPECT_EQ(inside.font().pixelSize(), 30);
}

TEST(GlyphTable, EveryFolderKindNamesAGlyphOfTheTable) {
    // The looks carry their icon as a string, so a misspelt name would compile; the lookup catches
    // it here.
    for (FolderChatType t : kFolderChatTypes)
        EXPECT_TRUE(glyphNamed(chatTypeLook(t).icon)) << chatTypeLook(t).icon.toStdString();
    for (FolderExclusion x : kFolderExclusions)
        EXPECT_TRUE(glyphNamed(exclusionLook(x).icon)) << exclusionLook(x).icon.toStdString();
}

} // namespace
} // namespace tolm
