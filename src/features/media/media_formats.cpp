#include "features/media/media_formats.h"

#include "features/chat/bubble_widths.h"

#include <QLocale>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tolm {
namespace {

double f32(double x) { return static_cast<double>(static_cast<float>(x)); }

// Rounded half up to digits decimals, after dropping representation noise.
double halfUp(int digits, double x) {
    const double p = std::pow(10.0, digits);
    const double y = QString::number(x * p, 'g', 15).toDouble();
    return std::floor(y + 0.5) / p;
}

// Truncation that never overflows: NaN 0, infinities to the int range.
int toInt(double x) {
    if (std::isnan(x))
        return 0;
    if (x >= double(INT_MAX))
        return INT_MAX;
    if (x <= double(INT_MIN))
        return INT_MIN;
    return static_cast<int>(x);
}

int dp(double v, double ratio) { return v == 0 ? 0 : static_cast<int>(std::ceil(ratio * v)); }

} // namespace

QString formatDuration(std::chrono::microseconds d) {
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
    return QString::number(std::max<std::int64_t>(0, bytes) / 1073741824) + QStringLiteral(" GB");
}

std::pair<int, int> messagePictureSize(double width, double height, int maxWidth, int maxHeight, double ratio) {
    const double scale = f32(width / maxWidth);
    int w = toInt(f32(width / scale));
    int h = toInt(f32(height / scale));
    if (w == 0)
        w = dp(150, ratio);
    if (h == 0)
        h = dp(150, ratio);
    if (h > maxHeight) {
        const double s2 = f32(double(h) / maxHeight);
        w = toInt(f32(w / s2));
        h = maxHeight;
    } else if (h < dp(120, ratio)) {
        h = dp(120, ratio);
        const double hs = f32(height / h);
        const double t = f32(width / hs);
        if (t < maxWidth)
            w = toInt(t);
    }
    return {w, h};
}

QSizeF pictureSize(std::optional<int> width, std::optional<int> height, bool hasAvatar, QSizeF screen,
                   double minWidth, double ratio) {
    const bool known = width && height && *width >= 1 && *height >= 1;
    const double pw = known ? *width : 0;
    const double ph = known ? *height : 0;
    const int shortest = static_cast<int>(std::lround(std::min(screen.width(), screen.height()) * ratio));
    int maxW = 0, maxH = 0;
    const auto capped = [&](double side) {
        const int base = toInt(f32(side * double(0.7f)));
        maxW = std::min(base, 1280);
        maxH = std::min(base + dp(100, ratio), 1280);
    };
    if (bubble::telegramTablet(screen))
        capped(static_cast<double>(std::lround(bubble::telegramMinTabletSide(screen) * ratio)));
    else if (!known || pw < ph)
        capped(shortest);
    else {
        maxW = shortest - dp(64, ratio) - (hasAvatar ? dp(52, ratio) : 0);
        maxH = shortest - dp(64, ratio) + dp(100, ratio);
    }
    auto [w, h] = messagePictureSize(pw, ph, maxW, maxH, ratio);
    if (w == 0 || h == 0)
        w = h = dp(150, ratio);
    return {std::max(w / ratio, minWidth), h / ratio};
}

std::vector<int> waveformSamples(const std::vector<double>& levels) {
    std::vector<int> samples;
    samples.reserve(levels.size());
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
    return std::clamp((db + 50) / 50, 0.0, 1.0);
}

} // namespace tolm
