/*
 * Builds menus of icon rows and works out where they open. A PopupMenuFrame owns its rows and
 * takes its size from them, so the rows are added first and placeAt is called after. placeAt
 * measures the menu, asks popupArea for the parent's window and popupMenuPlace for the corner, all
 * in global coordinates. A press on a row starts a ripple whose clock the animation ticker
 * advances and rippleRadius reads at paint time.
 */
#include "widgets/popup_menu.h"
#include "widgets/scaled_size.h"
#include "widgets/scaled_layout.h"

#include "widgets/animation_ticker.h"
#include "widgets/theme/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

// A row's width besides its text: the icon with the space around it and the end space.
double popupRowChrome() {
    // The start space counts twice, before the icon and after the text: 18 + 24 + 16 + 18 = 76.
    // The sum is in app pixels, so callers multiply it by the scale.
    const PopupMenuMetrics& m = kWidgetsMetrics.popupMenu;
    return m.iconStart + m.icon + m.iconGap + m.iconStart;
}

} // namespace

QRect popupArea(const QWidget* widget) {
    const QWidget* window = widget ? widget->window() : nullptr;
    // The null rectangle returned here is invalid, which is how placeAt notices that there is no
    // window.
    if (!window) return {};
    return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
}

QPoint popupMenuPlace(QSize menu, QRect area, QRect anchor, int margin) {
    const int w = menu.width();
    const int h = menu.height();
    // Nearer the right side: the menu's right edge meets the anchor's.
    const int roomLeft = anchor.left() - area.left();
    const int roomRight = area.right() - anchor.right();
    // QRect's right() is the last pixel inside, hence the + 1. In an area 400 wide, an anchor from
    // 340 to 379 has 340 on its left and 20 on its right, so a menu 200 wide starts at 380 - 200 =
    // 180.
    int x = roomLeft > roomRight ? anchor.right() + 1 - w : anchor.left();
    int y = anchor.bottom() + 1;
    const int bottom = area.bottom() + 1 - margin;
    const int top = area.top() + margin;
    // No room under the anchor: above it when there is room there.
    if (y + h > bottom && anchor.top() - h >= top) y = anchor.top() - h;
    // The maximum comes last, so the left and top edges win when the menu is larger than the area.
    // std::clamp would not do, as its lower bound must not exceed the upper.
    x = std::max(std::min(x, area.right() + 1 - margin - w), area.left() + margin);
    y = std::max(std::min(y, bottom - h), top);
    return {x, y};
}

QPoint popupKeptInside(QPoint at, QSize menu, QRect area, int margin) {
    const int x = std::max(std::min(at.x(), area.right() + 1 - margin - menu.width()), area.left() + margin);
    const int y = std::max(std::min(at.y(), area.bottom() + 1 - margin - menu.height()), area.top() + margin);
    return {x, y};
}

PopupMenuRow::PopupMenuRow(Glyph glyph, const QString& text, std::optional<QColor> color, QWidget* parent)
    : QPushButton(text, parent), glyph_(glyph), color_(color) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setScaledFixedHeight(this, kHeight);
    const QFontMetricsF m(Theme::of(parent).text.menuItem.font());
    // The text in window pixels; the rest in app pixels.
    const double k = interfaceScaleOf(parent);
    // Rounding up and adding 2 leaves paintEvent a text box no narrower than the text, so a row at
    // its minimum width is not elided.
    const int textWidth = int(std::ceil(m.horizontalAdvance(text))) + 2;
    setMinimumWidth(std::max(int(std::lround(kMinWidth * k)), int(std::lround(popupRowChrome() * k)) + textWidth));
}

double PopupMenuRow::rippleRadius() const {
    if (rippleMs_ < 0) return 0;
    // The circle reaches the row's farthest corner as the ripple ends.
    const double reach = std::hypot(std::max(rippleFrom_.x(), width() - rippleFrom_.x()),
                                    std::max(rippleFrom_.y(), height() - rippleFrom_.y()));
    // The clock runs on past kRippleMs while the button is held, so the fraction is capped at 1.
    // The growth slows toward the end: at half time the radius is 1 - 0.5 * 0.5 = 0.75 of the
    // reach.
    const double t = std::clamp(rippleMs_ / kRippleMs, 0.0, 1.0);
    return reach * (1 - (1 - t) * (1 - t));
}

