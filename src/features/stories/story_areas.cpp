/*
 * Lies over a story and draws its areas: reaction bubbles, weather pills, and a highlight with a
 * hint bubble for the area last tapped. A mouse release is tested against the hint first, then
 * against the areas from the top one down. Reactions go straight to onReact; areas that open need
 * two taps, one to show the hint and one to call onOpenArea. The index in shown_ ties tapping,
 * timer and painting together, and away() is the one place that clears it. Painting and hit
 * testing share rectOf and areaTurn, so a change there moves both.
 */
#include "features/stories/story_areas.h"

#include "base/clock.h"
#include "l10n/app_localizations.h"
#include "widgets/glyph_font.h"
#include "widgets/reaction_glyph.h"
#include "widgets/theme/story_overlay_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace tolm {

namespace {

const StoryAreaMetrics& kAreasM = kStoryOverlayMetrics.areas;

// Turns about the rectangle's centre. QTransform applies the step written last to a point first,
// so the centre is moved to the origin, turned, then moved back. With centre (50, 20) and 90
// degrees, (60, 20) becomes (10, 0), then (0, 10), then (50, 30).
QTransform areaTurn(const StoryArea& area, const QRectF& r) {
    QTransform t;
    t.translate(r.center().x(), r.center().y());
    t.rotate(area.rotation);
    t.translate(-r.center().x(), -r.center().y());
    return t;
}

// The kinds whose tap raises a hint. Reactions are handled before this is asked, and weather is
// left out by areaAt.
bool areaOpens(StoryAreaKind kind) {
    return kind == StoryAreaKind::post || kind == StoryAreaKind::link || kind == StoryAreaKind::geo ||
           kind == StoryAreaKind::venue;
}

QFont hintLabelFont() {
    QFont f;
    f.setPixelSize(static_cast<int>(kAreasM.hintLabel));
    return f;
}

// Kept at 1 or more, since QFont refuses a pixel size of zero.
QFont hintUrlFont() {
    QFont f;
    f.setPixelSize(std::max(1, static_cast<int>(std::round(kAreasM.hintLabel * kAreasM.hintUrlScale))));
    return f;
}

// The sRGB relative weatherLuminance of WCAG.
double weatherLuminance(const QColor& c) {
    // Undoes the sRGB gamma, as the weights below hold for linear light. A channel of 0.5 comes
    // out near 0.21.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Cuts instead of rounding, so a count is not overstated: 1.999 gives "1.9", 2.04 gives "2.0" and
// then "2". From 100 on the decimal is dropped. Cutting also keeps 999999 at "999K", where
// rounding would show "1000K".
QString areaShortNumber(double v, const char* unit) {
    if (v >= 100) return QString::number(static_cast<long long>(std::floor(v))) + QLatin1String(unit);
    const double cut = std::floor(v * 10) / 10;
    QString text = QString::number(cut, 'f', 1);
    if (text.endsWith(QLatin1String(".0"))) text.chop(2);
    return text + QLatin1String(unit);
}

} // namespace

StoryAreasLayer::StoryAreasLayer(std::vector<StoryArea> areas, std::shared_ptr<Clock> clock, QWidget* parent)
    : QWidget(parent), areas_(std::move(areas)), clock_(clock ? std::move(clock) : SystemClock::shared()) {
    setObjectName(QStringLiteral("story-areas"));
    setAttribute(Qt::WA_TranslucentBackground);
}

StoryAreasLayer::~StoryAreasLayer() = default;

// An area's x and y are its centre and all four numbers are percentages of the box. In a box of
// 200 by 400, x 50, y 25, w 40, h 10 give a size of 80 by 40 with its top left at (60, 80).
// Rotation is left to areaTurn.
QRectF StoryAreasLayer::rectOf(const StoryArea& area, QSizeF box) {
    const double w = area.w * box.width() / 100;
    const double h = area.h * box.height() / 100;
    return QRectF(area.x * box.width() / 100 - w / 2, area.y * box.height() / 100 - h / 2, w, h);
}

QString StoryAreasLayer::wholeNumber(std::int64_t n) {
    if (n < 1000) return QString::number(n);
    if (n < 1000000) return areaShortNumber(static_cast<double>(n) / 1000, "K");
    return areaShortNumber(static_cast<double>(n) / 1000000, "M");
}

QString StoryAreasLayer::weatherText(double celsius) {
    // Rounded to an integer, halves away from zero: -2.5 shows as -3, and -0.4 as 0 without a
    // minus sign.
    const long long whole = std::llround(celsius);
    return QString::number(whole) + QStringLiteral("\u00B0C");
}

QColor StoryAreasLayer::weatherBackground(std::uint32_t argb) {
    // An argb of 0 counts as no colour given; taken literally it would be fully transparent.
    return argb == 0 ? QColor(Qt::white) : QColor::fromRgba(argb);
}

// Luminance is linear, so a middle grey (about 0.21) still gets white text.
bool StoryAreasLayer::darkTextOn(QColor background) { return weatherLuminance(background) > 0.5; }

void StoryAreasLayer::setAreas(std::vector<StoryArea> areas) {
    // An equal list leaves a hint that is up, and its timer, alone.
    if (areas == areas_) return;
    // Must come before the list is replaced: shown_ is an index into the old one and could point
    // at another area or past the end of the new one.
    away();
    areas_ = std::move(areas);
    update();
}

void StoryAreasLayer::setReactions(std::map<StoryReaction, std::int64_t> counts, std::optional<StoryReaction> own) {
    counts_ = std::move(counts);
    own_ = std::move(own);
    update();
}

std::int64_t StoryAreasLayer::countOf(const StoryArea& area) const {
    if (!area.reaction) return 0;
    const auto it = counts_.find(*area.reaction);
    return it == counts_.end() ? 0 : it->second;
}

std::optional<int> StoryAreasLayer::areaAt(QPointF point) const {
    // The last drawn lies on top.
    for (int i = static_cast<int>(areas_.size()) - 1; i >= 0; --i) {
        const StoryArea& area = areas_[static_cast<std::size_t>(i)];
        // Weather takes no taps, so one on it reaches an area lying beneath.
        if (area.kind == StoryAreaKind::weather) continue;
        const QRectF r = rectOf(area, size());
        // Instead of turning the rectangle, the point is turned back. For a 100 by 20 area centred
        // at (50, 50) and turned 90 degrees, (50, 90) maps to (90, 50), which is inside.
        const QPointF local = areaTurn(area, r).inverted().map(point);
        if (r.contains(local)) return i;
    }
    return std::nullopt;
}

// The first tap on an area shows its hint, a second while it is up opens the area. An index out of
// range does nothing.
void StoryAreasLayer::tap(int index) {
    if (index < 0 || index >= static_cast<int>(areas_.size())) return;
    if (shown_ == index) {
        // A copy, because away() and the opener run outside callbacks that may call setAreas,
        // which would leave a reference dangling.
        const StoryArea area = areas_[static_cast<std::size_t>(index)];
        away();
        if (onOpenArea) onOpenArea(area);
        return;
    }
    timer_.reset();
    // When the hint moves from one area to another, onHint(true) is not sent again, so the owner
    // sees one true and one false for the whole time a hint is up.
    const bool wasUp = shown_.has_value();
    shown_ = index;
    update();
    if (!wasUp && onHint) onHint(true);
    timer_ = clock_->startTimer(std::chrono::milliseconds(kAreasM.hintMs), [this] {
        // Queued, because away() resets timer_, which would otherwise drop the timer from inside
        // its own callback. With the layer as context, Qt discards the call if the layer is
        // deleted first.
        QMetaObject::invokeMethod(this, [this] { away(); }, Qt::QueuedConnection);
    });
}

// Can be called at any time: with no hint up it reports nothing. shown_ is cleared before
// onHint(false), so the callback already finds the layer without a hint.
void StoryAreasLayer::away() {
    timer_.reset();
    if (!shown_) return;
    shown_.reset();
    update();
    if (onHint) onHint(false);
}

void StoryAreasLayer::dismiss() { away(); }

QString StoryAreasLayer::hintLabel() const {
    if (!shown_) return {};
    const AppLocalizations l10n = AppLocalizations::of(this);
    // Needs shown_ to be a valid index: tap checks the range and setAreas clears it. The default
    // label serves geo and venue.
    switch (areas_[static_cast<std::size_t>(*shown_)].kind) {
    case StoryAreaKind::post: return l10n.text("storyAreaViewMessage");
    case StoryAreaKind::link: return l10n.text("storyAreaOpenLink");
    default: return l10n.text("storyAreaViewLocation");
    }
}

// The bubble is centred across the layer, not over its area. It is sized by the label with its
// chevron, and for links by the address below, whose width is capped at a share of the layer.
std::optional<QRectF> StoryAreasLayer::hintRect() const {
    if (!shown_ || *shown_ >= static_cast<int>(areas_.size())) return std::nullopt;
    const StoryArea& area = areas_[static_cast<std::size_t>(*shown_)];
    const QRectF r = rectOf(area, size());
    const QFontMetricsF label(hintLabelFont());
    double w = label.horizontalAdvance(hintLabel()) + kAreasM.hintChevron;
    double h = std::max(label.height(), kAreasM.hintChevron);
    const bool link = area.kind == StoryAreaKind::link;
    if (link) {
        const QFontMetricsF url(hintUrlFont());
        w = std::max(w, std::min(url.horizontalAdvance(area.url), width() * kAreasM.hintUrlShare));
        h += url.height();
    }
    const QSizeF bubble(w + 2 * kAreasM.hintSide, h + 2 * kAreasM.hintVertical);
    const double need = link ? kAreasM.roomLink : kAreasM.roomOther;
    // Above the area if there is room, else below it. The room needed is a fixed amount per kind,
    // not the measured bubble height. If need were 60 and the limit 0, an area with its top at 40
    // would give -20 and put the bubble below.
    const double top = r.top() - need < kAreasM.roomLimit ? r.bottom() + kAreasM.hintGap : r.top() - kAreasM.hintGap - bubble.height();
    return QRectF(QPointF((width() - bubble.width()) / 2, top), bubble);
}

// Beside the areas, with no hint up, the click belongs to the page under the layer.
bool StoryAreasLayer::takesClickAt(QPointF point) const { return shown_.has_value() || areaAt(point).has_value(); }

void StoryAreasLayer::mousePressEvent(QMouseEvent* event) {
    // In Qt the widget that accepts the press also gets the release, so both handlers ask the same
    // question; an ignored press goes on to the parent.
    if (takesClickAt(event->position())) event->accept();
    else event->ignore();
}

void StoryAreasLayer::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (!takesClickAt(at)) {
        event->ignore();
        return;
    }
    event->accept();
    // Tested before the areas, since the bubble may cover one of them. The tap here counts as the
    // second one and opens the shown area.
    if (const auto bubble = hintRect(); bubble && bubble->contains(at)) {
        tap(*shown_);
        return;
    }
    const auto index = areaAt(at);
    if (!index) {
        away();  // only closes the hint: the click does not reach the page
        return;
    }
    const StoryArea& area = areas_[static_cast<std::size_t>(*index)];
    if (area.kind == StoryAreaKind::reaction) {
        // A reaction has no hint of its own, so one left up by another area is closed first.
        // Tapping the reaction the user already gave sends nothing.
        if (shown_) away();
        if (!area.reaction) return;
        if (own_ && *own_ == *area.reaction) return;
        if (onReact) onReact(*area.reaction);
        return;
    }
    if (areaOpens(area.kind)) tap(*index);
}

