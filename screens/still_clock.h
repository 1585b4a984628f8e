#pragma once
// Time that stands still, so a picture is the same on every run.

#include "base/clock.h"

#include <QDateTime>
#include <memory>

namespace tolm::screens {

class StillClock final : public Clock {
public:
    static QDateTime at() { return QDateTime(QDate(2026, 3, 11), QTime(15, 0)); }
    QDateTime now() const override { return at(); }
    std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds, std::function<void()>, bool) override {
        return nullptr;
    }
};

} // namespace tolm::screens
