/*
 * Paints the chat background, caches it in a pixmap and lets translucent overlays borrow that
 * pixmap. A look comes from the widget itself, from the nearest scope among its parents, or from
 * the theme, and is resolved at each paint. When the size or look no longer matches the cache, the
 * painting helpers draw the background first and the tiled pattern over it, and a signal then
 * tells the veils to repaint. Veils read the cached picture directly, so they stay empty until the
 * wallpaper has painted once. Scopes and wallpapers are found by walking up the parents, in the
 * constructor and again on a parent change.
 */
#include "widgets/chat_wallpaper.h"

#include "widgets/seamless_gradient.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/widgets_metrics.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <variant>

namespace tolm {

namespace {

struct Channels {
    int r, g, b;
};
// Drops the alpha byte, so callers that need an alpha have to add it again.
Channels channels(std::uint32_t c) {
    return {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF)};
}
// Forces full alpha. The channels must already lie in 0 to 255, since nothing is masked here: a
// green of 256 would set the lowest bit of red.
std::uint32_t rgb(int r, int g, int b) {
    return 0xFF000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
           static_cast<std::uint32_t>(b);
}

// Each channel is halved before adding, so both remainders are lost: 255 and 255 give 254.
std::uint32_t average(std::uint32_t a, std::uint32_t b) {
    const Channels x = channels(a), y = channels(b);
    return rgb(x.r / 2 + y.r / 2, x.g / 2 + y.g / 2, x.b / 2 + y.b / 2);
}

struct Hsv {
    double h, s, v;
};
// All three results lie in 0 to 1. Black takes the zero branch for saturation, which avoids
// dividing by M, and a grey skips the hue step, where M - m would be zero, and keeps hue 0.
Hsv hsvOf(std::uint32_t c) {
    const Channels ch = channels(c);
    const double r = ch.r, g = ch.g, b = ch.b;
    const double M = std::max({r, g, b}), m = std::min({r, g, b});
    const double v = M / 255.0;
    const double s = M == 0 ? 0 : (M - m) / M;
    double h = 0;
    if (s != 0) {
        const double rc = (M - r) / (M - m), gc = (M - g) / (M - m), bc = (M - b) / (M - m);
        // The largest channel picks the third of the colour circle. Pure green has rc 1, gc 0 and
        // bc 1, so h is 2 and becomes 1/3 after the division by 6.
        h = r == M ? bc - gc : (g == M ? 2 + rc - bc : 4 + gc - rc);
        h /= 6;
        // Reds that lean to blue come out negative and wrap round: (255, 0, 128) gives about
        // -0.08, which becomes 0.92.
        if (h < 0) h += 1;
    }
    return {h, s, v};
}

std::uint32_t fromHsv(double h, double s, double v) {
    auto ch = [](double x) { return static_cast<int>(x * 255 + 0.5); };
    if (s == 0) return rgb(ch(v), ch(v), ch(v));
    // Only the fraction of the hue counts, so 1.0 is the same as 0.0. The integer part of k picks
    // one of six sectors and f is the position inside it: h 0.5 with full s and v gives k 3, f 0
    // and so (0, 255, 255).
    const double k = (h - std::floor(h)) * 6;
    const double f = k - std::floor(k);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (static_cast<int>(k)) {
    case 0: return rgb(ch(v), ch(t), ch(p));
    case 1: return rgb(ch(q), ch(v), ch(p));
    case 2: return rgb(ch(p), ch(v), ch(t));
    case 3: return rgb(ch(p), ch(q), ch(v));
    case 4: return rgb(ch(t), ch(p), ch(v));
    default: return rgb(ch(v), ch(p), ch(q));
    }
}

// Keeps the hue but shifts saturation and brightness away from the given colour so that the
// pattern stands out from it. With strong off, white becomes 0x66A6A6A6 and black becomes
// 0x66FFFFFF.
std::uint32_t tinted(std::uint32_t c, bool strong) {
    auto [h, s, v] = hsvOf(c);
    // Greys between black and white also gain saturation and, as their hue is 0, turn slightly
    // red. Pure black and pure white are left neutral.
    if (s > 0 || (v > 0 && v < 1)) s = std::min(1.0, s + (strong ? 0.15 : 0.05) + (1 - s) * 0.1);
    if (strong || v > 0.5)
        v = std::max(0.0, v * 0.65);
    else
        v = std::min(1.0, std::max(0.0, 1 - v * 0.65));
    // fromHsv returns alpha 0xFF, so the mask alone sets the alpha, to 0x99 or 0x66, and leaves
    // the colour bits as they are.
    return fromHsv(h, s, v) & (strong ? 0x99FFFFFFu : 0x66FFFFFFu);
}

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore; the
// translucent pattern colours depend on it.
QColor argb(std::uint32_t c) { return QColor::fromRgba(c); }

// The text is centred on (x, y) and turned by angle degrees about that point; size is in pixels.
struct Word {
    const char* text;
    qreal x, y, angle, size;
};
struct Line {
    qreal x1, y1, x2, y2;
};
// A filled circle is drawn without an outline, an unfilled one as an outline only.
struct Circle {
    qreal cx, cy, r;
    bool filled;
};
// Angles are in degrees and clockwise. drawPattern negates them and converts them to the
// sixteenths of a degree that drawArc expects, so a sweep of 130 becomes -2080.
struct Arc {
    qreal cx, cy, r, start, sweep;
};
struct Poly {
    std::vector<QPointF> points;
    bool closed;
};
using Prim = std::variant<Word, Line, Circle, Arc, Poly>;

// One tile's motifs, built on the first call and then shared by every tile and every wallpaper.
// The scatter uses its own generator with a constant seed, so each run of the program gets the
// same pattern.
const std::vector<Prim>& patternElements() {
    static const std::vector<Prim> elements = [] {
        std::vector<Prim> e;
        const Word words[] = {{"VANTOR", 200.0, 196.0, -7.0, 11.5},   {"HELLO", 100.33, 366.01, -9.1, 9.3},
                              {"SEE YOU", 327.32, 260.3, -0.1, 10.4}, {"CHAT", 236.21, 345.59, 27.8, 9.5},
                              {"HI THERE", 157.65, 33.33, 9.4, 9.4},  {"NEWS", 51.44, 278.28, 29.5, 9.3},
                              {"LET'S TALK", 184.17, 104.19, -12.2, 9.3}};
        for (const auto& w : words) e.emplace_back(w);
        // The fixed motifs.
        e.emplace_back(Circle{52.8, 39.9, 1.42, true});
        e.emplace_back(Circle{48.04, 31.72, 1.42, true});
        e.emplace_back(Line{52.09, 38.67, 48.75, 32.95});
        e.emplace_back(Line{70.56, 45.8, 78.32, 46.56});
        e.emplace_back(Line{74.06, 50.06, 74.82, 42.3});
        e.emplace_back(Circle{46.88, 59.64, 3.49, false});
        e.emplace_back(Poly{{{197.35, 6.51}, {202.87, 4.28}, {205.09, 9.8}, {210.61, 7.57}}, false});
        e.emplace_back(Poly{{{351.63, 38.05}, {348.09, 33.53}, {352.61, 29.99}, {356.15, 34.51}}, true});
        e.emplace_back(Arc{73.74, 395.24, 2.71, 249.9, -180});
        e.emplace_back(Arc{71.88, 390.16, 2.71, 249.9, 180});
        e.emplace_back(Arc{194.44, 353.62, 5.74, 56.4, 130});
        // A fixed scatter of the rest, from a fixed seed.
        std::uint32_t seed = 0x5EED1234u;
        // The multiplication wraps at 32 bits by design. Dropping the low 8 bits leaves 24, and
        // dividing by 2 to the power 24 gives a value from 0 up to but not including 1.
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<double>(seed >> 8) / 16777216.0;
        };
        // Every call advances the shared seed, so adding, removing or reordering a draw changes
        // all motifs after it. Several draws inside one braced list are still well defined,
        // because braces evaluate from left to right.
        auto in = [&](double lo, double hi) { return lo + next() * (hi - lo); };
        // The counts start at what the fixed motifs above already supply, so the limits in the
        // loops below are totals. Change a fixed motif and its count here together.
        int lines = 3, dots = 2, rings = 1, arcs = 3, polys = 2;
        // Starts from 2 dots and 3 lines, so 47 rounds add 94 dots and 47 lines and leave 50 lines
        // for the crosses to build on.
        while (dots < 96) {  // dot pairs joined by a line
            const qreal x = in(10, 390), y = in(10, 390), a = in(0, 2 * std::numbers::pi), l = in(5.5, 10.3);
            const qreal r = in(0.95, 1.66);
            e.emplace_back(Circle{x, y, r, true});
            ++dots;
            if (dots < 96 && lines < 54) {
                e.emplace_back(Circle{x + std::cos(a) * l, y + std::sin(a) * l, r, true});
                // The line stops 1.4 short of each dot's centre. With l at least 5.5, at least 2.7
                // of it remains.
                e.emplace_back(Line{x + std::cos(a) * 1.4, y + std::sin(a) * 1.4, x + std::cos(a) * (l - 1.4),
                                    y + std::sin(a) * (l - 1.4)});
                ++dots;
                ++lines;
            }
        }
        // Each cross costs two lines of equal length at right angles, so going from 50 to 54 makes
        // two crosses.
        while (lines + 2 <= 54) {  // crosses
            const qreal x = in(10, 390), y = in(10, 390), l = in(5.5, 10.3) / 2, a = in(0, std::numbers::pi);
            e.emplace_back(Line{x - std::cos(a) * l, y - std::sin(a) * l, x + std::cos(a) * l, y + std::sin(a) * l});
            e.emplace_back(Line{x + std::sin(a) * l, y - std::cos(a) * l, x - std::sin(a) * l, y + std::cos(a) * l});
            lines += 2;
        }
        while (rings < 16) {
            e.emplace_back(Circle{in(10, 390), in(10, 390), in(2.84, 5.37), false});
            ++rings;
        }
        // Stops at 7 arcs, since a further pair would pass 8; the next loop fills up to 14 with
        // single arcs.
        while (arcs + 2 <= 8) {  // waves
            const qreal x = in(10, 390), y = in(10, 390), r = in(2.63, 4), s = in(0, 360);
            const qreal rad = s * std::numbers::pi / 180;
            e.emplace_back(Arc{x, y, r, s, -180});
            // The centre lies two radii back along the start direction, so this half circle begins
            // exactly where the first one ends and bends the other way, forming an S.
            e.emplace_back(Arc{x - std::cos(rad) * 2 * r, y - std::sin(rad) * 2 * r, r, s, 180});
            arcs += 2;
        }
        while (arcs < 14) {
            e.emplace_back(Arc{in(10, 390), in(10, 390), in(2.63, 6.5), in(0, 360), 130});
            ++arcs;
        }
        while (polys < 13) {
            const qreal x = in(10, 390), y = in(10, 390), r = in(3, 5);
            Poly p;
            // polys runs from 2 to 12, so the kinds cycle from 2: four sides, six sides, chevron,
            // zigzag and round again.
            const int kind = polys % 4;
            if (kind == 0) {  // chevron
                p = {{{x - r, y - r}, {x, y}, {x + r, y - r}}, false};
            } else if (kind == 1) {  // zigzag
                p = {{{x - r, y}, {x - r / 3, y - r}, {x + r / 3, y}, {x + r, y - r}}, false};
            } else {
                const int sides = kind == 2 ? 4 : 6;
                for (int k = 0; k < sides; ++k) {
                    const qreal t = 2 * std::numbers::pi * k / sides + 0.3;
                    p.points.emplace_back(x + std::cos(t) * r, y + std::sin(t) * r);
                }
                p.closed = true;
            }
            e.emplace_back(std::move(p));
            ++polys;
        }
        return e;
    }();
    return elements;
}

