/*
 * Draws and builds the small pieces the folder screens are put together from. The glyph painters
 * share one signature, so they can be handed to FolderRowButton as values and called back from its
 * paintEvent with the box and tint it works out. The row paints itself whole from the theme at
 * paint time, while the bar and label builders copy fonts and colours into the controls when they
 * are made. Screens that rebuild their column empty it with clearColumn first and then add new
 * pieces.
 */
#include "features/chat_list/folder_parts.h"
#include "widgets/glyphs.h"

#include "features/chat_list/tile_glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace tolm::chatlist {

namespace {
// The largest centred square in the box, so a glyph is never stretched. A box of 40 by 24 at the
// origin gives side 24 at x 20 - 12 = 8, y 0.
QRectF glyphSquare(const QRectF& box) {
    const double s = std::min(box.width(), box.height());
    return QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
}
} // namespace

void paintFolderGlyph(QPainter& painter, const QRectF& box, const QColor& color) {
    const QRectF b = glyphSquare(box);
    paintGlyph(painter, b, Glyph::folder, color, b.width());
}

void paintAddCircleGlyph(QPainter& painter, const QRectF& box, const QColor& color) {
    const QRectF b = glyphSquare(box);
    paintGlyph(painter, b, Glyph::add_circle_outline, color, b.width());
}

void paintChevronGlyph(QPainter& painter, const QRectF& box, const QColor& color, bool down) {
    const QRectF b = glyphSquare(box);
    paintGlyph(painter, b, down ? Glyph::expand_more : Glyph::chevron_right, color, b.width());
}

void paintMoreGlyph(QPainter& painter, const QRectF& box, const QColor& color) {
    const QRectF b = glyphSquare(box);
    paintGlyph(painter, b, Glyph::more_vert, color, b.width());
}

// The painter's state is saved around the disc alone, so its pen, brush and antialiasing don't
// leak into the glyph or into the caller's drawing. A 46-pixel box gets a 23-pixel icon.
void paintKindAvatar(QPainter& painter, const QRectF& box, const Theme& theme, int slot, const QString& icon) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.colors.avatarGradient(slot).over(box));
    painter.drawEllipse(box);
    painter.restore();
    // The kind's own icon at half the picture's size; an unknown name keeps the folder.
    const Glyph glyph = glyphNamed(icon).value_or(Glyph::folder);
    paintGlyph(painter, box, glyph, theme.colors.onAccent, box.width() / 2);
}

// QRectF's right() is x plus width, so for a picture at 0 with side 46 the circle runs from 46 + 1
// - 24 = 23 to 47, and the check from 27 to 43.
void paintPickedMark(QPainter& painter, const QRectF& picture, const Theme& theme) {
    const QRectF circle(picture.right() + 1 - 24, picture.bottom() + 1 - 24, 24, 24);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.colors.background, 2));
    painter.setBrush(theme.colors.checkFill);
    // The pen is 2 wide and centred on the path; pulling the path in by 1 keeps the border's outer
    // edge on the 24-pixel circle.
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    painter.restore();
    paintCheckGlyph(painter, QRectF(circle.center().x() - 8, circle.center().y() - 8, 16, 16), theme.colors.onAccent);
}

// Labels take their text colour from WindowText and buttons from ButtonText, so all of these roles
// are set and one helper serves both. The colour goes into the widget's own palette, so it doesn't
// follow a later theme change by itself.
void paintWithTheme(QWidget* widget, const QColor& text) {
    QPalette palette = widget->palette();
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) palette.setColor(role, text);
    widget->setPalette(palette);
}

FolderRowButton::FolderRowButton(const QString& text, GlyphPainter glyph, QWidget* parent)
    : QPushButton(text, parent), glyph_(std::move(glyph)) {
    setFlat(true);
    setMinimumHeight(48);
    setCursor(Qt::PointingHandCursor);
}

// The picture takes precedence over the glyph in paintEvent. The 58 leaves 6 pixels above and
// below the 46-pixel picture. setSubtitle also sets the minimum height, so the later of the two
// calls decides it.
void FolderRowButton::setPicture(std::function<void(QPainter&, const QRectF&, const Theme&)> picture) {
    picture_ = std::move(picture);
    setMinimumHeight(58);
    update();
}

