/*
 * Turns durations, byte counts and sound levels into the text and bars that are shown. Sizes pass
 * through single-precision steps and then a decimal rounding that hides binary noise. Waveforms go
 * from levels to integer samples, and waveformSamples uses waveformBars to shorten long ones.
 */
#include "features/media/media_formats.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace tolm {
namespace {

double f32(double x) { return static_cast<double>(static_cast<float>(x)); }

// Rounded half up to digits decimals, after dropping representation noise.
double halfUp(int digits, double x) {
    const double p = std::pow(10.0, digits);
    // Fifteen significant digits drop the binary error: 1.005 * 100 is just below 100.5, becomes
    // 100.5 here and ends as 1.01 instead of 1.00.
    const double y = QString::number(x * p, 'g', 15).toDouble();
    return std::floor(y + 0.5) / p;
}

} // namespace

QString formatDuration(std::chrono::microseconds d) {
    // Part seconds are cut, not rounded: 59.9 s reads 0:59.
    const auto s = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(d).count());
    const std::int64_t hours = s / 3600, minutes = (s / 60) % 60, seconds = s % 60;
    const auto two = [](std::int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (hours == 0)
        return QString::number(minutes) + QLatin1Char(':') + two(seconds);
    return QString::number(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
}

QString formatFileSize(std::int64_t bytes, bool russian) {
    if (bytes <= 0)
        return QStringLiteral("0 KB");
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    double value = 0;
    int digits = 1;
    QString unit;
    const auto b = static_cast<double>(bytes);
    if (bytes < 1048576) {
        value = f32(b / 1024);
        unit = QStringLiteral(" KB");
    } else if (bytes >= 1048576000) {
        // GB starts at 1000 MB and counts 1000 MB each, so the smallest value is 1.00; 2000000000
        // bytes are 1907.35 MB and read 1.91 GB.
        value = f32(b / 1048576 / 1000);
        digits = 2;
        unit = QStringLiteral(" GB");
    } else {
        value = f32(f32(b / 1024) / 1024);
        unit = QStringLiteral(" MB");
    }
    QString text = QString::number(halfUp(digits, value), 'f', digits);
    if (russian)
        text.replace(QLatin1Char('.'), QLocale(QLocale::Russian).decimalPoint());
    return text + unit;
}

QString formatGigabytes(std::int64_t bytes) {
    // Whole division drops the rest, so 1.9 units of 1073741824 bytes read 1 GB.
    return QString::number(std::max<std::int64_t>(0, bytes) / 1073741824) + QStringLiteral(" GB");
}

std::vector<int> waveformSamples(const std::vector<double>& levels) {
    std::vector<int> samples;
    samples.reserve(levels.size());
    // NaN is replaced first, because clamp would pass it on to lround.
    for (double l : levels)
        samples.push_back(static_cast<int>(std::lround(std::clamp(std::isnan(l) ? 0.0 : l, 0.0, 1.0) * 1024)));
    if (samples.size() <= 100)
        return samples;
    std::vector<int> out;
    out.reserve(100);
    for (double bar : waveformBars(samples, 100))
        out.push_back(static_cast<int>(std::lround(bar * 1024)));
    return out;
}

std::vector<double> waveformBars(const std::vector<int>& samples, int count) {
    std::vector<double> bars(static_cast<std::size_t>(std::max(count, 0)), 0.0);
    if (samples.empty())
        return bars;
    const auto n = static_cast<std::int64_t>(samples.size());
    for (std::int64_t i = 0; i < count; ++i) {
        // Ten samples in four bars give the slices 0-2, 2-5, 5-7 and 7-10, end excluded. With
        // fewer samples than bars, the minimum length of one repeats samples: two in four bars are
        // used as 0, 0, 1, 1. This also keeps the divisor above zero.
        const std::int64_t start = i * n / count;
        const std::int64_t end = std::max((i + 1) * n / count, start + 1);
        double sum = 0;
        for (std::int64_t j = start; j < end; ++j)
            sum += std::clamp(samples[static_cast<std::size_t>(j)], 0, 1024);
        bars[static_cast<std::size_t>(i)] = sum / double(end - start) / 1024;
    }
    return bars;
}

double amplitudeLevel(double db) {
    if (std::isnan(db))
        return 0;
    // For example, -25 dB gives 0.5.
    return std::clamp((db + 50) / 50, 0.0, 1.0);
}

} // namespace tolm
