#pragma once
// The call slots the composition root fills. Until calls exist they hold
// their defaults: no Telegram calls, no call system (no tones, no window
// raise) and the device's permission requests.

#include "base/registry/registry.h"

#include <memory>

namespace tolm {

enum class CallTone { ringback, busy, end, stop };

// Tones and window raising around calls; the defaults do nothing.
class CallSystem {
public:
    virtual ~CallSystem() = default;
    // An incoming call rings until stopRinging.
    virtual void ring() {}
    virtual void stopRinging(bool missed) { (void)missed; }
    virtual void tone(CallTone tone) { (void)tone; }
};
class NoCallSystem final : public CallSystem {};

// Microphone and camera permission requests.
class CallPermissions {
public:
    virtual ~CallPermissions() = default;
};
class DeviceCallPermissions final : public CallPermissions {};

// The chats that Telegram calls are placed in (the chat service serves them).
class TelegramCallChats {
public:
    virtual ~TelegramCallChats() = default;
};

extern const Provider<bool> telegramCallsProvider;
extern const Provider<std::shared_ptr<TelegramCallChats>> telegramCallChatsProvider;  // none by default
extern const Provider<std::shared_ptr<CallSystem>> callSystemProvider;
extern const Provider<std::shared_ptr<CallPermissions>> callPermissionsProvider;

} // namespace tolm
