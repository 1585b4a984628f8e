/*
 * Tests what a call draws: the waves, the background and the video views. The first two are plain
 * functions of a progress value and, for the background, the call's phase. Video goes from a fake
 * track's frame event into a RendererView, whose stored frame or grabbed picture is then compared
 * by pixel.
 */
#include "features/calls/call_visuals.h"

#include "support/fake_webrtc.h"

#include <gtest/gtest.h>

#include <QImage>

namespace tolm {
namespace {

// Returned as the fake type so a test can keep it and emit frames on it after it went into a
// stream.
std::shared_ptr<test::FakeTrack> visualsTrack(const QString& id) {
    return std::make_shared<test::FakeTrack>(id, rtc::TrackKind::video);
}

// The audio track comes first, so a view has to look for the video track and cannot just take the
// first one.
std::shared_ptr<rtc::MediaStream> visualsStream(const QString& id, std::shared_ptr<test::FakeTrack> video) {
    return std::make_shared<test::FakeStream>(
        id, std::vector<std::shared_ptr<rtc::MediaTrack>>{
                std::make_shared<test::FakeTrack>(id + QStringLiteral("-a"), rtc::TrackKind::audio), std::move(video)});
}

// A frame whose left half is one colour and right half another.
QImage halves(QColor left, QColor right) {
    QImage image(40, 20, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, x < 20 ? left : right);
    return image;
}

TEST(CallVisuals, WavesGrowAndFade) {
    EXPECT_DOUBLE_EQ(callWavesRadius(0), 30);
    EXPECT_DOUBLE_EQ(callWavesAlpha(0), 0.35);
    // The radius grows by 18 over a full turn: 30 + 18 * 0.999 = 47.98, and 39 at the half.
    EXPECT_NEAR(callWavesRadius(0.999), 48, 0.05);
    EXPECT_NEAR(callWavesAlpha(0.999), 0, 0.001);
    EXPECT_DOUBLE_EQ(callWavesRadius(0.5), 39);
}

TEST(CallVisuals, BackgroundTellsAConnectedCallApart) {
    struct Case {
        CallPhase phase;
        double t;
        QRgb first;
        QRgb last;
    };
    // While ringing or ended the colours depend on t. Connected and reconnecting share one set
    // that stays the same for any t listed here, so a short loss of connection does not change the
    // page.
    const Case cases[] = {
        {CallPhase::ringing, 0, 0xFFB456D8u, 0xFF3F8BEAu},
        {CallPhase::ringing, 0.5, 0xFF4576E9u, 0xFF17AAE4u},  // the second set at half the turn
        {CallPhase::ended, 0, 0xFFB456D8u, 0xFF3F8BEAu},
        {CallPhase::connected, 0, 0xFF07A9ACu, 0xFF5AB147u},
        {CallPhase::connected, 0.5, 0xFF07A9ACu, 0xFF5AB147u},
        {CallPhase::reconnecting, 0.25, 0xFF07A9ACu, 0xFF5AB147u},
    };
    for (const Case& c : cases) {
        const auto colors = callBackgroundColors(c.phase, c.t);
        EXPECT_EQ(colors.front().rgb(), c.first) << c.t;
        EXPECT_EQ(colors.back().rgb(), c.last) << c.t;
    }
    // The direction turns with t: at a quarter it runs up the page.
    const QLinearGradient g = callBackgroundGradient(QRectF(0, 0, 200, 100), CallPhase::connected, 0.25);
    // On the 200 by 100 page the line stands at the middle, x = 100, and goes from y = 100 to y =
    // 0, which is upward because y grows downward.
    EXPECT_NEAR(g.start().x(), 100, 1e-6);
    EXPECT_NEAR(g.start().y(), 100, 1e-6);
    EXPECT_NEAR(g.finalStop().y(), 0, 1e-6);
}

TEST(CallVisuals, AVideoViewPaintsTheLatestFrame) {
    auto video = visualsTrack(QStringLiteral("v1"));
    WebRtcVideoViews views;
    auto view = views.view(visualsStream(QStringLiteral("s1"), video), false, nullptr);
    EXPECT_EQ(view->objectName(), QStringLiteral("s1"));
    // The same size as the test frames, so picture and view pixels match one to one and nothing is
    // cropped.
    view->resize(40, 20);
    EXPECT_TRUE(static_cast<RendererView&>(*view).frame().isNull()) << "nothing before the first frame";
    video->frames().emit(halves(Qt::red, Qt::red));
    video->frames().emit(halves(Qt::red, Qt::blue));
    QImage shot = view->grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 10), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(35, 10), QColor(Qt::blue));

    // The stream is the same and no frame follows, so the view must take the new mirror flag and
    // redraw the frame it already holds.
    view->setSource(visualsStream(QStringLiteral("s1"), video), true);
    shot = view->grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 10), QColor(Qt::blue)) << "mirrored";
}

// Both streams are called "s1" but carry different tracks. A view that compared ids alone would
// stay on the first track.
TEST(CallVisuals, AStreamOfTheSameIdSwitchesTheSource) {
    auto first = visualsTrack(QStringLiteral("v1"));
    auto second = visualsTrack(QStringLiteral("v2"));
    RendererView view(visualsStream(QStringLiteral("s1"), first), false);
    view.setSource(visualsStream(QStringLiteral("s1"), second), false);
    EXPECT_EQ(first->frames().listenerCount(), 0u) << "the old source is let go";
    second->frames().emit(halves(Qt::green, Qt::green));
    EXPECT_EQ(view.frame().pixelColor(0, 0), QColor(Qt::green));
    first->frames().emit(halves(Qt::red, Qt::red));
    // A late frame from the old track must not replace the green one.
    EXPECT_EQ(view.frame().pixelColor(0, 0), QColor(Qt::green));
}

TEST(CallVisuals, VideoCoversTheBox) {
    // A wide frame in a tall box is cropped at its sides, never barred.
    const QRectF r = RendererView::coverRect(QSize(160, 90), QRectF(0, 0, 90, 160));
    // The larger scale wins, 160 / 90 against 90 / 160. The frame becomes about 284 by 160 and
    // overhangs the 90 wide box by about 97 on each side.
    EXPECT_NEAR(r.height(), 160, 1e-6);
    EXPECT_GT(r.width(), 90);
    EXPECT_NEAR(r.center().x(), 45, 1e-6);
}

} // namespace
} // namespace tolm
