/*
 * Keeps timers in a multimap sorted by due time and fires them from advance(), setting now_ to
 * each due time first. A handle and its entry share one alive flag, so cancelling or destroying
 * the handle stops the timer.
 */
#include "support/fake_clock.h"

namespace tolm::test {

class FakeTimerHandle final : public TimerHandle {
public:
    explicit FakeTimerHandle(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
    ~FakeTimerHandle() override { *alive_ = false; }
    void cancel() override { *alive_ = false; }
    bool isActive() const override { return *alive_; }

private:
    std::shared_ptr<bool> alive_;
};

FakeClock::FakeClock(QDateTime start) : now_(std::move(start)) {}

std::unique_ptr<TimerHandle> FakeClock::startTimer(std::chrono::milliseconds delay,
                                                   std::function<void()> fire, bool repeating) {
    auto alive = std::make_shared<bool>(true);
    timers_.emplace(now_.addMSecs(delay.count()), Pending{delay, std::move(fire), repeating, alive});
    return std::make_unique<FakeTimerHandle>(alive);
}

void FakeClock::advance(std::chrono::milliseconds by) {
    const QDateTime end = now_.addMSecs(by.count());
    while (!timers_.empty() && timers_.begin()->first <= end) {
        auto node = timers_.extract(timers_.begin());
        Pending p = std::move(node.mapped());
        // Cancelled entries stay in the map until reached here.
        if (!*p.alive) continue;
        now_ = node.key();
        if (p.repeating) {
            // Queued again before firing, so the callback can cancel it. With 10 ms, advance(25)
            // fires at 10 and 20 and leaves 30. The 1 ms minimum keeps a zero interval from
            // looping forever.
            timers_.emplace(now_.addMSecs(std::max<qint64>(1, p.interval.count())), p);
        } else {
            *p.alive = false;
        }
        p.fire();
    }
    now_ = end;
}

std::size_t FakeClock::pendingTimers() const {
    std::size_t n = 0;
    for (const auto& [due, p] : timers_)
        if (*p.alive) ++n;
    return n;
}

} // namespace tolm::test
