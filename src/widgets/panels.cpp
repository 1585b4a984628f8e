/*
 * Draws the shared pieces of bars, sheets and settings rows, and dresses dialogs as frameless
 * pop-ups. The widgets look up the theme while painting, whereas the make functions copy fonts and
 * colours out of the theme they are given. Measuring and painting go through the same geometry
 * functions, so a size hint and the picture agree. A tap on a switch or its row reports the wanted
 * value, and the drawing moves once setValue() is called. For pop-ups an event filter does the
 * work: it places and veils on show, cuts the shape on resize and lifts the veil on hide.
 */
#include "widgets/panels.h"

#include "widgets/animation_ticker.h"

#include "widgets/glyphs.h"
#include "widgets/power_saving.h"
#include "widgets/scaled_size.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/widgets_metrics.h"
#include "platform/window_compositing.h"

#include <QToolButton>
#include <QHBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace tolm {

// The colour's own alpha is replaced, not multiplied: a half-transparent colour also comes out at
// 0.85 or 0.96.
QColor glassFill(const QColor& color, bool blur) {
    QColor c = color;
    c.setAlphaF(blur ? 0.85f : 0.96f);
    return c;
}

void paintGlassPanel(QPainter& p, const QRectF& box, double radius, const QColor& color, const Theme& theme,
                     bool blur) {
    const auto& c = theme.colors;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (c.glassShadow.alpha() > 0) {
        // A soft shadow just below the panel, never inside it.
        QPainterPath outside;
        outside.addRect(box.adjusted(-8, -8, 8, 8));
        QPainterPath panel;
        panel.addRoundedRect(box, radius, radius);
        // The clip is a ring: the box grown by 8 at each side, minus the panel. The fill is
        // translucent, so a shadow painted under it would show through and darken the panel. The
        // widest outline below reaches 2.1 + 0.85 = 2.95 past the box, well within the 8.
        p.setClipPath(outside.subtracted(panel));
        p.setPen(Qt::NoPen);
        // From the widest and faintest outline to the tightest and strongest: grown by 2.1, 1.4
        // and 0.7, at a quarter, a third and half of the shadow's alpha. They overlap near the
        // panel, so the shadow is darkest at its edge and fades outwards.
        for (int i = 3; i >= 1; --i) {
            QColor s = c.glassShadow;
            s.setAlphaF(s.alphaF() / static_cast<float>(i + 1));
            p.setBrush(s);
            p.drawRoundedRect(box.translated(0, 0.85).adjusted(-i * 0.7, -i * 0.7, i * 0.7, i * 0.7), radius + i * 0.7,
                              radius + i * 0.7);
        }
        // The ring excludes the panel itself, so fill and rim would not appear while it still
        // clips.
        p.setClipping(false);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(glassFill(color, blur));
    p.drawRoundedRect(box, radius, radius);
    QLinearGradient rim(box.topLeft(), box.bottomLeft());
    rim.setColorAt(0, c.glassRimTop);
    rim.setColorAt(1, c.glassRimBottom);
    p.setPen(QPen(QBrush(rim), 0.4));
    p.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width of 0.4, which keeps the stroke inside the box.
    p.drawRoundedRect(box.adjusted(0.2, 0.2, -0.2, -0.2), radius, radius);
    p.restore();
}

void paintPill(QPainter& p, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(box, kWidgetsMetrics.pillRadius, kWidgetsMetrics.pillRadius);
    p.restore();
}

ServicePill::ServicePill(QString text, std::optional<double> fontSize, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), fontSize_(fontSize) {
    setObjectName(QStringLiteral("service-pill"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// A new text can wrap to another number of lines, so the layout has to ask for the height again,
// not just repaint.
void ServicePill::setText(const QString& text) {
    text_ = text;
    updateGeometry();
    update();
}

TextStyle ServicePill::style() const {
    TextStyle s = Theme::of(this).text.datePill;
    if (fontSize_) s.size = *fontSize_;
    return s;
}

// Measures the text wrapped at the width left for it, then shrinks the pill to the widest
// resulting line. With a room of 60 and a padX of 10, a width of 300 allows a pill of 240 and text
// of 220; if the wrapped lines are 200 wide, the pill is 220 wide and starts at 40. The tall
// measuring box leaves the number of lines free, and the lower bounds of 0 keep a width smaller
// than the room from turning negative.
QRectF ServicePill::pillRect(double width) const {
    const QFontMetricsF metrics(style().font());
    const ServicePillMetrics& sp = kWidgetsMetrics.servicePill;
    const double maxWidth = std::max(0.0, width - sp.room);
    const double textWidth = std::min(metrics.horizontalAdvance(text_), std::max(0.0, maxWidth - 2 * sp.padX));
    const QRectF bounds =
        metrics.boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::AlignCenter | Qt::TextWordWrap, text_);
    const double w = std::min(maxWidth, std::ceil(bounds.width()) + 2 * sp.padX);
    const double h = std::ceil(bounds.height()) + 2 * sp.padY;
    return {(width - w) / 2, 0, w, h};
}

// The width is that of the unwrapped text plus some room. The height is asked for at a width of
// 10000, where text of ordinary length does not wrap, so the hint is that of a single line.
QSize ServicePill::sizeHint() const {
    const QFontMetricsF metrics(style().font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_) + kWidgetsMetrics.servicePill.hintRoom)),
            heightForWidth(10000)};
}

