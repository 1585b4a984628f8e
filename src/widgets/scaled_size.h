#pragma once
// Fixed widget sizes written in app pixels follow the interface scale: they
// are multiplied by the scale of the theme in force (Theme::metrics.scale)
// and set again whenever that scale changes (the app's theme or the nearest
// theme scope) and when the widget is shown.

#include <QSizeF>

#include <optional>

class QWidget;

namespace tolm {

// Window pixels per app pixel for the widget (1 without a scale).
double interfaceScaleOf(const QWidget* widget);
// px app pixels in window pixels, rounded.
int scaledPixels(const QWidget* widget, double px);

void setScaledFixedSize(QWidget* widget, QSizeF appPixels);
void setScaledFixedHeight(QWidget* widget, double appPixels);
void setScaledFixedWidth(QWidget* widget, double appPixels);

// Sets the kept sizes again under every widget of the tree (the scale changed).
void rescaleTree(QWidget* root);

} // namespace tolm
