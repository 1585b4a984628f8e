// The device voice player over Qt Multimedia: a short WAV file written here
// plays to its end and reports its length; addresses of other kinds than
// files and web addresses are never handed to the media back end.

#include "features/media/voice_player.h"

#include "support/run_task.h"
#include "support/temp_home.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

#if __has_include(<QMediaDevices>)
#include <QAudioDevice>
#include <QMediaDevices>
#endif

namespace tolm {
namespace {

using namespace std::chrono_literals;

// Appends the low bytes of v, least significant first, as RIFF stores its numbers. putLe(out,
// 8000, 4) takes 0x1F40 and appends 40 1F 00 00.
void putLe(QByteArray& out, quint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(char((v >> (8 * i)) & 0xff));
}

// A mono 16-bit PCM WAV of a sine tone.
QByteArray toneWav(int sampleRate, std::chrono::milliseconds length) {
    // The product is formed in the wider type of count() before it is narrowed: 8000 * 400 / 1000
    // gives 3200 samples.
    const int samples = int(sampleRate * length.count() / 1000);
    QByteArray pcm;
    for (int i = 0; i < samples; ++i) {
        const double v = std::sin(2 * M_PI * 440 * i / sampleRate) * 8000;
        // A negative sample widens to 32 bits with its sign; the low two bytes are what gets
        // stored, so -2 goes out as FE FF.
        putLe(pcm, quint32(qint16(std::lround(v))) & 0xffff, 2);
    }
    QByteArray out("RIFF");
    // The RIFF size counts what follows this field: 4 bytes of WAVE, 24 of the fmt chunk, 8 of the
    // data header, then the samples. For 3200 samples that is 36 + 6400 = 6436.
    putLe(out, quint32(36 + pcm.size()), 4);
    out += "WAVEfmt ";
    // The length of the six fmt fields that follow: 2 + 2 + 4 + 4 + 2 + 2.
    putLe(out, 16, 4);
    putLe(out, 1, 2);  // PCM
    putLe(out, 1, 2);  // mono
    putLe(out, quint32(sampleRate), 4);
    // Bytes per second, bytes per frame and bits per sample have to agree: 16000, 2 and 16 for a
    // rate of 8000.
    putLe(out, quint32(sampleRate * 2), 4);
    putLe(out, 2, 2);
    putLe(out, 16, 2);
    out += "data";
    putLe(out, quint32(pcm.size()), 4);
    return out + pcm;
}

// f closes as the function returns, so the bytes are written out before a player opens the path.
QString putFile(const test::TempDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.file(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A build without QMediaDevices answers no, so the playing test is skipped there.
bool audioSinkPresent() {
#if __has_include(<QMediaDevices>)
    return !QMediaDevices::audioOutputs().isEmpty();
#else
    return false;
#endif
}

TEST(PlayableAddressTest, OnlyFilesAndWebAddressesAreOpened) {
    const struct {
        QString path;
        bool opened;
    } cases[] = {
        {QStringLiteral("/tmp/voice-1.m4a"), true},
        {QStringLiteral("file:///tmp/voice-1.m4a"), true},
        {QStringLiteral("https://example.org/a.ogg"), true},
        {QStringLiteral("http://example.org/a.ogg"), true},
        {QStringLiteral("HTTPS://example.org/a.ogg"), true},
        {QStringLiteral("voice-1.m4a"), false},  // relative
        {QStringLiteral("../voice-1.m4a"), false},
        {QStringLiteral("gst-pipeline: audiotestsrc ! autoaudiosink"), false},
        {QStringLiteral("rtsp://example.org/stream"), false},
        {QStringLiteral("data:audio/wav;base64,UklGRg=="), false},
        {QStringLiteral("ftp://example.org/a.ogg"), false},
        {QStringLiteral("https:///a.ogg"), false},  // no host
        {QStringLiteral("file://server/share/a.ogg"), false},  // not this computer's
        {QString(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(playableAddress(c.path).has_value(), c.opened) << c.path.toStdString();
    // A path is taken as a path, not parsed as address text, where the # would begin a fragment
    // and cut the name short.
    EXPECT_EQ(playableAddress(QStringLiteral("/tmp/a b#c.ogg"))->toLocalFile(), QStringLiteral("/tmp/a b#c.ogg"));
}

// There is no available() check here: the refusal is expected from a build without a media back
// end too.
TEST(DeviceVoicePlayerTest, AnAddressOfAnotherKindFailsBeforeTheBackEndSeesIt) {
    DeviceVoicePlayer player;
    EXPECT_THROW(test::run(player.play(QStringLiteral("gst-pipeline: audiotestsrc ! autoaudiosink"))), VoicePlayFailed);
    EXPECT_THROW(test::run(player.play(QStringLiteral("relative.ogg"))), VoicePlayFailed);
}

TEST(DeviceVoicePlayerTest, AShortFilePlaysToItsEndAndTellsItsLength) {
    if (!DeviceVoicePlayer::available()) GTEST_SKIP() << "this build has no media back end";
    if (!audioSinkPresent()) GTEST_SKIP() << "no audio output device on this machine (no sound server runs)";
    test::TempDir dir;
    const QString path = putFile(dir, QStringLiteral("tone.wav"), toneWav(8000, 400ms));
    DeviceVoicePlayer player;
    std::vector<std::chrono::microseconds> lengths;
    int ends = 0;
    // The subscriptions are declared after the counters they write to, so they are destroyed
    // first.
    auto lengthSub = player.duration().listen([&](std::chrono::microseconds d) { lengths.push_back(d); });
    auto endSub = player.completed().listen([&](VoiceEnd) { ++ends; });
    ASSERT_TRUE(test::runGuarded(player.play(path)));
    // The end of the play() task is not taken as the end of the sound; that comes as its own
    // event, which has to be waited for.
    ASSERT_TRUE(test::spinUntil([&] { return ends > 0; }, 20000)) << "the file never ended";
    EXPECT_EQ(ends, 1);
    ASSERT_FALSE(lengths.empty());
    // Only the last length told is judged: 400 ms is 400000 us, and 340000 to 460000 passes.
    EXPECT_NEAR(double(lengths.back().count()), 400000.0, 60000.0);

    // The same player plays the next file too, faster.
    test::run(player.setSpeed(2.0));
    ASSERT_TRUE(test::runGuarded(player.play(path)));
    // ends still holds the 1 of the first play, so the second end is the step to 2.
    ASSERT_TRUE(test::spinUntil([&] { return ends > 1; }, 20000)) << "the second file never ended";
    EXPECT_EQ(ends, 2);
}

TEST(DeviceVoicePlayerTest, WithoutAnyOutputDeviceAPlayFailsClearly) {
    if (!DeviceVoicePlayer::available()) GTEST_SKIP() << "this build has no media back end";
    if (audioSinkPresent()) GTEST_SKIP() << "this machine has an audio output device";
    test::TempDir dir;
    const QString path = putFile(dir, QStringLiteral("tone.wav"), toneWav(8000, 200ms));
    DeviceVoicePlayer player;
    try {
        test::runGuarded(player.play(path));
        ADD_FAILURE() << "played without an output";
    } catch (const NoSoundOutput& e) {
        EXPECT_NE(std::string(e.what()).find("no sound output"), std::string::npos) << e.what();
    } catch (const VoicePlayFailed& e) {
        ADD_FAILURE() << "not told as a missing output: " << e.what();
    }
}

TEST(DeviceVoicePlayerTest, AFileThatIsNoSoundFailsClearly) {
    if (!DeviceVoicePlayer::available()) GTEST_SKIP() << "this build has no media back end";
    test::TempDir dir;
    const QString path = putFile(dir, QStringLiteral("note.ogg"), QByteArray("this is not a sound file at all"));
    DeviceVoicePlayer player;
    int ends = 0;
    auto endSub = player.completed().listen([&](VoiceEnd) { ++ends; });
    EXPECT_THROW(test::runGuarded(player.play(path)), VoicePlayFailed);  // with or without an output device
    // A play that failed must not also report an end, or a listener would take the file as heard.
    EXPECT_EQ(ends, 0);
}

TEST(DeviceVoicePlayerTest, ASeekReportsTheAskedPositionAtOnce) {
    DeviceVoicePlayer player;
    std::vector<std::chrono::microseconds> positions;
    auto sub = player.position().listen([&](std::chrono::microseconds p) { positions.push_back(p); });
    // Nothing was loaded, so the position can only come from seek itself. The value is no whole
    // millisecond: rounded to milliseconds it would read 1234000 and fail.
    test::run(player.seek(1234567us));
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0], 1234567us);
}

} // namespace
} // namespace tolm
