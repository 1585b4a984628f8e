#pragma once
// What a story page draws of the story's progress: the row of bars at the
// top (one per story of the peer), the shimmer while a story loads, and the
// relative time shown beside the author.

#include <QColor>
#include <QDateTime>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;

namespace tolm {

class AppLocalizations;

// One bar of the strip: its track (none for bars already played, which are
// drawn full) and the played part.
struct StoryBar {
    QRectF track;
    QColor trackColor;  // invalid: no track
    QRectF fill;        // empty: nothing played
    double radius = 0;
    bool operator==(const StoryBar&) const = default;
};

// The bars of count stories in a strip of width, the one at index played
// by progress, its track brightened by the loading pulse; hairline is one
// device pixel (the gap of very many stories). progress and pulse are
// clamped to 0..1.
std::vector<StoryBar> storyBars(double width, int count, int index, double progress, double pulse,
                                double hairline);
void paintStoryBars(QPainter& painter, const QRectF& strip, int count, int index, double progress, double pulse,
                    double hairline);

// The loading shimmer over box at phase t (0..1 of its repeating cycle):
// a faint band that sweeps left to right, then rests off to the right.
void paintStoryShimmer(QPainter& painter, const QRectF& box, double t);
// Where the band starts at t for a box of width.
double storyShimmerBand(double width, double t);

// "Just now", "5 minutes ago", "today at 14:05", "yesterday at 22:00",
// "Mar 04 at 09:30", "04.03.25 at 09:30" (a year or more back); both times
// local. A time in the future counts as just now.
QString storyTime(const QDateTime& time, const QDateTime& now, const AppLocalizations& l10n);

} // namespace tolm
