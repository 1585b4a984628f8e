/*
 * Owns a ProviderContainer for the widgets below it, which reach it by climbing their parents to
 * the nearest scope. Teardown runs in a fixed order: views, container, then kept objects, so what
 * the container holds can still use the kept objects while it is destroyed.
 */
#include "widgets/provider_scope.h"

#include <QVBoxLayout>

namespace tolm {

ProviderScope::ProviderScope(std::vector<Override> overrides, QWidget* parent)
    : QWidget(parent), container_(std::make_unique<ProviderContainer>(std::move(overrides))) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

ProviderScope::~ProviderScope() {
    // The views read the container until they are gone, so they go first.
    delete child_;
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    container_.reset();
    kept_.clear();
}

void ProviderScope::setChild(QWidget* child) {
    if (child_ == child) return;
    // The scope owns its child: replacing it, or passing null, deletes the old view.
    delete child_;
    child_ = child;
    if (child_) layout()->addWidget(child_);
}

ProviderContainer* ProviderScope::containerOf(const QWidget* widget) {
    for (auto* w = widget; w; w = w->parentWidget())
        if (auto* scope = qobject_cast<const ProviderScope*>(w))
            return const_cast<ProviderScope*>(scope)->container_.get();
    return nullptr;
}

} // namespace tolm