int ServicePill::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(pillRect(width).height()));
}

void ServicePill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    const QRectF pill = pillRect(width());
    paintPill(p, pill, theme.colors.servicePill);
    const TextStyle s = style();
    p.setFont(s.font());
    p.setPen(s.colorOr(theme.colors.onServicePill));
    const ServicePillMetrics& sp = kWidgetsMetrics.servicePill;
    p.drawText(pill.adjusted(sp.padX, sp.padY, -sp.padX, -sp.padY), Qt::AlignCenter | Qt::TextWordWrap, text_);
}

// The animation starts at the end that belongs to value, so a switch created on is drawn on at
// once and does not slide there.
VantorSwitch::VantorSwitch(bool value, QWidget* parent)
    : QWidget(parent), value_(value), controller_(value ? 1 : 0) {
    setObjectName(QStringLiteral("switch"));
    setScaledFixedSize(this, QSizeF(kWidgetsMetrics.switchControl.target, kWidgetsMetrics.switchControl.target));
}

void VantorSwitch::setValue(bool value) {
    // An unchanged value starts no frames. While frames already run, the flipped value_ is enough:
    // advance() reads it on the next frame and turns round.
    if (value == value_) return;
    value_ = value;
    // Runs from wherever it is, so a quick double flip reverses smoothly.
    if (!frames_.active()) frames_ = AnimationTicker::of(this).listen([this](double ms) { tick(ms); });
}

void VantorSwitch::setOnChanged(std::function<void(bool)> onChanged) {
    onChanged_ = std::move(onChanged);
    update();
}

// Bends the linear controller_ into the drawn position: halfway, at 0.5, the thumb is already at
// 0.75. Switching off follows the same curve backwards.
double VantorSwitch::position() const {
    const double t = controller_;
    return 1 - (1 - t) * (1 - t);  // ease out
}

// The full way takes 200 ms, so a frame of 17 ms moves 0.085 and the twelfth such frame arrives.
// The clamping returns exactly 1.0 or 0.0, which is why the comparison for equality can end the
// frames reliably.
void VantorSwitch::advance(double ms) {
    const double step = ms / 200;
    controller_ = value_ ? std::min(1.0, controller_ + step) : std::max(0.0, controller_ - step);
    if (controller_ == (value_ ? 1.0 : 0.0)) frames_.cancel();
    update();
}

// A pause of 500 ms would otherwise carry the thumb to its end in a single jump; with the cap it
// moves on by 0.085. advance() itself has no cap, so a direct caller can take larger steps.
void VantorSwitch::tick(double ms) {
    // A stalled frame counts as one frame.
    advance(std::min(ms, 17.0));
}

void VantorSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    // Drawn in app pixels.
    const double k = interfaceScaleOf(this);
    p.scale(k, k);
    const SwitchMetrics& sm = kWidgetsMetrics.switchControl;
    const QRectF area((width() / k - sm.trackWidth) / 2.0, (height() / k - sm.trackHeight) / 2.0, sm.trackWidth,
                      sm.trackHeight);
    paintSwitch(p, area, position(), theme.colors.switchTrackOff, theme.colors.switchTrackOn,
                theme.colors.switchThumb);
}

// Acts on release and inside the widget, so a press dragged off it is dropped. value_ stays as it
// is here; if the owner refuses the change, nothing moves.
void VantorSwitch::mouseReleaseEvent(QMouseEvent* event) {
    if (onChanged_ && rect().contains(event->position().toPoint())) onChanged_(!value_);
}

