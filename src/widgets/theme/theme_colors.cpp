/*
 * Builds the four colour sets from the TOLM_THEME_COLORS table and answers lookups, mixes and
 * hashes over them. The table is expanded once for each task, so a colour added there reaches the
 * sets, the names, the mix and the hash together, while the four lists beside it are handled by
 * hand in each place. A desktop set starts as a copy of the phone set of its brightness. Every set
 * is a function-local static, built at first use and then handed out by const reference.
 */
#include "widgets/theme/theme_colors.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace tolm {
namespace {

// Goes through fromRgba because QColor's own constructor from a QRgb ignores the alpha byte and
// makes the colour opaque.
QColor argb(unsigned value) { return QColor::fromRgba(static_cast<QRgb>(value)); }

std::vector<QColor> argbList(std::initializer_list<unsigned> values) {
    std::vector<QColor> out;
    for (unsigned v : values) out.push_back(argb(v));
    return out;
}

ThemeColors phoneSet(ThemeBrightness brightness) {
    const bool dark = brightness == ThemeBrightness::dark;
    ThemeColors c;
// The parameters are darkValue and lightValue, not dark and light: a parameter named dark would
// also replace the local flag that the condition tests.
#define TOLM_THEME_COLOR_SET(name, darkValue, lightValue) c.name = argb(dark ? darkValue : lightValue);
    TOLM_THEME_COLORS(TOLM_THEME_COLOR_SET)
#undef TOLM_THEME_COLOR_SET
    if (dark) {
        c.wallpaperColors = argbList({0xFF0F161E, 0xFF182430, 0xFF111A23});
        // Four colours here against two in the light set, so a mix between the brightnesses can't
        // pair them and lerpList switches the whole list at the halfway point.
        c.bubbleOutGradient = argbList({0xFF258DE5, 0xFF4272DF, 0xFF8146D7, 0xFF9F3EAA});
        c.avatarGradients = {
            {argb(0xFFE86C6A), argb(0xFFE14747)}, {argb(0xFFF2BC64), argb(0xFFE58943)},
            {argb(0xFFB694F9), argb(0xFF6C61DF)}, {argb(0xFF9AD164), argb(0xFF46BA43)},
            {argb(0xFF5BCBE3), argb(0xFF359AD4)}, {argb(0xFF5CAFFA), argb(0xFF408ACF)},
            {argb(0xFFFF8AAC), argb(0xFFD95574)},
        };
        c.nameColors = argbList({0xFFE88878, 0xFFE8AB5A, 0xFF8C8DEA, 0xFF7DD071, 0xFF53CCC6, 0xFF5CADEA, 0xFFE8749A});
    } else {
        c.wallpaperColors = argbList({0xFFE9ECF1, 0xFFDFE5EC, 0xFFE6E9EF});
        c.bubbleOutGradient = argbList({0xFF2D7ED5, 0xFF338CD4});
        c.avatarGradients = {
            {argb(0xFFFF845E), argb(0xFFD45246)}, {argb(0xFFFEBB5B), argb(0xFFF68136)},
            {argb(0xFFB694F9), argb(0xFF6C61DF)}, {argb(0xFF9AD164), argb(0xFF46BA43)},
            {argb(0xFF5BCBE3), argb(0xFF359AD4)}, {argb(0xFF50A5E6), argb(0xFF50A5E6)},
            {argb(0xFFFF8AAC), argb(0xFFD95574)},
        };
        c.nameColors = argbList({0xFFCC5049, 0xFFD67722, 0xFF836FE6, 0xFF40A920, 0xFF309EBA, 0xFF2586D6, 0xFFCB4F86});
    }
    return c;
}

// The desktop chat list has its own tile colours; everything else matches
// the phone set of the same brightness.
ThemeColors desktopSet(ThemeBrightness brightness) {
    // A copy, so the assignments below leave the shared phone set untouched. Asking for it here
    // also builds the phone set first if nothing has used it yet.
    ThemeColors c = ThemeColors::of(brightness, false);
    if (brightness == ThemeBrightness::dark) {
        c.chatNameText = argb(0xFFF5F5F5);
        c.chatPreviewText = argb(0xFF7F91A4);
        c.chatSenderText = argb(0xFF73B9F5);
        c.chatPreviewAccent = argb(0xFF73B9F5);
        c.chatTimeText = argb(0xFF8696A8);
    } else {
        c.chatNameText = argb(0xFF222222);
        c.chatPreviewText = argb(0xFF999999);
        c.chatSenderText = argb(0xFF168ACD);
        c.chatPreviewAccent = argb(0xFF168ACD);
        c.chatTimeText = argb(0xFF999999);
    }
    return c;
}

// Lists of different length are never mixed: below 0.5 the result is all of a, from 0.5 on all of
// b. Two empty lists give an empty one.
std::vector<QColor> lerpList(const std::vector<QColor>& a, const std::vector<QColor>& b, double t) {
    if (a.size() != b.size()) return t < 0.5 ? a : b;
    std::vector<QColor> out;
    out.reserve(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) out.push_back(lerpColor(a[i], b[i], t));
    return out;
}

// The remainder of a negative int is negative in C++, so 7 is added before the second modulo. An
// index of -1 gives -1, then 6, and so slot 6; 9 gives 2.
int slotOf(int index) { return ((index % 7) + 7) % 7; }

// Gives 0 to 15, or -1 for anything that is not an ASCII hex digit, which colorFromText takes as
// its sign to stop.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

} // namespace

