#include "features/passcode/security_overrides.h"

#include "data/passcode/passcode_store.h"
#include "features/notifications/chat_alert_store.h"

namespace tolm {

QCoro::Task<std::vector<Override>> securityOverrides(PreferenceSource preferences) {
    auto opening = SharedPrefsPasscodeStore::open(std::move(preferences));
    std::shared_ptr<PasscodeStore> passcode = co_await std::move(opening);
    // The store over the preference key "chat_alerts" comes with the chat
    // alerts; until then it is kept in memory.
    std::shared_ptr<ChatAlertStore> alerts = std::make_shared<MemoryChatAlertStore>();
    co_return std::vector<Override>{
        passcodeStoreProvider.overrideWithValue(passcode),
        chatAlertStoreProvider.overrideWithValue(alerts),
        passcodeAtEveryStartProvider.overrideWithValue(true),
    };
}

} // namespace tolm