// Leaves its render hints, and possibly its last pen and brush, set on the painter, so the caller
// wraps it in save and restore.
void drawPattern(QPainter& p, QSizeF size, const QColor& color) {
    QPen stroke(color, 1.25, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int cols = static_cast<int>(std::ceil(size.width() / kWidgetsMetrics.wallpaperTile));
    const int rows = static_cast<int>(std::ceil(size.height() / kWidgetsMetrics.wallpaperTile));
    // One extra tile on every side catches motifs that reach over a tile's edge. A width of 2.5
    // tiles gives cols 3 and draws columns -1 to 3.
    for (int r = -1; r <= rows; ++r)
        for (int c = -1; c <= cols; ++c) {
            p.save();
            p.translate(kWidgetsMetrics.wallpaperTile * c, kWidgetsMetrics.wallpaperTile * r);
            for (const Prim& prim : patternElements()) {
                if (const auto* w = std::get_if<Word>(&prim)) {
                    QFont font(QStringLiteral("Roboto"));
                    // Pixel sizes are whole numbers, so 9.3 becomes 9 and 11.5 becomes 12.
                    font.setPixelSize(static_cast<int>(std::lround(w->size)));
                    font.setWeight(QFont::Medium);
                    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
                    const QString text = QString::fromLatin1(w->text);
                    const QFontMetricsF m(font);
                    p.save();
                    p.translate(w->x, w->y);
                    p.rotate(w->angle);
                    p.setFont(font);
                    p.setPen(color);
                    // The advance includes the spacing after the last letter, so 1.4 is taken off
                    // to centre the visible text. drawText places the baseline, hence the ascent
                    // added to half the height.
                    p.drawText(QPointF(-(m.horizontalAdvance(text) - 1.4) / 2, -m.height() / 2 + m.ascent()), text);
                    p.restore();
                } else if (const auto* l = std::get_if<Line>(&prim)) {
                    p.setPen(stroke);
                    p.drawLine(QPointF(l->x1, l->y1), QPointF(l->x2, l->y2));
                } else if (const auto* ci = std::get_if<Circle>(&prim)) {
                    // Pen and brush carry over from one motif to the next within a tile, so each
                    // shape that could be filled sets its own brush.
                    if (ci->filled) {
                        p.setPen(Qt::NoPen);
                        p.setBrush(color);
                    } else {
                        p.setPen(stroke);
                        p.setBrush(Qt::NoBrush);
                    }
                    p.drawEllipse(QPointF(ci->cx, ci->cy), ci->r, ci->r);
                } else if (const auto* a = std::get_if<Arc>(&prim)) {
                    p.setPen(stroke);
                    p.setBrush(Qt::NoBrush);
                    // Qt counts angles anticlockwise, the pattern clockwise.
                    p.drawArc(QRectF(a->cx - a->r, a->cy - a->r, 2 * a->r, 2 * a->r),
                              static_cast<int>(std::lround(-a->start * 16)), static_cast<int>(std::lround(-a->sweep * 16)));
                } else if (const auto* poly = std::get_if<Poly>(&prim)) {
                    p.setPen(stroke);
                    p.setBrush(Qt::NoBrush);
                    if (poly->closed)
                        p.drawPolygon(poly->points.data(), static_cast<int>(poly->points.size()));
                    else
                        p.drawPolyline(poly->points.data(), static_cast<int>(poly->points.size()));
                }
            }
            p.restore();
        }
}

// The four-point gradient: colours at a 31 x 41 mesh, interpolated smoothly
// by scaling the small image up.
void drawMeshGradient(QPainter& p, QSize size, const std::vector<std::uint32_t>& colors) {
    // The costly colour formula runs for 31 x 41 points whatever the widget's size.
    QImage mesh(31, 41, QImage::Format_RGB32);
    for (int j = 0; j <= 40; ++j)
        for (int i = 0; i <= 30; ++i) mesh.setPixel(i, j, wallpaperGradientAt(colors, i / 30.0, j / 40.0));
    p.save();
    // Without smooth scaling the mesh would show as flat blocks.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Pixel centres at the mesh's vertices: the source runs from centre to centre.
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), mesh, QRectF(0.5, 0.5, 30, 40));
    p.restore();
}

