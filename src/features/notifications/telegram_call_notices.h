#pragma once
// On the desktop a Telegram call cannot be answered in the app: while one
// rings, a system notice tells the user to take it on the phone. The notice
// goes when the call ends, or 90 s after the call started.

#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "data/telegram/telegram_call_chats.h"
#include "data/telegram/telegram_call_ring.h"
#include "features/notifications/notification_records.h"
#include "features/notifications/system_notifier.h"
#include "l10n/app_localizations.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace tolm {

inline constexpr std::chrono::seconds kTelegramCallNoticeLife{90};

// The notification of a ringing Telegram call from peer.
ChatNotification telegramCallNotification(const TelegramCallPeer& peer, bool hidden, const AppLocalizations& strings);

class TelegramCallNotices {
public:
    // chats must outlive the notices; hides answers, each time it is asked,
    // whether the passcode lock hides private content now.
    TelegramCallNotices(TelegramCallChats& chats, std::function<bool()> hides,
                        std::shared_ptr<SystemNotifier> notifier, AppLocalizations strings,
                        std::shared_ptr<Clock> clock);
    ~TelegramCallNotices();
    TelegramCallNotices(const TelegramCallNotices&) = delete;
    TelegramCallNotices& operator=(const TelegramCallNotices&) = delete;

    // The notification language changed; notices shown from now on use it.
    void setStrings(AppLocalizations strings) { strings_ = std::move(strings); }
    // Stops listening and forgets every call; notices on screen stay.
    void dispose();

    bool isShown(const QString& callId) const { return shown_.contains(callId); }

private:
    struct Shown {
        QString roomId;
        std::unique_ptr<TimerHandle> timer;
    };

    void onRing(const TelegramCallRing& ring);
    void gone(const QString& callId);
    void quietly(QCoro::Task<void> operation);

    TelegramCallChats& chats_;
    std::function<bool()> hides_;
    std::shared_ptr<SystemNotifier> notifier_;
    AppLocalizations strings_;
    std::shared_ptr<Clock> clock_;
    std::map<QString, Shown> shown_;
    std::unique_ptr<TimerHandle> spent_;
    Subscription rings_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
