/*
 * Gives each call slot its default: Telegram calls off, no call chats, a call system that does
 * nothing and permissions granted at once.
 */
#include "features/calls/call_slots.h"

namespace tolm {

const Provider<bool> telegramCallsProvider(QStringLiteral("telegramCallsProvider"), [](Ref&) { return false; });

// The default is a null pointer, so whoever reads this slot has to check it.
const Provider<std::shared_ptr<TelegramCallChats>> telegramCallChatsProvider(
    QStringLiteral("telegramCallChatsProvider"), [](Ref&) { return std::shared_ptr<TelegramCallChats>(); });

const Provider<std::shared_ptr<CallSystem>> callSystemProvider(
    QStringLiteral("callSystemProvider"),
    [](Ref&) -> std::shared_ptr<CallSystem> { return std::make_shared<NoCallSystem>(); });

const Provider<std::shared_ptr<CallPermissions>> callPermissionsProvider(
    QStringLiteral("callPermissionsProvider"),
    [](Ref&) -> std::shared_ptr<CallPermissions> { return std::make_shared<DeviceCallPermissions>(); });

} // namespace tolm
