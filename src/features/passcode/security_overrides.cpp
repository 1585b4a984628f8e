/*
 * Opens the passcode store and then the chat-alert store on the same preferences, each awaited in
 * turn, and returns the overrides that put both in place of the providers' defaults and switch the
 * passcode at every start on.
 */
#include "features/passcode/security_overrides.h"

#include "data/passcode/passcode_store.h"
#include "features/notifications/chat_alert_store.h"

namespace tolm {

QCoro::Task<std::vector<Override>> securityOverrides(PreferenceSource preferences) {
    auto opening = SharedPrefsPasscodeStore::open(preferences);
    std::shared_ptr<PasscodeStore> passcode = co_await std::move(opening);
    // The chats' own alerts, under the preference key "chat_alerts".
    auto alertOpening = SharedPrefsChatAlertStore::open(preferences);
    std::shared_ptr<ChatAlertStore> alerts = co_await std::move(alertOpening);
    co_return std::vector<Override>{
        passcodeStoreProvider.overrideWithValue(passcode),
        chatAlertStoreProvider.overrideWithValue(alerts),
        passcodeAtEveryStartProvider.overrideWithValue(true),
    };
}

} // namespace tolm
