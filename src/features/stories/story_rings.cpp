/*
 * Turns a peer's stories into arc kinds and degree segments and strokes them as the ring round an
 * avatar or the larger ring of a profile. storyArcs gives the kinds, storyRingPainter packs them
 * with the colours into a comparable value, and paint works out the segments afresh on each call,
 * pairing arc i with segment i. The profile ring needs two counts instead of a list, and its
 * negative sweeps make it run the other way round. Both painters save and restore the QPainter
 * they are given.
 */
#include "features/stories/story_rings.h"

#include "widgets/theme/story_ring_metrics.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace tolm {

namespace {

constexpr int kQtDegree = 16;  // QPainter's arcs count 1/16 degree

QColor toward(const QColor& c, const QColor& to, double t) {
    return QColor::fromRgbF(float(c.redF() + (to.redF() - c.redF()) * t),
                            float(c.greenF() + (to.greenF() - c.greenF()) * t),
                            float(c.blueF() + (to.blueF() - c.blueF()) * t), c.alphaF());
}

// Spec-style angles (clockwise, y down) to QPainter's (counter-clockwise).
void drawSegment(QPainter& p, const QRectF& r, const RingSegment& s) {
    // The sign flip turns one direction into the other: start -90 (the top) becomes 1440, which is
    // +90 degrees to QPainter, and sweep 180 becomes -2880. Rounding to the nearest sixteenth
    // keeps each angle within 1/32 degree.
    p.drawArc(r, int(std::lround(-s.start * kQtDegree)), int(std::lround(-s.sweep * kQtDegree)));
}

QBrush gradientOver(const QRectF& r, const std::vector<QColor>& colours) {
    const auto& m = kStoryRingMetrics;
    // The end point is an offset from the centre in half sizes, so a factor pair of 1, 1 would end
    // the gradient in the bottom right corner.
    QLinearGradient g(r.topLeft(),
                      QPointF(r.center().x() + m.gradientX * r.width() / 2, r.center().y() + m.gradientY * r.height() / 2));
    if (colours.empty()) return QBrush(Qt::transparent);
    // Besides being cheaper, this keeps the stop positions below from dividing by zero. Three
    // colours get the stops 0, 0.5 and 1.
    if (colours.size() == 1) return QBrush(colours.front());
    for (std::size_t i = 0; i < colours.size(); ++i) g.setColorAt(double(i) / double(colours.size() - 1), colours[i]);
    return QBrush(g);
}

} // namespace

std::vector<StoryArc> storyArcs(const TelegramStoryPeer& peer) {
    std::vector<StoryArc> arcs;
    arcs.reserve(peer.stories.size());
    for (const auto& s : peer.stories) {
        // Read is tested first, so a close friends story that has been seen gets the plain read
        // arc.
        if (!peer.isUnread(s)) arcs.push_back(StoryArc::read);
        else arcs.push_back(s.closeFriends ? StoryArc::closeFriends : StoryArc::unread);
    }
    return arcs;
}

QColor StoryColors::read(const QColor& background) {
    const auto& m = kStoryRingMetrics;
    // The weights add up to 1, so l runs from 0 for black to 1 for white. The lighter threshold
    // has to be tested first, since a light background passes both.
    const double l = 0.2126 * background.redF() + 0.7152 * background.greenF() + 0.0722 * background.blueF();
    if (l >= m.lightAbove) return toward(background, Qt::black, m.towardBlack);
    if (l >= m.darkBelow) return toward(background, Qt::white, m.towardWhiteMid);
    return toward(background, Qt::white, m.towardWhiteDark);
}

std::vector<RingSegment> storyRingSegments(int n) {
    if (n <= 0) return {};
    if (n == 1) return {{-90, 180}, {90, 180}};
    const auto& m = kStoryRingMetrics;
    double gap = n <= m.gapFewUpTo ? m.gap : m.gapMany;
    const double segment = 360.0 / n;
    if (segment < gap) gap = 0;
    std::vector<RingSegment> out;
    out.reserve(std::size_t(n));
    // The gap is taken off both ends, which leaves twice the gap between neighbours. With n = 4
    // and a gap of 5, the first arc starts at -85 and sweeps 80, and the next starts at 5.
    for (int i = 0; i < n; ++i) out.push_back({i * segment - 90 + gap, segment - 2 * gap});
    return out;
}

