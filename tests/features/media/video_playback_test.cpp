/*
 * Drives DeviceVideoPlayback through a fake engine, so each test decides when a player becomes
 * ready, ends or fails. Opening a source checks its address, then either asks the engine for a
 * player or, for a muted video with no free slot, queues the controller. The tests then compare
 * three views of the same events: the controller's state, the calls and requests that reached the
 * engine, and the slot counts. Controllers must be disposed or destroyed to give their slots back.
 */
#include "features/media/video_playback.h"

#include "support/fake_video_engine.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>

using namespace std::chrono_literals;

namespace tolm {
namespace {

using test::FakeVideoEngine;
using test::FakeVideoPlayer;

// GoogleTest builds a new fixture for each test, so players and slots never carry over. The engine
// and slots are declared before playback because its initialiser uses them, and members are built
// in declaration order.
struct VideoPlaybackTest : ::testing::Test {
    std::shared_ptr<FakeVideoEngine> engine = std::make_shared<FakeVideoEngine>();
    std::shared_ptr<PlayerSlots> slots = std::make_shared<PlayerSlots>(6);
    DeviceVideoPlayback playback{PlayerAudio::audioTracks, slots, engine};
    // An absolute path, since relative ones are refused before the engine is asked.
    QString file = QDir::tempPath() + QStringLiteral("/clip.mp4");
};

TEST_F(VideoPlaybackTest, PlaysPausesSeeksAndFinishes) {
    auto c = playback.open(VideoSource::file(file));
    ASSERT_EQ(engine->players.size(), 1u);
    FakeVideoPlayer* p = engine->players[0];
    EXPECT_EQ(p->request.address, QUrl::fromLocalFile(file));
    EXPECT_FALSE(c->value().ready);
    std::vector<VideoState> seen;
    auto sub = c->changes().listen([&](const VideoState& s) { seen.push_back(s); });

    p->initialise(3000ms, QSizeF(320, 240));
    EXPECT_TRUE(c->value().ready);
    EXPECT_EQ(c->value().duration, 3000ms);
    EXPECT_EQ(c->value().size, QSizeF(320, 240));
    EXPECT_EQ(p->volume, 1.0);
    // With sound on, the sound track is selected as well as the volume raised; a muted player gets
    // volume 0 and no track.
    EXPECT_EQ(p->track, std::optional<bool>(true));
    EXPECT_FALSE(c->value().playing);  // no autoplay

    c->play();
    EXPECT_TRUE(c->value().playing);
    c->seekTo(1500ms);
    EXPECT_EQ(c->value().position, 1500ms);
    c->pause();
    EXPECT_FALSE(c->value().playing);
    c->play();
    // The end moves the position from 1500 ms to the full 3000 ms and clears playing, which is
    // what lets the next play() recognise a finished clip and rewind to 0.
    p->end();
    EXPECT_TRUE(c->value().finished);
    EXPECT_FALSE(c->value().playing);
    EXPECT_EQ(c->value().position, 3000ms);
    // Play at the end starts again from the beginning.
    c->play();
    EXPECT_FALSE(c->value().finished);
    EXPECT_EQ(c->value().position, 0ms);
    // Equal states are never announced twice in a row.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_FALSE(seen[i] == seen[i - 1]);
}

TEST_F(VideoPlaybackTest, AutoplayMutedLoopingAndSpeedApplyOnceReady) {
    // The three flags after the source are autoplay, looping and muted, in that order.
    auto c = playback.open(VideoSource::file(file), true, true, true);
    FakeVideoPlayer* p = engine->players.at(0);
    c->setSpeed(1.5);  // before ready: remembered
    // Nothing may reach the player before it is ready; the speed is held by the controller and
    // applied by initialise() below, together with volume, track and looping.
    EXPECT_TRUE(p->calls.empty());
    p->initialise(1000ms, QSizeF(10, 10));
    EXPECT_EQ(p->volume, 0.0);
    EXPECT_EQ(p->track, std::optional<bool>(false));
    EXPECT_EQ(p->speed, 1.5);
    EXPECT_TRUE(p->report.looping);
    EXPECT_TRUE(c->value().playing);
    p->end();
    // A looping player never finishes.
    EXPECT_FALSE(c->value().finished);
}

TEST_F(VideoPlaybackTest, EngineErrorFailsTheController) {
    auto c = playback.open(VideoSource::file(file));
    FakeVideoPlayer* p = engine->players.at(0);
    // The error is put into the player's report by hand, and tell() then delivers it. It arrives
    // before the player was ever ready, so the controller goes straight to failed.
    p->report.error = QStringLiteral("invalid or unsupported media");
    p->tell();
    EXPECT_TRUE(c->value().failed);
    EXPECT_FALSE(c->value().ready);
}

TEST_F(VideoPlaybackTest, SeventhMutedWaitsForAFreeSlotInOpeningOrder) {
    std::vector<std::unique_ptr<VideoController>> open;
    // Eight muted videos meet six slots: indexes 0 to 5 get players, 6 and 7 wait. The index in
    // the file name shows later which one was let in.
    for (int i = 0; i < 8; ++i) open.push_back(playback.open(VideoSource::file(file + QString::number(i)), false, false, true));
    EXPECT_EQ(engine->players.size(), 6u);
    EXPECT_EQ(slots->count(), 6);
    EXPECT_EQ(slots->waiting(), 2u);
    // Waiting ones drop operations but keep their speed.
    open[6]->play();
    open[6]->setSpeed(2.0);
    // The dropped play() leaves no trace in the state, and the remembered speed does not show in
    // it yet.
    EXPECT_EQ(open[6]->value(), VideoState{});

    // A waiting one that goes frees nothing.
    open[7]->dispose();
    EXPECT_EQ(slots->count(), 6);
    EXPECT_EQ(slots->waiting(), 1u);

    open[0]->dispose();
    // Still six: one player left with open[0] and the freed slot went at once to index 6, the
    // first in the queue. Its request is therefore the newest.
    ASSERT_EQ(engine->players.size(), 6u);
    EXPECT_EQ(engine->requests.back().address, QUrl::fromLocalFile(file + QStringLiteral("6")));
    EXPECT_EQ(slots->count(), 6);
    FakeVideoPlayer* seventh = engine->players.back();
    seventh->initialise(100ms, QSizeF(1, 1));
    EXPECT_EQ(seventh->speed, 2.0);
    // The play() made while waiting is lost rather than replayed, and this video was opened
    // without autoplay.
    EXPECT_EQ(std::count(seventh->calls.begin(), seventh->calls.end(), "play"), 0);

    // Destroying the controllers gives back their slots, even without an explicit dispose().
    open.clear();
    EXPECT_EQ(slots->count(), 0);
}

TEST_F(VideoPlaybackTest, PlayersWithSoundAreNotRationed) {
    std::vector<std::unique_ptr<VideoController>> open;
    // Nine is more than the six slots, yet all get players and no slot is taken, because only
    // muted ones count.
    for (int i = 0; i < 9; ++i) open.push_back(playback.open(VideoSource::file(file)));
    EXPECT_EQ(engine->players.size(), 9u);
    EXPECT_EQ(slots->count(), 0);
}

TEST_F(VideoPlaybackTest, DisposedControllerIgnoresReportsAndOperations) {
    auto c = playback.open(VideoSource::file(file));
    FakeVideoPlayer* p = engine->players.at(0);
    int told = 0;
    auto sub = c->changes().listen([&](const VideoState& s) {
        ++told;
        // Disposing here removes the player while its own report is still being delivered. The
        // controller must cope with that and announce nothing further, so told stays at 1 through
        // the later play() and seekTo().
        if (s.ready) c->dispose();  // from inside a notification
    });
    p->initialise(100ms, QSizeF(2, 2));
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(c->disposed());
    EXPECT_TRUE(engine->players.empty());
    c->play();
    c->seekTo(10ms);
    EXPECT_EQ(told, 1);
}

TEST_F(VideoPlaybackTest, MutedSourcesCarryTheSilentMarkerToTheEngineOnly) {
    auto f = playback.open(VideoSource::file(file), false, false, true);
    ASSERT_EQ(engine->requests.size(), 1u);
    const auto fileHeaders = engine->requests[0].headers;
    EXPECT_EQ(fileHeaders.at(QString::fromLatin1(kVideoSilentHeader)), QStringLiteral("1"));
    // videoRequestHeaders takes the marker out and turns it into a flag, so a file with no other
    // headers leaves no lines to send.
    VideoRequestHeaders h = videoRequestHeaders(fileHeaders);
    EXPECT_TRUE(h.silent);
    EXPECT_TRUE(h.lines.isEmpty());

    auto n = playback.open(VideoSource::network(QUrl(QStringLiteral("https://media.example/v.mp4")),
                                                {{QStringLiteral("Authorization"), QStringLiteral("Bearer t")}}),
                           false, false, true);
    h = videoRequestHeaders(engine->requests.at(1).headers);
    EXPECT_TRUE(h.silent);
    // Real headers come out as "Name: value" lines, each ended by a carriage return and line feed,
    // without the silent marker among them.
    EXPECT_EQ(h.lines, QStringLiteral("Authorization: Bearer t\r\n"));
    EXPECT_FALSE(videoRequestHeaders({}).silent);
}

TEST(VideoSourceTest, EqualityIgnoresHeaderOrderAndTextNamesTheKind) {
    const QUrl a(QStringLiteral("https://h.example/a"));
    EXPECT_EQ(VideoSource::network(a, {{"x", "1"}, {"y", "2"}}), VideoSource::network(a, {{"y", "2"}, {"x", "1"}}));
    EXPECT_FALSE(VideoSource::network(a, {{"x", "1"}}) == VideoSource::network(a));
    // The kind is part of equality: the same place given as a file and as a network address makes
    // two different sources.
    EXPECT_FALSE(VideoSource::file(QStringLiteral("/a")) == VideoSource::network(QUrl(QStringLiteral("file:///a"))));
    EXPECT_EQ(VideoSource::file(QStringLiteral("/v.mp4")).text(), QStringLiteral("file:/v.mp4"));
    EXPECT_EQ(VideoSource::network(a).text(), QStringLiteral("network:https://h.example/a"));
}

// Only local files and web addresses reach the engine; anything else fails
// the controller without a player being made.
TEST_F(VideoPlaybackTest, AddressCheckTable) {
    struct Row {
        VideoSource source;
        bool opens;
    };
    // A file URL passed as a network source opens when it is local, but not when it names a
    // server. Web addresses need a host, so three slashes after https fail. Plain text that is not
    // an absolute path is refused as a file.
    const std::vector<Row> rows = {
        {VideoSource::file(file), true},
        {VideoSource::file(QStringLiteral("relative/clip.mp4")), false},
        {VideoSource::file(QString()), false},
        {VideoSource::file(QStringLiteral("gst-pipeline: videotestsrc ! autovideosink")), false},
        {VideoSource::network(QUrl(QStringLiteral("https://media.example/v.mp4"))), true},
        {VideoSource::network(QUrl(QStringLiteral("http://media.example/v.mp4"))), true},
        {VideoSource::network(QUrl::fromLocalFile(file)), true},
        {VideoSource::network(QUrl(QStringLiteral("file://server/share/v.mp4"))), false},
        {VideoSource::network(QUrl(QStringLiteral("rtsp://cam.example/live"))), false},
        {VideoSource::network(QUrl(QStringLiteral("data:video/mp4;base64,AAAA"))), false},
        {VideoSource::network(QUrl(QStringLiteral("https:///nohost"))), false},
    };
    for (const Row& row : rows) {
        // Cleared for each row, so the count below is 1 or 0 for this source alone.
        engine->requests.clear();
        auto c = playback.open(row.source);
        EXPECT_EQ(engine->requests.size(), row.opens ? 1u : 0u) << row.source.text().toStdString();
        // Checked straight after open(), with no event in between: a refused address must fail at
        // once.
        EXPECT_EQ(c->value().failed, !row.opens) << row.source.text().toStdString();
    }
}

} // namespace
} // namespace tolm
