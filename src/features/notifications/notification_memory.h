#pragma once
// The slots of the notification memory (which notifications are shown, kept
// in notifications.json) and of the snapshot loaded from it at start.
// NoNotificationMemory remembers nothing and loads no snapshot.

#include "base/registry/registry.h"

#include <QCoroTask>

#include <memory>

namespace tolm {

struct NotificationSnapshot;  // defined with the notification centre

class NotificationMemory {
public:
    virtual ~NotificationMemory() = default;
    // The remembered snapshot; none when there is none. Never fails.
    virtual QCoro::Task<std::shared_ptr<const NotificationSnapshot>> load() = 0;
};

class NoNotificationMemory final : public NotificationMemory {
public:
    QCoro::Task<std::shared_ptr<const NotificationSnapshot>> load() override {
        co_return std::shared_ptr<const NotificationSnapshot>();
    }
};

extern const Provider<std::shared_ptr<NotificationMemory>> notificationMemoryProvider;
// The snapshot loaded at start; none by default.
extern const Provider<std::shared_ptr<const NotificationSnapshot>> notificationSnapshotProvider;

} // namespace tolm
