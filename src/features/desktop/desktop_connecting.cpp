/*
 * Shows the connection state as a small animated pill with a spinner, a shield, a status text and
 * a retry link. Status, router, hover and timer events all end in refresh, which builds a state
 * and passes it to apply if it differs from the current one. apply computes the new layout and
 * starts the width and visibility runs, and tick advances them frame by frame. Size, part
 * rectangles and painting all derive from layout_, contentWidth and visibility_, so these must
 * change together.
 */
#include "features/desktop/desktop_connecting.h"

#include "l10n/app_localizations.h"
#include "vantor_net/entry_router.h"
#include "widgets/animation_ticker.h"
#include "widgets/theme/desktop_metrics.h"
#include "widgets/theme/theme.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolm {

// A status not known yet counts as connected, and so does updating, so neither brings up the pill.
DesktopConnectingKind connectingKindOf(std::optional<ConnectionStatus> status) {
    if (!status) return DesktopConnectingKind::connected;
    switch (*status) {
    case ConnectionStatus::connecting: return DesktopConnectingKind::connecting;
    case ConnectionStatus::waitingForNetwork: return DesktopConnectingKind::waiting;
    case ConnectionStatus::updating:
    case ConnectionStatus::connected: break;
    }
    return DesktopConnectingKind::connected;
}

// Works from its arguments alone; the bool passed to measure tells link text from status text. For
// waiting, a status text 100.2 wide gives a textWidth of 101 and a width of 137, and a link 50
// wide adds 62, which makes 199.
ConnectingLayout computeConnectingLayout(const ConnectingState& state, const AppLocalizations& l10n,
                                         const ConnectingMeasure& measure) {
    ConnectingLayout layout;
    // Waiting shows its text at once, connecting just under the pointer. Without a text the width
    // is 0 and the pill shrinks to its icon.
    if (state.kind == DesktopConnectingKind::waiting) layout.text = l10n.text("desktopConnectingWaiting");
    else if (state.kind == DesktopConnectingKind::connecting && state.hover)
        layout.text = l10n.text("desktopConnectingConnecting");
    layout.textWidth = layout.text.isEmpty() ? 0 : std::ceil(measure(layout.text, false));
    layout.width = layout.textWidth > 0 ? layout.textWidth + 36 : 0;
    if (state.kind == DesktopConnectingKind::waiting)
        layout.width += measure(l10n.text("desktopConnectingTryNow"), true) + 12;
    layout.showRetry = state.kind == DesktopConnectingKind::waiting;
    layout.proxy = state.proxy;
    // A chosen relay keeps the pill up even while connected; the spinner then rests.
    layout.visible = state.proxy || state.kind != DesktopConnectingKind::connected;
    layout.spinning = state.kind != DesktopConnectingKind::connected;
    return layout;
}

// Gives the spinner's arc at t milliseconds in 1/16 degree, so 5760 is a full turn. A cycle lasts
// 3000 ms: 500 at the shortest length, 1000 growing, 500 at the longest, 1000 shrinking. At t =
// 1000 the base is 6120 mod 5760 = 360 and growth is halfway, so the length is 360 + 1980 = 2340
// and the start is 360 - 2340 = -1980.
RadialArc connectingRadialArc(std::int64_t t) {
    constexpr std::int64_t turn = 5760, min = 360, max = 4320;
    // Falls by one full turn per second, which rotates the whole arc.
    const std::int64_t linear = turn - ((t * turn / 1000) % turn);
    const std::int64_t cycles = t / 3000;
    const std::int64_t phase = t % 3000;
    // The arc shrinks at its far end, so a cycle ends with its start shifted. The 1800 added per
    // cycle makes up for that: the first cycle ends near -3960, the same angle as the 1800 where
    // the second begins.
    const double base = std::fmod(static_cast<double>(linear + min + cycles * (turn + min - max)), double(turn));
    const double wrapped = base < 0 ? base + double(turn) : base;
    // Runs from 0 to 1 over 1000 ms, slow at both ends.
    auto eased = [](std::int64_t p) { return (1 - std::cos(std::numbers::pi * static_cast<double>(p) / 1000.0)) / 2; };
    if (phase <= 500) return {wrapped - double(min), int(min)};
    if (phase <= 1500) {
        // start + length stays at the base, so growth extends the start while the other end keeps
        // the steady rotation. The shrinking phase below holds the start steady and pulls in the
        // other end.
        const int length = static_cast<int>(std::lround(double(min) + double(max - min) * eased(phase - 500)));
        return {wrapped - length, length};
    }
    if (phase <= 2000) return {wrapped - double(max), int(max)};
    const int length = static_cast<int>(max - std::lround(double(max - min) * eased(phase - 2000)));
    return {wrapped - double(max), length};
}

