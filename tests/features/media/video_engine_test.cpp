#include "features/media/video_playback.h"

#include "data/media_still.h"
#include "data/media_video_file.h"
#include "data/sound_video_clip.h"
#include "features/calls/call_tones.h"
#include "features/media/video_probe.h"
#include "features/media/voice_player.h"
#include "platform/voice_recorder.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace tolm {
namespace {

// A real one-second clip through the device engine: it opens, tells its
// size and length, shows frames and plays to its end.
TEST(DeviceVideoEngine, PlaysAShortRealClipToItsEnd) {
#if !__has_include(<QMediaPlayer>)
    GTEST_SKIP() << "built without Qt Multimedia: no video engine to play with";
#else
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.avi"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::rawAvi(64, 48, 10, 10, qRgb(200, 30, 30)));
    }
    DeviceVideoPlayback playback;
    // Muted: no sound output is needed on a machine without one.
    auto c = playback.open(VideoSource::file(path), true, false, true);
    int frames = 0;
    auto sub = c->frames().listen([&](const QImage& picture) {
        if (!picture.isNull()) ++frames;
    });
    if (!QTest::qWaitFor([&] { return c->value().ready || c->value().failed; }, 10000) || c->value().failed)
        GTEST_SKIP() << "this machine's media back end does not open the clip";
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->value().finished; }, 15000));
    EXPECT_NEAR(double(c->value().duration.count()), 1000.0, 100.0);
    EXPECT_EQ(c->value().size, QSizeF(64, 48));
    EXPECT_GT(frames, 0);
    EXPECT_FALSE(c->value().playing);
    const QImage last = c->frame();
    ASSERT_FALSE(last.isNull());
    EXPECT_NEAR(qRed(last.pixel(32, 24)), 200, 30);
#endif
}

// A looping clip starts again at its end, whether or not the back end
// loops by itself, and never finishes.
TEST(DeviceVideoEngine, ALoopingClipStartsAgainAtItsEnd) {
#if !__has_include(<QMediaPlayer>)
    GTEST_SKIP() << "built without Qt Multimedia: no video engine to play with";
#else
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("loop.avi"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::rawAvi(32, 24, 5, 10, qRgb(30, 30, 200)));
    }
    DeviceVideoPlayback playback;
    auto c = playback.open(VideoSource::file(path), true, true, true);
    if (!QTest::qWaitFor([&] { return c->value().ready || c->value().failed; }, 10000) || c->value().failed)
        GTEST_SKIP() << "this machine's media back end does not open the clip";
    // Past its end (half a second) and into the next rounds.
    std::chrono::milliseconds last{0};
    bool wrapped = false;
    auto sub = c->changes().listen([&](const VideoState& s) {
        if (s.position < last) wrapped = true;
        last = s.position;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return wrapped; }, 8000));
    EXPECT_FALSE(c->value().finished);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c->value().playing; }, 3000));
#endif
}

TEST(DeviceVideoEngine, ABrokenFileFailsTheController) {
#if !__has_include(<QMediaPlayer>)
    GTEST_SKIP() << "built without Qt Multimedia: no video engine to play with";
#else
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.avi"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no video at all");
    }
    DeviceVideoPlayback playback;
    auto c = playback.open(VideoSource::file(path), true, false, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->value().failed; }, 10000));
    EXPECT_FALSE(c->value().playing);
#endif
}

// Bad files end in the failed state, or play what they hold to an end;
// none hangs the controller or crashes.
TEST(DeviceVideoEngine, ACutFileAMisnamedFileAndAnUnknownCodecEndWithoutACrash) {
#if !__has_include(<QMediaPlayer>)
    GTEST_SKIP() << "built without Qt Multimedia: no video engine to play with";
#else
    QTemporaryDir dir;
    QByteArray unknownCodec = test::rawAvi(64, 48, 10, 10, qRgb(1, 2, 3));
    unknownCodec.replace(QByteArray("vidsDIB ", 8), QByteArray("vidsZQZQ", 8));
    if (const qsizetype strf = unknownCodec.indexOf("strf"); strf >= 0)
        unknownCodec.replace(strf + 8 + 16, 4, QByteArray("ZQZQ", 4));
    const QByteArray whole = test::rawAvi(64, 48, 10, 10, qRgb(200, 30, 30));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut in its header", whole.left(60)},
        {"cut in its frames", whole.left(whole.size() / 2)},
        {"a text named as a video", QByteArray("<html>not found</html>")},
        {"an unknown codec", unknownCodec},
    };
    DeviceVideoPlayback playback;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("bad.avi"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
        }
        auto controller = playback.open(VideoSource::file(path), true, false, true);
        const bool ended = QTest::qWaitFor(
            [&] { return controller->value().failed || controller->value().finished; }, 15000);
        EXPECT_TRUE(ended) << c.name;
        if (controller->value().failed) {
            EXPECT_FALSE(controller->value().playing) << c.name;
        }
        controller.reset();
    }
