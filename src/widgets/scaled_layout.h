#pragma once
// Minimum widths and layout gaps written in app pixels follow the interface
// scale like the fixed sizes of scaled_size.h: set again when the scale
// changes and when the owner is shown or moved under another scope.

#include <QMarginsF>

class QLayout;
class QWidget;

namespace tolm {

void setScaledMinimumWidth(QWidget* widget, double appPixels);
// A layout's margins and spacing in app pixels, at owner's scale (owner is
// the widget the layout sits in or under).
void setScaledMargins(QWidget* owner, QLayout* layout, QMarginsF appPixels);
void setScaledSpacing(QWidget* owner, QLayout* layout, double appPixels);

} // namespace tolm