void drawPhoto(QPainter& p, QSize size, const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return;
    // The larger ratio makes the photo cover the area and crops the overflow evenly. A 1000 x 1000
    // photo on 400 x 800 gives scale 0.8, a source of 500 x 1000 and a left edge at 250.
    const qreal scale = std::max(qreal(size.width()) / image.width(), qreal(size.height()) / image.height());
    const QSizeF source(size.width() / scale, size.height() / scale);
    const QRectF from(QPointF((image.width() - source.width()) / 2, (image.height() - source.height()) / 2), source);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image, from);
    p.restore();
}

} // namespace

std::uint32_t wallpaperPatternColor(const std::vector<std::uint32_t>& colors) {
    if (colors.empty()) return 0x7FFFFFFF;
    if (colors.size() == 1) return tinted(colors[0], false);
    // A missing entry reads as 0, and a stored 0 is treated as missing in the checks below.
    auto at = [&](size_t i) { return i < colors.size() ? colors[i] : 0u; };
    const std::uint32_t c0 = at(0), c1 = at(1), c2 = at(2), c3 = at(3);
    std::uint32_t m = average(c0, c1);
    if (c2 != 0) m = average(m, c2);
    if (c3 != 0) m = average(m, c3);
    // Dark backgrounds get translucent white instead of a tint: the limit is passed when the
    // largest channel of the mean is 76 or less.
    if (hsvOf(m).v < 0.3) return 0x7FFFFFFF;
    std::uint32_t g = average(c2, average(c0, c1));
    if (c3 != 0) g = average(c3, g);
    // Replaces the 0x99 alpha of the strong tint with 0x64.
    return (tinted(g, true) & 0x00FFFFFFu) | 0x64000000u;
}