// Both ends share the centre x, so the colour changes only with height. The points are in the
// coordinates of rect, which means the gradient must be made again when the rect moves or changes
// size.
QLinearGradient VerticalGradient::over(const QRectF& rect) const {
    QLinearGradient g(QPointF(rect.center().x(), rect.top()), QPointF(rect.center().x(), rect.bottom()));
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    // Outside the rect the end colours carry on, so a shape reaching past it shows no repeat.
    g.setSpread(QGradient::PadSpread);
    return g;
}

const ThemeColors& ThemeColors::lightPhone() {
    static const ThemeColors set = phoneSet(ThemeBrightness::light);
    return set;
}

const ThemeColors& ThemeColors::darkPhone() {
    static const ThemeColors set = phoneSet(ThemeBrightness::dark);
    return set;
}

const ThemeColors& ThemeColors::lightDesktop() {
    static const ThemeColors set = desktopSet(ThemeBrightness::light);
    return set;
}

const ThemeColors& ThemeColors::darkDesktop() {
    static const ThemeColors set = desktopSet(ThemeBrightness::dark);
    return set;
}

const ThemeColors& ThemeColors::of(ThemeBrightness brightness, bool desktop) {
    if (brightness == ThemeBrightness::dark) return desktop ? darkDesktop() : darkPhone();
    return desktop ? lightDesktop() : lightPhone();
}

