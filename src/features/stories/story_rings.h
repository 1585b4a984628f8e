#pragma once
// Story rings: one arc per live story of a peer, clockwise from the top,
// read, unread or unread for close friends (storyArcs), drawn around an
// avatar (StoryRingPainter); and the profile's larger ring, whose unread
// segments come first counter-clockwise from the top (ProfileStoriesPainter).

#include "data/telegram/telegram_stories.h"

#include <QColor>
#include <QRectF>

#include <vector>

class QPainter;

namespace tolm {

enum class StoryArc { read, unread, closeFriends };

// One arc per story of the peer, in its order.
std::vector<StoryArc> storyArcs(const TelegramStoryPeer& peer);

struct StoryColors {
    // Read arcs: the background darkened when light, lightened when dark.
    static QColor read(const QColor& background);
};

// An arc in degrees measured clockwise from 3 o'clock (y down); a negative
// sweep runs counter-clockwise.
struct RingSegment {
    double start = 0;
    double sweep = 0;
    bool operator==(const RingSegment&) const = default;
};

// Where the arcs of a ring of n stories lie; a single story closes the ring
// with two half circles.
std::vector<RingSegment> storyRingSegments(int n);

struct StoryRingPainter {
    std::vector<StoryArc> arcs;
    double distance = 0;  // how far outside rect the ring runs
    QRectF rect;          // the avatar
    std::vector<QColor> unreadColours;
    std::vector<QColor> closeFriendsColours;
    QColor readColour;

    bool operator==(const StoryRingPainter&) const = default;
    bool shouldRepaint(const StoryRingPainter& old) const { return !(*this == old); }
    void paint(QPainter& painter) const;
};

// The ring of arcs around rect at distance in the theme's story gradients
// (dark or light); read arcs take their colour from background.
StoryRingPainter storyRingPainter(std::vector<StoryArc> arcs, const QRectF& rect, double distance, bool dark,
                                  const QColor& background);

// The segments of a profile's ring of count stories: at most 50, the first
// starting half a gap counter-clockwise from the top, each running
// counter-clockwise.
std::vector<RingSegment> profileRingSegments(int count);

struct ProfileStoriesPainter {
    int count = 0;
    int unread = 0;
    std::vector<QColor> unreadColours;
    QColor readColour;

    bool operator==(const ProfileStoriesPainter&) const = default;
    bool shouldRepaint(const ProfileStoriesPainter& old) const { return !(*this == old); }
    // box: the painted square.
    void paint(QPainter& painter, const QRectF& box) const;
};

} // namespace tolm