// A single colour is returned unchanged, alpha included, while a blend is always opaque. Colours
// after the fourth are ignored.
std::uint32_t wallpaperGradientAt(const std::vector<std::uint32_t>& colors, double x, double y) {
    if (colors.empty()) return 0xFF000000u;
    if (colors.size() == 1) return colors[0];
    const double cx = x - 0.5, cy = y - 0.5;
    const double d = std::sqrt(cx * cx + cy * cy);
    // Twists the plane about its centre, more strongly further out: nothing at the centre, 0.392
    // radians (about 22 degrees) at a corner, where d squared is 0.5.
    const double theta = std::pow(0.35 * d, 2) * 0.8 * 8;
    const double px = std::clamp(0.5 + cx * std::cos(theta) - cy * std::sin(theta), 0.0, 1.0);
    const double py = std::clamp(0.5 + cx * std::sin(theta) + cy * std::cos(theta), 0.0, 1.0);
    static constexpr double kPoints[4][2] = {{0.8, 0.9}, {0.35, 0.75}, {0.2, 0.1}, {0.65, 0.25}};
    double sum = 0, r = 0, g = 0, b = 0;
    for (size_t k = 0; k < std::min<size_t>(4, colors.size()); ++k) {
        const double dist = std::hypot(px - kPoints[k][0], py - kPoints[k][1]);
        // Each colour fades with distance from its point and has no weight from 0.9 on; the fourth
        // power keeps it dominant nearby.
        const double w = std::pow(std::max(0.0, 0.9 - dist), 4);
        const Channels ch = channels(colors[k]);
        sum += w;
        r += w * ch.r / 255.0;
        g += w * ch.g / 255.0;
        b += w * ch.b / 255.0;
    }
    // No weight at all would mean dividing by zero, so the first colour stands in.
    if (sum <= 0) return colors[0] | 0xFF000000u;
    return rgb(static_cast<int>(r / sum * 255), static_cast<int>(g / sum * 255), static_cast<int>(b / sum * 255));
}