#endif
}

// Videos with a sound track, as the app plays them: muted inline (rationed,
// looping), in the viewer with sound, and with the sound switched off and
// on while it plays. None may take the process down; on a computer without
// a sound output the ones with sound play silently.
TEST(DeviceVideoEngine, PlaysAVideoWithASoundTrackMutedWithSoundAndSwitchedOffAndOn) {
#if !__has_include(<QMediaPlayer>)
    GTEST_SKIP() << "built without Qt Multimedia: no video engine to play with";
#else
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("with sound.mp4"));
    const QString made = test::writeSoundVideo(path);
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    enum class Sound { mutedInline, withSound, offAndOn };
    const struct {
        const char* name;
        Sound sound;
    } cases[] = {
        {"muted inline", Sound::mutedInline},
        {"in the viewer with sound", Sound::withSound},
        {"sound switched off and on", Sound::offAndOn},
    };
    DeviceVideoPlayback playback(PlayerAudio::audioTracks, std::make_shared<PlayerSlots>(6));
    for (const auto& c : cases) {
        const bool muted = c.sound == Sound::mutedInline;
        auto controller = playback.open(VideoSource::file(path), true, muted, muted);
        int frames = 0;
        auto sub = controller->frames().listen([&](const QImage& picture) {
            if (!picture.isNull()) ++frames;
        });
        const auto& v = controller->value();
        ASSERT_TRUE(QTest::qWaitFor([&] { return v.ready || v.failed; }, 10000)) << c.name;
        ASSERT_FALSE(v.failed) << c.name;
        if (c.sound == Sound::offAndOn) {
            controller->setMuted(true);
            EXPECT_TRUE(QTest::qWaitFor([&] { return v.position.count() > 200 || v.finished; }, 5000)) << c.name;
            controller->setMuted(false);
        }
        if (muted) {
            // It loops: it plays on past its first frames.
            EXPECT_TRUE(QTest::qWaitFor([&] { return v.position.count() > 300 && frames > 2; }, 8000)) << c.name;
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return v.finished || v.failed; }, 15000)) << c.name;
            EXPECT_NEAR(double(v.position.count()), 1000.0, 150.0) << c.name;
        }
        EXPECT_FALSE(v.failed) << c.name;
        EXPECT_GT(frames, 0) << c.name;
        EXPECT_EQ(v.size, QSizeF(64, 48)) << c.name;
        controller.reset();
    }
#endif
}

// Qt Multimedia ends the process when the back end it picks does not load
// (here one named that does not exist). The media objects are never made
// then: the players fail, the process lives on. Run in a child process of
// its own, since the back end is picked once per process.
TEST(DeviceVideoEngine, WithABackEndThatDoesNotLoadThePlayersFailAndTheProcessLivesOn) {
#if !__has_include(<QMediaPlayer>)
    GTEST_SKIP() << "built without Qt Multimedia: no back end to pick";
#else
    const char* const child = "TOLM_TEST_BROKEN_MEDIA_BACK_END";
    if (!qEnvironmentVariableIsSet(child)) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(child), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_MEDIA_BACKEND"), QStringLiteral("no-such-back-end"));
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=DeviceVideoEngine.") +
                   QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())});
        ASSERT_TRUE(run.waitForFinished(60000));
        const QString output = QString::fromUtf8(run.readAll());
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.avi"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::rawAvi(32, 24, 5, 10, qRgb(30, 30, 200)));
    }
    DeviceVideoPlayback playback(PlayerAudio::audioTracks, std::make_shared<PlayerSlots>(6));
    for (const bool muted : {true, false}) {
        auto c = playback.open(VideoSource::file(path), true, muted, muted);
        EXPECT_TRUE(QTest::qWaitFor([&] { return c->value().failed; }, 5000)) << muted;
        EXPECT_FALSE(c->value().playing);
    }
    DeviceVoicePlayer voice;
    EXPECT_FALSE(voice.available());
    EXPECT_THROW(test::run(voice.play(path)), VoicePlayFailed);
    EngineMediaProbe probe;
    EXPECT_EQ(test::run(probe.video(path)), std::nullopt);
    EXPECT_THROW(test::run(readVideoFacts(path, std::chrono::milliseconds(5000))), VideoFactsFailed);
    MediaSoundPlayer tones;
    tones.play(path, false);
    tones.stop();
    EXPECT_THROW(test::run(readSoundLength(path, std::chrono::milliseconds(5000))), VideoFactsFailed);
    // The recorders ask the device only once the back end is known to load.
    auto microphone = makeDeviceVoiceRecorder(
        {[](double db) { return db; }, [](const std::vector<double>&) { return std::vector<int>{}; }});
    EXPECT_THROW(test::run(microphone->start()), std::runtime_error);
    EXPECT_EQ(test::run(makeDeviceRoundRecorder()->start()), RoundStart::noCamera);
#endif
}

} // namespace
} // namespace tolm
