#include "features/rates/rates_tab.h"

#include "widgets/theme/theme.h"

#include <QFontMetrics>
#include <QPainter>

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
    update();
}

void RatesTab::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (chosen_) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.accent);
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }
    p.setPen(chosen_ ? theme.colors.onAccent : theme.colors.textSecondary);
    const QFont font = theme.text.buttonLabel.font();
    p.setFont(font);
    p.drawText(rect(), Qt::AlignCenter, QFontMetrics(font).elidedText(text(), Qt::ElideRight, width()));
}

} // namespace tolm