SwitchRow::SwitchRow(QString title, std::optional<QString> subtitle, bool value, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), subtitle_(std::move(subtitle)), switch_(new VantorSwitch(value, this)) {
    setObjectName(QStringLiteral("switch-row"));
    // The row takes the taps; the switch only shows the state.
    switch_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Gives the row its disabled look from the start, until a handler is set.
    setOnChanged({});
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SwitchRow::setValue(bool value) { switch_->setValue(value); }

// Two fades make up the disabled look: the effect dims the switch, a child widget that paints
// itself, and paintEvent() dims the row's own icon and texts by the same 0.38. setGraphicsEffect()
// deletes the effect set before, so repeated calls do not pile them up.
void SwitchRow::setOnChanged(std::function<void(bool)> onChanged) {
    onChanged_ = std::move(onChanged);
    auto* fade = new QGraphicsOpacityEffect(switch_);
    fade->setOpacity(onChanged_ ? 1.0 : 0.38);
    switch_->setGraphicsEffect(fade);
    update();
}

void SwitchRow::setIcon(std::function<void(QPainter&, const QRectF&, const QColor&)> glyph, int index) {
    glyph_ = std::move(glyph);
    iconIndex_ = index;
    update();
}

QSize SwitchRow::sizeHint() const {
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    return {scaledPixels(this, m.rowHintWidth), scaledPixels(this, subtitle_ ? m.rowHeightWithSubtitle : m.rowHeight)};
}

// The one source of the row's geometry: resizeEvent() puts the switch at its trailing box and
// paintEvent() takes the icon slot and text boxes from it. It depends on the width, the subtitle,
// the glyph and the switch's size.
RowFrameLayout SwitchRow::frameLayout() const {
    return layoutRowFrame(width(), subtitle_.has_value(), static_cast<bool>(glyph_), QSizeF(switch_->size()), kSettingsKitMetrics.switchEnd,
                          Theme::of(this));
}

void SwitchRow::resizeEvent(QResizeEvent*) {
    const QRectF at = frameLayout().trailing;
    // A child widget sits on whole pixels, so the box is rounded to the nearest one, not cut down.
    switch_->move(static_cast<int>(std::round(at.x())), static_cast<int>(std::round(at.y())));
}

void SwitchRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    p.setOpacity(onChanged_ ? 1.0 : 0.38);
    const RowFrameLayout l = frameLayout();
    if (glyph_) {
        // The square in app pixels.
        const double k = interfaceScaleOf(this);
        p.save();
        // The slot's x and the height are already in widget pixels, so the shift comes before the
        // scaling and the square's side is multiplied by k by hand. With a side of 28, a scale of
        // 1.5 and a row 75 high, the square is 42 high and starts at 16.5.
        p.translate(l.leadingSlot.x(), (height() - kSettingsKitMetrics.iconSquare * k) / 2.0);
        p.scale(k, k);
        paintIconSquare(p, QPointF(0, 0), iconIndex_, theme, glyph_);
        p.restore();
    }
    const TextStyle& titleStyle = theme.text.rowTitle;
    p.setFont(titleStyle.font());
    p.setPen(titleStyle.colorOr(theme.colors.text));
    p.drawText(l.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(titleStyle.font()).elidedText(title_, Qt::ElideRight, l.title.width()));
    if (subtitle_) {
        const TextStyle& subStyle = theme.text.rowSubtitle;
        p.setFont(subStyle.font());
        p.setPen(subStyle.colorOr(theme.colors.textSecondary));
        p.drawText(l.subtitle, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(subStyle.font()).elidedText(*subtitle_, Qt::ElideRight, l.subtitle.width()));
    }
}

// The current value is read from the switch, which holds the only copy of it; the row keeps none
// that could drift apart.
void SwitchRow::mouseReleaseEvent(QMouseEvent* event) {
    if (onChanged_ && rect().contains(event->position().toPoint())) onChanged_(!switch_->value());
}

