// The video bubble's pill texts and the round video's marks, as the rows
// draw them from how the playback stands.

#include "features/chat/message_row.h"
#include "features/chat/video_bodies.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace tolm::bubble {
namespace {

using namespace std::chrono_literals;

InlineVideo player(bool ready, std::chrono::milliseconds duration, std::chrono::milliseconds position) {
    InlineVideo v;
    v.ready = ready;
    v.duration = duration;
    v.position = position;
    return v;
}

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
    loading.loading = true;
    // The ring's arc runs from the top of its disc (44 across, inset 10).
    EXPECT_NE(paintedRound(loading).pixelColor(120, 120 - 12), paintedRound({}).pixelColor(120, 120 - 12));
    VideoRowState loud;
    loud.onDevice = true;
    InlineVideo playing = player(true, 4000ms, 1000ms);
    playing.playing = true;
    playing.loud = true;
    loud.player = playing;
    // A quarter played: the arc (5.5 in from the edge) has reached the right, not the bottom.
    const QImage ring = paintedRound(loud);
    EXPECT_EQ(ring.pixelColor(120, 6).rgb(), overlayForeground.rgb()) << "at the top";
    EXPECT_NE(ring.pixelColor(120, 234).rgb(), overlayForeground.rgb()) << "not yet at the bottom";
}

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

    ChatMessage round = video;
    round.kind = MessageKind::roundVideo;
    MessageRow circle({round}, RunFlags{});
    circle.resizeGetHeight(800, ctx);
    const QRectF r = circle.layout().rect(QStringLiteral("round-video"));
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(r.width(), r.height());
    EXPECT_EQ(circle.targetAt(r.center()).scope, RowScope::media);
}

} // namespace
} // namespace tolm::bubble
