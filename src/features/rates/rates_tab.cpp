/*
 * Draws a tab whose highlight fades between clear and chosen. setChosen sets the target and, on a
 * visible tab, starts a ticker listener that moves shown_ towards it; paintEvent derives fill
 * opacity and text colour from shown_ alone.
 */
#include "features/rates/rates_tab.h"

#include "widgets/animation_ticker.h"
#include "widgets/theme/rates_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace tolm {

RatesTab::RatesTab(const QString& key, const QString& label, double radius, QWidget* parent)
    : QAbstractButton(parent), radius_(radius) {
    setObjectName(key);
    setText(label);
    setCursor(Qt::PointingHandCursor);
}

void RatesTab::setChosen(bool chosen) {
    if (chosen_ == chosen) return;
    chosen_ = chosen;
    // A hidden tab takes its look at once.
    if (!isVisible()) {
        shown_ = chosen ? 1 : 0;
        fade_ = {};
        update();
        return;
    }
    fade_ = AnimationTicker::of(this).listen([this](double ms) {
        // The step is the elapsed share of tabMs, so the frame rate doesn't change the length: at
        // 200 ms, a 16 ms tick adds 0.08. Clamping lands on exactly 0 or 1, which the equality
        // test below needs to end the fade.
        const double step = ms / kRatesMetrics.panel.tabMs;
        shown_ = chosen_ ? std::min(1.0, shown_ + step) : std::max(0.0, shown_ - step);
        if (shown_ == (chosen_ ? 1.0 : 0.0)) fade_ = {};
        update();
    });
}

void RatesTab::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (shown_ > 0) {
        QColor fill = theme.colors.accent;
        fill.setAlphaF(float(fill.alphaF() * shown_));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }
    p.setPen(lerpColor(theme.colors.textSecondary, theme.colors.onAccent, shown_));
    const QFont font = theme.text.buttonLabel.font();
    p.setFont(font);
    p.drawText(rect(), Qt::AlignCenter, QFontMetrics(font).elidedText(text(), Qt::ElideRight, width()));
}

} // namespace tolm
