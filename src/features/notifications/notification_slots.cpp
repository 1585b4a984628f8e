#include "features/notifications/chat_alert_store.h"
#include "features/notifications/notification_memory.h"
#include "features/notifications/system_notifier.h"

namespace tolm {

const Provider<std::shared_ptr<ChatAlertStore>> chatAlertStoreProvider(
    QStringLiteral("chatAlertStoreProvider"),
    [](Ref&) -> std::shared_ptr<ChatAlertStore> { return std::make_shared<MemoryChatAlertStore>(); });

const Provider<std::shared_ptr<SystemNotifier>> systemNotifierProvider(
    QStringLiteral("systemNotifierProvider"),
    [](Ref&) -> std::shared_ptr<SystemNotifier> { return std::make_shared<NoSystemNotifier>(); });

const Provider<std::shared_ptr<NotificationMemory>> notificationMemoryProvider(
    QStringLiteral("notificationMemoryProvider"),
    [](Ref&) -> std::shared_ptr<NotificationMemory> { return std::make_shared<NoNotificationMemory>(); });

const Provider<std::shared_ptr<const NotificationSnapshot>> notificationSnapshotProvider(
    QStringLiteral("notificationSnapshotProvider"),
    [](Ref&) { return std::shared_ptr<const NotificationSnapshot>(); });

} // namespace tolm

namespace tolm {

const Provider<std::shared_ptr<BackgroundKeeper>> backgroundKeeperProvider(
    QStringLiteral("backgroundKeeperProvider"),
    [](Ref&) -> std::shared_ptr<BackgroundKeeper> { return std::make_shared<NoBackgroundKeeper>(); });

const Provider<std::shared_ptr<ChatVisibility>> chatVisibilityProvider(
    QStringLiteral("chatVisibilityProvider"), [](Ref&) { return std::make_shared<ChatVisibility>(); });

const Provider<std::shared_ptr<AppInFront>> appInFrontProvider(QStringLiteral("appInFrontProvider"),
                                                               [](Ref&) { return std::make_shared<AppInFront>(); });

} // namespace tolm
