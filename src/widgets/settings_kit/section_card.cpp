/*
 * Stacks rows in a rounded box and draws the hairlines between them. SectionCard holds the side
 * margins and the row layout, while the inner CardBox paints the fill and asks the card for its
 * lines at each paint, so hidden or added rows are taken into account then. The two free functions
 * let a row find the card around it and keep its press feedback within the rounded corners.
 */
#include "widgets/settings_kit/section_card.h"

#include "widgets/scaled_size.h"
#include "widgets/scaled_layout.h"

#include "widgets/panels.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tolm {

namespace {

// The card's inner box: the fill with its rounded corners and the hairlines.
class CardBox : public QWidget {
public:
    explicit CardBox(SectionCard* card) : QWidget(card), card_(card) { setObjectName(QStringLiteral("section-card")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.card);
        const double radius = kSettingsKitMetrics.cardRadius * interfaceScaleOf(this);
        p.drawRoundedRect(QRectF(rect()), radius, radius);
        // Without antialiasing the thin lines are not blurred across neighbouring pixels.
        p.setRenderHint(QPainter::Antialiasing, false);
        for (const QRectF& line : card_->hairlines()) p.fillRect(line, theme.colors.divider);
    }

private:
    SectionCard* card_;
};

} // namespace

SectionCard::SectionCard(std::optional<double> dividerInset, QWidget* parent)
    : QWidget(parent), dividerInset_(dividerInset) {
    setObjectName(QStringLiteral("section-card-frame"));
    auto* outer = new QVBoxLayout(this);
    setScaledMargins(this, outer, QMarginsF(kSettingsKitMetrics.cardMargin, 0, kSettingsKitMetrics.cardMargin, 0));
    outer->setSpacing(0);
    box_ = new CardBox(this);
    outer->addWidget(box_);
    rows_ = new QVBoxLayout(box_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
}

void SectionCard::addRow(QWidget* row) { rows_->addWidget(row); }

std::vector<QRectF> SectionCard::hairlines() const {
    std::vector<QRectF> lines;
    if (!dividerInset_) return lines;
    std::vector<QWidget*> shown;
    // Hidden rows are left out, so the lines fall between rows that are neighbours on screen.
    for (int i = 0; i < rows_->count(); ++i)
        if (QWidget* w = rows_->itemAt(i)->widget(); w && !w->isHidden()) shown.push_back(w);
    const double inset = *dividerInset_ * interfaceScaleOf(this);
    const double width = std::max(0.0, box_->width() - inset);
    const double ratio = box_->devicePixelRatioF();
    // The last shown row gets no line: three rows give two lines. Writing i + 1 < size also holds
    // for an empty list, where size - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
        const QWidget* row = shown[i];
        const double screenTop = row->mapTo(row->window(), QPointF(0, 0)).y();
        // The line is computed in the row's coordinates and moved into those of the box, which
        // paints it.
        lines.push_back(hairlineRect(width, row->height(), screenTop, ratio).translated(inset, row->y()));
    }
    return lines;
}

// Walks up the parents to the nearest card and returns its outline in the row's coordinates: for a
// row 50 below the card's top, the outline starts at -50. A null row or one outside a card gives
// an empty path.
QPainterPath cardShapeAt(const QWidget* row) {
    QPainterPath shape;
    for (const QWidget* w = row ? row->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (const auto* box = dynamic_cast<const CardBox*>(w)) {
            const QPointF offset = row->mapTo(box, QPointF(0, 0));
            const double radius = kSettingsKitMetrics.cardRadius * interfaceScaleOf(box);
            shape.addRoundedRect(QRectF(box->rect()).translated(-offset), radius, radius);
            break;
        }
    }
    return shape;
}

// Intersecting with the card rounds the feedback where a row meets the card's corners; rows away
// from them keep their full rectangle, as do rows outside a card.
void paintRowFeedback(QPainter& p, const QWidget* row) {
    QPainterPath area;
    area.addRect(QRectF(row->rect()));
    const QPainterPath card = cardShapeAt(row);
    if (!card.isEmpty()) area = area.intersected(card);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(area, Theme::of(row).colors.splash);
    p.restore();
}

} // namespace tolm
