#pragma once
// Signals that the system runs short of memory. On Linux the kernel's
// pressure stall information raises a trigger when tasks wait for memory
// longer than a threshold within a window; where that cannot be opened
// (older kernels, no rights) nothing is ever signalled.

#include "base/feed.h"

#include <QString>

#include <memory>

namespace tolm {

class MemoryPressure {
public:
    virtual ~MemoryPressure() = default;
    // One value per pressure signal; replays nothing.
    virtual EventStream<bool>& pressures() = 0;
};

class NoMemoryPressure final : public MemoryPressure {
public:
    EventStream<bool>& pressures() override { return stream_; }

private:
    EventStream<bool> stream_;
};

// A trigger on the pressure file (normally /proc/pressure/memory): "some"
// stalls of stallMs within each windowMs. Answers NoMemoryPressure when the
// trigger cannot be set.
std::unique_ptr<MemoryPressure> linuxMemoryPressure(const QString& path = QStringLiteral("/proc/pressure/memory"),
                                                    int stallMs = 150, int windowMs = 1000);

} // namespace tolm
