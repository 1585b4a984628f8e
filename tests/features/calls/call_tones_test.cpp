/*
 * Checks the call tones from generated bytes to playback. tonePattern() turns a name into a
 * pattern and toneWav() turns that into a complete WAV file, whose header and samples are read
 * back here. DesktopCallSystem writes such files into a folder and passes their paths to a player,
 * which is replaced by a recording one except in the last test, where the real media player runs.
 */
#include "features/calls/call_tones.h"

#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::call_tones_test {

// These readers take a byte offset and do not check it against the array, so the file's size has
// to be established first, as the layout test does with an ASSERT.
quint32 u32(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 u16(const QByteArray& b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }
// Samples are 2 bytes each after the 44-byte header, so sample 500 starts at byte 1044.
qint16 sample(const QByteArray& b, int i) { return qFromLittleEndian<qint16>(b.constData() + 44 + 2 * i); }

TEST(CallTonesTest, TheEndToneFileLayout) {
    const QByteArray wav = toneWav(tonePattern(QStringLiteral("end")));
    ASSERT_EQ(wav.size(), 4844) << "2400 samples of 2 bytes after 44 bytes of header";
    EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
    // The RIFF size leaves out the first 8 bytes of the file: 4844 - 8 = 4836.
    EXPECT_EQ(u32(wav, 4), 4800u + 36);
    EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
    EXPECT_EQ(u32(wav, 16), 16u);
    EXPECT_EQ(u16(wav, 20), 1);
    EXPECT_EQ(u16(wav, 22), 1);
    EXPECT_EQ(u32(wav, 24), 8000u);
    // Bytes per second: 8000 samples of 2 bytes on one channel.
    EXPECT_EQ(u32(wav, 28), 16000u);
    EXPECT_EQ(u16(wav, 32), 2);
    EXPECT_EQ(u16(wav, 34), 16);
    EXPECT_EQ(wav.mid(36, 4), QByteArray("data"));
    EXPECT_EQ(u32(wav, 40), 4800u);
    // The two frequencies mixed at half amplitude each, faded over 40 samples.
    EXPECT_EQ(sample(wav, 0), 0);
    const int i = 500;
    const double t = i / 8000.0;
    const double s = (std::sin(2 * M_PI * 400 * t) + std::sin(2 * M_PI * 1200 * t)) / 2;
    EXPECT_EQ(sample(wav, i), qint16(std::lround(s * 12000)));
    // At 8000 samples a second, 50 ms is 400 samples, so the silence runs from 2000 to the last
    // sample, 2399.
    EXPECT_EQ(sample(wav, 2000), 0) << "the 50 ms of silence";
    EXPECT_EQ(sample(wav, 2399), 0);
}

TEST(CallTonesTest, PatternLengths) {
    struct Case { const char* name; int samples; };
    // The lengths are 3, 5, 1.5 and 0.3 seconds at 8000 samples a second.
    for (const Case c : {Case{"ringtone", 24000}, Case{"ringback", 40000}, Case{"busy", 12000}, Case{"end", 2400}}) {
        const QByteArray wav = toneWav(tonePattern(QString::fromLatin1(c.name)));
        EXPECT_EQ(wav.size(), 44 + 2 * c.samples) << c.name;
    }
    // An unknown name gives an empty pattern, not an error.
    EXPECT_TRUE(tonePattern(QStringLiteral("other")).empty());
}

class RecordingPlayer final : public SoundPlayer {
public:
    void play(const QString& path, bool repeat) override { calls.push_back((repeat ? "loop " : "once ") + path); }
    void stop() override { calls.push_back(QStringLiteral("stop")); }
    std::vector<QString> calls;
};

TEST(CallTonesTest, TonesAreMadeOnceAndPlayedByOnePlayer) {
    test::TempDir dir;
    const QString folder = dir.file(QStringLiteral("cache/tones"));
    // Shared, so the test can still read the record after handing the player over.
    auto player = std::make_shared<RecordingPlayer>();
    int shown = 0;
    DesktopCallSystem calls(player, folder, [&shown] { ++shown; });
    calls.ring(RingRequest{});
    EXPECT_EQ(shown, 1) << "the window shows before ringing";
    calls.tone(CallTone::ringback);
    calls.tone(CallTone::busy);
    calls.tone(CallTone::end);
    calls.tone(CallTone::stop);
    // Stopping the ringing and the stop tone both end in a plain stop of the one player, hence two
    // stops in the list.
    calls.stopRinging(true);
    const QString f = folder + u'/';
    EXPECT_EQ(player->calls, (std::vector<QString>{"loop " + f + "ringtone.wav", "loop " + f + "ringback.wav",
                                                   "once " + f + "busy.wav", "once " + f + "end.wav", "stop", "stop"}));
    QFile end(f + QStringLiteral("end.wav"));
    ASSERT_TRUE(end.open(QIODevice::ReadOnly));
    EXPECT_EQ(end.readAll(), toneWav(tonePattern(QStringLiteral("end"))));
}

TEST(CallTonesTest, AToneFileAlreadyThereIsPlayedUnchanged) {
    test::TempDir dir;
    const QString folder = dir.file(QStringLiteral("tones"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile other(folder + QStringLiteral("/busy.wav"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("left from another build");
    // Closing writes the buffered bytes to disk before the folder is used.
    other.close();
    DesktopCallSystem calls(std::make_shared<RecordingPlayer>(), folder, {});
    calls.tone(CallTone::busy);
    QFile again(folder + QStringLiteral("/busy.wav"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // The text is not even a WAV file, so a tone file is reused by its name alone. A changed
    // pattern reaches an existing folder once the old file is gone.
    EXPECT_EQ(again.readAll(), QByteArray("left from another build"));
}

// The real player, on this computer with or without a sound output: a tone
// played and stopped never takes the process down.
TEST(CallTonesTest, TheMediaPlayerPlaysAndStopsAToneWithoutCrashing) {
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("ringback.wav"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(toneWav(tonePattern(QStringLiteral("ringback"))));
    }
    MediaSoundPlayer player;
    player.play(path, true);
    // qWait keeps the event loop running, which the media player needs; a plain sleep would hold
    // it up. The tone lasts 5 seconds, so the next play() interrupts it.
    QTest::qWait(1500);
    player.play(path, false);
    QTest::qWait(500);
    player.stop();
    QTest::qWait(200);
    SUCCEED();
}

} // namespace tolm::call_tones_test
