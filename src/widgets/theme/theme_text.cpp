/*
 * Makes the phone styles from the TOLM_TEXT_STYLES table and derives the desktop styles from them.
 * Both looks go through map, which hands each style to a function with its name; the desktop pass
 * uses that name to find a hand-set row, and falls back to general rules for size and weight.
 * Colours are looked up by name in the given colour set and copied in, so a style set has to be
 * made again for other colours.
 */
#include "widgets/theme/theme_text.h"

#include <cmath>
#include <cstring>

namespace tolm {
namespace {

struct DesktopSize {
    const char* name;
    double size;
    int weight;
};

// Styles whose desktop size and weight are set by hand; all take the one
// desktop line height.
constexpr DesktopSize kDesktopTable[] = {
    {"chatName", 13, 600},      {"chatPreview", 13, 400},   {"chatTime", 13, 400},        {"badge", 12, 600},
    {"filterTab", 13, 600},     {"filterBadge", 12, 600},   {"chatHeaderTitle", 13, 600}, {"chatHeaderStatus", 13, 400},
    {"bubbleText", 13, 400},    {"bubbleSender", 13, 600},  {"bubbleTime", 13, 400},      {"datePill", 13, 600},
    {"serviceText", 13, 600},   {"serviceTitle", 13, 600},  {"inputField", 13, 400},      {"quoteName", 13, 600},
    {"quoteText", 13, 400},     {"menuItem", 13, 400},      {"searchText", 13, 400},      {"scrollCounter", 13, 600},
    {"rowTitle", 14, 400},      {"rowSubtitle", 13, 400},   {"rowValue", 14, 400},        {"dialogTitle", 15, 600},
    {"dialogBody", 14, 400},    {"dialogButton", 13, 600},  {"sectionHeader", 13, 600},   {"composerSection", 13, 600},
    {"composerEmoji", 20, 400},
};
constexpr double kDesktopLineHeight = 1.36181640625;

// Null means the style has no hand-set row and follows the general rules. Names must match
// exactly: a row whose name differs from the style's is simply never found.
const DesktopSize* desktopRow(const QString& name) {
    const QByteArray latin = name.toLatin1();
    for (const auto& row : kDesktopTable) {
        if (std::strcmp(row.name, latin.constData()) == 0) return &row;
    }
    return nullptr;
}

// A size of 0 or less leaves the size unset, and a colour of nullopt stays unset, so both are
// chosen where the style is used.
TextStyle base(double size, int weight, double height, std::optional<QColor> color) {
    TextStyle s;
    s.family = QString::fromLatin1(kPhoneFamily);
    if (size > 0) s.size = size;
    s.weight = weight;
    s.height = height;
    s.color = std::move(color);
    return s;
}

// Brings phone sizes down in bands: 30 becomes 24, 20 becomes 15, 16 becomes 13, and 12 stays. An
// unset size counts as 14 and so gives 13, which means that every desktop style has a size.
double desktopSizeFor(std::optional<double> phoneSize) {
    const double s = phoneSize.value_or(14);
    if (s >= 24) return std::round(s * 0.8);
    if (s >= 18) return 15;
    if (s >= 13) return 13;
    return s;
}

} // namespace

TextStyle TextStyle::withColor(const QColor& c) const {
    TextStyle s = *this;
    s.color = c;
    return s;
}

TextStyle TextStyle::withSize(double value) const {
    TextStyle s = *this;
    s.size = value;
    return s;
}

TextStyle TextStyle::withWeight(int w) const {
    TextStyle s = *this;
    s.weight = w;
    return s;
}

// Colour, line height and tabularFigures are not carried by the font; whoever draws with it has to
// apply them.
QFont TextStyle::font() const {
    QFont f;
    QStringList families{family};
    families += fallback;
    f.setFamilies(families);
    // Pixel sizes are whole and must be above zero, so 13.4 gives 13 and a tiny scaled size still
    // gives 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size.value_or(14)))));
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

ThemeText ThemeText::phone(const ThemeColors& c) {
    ThemeText t;
    // A colour name of "none" is not in the palette: such styles take their
    // colour where they are used.
#define TOLM_TEXT_STYLE_MAKE(name, size, weight, height, color) \
    t.name = base(size, weight, height, c.byName(QStringLiteral(#color)));
    TOLM_TEXT_STYLES(TOLM_TEXT_STYLE_MAKE)
#undef TOLM_TEXT_STYLE_MAKE
    t.brandTitle.letterSpacing = -0.4;
    t.loginTitle.letterSpacing = -0.4;
    t.recordTimer.tabularFigures = true;
    // A last pass over the finished styles puts the emoji family behind each one, keeping the
    // spacing and figures set above.
    return t.map([](const QString&, const TextStyle& s) {
        TextStyle out = s;
        out.fallback = QStringList{QString::fromLatin1(kEmojiFamily)};
        return out;
    });
}

ThemeText ThemeText::desktop(const ThemeColors& c) {
    const ThemeText phoneLook = phone(c);
    return phoneLook.map([&phoneLook](const QString& name, const TextStyle& s) {
        // An unread time keeps the plain time's colour on desktop.
        TextStyle out = name == QLatin1String("chatTimeUnread") ? phoneLook.chatTime : s;
        const DesktopSize* row = desktopRow(name);
        out.family = QString::fromLatin1(kDesktopFamily);
        // Without a row the weight snaps to one of two: below 500 becomes 400, and 500 or more
        // becomes 600.
        out.weight = row ? row->weight : (s.weight < 500 ? 400 : 600);
        out.size = row ? row->size : desktopSizeFor(s.size);
        out.height = row ? kDesktopLineHeight : s.height;
        out.letterSpacing = s.letterSpacing;
        out.tabularFigures = s.tabularFigures;
        return out;
    });
}

// Calls f at once, one style after another in table order, so f may hold references to locals of
// the caller.
ThemeText ThemeText::map(const std::function<TextStyle(const QString&, const TextStyle&)>& f) const {
    ThemeText t;
#define TOLM_TEXT_STYLE_MAP(name, size, weight, height, color) t.name = f(QStringLiteral(#name), name);
    TOLM_TEXT_STYLES(TOLM_TEXT_STYLE_MAP)
#undef TOLM_TEXT_STYLE_MAP
    return t;
}

namespace {

// Starts from the nearer style, so family, fallback and figures switch at 0.5. Size and colour mix
// only when both sides have one; otherwise they switch too and may be unset. The weight is mixed
// and rounded: 400 to 600 at 0.25 gives 450.
TextStyle lerpStyle(const TextStyle& a, const TextStyle& b, double t) {
    TextStyle out = t < 0.5 ? a : b;
    if (a.size && b.size) out.size = *a.size + (*b.size - *a.size) * t;
    out.height = a.height + (b.height - a.height) * t;
    out.letterSpacing = a.letterSpacing + (b.letterSpacing - a.letterSpacing) * t;
    out.weight = static_cast<int>(std::lround(a.weight + (b.weight - a.weight) * t));
    if (a.color && b.color) out.color = lerpColor(*a.color, *b.color, t);
    return out;
}

} // namespace

ThemeText ThemeText::lerp(const ThemeText& other, double t) const {
    ThemeText out;
#define TOLM_TEXT_STYLE_LERP(name, size, weight, height, color) out.name = lerpStyle(name, other.name, t);
    TOLM_TEXT_STYLES(TOLM_TEXT_STYLE_LERP)
#undef TOLM_TEXT_STYLE_LERP
    return out;
}

// The pointer leads into this object and is good only while it lives; an unknown name gives null,
// so check before use.
const TextStyle* ThemeText::byName(QStringView name) const {
#define TOLM_TEXT_STYLE_BY_NAME(field, size, weight, height, color) \
    if (name == QLatin1String(#field)) return &field;
    TOLM_TEXT_STYLES(TOLM_TEXT_STYLE_BY_NAME)
#undef TOLM_TEXT_STYLE_BY_NAME
    return nullptr;
}

std::vector<QString> ThemeText::names() {
    std::vector<QString> out;
#define TOLM_TEXT_STYLE_NAME(field, size, weight, height, color) out.push_back(QStringLiteral(#field));
    TOLM_TEXT_STYLES(TOLM_TEXT_STYLE_NAME)
#undef TOLM_TEXT_STYLE_NAME
    return out;
}

} // namespace tolm
