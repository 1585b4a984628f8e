/*
 * Pins the palette, text styles and lookup rules of the theme by comparing them with literal
 * tables. Expected values sit in static rows, and the tests walk those rows, reading each colour
 * or style by name from the dark and light themes in their phone and desktop forms. Further tests
 * check how two colour sets mix, compare and hash, how colour text is parsed, and which theme a
 * widget finds through its parents. A palette or style change therefore needs the matching row
 * here changed with it. The last part checks that the font families are installed.
 */
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <set>

using namespace tolm;

namespace {

// The top byte is read as alpha, so 0x14E6F7FF becomes a colour with alpha 20. The QColor
// constructor that takes the same number would drop that byte and make it opaque, and the
// translucent rows would no longer match.
QColor argb(unsigned v) { return QColor::fromRgba(v); }

// The four values are positional: dark before light, the phone pair before the desktop pair.
// Swapping two columns still compiles, and only the comparisons would show it.
struct NamedColor {
    const char* name;
    unsigned darkPhone, lightPhone, darkDesktop, lightDesktop;
};

// A sample from every area of the palette, in each of the four variants.
const NamedColor kNamedColors[] = {
    {"background", 0xFF1E2632, 0xFFFFFFFF, 0xFF1E2632, 0xFFFFFFFF},
    {"accent", 0xFF4A98E8, 0xFF229AF0, 0xFF4A98E8, 0xFF229AF0},
    {"splash", 0x14E6F7FF, 0x0F000000, 0x14E6F7FF, 0x0F000000},
    {"chatNameText", 0xFFEAEEF3, 0xFF1A1D21, 0xFFF5F5F5, 0xFF222222},
    {"chatPreviewText", 0xFF818A97, 0xFF75787A, 0xFF7F91A4, 0xFF999999},
    {"chatSenderText", 0xFFEAEEF3, 0xFF298ACF, 0xFF73B9F5, 0xFF168ACD},
    {"chatPreviewAccent", 0xFF818C96, 0xFF2E8CCF, 0xFF73B9F5, 0xFF168ACD},
    {"chatTimeText", 0xFF767E89, 0xFF848688, 0xFF8696A8, 0xFF999999},
    {"chatDraftLabel", 0xD9FC474A, 0xFFDD4B39, 0xD9FC474A, 0xFFDD4B39},
    {"fabShadow", 0x40000000, 0x40000000, 0x40000000, 0x40000000},
    {"wallpaperPattern", 0x1AFFFFFF, 0x131F2A38, 0x1AFFFFFF, 0x131F2A38},
    {"bubbleOutCheck", 0xFFFFFFFF, 0x70FFFFFF, 0xFFFFFFFF, 0x70FFFFFF},
    {"servicePill", 0x82354251, 0xF4FFFFFF, 0x82354251, 0xF4FFFFFF},
    {"onServicePill", 0xFFFFFFFF, 0xFF383838, 0xFFFFFFFF, 0xFF383838},
    {"toastBackground", 0xF22C3B4D, 0xEA272F38, 0xF22C3B4D, 0xEA272F38},
    {"iconSquareRimTop", 0x4DFFFFFF, 0x00000000, 0x4DFFFFFF, 0x00000000},
    {"instagramBadge", 0xFFE1306C, 0xFFE1306C, 0xFFE1306C, 0xFFE1306C},
    {"swipeMuted", 0xFF2E3E4B, 0xFF9FAAB3, 0xFF2E3E4B, 0xFF9FAAB3},
};

TEST(ThemeColorsTest, NamedColoursOfEachVariant) {
    for (const auto& row : kNamedColors) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name);
        // The bool picks the desktop form. byName returns an optional, so a name missing from the
        // palette fails the comparison instead of passing with some default colour.
        EXPECT_EQ(Theme::dark(false).colors.byName(name), argb(row.darkPhone));
        EXPECT_EQ(Theme::light(false).colors.byName(name), argb(row.lightPhone));
        EXPECT_EQ(Theme::dark(true).colors.byName(name), argb(row.darkDesktop));
        EXPECT_EQ(Theme::light(true).colors.byName(name), argb(row.lightDesktop));
    }
    // An unknown name gives an empty optional, which lets a caller tell a misspelt name from a
    // real colour.
    EXPECT_EQ(Theme::dark(false).colors.byName(QStringLiteral("noSuchColour")), std::nullopt);
}

