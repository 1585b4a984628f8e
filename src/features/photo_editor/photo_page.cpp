/*
 * Implements a frameless modal page that takes the geometry of the app's main window, with the
 * text and icon buttons shown on it. Escape and a close request both end in cancel(), which the
 * concrete page supplies. The buttons paint themselves from the current theme and store no colours
 * of their own.
 */
#include "features/photo_editor/photo_page.h"

#include "widgets/theme/theme.h"

#include <QKeyEvent>
#include <QPainter>

namespace tolm {

namespace {

// The app's main window, also when the page opens over a box (a window of its own).
QWidget* photoPageHost(QWidget* parent) {
    // From inside a send box the first step gives the box, and the loop then climbs from its
    // parent to the main window; a null parent gives null.
    QWidget* host = parent ? parent->window() : nullptr;
    while (host && host->parentWidget()) host = host->parentWidget()->window();
    return host;
}

} // namespace

PhotoPage::PhotoPage(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setModal(true);
    // Qt no longer clears the background, so paintEvent must fill the whole rect.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (QWidget* host = photoPageHost(parent)) {
        setGeometry(host->geometry());
    } else {
        resize(1000, 700);
    }
}

void PhotoPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A close request of the window system runs the page's own cancel.
void PhotoPage::reject() { cancel(); }

void PhotoPage::showEvent(QShowEvent* event) {
    // Taken again here, as the main window may have moved or been resized since the constructor
    // ran.
    if (QWidget* host = photoPageHost(parentWidget())) setGeometry(host->geometry());
    QDialog::showEvent(event);
}

void PhotoPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::of(this).colors.viewerBackground);
}

PhotoTextButton::PhotoTextButton(const QString& key, const QString& text, bool accent, QWidget* parent)
    : QAbstractButton(parent), accent_(accent) {
    setObjectName(key);
    setText(text);
    setCursor(Qt::PointingHandCursor);
}

QSize PhotoTextButton::sizeHint() const {
    const QFont font = Theme::of(this).text.menuItem.font();
    // Centred text gets 16 pixels on each side: a text 60 wide asks for 92 by 44.
    return {QFontMetrics(font).horizontalAdvance(text()) + 32, 44};
}

void PhotoTextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Theme& theme = Theme::of(this);
    QColor color = accent_ ? theme.colors.accent : theme.colors.onMediaOverlay;
    if (!isEnabled()) color.setAlphaF(0.4f);
    painter.setFont(theme.text.menuItem.font());
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

PhotoIconButton::PhotoIconButton(const QString& key, Glyph glyph, const QString& label, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph) {
    setObjectName(key);
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
}

void PhotoIconButton::setGlyph(Glyph glyph) {
    glyph_ = glyph;
    update();
}

void PhotoIconButton::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

void PhotoIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Theme& theme = Theme::of(this);
    QColor color = on_ ? theme.colors.accent : theme.colors.onMediaOverlay;
    if (!isEnabled()) color.setAlphaF(0.4f);
    // At the 44 by 44 size hint the icon box starts at 10, 10.
    const QRectF box(QPointF(width() / 2.0 - 12, height() / 2.0 - 12), QSizeF(24, 24));
    paintGlyph(painter, box, glyph_, color, 24);
}

} // namespace tolm
