#pragma once
// Keeping memory and power use in step with the situation: the budgets of
// the picture cache and the animation caches, shrunk under power saving or
// once the system reported memory pressure (then cached data is thrown
// away); the memory part of the diagnostics report; and the battery glyph
// of the power-saving settings.

#include "base/registry/registry.h"
#include "data/models.h"
#include "platform/battery.h"
#include "platform/memory_pressure.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace tolm {

struct MemoryBudget {
    std::int64_t imageBytes = 0;
    int imageCount = 0;
    bool tight = false;

    bool operator==(const MemoryBudget&) const = default;

    static MemoryBudget roomy() { return {100 * 1024 * 1024, 300, false}; }
    static MemoryBudget small() { return {48 * 1024 * 1024, 150, true}; }
    QString word() const { return tight ? QStringLiteral("small") : QStringLiteral("roomy"); }

    // Caps the toolkit's picture cache and sets AnimationMemory's tightness.
    void apply() const;
};

// The caps of the shared animation caches, which the animation code reads.
struct AnimationMemory {
    static bool tight();
    // Equal to the current value: nothing.
    static void setTight(bool tight);
    static int maxPlaying();      // 24, or 8 when tight
    static int parsedCapacity();  // 48, or 16 when tight
};

struct MemoryLog {
    int pressures = 0;
    MemoryBudget budget = MemoryBudget::roomy();
};

// Applies the budget for the power-saving flag and the pressure seen, and on
// pressure throws cached data away and lets the chat service release idle rooms.
class MemoryHost {
public:
    // emptyCaches: each empties one cache (pictures, thumbnails, stickers,
    // avatars, parsed animations); trimRooms asks the chat service.
    MemoryHost(MemoryPressure& pressure, MemoryLog& log, std::vector<std::function<void()>> emptyCaches,
               std::function<void()> trimRooms);

    void setPowerSaving(bool on);
    bool pressureSeen() const { return pressureSeen_; }

private:
    void apply();
    void onPressure();

    MemoryLog& log_;
    std::vector<std::function<void()>> emptyCaches_;
    std::function<void()> trimRooms_;
    bool powerSaving_ = false;
    bool pressureSeen_ = false;
    Subscription pressures_;
};

// What the memory report is made of.
struct ByteCacheFigures {
    std::int64_t bytes = 0;
    std::int64_t entries = 0;
};
struct MemoryFigures {
    std::optional<std::int64_t> residentBytes;
    std::int64_t pictureBytes = 0;
    std::int64_t pictureCount = 0;
    std::int64_t livePictures = 0;
    std::int64_t loadingPictures = 0;
    ByteCacheFigures thumbnails, stickers, avatars;
    std::int64_t animationsMoving = 0, animationsParsed = 0, animationsShown = 0;
    ServiceMemory service;
    MemoryLog log;
};

// Six lines (the first only when the resident size is known), sizes in MB
// with one decimal.
QString memoryReport(const MemoryFigures& figures);
// The process's resident set size from /proc/self/statm; none when unreadable.
std::optional<std::int64_t> residentBytes(const QString& statm = QStringLiteral("/proc/self/statm"));

// The level the power-saving settings show: the monitor's only while the
// power-saver threshold lies within 1..99, else none without asking.
std::shared_ptr<Feed<BatteryLevel>> batteryLevelFor(int powerSaverLevel, BatteryMonitor& monitor);

// The battery glyph's three parts for a canvas size and a level (clamped
// to 0..1; the charge is at least 1.1 wide).
struct BatteryGlyph {
    QRectF body;    // outline, stroke 1.1, radius 2.33
    QRectF charge;  // filled, radius 0.83
    QRectF cap;     // box of the ellipse whose right half is filled
};
BatteryGlyph batteryGlyph(QSizeF size, double level);
void paintBatteryGlyph(QPainter& painter, QSizeF size, double level, const QColor& colour);

// The run's memory log, which the diagnostics report reads.
extern const Provider<std::shared_ptr<MemoryLog>> memoryLogProvider;
// The system's memory-pressure signal: the kernel's trigger where it can be set.
extern const Provider<std::shared_ptr<MemoryPressure>> memoryPressureProvider;

} // namespace tolm