TEST(ThemeColorsTest, HoldsEveryNamedColourOnce) {
    const auto names = ThemeColors::names();
    EXPECT_EQ(names.size(), ThemeColors::kColorCount);
    // A set drops repeats, so equal sizes mean that no name occurs twice.
    EXPECT_EQ(std::set<QString>(names.begin(), names.end()).size(), names.size());
    // The first and last names tie down the ends of the list, so adding a colour at either end
    // needs an edit here.
    EXPECT_EQ(names.front(), "background");
    EXPECT_EQ(names.back(), "swipeMuted");
}

TEST(ThemeColorsTest, DesktopSetsDifferOnlyInTheFiveChatListColours) {
    const std::set<QString> replaced{"chatNameText", "chatPreviewText", "chatSenderText", "chatPreviewAccent",
                                     "chatTimeText"};
    // Each brightness is checked on its own, since a desktop set replaces colours of the phone set
    // with the same brightness. For chatNameText that is 0xFFEAEEF3 against 0xFFF5F5F5 in dark,
    // and 0xFF1A1D21 against 0xFF222222 in light.
    for (bool dark : {false, true}) {
        const auto& phone = dark ? ThemeColors::darkPhone() : ThemeColors::lightPhone();
        const auto& desk = dark ? ThemeColors::darkDesktop() : ThemeColors::lightDesktop();
        std::set<QString> differing;
        for (const QString& name : ThemeColors::names()) {
            if (phone.byName(name) != desk.byName(name)) differing.insert(name);
        }
        // Comparing whole sets catches both directions: a sixth colour that differs, and one of
        // the five that has become equal to its phone value.
        EXPECT_EQ(differing, replaced);
        // The gradients are a list outside the named colours, so the loop above does not reach
        // them.
        EXPECT_EQ(phone.avatarGradients, desk.avatarGradients);
    }
    // Equal addresses show that the accessor returns one lasting object and not a fresh copy, so
    // references such as phone and desk above may be kept.
    EXPECT_EQ(&ThemeColors::lightDesktop(), &ThemeColors::lightDesktop());
}

TEST(ThemeColorsTest, ListsOfEachBrightness) {
    const auto& dark = ThemeColors::darkPhone();
    const auto& light = ThemeColors::lightPhone();
    // The lengths differ on purpose, 4 against 2: the mixing test below depends on these two lists
    // not pairing up.
    EXPECT_EQ(dark.bubbleOutGradient.size(), 4u);
    EXPECT_EQ(light.bubbleOutGradient.size(), 2u);
    EXPECT_EQ(dark.bubbleOutGradient.front(), dark.bubbleOutAccent);
    EXPECT_EQ(light.bubbleOutGradient.front(), light.bubbleOutAccent);
    EXPECT_EQ(dark.wallpaperColors, (std::vector{argb(0xFF0F161E), argb(0xFF182430), argb(0xFF111A23)}));
    // ASSERT ends the test here if the length is wrong, because the fixed slots up to 6 used below
    // would otherwise read past the end of the vector.
    ASSERT_EQ(dark.avatarGradients.size(), 7u);
    ASSERT_EQ(light.avatarGradients.size(), 7u);
    // Slots 2, 3, 4 and 6 are shared by both brightnesses and 0, 1 and 5 are not. Together the two
    // loops cover all seven slots, and the streamed slot number tells which one failed.
    for (std::size_t slot : {2u, 3u, 4u, 6u}) EXPECT_EQ(dark.avatarGradients[slot], light.avatarGradients[slot]) << slot;
    for (std::size_t slot : {0u, 1u, 5u}) EXPECT_NE(dark.avatarGradients[slot], light.avatarGradients[slot]) << slot;
    // Equal ends make this light gradient a flat fill.
    EXPECT_EQ(light.avatarGradients[5].top, light.avatarGradients[5].bottom);
    EXPECT_EQ(dark.nameColor(3), argb(0xFF7DD071));
    EXPECT_EQ(light.nameColor(3), argb(0xFF40A920));
    // Icon squares take their index modulo 7, never negative.
    EXPECT_EQ(dark.avatarGradient(9), dark.avatarGradients[2]);
    // In C++ -1 % 7 is -1, so a plain remainder would index before the first slot. The wrapped
    // result has to be 6.
    EXPECT_EQ(dark.avatarGradient(-1), dark.avatarGradients[6]);
}