// An empty subtitle goes back to the one-line layout and its height of 48.
void FolderRowButton::setSubtitle(const QString& subtitle) {
    subtitle_ = subtitle;
    setMinimumHeight(subtitle_.isEmpty() ? 48 : 60);
    update();
}

// The base class's painting is not called, so label, pressed state and pictures all come from
// here. Danger wins over accent where both are set.
void FolderRowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    if (isDown()) p.fillRect(rect(), theme.colors.splash);
    const QColor tint = danger_ ? theme.colors.danger : accent_ ? theme.colors.accent : theme.colors.menuIcon;
    // left is where the text starts: 16 for a bare row, 76 after a picture (16 + 46 + 14), 72
    // after a glyph (16 + 24 + 32).
    double left = 16;
    if (picture_) {
        picture_(p, QRectF(16, (height() - 46) / 2.0, 46, 46), theme);
        left = 76;
    } else if (glyph_) {
        glyph_(p, QRectF(16, (height() - 24) / 2.0, 24, 24), tint);
        left = 72;
    }
    // The right edge is worked inwards past the trailing glyph and its gap. In a row 320 wide with
    // both glyphs, 304 becomes 282 for the glyph's left and 270 for the text's end, which leaves
    // 270 - 72 = 198 for the label.
    double right = width() - 16.0;
    if (trailing_) {
        right -= 22;
        trailing_(p, QRectF(right, (height() - 22) / 2.0, 22, 22), theme.colors.accent);
        right -= 12;
    }
    const TextStyle& title = theme.text.rowTitle;
    p.setFont(title.font());
    p.setPen(danger_ ? theme.colors.danger : accent_ ? theme.colors.accent : title.colorOr(theme.colors.text));
    const int w = static_cast<int>(right - left);
    if (subtitle_.isEmpty()) {
        p.drawText(QRectF(left, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(text(), Qt::ElideRight, w));
        return;
    }
    // Title and subtitle meet at the middle: in a row 60 high the title sits on the bottom of 0 to
    // 30 and the subtitle hangs from 32, whatever the font heights are.
    const double half = height() / 2.0;
    p.drawText(QRectF(left, 0, w, half), Qt::AlignLeft | Qt::AlignBottom, p.fontMetrics().elidedText(text(), Qt::ElideRight, w));
    const TextStyle& sub = theme.text.rowSubtitle;
    p.setFont(sub.font());
    p.setPen(sub.colorOr(theme.colors.textSecondary));
    p.drawText(QRectF(left, half + 2, w, half - 2), Qt::AlignLeft | Qt::AlignTop,
               p.fontMetrics().elidedText(subtitle_, Qt::ElideRight, w));
}

// Only builds the controls; connecting the done button is left to the caller. All of them are
// owned through parent, so the returned struct holds plain pointers that must not be deleted
// through it or used once the bar is gone.
DoneBar makeDoneBar(const QString& title, const QString& doneTip, const Theme& theme, QWidget* parent) {
    DoneBar made{new QWidget(parent), nullptr, nullptr};
    made.bar->setFixedHeight(static_cast<int>(theme.metrics.toolbarHeight));
    auto* row = new QHBoxLayout(made.bar);
    row->setContentsMargins(16, 0, 8, 0);
    made.title = new QLabel(title, made.bar);
    made.title->setFont(theme.text.headerTitle.font());
    paintWithTheme(made.title, theme.text.headerTitle.colorOr(theme.colors.titleText));
    // The stretch gives the title all spare width, which pushes the done button to the far end.
    row->addWidget(made.title, 1);
    made.done = new QToolButton(made.bar);
    setButtonGlyph(made.done, Glyph::check);
    made.done->setToolTip(doneTip);
    made.done->setAutoRaise(true);
    paintWithTheme(made.done, theme.colors.headerIcon);
    row->addWidget(made.done);
    return made;
}

QLabel* sectionLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent,
                     std::optional<Qt::Alignment> align) {
    auto* l = new QLabel(text, parent);
    l->setFont(style.font());
    l->setWordWrap(true);
    if (align) l->setAlignment(*align);
    l->setContentsMargins(16, 12, 16, 6);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, style.colorOr(color));
    l->setPalette(palette);
    return l;
}

// takeAt hands over ownership of the item but not of its widget, so the two are freed separately.
// Spacers and stretches have no widget and end with the item. The loop stops when the layout is
// empty and takeAt returns null.
void clearColumn(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace tolm::chatlist