// Works in unscaled units, so a caller that wants the interface scale sets it on the painter
// first. The glyph may be empty, which leaves the bare tile; otherwise it gets a box centred in
// the square, 2 in from each side for a glyph of 24 in a square of 28.
void paintIconSquare(QPainter& p, const QPointF& topLeft, int index, const Theme& theme,
                     const std::function<void(QPainter&, const QRectF&, const QColor&)>& glyph) {
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    const QRectF box(topLeft, QSizeF(m.iconSquare, m.iconSquare));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.avatarGradient(index).over(box));
    p.drawRoundedRect(box, m.iconSquareRadius, m.iconSquareRadius);
    if (glyph)
        glyph(p, QRectF(box.center() - QPointF(m.iconSquareGlyph, m.iconSquareGlyph) / 2, QSizeF(m.iconSquareGlyph, m.iconSquareGlyph)),
              theme.colors.onAccent);
    const QColor& top = theme.colors.iconSquareRimTop;
    const QColor& bottom = theme.colors.iconSquareRimBottom;
    // One visible end is enough to draw the rim; with both colours fully transparent the stroke is
    // skipped.
    if (top.alpha() > 0 || bottom.alpha() > 0) {
        QLinearGradient rim(box.topLeft(), box.bottomLeft());
        rim.setColorAt(0, top);
        rim.setColorAt(1, bottom);
        p.setPen(QPen(QBrush(rim), 1));
        p.setBrush(Qt::NoBrush);
        // The pen is 1 wide, so the path moves in by 0.5 and its radius shrinks by the same
        // amount. The stroke's outer edge then follows the tile's own corner.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), m.iconSquareRadius - 0.5, m.iconSquareRadius - 0.5);
    }
    p.restore();
}

namespace {

// The event filter behind dressPopup(). It is a child of the window it watches and goes away with
// it. The veil belongs to the host window instead, so it is held through a QPointer, which turns
// null if the host is destroyed first.
class PopupDress : public QObject {
public:
    PopupDress(QWidget* window, PopupPlace place, double radius, bool seeThrough)
        : QObject(window), place_(place), radius_(radius), seeThrough_(seeThrough) {}
    // A window destroyed while showing would otherwise leave its veil lying over the host.
    ~PopupDress() override { delete barrier_; }
    PopupDress(const PopupDress&) = delete;
    PopupDress& operator=(const PopupDress&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        // Shown inside another widget (a picture of the element), it is laid out there.
        if (!window->isWindow()) return false;
        // Pop-ups placed as given get neither a position nor a veil, though their corners are
        // still cut on resize. Since the filter returns false throughout, the window handles these
        // events itself as well.
        if (event->type() == QEvent::Show && place_ != PopupPlace::asGiven) {
            place(window);
            dim(window);
        } else if (event->type() == QEvent::Hide) {
            // The QPointer becomes null with the deletion, which lets the next show create a new
            // veil. Deleting null, when there was none, does nothing.
            delete barrier_;
        } else if (event->type() == QEvent::Resize && !seeThrough_) {
            // A mask has a fixed shape, so it is made anew for each size. See-through windows need
            // none, as their corners are simply left unpainted.
            cut(window);
        }
        return false;
    }

private:
    // Without a parent, or when the parent's window is the pop-up itself, there is nothing to
    // place it over and its position is left alone. The host's geometry is in screen coordinates,
    // as setGeometry() expects for a window.
    void place(QWidget* window) {
        QWidget* parent = window->parentWidget();
        QWidget* host = parent ? parent->window() : nullptr;
        if (!host || host == window) return;
        QSize hint = window->sizeHint();
        // A sheet takes the window's width up to 640, and the height its content needs at that width.
        const int sheetWidth = std::min(host->width(), kWidgetsMetrics.sheetMaxWidth);
        if (place_ == PopupPlace::bottom && window->hasHeightForWidth())
            hint.setHeight(window->heightForWidth(sheetWidth));
        // Placed at the size it will have: a box of a fixed size larger than
        // its hint stood off centre, past the window's edge.
        hint = hint.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
        const QRect box = popupGeometry(host->geometry(), hint, place_);
        // popupGeometry() may have cut the box to the host or given a sheet the host's width, so
        // the window's own limits are applied once more. The top left corner stays as computed.
        const QSize size = box.size().expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
        window->setGeometry(QRect(box.topLeft(), size));
    }

    // The barrier over the window behind: a veil in the theme's barrier colour
    // while the pop-up shows, drawn in that window, so it needs no compositing.
    void dim(QWidget* window) {
        QWidget* parent = window->parentWidget();
        QWidget* host = parent ? parent->window() : nullptr;
        // A second show without a hide between them keeps the veil that is there; two on top of
        // each other would darken the host twice.
        if (!host || host == window || barrier_) return;
        const Theme& theme = Theme::of(window);
        barrier_ = new Veil(place_ == PopupPlace::bottom ? theme.colors.sheetBarrier : theme.colors.dialogBarrier, host);
        barrier_->setObjectName(QStringLiteral("popup-barrier"));
        barrier_->setGeometry(host->rect());
        barrier_->show();
        barrier_->raise();
    }

