#include "widgets/widget_fade.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <algorithm>

namespace tolm {

void fadeWidget(QWidget* widget, double opacity) {
    if (!widget) return;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (opacity >= 1) {
        if (effect) widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        // Another kind of effect of the widget's own is left alone.
        if (widget->graphicsEffect()) return;
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(std::clamp(opacity, 0.0, 1.0));
}

} // namespace tolm
