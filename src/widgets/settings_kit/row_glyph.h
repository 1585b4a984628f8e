#pragma once
// A plain glyph in a row.

#include "widgets/glyphs.h"
#include "widgets/theme/theme.h"

#include <QColor>
#include <QWidget>

namespace tolm {

// A plain 24-px glyph in a colour of the theme in force (the icon colour
// unless told), read when it paints.
class RowGlyph : public QWidget {
    Q_OBJECT
public:
    using Tint = QColor (*)(const Theme& theme);
    RowGlyph(Glyph glyph, Tint tint = nullptr, QWidget* parent = nullptr);
    Glyph glyph() const { return glyph_; }
    QColor color() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
    Tint tint_;
};

} // namespace tolm