// The first usable source wins: photo, several colours, one colour, then the theme's gradient. A
// null photo or an empty list falls through to the next, and with none of them only the pattern,
// if any, is painted.
void paintWallpaper(QPainter& p, QSize size, const WallpaperLook& look) {
    if (size.width() <= 0 || size.height() <= 0) return;
    const QRectF rect(QPointF(0, 0), QSizeF(size));
    if (look.photo && !look.photo->isNull()) {
        drawPhoto(p, size, *look.photo);
    } else if (look.colors && look.colors->size() >= 2) {
        std::vector<std::uint32_t> four(look.colors->begin(), look.colors->begin() + std::min<size_t>(4, look.colors->size()));
        drawMeshGradient(p, size, four);
    } else if (look.colors && look.colors->size() == 1) {
        p.fillRect(rect, argb(look.colors->front()));
    } else if (look.gradient && !look.gradient->empty()) {
        std::vector<QColor> colors;
        for (auto c : *look.gradient) colors.push_back(argb(c));
        QPainterPath path;
        path.addRect(rect);
        paintSeamlessGradient(p, path, QPointF(0.15 * size.width(), 0), QPointF(0.85 * size.width(), size.height()),
                              colors);
    }
    if (look.patternColor) {
        p.save();
        drawPattern(p, QSizeF(size), argb(*look.patternColor));
        p.restore();
    }
}

