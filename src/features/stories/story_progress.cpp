#include "features/stories/story_progress.h"

#include "l10n/app_localizations.h"
#include "widgets/theme/story_viewer_metrics.h"

#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>

namespace tolm {

namespace {

QColor mix(QColor a, QColor b, double t) {
    auto lerp = [t](int x, int y) { return int(x + (y - x) * t + 0.5); };
    return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()),
                  lerp(a.alpha(), b.alpha()));
}

} // namespace

std::vector<StoryBar> storyBars(double width, int count, int index, double progress, double pulse,
                                double hairline) {
    const StoryBarsMetrics& m = kStoryViewerMetrics.bars;
    std::vector<StoryBar> bars;
    if (count <= 0) return bars;
    progress = std::clamp(progress, 0.0, 1.0);
    pulse = std::clamp(pulse, 0.0, 1.0);
    const double gap = count < 50 ? m.gap : count <= 100 ? m.gapMany : hairline;
    const double b = std::max(0.0, (width - 2 * m.side - (count - 1) * gap) / count);
    const double r = std::min(b / 2, m.maxRadius);
    const QColor track = QColor::fromRgba(m.track);
    const QColor white = QColor::fromRgba(m.fill);
    bars.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        StoryBar bar;
        const double left = m.side + i * (gap + b);
        bar.track = QRectF(left, 0, b, m.height);
        bar.radius = r;
        if (i == index) bar.trackColor = mix(track, white, pulse * m.pulseLift);
        else if (i > index) bar.trackColor = track;
        const double fraction = i < index ? 1.0 : i == index ? progress : 0.0;
        if (fraction > 0) bar.fill = QRectF(left, 0, fraction * b, m.height);
        bars.push_back(bar);
    }
    return bars;
}

void paintStoryBars(QPainter& painter, const QRectF& strip, int count, int index, double progress, double pulse,
                    double hairline) {
    const QColor white = QColor::fromRgba(kStoryViewerMetrics.bars.fill);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const StoryBar& bar : storyBars(strip.width(), count, index, progress, pulse, hairline)) {
        if (bar.trackColor.isValid()) {
            painter.setBrush(bar.trackColor);
            painter.drawRoundedRect(bar.track.translated(strip.topLeft()), bar.radius, bar.radius);
        }
        if (!bar.fill.isEmpty()) {
            painter.setBrush(white);
            painter.drawRoundedRect(bar.fill.translated(strip.topLeft()), bar.radius, bar.radius);
        }
    }
    painter.restore();
}

double storyShimmerBand(double width, double t) {
    const double band = kStoryViewerMetrics.shimmer.band;
    return (2 * width + 2 * band) * (1.2 * t) - band;
}

void paintStoryShimmer(QPainter& painter, const QRectF& box, double t) {
    const StoryShimmerMetrics& m = kStoryViewerMetrics.shimmer;
    const double x = box.left() + storyShimmerBand(box.width(), t);
    auto shader = [&](QRgb rgba) {
        const QColor c = QColor::fromRgba(rgba);
        QColor clear = c;
        clear.setAlpha(0);
        QLinearGradient g(QPointF(x, box.top()), QPointF(x + m.band, box.top()));
        g.setColorAt(0, clear);
        g.setColorAt(0.5, c);
        g.setColorAt(1, clear);
        return QBrush(g);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shader(m.fillColor));
    painter.drawRoundedRect(box, m.radius, m.radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(shader(m.strokeColor), m.stroke));
    const double h = m.stroke / 2;
    painter.drawRoundedRect(box.adjusted(h, h, -h, -h), m.radius, m.radius);
    painter.restore();
}

QString storyTime(const QDateTime& time, const QDateTime& now, const AppLocalizations& l10n) {
    const QDateTime t = time.toLocalTime();
    const QDateTime n = now.toLocalTime();
    const qint64 seconds = t.secsTo(n);
    if (seconds < 60) return l10n.text("storyJustNow");
    if (seconds < 3600) return l10n.storyMinutesAgo(seconds / 60);
    const QString hm = t.time().toString(QStringLiteral("HH:mm"));
    if (t.date() == n.date()) return l10n.textWith("storyTodayAt", {{"time", hm}});
    if (t.date() == n.date().addDays(-1)) return l10n.textWith("storyYesterdayAt", {{"time", hm}});
    const QLocale locale(l10n.localeName());
    QString date;
    if (std::llabs(seconds) >= 365LL * 24 * 3600) date = locale.toString(t.date(), QStringLiteral("dd.MM.yy"));
    else date = locale.toString(t.date(), l10n.text("storyDateFormat"));
    return l10n.textWith("storyDateAt", {{"date", date}, {"time", hm}});
}

} // namespace tolm
