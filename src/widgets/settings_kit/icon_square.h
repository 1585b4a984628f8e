#pragma once
// The gradient tile with a glyph at the start of a settings row.

#include "widgets/glyphs.h"

#include <QWidget>

namespace tolm {

// The 28-px gradient tile of settings rows with its glyph.
class IconSquare : public QWidget {
    Q_OBJECT
public:
    IconSquare(Glyph glyph, int index, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
    int index_;
};

} // namespace tolm
