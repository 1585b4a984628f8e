#include "widgets/settings_kit/busy_line.h"

#include "widgets/scaled_size.h"

#include "widgets/animation_ticker.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tolm {

BusyLine::BusyLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("page-busy"));
    setScaledFixedHeight(this, kSettingsKitMetrics.busyLineHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

BusyLine::~BusyLine() = default;

std::pair<double, double> BusyLine::segment() const {
    // A segment of 40 % of the width sweeps in from the start and out at the end.
    const double head = phase_ * 1.4;
    return {std::clamp(head - 0.4, 0.0, 1.0), std::clamp(head, 0.0, 1.0)};
}

void BusyLine::advance(double ms) {
    phase_ = std::fmod(phase_ + ms / 1500, 1.0);
    update();
}

void BusyLine::showEvent(QShowEvent*) {
    if (!frames_.active()) frames_ = AnimationTicker::of(this).listen([this](double ms) { advance(std::min(ms, 17.0)); });
}

void BusyLine::hideEvent(QHideEvent*) { frames_.cancel(); }

void BusyLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    QColor track = theme.colors.accent;
    track.setAlphaF(0.24f);
    p.fillRect(rect(), track);
    const auto [from, to] = segment();
    p.fillRect(QRectF(from * width(), 0, (to - from) * width(), height()), theme.colors.accent);
}

} // namespace tolm
