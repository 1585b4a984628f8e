#include "widgets/busy_ring.h"

#include "widgets/animation_ticker.h"
#include "widgets/theme/theme.h"

#include <QPainter>

#include <cmath>

namespace tolm {

namespace {
constexpr double kStroke = 3;
constexpr int kSpanDegrees = 270;
} // namespace

BusyRing::BusyRing(QWidget* parent) : QWidget(parent) {
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BusyRing::showEvent(QShowEvent*) {
    // The ring turns for as long as it is shown.
    frames_ = AnimationTicker::of(this).listen([this](double ms) {
        angle_ = std::fmod(angle_ + 360 * ms / kTurnMs, 360);
        update();
    });
}

void BusyRing::hideEvent(QHideEvent*) { frames_.cancel(); }

void BusyRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::of(this).colors.accent, kStroke, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(kStroke, kStroke, -kStroke, -kStroke);
    // Qt counts angles counter-clockwise in sixteenths of a degree.
    p.drawArc(box, int(-angle_ * 16), kSpanDegrees * 16);
}

} // namespace tolm