// A disc with two ever smaller dots towards the lower right, or lower left when flipped. For a 100
// by 100 area the disc has radius 46, and the dots sit at (36, 36) and (47.5, 49) from the centre
// with radii 8 and 4.
void StoryAreasLayer::paintReaction(QPainter& p, const StoryArea& area, const QRectF& r) const {
    const double s = std::min(r.width(), r.height());
    const double radius = s / 2;
    const QPointF c = r.center();
    const double d = area.flipped ? -1 : 1;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(area.dark ? kAreasM.bubbleDark : kAreasM.bubbleLight));
    p.drawEllipse(c, 0.92 * radius, 0.92 * radius);
    p.drawEllipse(c + QPointF(d * 0.72 * radius, 0.72 * radius), 0.16 * radius, 0.16 * radius);
    p.drawEllipse(c + QPointF(d * 0.95 * radius, 0.98 * radius), 0.08 * radius, 0.08 * radius);
    const std::int64_t count = countOf(area);
    const double g = kAreasM.glyphShare * s;
    // With a count the glyph leaves the middle to make room for the number; without one it is
    // centred.
    const double centre = count > 0 ? kAreasM.glyphCentreCounted * r.height() : r.height() / 2;
    const QRectF glyph(r.center().x() - g / 2, r.top() + centre - g / 2, g, g);
    if (area.reaction && area.reaction->emoji) {
        paintReactionGlyph(p, glyph.topLeft(), *area.reaction->emoji, g, std::nullopt, Theme::of(this));
    } else {
        paintGlyph(p, glyph, Glyph::favorite, QColor::fromRgba(kAreasM.customHeart), g);
    }
    if (count > 0) {
        QFont font;
        font.setBold(true);
        font.setPixelSize(std::max(1, static_cast<int>(std::min(kAreasM.countShare * r.height(), kAreasM.countMost))));
        const QString text = wholeNumber(count);
        const QRectF band(r.left(), r.top() + kAreasM.countCentre * r.height() - kAreasM.countBand / 2, r.width(), kAreasM.countBand);
        const double wide = QFontMetricsF(font).horizontalAdvance(text);
        // Shrinks a number too wide for its band in proportion: 20 px text 40 wide in a band of 30
        // becomes 15 px.
        if (wide > band.width() && wide > 0)
            font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * band.width() / wide)));
        p.setFont(font);
        p.setPen(area.dark ? QColor(Qt::white) : QColor(Qt::black));
        p.drawText(band, Qt::AlignCenter, text);
    }
}

