#pragma once
// A real H.264 video with an AAC sound track, as phones send them, made
// with FFmpeg (the "ffmpeg" package of scripts/packages.txt).

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace tolm::test {

// Writes an MP4 of the given length at path; the error text, or empty.
inline QString writeSoundVideo(const QString& path, int seconds = 1, int width = 64, int height = 48) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) return QStringLiteral("no ffmpeg on this machine (install the ffmpeg package)");
    const QString length = QString::number(seconds);
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                       QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc=size=%1x%2:rate=10:duration=%3").arg(width).arg(height).arg(length),
                       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=440:duration=%1").arg(length), QStringLiteral("-c:v"),
                       QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                       QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"), path});
    if (!run.waitForFinished(60000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return QStringLiteral("ffmpeg failed: ") + QString::fromUtf8(run.readAll());
    return {};
}

} // namespace tolm::test