WallpaperScope::WallpaperScope(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// The layout makes the child a child widget of the scope, which then owns it and resizes it to
// fill the scope.
void WallpaperScope::setChild(QWidget* child) {
    layout()->addWidget(child);
}

// The look is stored before the signal goes out, so a slot that calls look() reads the new one.
void WallpaperScope::setLook(std::optional<WallpaperLook> look) {
    if (look == look_) return;
    look_ = std::move(look);
    Q_EMIT lookChanged();
}

// The search starts at the parent, so a scope passed in finds the one around it and not itself.
WallpaperScope* WallpaperScope::of(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* scope = qobject_cast<WallpaperScope*>(w)) return scope;
    return nullptr;
}

ChatWallpaper::ChatWallpaper(QWidget* parent) : QWidget(parent) {
    // Qt does not erase the background first, because paintEvent copies the picture over the whole
    // exposed rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("chat-wallpaper"));
    findScope();
}

void ChatWallpaper::setLook(std::optional<WallpaperLook> look) {
    if (look == look_) return;
    look_ = std::move(look);
    update();
}

bool ChatWallpaper::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) findScope();
    return QWidget::event(event);
}

// The old scope is disconnected before the switch, so it can no longer trigger repaints here.
// scope_ is a QPointer and turns null if the scope is destroyed. A changed look only schedules a
// paint, which then asks the scope again.
void ChatWallpaper::findScope() {
    WallpaperScope* scope = WallpaperScope::of(this);
    if (scope == scope_) return;
    if (scope_) disconnect(scope_, nullptr, this, nullptr);
    scope_ = scope;
    if (scope_) connect(scope_, &WallpaperScope::lookChanged, this, qOverload<>(&QWidget::update));
    update();
}

WallpaperColors WallpaperColors::of(const Theme& theme) {
    WallpaperColors out = theme.isDark() ? dark() : light();
    out.pattern = theme.colors.wallpaperPattern.rgba();
    return out;
}

void ChatWallpaper::setColors(WallpaperColors colors) {
    colors_ = std::move(colors);
    // From now on shownLook no longer follows the theme; nothing here resets this flag.
    colorsGiven_ = true;
    defaultLook_ = colors_.look();
    update();
}

// The reference points into this widget or its scope and is only good until the look changes, so
// copy it to keep it. Despite being const, the call may rebuild defaultLook_.
const WallpaperLook& ChatWallpaper::shownLook() const {
    if (look_) return *look_;
    if (scope_ && scope_->look()) return *scope_->look();
    // Follows the theme, so a change of theme repaints in its colours.
    if (!colorsGiven_) defaultLook_ = WallpaperColors::of(Theme::of(this)).look();
    return defaultLook_;
}

