#include "features/accounts/whatsapp_account_parts.h"

#include "widgets/busy_ring.h"
#include "widgets/glyphs.h"
#include "widgets/settings_kit/page_label.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <QFontMetricsF>

#include <cmath>

namespace tolm::accounts {

namespace {
constexpr int kFabHeight = 56;
constexpr double kFabSidePadding = 20;
constexpr double kFabIcon = 24;
constexpr double kFabIconGap = 8;
constexpr int kFabSpinner = 24;
constexpr double kFabSpinnerStroke = 2.5;
} // namespace

NextFab::NextFab(QString label, QWidget* parent) : QAbstractButton(parent) {
    setText(std::move(label));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    spinner_ = new BusyRing(kFabSpinner, kFabSpinnerStroke, Theme::of(parent ? parent : this).colors.onAccent, this);
    spinner_->hide();
}

QSize NextFab::sizeHint() const {
    const QFontMetricsF metrics(Theme::of(this).text.buttonLabel.font());
    const double w = 2 * kFabSidePadding + metrics.horizontalAdvance(text()) + kFabIconGap + kFabIcon;
    return {static_cast<int>(std::ceil(w)), kFabHeight};
}

void NextFab::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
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
    if (busy_) return;
    const QFont font = theme.text.buttonLabel.font();
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
    p.setPen(theme.colors.onAccent);
    p.setFont(font);
    p.drawText(QRectF(kFabSidePadding, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    // The back arrow turned round points forward.
    const QRectF icon(kFabSidePadding + textWidth + kFabIconGap, (height() - kFabIcon) / 2, kFabIcon, kFabIcon);
    p.save();
    p.translate(icon.center());
    p.scale(-1, 1);
    p.translate(-icon.center());
    paintGlyph(p, icon, Glyph::arrow_back, theme.colors.onAccent, kFabIcon);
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
    column->addWidget(child);
    return box;
}

} // namespace tolm::accounts