// An exact, case-sensitive comparison with each field name of the table in turn. The lists are not
// in the table, so their names give nullopt like any unknown one.
std::optional<QColor> ThemeColors::byName(QStringView name) const {
#define TOLM_THEME_COLOR_BY_NAME(field, dark, light) \
    if (name == QLatin1String(#field)) return field;
    TOLM_THEME_COLORS(TOLM_THEME_COLOR_BY_NAME)
#undef TOLM_THEME_COLOR_BY_NAME
    return std::nullopt;
}

std::vector<QString> ThemeColors::names() {
    std::vector<QString> out;
#define TOLM_THEME_COLOR_NAME(field, dark, light) out.push_back(QStringLiteral(#field));
    TOLM_THEME_COLORS(TOLM_THEME_COLOR_NAME)
#undef TOLM_THEME_COLOR_NAME
    return out;
}

// The result starts with empty lists, which is why the gradients can be appended one by one below.
// t is not clamped here; lerpColor keeps each channel in range.
ThemeColors ThemeColors::lerp(const ThemeColors& other, double t) const {
    ThemeColors c;
#define TOLM_THEME_COLOR_LERP(field, dark, light) c.field = lerpColor(field, other.field, t);
    TOLM_THEME_COLORS(TOLM_THEME_COLOR_LERP)
#undef TOLM_THEME_COLOR_LERP
    c.wallpaperColors = lerpList(wallpaperColors, other.wallpaperColors, t);
    c.bubbleOutGradient = lerpList(bubbleOutGradient, other.bubbleOutGradient, t);
    c.nameColors = lerpList(nameColors, other.nameColors, t);
    if (avatarGradients.size() == other.avatarGradients.size()) {
        for (std::size_t i = 0; i < avatarGradients.size(); ++i) {
            c.avatarGradients.push_back({lerpColor(avatarGradients[i].top, other.avatarGradients[i].top, t),
                                         lerpColor(avatarGradients[i].bottom, other.avatarGradients[i].bottom, t)});
        }
    } else {
        c.avatarGradients = t < 0.5 ? avatarGradients : other.avatarGradients;
    }
    return c;
}

// Returns a reference into this set, so it must not outlive the set. The static empty gradient
// gives the reference something lasting to point to when the list is empty.
const VerticalGradient& ThemeColors::avatarGradient(int index) const {
    static const VerticalGradient none{};
    if (avatarGradients.empty()) return none;
    // The second modulo keeps the index inside a list of fewer than seven entries; with seven it
    // changes nothing.
    return avatarGradients[static_cast<std::size_t>(slotOf(index)) % avatarGradients.size()];
}

const QColor& ThemeColors::nameColor(int index) const {
    if (nameColors.empty()) return bubbleInLink;
    return nameColors[static_cast<std::size_t>(slotOf(index)) % nameColors.size()];
}

// Takes in the same fields and lists that equality compares, so equal sets get equal hashes. A
// list added to the struct has to be added here by hand to count. The result depends on the order
// of the steps.
std::size_t qHash(const ThemeColors& colors, std::size_t seed) {
    QtPrivate::QHashCombine combine;
#define TOLM_THEME_COLOR_HASH(field, dark, light) seed = combine(seed, colors.field.rgba());
    TOLM_THEME_COLORS(TOLM_THEME_COLOR_HASH)
#undef TOLM_THEME_COLOR_HASH
    for (const auto* list : {&colors.wallpaperColors, &colors.bubbleOutGradient, &colors.nameColors}) {
        for (const QColor& c : *list) seed = combine(seed, c.rgba());
    }
    for (const auto& g : colors.avatarGradients) {
        seed = combine(seed, g.top.rgba());
        seed = combine(seed, g.bottom.rgba());
    }
    return seed;
}

QColor lerpColor(const QColor& a, const QColor& b, double t) {
    auto mix = [t](int x, int y) {
        // Rounds to the nearest step: from 34 to 245 at 0.5 is 139.5, which gives 140. The clamp
        // keeps a t outside 0 to 1 from producing a channel QColor would reject.
        return std::clamp(static_cast<int>(std::lround(x + (y - x) * t)), 0, 255);
    };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

// Strips the outer spaces and one prefix, then wants exactly six or eight hex digits. Six digits
// are opaque, so "#6D5DF6" reads as 0xFF6D5DF6; eight carry their alpha in the first two. A bare
// number without a prefix is read too.
QColor colorFromText(QStringView text, const QColor& fallback) {
    QStringView s = text.trimmed();
    if (s.startsWith(u'#')) s = s.mid(1);
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) s = s.mid(2);
    // The length check also bounds the loop: eight digits of four bits just fill the 32-bit value,
    // so no shift loses a digit.
    if (s.size() != 6 && s.size() != 8) return fallback;
    quint32 value = 0;
    for (QChar c : s) {
        const int d = hexDigit(c);
        if (d < 0) return fallback;
        value = (value << 4) | static_cast<quint32>(d);
    }
    if (s.size() == 6) value |= 0xFF000000u;
    return QColor::fromRgba(value);
}

const DesktopConnectingColors& DesktopConnectingColors::of(ThemeBrightness brightness) {
    // The values are matched to the fields by position: background, shadow, spinner, text, link,
    // shieldOn, shieldOff. Reordering the struct would swap colours without a compile error.
    static const DesktopConnectingColors dark{argb(0xFF17212B), argb(0xFF000000), argb(0xFF6C7883), argb(0xFF708499),
                                              argb(0xFF6AB3F3), argb(0xFF5288C1), argb(0xFF6C7883)};
    static const DesktopConnectingColors light{argb(0xFFFFFFFF), argb(0xFF000000), argb(0xFF999999), argb(0xFF999999),
                                               argb(0xFF168ACD), argb(0xFF40A7E3), argb(0xFF999999)};
    return brightness == ThemeBrightness::dark ? dark : light;
}

} // namespace tolm
