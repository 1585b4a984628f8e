// The video bubble's pill texts and the round video's marks, as the rows
// draw them from how the playback stands.

#include "features/chat/bubble_shape.h"
#include "features/chat/kind_bodies.h"
#include "features/chat/message_row.h"
#include "features/chat/video_bodies.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace tolm::bubble {
namespace {

using namespace std::chrono_literals;

// Sets the values the cases below vary. Other fields keep their defaults, so a case that needs a
// running or loud player sets those itself.
InlineVideo player(bool ready, std::chrono::milliseconds duration, std::chrono::milliseconds position) {
    InlineVideo v;
    v.ready = ready;
    v.duration = duration;
    v.position = position;
    return v;
}

// The length is the player's own once it is ready and above zero, else the attachment's. Length
// and position are each cut to whole seconds before the subtraction: 10000 ms less 3500 ms counts
// as 10 - 3 = 7 s, where subtracting first would leave 6.5 s and give 6.
TEST(VideoBodies, TheTimeLeftCountsWholeSecondsOfTheBestKnownLength) {
    const struct {
        const char* name;
        std::optional<InlineVideo> player;
        std::optional<std::chrono::milliseconds> attachment;
        std::optional<std::chrono::seconds> left;
    } cases[] = {
        {"not playing: the attachment's length", std::nullopt, 65900ms, 65s},
        {"whole seconds of both", player(false, 0ms, 5200ms), 65900ms, 60s},
        {"the player's length once ready", player(true, 10000ms, 3500ms), 65900ms, 7s},
        {"a ready player without a length", player(true, 0ms, 1000ms), 4000ms, 3s},
        {"never below zero", player(true, 2000ms, 2900ms), std::nullopt, 0s},
        {"no length at all", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(videoTimeLeft(c.player, c.attachment), c.left) << c.name;
}

// The width passed in decides between bytes and a percentage. The total is 2 MiB, so a fraction of
// 0.5 gives 1.0 MB. A one-digit percentage gets a leading blank, so " 7%" and "27%" have the same
// number of characters. A fraction outside 0 to 1 counts as the nearer end: -1 reads 0 KB.
TEST(VideoBodies, TheLoadingTextTurnsToAPercentageWhenTheBubbleIsNarrow) {
    const TextStyle& style = Theme::light(true).text.mediaTime;
    const std::int64_t total = 2 * 1024 * 1024;
    const struct {
        double fraction;
        double width;
        QString text;
    } cases[] = {
        {0.5, 400, QStringLiteral("1.0 MB / 2.0 MB")},
        {0.27, 100, QStringLiteral("27%")},
        {0.07, 100, QStringLiteral(" 7%")},
        {1.0, 100, QStringLiteral("100%")},
        {1.7, 100, QStringLiteral("100%")},  // clamped
        {-1, 400, QStringLiteral("0 KB / 2.0 MB")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(videoLoadingText(c.fraction, total, c.width, style, false), c.text) << c.fraction << " " << c.width;
}

// Paints one round video into a transparent 240 x 240 image so that single pixels can be read
// back. The state reaches the painter through the context's callbacks, which answer the same for
// whatever id they are given. The attachment is empty, so the still is a plain placeholder.
QImage paintedRound(const VideoRowState& state) {
    const Theme& theme = Theme::light(true);
    RowContext ctx;
    ctx.theme = &theme;
    ctx.media.video = [state](const QString&) { return state; };
    ctx.media.progress = [](const QString&) -> std::optional<double> { return 0.5; };
    ChatMessage m;
    m.id = QStringLiteral("$round");
    m.kind = MessageKind::roundVideo;
    m.attachment = Attachment{};
    QImage image(240, 240, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintRoundVideo(p, ctx, m, QRectF(0, 0, 240, 240), RowLayout{});
    p.end();
    return image;
}

TEST(VideoBodies, ARoundVideoShowsItsButtonItsLoadingRingOrItsProgressRing) {
    const QColor placeholder = Theme::light(true).colors.mediaPlaceholder;
    const QColor overlayForeground = Theme::light(true).colors.onMediaOverlay;
    // Idle: only the still's placeholder in the middle.
    EXPECT_EQ(paintedRound({}).pixelColor(120, 120), placeholder);
    VideoRowState asking;
    asking.asking = true;
    EXPECT_NE(paintedRound(asking).pixelColor(120 - 20, 120), placeholder) << "the play disc";
    VideoRowState loading;
    // An arc inset by 10 in a disc of radius 22 has a radius of 12, so its top lies 12 above the
    // middle, at y = 108.
    loading.loading = true;
    // The ring's arc runs from the top of its disc (44 across, inset 10).
    EXPECT_NE(paintedRound(loading).pixelColor(120, 120 - 12), paintedRound({}).pixelColor(120, 120 - 12));
    VideoRowState loud;
    loud.onDevice = true;
    // 1000 of 4000 ms is a quarter turn clockwise from the top. The pixel at y = 6 is on the arc;
    // the one at y = 234, just as far from the lower edge, would be reached after half a turn.
    InlineVideo playing = player(true, 4000ms, 1000ms);
    playing.playing = true;
    playing.loud = true;
    loud.player = playing;
    // A quarter played: the arc (5.5 in from the edge) has reached the right, not the bottom.
    const QImage ring = paintedRound(loud);
    EXPECT_EQ(ring.pixelColor(120, 6).rgb(), overlayForeground.rgb()) << "at the top";
    EXPECT_NE(ring.pixelColor(120, 234).rgb(), overlayForeground.rgb()) << "not yet at the bottom";
}

// A tap on a mark drawn over the video must reach the mark, not the video under it. Both marks lie
// inside the media rectangle, so the hit test has to prefer them; near the lower left corner, away
// from both, the rectangle answers as media.
TEST(VideoBodies, TheVideoPillTheCentreDiscAndTheRoundCircleAreTapScopesOfTheirOwn) {
    const Theme& theme = Theme::light(true);
    RowContext ctx;
    ctx.theme = &theme;
    ctx.window = {1200, 800};
    ChatMessage video;
    video.id = QStringLiteral("$v");
    video.kind = MessageKind::video;
    video.time = QDateTime(QDate(2026, 3, 5), QTime(12, 0));
    video.attachment = Attachment{};
    video.attachment->width = 640;
    video.attachment->height = 360;
    MessageRow row({video}, RunFlags{});
    // Measuring lays the row out; the rectangles read below come from this call.
    row.resizeGetHeight(800, ctx);
    const QRectF media = row.layout().rect(QStringLiteral("media"));
    ASSERT_FALSE(media.isNull());
    for (const char* part : {"video-pill", "video-upload"}) {
        const QRectF r = row.layout().rect(QLatin1String(part));
        ASSERT_FALSE(r.isNull()) << part;
        EXPECT_TRUE(media.contains(r)) << part;
        const RowTarget target = row.targetAt(r.center());
        EXPECT_EQ(target.scope, RowScope::media) << part;
        EXPECT_EQ(target.part, QLatin1String(part));
    }
    EXPECT_EQ(row.targetAt(media.bottomLeft() + QPointF(20, -20)).part, QStringLiteral("media"));

    // The copy keeps the 640 x 360 attachment, so the square checked below does not come from the
    // video's own shape.
    ChatMessage round = video;
    round.kind = MessageKind::roundVideo;
    MessageRow circle({round}, RunFlags{});
    circle.resizeGetHeight(800, ctx);
    const QRectF r = circle.layout().rect(QStringLiteral("round-video"));
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(r.width(), r.height());
    EXPECT_EQ(circle.targetAt(r.center()).scope, RowScope::media);
}

// The growth is a value between 0 and 1 that moves to its aim over 200 ms. Times are passed in, so
// the test needs no clock. At half time the eased value is expected: a growing circle stands at
// middle, a shrinking one at 1 - middle.
TEST(VideoBodies, ACircleGrowsAndShrinksOverTwoHundredMillisecondsEasingOut) {
    const QDateTime start(QDate(2026, 3, 5), QTime(12, 0));
    const double middle = cubicEase(0, 0, 0.58, 1, 0.5);
    const struct {
        const char* name;
        bool grown;
        double at0, at100, at200;
    } cases[] = {
        {"grows", true, 0, middle, 1},
        {"shrinks", false, 1, 1 - middle, 0},
    };
    for (const auto& c : cases) {
        RoundGrowth g;
        // Shrinking needs a circle that is fully grown. Aiming ten seconds earlier leaves those
        // 200 ms long over by start.
        if (!c.grown) g.aim(true, start.addSecs(-10), true);
        g.aim(c.grown, start, true);
        EXPECT_DOUBLE_EQ(g.at(start), c.at0) << c.name;
        EXPECT_DOUBLE_EQ(g.at(start.addMSecs(100)), c.at100) << c.name;
        EXPECT_DOUBLE_EQ(g.at(start.addMSecs(200)), c.at200) << c.name;
        EXPECT_DOUBLE_EQ(g.at(start.addMSecs(900)), c.at200) << c.name << ": it stays";
        EXPECT_TRUE(g.running(start.addMSecs(100))) << c.name;
        EXPECT_FALSE(g.running(start.addMSecs(200))) << c.name;
    }
    EXPECT_GT(middle, 0.5) << "easing out: more than half way at half time";

    // Without motion the new state stands at once, both ways.
    RoundGrowth still;
    still.aim(true, start, false);
    EXPECT_EQ(still.at(start), 1);
    EXPECT_FALSE(still.running(start));
    still.aim(false, start, false);
    EXPECT_EQ(still.at(start), 0);

    // A turn half way goes back from where the circle stands.
    RoundGrowth turned;
    // The second aim starts a fresh 200 ms run from the value reached, so the circle does not
    // jump. At 200 ms that run is half way and has used up the share middle of its start value
    // middle, which leaves middle * (1 - middle). It ends at 300 ms.
    turned.aim(true, start, true);
    turned.aim(false, start.addMSecs(100), true);
    EXPECT_DOUBLE_EQ(turned.at(start.addMSecs(100)), middle);
    EXPECT_DOUBLE_EQ(turned.at(start.addMSecs(200)), middle * (1 - middle));
    EXPECT_EQ(turned.at(start.addMSecs(300)), 0);
}

// Half growth lies half way between the two phone sizes: 240 + 0.5 * (372 - 240) = 306. One row
// object is measured twice, first at growth 0 and then at the case's growth, so a row that kept
// its first measure would fail.
TEST(VideoBodies, OnPhonesTheCircleFollowsItsGrowthAndTheDesktopKeepsTwoHundredForty) {
    ChatMessage round;
    round.id = QStringLiteral("$r");
    round.kind = MessageKind::roundVideo;
    round.time = QDateTime(QDate(2026, 3, 5), QTime(12, 0));
    round.attachment = Attachment{};
    round.attachment->width = 240;
    round.attachment->height = 240;
    const struct {
        bool desktop;
        double growth;
        double side;
    } cases[] = {
        // The shorter side of a 400 x 800 screen: 60% of it, then 400 - 28.
        {false, 0, 240}, {false, 0.5, 306}, {false, 1, 372},
        {true, 0, 240},  {true, 1, 240},
    };
    for (const auto& c : cases) {
        RowContext ctx;
        ctx.theme = &Theme::light(c.desktop);
        ctx.window = {400, 800};
        double growth = 0;
        ctx.media.roundGrowth = [&growth](const QString&) { return growth; };
        MessageRow row({round}, RunFlags{});
        const double small = row.resizeGetHeight(500, ctx);
        growth = c.growth;
        // A new growth is measured again without being told.
        const double height = row.resizeGetHeight(500, ctx);
        EXPECT_EQ(row.knownHeight(500, ctx), height);
        const QRectF r = row.layout().rect(QStringLiteral("round-video"));
        EXPECT_DOUBLE_EQ(r.width(), c.side) << c.desktop << " " << c.growth;
        EXPECT_DOUBLE_EQ(r.height(), c.side);
        EXPECT_DOUBLE_EQ(height - small, c.side - roundVideoSide(ctx.window, c.desktop, 0)) << "the row grows with its circle";
        EXPECT_DOUBLE_EQ(roundVideoSide(ctx.window, c.desktop, c.growth), c.side);
    }
}

} // namespace
} // namespace tolm::bubble
