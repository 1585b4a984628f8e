/*
 * A horizontal slider that paints itself and takes its value straight from the pointer's position.
 * thumbCentre() turns the value into a place and valueAt() a place into the value, both over the
 * track from trackStart() to trackEnd(), so the thumb goes to the step nearest the pointer.
 * pressed_ marks a drag with the left button, from press to release; keys are left to QSlider.
 */
#include "widgets/settings_slider.h"

#include "widgets/scaled_size.h"
#include "widgets/theme/theme.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tolm {

SettingsSlider::SettingsSlider(int minimum, int maximum, double thumbRadius, double haloRadius, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), thumbRadius_(thumbRadius), haloRadius_(haloRadius) {
    setRange(minimum, maximum);
    setSingleStep(1);
    setPageStep(1);
    setScaledFixedHeight(this, std::ceil(haloRadius * 2));
    setCursor(Qt::PointingHandCursor);
}

// The radii are app pixels, times the interface scale.
double SettingsSlider::trackStart() const { return haloRadius_ * interfaceScaleOf(this); }
// The track is inset by the halo radius, so the halo has room at both ends. In a widget too narrow
// for that the end falls back to the start, and the length is 0, not negative.
double SettingsSlider::trackEnd() const { return std::max(trackStart(), width() - trackStart()); }

QPointF SettingsSlider::thumbCentre() const {
    const double span = maximum() - minimum();
    // With minimum equal to maximum there is no span to divide by, and the thumb rests at the
    // start.
    const double t = span > 0 ? (value() - minimum()) / span : 0;
    return {trackStart() + t * (trackEnd() - trackStart()), height() / 2.0};
}

int SettingsSlider::valueAt(double x) const {
    const double length = trackEnd() - trackStart();
    const double t = length > 0 ? std::clamp((x - trackStart()) / length, 0.0, 1.0) : 0;
    // On a track from 20 to 220 with a range of 0 to 10, x = 97 gives t = 0.385, so 3.85, rounded
    // to 4. Places beyond the track give the nearest end value.
    return minimum() + int(std::lround(t * (maximum() - minimum())));
}

void SettingsSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QSlider::mousePressEvent(event);
    pressed_ = true;
    setSliderDown(true);
    setValue(valueAt(event->position().x()));
    update();
}

void SettingsSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) return;
    setValue(valueAt(event->position().x()));
}

void SettingsSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) return QSlider::mouseReleaseEvent(event);
    pressed_ = false;
    // Set before setSliderDown(false), which emits sliderReleased(), so that its listeners read
    // the final value.
    setValue(valueAt(event->position().x()));
    setSliderDown(false);
    update();
}

void SettingsSlider::wheelEvent(QWheelEvent* event) {
    if (wheelScrollsPage_) {
        event->ignore();  // on to the scrolling page
        return;
    }
    QSlider::wheelEvent(event);
}

void SettingsSlider::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double y = height() / 2.0;
    const double k = interfaceScaleOf(this);
    const QPointF thumb = thumbCentre();
    QColor rest = theme.colors.accent;
    rest.setAlphaF(0.24f);
    p.setPen(Qt::NoPen);
    p.setBrush(rest);
    const double half = 1.5 * k;
    p.drawRoundedRect(QRectF(trackStart(), y - half, trackEnd() - trackStart(), 2 * half), half, half);
    p.setBrush(theme.colors.accent);
    // Drawn over the pale full-length track up to the thumb's centre; the thumb comes last and
    // covers the join.
    p.drawRoundedRect(QRectF(trackStart(), y - half, thumb.x() - trackStart(), 2 * half), half, half);
    if (pressed_ || hasFocus()) {
        QColor halo = theme.colors.accent;
        halo.setAlpha(theme.metrics.sliderOverlayAlpha);
        p.setBrush(halo);
        p.drawEllipse(thumb, haloRadius_ * k, haloRadius_ * k);
    }
    p.setBrush(theme.colors.accent);
    p.drawEllipse(thumb, thumbRadius_ * k, thumbRadius_ * k);
}

} // namespace tolm
