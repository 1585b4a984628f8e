/*
 * Finds the power saving flags for a widget by climbing its parents to the nearest
 * PowerSavingScope, so an inner scope hides an outer one, and repaints all descendants when the
 * flags change.
 */
#include "widgets/power_saving.h"

namespace tolm {

PowerSavingScope::PowerSavingScope(PowerSaving flags, QWidget* parent) : QWidget(parent), flags_(flags) {}

void PowerSavingScope::setFlags(PowerSaving flags) {
    if (flags == flags_) return;
    flags_ = flags;
    update();
    for (QWidget* w : findChildren<QWidget*>()) w->update();
}

PowerSaving PowerSavingScope::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<const PowerSavingScope*>(w)) return scope->flags();
    }
    return {};
}

} // namespace tolm