TEST(ThemeColorsTest, LerpMixesColoursAndJumpsListsOfOtherLength) {
    const auto& dark = ThemeColors::darkPhone();
    const auto& light = ThemeColors::lightPhone();
    const ThemeColors quarter = dark.lerp(light, 0.25);
    // Lists of 4 and 2 colours cannot be mixed item by item, so the whole list is taken from one
    // side: still the dark one at 0.25, already the light one at exactly 0.5.
    EXPECT_EQ(quarter.bubbleOutGradient, dark.bubbleOutGradient);
    EXPECT_EQ(dark.lerp(light, 0.5).bubbleOutGradient, light.bubbleOutGradient);
    // Both sets have seven gradients, so these are mixed slot by slot like single colours.
    EXPECT_EQ(quarter.avatarGradients[0].top, lerpColor(dark.avatarGradients[0].top, light.avatarGradients[0].top, 0.25));
    // Slot 0 differs between dark and light, so this would fail if the mix simply returned its
    // starting colour.
    EXPECT_NE(quarter.avatarGradients[0].top, dark.avatarGradients[0].top);
    EXPECT_EQ(quarter.background, lerpColor(dark.background, light.background, 0.25));
    // At 0 the result equals the starting set as a whole, lists included.
    EXPECT_EQ(dark.lerp(light, 0), dark);
    EXPECT_EQ(dark.lerp(light, 1).background, light.background);
}

TEST(ThemeColorsTest, EqualSetsHashAlike) {
    ThemeColors copy = ThemeColors::darkDesktop();
    // The rebuilt vector has the same colours in storage of its own, so the two checks below hold
    // only if equality and hash go by content.
    copy.nameColors = std::vector<QColor>(copy.nameColors.begin(), copy.nameColors.end());
    EXPECT_EQ(copy, ThemeColors::darkDesktop());
    EXPECT_EQ(qHash(copy), qHash(ThemeColors::darkDesktop()));
    // One changed entry inside a list is enough to make the sets unequal, so lists must take part
    // in both the comparison and the hash.
    copy.nameColors[0] = argb(0xFF000001);
    EXPECT_NE(copy, ThemeColors::darkDesktop());
    // Unequal values may in general share a hash. This holds for the particular colour chosen
    // here, so another colour could in principle collide.
    EXPECT_NE(qHash(copy), qHash(ThemeColors::darkDesktop()));
}

TEST(ThemeColorsTest, ConnectingPillColours) {
    EXPECT_EQ(Theme::dark(true).connectingColors().text, argb(0xFF708499));
    EXPECT_EQ(Theme::light(true).connectingColors().text, argb(0xFF999999));
    EXPECT_EQ(Theme::dark(true).connectingColors().link, argb(0xFF6AB3F3));
}