void PopupMenuRow::mousePressEvent(QMouseEvent* event) {
    rippleFrom_ = event->position();
    rippleMs_ = 0;
    tick_ = AnimationTicker::of(this).listen([this](double ms) {
        rippleMs_ += ms;
        // A held row keeps its full circle until release, while a quick click still plays the
        // ripple to its end.
        if (rippleMs_ >= kRippleMs && !isDown()) {
            rippleMs_ = -1;
            tick_.cancel();
        }
        update();
    });
    // The base class sets the down state that the ripple's end depends on, and emits the click
    // later.
    QPushButton::mousePressEvent(event);
}

void PopupMenuRow::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown() || hasFocus()) p.fillRect(rect(), theme.colors.rowHover);
    if (const double r = rippleRadius(); r > 0) {
        p.save();
        p.setClipRect(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.splash);
        p.drawEllipse(rippleFrom_, r, r);
        p.restore();
    }
    const QColor icon = color_.value_or(theme.colors.menuIcon);
    const QColor text = color_.value_or(theme.text.menuItem.colorOr(theme.colors.menuText));
    const double k = interfaceScaleOf(this);
    const PopupMenuMetrics& m = kWidgetsMetrics.popupMenu;
    paintGlyph(p, QRectF(m.iconStart * k, (height() - m.icon * k) / 2.0, m.icon * k, m.icon * k), glyph_, icon,
               m.icon * k);
    p.setFont(theme.text.menuItem.font());
    p.setPen(text);
    // What the chrome leaves of the width is the text's; longer text is cut with an ellipsis.
    const QRectF box((m.iconStart + m.icon + m.iconGap) * k, 0, width() - popupRowChrome() * k, height());
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(this->text(), Qt::ElideRight, box.width()));
}

PopupMenuFrame::PopupMenuFrame(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    const double padding = kWidgetsMetrics.popupMenu.padding;
    // There is no side margin, so a row's highlight reaches both edges of the menu.
    setScaledMargins(this, column, QMarginsF(0, padding, 0, padding));
    column->setSpacing(0);
}

PopupMenuRow* PopupMenuFrame::addRow(const QString& key, Glyph glyph, const QString& text,
                                     std::optional<QColor> color) {
    auto* row = new PopupMenuRow(glyph, text, color, this);
    row->setObjectName(key);
    // The order of the calls is the order on screen and the order in which the arrow keys walk.
    layout()->addWidget(row);
    return row;
}

void PopupMenuFrame::placeAt(QRect anchor) {
    // The size must be settled first, because the place is worked out from size().
    adjustSize();
    const QWidget* owner = parentWidget();
    const QRect area = owner ? popupArea(owner) : QRect();
    move(area.isValid() ? popupMenuPlace(size(), area, anchor) : anchor.bottomLeft());
}

void PopupMenuFrame::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) {
        QDialog::keyPressEvent(event);
        return;
    }
    const QList<PopupMenuRow*> rows = findChildren<PopupMenuRow*>(QString(), Qt::FindDirectChildrenOnly);
    if (rows.isEmpty()) return;
    // This is -1 when the focus is not on a row; Down then starts at the first row and Up at the
    // last. Otherwise Up adds n - 1 to avoid a negative remainder: from row 0 of 3 it gives 2 % 3
    // = 2.
    const qsizetype at = rows.indexOf(qobject_cast<PopupMenuRow*>(focusWidget()));
    const qsizetype n = rows.size();
    qsizetype next = 0;
    if (at < 0) next = event->key() == Qt::Key_Down ? 0 : n - 1;
    else next = (at + (event->key() == Qt::Key_Down ? 1 : n - 1)) % n;
    rows[next]->setFocus(Qt::TabFocusReason);
    update();
}

void PopupMenuFrame::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The corners are cut out of the window: without a compositing manager
    // a see-through corner would show black.
    QPainterPath shape;
    // The same radius as in paintEvent; if the two differ, the mask cuts into the painted corners
    // or leaves gaps beside them.
    const double radius = 12 * interfaceScaleOf(this);
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void PopupMenuFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.menuBackground);
    const double radius = 12 * interfaceScaleOf(this);
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}

} // namespace tolm
