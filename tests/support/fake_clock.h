#pragma once
// A clock whose time moves only when a test says so; due timers fire in order.

#include "base/clock.h"

#include <map>

namespace tolm::test {

class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0)));

    QDateTime now() const override { return now_; }
    std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds delay,
                                            std::function<void()> fire,
                                            bool repeating = false) override;

    // Moves time forward, firing every timer that falls due, in due order.
    void advance(std::chrono::milliseconds by);
    void setNow(const QDateTime& t) { now_ = t; }
    std::size_t pendingTimers() const;

private:
    struct Pending {
        std::chrono::milliseconds interval;
        std::function<void()> fire;
        bool repeating;
        std::shared_ptr<bool> alive;
    };
    QDateTime now_;
    std::multimap<QDateTime, Pending> timers_;
    friend class FakeTimerHandle;
};

} // namespace tolm::test
