// Story rings: which arcs a peer gets, where they lie for few and many
// stories, the colour of read arcs, and the profile ring's segments.

#include "features/stories/story_rings.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::test {
namespace {

TelegramStoryPeer ringPeerOf(std::int64_t maxRead, std::vector<std::pair<std::int64_t, bool>> stories) {
    TelegramStoryPeer peer;
    peer.peer = 7;
    peer.maxRead = maxRead;
    for (auto [id, friends] : stories) {
        TelegramStory s;
        s.id = id;
        s.closeFriends = friends;
        peer.stories.push_back(s);
    }
    return peer;
}

TEST(StoryRings, ArcsFollowTheReadMarkAndCloseFriends) {
    using A = StoryArc;
    const struct {
        const char* name;
        TelegramStoryPeer peer;
        std::vector<StoryArc> arcs;
    } cases[] = {
        {"none", ringPeerOf(0, {}), {}},
        {"one unread", ringPeerOf(0, {{1, false}}), {A::unread}},
        {"one read", ringPeerOf(1, {{1, false}}), {A::read}},
        {"read, then two unread", ringPeerOf(3, {{3, false}, {4, false}, {5, false}}), {A::read, A::unread, A::unread}},
        {"close friends unread and read", ringPeerOf(4, {{4, true}, {5, true}}), {A::read, A::closeFriends}},
        // The mark counts ids, not places: an older id after a newer one is read.
        {"order kept", ringPeerOf(5, {{9, false}, {2, false}}), {A::unread, A::read}},
    };
    for (const auto& c : cases) EXPECT_EQ(storyArcs(c.peer), c.arcs) << c.name;
}

TEST(StoryRings, SegmentsForFewAndManyStories) {
    const struct {
        int n;
        std::size_t count;
        RingSegment first;
        RingSegment second;
    } cases[] = {
        {1, 2, {-90, 180}, {90, 180}},     // two half circles close the ring
        {3, 3, {-85, 110}, {35, 110}},     // 120 minus two 5-degree gaps
        {20, 20, {-85, 8}, {-67, 8}},      // still the wide gap
        {21, 21, {-87, 360.0 / 21 - 6}, {360.0 / 21 - 87, 360.0 / 21 - 6}},
        {100, 100, {-87, 3.6 - 6}, {3.6 - 87, 3.6 - 6}},  // negative sweep: backwards
        {200, 200, {-90, 1.8}, {1.8 - 90, 1.8}},          // segments below the gap: none
    };
    for (const auto& c : cases) {
        const auto s = storyRingSegments(c.n);
        ASSERT_EQ(s.size(), c.count) << c.n;
        EXPECT_NEAR(s[0].start, c.first.start, 1e-9) << c.n;
        EXPECT_NEAR(s[0].sweep, c.first.sweep, 1e-9) << c.n;
        EXPECT_NEAR(s[1].start, c.second.start, 1e-9) << c.n;
        EXPECT_NEAR(s[1].sweep, c.second.sweep, 1e-9) << c.n;
    }
    EXPECT_TRUE(storyRingSegments(0).empty());
    EXPECT_TRUE(storyRingSegments(-3).empty());
}

TEST(StoryRings, ReadColourMovesTheBackgroundByItsLightness) {
    const struct {
        QColor background;
        QColor read;
    } cases[] = {
        {QColor(255, 255, 255), QColor::fromRgbF(0.8f, 0.8f, 0.8f)},           // light: 20 % toward black
        {QColor(0, 0, 0), QColor::fromRgbF(0.2f, 0.2f, 0.2f)},                 // dark: 20 % toward white
        {QColor(128, 128, 128), QColor::fromRgbF(0.5019608f * 0.56f + 0.44f, 0.5019608f * 0.56f + 0.44f,
                                                 0.5019608f * 0.56f + 0.44f)},  // mid: 44 % toward white
        {QColor(0x1E, 0x26, 0x32), QColor::fromRgbF(float(0x1E / 255.0 * 0.8 + 0.2), float(0x26 / 255.0 * 0.8 + 0.2),
                                                    float(0x32 / 255.0 * 0.8 + 0.2))},
    };
    for (const auto& c : cases) {
        const QColor got = StoryColors::read(c.background);
        EXPECT_NEAR(got.redF(), c.read.redF(), 0.002) << c.background.name().toStdString();
        EXPECT_NEAR(got.greenF(), c.read.greenF(), 0.002) << c.background.name().toStdString();
        EXPECT_NEAR(got.blueF(), c.read.blueF(), 0.002) << c.background.name().toStdString();
    }
    // The light theme's white gives a light grey, not white.
    EXPECT_LT(StoryColors::read(Qt::white).lightness(), 255);
}

QImage paintedRing(const StoryRingPainter& painter) {
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter.paint(p);
    p.end();
    return image;
}

TEST(StoryRings, OneStoryClosesTheRingAndAGapStaysBetweenArcs) {
    StoryRingPainter painter;
    painter.rect = QRectF(10, 10, 100, 100);
    painter.unreadColours = {Qt::red, Qt::red};
    painter.closeFriendsColours = {Qt::green, Qt::green};
    painter.readColour = Qt::blue;

    painter.arcs = {StoryArc::unread};
    const QImage one = paintedRing(painter);
    // The top, the bottom and both sides of the circle are drawn.
    for (QPoint at : {QPoint(60, 10), QPoint(60, 109), QPoint(10, 60), QPoint(109, 60)})
        EXPECT_GT(qAlpha(one.pixel(at)), 100) << at.x() << "," << at.y();

    // Two arcs: gaps at the top and the bottom, the right arc read, the left close friends.
    painter.arcs = {StoryArc::read, StoryArc::closeFriends};
    const QImage two = paintedRing(painter);
    EXPECT_EQ(qAlpha(two.pixel(60, 10)), 0);
    EXPECT_EQ(qAlpha(two.pixel(60, 109)), 0);
    EXPECT_GT(qBlue(two.pixel(109, 60)), 100);
    EXPECT_GT(qGreen(two.pixel(10, 60)), 100);

    painter.arcs.clear();
    const QImage none = paintedRing(painter);
    EXPECT_EQ(none, [] {
        QImage blank(120, 120, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }());
}

TEST(StoryRings, PainterRepaintsOnlyWhenSomethingDrawnDiffers) {
    StoryRingPainter a;
    a.arcs = {StoryArc::unread};
    a.rect = QRectF(0, 0, 10, 10);
    a.unreadColours = {Qt::red, Qt::blue};
    StoryRingPainter b = a;
    EXPECT_FALSE(b.shouldRepaint(a));
    b.unreadColours = {Qt::red, Qt::green};
    EXPECT_TRUE(b.shouldRepaint(a));
    b = a;
    b.distance = 3.5;
    EXPECT_TRUE(b.shouldRepaint(a));
}

TEST(ProfileRing, SegmentsCapAndNarrowTheirGaps) {
    const struct {
        int count;
        std::size_t segments;
        double gap;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 10}, {20, 20, 10}, {21, 21, 6}, {50, 50, 6}, {60, 50, 6}};
    for (const auto& c : cases) {
        const auto s = profileRingSegments(c.count);
        ASSERT_EQ(s.size(), c.segments) << c.count;
        if (s.empty()) continue;
        const double span = (360.0 - double(c.segments) * c.gap) / double(c.segments);
        // Counter-clockwise from half a gap before the top, one span plus a gap apart.
        EXPECT_NEAR(s[0].start, -90 - c.gap / 2, 1e-9) << c.count;
        EXPECT_NEAR(s[0].sweep, -span, 1e-9) << c.count;
        if (s.size() > 1) {
            EXPECT_NEAR(s[1].start, s[0].start - span - c.gap, 1e-9) << c.count;
        }
        // The gap between the last and the first is centred on the top.
        const double lastEnd = s.back().start + s.back().sweep;
        EXPECT_NEAR(lastEnd, -90 + c.gap / 2 - 360, 1e-6) << c.count;
    }
}

TEST(ProfileRing, TheFirstSegmentsAreTheUnreadOnes) {
    // 3 unread of 5: the three segments counter-clockwise from the top are thick and coloured.
    ProfileStoriesPainter painter;
    painter.count = 5;
    painter.unread = 3;
    painter.unreadColours = {Qt::red, Qt::red};
    painter.readColour = Qt::blue;
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        painter.paint(p, QRectF(5, 5, 90, 90));
    }
    const auto segments = profileRingSegments(5);
    const QPointF centre(50, 50);
    const double radius = 45 - 4 + 3.6;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const double mid = (segments[i].start + segments[i].sweep / 2) * M_PI / 180;
        const QPoint at = (centre + QPointF(std::cos(mid), std::sin(mid)) * radius).toPoint();
        const QRgb px = image.pixel(at);
        if (i < 3) EXPECT_GT(qRed(px), qBlue(px)) << i;
        else EXPECT_GT(qBlue(px), qRed(px)) << i;
    }
}

} // namespace
} // namespace tolm::test