void ChatWallpaper::paintEvent(QPaintEvent* event) {
    const QSize s = size();
    if (s.isEmpty()) return;
    const WallpaperLook& look = shownLook();
    const qreal dpr = devicePixelRatioF();
    // A theme change needs no handling of its own: shownLook rebuilds the default look, which then
    // differs from pictureLook_.
    if (picture_.isNull() || pictureSize_ != s || !(pictureLook_ == look)) {
        // The pixmap is sized in device pixels and told its ratio, so painting stays in logical
        // units: 400 x 300 at ratio 2 makes 800 x 600 pixels. A new pixmap's contents are
        // undefined, hence the fill.
        QPixmap fresh(s * dpr);
        fresh.setDevicePixelRatio(dpr);
        fresh.fill(Qt::transparent);
        QPainter rec(&fresh);
        paintWallpaper(rec, s, look);
        // Painting has to end before the pixmap is moved into the cache.
        rec.end();
        picture_ = std::move(fresh);
        pictureSize_ = s;
        pictureLook_ = look;
        ++recordings_;
        // Sent once the cache is complete, so veils that read picture() get the new one.
        Q_EMIT pictureRecorded();
    }
    // Only the exposed part is copied. The source rectangle is in device pixels: (10, 20) sized
    // 100 x 50 at ratio 2 reads (20, 40) sized 200 x 100.
    QPainter p(this);
    p.drawPixmap(event->rect(), picture_, QRectF(QPointF(event->rect().topLeft()) * dpr, QSizeF(event->rect().size()) * dpr));
}

WallpaperVeil::WallpaperVeil(std::vector<double> opacities, std::vector<double> stops, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("wallpaper-veil"));
    // Clicks and wheel events pass through to the content underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMask(std::move(opacities), std::move(stops));
    findWallpaper();
}

void WallpaperVeil::setMask(std::vector<double> opacities, std::vector<double> stops) {
    // A mask whose lists disagree shows nothing rather than a guess.
    if (opacities.size() != stops.size()) {
        opacities.clear();
        stops.clear();
    }
    if (opacities == opacities_ && stops == stops_) return;
    opacities_ = std::move(opacities);
    stops_ = std::move(stops);
    update();
}

bool WallpaperVeil::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) findWallpaper();
    return QWidget::event(event);
}

// Takes the nearest ChatWallpaper among the parents. Its pictureRecorded signal repaints the veil,
// including after the wallpaper's first paint, before which there is nothing to show.
void WallpaperVeil::findWallpaper() {
    ChatWallpaper* found = nullptr;
    for (QWidget* w = parentWidget(); w && !found; w = w->parentWidget()) found = qobject_cast<ChatWallpaper*>(w);
    if (found == wallpaper_) return;
    if (wallpaper_) disconnect(wallpaper_, nullptr, this, nullptr);
    wallpaper_ = found;
    if (wallpaper_) connect(wallpaper_, &ChatWallpaper::pictureRecorded, this, qOverload<>(&QWidget::update));
    update();
}

void WallpaperVeil::paintEvent(QPaintEvent*) {
    if (!wallpaper_ || wallpaper_->picture().isNull() || width() <= 0 || height() <= 0 || opacities_.empty()) return;
    const qreal dpr = devicePixelRatioF();
    // The fade needs a layer of its own with an alpha channel: applied directly to the widget, it
    // would also fade the content already painted below.
    QImage layer((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        // The inner block ends this painter before the layer is drawn onto the widget.
        QPainter l(&layer);
        // The wallpaper's own picture, exactly where the wallpaper lies.
        l.drawPixmap(-mapTo(wallpaper_, QPoint(0, 0)), wallpaper_->picture());
        QLinearGradient fade(QPointF(width() / 2.0, 0), QPointF(width() / 2.0, height()));
        for (std::size_t i = 0; i < opacities_.size(); ++i)
            fade.setColorAt(std::clamp(stops_[i], 0.0, 1.0), QColor::fromRgbF(0, 0, 0, float(std::clamp(opacities_[i], 0.0, 1.0))));
        // DestinationIn keeps the picture and multiplies it by the alpha of the fade, so the black
        // itself never shows. An opacity of 0.25 leaves a quarter of the wallpaper over the
        // content.
        l.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        l.fillRect(rect(), fade);
    }
    QPainter p(this);
    p.drawImage(QPoint(0, 0), layer);
}

} // namespace tolm
