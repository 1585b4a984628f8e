#include "features/accounts/whatsapp_code_boxes.h"

#include "widgets/theme/accounts_metrics.h"
#include "widgets/theme/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tolm::accounts {

// Box width depends on the width offered, not on the code's length: 300 gives (300 - 16 - 28) / 8
// = 32, then held between minBox and maxBox. For "ABCD-EFGH" the characters are "ABCDEFGH" and
// half is 4; with seven characters half is 3, so the shorter group comes first.
CodeBoxesLayout codeBoxesLayout(const QString& code, double available) {
    CodeBoxesLayout l;
    l.characters = code;
    l.characters.remove(QLatin1Char('-'));
    l.half = static_cast<int>(l.characters.size() / 2);
    // Sized for eight characters: seven gaps and the dash cell.
    l.box = std::clamp((available - 16 - 28) / 8, kAccountsMetrics.codeBoxes.minBox, kAccountsMetrics.codeBoxes.maxBox);
    const auto n = static_cast<double>(l.characters.size());
    if (n > 0) {
        const bool dash = l.half > 0;
        // Of the n - 1 spaces between boxes one is the dash cell: eight characters give six gaps
        // plus the cell. A single character has half 0, so neither gap nor dash is counted.
        const double gaps = std::max(0.0, n - 1 - (dash ? 1 : 0)) * kAccountsMetrics.codeBoxes.gap;
        l.width = n * l.box + gaps + (dash ? kAccountsMetrics.codeBoxes.dashCell : 0);
    }
    return l;
}

WhatsAppCodeBoxes::WhatsAppCodeBoxes(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("whatsapp-code"));
    setAccessibleName(QString());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// code_ keeps its dashes, since it is also what a tap hands to onCopy_; they are stripped only in
// the layout.
void WhatsAppCodeBoxes::setCode(const QString& code, bool expired) {
    if (code == code_ && expired == expired_) return;
    code_ = code;
    expired_ = expired;
    // Read out as one button whose label is the code as given.
    setAccessibleName(code_);
    setCursor(expired_ ? Qt::ArrowCursor : Qt::PointingHandCursor);
    placeBoxes();
    updateGeometry();
    update();
}

int WhatsAppCodeBoxes::heightForWidth(int width) const {
    const CodeBoxesLayout l = codeBoxesLayout(code_, width);
    // Rounded up so that a fractional box height is not cut off at the bottom.
    return static_cast<int>(std::ceil(l.box * kAccountsMetrics.codeBoxes.heightScale + 2 * kAccountsMetrics.codeBoxes.rowPadding));
}

QSize WhatsAppCodeBoxes::sizeHint() const {
    const int w = std::max(width(), 320);
    return {w, heightForWidth(w)};
}

std::vector<QRectF> WhatsAppCodeBoxes::boxRects() const {
    const CodeBoxesLayout l = codeBoxesLayout(code_, width());
    std::vector<QRectF> rects;
    // Centres the row. When minBox makes the row wider than the widget, x starts below zero and
    // both ends overhang equally.
    double x = (width() - l.width) / 2;
    for (int i = 0; i < l.characters.size(); ++i) {
        // The dash cell replaces the normal gap in front of box half: with eight characters box 4
        // is preceded by the cell, and boxes 1 to 3 and 5 to 7 by a gap.
        if (i > 0) x += i == l.half ? kAccountsMetrics.codeBoxes.dashCell : kAccountsMetrics.codeBoxes.gap;
        rects.emplace_back(x, kAccountsMetrics.codeBoxes.rowPadding, l.box, l.box * kAccountsMetrics.codeBoxes.heightScale);
        x += l.box;
    }
    return rects;
}

void WhatsAppCodeBoxes::placeBoxes() {
    const CodeBoxesLayout l = codeBoxesLayout(code_, width());
    while (boxes_.size() > static_cast<std::size_t>(l.characters.size())) {
        delete boxes_.back();
        boxes_.pop_back();
    }
    while (boxes_.size() < static_cast<std::size_t>(l.characters.size())) {
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("whatsapp-code-box-%1").arg(boxes_.size()));
        // Lets taps pass through to the row, which is where mouseReleaseEvent() handles them.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A child created after its parent became visible stays hidden until it is shown.
        box->show();
        boxes_.push_back(box);
    }
    const auto rects = boxRects();
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i]->setGeometry(rects[i].toAlignedRect());
        boxes_[i]->setToolTip(QString());
        boxes_[i]->setProperty("character", QString(l.characters[static_cast<qsizetype>(i)]));
    }
}

void WhatsAppCodeBoxes::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBoxes();
}

void WhatsAppCodeBoxes::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    const CodeBoxesLayout l = codeBoxesLayout(code_, width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor border = expired_ ? theme.colors.hint : theme.colors.accent;
    const QColor glyph = expired_ ? theme.colors.textSecondary : theme.colors.text;
    const TextStyle style = theme.text.body.withSize(kAccountsMetrics.codeBoxes.glyphScale * l.box).withWeight(500);
    painter.setFont(style.font());
    const auto rects = boxRects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // Moves the outline half a pixel inwards so that the one-pixel pen stays within the box.
        const QRectF box = rects[i].adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, kAccountsMetrics.codeBoxes.boxRadius, kAccountsMetrics.codeBoxes.boxRadius);
        painter.setPen(glyph);
        painter.drawText(rects[i], Qt::AlignCenter, QString(l.characters[static_cast<qsizetype>(i)]));
        // The dash is painted along with the last box of the first half, index 3 of eight, in the
        // cell that boxRects() left free to its right.
        if (static_cast<int>(i) + 1 == l.half && l.half > 0) {
            const QRectF cell(rects[i].right(), rects[i].top(), kAccountsMetrics.codeBoxes.dashCell, rects[i].height());
            painter.setPen(theme.colors.textSecondary);
            painter.drawText(cell, Qt::AlignCenter, QStringLiteral("-"));
        }
    }
}

void WhatsAppCodeBoxes::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the row is ignored, so dragging away abandons the tap. Gaps and the dash
    // cell count as part of the target.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (expired_ || code_.isEmpty()) return;
    if (onCopy_) onCopy_(code_);
}

} // namespace tolm::accounts