// True for an entry picked by hand that has an address. The automatic choice, an entry with an
// empty address, an unknown id and a missing router all give false.
bool relayChosen(const EntryRouter* router) {
    if (!router) return false;
    const EntryRouterState state = router->state();
    if (state.choice == QLatin1String(kAutoEntryChoice)) return false;
    for (const ServerEntry& entry : router->entries())
        if (entry.id == state.current) return !entry.address.isEmpty();
    return false;
}

DesktopConnecting::DesktopConnecting(Uses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("desktop-connecting"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    clock_ = uses_.clock;
    // The refresh lets a connecting state that was held back during the grace time appear now.
    graceTimer_ = clock_->startTimer(kGrace, [this] {
        graceOver_ = true;
        refresh();
    });
    router_ = uses_.router;
    if (router_) routerWatch_ = router_->changed().listen([this](bool) { refresh(); });
    const auto takeStatus = [this](const AsyncValue<ConnectionStatus>& value) {
        // A value that is not there leaves the last known status in place.
        if (auto status = value.value()) status_ = *status;
        refresh();
    };
    statusWatch_ = uses_.status.follow(takeStatus);
    onOpen = [this] {
        if (uses_.openConnection) uses_.openConnection(this);
    };
    // refresh returns early when the state is unchanged, so the size is set here for that case as
    // well.
    updateSize();
}

// The callbacks capture this, so they are ended before the members they use are destroyed.
DesktopConnecting::~DesktopConnecting() {
    frames_.cancel();
    statusWatch_.cancel();
    routerWatch_.cancel();
    graceTimer_.reset();
    firstTimer_.reset();
}

void DesktopConnecting::setHover(bool hover) {
    if (hover == hover_) return;
    hover_ = hover;
    refresh();
}

// While connecting is held back, state_ keeps its old value. A later call therefore still sees the
// difference, and if the connection is up by then, nothing was shown. The first spell arms a timer
// once; after both timers have run out, later spells show at once. Waiting for the network is not
// delayed.
void DesktopConnecting::refresh() {
    const ConnectingState next{connectingKindOf(status_), relayChosen(router_.get()), hover_};
    if (next == state_) return;
    // At start a short connecting spell is not shown.
    if (next.kind == DesktopConnectingKind::connecting && state_.kind == DesktopConnectingKind::connected) {
        if (!firstArmed_) {
            firstArmed_ = true;
            firstTimer_ = clock_->startTimer(kFirstConnecting, [this] {
                firstOver_ = true;
                refresh();
            });
            return;
        }
        if (!firstOver_ || !graceOver_) return;
    }
    apply(next);
}

// Takes the same font and weight as paintEvent, so that the measured widths fit what is drawn.
double DesktopConnecting::measure(const QString& text, bool) const {
    // The link's style differs from the status text's in colour only.
    const Theme& theme = Theme::of(this);
    QFont font = theme.text.menuItem.font();
    font.setWeight(QFont::Normal);
    return QFontMetricsF(font).horizontalAdvance(text);
}

// Moves from the layout on screen to the one for the next state. It distinguishes three cases:
// visibility unchanged, appearing and disappearing.
void DesktopConnecting::apply(const ConnectingState& next) {
    const ConnectingLayout old = layout_;
    ConnectingLayout layout = computeConnectingLayout(
        next, AppLocalizations::of(this), [this](const QString& text, bool link) { return measure(text, link); });
    state_ = next;
    if (layout.visible == old.visible) {
        // The width runs when a text appears or goes, or when a run is already under way. From 0
        // to 137 it is animated; from 137 to 199 at rest it jumps.
        if (layout.width != old.width && (layout.width == 0 || old.width == 0 || widthRunning_)) {
            // Must come before layout_ is replaced, because the run starts from contentWidth,
            // which at rest reads the old width from layout_.
            startWidth(layout.width);
            // The old text stays while the pill shrinks away from it.
            if (layout.text.isEmpty() && !old.text.isEmpty()) {
                layout.text = old.text;
                layout.textWidth = old.textWidth;
            }
        }
        layout_ = layout;
    } else if (layout.visible) {
        startVisibility(true);
        if (widthRunning_) startWidth(layout.width);
        layout_ = layout;
    } else {
        startVisibility(false);
        if (widthRunning_) startWidth(old.width);
        // The old content stays so that there is something to draw while the pill slides away.
        // With visible off, sizeHint drops to zero once the slide ends.
        layout_ = old;
        layout_.visible = false;
    }
    // One live region whose label is the status text.
    setAccessibleName(layout_.text);
    updateSize();
    update();
}

// The width in use right now: the layout's at rest, a linear step between start and target during
// a run. Halfway from 0 to 137 it is 68.5.
double DesktopConnecting::contentWidth() const {
    if (!widthRunning_) return layout_.width;
    return widthStart_ + (widthTarget_ - widthStart_) * widthValue_;
}

void DesktopConnecting::startWidth(double target) {
    // Read first, since it depends on the three values overwritten below. Starting from the
    // current width keeps a redirected run from jumping.
    widthStart_ = contentWidth();
    widthTarget_ = target;
    widthValue_ = 0;
    widthRunning_ = true;
    follow();
}

void DesktopConnecting::startVisibility(bool forward) {
    // 0 means 42 pixels below the resting place and 1 means in place; at 0.5 the pill is drawn 21
    // pixels low.
    visibility_ = forward ? 0 : 1;
    visibilityDirection_ = forward ? 1 : -1;
    follow();
}

// Holds the frame subscription while something moves and drops it otherwise, so a resting pill
// costs no frames. The spinner also counts as shown during a width run, as in paintEvent, and its
// time restarts at 0 when it comes up.
void DesktopConnecting::follow() {
    const bool spinner = layout_.spinning || widthRunning_;
    if (spinner && !spinnerShown_) spinnerMs_ = 0;
    spinnerShown_ = spinner;
    const bool moving = widthRunning_ || visibilityDirection_ != 0 || (spinnerShown_ && visibility_ > 0);
    if (moving && !frames_.active())
        frames_ = AnimationTicker::of(this).listen([this](double elapsed) { tick(elapsed); });
    else if (!moving) frames_.cancel();
}

void DesktopConnecting::tick(double elapsedMs) {
    // The share of a full run that this frame covers; the width and the visibility take the same
    // time.
    const double step = elapsedMs / kDesktopMetrics.connectingMs;
    if (visibilityDirection_ != 0) {
        visibility_ = std::clamp(visibility_ + step * visibilityDirection_, 0.0, 1.0);
        if (visibility_ == 0 || visibility_ == 1) visibilityDirection_ = 0;
        // A pill that has slid out needs no width run, and ending it lets the frames stop.
        if (visibility_ == 0) widthRunning_ = false;
    }
    if (widthRunning_) {
        widthValue_ = std::min(1.0, widthValue_ + step);
        if (widthValue_ >= 1) {
            widthRunning_ = false;
            // A text kept while shrinking goes once the pill is narrow.
            if (layout_.width == 0) {
                layout_.text.clear();
                layout_.textWidth = 0;
            }
        }
    }
    if (spinnerShown_) spinnerMs_ += elapsedMs;
    updateSize();
    update();
    // Comes last, so that it sees which runs this frame has ended.
    follow();
}

// Zero just when the pill is both out of view and meant to be. At the start of sliding in,
// visibility_ is 0 but the layout is visible, so there is already room to draw.
QSize DesktopConnecting::sizeHint() const {
    if (visibility_ == 0 && !layout_.visible) return QSize(0, 0);
    const DesktopConnectingMetrics& cm = kDesktopMetrics.connecting;
    const double box = 2 * cm.margin + cm.pill;
    return QSize(static_cast<int>(std::ceil(contentWidth() + box)), static_cast<int>(box));
}

// Does nothing while the size stays the same, so sizeChanged marks a real change. A zero size also
// hides the widget.
void DesktopConnecting::updateSize() {
    const QSize size = sizeHint();
    if (size == this->size()) return;
    resize(size);
    setVisible(!size.isEmpty());
    Q_EMIT sizeChanged();
}

// Gives a part's place in widget coordinates, slide included. A part not on show or an unknown key
// gives an empty rectangle. Clicks on the retry link and its painting both rely on this.
QRectF DesktopConnecting::partRect(const QString& key) const {
    if (visibility_ == 0 && !layout_.visible) return {};
    const double w = contentWidth();
    const double dy = (1 - visibility_) * 42;
    const DesktopConnectingMetrics& cm = kDesktopMetrics.connecting;
    if (key == QLatin1String("desktop-connecting")) return QRectF(cm.margin, cm.margin + dy, w + cm.pill, cm.pill);
    if (key == QLatin1String("desktop-connecting-text"))
        return w - 36 > 0 && !layout_.text.isEmpty() ? QRectF(40, 13 + dy, w - 36, 18) : QRectF();
    if (key == QLatin1String("desktop-connecting-proxy-on") || key == QLatin1String("desktop-connecting-proxy-off")) {
        const bool on = key.endsWith(QLatin1String("on"));
        const double box = 2 * cm.margin + cm.pill;
        // One of the two shield keys gets a rectangle, the one that matches layout_.proxy.
        return on == layout_.proxy ? QRectF(w + box - cm.iconInset - cm.icon, cm.iconInset + dy, cm.icon, cm.icon) : QRectF();
    }
    if (key == QLatin1String("desktop-connecting-radial"))
        return layout_.spinning || widthRunning_ ? QRectF(cm.iconInset, cm.iconInset + dy, cm.icon, cm.icon) : QRectF();
    if (key == QLatin1String("desktop-connecting-retry")) {
        if (!layout_.showRetry) return {};
        // d is the room for text and link, e what the text leaves for the link. With a width of
        // 199 and a text of 101, d is 163 and e is 62, so a link of 62 starts at 163 + 40 - 62 =
        // 141, right after the text. During a run at 150, e is 13 and the link still starts at
        // 141, cut to 13.
        const double d = w - 36;
        const double e = d - layout_.textWidth;
        if (e <= 0) return {};
        // The 12 must match the one added in computeConnectingLayout, or the link would be cut or
        // leave a gap at full width.
        const double width =
            std::min(e, measure(AppLocalizations::of(this).text("desktopConnectingTryNow"), true) + 12);
        return QRectF(d + 40 - width, 2 + dy, width, 40);
    }
    return {};
}

namespace {

// The shield's outline in a 20 by 20 box, drawn inwards by x on its sides, top and bottom.
QPainterPath shieldPath(double x) {
    QPainterPath path;
    path.moveTo(10, x + 1.5);
    path.cubicTo(12.5, x + 3, 15, x + 4, 17.5 - x, x + 4);
    path.lineTo(17.5 - x, 9);
    path.cubicTo(17.5 - x, 13.5, 14, 16.5, 10, 18.5 - x);
    path.cubicTo(6, 16.5, x + 2.5, 13.5, x + 2.5, 9);
    path.lineTo(x + 2.5, x + 4);
    path.cubicTo(5, x + 4, 7.5, x + 3, 10, x + 1.5);
    path.closeSubpath();
    return path;
}

} // namespace

void DesktopConnecting::paintEvent(QPaintEvent*) {
    if (visibility_ == 0 && !layout_.visible) return;
    const Theme& theme = Theme::of(this);
    const DesktopConnectingColors& colors = theme.connectingColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = contentWidth();
    // The same offset as in partRect, so drawing and hit testing agree during the slide.
    painter.translate(0, (1 - visibility_) * 42);
    // Shadow, then the pill.
    painter.setPen(Qt::NoPen);
    QColor shadow(0, 0, 0, 64);
    painter.setBrush(shadow);
    // Reaches 1 pixel past the pill at the top and sides and 2 below, which makes the shadow fall
    // downwards.
    painter.drawRoundedRect(QRectF(6, 6, w + 32, 33), 16, 16);
    painter.setBrush(colors.background);
    painter.drawRoundedRect(QRectF(7, 7, w + 30, 30), 15, 15);
    QFont font = theme.text.menuItem.font();
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    if (w - 36 > 0 && !layout_.text.isEmpty()) {
        painter.setPen(colors.text);
        const QRectF box(40, 13, w - 36, 18);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(layout_.text, Qt::ElideRight, box.width()));
    }
    // Shield.
    painter.save();
    // This comes to w + 12. At width 0 the shield sits at 12, exactly where the spinner is drawn,
    // so the spinner covers it.
    painter.translate(w + 44 - 12 - 20, 12);
    // Clears the ground under the icon, so that it does not mix with a text reaching below it.
    painter.fillRect(QRectF(0, 0, 20, 20), colors.background);
    if (layout_.proxy) {
        painter.fillPath(shieldPath(0), colors.shieldOn);
        painter.setPen(QPen(colors.background, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(6.5, 10), QPointF(9, 12.5), QPointF(14, 7.5)}));
    } else {
        painter.setPen(QPen(colors.shieldOff, 1.6, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // 0.8 is half the pen's width, which keeps the stroke within the outline of the filled
        // shield.
        painter.drawPath(shieldPath(0.8));
    }
    painter.restore();
    // Spinner, over the shield in the narrow pill.
    if (layout_.spinning || widthRunning_) {
        painter.save();
        painter.translate(12, 12);
        painter.fillRect(QRectF(0, 0, 20, 20), colors.background);
        const RadialArc arc = connectingRadialArc(static_cast<std::int64_t>(spinnerMs_));
        painter.setPen(QPen(colors.spinner, 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc takes 1/16 degree, counter-clockwise positive: the same units.
        painter.drawArc(QRectF(1, 1, 18, 18), static_cast<int>(std::lround(arc.start)), arc.length);
        painter.restore();
    }
    // partRect includes the slide, but the painter is already moved by it, so it is taken out
    // again.
    const QRectF retry = partRect(QStringLiteral("desktop-connecting-retry")).translated(0, -(1 - visibility_) * 42);
    if (!retry.isEmpty()) {
        painter.setPen(colors.link);
        // The 6 on either side make up the 12 added to the link's width, and 2 + 11 = 13 lines its
        // top up with the status text.
        painter.drawText(retry.adjusted(6, 11, -6, 0), Qt::AlignLeft | Qt::AlignTop,
                         AppLocalizations::of(this).text("desktopConnectingTryNow"));
    }
}

void DesktopConnecting::enterEvent(QEnterEvent* event) {
    setHover(true);
    QWidget::enterEvent(event);
}

void DesktopConnecting::leaveEvent(QEvent* event) {
    setHover(false);
    QWidget::leaveEvent(event);
}

void DesktopConnecting::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPointF at = event->position();
    // Tested before the pill as a whole, because the link lies inside it. Without a router the
    // click is still used up and does not open the connection settings.
    if (partRect(QStringLiteral("desktop-connecting-retry")).contains(at)) {
        if (router_) tasks_.spawn(router_->check());
        return;
    }
    // Qt sends the release to the widget that was pressed even if the pointer has left it, so a
    // release outside is ignored here.
    if (rect().contains(at.toPoint()) && onOpen) onOpen();
}

} // namespace tolm
