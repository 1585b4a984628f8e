#include "widgets/settings_kit/page_label.h"

#include <QLabel>

namespace tolm {

QLabel* pageLabel(const QString& text, const TextStyle& style, const QColor& color, Qt::Alignment align,
                  QMargins padding, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(align);
    label->setFont(style.font());
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, color);
    label->setPalette(colours);
    // Polished first: the polish on showing would drop padding set before it.
    label->ensurePolished();
    label->setContentsMargins(padding);
    return label;
}

} // namespace tolm
