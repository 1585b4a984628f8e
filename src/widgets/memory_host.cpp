/*
 * Chooses between two memory budgets and applies the chosen one to Qt's pixmap cache and the
 * process-wide animation limits. MemoryHost does so when built, when power saving changes and at
 * each pressure signal, and records the budget in the log it was given. Pressure is remembered for
 * the host's lifetime, so the small budget then stays. The remaining functions format the
 * diagnostics text, pick a battery feed, and compute and paint a battery glyph.
 */
#include "widgets/memory_host.h"

#include "platform/process_size.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <algorithm>
#include <unistd.h>

namespace tolm {

namespace {

bool animationsTight = false;
bool animationsSet = false;

// Divides by 1024 * 1024, so 1572864 bytes read "1.5".
QString megabytes(std::int64_t bytes) {
    return QString::number(double(bytes) / 1048576.0, 'f', 1);
}

} // namespace

bool AnimationMemory::tight() { return animationsTight; }

void AnimationMemory::setTight(bool tight) {
    if (animationsSet && tight == animationsTight) return;
    animationsSet = true;
    animationsTight = tight;
}

int AnimationMemory::maxPlaying() { return animationsTight ? 8 : 24; }
int AnimationMemory::parsedCapacity() { return animationsTight ? 16 : 48; }

// The roomy budget of 104857600 bytes becomes a limit of 102400 KiB, the small one 49152 KiB. The
// minimum is taken in 64 bits, so a huge budget cannot overflow the cast to int.
void MemoryBudget::apply() const {
    // Qt's picture cache has a byte cap only (in KiB); the count cap is kept
    // for the caches of our own that count pictures.
    QPixmapCache::setCacheLimit(int(std::min<std::int64_t>(imageBytes / 1024, INT32_MAX)));
    AnimationMemory::setTight(tight);
}

MemoryHost::MemoryHost(MemoryPressure& pressure, MemoryLog& log, std::vector<std::function<void()>> emptyCaches,
                       std::function<void()> trimRooms)
    : log_(log), emptyCaches_(std::move(emptyCaches)), trimRooms_(std::move(trimRooms)) {
    // The log is held by reference and must outlive the host. The subscription is the last member,
    // hence destroyed first, before the callbacks that onPressure() uses.
    pressures_ = pressure.pressures().listen([this](const bool&) { onPressure(); });
    apply();
}

void MemoryHost::setPowerSaving(bool on) {
    if (on == powerSaving_) return;
    powerSaving_ = on;
    apply();
}

void MemoryHost::apply() {
    // Either reason is enough for the small budget: switching power saving off after a pressure
    // signal changes nothing here.
    log_.budget = powerSaving_ || pressureSeen_ ? MemoryBudget::small() : MemoryBudget::roomy();
    log_.budget.apply();
}

void MemoryHost::onPressure() {
    // Set before apply(), which reads it. The caps shrink before the caches are emptied, so
    // whatever refills the picture cache already meets the lower limit.
    pressureSeen_ = true;
    ++log_.pressures;
    apply();
    QPixmapCache::clear();
    for (const auto& empty : emptyCaches_)
        if (empty) empty();
    if (trimRooms_) trimRooms_();
}

const Provider<std::shared_ptr<MemoryLog>> memoryLogProvider(QStringLiteral("memoryLogProvider"),
                                                             [](Ref&) { return std::make_shared<MemoryLog>(); });

const Provider<std::shared_ptr<MemoryPressure>> memoryPressureProvider(
    QStringLiteral("memoryPressureProvider"),
    [](Ref&) { return std::shared_ptr<MemoryPressure>(linuxMemoryPressure()); });

QString memoryReport(const MemoryFigures& f) {
    const MemoryBudget& budget = f.log.budget;
    QStringList lines;
    if (f.residentBytes) lines << QStringLiteral("rss %1 MB").arg(megabytes(*f.residentBytes));
    lines << QStringLiteral("pictures %1 MB in %2 (max %3 MB, %4), shown %5, loading %6")
                 .arg(megabytes(f.pictureBytes))
                 .arg(f.pictureCount)
                 .arg(megabytes(budget.imageBytes))
                 .arg(budget.imageCount)
                 .arg(f.livePictures)
                 .arg(f.loadingPictures);
    lines << QStringLiteral("bytes thumbnails %1 MB in %2, stickers %3 MB in %4, avatars %5 MB in %6")
                 .arg(megabytes(f.thumbnails.bytes))
                 .arg(f.thumbnails.entries)
                 .arg(megabytes(f.stickers.bytes))
                 .arg(f.stickers.entries)
                 .arg(megabytes(f.avatars.bytes))
                 .arg(f.avatars.entries);
    // The maximum repeats the numbers of AnimationMemory::parsedCapacity(), but picks by the
    // logged budget instead of the live flag; change both places together.
    lines << QStringLiteral("animations parsed %1, shown %2, moving %3 (max %4)")
                 .arg(f.animationsParsed)
                 .arg(f.animationsShown)
                 .arg(f.animationsMoving)
                 .arg(budget.tight ? 16 : 48);
    lines << QStringLiteral("chats %1, whole %2, members %3, open %4")
                 .arg(f.service.rooms)
                 .arg(f.service.loadedRooms)
                 .arg(f.service.memberEvents)
                 .arg(f.service.openTimelines);
    lines << QStringLiteral("budget %1, pressures %2").arg(budget.word()).arg(f.log.pressures);
    return lines.join(QLatin1Char('\n'));
}

std::optional<std::int64_t> residentBytes(const QString& statm) { return currentResidentBytes(statm); }

std::shared_ptr<Feed<BatteryLevel>> batteryLevelFor(int powerSaverLevel, BatteryMonitor& monitor) {
    if (powerSaverLevel >= 1 && powerSaverLevel <= 99) return monitor.level();
    return std::make_shared<Feed<BatteryLevel>>(BatteryLevel{});
}

// The parts have fixed sizes and are only centred on the canvas, not scaled to it. On 24 x 24 the
// body runs from x 2.505 to 18.835, and the charge starts at 3.84; at level 0.5 it is 6.5 wide and
// ends at 10.34.
BatteryGlyph batteryGlyph(QSizeF size, double level) {
    const double w = size.width();
    const double m = size.height() / 2;
    const double clamped = std::clamp(level, 0.0, 1.0);
    BatteryGlyph g;
    g.body = QRectF(QPointF((w - 16.33) / 2 - 1.33, m - 5.165), QPointF((w + 16.33) / 2 - 1.33, m + 5.165));
    const double left = (w - 13) / 2 - 1.66;
    // A full charge is 13 wide. Level 0.05 would give 0.65, so the minimum of 1.1 applies and a
    // sliver stays visible.
    g.charge = QRectF(QPointF(left, m - 3.665), QPointF(left + std::max(clamped * 13, 1.1), m + 3.665));
    g.cap = QRectF(QPointF((w + 17.5 - 4.66) / 2, m - 2.65), QPointF((w + 17.5 + 4.66) / 2, m + 2.65));
    return g;
}

void paintBatteryGlyph(QPainter& painter, QSizeF size, double level, const QColor& colour) {
    const BatteryGlyph g = batteryGlyph(size, level);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(g.body, 2.33, 2.33);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(g.charge, 0.83, 0.83);
    QPainterPath cap;
    // Starting at the centre, the path goes up to the top of the ellipse, sweeps clockwise over
    // the right side to the bottom and closes along the vertical diameter, which leaves the half
    // facing away from the body.
    cap.moveTo(g.cap.center());
    cap.arcTo(g.cap, 90, -180);
    cap.closeSubpath();
    painter.drawPath(cap);
    painter.restore();
}

} // namespace tolm