// Laid out at its natural size from the origin, then scaled as a whole to fit the area with its
// proportions kept. A natural 120 by 40 in an area of 60 by 40 takes the smaller factor, 0.5.
void StoryAreasLayer::paintWeather(QPainter& p, const StoryArea& area, const QRectF& r) const {
    QFont degrees;
    degrees.setPixelSize(static_cast<int>(kAreasM.weatherText));
    degrees.setWeight(QFont::Bold);
    const QString text = weatherText(area.temperature);
    const double ew = reactionGlyphWidth(area.emoji, kAreasM.weatherText, kAreasM.weatherText);
    const double tw = QFontMetricsF(degrees).horizontalAdvance(text);
    const double lh = QFontMetricsF(degrees).height();
    const QSizeF natural(kAreasM.weatherLeft + ew + kAreasM.weatherGap + tw + kAreasM.weatherRight, kAreasM.weatherTop + lh + kAreasM.weatherBottom);
    const double scale = std::min(r.width() / natural.width(), r.height() / natural.height());
    // Written as a negation so that NaN is caught too, along with an area without width or height.
    if (!(scale > 0)) return;
    p.save();
    p.translate(r.center());
    p.scale(scale, scale);
    p.translate(-natural.width() / 2, -natural.height() / 2);
    const QColor background = weatherBackground(area.color);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(QPointF(0, 0), natural), kAreasM.weatherRadius, kAreasM.weatherRadius);
    p.fillPath(pill, background);
    // The emoji in its own colours, as reactions are drawn.
    paintReactionGlyph(p, QPointF(kAreasM.weatherLeft, kAreasM.weatherTop + (lh - kAreasM.weatherText) / 2), area.emoji, kAreasM.weatherText,
                       kAreasM.weatherText, Theme::of(this));
    p.setFont(degrees);
    p.setPen(darkTextOn(background) ? QColor(Qt::black) : QColor(Qt::white));
    p.drawText(QRectF(kAreasM.weatherLeft + ew + kAreasM.weatherGap, kAreasM.weatherTop, tw, lh), Qt::AlignCenter, text);
    p.restore();
}

