/*
 * Supplies the registry defaults of the notification services and the slot through which others
 * reach the running centre. A default stays in use until another value is put in its place, and
 * the host reads several of them when its uses are gathered. The slot keeps the hold flag itself,
 * so a hold can be set before a centre is attached.
 */
#include "features/notifications/chat_alert_store.h"
#include "features/notifications/notification_memory.h"
#include "features/notifications/notification_center.h"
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

// The default is a null pointer, so readers must expect to find no snapshot.
const Provider<std::shared_ptr<const NotificationSnapshot>> notificationSnapshotProvider(
    QStringLiteral("notificationSnapshotProvider"),
    [](Ref&) { return std::shared_ptr<const NotificationSnapshot>(); });

} // namespace tolm

namespace tolm {

// A hold set earlier is replayed to the new centre; an unset flag is not passed on.
void NotificationCenterSlot::attach(NotificationCenter* centre) {
    centre_ = centre;
    if (centre_ && held_) centre_->holdForUpdate(true);
}

// Ignores a centre that is not the attached one: if B attached before A's host ends, A's late
// detach leaves B in place. The hold flag is kept.
void NotificationCenterSlot::detach(NotificationCenter* centre) {
    if (centre_ == centre) centre_ = nullptr;
}

void NotificationCenterSlot::holdForUpdate(bool held) {
    held_ = held;
    if (centre_) centre_->holdForUpdate(held);
}

const Provider<std::shared_ptr<NotificationCenterSlot>> notificationCenterProvider(
    QStringLiteral("notificationCenterProvider"), [](Ref&) { return std::make_shared<NotificationCenterSlot>(); });

const Provider<std::shared_ptr<BackgroundKeeper>> backgroundKeeperProvider(
    QStringLiteral("backgroundKeeperProvider"),
    [](Ref&) -> std::shared_ptr<BackgroundKeeper> { return std::make_shared<NoBackgroundKeeper>(); });

const Provider<std::shared_ptr<ChatVisibility>> chatVisibilityProvider(
    QStringLiteral("chatVisibilityProvider"), [](Ref&) { return std::make_shared<ChatVisibility>(); });

const Provider<std::shared_ptr<AppInFront>> appInFrontProvider(QStringLiteral("appInFrontProvider"),
                                                               [](Ref&) { return std::make_shared<AppInFront>(); });

} // namespace tolm