TEST(ThemeColorsTest, ColourTextReadTolerantly) {
    // The fallback differs from every colour the accepted texts give, so a row expecting
    // 0xFF123456 means the text was rejected.
    const QColor fallback = argb(0xFF123456);
    // Accepted are eight hex digits after # or 0x, six digits with full alpha added (#229af0 gives
    // 0xFF229AF0), either letter case and surrounding spaces. Rejected are empty text, a bare #,
    // five or ten digits, letters outside hex, and colour names such as red, which QColor itself
    // would accept.
    struct Case {
        const char* text;
        unsigned expected;
    } const cases[] = {
        {"#FF229AF0", 0xFF229AF0}, {"0x80000000", 0x80000000}, {"#229af0", 0xFF229AF0}, {" #FFFFFFFF ", 0xFFFFFFFF},
        {"", 0xFF123456},          {"#", 0xFF123456},          {"#12345", 0xFF123456},  {"#GG229AF0", 0xFF123456},
        {"red", 0xFF123456},       {"0x1234567890", 0xFF123456},
    };
    for (const auto& c : cases) EXPECT_EQ(colorFromText(QString::fromUtf8(c.text), fallback), argb(c.expected)) << c.text;
}

// The height is a factor of the size, not pixels: 13 at 1.2 gives a line of 15.6.
struct DesktopStyle {
    const char* name;
    double size;
    int weight;
    double height;
};

// Every style of the desktop look: size, weight, line height.
const DesktopStyle kDesktopStyles[] = {
    {"brandTitle", 15, 600, 1.0},
    {"brandByline", 13, 600, 1.0},
    {"headerTitle", 15, 600, 1.2},
    {"headerTitleWithSubtitle", 15, 600, 1.2},
    {"headerSubtitle", 13, 400, 1.2},
    {"chatHeaderTitle", 13, 600, 1.36181640625},
    {"chatHeaderStatus", 13, 400, 1.36181640625},
    {"filterTab", 13, 600, 1.36181640625},
    {"filterBadge", 12, 600, 1.36181640625},
    {"chatName", 13, 600, 1.36181640625},
    {"chatPreview", 13, 400, 1.36181640625},
    {"chatTime", 13, 400, 1.36181640625},
    {"chatTimeUnread", 12, 600, 1.0},
    {"badge", 12, 600, 1.36181640625},
    {"navLabel", 12, 600, 1.0},
    {"navLabelActive", 12, 600, 1.0},
    {"navBadge", 10, 600, 1.0},
    {"avatarInitials", 13, 600, 1.0},
    {"bubbleText", 13, 400, 1.36181640625},
    {"bubbleSender", 13, 600, 1.36181640625},
    {"bubbleTime", 13, 400, 1.36181640625},
    {"bubbleFileName", 13, 600, 1.2},
    {"bubbleInfo", 13, 400, 1.2},
    {"quoteName", 13, 600, 1.36181640625},
    {"quoteText", 13, 400, 1.36181640625},
    {"reactionCount", 12, 600, 1.0},
    {"datePill", 13, 600, 1.36181640625},
    {"inputField", 13, 400, 1.36181640625},
    {"recordTimer", 13, 400, 1.0},
    {"sectionHeader", 13, 600, 1.36181640625},
    {"rowTitle", 14, 400, 1.36181640625},
    {"rowSubtitle", 13, 400, 1.36181640625},
    {"rowValue", 14, 400, 1.36181640625},
    {"sectionNote", 13, 400, 1.3},
    {"profileName", 15, 600, 1.2},
    {"profileSubtitle", 13, 400, 1.2},
    {"actionButtonLabel", 12, 600, 1.0},
    {"contactName", 13, 600, 1.2},
    {"contactStatus", 13, 400, 1.2},
    {"dialogTitle", 15, 600, 1.36181640625},
    {"dialogBody", 14, 400, 1.36181640625},
    {"dialogButton", 13, 600, 1.36181640625},
    {"menuItem", 13, 400, 1.36181640625},
    {"attachLabel", 12, 400, 1.0},
    {"attachTileTime", 12, 600, 1.0},
    {"attachCheck", 13, 600, 1.0},
    {"attachTab", 11, 600, 1.0},
    {"loginTitle", 15, 600, 1.0},
    {"body", 13, 400, 1.3},
    {"toast", 13, 400, 1.3},
    {"rowTitleAccent", 13, 600, 1.2},
    {"roleLabel", 13, 400, 1.2},
    {"statValue", 13, 600, 1.2},
    {"chipName", 13, 400, 1.0},
    {"fieldText", 15, 400, 1.25},
    {"buttonLabel", 13, 600, 1.0},
    {"dialogCounter", 12, 400, 1.0},
    {"searchText", 13, 400, 1.36181640625},
    {"slideToCancel", 13, 400, 1.0},
    {"scrollCounter", 13, 600, 1.36181640625},
    {"toastAction", 13, 600, 1.3},
    {"mediaTime", 12, 400, 1.0},
    {"serviceTitle", 13, 600, 1.36181640625},
    {"serviceText", 13, 600, 1.36181640625},
    {"viewerTime", 13, 400, 1.2},
    {"composerSection", 13, 600, 1.36181640625},
    {"composerEmoji", 20, 400, 1.36181640625},
    {"linkTooltip", 12, 400, 1.2},
};

