#pragma once
// The call slots the composition root fills: whether Telegram chats offer
// calls, the platform's call system (ringing, tones, the ongoing-call notice
// and the user's taps in the system's call screen) and the microphone and
// camera permissions. The defaults do nothing and allow nothing to be asked.

#include "base/feed.h"
#include "base/registry/registry.h"
#include "data/telegram/telegram_call_chats.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace tolm {

// In this order: a desktop call system picks its sound by the position.
enum class CallTone { ringback, busy, end, stop };

enum class LockScreenAccess {
    granted,     // the call screen may show over the lock screen
    miui,        // a vendor's lock-screen permission is missing
    fullScreen,  // the full-screen call notice permission is missing
};

// What a system call screen needs to ring.
struct RingRequest {
    QString callId;
    QString roomId;
    QString name;
    bool video = false;
    std::chrono::milliseconds lifetime{0};
    QString title;
    QString channel;
    QString missedText;
    QString missedChannel;
    QString acceptText;
    QString declineText;
    std::optional<QByteArray> avatar;
    // A phone's native side also gets how to reach the servers (the
    // background push path's RingServer); the app's own rings never carry it.
    bool operator==(const RingRequest&) const = default;
};

// A tap in the system's call screen: "answer", "decline", "hangUp" or "show".
struct CallAction {
    QString action;
    QString callId;
    std::optional<QString> roomId;
    std::optional<QString> name;
    std::optional<QString> callerId;
    bool video = false;
    bool operator==(const CallAction&) const = default;
};

// How the operating system takes part in a call. The defaults do nothing:
// no platform actions, no pending action, the lock screen always allowed.
class CallSystem {
public:
    virtual ~CallSystem() = default;
    // An incoming call rings until stopRinging.
    virtual void ring(const RingRequest& request) { (void)request; }
    virtual void stopRinging(bool missed) { (void)missed; }
    virtual void ongoing(const std::optional<QByteArray>& avatar, const QString& callId, const QString& channel,
                         const QString& name, const QString& title, bool video) {
        (void)avatar, (void)callId, (void)channel, (void)name, (void)title, (void)video;
    }
    virtual void stopOngoing() {}
    virtual void tone(CallTone tone) { (void)tone; }
    virtual void proximity(bool on) { (void)on; }
    virtual void overLockScreen(bool on) { (void)on; }
    virtual QCoro::Task<LockScreenAccess> lockScreenAccess() { co_return LockScreenAccess::granted; }
    virtual void openLockScreenSettings(LockScreenAccess access) { (void)access; }
    // An action the user took before the app ran, once.
    virtual QCoro::Task<std::optional<CallAction>> takePending() { co_return std::nullopt; }
    virtual EventStream<CallAction>& actions() { return actions_; }

private:
    EventStream<CallAction> actions_;
};
class NoCallSystem final : public CallSystem {};

enum class CallPermission {
    granted,
    denied,         // refused this time; may be asked again
    deniedForGood,  // only the system settings can change it
};

// Microphone (and for video the camera) permission requests.
class CallPermissions {
public:
    virtual ~CallPermissions() = default;
    virtual QCoro::Task<CallPermission> request(bool video) = 0;
    virtual QCoro::Task<void> openSettings() = 0;
};

// The device's own permission prompt. A Linux desktop has none: a program
// that runs may use the microphone and the camera, so every request is
// granted and there is no settings page to open.
class DeviceCallPermissions final : public CallPermissions {
public:
    QCoro::Task<CallPermission> request(bool) override { co_return CallPermission::granted; }
    QCoro::Task<void> openSettings() override { co_return; }
};

// The desktop binding: granted at once, without asking the system.
class MacCallPermissions final : public CallPermissions {
public:
    QCoro::Task<CallPermission> request(bool) override { co_return CallPermission::granted; }
    // Never reached: a request is never refused for good.
    QCoro::Task<void> openSettings() override { co_return; }
};

// The chats that Telegram calls ring in: TelegramCallChats, served by the
// chat service.
extern const Provider<bool> telegramCallsProvider;
extern const Provider<std::shared_ptr<TelegramCallChats>> telegramCallChatsProvider;  // none by default
extern const Provider<std::shared_ptr<CallSystem>> callSystemProvider;
extern const Provider<std::shared_ptr<CallPermissions>> callPermissionsProvider;

} // namespace tolm
