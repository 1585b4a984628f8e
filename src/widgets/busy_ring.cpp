/*
 * Draws a three-quarter arc and turns it by the time the shared ticker reports. Showing the widget
 * starts the listening and hiding it cancels it, so a hidden ring asks for no repaints.
 */
#include "widgets/busy_ring.h"

#include "widgets/animation_ticker.h"
#include "widgets/theme/theme.h"

#include <QPainter>

#include <cmath>

namespace tolm {

namespace {
constexpr int kSpanDegrees = 270;
} // namespace

BusyRing::BusyRing(QWidget* parent)
    : BusyRing(kWidgetsMetrics.busyRing.side, kWidgetsMetrics.busyRing.stroke, std::nullopt, parent) {}

BusyRing::BusyRing(int side, double stroke, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), stroke_(stroke), color_(std::move(color)) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BusyRing::showEvent(QShowEvent*) {
    // The ring turns for as long as it is shown.
    frames_ = AnimationTicker::of(this).listen([this](double ms) {
        // A tick of a quarter of kTurnMs adds 90 degrees; fmod keeps the angle below 360 however
        // long the ring stays up.
        angle_ = std::fmod(angle_ + 360 * ms / kTurnMs, 360);
        update();
    });
}

// angle_ is kept, so the next show goes on from where the arc stood.
void BusyRing::hideEvent(QHideEvent*) { frames_.cancel(); }

void BusyRing::setColor(std::optional<QColor> color) {
    color_ = std::move(color);
    update();
}

void BusyRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color_.value_or(Theme::of(this).colors.accent), stroke_, Qt::SolidLine, Qt::RoundCap));
    // The pen is centred on its path, so half the stroke lies outside the box; a whole stroke of
    // inset keeps that half within the widget.
    const double inset = stroke_;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts angles counter-clockwise in sixteenths of a degree.
    p.drawArc(box, int(-angle_ * 16), kSpanDegrees * 16);
}

} // namespace tolm
