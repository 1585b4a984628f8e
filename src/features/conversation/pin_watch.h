#pragma once
// Watches pin changes sent to a Telegram chat: the bridge takes the change
// on the room at once but Telegram may refuse it later. A change that no
// pinned list shows within 8 seconds, or that a list showed and then lost,
// was refused.

#include "data/chat_service_types.h"

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tolm {

class Clock;
class TimerHandle;

class PinWatch {
public:
    static constexpr std::chrono::milliseconds kWait{8000};

    PinWatch(std::shared_ptr<Clock> clock, std::function<void()> onRefused);
    ~PinWatch();
    PinWatch(const PinWatch&) = delete;
    PinWatch& operator=(const PinWatch&) = delete;

    // Starts (or starts again) the watch of one event after a change was sent.
    void asked(const QString& eventId, const PinnedMessages& pinned, bool wantPinned);
    // Every new pinned list.
    void seen(const PinnedMessages& pinned);
    void stop();
    std::size_t watching() const { return pending_.size(); }

private:
    struct Asked {
        bool wanted = false;
        std::unique_ptr<TimerHandle> timer;
        bool reached = false;
    };
    void expired(const QString& eventId);

    std::shared_ptr<Clock> clock_;
    std::function<void()> onRefused_;
    std::map<QString, Asked> pending_;
    std::vector<std::unique_ptr<TimerHandle>> spent_;
};

} // namespace tolm
