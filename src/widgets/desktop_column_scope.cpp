/*
 * Carries the layout of the chat column to the widgets inside it: they find the scope by walking
 * up their parents, and a signal tells of changes only when a value differs.
 */
#include "widgets/desktop_column_scope.h"

#include <QResizeEvent>

namespace tolm {

DesktopColumnScope::DesktopColumnScope(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("desktop-column-scope"));
}

void DesktopColumnScope::setLayout(bool oneColumn, double width, bool thirdShown) {
    if (oneColumn == oneColumn_ && width == width_ && thirdShown == thirdShown_) return;
    oneColumn_ = oneColumn;
    width_ = width;
    thirdShown_ = thirdShown;
    Q_EMIT changed();
}

DesktopColumnScope* DesktopColumnScope::maybeOf(const QWidget* widget) {
    // The walk starts at widget itself, so a scope passed in finds itself.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* scope = qobject_cast<DesktopColumnScope*>(const_cast<QWidget*>(w))) return scope;
    return nullptr;
}

bool DesktopColumnScope::oneColumnOf(const QWidget* widget) {
    const DesktopColumnScope* scope = maybeOf(widget);
    return !scope || scope->oneColumn();
}

void DesktopColumnScope::resizeEvent(QResizeEvent* event) {
    // The one child fills the scope.
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) w->setGeometry(rect());
    QWidget::resizeEvent(event);
}

} // namespace tolm
