// The desktop's media probe over the video engine's back end, on small
// uncompressed videos written here; and the completion of an outgoing video
// with what a probe reads.

#include "features/media/video_probe.h"

#include "data/media_video_file.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace tolm {
namespace {

using namespace std::chrono_literals;

// The QFile closes, and so flushes, when the function returns, which puts the bytes on disk before
// a probe opens the path. The path comes back even when the file could not be written; the probe
// would then simply find no such file.
QString putVideo(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

TEST(EngineMediaProbe, AShortRealVideoTellsItsSizeLengthAndStill) {
#if !__has_include(<QMediaPlayer>)
    GTEST_SKIP() << "built without Qt Multimedia: nothing probes videos";
#else
    QTemporaryDir dir;
    // The expected length is frames over frames per second: 10 frames at 10 fps last 1000 ms, 6 at
    // 12 fps last 500 ms. One video is wider than tall and the other taller than wide, so swapped
    // sides would show.
    const struct {
        int width, height, frames, fps;
        std::chrono::milliseconds length;
    } cases[] = {
        {64, 48, 10, 10, 1000ms},
        {30, 50, 6, 12, 500ms},
    };
    EngineMediaProbe probe;
    for (const auto& c : cases) {
        // Named by its width, v64.avi or v30.avi, so the second case does not write over the
        // first.
        const QString path = putVideo(dir, QStringLiteral("v%1.avi").arg(c.width),
                                      test::rawAvi(c.width, c.height, c.frames, c.fps, qRgb(20, 180, 40)));
        const std::optional<VideoInfo> info = test::run(probe.video(path));
        // Has to be an ASSERT: the lines below dereference the optional.
        ASSERT_TRUE(info) << c.width;
        EXPECT_EQ(info->width, c.width);
        EXPECT_EQ(info->height, c.height);
        // A back end may round to whole frames, so 100 ms either way passes; one frame lasts 100
        // ms at 10 fps and about 83 ms at 12 fps.
        EXPECT_NEAR(double(info->duration.count()), double(c.length.count()), 100.0) << c.width;
        ASSERT_TRUE(info->still);
        const QImage still = QImage::fromData(*info->still);
        ASSERT_FALSE(still.isNull());
        EXPECT_EQ(info->stillWidth, still.width());
        // The centre lies clear of edge effects, and a green of 150 to 210 passes, because colour
        // conversion and image encoding may shift the 180 that was drawn.
        EXPECT_NEAR(qGreen(still.pixel(still.width() / 2, still.height() / 2)), 180, 30);
    }
#endif
}

// A missing codec is an AVI whose frames name a compression nobody decodes.
QByteArray unknownCodecAvi() {
    // Starts from a well-formed video so that the codec is the one thing wrong with it.
    QByteArray avi = test::rawAvi(64, 48, 10, 10, qRgb(1, 2, 3));
    // Eight bytes replace eight, the stream type and its handler code, so the chunk sizes and
    // offsets in the file stay true.
    avi.replace(QByteArray("vidsDIB ", 8), QByteArray("vidsZQZQ", 8));
    // The offset below is 8 bytes for the chunk's tag and length, then 4 + 4 + 4 + 2 + 2 = 16 for
    // the fields before the compression code.
    const qsizetype strf = avi.indexOf("strf");
    // Its compression field follows the size, width, height, planes and depth.
    if (strf >= 0) avi.replace(strf + 8 + 16, 4, QByteArray("ZQZQ", 4));
    return avi;
}

TEST(EngineMediaProbe, FilesThatAreNoReadableVideoTellNothingAndNeverThrow) {
    QTemporaryDir dir;
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    {
        // The inner scope closes the buffer before png is read, so the array holds the finished
        // picture when the table below writes it to a file.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    // The cut video keeps 60 bytes, far fewer than the pixels of one 64 x 48 frame, so there is no
    // picture to find in it. The last two rows are files a back end may partly understand, so an
    // answer is allowed there.
    const struct {
        const char* name;
        QString path;
        bool nothing;  // false: the back end may read something; only no crash counts
    } cases[] = {
        {"no such file", dir.filePath(QStringLiteral("gone.mp4")), true},
        {"text named mp4", putVideo(dir, QStringLiteral("text.mp4"), "not a video at all"), true},
        {"a cut video", putVideo(dir, QStringLiteral("cut.avi"), test::rawAvi(64, 48, 10, 10, qRgb(1, 2, 3)).left(60)), true},
        {"a picture named mp4", putVideo(dir, QStringLiteral("picture.mp4"), png), false},
        {"an unknown codec", putVideo(dir, QStringLiteral("codec.avi"), unknownCodecAvi()), false},
    };
    EngineMediaProbe probe(3000ms);
    for (const auto& c : cases) {
        // Declared outside the macro so that the checks below can read it; if the call throws, it
        // stays empty and the loop goes on to the next file.
        std::optional<VideoInfo> info;
        EXPECT_NO_THROW(info = test::run(probe.video(c.path))) << c.name;
        if (c.nothing) {
            EXPECT_FALSE(info) << c.name;
        }
        // Where an answer is allowed it still has to be usable: both sides above zero.
        if (info) {
            EXPECT_GT(info->width, 0) << c.name;
            EXPECT_GT(info->height, 0) << c.name;
        }
    }
}

// A quarter turn either way swaps the sides, no turn or a half turn keeps them. The -90 row
// matters because a remainder in C++ keeps its sign: -90 % 360 is -90, not 270.
TEST(MediaProbe, TheRotationOfAPortraitVideoSwapsItsSides) {
    const struct {
        int degrees;
        int width, height;
    } cases[] = {{0, 1920, 1080}, {90, 1080, 1920}, {180, 1920, 1080}, {270, 1080, 1920}, {-90, 1080, 1920}};
    for (const auto& c : cases) {
        VideoInfo coded;
        coded.width = 1920;
        coded.height = 1080;
        const VideoInfo shown = rotatedVideoInfo(coded, c.degrees);
        EXPECT_EQ(shown.width, c.width) << c.degrees;
        EXPECT_EQ(shown.height, c.height) << c.degrees;
    }
}

// A type that is present and not empty decides alone, compared with its case as written. A missing
// type and an empty one both fall back to the name, whose extension matches in either case, as
// Clip.MOV shows.
TEST(MediaProbe, VideosAreKnownByTheirTypeAsWrittenElseByTheirName) {
    const struct {
        std::optional<QString> mime;
        QString name;
        bool video;
    } cases[] = {
        {QStringLiteral("video/mp4"), QStringLiteral("a.bin"), true},
        {QStringLiteral("VIDEO/MP4"), QStringLiteral("a.mp4"), false},  // a type decides, as written
        {QStringLiteral("image/png"), QStringLiteral("a.mp4"), false},
        {std::nullopt, QStringLiteral("Clip.MOV"), true},
        {QString(), QStringLiteral("a.webm"), true},
        {std::nullopt, QStringLiteral("a.gif"), false},
    };
    for (const auto& c : cases) {
        OutgoingFile file;
        file.mimeType = c.mime;
        file.name = c.name;
        EXPECT_EQ(isVideoFile(file), c.video) << c.name.toStdString();
    }
}

// Gives a preset answer without touching a file and notes each path it is asked for, so a test can
// tell which files were probed at all.
class AnsweringProbe final : public MediaProbe {
public:
    std::optional<VideoInfo> answer;
    QStringList asked;
    QCoro::Task<std::optional<VideoInfo>> video(QString path) override {
        asked << path;
        co_return answer;
    }
};

TEST(MediaProbe, AnOutgoingVideoTakesWhatTheProbeReadsAndOtherFilesStayAsTheyAre) {
    AnsweringProbe probe;
    VideoInfo info;
    info.width = 720;
    info.height = 1280;
    info.duration = 4200ms;
    info.still = QByteArray("jpeg");
    info.stillWidth = 90;
    info.stillHeight = 160;
    probe.answer = info;

    OutgoingFile video;
    video.path = QStringLiteral("/tmp/clip.mp4");
    video.name = QStringLiteral("clip.mp4");
    // The caption and the round flag are set so the checks below can see that filling in the
    // probed values leaves the other fields alone.
    video.caption = QStringLiteral("look");
    video.round = true;
    const OutgoingFile probed = test::run(withVideoInfo(video, probe));
    EXPECT_EQ(probed.width, 720);
    EXPECT_EQ(probed.height, 1280);
    EXPECT_EQ(probed.duration, 4200ms);
    EXPECT_EQ(probed.still, QByteArray("jpeg"));
    EXPECT_EQ(probed.stillWidth, 90);
    EXPECT_EQ(probed.caption, QStringLiteral("look"));
    EXPECT_TRUE(probed.round);

    OutgoingFile document = video;
    // The same video sent as a document: the result must equal its input in full, so no size,
    // length or still was filled in.
    document.asDocument = true;
    EXPECT_EQ(test::run(withVideoInfo(document, probe)), document);
    OutgoingFile picture;
    picture.path = QStringLiteral("/tmp/a.png");
    picture.name = QStringLiteral("a.png");
    EXPECT_EQ(test::run(withVideoInfo(picture, probe)), picture);
    // Three calls have been made by now but one path was asked for. This has to come before the
    // last call, which probes the same video again and would add a second entry.
    EXPECT_EQ(probe.asked, QStringList{video.path}) << "only the video going out as media is probed";

    // With no answer the file comes back unchanged, so a failed probe does not stop the video from
    // going out.
    probe.answer.reset();
    EXPECT_EQ(test::run(withVideoInfo(video, probe)), video) << "unreadable: sent without a probed size";
}

} // namespace
} // namespace tolm
