#pragma once
// Pieces the folder screens share: the glyphs they draw in code, a tappable
// row of a sheet or card, the picked mark over a picture, the top bar with
// its done button and the emptying of a rebuilt column.

#include "widgets/theme/theme.h"

#include <QColor>
#include <QPushButton>
#include <QRectF>

#include <functional>
#include <optional>

class QLabel;
class QLayout;
class QPainter;
class QToolButton;

namespace tolm::chatlist {

using GlyphPainter = std::function<void(QPainter&, const QRectF&, const QColor&)>;

void paintFolderGlyph(QPainter& painter, const QRectF& box, const QColor& color);
// A circle outline with a plus ("add_circle_outline").
void paintAddCircleGlyph(QPainter& painter, const QRectF& box, const QColor& color);
void paintChevronGlyph(QPainter& painter, const QRectF& box, const QColor& color, bool down);
// Three dots one above the other ("more_vert").
void paintMoreGlyph(QPainter& painter, const QRectF& box, const QColor& color);

// The round picture of a chat type or exclusion: the slot's gradient and
// the kind's icon (an icon set name, folder when unknown), half as large.
void paintKindAvatar(QPainter& painter, const QRectF& box, const Theme& theme, int slot, const QString& icon);

// The picked mark on the bottom-end corner of a picture's box: a 24-pixel
// circle in the selection check colour reaching 1 pixel beyond the box,
// with a 2-pixel border in the background colour and a 16-pixel check.
void paintPickedMark(QPainter& painter, const QRectF& picture, const Theme& theme);

// Text and button colours of a plain Qt control from the theme.
void paintWithTheme(QWidget* widget, const QColor& text);

// The toolbar-high bar of a screen: its title, then the done button ("✓").
struct DoneBar {
    QWidget* bar;
    QLabel* title;
    QToolButton* done;
};
DoneBar makeDoneBar(const QString& title, const QString& doneTip, const Theme& theme, QWidget* parent);

// A wrapped line of text over or under a section, inset 16; align where the
// screen sets one (else the label's own).
QLabel* sectionLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent,
                     std::optional<Qt::Alignment> align = std::nullopt);

// Takes every item out of layout. Widgets are hidden at once and deleted once
// their own signal has returned (a row's tap may be what rebuilds).
void clearColumn(QLayout* layout);

// A row with an optional leading glyph, a label and an optional trailing
// glyph; accent draws glyph and label in the accent colour, danger in the
// danger colour.
class FolderRowButton : public QPushButton {
    Q_OBJECT
public:
    FolderRowButton(const QString& text, GlyphPainter glyph, QWidget* parent = nullptr);
    void setAccent(bool accent) { accent_ = accent; update(); }
    void setDanger(bool danger) { danger_ = danger; update(); }
    void setTrailing(GlyphPainter trailing) { trailing_ = std::move(trailing); update(); }
    void setSubtitle(const QString& subtitle);
    // A person-style row: a 46-pixel picture in place of the glyph.
    void setPicture(std::function<void(QPainter&, const QRectF&, const Theme&)> picture);
    const QString& subtitle() const { return subtitle_; }
    bool hasTrailing() const { return static_cast<bool>(trailing_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GlyphPainter glyph_;
    GlyphPainter trailing_;
    std::function<void(QPainter&, const QRectF&, const Theme&)> picture_;
    QString subtitle_;
    bool accent_ = false;
    bool danger_ = false;
};

} // namespace tolm::chatlist
