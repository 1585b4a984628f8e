#pragma once
// The action row of bottom sheets and menus.

#include "widgets/glyphs.h"

#include <QAbstractButton>
#include <QColor>
#include <QSize>
#include <QString>

#include <functional>

namespace tolm {

// An action row of a bottom sheet or menu: 48 high, 16 at the sides, the
// icon, 20 space, the label; destructive rows in the danger colour, else
// highlighted ones in the accent colour.
class SheetRow : public QAbstractButton {
    Q_OBJECT
public:
    SheetRow(Glyph icon, QString label, QWidget* parent = nullptr);
    void setOnTap(std::function<void()> onTap);
    void setDestructive(bool destructive);
    void setHighlighted(bool highlighted);
    void setTrailing(QWidget* trailing);
    QColor iconColor() const;
    QColor labelColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Glyph icon_;
    QString label_;
    bool destructive_ = false;
    bool highlighted_ = false;
    QWidget* trailing_ = nullptr;
    std::function<void()> onTap_;
};

} // namespace tolm
