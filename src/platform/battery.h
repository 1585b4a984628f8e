#pragma once
// The battery level in percent, for the power-saving rule. NoBattery is the
// default; UPowerBattery reads the display device of UPower over the system
// bus where one runs.

#include "base/clock.h"
#include "base/feed.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tolm {

using BatteryLevel = std::optional<int>;  // 0..100; none: unknown or no battery

class BatteryMonitor {
public:
    virtual ~BatteryMonitor() = default;
    // A fresh feed: the level asked at once, then again while it is listened to.
    virtual std::shared_ptr<Feed<BatteryLevel>> level() = 0;
    // The level read last; none before the first read.
    virtual BatteryLevel lastLevel() const = 0;
};

class NoBattery final : public BatteryMonitor {
public:
    std::shared_ptr<Feed<BatteryLevel>> level() override {
        return std::make_shared<Feed<BatteryLevel>>(BatteryLevel{});
    }
    BatteryLevel lastLevel() const override { return std::nullopt; }
};

// A level as a reader answers it: outside 0..100 or not a number is none.
BatteryLevel batteryLevelOf(std::optional<double> percent);

// Asks read() at once and every interval on clock while a feed lives; read
// answers through its callback (none on any failure).
class PolledBattery : public BatteryMonitor {
public:
    using Reader = std::function<void(std::function<void(std::optional<double>)> answer)>;
    static constexpr std::chrono::milliseconds interval{30000};

    PolledBattery(Reader read, Clock& clock);
    ~PolledBattery() override;
    std::shared_ptr<Feed<BatteryLevel>> level() override;
    BatteryLevel lastLevel() const override { return *last_; }

private:
    Reader read_;
    Clock& clock_;
    std::shared_ptr<BatteryLevel> last_ = std::make_shared<BatteryLevel>();
};

// UPower's display device ("Percentage", when "IsPresent") on the system bus.
std::unique_ptr<BatteryMonitor> upowerBattery(Clock& clock);

} // namespace tolm