void StoryAreasLayer::paintHint(QPainter& p) const {
    const auto bubble = hintRect();
    if (!bubble) return;
    const StoryArea& area = areas_[static_cast<std::size_t>(*shown_)];
    QPainterPath path;
    path.addRoundedRect(*bubble, kAreasM.hintRadius, kAreasM.hintRadius);
    p.fillPath(path, QColor::fromRgba(kAreasM.hintFill));
    const QRectF inner = bubble->adjusted(kAreasM.hintSide, kAreasM.hintVertical, -kAreasM.hintSide, -kAreasM.hintVertical);
    // Measures with the same fonts and chevron as hintRect; a change to one must be made in the
    // other, or the text no longer fits the bubble.
    const QFontMetricsF label(hintLabelFont());
    const double lineH = std::max(label.height(), kAreasM.hintChevron);
    const QString text = hintLabel();
    // Label and chevron are centred as one block, so the label alone sits left of the middle.
    const double lw = label.horizontalAdvance(text) + kAreasM.hintChevron;
    const double lx = inner.left() + (inner.width() - lw) / 2;
    p.setFont(hintLabelFont());
    p.setPen(Qt::white);
    p.drawText(QRectF(lx, inner.top(), lw - kAreasM.hintChevron, lineH), Qt::AlignVCenter | Qt::AlignLeft, text);
    paintGlyph(p, QRectF(lx + lw - kAreasM.hintChevron, inner.top(), kAreasM.hintChevron, lineH), Glyph::chevron_right,
               Qt::white, kAreasM.hintChevron);
    if (area.kind == StoryAreaKind::link) {
        const QFontMetricsF url(hintUrlFont());
        p.setFont(hintUrlFont());
        p.setPen(QColor::fromRgba(kAreasM.hintUrl));
        const QRectF line(inner.left(), inner.top() + lineH, inner.width(), url.height());
        // Elided at the same cap that hintRect puts on the width, so a long address stays inside
        // the bubble.
        p.drawText(line, Qt::AlignCenter, url.elidedText(area.url, Qt::ElideRight, width() * kAreasM.hintUrlShare));
    }
}

void StoryAreasLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < static_cast<int>(areas_.size()); ++i) {
        const StoryArea& area = areas_[static_cast<std::size_t>(i)];
        const QRectF r = rectOf(area, size());
        p.save();
        // Combined with the painter's present transform instead of replacing it; the save and
        // restore around it keep one area's turn from reaching the next.
        p.setTransform(areaTurn(area, r), true);
        switch (area.kind) {
        case StoryAreaKind::reaction: paintReaction(p, area, r); break;
        case StoryAreaKind::weather: paintWeather(p, area, r); break;
        default:
            // Other kinds stay invisible until tapped.
            if (shown_ == i) {
                const double radius = area.radius.value_or(kAreasM.defaultRadius);
                QPainterPath path;
                path.addRoundedRect(r, radius, radius);
                p.fillPath(path, QColor::fromRgba(kAreasM.shownFill));
            }
            break;
        }
        p.restore();
    }
    // Drawn last and outside any area's turn, so the hint stays upright and above the areas.
    paintHint(p);
}

} // namespace tolm
