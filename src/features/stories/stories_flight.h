#pragma once
// The avatars of the first peers flying between their cells in the stories
// row and the small overlapping circles in the list's header as the row
// folds and unfolds. The geometry is a pure function of the fold; the
// widget lies over the owner's list and lets every pointer through.

#include "features/stories/stories_row.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <set>
#include <vector>

namespace tolm {

struct FlightCircle {
    int peer = 0;           // the peer's index in the row
    double t = 0;           // how far it has travelled
    QRectF box;             // the avatar's square
    double ringGap = 0;
    bool wholeRing = false; // one arc: the flight is past its middle
};

// How far circle n has travelled at fold p: the first leads (p^0.25), the
// second follows (sqrt p), the third goes straight (p).
double flightTravel(int n, double p);

struct FlightInput {
    int peers = 0;          // in the row
    int leading = 0;        // cells before the first peer (the own cell)
    double position = 1;    // the collapse's position
    double flight = 1;      // the owner's flight value
    QPointF target;         // the first small circle when fully folded
    double rowTop = 0;      // the row's top now
    double rowScroll = 0;   // the row's horizontal scroll

    bool operator==(const FlightInput&) const = default;
};

// A flying circle's ring: one arc per story until the flight passes its
// middle, then one closed ring, unread while any story is.
std::vector<StoryArc> flightRingArcs(const TelegramStoryPeer& peer, bool wholeRing);

// The circles in drawing order (the first peer last, on top); none while
// the row shows its own avatars.
std::vector<FlightCircle> flightCircles(const FlightInput& in);

class StoriesFlight : public QWidget {
    Q_OBJECT
public:
    // The pictures come from the cache the row fills.
    StoriesFlight(std::shared_ptr<AvatarCache> avatars, ChatAvatarOf chatAvatar, QWidget* parent = nullptr);

    void setPeers(std::vector<TelegramStoryPeer> peers);
    void setInput(const FlightInput& input);
    // The header's colour behind each circle; none over a picture.
    void setBackdrop(std::optional<QColor> backdrop);
    const std::vector<FlightCircle>& circles() const { return circles_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<AvatarCache> avatars_;
    ChatAvatarOf chatAvatar_;
    std::vector<TelegramStoryPeer> peers_;
    FlightInput input_;
    std::optional<QColor> backdrop_;
    std::vector<FlightCircle> circles_;
    std::set<QString> asked_;
};

} // namespace tolm