void StoryRingPainter::paint(QPainter& p) const {
    if (arcs.empty()) return;
    const auto& m = kStoryRingMetrics;
    const QRectF ring = rect.adjusted(-distance, -distance, distance, distance);
    const auto segments = storyRingSegments(int(arcs.size()));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    auto penOf = [&](StoryArc arc) {
        switch (arc) {
        case StoryArc::read: return QPen(QBrush(readColour), m.readStroke, Qt::SolidLine, Qt::RoundCap);
        case StoryArc::unread: return QPen(gradientOver(rect, unreadColours), m.unreadStroke, Qt::SolidLine, Qt::RoundCap);
        case StoryArc::closeFriends:
            return QPen(gradientOver(rect, closeFriendsColours), m.unreadStroke, Qt::SolidLine, Qt::RoundCap);
        }
        return QPen();
    };
    // One story yields two segments, so pairing by index would draw only half the ring; both
    // halves take the same pen.
    if (arcs.size() == 1) {
        p.setPen(penOf(arcs.front()));
        for (const auto& s : segments) drawSegment(p, ring, s);
    } else {
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            p.setPen(penOf(arcs[i]));
            drawSegment(p, ring, segments[i]);
        }
    }
    p.restore();
}

StoryRingPainter storyRingPainter(std::vector<StoryArc> arcs, const QRectF& rect, double distance, bool dark,
                                  const QColor& background) {
    const auto& c = StoryRingColours::of(dark);
    StoryRingPainter painter;
    painter.arcs = std::move(arcs);
    painter.rect = rect;
    painter.distance = distance;
    painter.unreadColours = {QColor::fromRgba(c.unreadFrom), QColor::fromRgba(c.unreadTo)};
    painter.closeFriendsColours = {QColor::fromRgba(c.friendsFrom), QColor::fromRgba(c.friendsTo)};
    painter.readColour = StoryColors::read(background);
    return painter;
}

std::vector<RingSegment> profileRingSegments(int count) {
    const auto& m = kProfileRingMetrics;
    const int n = std::min(count, m.mostSegments);
    if (n <= 0) return {};
    const double gap = n == 1 ? 0 : n <= m.gapFewUpTo ? m.gap : m.gapMany;
    const double span = (360.0 - n * gap) / n;
    std::vector<RingSegment> out;
    out.reserve(std::size_t(n));
    // Half a gap lies on each side of the top. With n = 4 and a gap of 6, span is 84: the arcs
    // start at -93, -183, -273 and -363, and the last ends at -447, the same place as -87.
    for (int i = 0; i < n; ++i) out.push_back({-90 - gap / 2 - i * (span + gap), -span});
    return out;
}

void ProfileStoriesPainter::paint(QPainter& p, const QRectF& box) const {
    if (count <= 0) return;
    const auto& m = kProfileRingMetrics;
    const QRectF inner = box.adjusted(m.shrink, m.shrink, -m.shrink, -m.shrink);
    const QRectF unreadRect = inner.adjusted(-m.unreadGrow, -m.unreadGrow, m.unreadGrow, m.unreadGrow);
    const QRectF readRect = inner.adjusted(-m.readGrow, -m.readGrow, m.readGrow, m.readGrow);
    const auto segments = profileRingSegments(count);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const QPen unreadPen(gradientOver(unreadRect, unreadColours), m.unreadStroke, Qt::SolidLine, Qt::RoundCap);
    const QPen readPen(QBrush(readColour), m.readStroke, Qt::SolidLine, Qt::RoundCap);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // unread counts stories while the segments are capped, so an unread count at or above the
        // cap colours the whole ring as unread.
        const bool isUnread = int(i) < unread;
        p.setPen(isUnread ? unreadPen : readPen);
        if (segments.size() == 1) p.drawEllipse(isUnread ? unreadRect : readRect);
        else drawSegment(p, isUnread ? unreadRect : readRect, segments[i]);
    }
    p.restore();
}

} // namespace tolm