    // It dims and does nothing else: mouse events pass through to what lies below, so it holds
    // back no input by itself.
    class Veil : public QWidget {
    public:
        Veil(QColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

    protected:
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

    private:
        QColor color_;
    };

    // Used where windows cannot be see-through. For a sheet 300 high with a radius of 12 the
    // rounded box ends at 312, so its lower arcs begin at 300 and the intersection with the
    // window's rectangle leaves the bottom corners square.
    void cut(QWidget* window) {
        QPainterPath shape;
        const QRectF r(window->rect());
        // A sheet's bottom corners stay square: the radius reaches below its edge.
        shape.addRoundedRect(place_ == PopupPlace::bottom ? r.adjusted(0, 0, 0, radius_) : r, radius_, radius_);
        window->setMask(QRegion(shape.toFillPolygon().toPolygon()).intersected(window->rect()));
    }

    PopupPlace place_;
    double radius_;
    bool seeThrough_;
    QPointer<QWidget> barrier_;
};

} // namespace

// A sheet ignores the hint's width. For a host at (100, 50) of 1000 x 700, a hint 300 high and a
// widest sheet of 640, the result is 640 x 300 at (280, 450). QRect's bottom() is the last row
// inside, here 749, so the 1 added makes the sheet end flush with the host's edge. A centred 300 x
// 200 lands at (450, 300). Negative sizes, as in an invalid hint, count as 0, and a larger hint is
// cut to the host.
QRect popupGeometry(const QRect& host, QSize hint, PopupPlace place) {
    if (place == PopupPlace::bottom) {
        const int w = std::min(host.width(), kWidgetsMetrics.sheetMaxWidth);
        const int h = std::min(host.height(), std::max(hint.height(), 0));
        return {host.left() + (host.width() - w) / 2, host.bottom() + 1 - h, w, h};
    }
    const int w = std::min(host.width(), std::max(hint.width(), 0));
    const int h = std::min(host.height(), std::max(hint.height(), 0));
    return {host.left() + (host.width() - w) / 2, host.top() + (host.height() - h) / 2, w, h};
}

// Call it before the window is shown: changing window flags hides a visible widget, and the
// translucent attribute has to be there when the native window is created. Whether windows can be
// see-through is asked once, and the filter keeps the answer, so attribute and mask cannot
// disagree.
void dressPopup(QWidget* window, PopupPlace place, double radius) {
    const bool seeThrough = windowsCanBeSeeThrough();
    window->setWindowFlag(Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_TranslucentBackground, seeThrough);
    window->installEventFilter(new PopupDress(window, place, radius, seeThrough));
}

// Rounds the area's bottom edge to a device pixel, steps back one pixel and converts to logical
// units. For a height of 48 at 100 and a ratio of 1.25 the edge is device pixel 185, so the line
// starts at 184, which is 147.2, or 47.2 within the area, and is 0.8 thick. A ratio of 0 or less
// counts as 1.
QRectF hairlineRect(double width, double height, double screenTop, double d) {
    if (d <= 0) d = 1;
    const double y = (std::round((height + screenTop) * d) - 1) / d - screenTop;
    return {0, y, width, 1 / d};
}

Hairline::Hairline(std::optional<QColor> color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
    setObjectName(QStringLiteral("hairline"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(1);
}

QSize Hairline::sizeHint() const { return {100, 1}; }

void Hairline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double d = devicePixelRatioF();
    // The offset within the window matters because, at a fractional ratio, a widget can begin
    // between two device pixels; rounding from its own top alone could blur the line over two.
    const double top = mapTo(window(), QPointF(0, 0)).y();
    p.fillRect(hairlineRect(width(), height(), top, d), color_.value_or(Theme::of(this).colors.divider));
}

// The painter's origin must be the sheet's top left corner. The body is drawn longer than the
// sheet by the radius, so its lower rounding falls below the edge and the bottom corners look
// square.
void paintBottomSheet(QPainter& p, QSizeF size, const Theme& theme) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double r = theme.metrics.sheetTopRadius;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), size).adjusted(0, 0, 0, r), r, r);
    p.fillPath(shape, theme.colors.sheetBackground);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.dragHandle);
    p.drawRoundedRect(QRectF((size.width() - theme.metrics.dragHandleWidth) / 2, 8, theme.metrics.dragHandleWidth,
                             theme.metrics.dragHandleHeight),
                      2, 2);
    p.restore();
}