TEST(ThemeTextTest, DesktopLookOfEveryStyle) {
    const ThemeText& desk = Theme::dark(true).text;
    // The count ties the table to the styles: a new style without a row fails here, before the
    // loop could pass over it unnoticed.
    ASSERT_EQ(std::size(kDesktopStyles), static_cast<std::size_t>(ThemeText::kStyleCount));
    ASSERT_EQ(ThemeText::names().size(), static_cast<std::size_t>(ThemeText::kStyleCount));
    for (const auto& row : kDesktopStyles) {
        SCOPED_TRACE(row.name);
        const TextStyle* s = desk.byName(QString::fromLatin1(row.name));
        // A null style is dereferenced just below, so the test stops here, and the trace names the
        // row that was not found.
        ASSERT_NE(s, nullptr);
        // The size is optional, so this also demands that one is set. The phone look leaves it
        // unset for avatarInitials.
        EXPECT_EQ(s->size, row.size);
        EXPECT_EQ(s->weight, row.weight);
        // Allows for the last bits of rounding, should the height come out of a calculation.
        EXPECT_DOUBLE_EQ(s->height, row.height);
        EXPECT_EQ(s->family, "Open Sans");
        EXPECT_EQ(s->fallback, QStringList{"Noto Color Emoji"});
    }
}

TEST(ThemeTextTest, PhoneLook) {
    const ThemeText& phone = Theme::dark(false).text;
    EXPECT_EQ(phone.chatName.size, 16);
    EXPECT_EQ(phone.chatName.weight, 500);
    EXPECT_EQ(phone.chatName.family, "Roboto");
    // The same value as the dark phone column of chatNameText, so the style takes its colour from
    // the palette.
    EXPECT_EQ(phone.chatName.color, argb(0xFFEAEEF3));
    EXPECT_EQ(phone.brandTitle.letterSpacing, -0.4);
    EXPECT_EQ(phone.loginTitle.letterSpacing, -0.4);
    EXPECT_EQ(phone.menuItem.letterSpacing, 0);
    EXPECT_TRUE(phone.recordTimer.tabularFigures);
    // Some styles are deliberately incomplete: this one has no size, and the next two have no
    // colour. Code that reads them must handle an empty optional.
    EXPECT_FALSE(phone.avatarInitials.size.has_value());
    EXPECT_FALSE(phone.bubbleSender.color.has_value());
    EXPECT_FALSE(phone.reactionCount.color.has_value());
    EXPECT_EQ(phone.bubbleText.height, 1.171875);
    EXPECT_EQ(phone.chatHeaderTitle.size, 17.5);
}

