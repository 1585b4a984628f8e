#pragma once
// The system notifier slot. The desktop notifier comes with the notification
// centre; NoSystemNotifier shows nothing.

#include "base/registry/registry.h"

#include <QCoroTask>

#include <memory>

namespace tolm {

class SystemNotifier {
public:
    virtual ~SystemNotifier() = default;
    // Prepares the platform's notification service; never fails.
    virtual QCoro::Task<void> init() = 0;
};

class NoSystemNotifier final : public SystemNotifier {
public:
    QCoro::Task<void> init() override { co_return; }
};

extern const Provider<std::shared_ptr<SystemNotifier>> systemNotifierProvider;

} // namespace tolm
