/*
 * Draws the avatars that travel between the stories row and the small circles in the list's
 * header. The geometry is worked out in unscaled app pixels and kept whenever the peers or the
 * input change, so painting only walks the kept circles under a scaled painter. Pictures are
 * looked up in the shared cache without a fetch function, which leaves loading them to the row.
 */
#include "features/stories/stories_flight.h"

#include "widgets/avatar.h"
#include "widgets/theme/stories_metrics.h"
#include "widgets/theme/theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

double lerp(double a, double b, double t) { return a + (b - a) * t; }

} // namespace

// At fold 0.0625 circle 0 is at 0.5, circle 1 at 0.25 and circle 2 at 0.0625: they spread out on
// the way and arrive together at 1. The clamp also keeps negative input out of the roots.
double flightTravel(int n, double p) {
    p = std::clamp(p, 0.0, 1.0);
    if (n == 0) return std::pow(p, 0.25);
    if (n == 1) return std::sqrt(p);
    return p;
}

std::vector<StoryArc> flightRingArcs(const TelegramStoryPeer& peer, bool wholeRing) {
    if (!wholeRing) return storyArcs(peer);
    return {storyPeerUnread(peer) ? StoryArc::unread : StoryArc::read};
}

std::vector<FlightCircle> flightCircles(const FlightInput& in) {
    const StoriesRowMetrics& row = kStoriesRowMetrics;
    const StoriesFlightMetrics& fm = kStoriesFlightMetrics;
    std::vector<FlightCircle> out;
    const int count = std::min(in.peers, row.flownCells);
    const double p = in.position * in.flight;
    if (count <= 0 || p <= 0) return out;
    for (int n = count - 1; n >= 0; --n) {
        const double t = flightTravel(n, p);
        // The same sum as storyAvatarRect() for item n + leading, moved down by rowTop. The two
        // must stay in step, or an avatar jumps as its flight begins.
        const QPointF start((n + in.leading) * row.cellWidth + row.insetX + row.avatarLeft - in.rowScroll,
                            in.rowTop + row.insetY + row.avatarTop);
        const QPointF end = in.target + QPointF(fm.step * n, 0);
        const double size = lerp(row.avatar, fm.mini, t);
        const QPointF at(lerp(start.x(), end.x(), t), lerp(start.y(), end.y(), t));
        out.push_back(FlightCircle{n, t, QRectF(at, QSizeF(size, size)), lerp(row.ringGap, fm.miniRingGap, t),
                                   in.flight > fm.wholeRingFrom});
    }
    return out;
}

StoriesFlight::StoriesFlight(std::shared_ptr<AvatarCache> avatars, ChatAvatarOf chatAvatar, QWidget* parent)
    : QWidget(parent), avatars_(std::move(avatars)), chatAvatar_(std::move(chatAvatar)) {
    setObjectName(QStringLiteral("stories-flight"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void StoriesFlight::setPeers(std::vector<TelegramStoryPeer> peers) {
    peers_ = std::move(peers);
    input_.peers = static_cast<int>(peers_.size());
    circles_ = flightCircles(input_);
    update();
}

void StoriesFlight::setInput(const FlightInput& input) {
    FlightInput next = input;
    // The count belongs to setPeers(), whatever the caller filled in. It is set before the
    // comparison so that a differing count alone causes no repaint.
    next.peers = static_cast<int>(peers_.size());
    if (next == input_) return;
    input_ = next;
    circles_ = flightCircles(input_);
    update();
}

void StoriesFlight::setBackdrop(std::optional<QColor> backdrop) {
    backdrop_ = std::move(backdrop);
    update();
}

void StoriesFlight::paintEvent(QPaintEvent*) {
    if (circles_.empty()) return;
    const Theme& theme = Theme::of(this);
    const double s = theme.metrics.appScale();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(s, s);
    for (const FlightCircle& c : circles_) {
        if (c.peer < 0 || c.peer >= static_cast<int>(peers_.size())) continue;
        const TelegramStoryPeer& peer = peers_[static_cast<std::size_t>(c.peer)];
        if (backdrop_) {
            // Only just beyond the square: it cuts the edge of the circle under it.
            const double g = kStoriesFlightMetrics.backdropGrow;
            p.setPen(Qt::NoPen);
            p.setBrush(*backdrop_);
            p.drawEllipse(c.box.adjusted(-g, -g, g, g));
        }
        // Decoded at the row's avatar size even for a small circle, the same side
        // StoriesRow::pictureOf() asks for. Without a cached picture it stays null.
        QImage picture;
        if (avatars_)
            if (const auto address = storyAvatarOf(peer, chatAvatar_))
                if (auto image = avatarPictureOrAsk(*avatars_, *address,
                                                    avatarDecodeSide(kStoriesRowMetrics.avatar, devicePixelRatioF() * s),
                                                    this, asked_, {}))
                    picture = *image;
        paintAvatar(p, c.box, theme, storyAvatarId(peer), peer.name, picture);
        storyRingPainter(flightRingArcs(peer, c.wholeRing), c.box, c.ringGap, theme.isDark(), theme.colors.background)
            .paint(p);
    }
}

} // namespace tolm
