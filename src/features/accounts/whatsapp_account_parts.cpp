/*
 * Draws the next button of the account pages, a pill whose label and arrow give way to a spinner
 * while busy, and makes their padded text lines. sizeHint and paintEvent lay out the same row from
 * the same metrics and font, so a change to one needs the other.
 */
#include "features/accounts/whatsapp_account_parts.h"

#include "widgets/busy_ring.h"
#include "widgets/glyphs.h"
#include "widgets/settings_kit/page_label.h"
#include "widgets/theme/accounts_metrics.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <QFontMetricsF>

#include <cmath>

namespace tolm::accounts {

NextFab::NextFab(QString label, QWidget* parent) : QAbstractButton(parent) {
    setText(std::move(label));
    setCursor(Qt::PointingHandCursor);
    // Needs the text set above. The size is fixed here once, so a later setText would not widen
    // the button.
    setFixedSize(sizeHint());
    spinner_ = new BusyRing(kAccountsMetrics.fab.spinner, kAccountsMetrics.fab.spinnerStroke, Theme::of(parent ? parent : this).colors.onAccent, this);
    // Without an explicit hide, a child appears together with its parent.
    spinner_->hide();
}

QSize NextFab::sizeHint() const {
    const QFontMetricsF metrics(Theme::of(this).text.buttonLabel.font());
    // Rounded up below, as a cut fraction would come off the right padding: 141.2 gives 142.
    const double w = 2 * kAccountsMetrics.fab.sidePadding + metrics.horizontalAdvance(text()) + kAccountsMetrics.fab.iconGap + kAccountsMetrics.fab.icon;
    return {static_cast<int>(std::ceil(w)), kAccountsMetrics.fab.height};
}

void NextFab::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    // A busy button takes no clicks; ending busy enables it again, whatever was set before.
    setEnabled(!busy);
    spinner_->setVisible(busy);
    update();
}

void NextFab::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void NextFab::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? theme.colors.accentPressed : theme.colors.accent);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // The spinner is a child widget and paints itself on top of the pill.
    if (busy_) return;
    const QFont font = theme.text.buttonLabel.font();
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
    p.setPen(theme.colors.onAccent);
    p.setFont(font);
    p.drawText(QRectF(kAccountsMetrics.fab.sidePadding, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    // The back arrow turned round points forward.
    const QRectF icon(kAccountsMetrics.fab.sidePadding + textWidth + kAccountsMetrics.fab.iconGap, (height() - kAccountsMetrics.fab.icon) / 2, kAccountsMetrics.fab.icon, kAccountsMetrics.fab.icon);
    p.save();
    // Mirrors about the icon's centre: x becomes 2c - x, so with c = 100 a point at 92 lands at
    // 108. Scaling without the two moves would throw the icon left of the button.
    p.translate(icon.center());
    p.scale(-1, 1);
    p.translate(-icon.center());
    paintGlyph(p, icon, Glyph::arrow_back, theme.colors.onAccent, kAccountsMetrics.fab.icon);
    p.restore();
}

QLabel* pageText(const QString& text, const TextStyle& style, const QColor& color, bool centred, QMargins padding,
                 QWidget* parent) {
    return pageLabel(text, style, color, centred ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop,
                     padding, parent);
}

QLabel* errorLine(const QString& text, const QString& key, bool centred, const Theme& theme, QWidget* parent) {
    QLabel* line = pageText(text, theme.text.sectionNote, theme.colors.danger, centred, QMargins(21, 10, 21, 0), parent);
    line->setObjectName(key);
    return line;
}

QWidget* padded(QWidget* child, QMargins margins, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(margins);
    column->setSpacing(0);
    // The layout makes box the child's parent, so the child is deleted with it.
    column->addWidget(child);
    return box;
}

} // namespace tolm::accounts
