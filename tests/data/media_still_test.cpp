// A video's still, size and length read with Qt Multimedia, from small
// uncompressed AVI files written here; files that are no video, or that no
// decoder reads, fail with a clear kind.

#include "data/media_still.h"

#include "data/media_video_file.h"

#include "support/temp_home.h"
#include "wait.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

namespace tolm::test {
namespace {

using mx::test::wait;
using namespace std::chrono_literals;

// Returns the path so a case table can write its file and name it in one expression. The file
// object closes as the function ends, which flushes the bytes, so a reader given the path finds
// the whole content.
QString putFile(const TempDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.file(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Built with Qt Multimedia: its headers are on the include path.
bool decoderPresent() {
#if __has_include(<QMediaPlayer>)
    return true;
#else
    return false;
#endif
}

// The expected length is frames divided by rate: 10 frames at 10 fps give 1000 ms, 5 at 25 give
// 200 ms.
TEST(VideoFactsTest, AVideosFirstFrameSizeAndLengthAreRead) {
    TempDir dir;
    const struct {
        int width, height, frames, fps;
        QRgb colour;
        std::chrono::milliseconds duration;
    } cases[] = {
        {64, 48, 10, 10, qRgb(200, 30, 30), 1000ms},
        {30, 50, 5, 25, qRgb(20, 40, 220), 200ms},
    };
    for (const auto& c : cases) {
        // The width goes into the name, so the cases write v64.avi and v30.avi and neither
        // overwrites the other.
        const QString path = putFile(dir, QStringLiteral("v%1.avi").arg(c.width), rawAvi(c.width, c.height, c.frames, c.fps, c.colour));
        VideoFacts facts;
        try {
            facts = wait(readVideoFacts(path));
        } catch (const VideoFactsFailed& e) {
            // Both conditions must hold to skip a case; any other failure ends the whole test,
            // since FAIL returns from it.
            if (e.why() == VideoFactsFailed::Why::noDecoder && !decoderPresent()) continue;
            FAIL() << c.width << ": " << e.what();
        }
        EXPECT_EQ(facts.width, c.width);
        EXPECT_EQ(facts.height, c.height);
        // At 10 fps a frame lasts 100 ms, so a length wrong by one whole frame falls outside the
        // 50 ms allowed.
        EXPECT_NEAR(double(facts.duration.count()), double(c.duration.count()), 50.0) << c.width;
        const QImage still = QImage::fromData(facts.still, "JPEG");
        // Must stop here on a still that does not decode, because the pixel read below needs a
        // real image.
        ASSERT_FALSE(still.isNull()) << c.width;
        EXPECT_EQ(still.size(), QSize(c.width, c.height));
        const QRgb middle = still.pixel(c.width / 2, c.height / 2);
        // JPEG is lossy, so each channel may drift by up to 24 of 255 from the colour drawn.
        EXPECT_NEAR(qRed(middle), qRed(c.colour), 24) << c.width;
        EXPECT_NEAR(qGreen(middle), qGreen(c.colour), 24) << c.width;
        EXPECT_NEAR(qBlue(middle), qBlue(c.colour), 24) << c.width;
    }
}

TEST(VideoFactsTest, WhatIsNoVideoFailsWithAClearKind) {
    TempDir dir;
    // The files are written while this table is built, except none.mp4, which stays absent. The
    // cut one keeps 60 bytes, far too few for a single uncompressed 64 by 48 frame.
    const struct {
        const char* what;
        QString path;
        VideoFactsFailed::Why why;
    } cases[] = {
        {"missing", dir.file(QStringLiteral("none.mp4")), VideoFactsFailed::Why::unreadable},
        {"text named as a video", putFile(dir, QStringLiteral("notes.mp4"), QByteArray("just some words, no video at all\n").repeated(40)),
         VideoFactsFailed::Why::unreadable},
        {"a cut video", putFile(dir, QStringLiteral("cut.avi"), rawAvi(64, 48, 10, 10, qRgb(1, 2, 3)).left(60)),
         VideoFactsFailed::Why::unreadable},
    };
    for (const auto& c : cases) {
        try {
            wait(readVideoFacts(c.path, 5000ms));
            ADD_FAILURE() << c.what << ": read as a video";
        } catch (const VideoFactsFailed& e) {
            // No allowance for noDecoder here: each of these inputs must report unreadable, with
            // or without a decoder.
            EXPECT_EQ(e.why(), c.why) << c.what << ": " << e.what();
        }
    }
}

TEST(VideoFactsTest, OnlyAVideoSentAsAVideoWithoutAStillGetsOne) {
    TempDir dir;
    const QString video = putFile(dir, QStringLiteral("clip.avi"), rawAvi(40, 30, 4, 10, qRgb(0, 160, 0)));
    OutgoingFile asVideo;
    asVideo.path = video;
    asVideo.name = QStringLiteral("clip.avi");
    asVideo.mimeType = QStringLiteral("video/x-msvideo");

    // Each variant differs from asVideo in one field, so a changed result points at the condition
    // that was ignored.
    OutgoingFile document = asVideo;
    document.asDocument = true;
    OutgoingFile withStill = asVideo;
    withStill.still = QByteArray("given");
    OutgoingFile picture = asVideo;
    picture.mimeType = QStringLiteral("image/png");
    // Outside the try block on purpose of the check: these files must come back equal even where
    // no decoder exists, and a throw fails the test.
    for (const OutgoingFile& unchanged : {document, withStill, picture})
        EXPECT_EQ(wait(withVideoFacts(unchanged)), unchanged);

    // Ten times the real 40 by 30, so a kept size cannot be mistaken for a measured one.
    OutgoingFile sized = asVideo;
    sized.width = 400;
    sized.height = 300;
    try {
        const OutgoingFile filled = wait(withVideoFacts(asVideo));
        ASSERT_TRUE(filled.still);
        EXPECT_EQ(filled.stillWidth, 40);
        EXPECT_EQ(filled.stillHeight, 30);
        EXPECT_EQ(filled.width, std::optional<int>(40));
        EXPECT_EQ(filled.height, std::optional<int>(30));
        ASSERT_TRUE(filled.duration);
        // 4 frames at 10 fps last 400 ms.
        EXPECT_NEAR(double(filled.duration->count()), 400.0, 50.0);
        // A size the caller knew stays.
        const OutgoingFile kept = wait(withVideoFacts(sized));
        EXPECT_EQ(kept.width, std::optional<int>(400));
        // The still keeps its own measured width even when the video's width came from the caller.
        EXPECT_EQ(kept.stillWidth, 40);
    } catch (const VideoFactsFailed& e) {
        if (decoderPresent() || e.why() != VideoFactsFailed::Why::noDecoder) FAIL() << e.what();
    }
}

// A constant-rate MP3 of frames frames of silence: MPEG-1 layer III at
// 128 kbit/s and 44.1 kHz, 1152 samples in 417 bytes each.
QByteArray silentMp3(int frames) {
    // 144 * 128000 / 44100 is 417.9, cut to 417 for a frame without a padding byte. All bytes
    // after the four header bytes stay zero.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0xC0);
    return frame.repeated(frames);
}

TEST(SoundLengthTest, MusicGetsItsLengthAndAnythingElseGoesAsItIs) {
    TempDir dir;
    OutgoingFile song;
    song.path = putFile(dir, QStringLiteral("song.mp3"), silentMp3(200));
    song.name = QStringLiteral("song.mp3");
    try {
        // Read directly first, so a missing decoder ends the test here; withMusicLengthOrSame
        // would hide it by returning the song without a length.
        const auto length = wait(readSoundLength(song.path, 5000ms));
        // 200 frames of 1152 samples are 230400 samples, about 5224 ms at 44100 Hz.
        EXPECT_NEAR(double(length.count()), 200 * 1152 * 1000.0 / 44100, 100.0);
    } catch (const VideoFactsFailed& e) {
        if (decoderPresent() || e.why() != VideoFactsFailed::Why::noDecoder) FAIL() << e.what();
        return;
    }
    const OutgoingFile timed = wait(withMusicLengthOrSame(song));
    ASSERT_TRUE(timed.duration) << "an MP3 by its name is music";
    EXPECT_NEAR(double(timed.duration->count()), 5224.0, 100.0);

    // One field differs from song in each variant. The known 1234 ms is far from the real length,
    // so overwriting it would show, and song.wav still points at the MP3 bytes, so only its name
    // can rule it out. The broken one keeps the name song.mp3, so it counts as music and comes
    // back unchanged because the read fails.
    OutgoingFile document = song;
    document.asDocument = true;
    OutgoingFile known = song;
    known.duration = 1234ms;
    OutgoingFile notMusic = song;
    notMusic.name = QStringLiteral("song.wav");
    OutgoingFile broken = song;
    broken.path = putFile(dir, QStringLiteral("broken.mp3"), QByteArray("no sound in here\n").repeated(30));
    for (const OutgoingFile& unchanged : {document, known, notMusic, broken})
        EXPECT_EQ(wait(withMusicLengthOrSame(unchanged)), unchanged) << unchanged.name.toStdString();
}

} // namespace
TEST(VideoFactsTest, TypesByNameAndAnUnreadableVideoGoesAsItIs) {
    // An upper-case suffix still matches, while a name with no suffix, an unknown suffix or no
    // characters gives no type instead of a default.
    const struct {
        const char* name;
        std::optional<QString> type;
    } cases[] = {
        {"photo.JPG", QStringLiteral("image/jpeg")},
        {"clip.mp4", QStringLiteral("video/mp4")},
        {"notes.pdf", QStringLiteral("application/pdf")},
        {"photo-42", std::nullopt},
        {"odd.zz9q", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(mimeOfName(QString::fromUtf8(c.name)), c.type) << c.name;

    // Nothing exists at this path, so the type can come only from the name.
    const OutgoingFile file = localOutgoingFile(QStringLiteral("/nowhere/clip.mp4"), QStringLiteral("clip.mp4"));
    EXPECT_EQ(file.path, QStringLiteral("/nowhere/clip.mp4"));
    EXPECT_EQ(file.mimeType, QStringLiteral("video/mp4"));
    // The same file goes through both forms: the plain one passes the failure on, whatever its
    // kind, and the OrSame one turns it into the untouched input.
    EXPECT_THROW(wait(withVideoFacts(file)), VideoFactsFailed);
    EXPECT_EQ(wait(withVideoFactsOrSame(file)), file);
}

} // namespace tolm::test
