/*
 * Draws a rounded search field around a line edit, with a magnifier at the left and a clear button
 * while there is text. The field's textChanged drives the button and the layout, while textEdited,
 * which Qt sends for the user's edits alone, and the clear button feed the callback. A new parent
 * or style runs restyle and layoutParts again, because fonts and spacing depend on the theme and
 * its scale.
 */
#include "widgets/search_pill.h"
#include "widgets/scaled_size.h"

#include "l10n/app_localizations.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/widgets_metrics.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace tolm {

void paintSearchIcon(QPainter& p, const QRectF& box, const QColor& color) {
    // The icon is drawn in the largest centred square: a box of 40 by 20 gives s = 20, starting 10
    // from the left.
    const double s = std::min(box.width(), box.height());
    const QPointF o = box.center() - QPointF(s / 2, s / 2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(o + QPointF(s * 0.43, s * 0.43), s * 0.27, s * 0.27);
    // The handle begins at the ring's rim, which at 45 degrees lies at about 0.43 + 0.27 * 0.71 =
    // 0.62 of s.
    p.drawLine(o + QPointF(s * 0.63, s * 0.63), o + QPointF(s * 0.85, s * 0.85));
    p.restore();
}

void paintCloseIcon(QPainter& p, const QRectF& box, const QColor& color) {
    const double s = std::min(box.width(), box.height());
    const QPointF c = box.center();
    const double a = s * 0.3;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-a, -a), c + QPointF(a, a));
    p.drawLine(c + QPointF(a, -a), c + QPointF(-a, a));
    p.restore();
}

namespace {

class ClearButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The painter works in window pixels, so the inset is scaled here.
        const double inset = kWidgetsMetrics.searchPill.clearInset * Theme::of(this).metrics.scale;
        paintCloseIcon(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), Theme::of(this).colors.searchIcon);
    }
};

} // namespace

SearchPill::SearchPill(const QString& hint, QLineEdit* field, QWidget* parent)
    : QWidget(parent), field_(field ? field : new QLineEdit), clear_(new ClearButton(this)) {
    setObjectName(QStringLiteral("search-pill"));
    setScaledFixedHeight(this, kWidgetsMetrics.searchPill.height);
    // The pill becomes the field's Qt parent, also for a field passed in, and deletes it with
    // itself if it is still a child then.
    field_->setParent(this);
    field_->setPlaceholderText(hint);
    field_->setFrame(false);
    field_->setObjectName(QStringLiteral("search-field"));
    setScaledFixedSize(clear_, QSizeF(kWidgetsMetrics.searchPill.clearButton, kWidgetsMetrics.searchPill.clearButton));
    clear_->setToolTip(AppLocalizations::of(this).text("searchClear"));
    // textChanged also comes when code fills the field, so the button follows such text without
    // onChanged_ being called.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clear_->setVisible(!text.isEmpty());
        layoutParts();
    });
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onChanged_) onChanged_(text);
    });
    connect(clear_, &QToolButton::clicked, this, [this] {
        field_->clear();
        // clear() sends textChanged but not textEdited, so the callback has to be called by hand
        // or it would not hear of the clearing.
        if (onChanged_) onChanged_(QString());
    });
    // Text already in a field that was passed in sent its signal before the connection above, so
    // the button's first state is set here.
    clear_->setVisible(!field_->text().isEmpty());
    restyle();
}

void SearchPill::setClearKey(const QString& key) { clear_->setObjectName(key); }

void SearchPill::setFill(std::optional<QColor> color) {
    fill_ = std::move(color);
    update();
}

void SearchPill::restyle() {
    const Theme& theme = Theme::of(this);
    TextStyle style = theme.text.searchText;
    style.letterSpacing = 0;
    field_->setFont(style.font());
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Text, style.colorOr(theme.colors.text));
    palette.setColor(QPalette::PlaceholderText, theme.colors.searchHint);
    // A transparent base lets the pill's own painted fill show behind the text.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, theme.colors.cursor);
    field_->setPalette(palette);
    field_->setAutoFillBackground(false);
    // Set once: a sheet set again restyles the field on every change of scale.
    const QString sheet = QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }");
    if (field_->styleSheet() != sheet) field_->setStyleSheet(sheet);
}

void SearchPill::changeEvent(QEvent* event) {
    // A style change comes with a new interface scale: the text and its
    // placeholder take the scaled font, the parts their places.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::StyleChange) {
        restyle();
        layoutParts();
    }
    QWidget::changeEvent(event);
}

void SearchPill::layoutParts() {
    const SearchPillMetrics& m = kWidgetsMetrics.searchPill;
    const int left = scaledPixels(this, m.side + m.glass + m.glassGap);
    const int right = scaledPixels(this, clear_->isVisible() ? m.clearButton : m.side);
    // In a pill narrower than its two side parts the field gets width 0, not a negative one.
    field_->setGeometry(left, 0, std::max(0, width() - left - right), height());
    clear_->move(width() - clear_->width(), 0);
}

void SearchPill::resizeEvent(QResizeEvent*) { layoutParts(); }

void SearchPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_.value_or(theme.colors.searchField));
    const double k = theme.metrics.scale;
    const SearchPillMetrics& m = kWidgetsMetrics.searchPill;
    // Half the height as the radius rounds the ends fully.
    p.drawRoundedRect(QRectF(rect()), m.height / 2 * k, m.height / 2 * k);
    paintSearchIcon(p, QRectF(m.side * k, (height() - m.glass * k) / 2.0, m.glass * k, m.glass * k),
                    theme.colors.searchIcon);
}

} // namespace tolm
