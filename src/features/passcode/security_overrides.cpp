#include "features/passcode/security_overrides.h"

#include "features/notifications/chat_alert_store.h"
#include "features/passcode/passcode_store.h"

namespace tolm {

QCoro::Task<std::vector<Override>> securityOverrides() {
    // The stores over the preference keys "passcode" and "chat_alerts" come
    // with their features; until then both are kept in memory.
    std::shared_ptr<PasscodeStore> passcode = std::make_shared<MemoryPasscodeStore>();
    std::shared_ptr<ChatAlertStore> alerts = std::make_shared<MemoryChatAlertStore>();
    co_return std::vector<Override>{
        passcodeStoreProvider.overrideWithValue(passcode),
        chatAlertStoreProvider.overrideWithValue(alerts),
        passcodeAtEveryStartProvider.overrideWithValue(true),
    };
}

} // namespace tolm