TEST(ThemeTextTest, DesktopPassEdgeCases) {
    const ThemeText& desk = Theme::dark(true).text;
    EXPECT_EQ(desk.chatName.color, argb(0xFFF5F5F5));
    // Letter spacing stays at the phone's -0.4 and is not scaled along with the size.
    EXPECT_EQ(desk.brandTitle.letterSpacing, -0.4);
    EXPECT_EQ(desk.composerEmoji.size, 20);  // the table wins over 28 x 0.8
    // The phone style has no size to scale, so the desktop value has to come from the table.
    EXPECT_EQ(desk.avatarInitials.size, 13);
    // An unread time keeps the plain time's colour on desktop.
    EXPECT_EQ(desk.chatTimeUnread.color, ThemeColors::darkDesktop().chatTimeText);
    EXPECT_EQ(desk.chatTimeUnread.size, 12);
    // On the phone an unread time has a colour of its own, in contrast to the desktop rule above.
    EXPECT_EQ(Theme::light(false).text.chatTimeUnread.color, ThemeColors::lightPhone().chatTimeUnreadText);
    EXPECT_TRUE(desk.recordTimer.tabularFigures);
}

TEST(ThemeTest, FourVariants) {
    EXPECT_TRUE(Theme::dark(true).isDark());
    EXPECT_TRUE(Theme::dark(true).desktop);
    EXPECT_FALSE(Theme::light(false).isDark());
    EXPECT_FALSE(Theme::light(false).desktop);
    // Compares addresses: both ways of asking lead to the same object, not just to equal themes.
    EXPECT_EQ(&Theme::of(ThemeBrightness::dark, false), &Theme::dark(false));
    EXPECT_NE(Theme::light(true), Theme::light(false));
}

TEST(ThemeTest, WidgetsReadTheNearestScope) {
    ThemeScope outer(Theme::light(true));
    // The inner scope and the labels are owned through their Qt parents and go with outer, which
    // lives on the stack.
    auto* inner = new ThemeScope(Theme::dark(false), &outer);
    auto* label = new QLabel(inner);
    auto* outerLabel = new QLabel(&outer);
    // The lookup climbs the parents and stops at the first scope, so the label gets the dark inner
    // theme although the outer scope is light.
    EXPECT_EQ(&Theme::of(label), &inner->theme());
    EXPECT_TRUE(Theme::of(label).isDark());
    EXPECT_FALSE(Theme::of(outerLabel).isDark());
    // With no scope above it, a widget falls back to the application's theme.
    QLabel alone;
    EXPECT_EQ(&Theme::of(&alone), &ThemeScope::appTheme());

    int changes = 0;
    QObject::connect(inner, &ThemeScope::themeChanged, [&] { ++changes; });
    // Setting an equal theme emits nothing, which spares listeners needless work. Only the change
    // to light below raises the count to 1.
    inner->setTheme(Theme::dark(false));
    EXPECT_EQ(changes, 0);
    inner->setTheme(Theme::light(false));
    EXPECT_EQ(changes, 1);
    // The label was not touched: the theme is looked up on each call, so it follows its scope.
    EXPECT_FALSE(Theme::of(label).isDark());
}

TEST(ThemeTest, BrandActionBrush) {
    // With true the brush is one solid colour. With false it carries a gradient, and
    // QBrush::gradient() returns null for a brush that has none.
    EXPECT_EQ(brandActionBrush(QRectF(0, 0, 10, 10), true).color(), argb(0xFF3B3FC4));
    EXPECT_NE(brandActionBrush(QRectF(0, 0, 10, 10), false).gradient(), nullptr);
}

} // namespace

#include "widgets/theme/app_fonts.h"

namespace {

// The families come from the system's font packages (scripts/packages.txt).
TEST(AppFontsTest, ThemeFamiliesAreInstalled) {
    // Order counts in this comparison. These are the families named by the styles above: Roboto on
    // the phone, Open Sans on desktop, and the emoji font as the fallback.
    EXPECT_EQ(appFontFamilies(), (QStringList{"Roboto", "Open Sans", "Noto Color Emoji"}));
    // On failure the message lists the families that the machine lacks.
    EXPECT_TRUE(missingAppFontFamilies().isEmpty()) << missingAppFontFamilies().join(", ").toStdString();
    warmAppFontsInBackground();
    warmAppFontsInBackground();  // a second call does nothing
}

} // namespace
