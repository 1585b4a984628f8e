#pragma once
// The registry's root scope as a widget: it owns a ProviderContainer with its
// overrides and shows one child view; widgets below it find the container
// through ProviderScope::containerOf(this).

#include "base/registry/registry.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace tolm {

class ProviderScope : public QWidget {
    Q_OBJECT
public:
    explicit ProviderScope(std::vector<Override> overrides, QWidget* parent = nullptr);
    ~ProviderScope() override;

    ProviderContainer& container() { return *container_; }
    // Shows child (made by the caller, usually after the scope exists so it
    // can read providers while it is built).
    void setChild(QWidget* child);
    QWidget* child() const { return child_; }

    // Keeps an object for as long as the scope lives (what the composition
    // root made that no provider holds).
    void keep(std::shared_ptr<void> object) { kept_.push_back(std::move(object)); }

    // The container of the nearest scope at or above widget, or none.
    static ProviderContainer* containerOf(const QWidget* widget);

private:
    std::unique_ptr<ProviderContainer> container_;
    QWidget* child_ = nullptr;
    std::vector<std::shared_ptr<void>> kept_;
};

} // namespace tolm
