/*
 * Prints, advances and hashes the now-playing entry, and supplies the default binding of the
 * system controls. The stored position belongs to the moment the entry was shown, and
 * positionAfter works out later ones from it. The hash takes in the same fields as the defaulted
 * equality; a new field joins equality by itself but the hash only by hand.
 */
#include "platform/system_media.h"

#include <QHashFunctions>
#include <QLocale>

#include <cmath>
#include <cstdlib>

namespace tolm {

namespace {

// A duration as hours:minutes:seconds.microseconds, "0:00:01.500000".
QString nowPlayingDuration(std::chrono::microseconds value) {
    // The sign is split off first, because division and remainder of a negative count would each
    // carry a sign of their own. -1500000 becomes 1 second and 500000 microseconds, printed as
    // "-0:00:01.500000".
    const bool negative = value.count() < 0;
    const long long total = std::llabs(value.count());
    const long long micros = total % 1'000'000;
    const long long seconds = total / 1'000'000;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(micros, 6, 10, QLatin1Char('0'));
}

// A real number as the shortest text that reads back the same, with a
// decimal point always ("1.0", "1.5").
QString nowPlayingSpeed(double value) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 1.0 comes out as "1" and gets ".0" added. Exponent forms, "nan" and "inf" contain e, n or i
    // and stay as they are.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QString NowPlaying::toString() const {
    QString text = QStringLiteral("NowPlaying(") + title + QStringLiteral(", ") + artist + QStringLiteral(", ") +
                   (playing ? QStringLiteral("playing") : QStringLiteral("paused")) + QStringLiteral(" at ") +
                   nowPlayingDuration(position) + QStringLiteral(" of ") +
                   (duration ? nowPlayingDuration(*duration) : QStringLiteral("null")) + QStringLiteral(", x") +
                   nowPlayingSpeed(speed);
    if (skips) text += QStringLiteral(", skips");
    return text + QStringLiteral(")");
}

std::chrono::microseconds NowPlaying::positionAfter(std::chrono::milliseconds elapsed) const {
    if (!playing) return position;
    // The factor 1000 turns milliseconds into microseconds: 2000 ms at speed 1.5 adds 3000000.
    // llround goes to the nearest microsecond where a cast would cut off.
    return position + std::chrono::microseconds(std::llround(double(elapsed.count()) * 1000.0 * speed));
}

std::size_t qHash(const NowPlaying& entry, std::size_t seed) noexcept {
    // An unknown duration and a known one of zero both count as 0 here; has_value gives the hash
    // something to tell them apart.
    return qHashMulti(seed, entry.title, entry.artist, entry.playing, entry.position.count(),
                      entry.duration.has_value(), entry.duration.value_or(std::chrono::microseconds(0)).count(),
                      entry.speed, entry.skips);
}

const Provider<std::shared_ptr<SystemMedia>> systemMediaProvider(
    QStringLiteral("systemMediaProvider"), [](Ref&) -> std::shared_ptr<SystemMedia> { return std::make_shared<NoSystemMedia>(); });

} // namespace tolm