SheetRowButton::SheetRowButton(const QString& text, SheetRowLook look, QWidget* parent)
    : QPushButton(text, parent), look_(look) {
    setFlat(true);
    if (look_.fixedHeight)
        setScaledFixedHeight(this, 48);
    else
        setMinimumHeight(scaledPixels(this, 48));
}

// Replaces the button's own painting altogether, so the text, the pressed splash and the inset are
// what appears. The danger colour wins over the style's. The font is set before eliding because
// p.fontMetrics() measures with the painter's current font.
void SheetRowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    if (isDown()) p.fillRect(rect(), theme.colors.splash);
    const TextStyle& style = theme.text.menuItem;
    p.setFont(style.font());
    p.setPen(look_.destructive ? theme.colors.danger : style.colorOr(theme.colors.menuText));
    const int inset = scaledPixels(this, look_.inset);
    const QRect box = rect().adjusted(inset, 0, -inset, 0);
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
               look_.elide ? p.fontMetrics().elidedText(text(), Qt::ElideRight, box.width()) : text());
}

// Font, colour and margins are copied from the theme at creation, so the label does not follow a
// later theme by itself. At an app scale of 1.25 the side margins of 16 become 20 and the bottom
// one of 8 becomes 10.
QLabel* makeSheetTitle(const QString& text, const Theme& theme, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    title->setFont(theme.text.dialogTitle.font());
    const double k = theme.metrics.appScale();
    title->setContentsMargins(int(std::lround(16 * k)), 0, int(std::lround(16 * k)), int(std::lround(8 * k)));
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, theme.text.dialogTitle.colorOr(theme.colors.dialogText));
    title->setPalette(palette);
    return title;
}

QPushButton* makeSheetButton(const QString& text, const Theme& theme, QWidget* owner, double labelPixels) {
    auto* button = new QPushButton(text, owner);
    setScaledFixedHeight(button, 48);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = theme.text.buttonLabel.font();
    // With 0 the theme's label size and letter spacing stay. Otherwise 14 at a scale of 1.25 gives
    // 17.5, rounded to 18; the lower bound of 1 is there because QFont takes only pixel sizes
    // above 0.
    if (labelPixels > 0) {
        font.setPixelSize(std::max(1, int(std::lround(labelPixels * theme.metrics.appScale()))));
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    }
    button->setFont(font);
    // The colours are written with their alpha, so a translucent accent stays translucent. No font
    // is named here, which leaves the one set above in force.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; }")
                              .arg(theme.colors.accent.name(QColor::HexArgb), theme.colors.onAccent.name(QColor::HexArgb))
                              .arg(scaledPixels(owner, 8)));
    return button;
}

// The arrow and the title are children of the bar, and the bar belongs to parent, so the returned
// struct owns nothing and can be copied. The caller still has to place the bar in its layout and
// connect the back button.
PageBar makePageBar(const QString& title, const Theme& theme, QWidget* parent) {
    PageBar made{new QWidget(parent), nullptr, nullptr};
    made.bar->setFixedHeight(int(theme.metrics.toolbarHeight));
    QPalette barColours = made.bar->palette();
    barColours.setColor(QPalette::Window, theme.colors.background);
    made.bar->setPalette(barColours);
    // A child widget does not paint its palette's window colour unless this is on.
    made.bar->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(made.bar);
    const double k = theme.metrics.appScale();
    row->setContentsMargins(int(std::lround(4 * k)), 0, int(std::lround(16 * k)), 0);
    made.back = new QToolButton(made.bar);
    setButtonGlyph(made.back, Glyph::arrow_back);
    made.back->setAutoRaise(true);
    QPalette backColours = made.back->palette();
    backColours.setColor(QPalette::ButtonText, theme.colors.headerIcon);
    made.back->setPalette(backColours);
    made.title = new QLabel(title, made.bar);
    made.title->setFont(theme.text.headerTitle.font());
    QPalette titleColours = made.title->palette();
    titleColours.setColor(QPalette::WindowText, theme.text.headerTitle.colorOr(theme.colors.titleText));
    made.title->setPalette(titleColours);
    row->addWidget(made.back);
    // The stretch gives the title the spare width, which keeps the arrow at the left edge.
    row->addWidget(made.title, 1);
    return made;
}

} // namespace tolm
