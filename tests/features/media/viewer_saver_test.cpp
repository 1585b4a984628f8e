/*
 * Checks how viewed media is saved, using real files in a temporary folder for each test that
 * writes. savedName turns a path and an optional type into a bare file name, saveUnder copies a
 * source into a folder under such a name without replacing what is there, and DownloadsMediaSaver
 * does this as a task for a folder it gets from a function. Failures show as an empty result or
 * false, not as exceptions. In the long saveUnder test all rows share one folder, so the order of
 * the rows decides the numbers in the expected names.
 */
#include "features/media/viewer_saver.h"

#include "features/media/media_slots.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tolm {
namespace viewer_saver_cases {
namespace {

// Returns void because ASSERT_TRUE needs that. A failure here leaves this helper only, and the
// test that called it runs on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An unreadable file gives empty bytes, which match none of the contents compared with here, so
// the check fails as it should.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

TEST(SavedName, TakesTheSafeBaseNameAndAddsTheTypesExtensionOnlyWhenItsOwnGivesNone) {
    struct Case {
        QString path;
        std::optional<QString> type;
        QString name;
    };
    // A path that leaves no base name, such as one ending in a slash or "..", becomes "media". An
    // extension of its own wins over the type, so clip.mov stays as it is beside image/png, and a
    // backslash separates folders like a slash.
    const Case cases[] = {
        {"/cache/photos/", "image/jpeg", "media.jpg"},
        {"/cache/clip.mov", "image/png", "clip.mov"},
        {"  holiday  ", "image/png", "holiday.png"},
        {"report", std::nullopt, "report"},
        {"../../etc/passwd", std::nullopt, "passwd"},
        {"..", "image/jpeg", "media.jpg"},
        {"a\\b.gif", std::nullopt, "b.gif"},
        {"", std::nullopt, "media"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(savedName(c.path, c.type), c.name);
    }
}

TEST(SaveUnder, AnotherUsersNameBecomesASafeBaseNameThatNeverOverwrites) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString source = root.filePath(QStringLiteral("source.bin"));
    writeBytes(source, "picture bytes");
    // Two levels below the root, so that a name like "../x", if it got out, would land in
    // Downloads, where the check at the end looks for it.
    const QString folder = root.filePath(QStringLiteral("Downloads/Tolm"));  // made on first use
    // 300 letters and ".jpg" are cut to 251 + 4 = 255 bytes. With " (1)" four more letters go: 247
    // + 4 + 4 = 255. The Russian name keeps 125 letters, 250 + 4 = 254 bytes, since one more
    // letter would make 256.
    const QString longName = QString(300, QLatin1Char('x')) + QStringLiteral(".jpg");
    const QString longRussian = QString(200, QChar(0x0436)) + QStringLiteral(".png");  // 2 bytes each
    struct Case {
        QString name;
        QString saved;  // the file name written
    };
    // The rows run in order into the same folder: a repeated name expects the next free number
    // because the rows before it left their files there.
    const Case cases[] = {
        {"../x", "x"},
        {"a/b", "b"},
        {"", "media"},
        {".", "media (1)"},  // made "media" too, which is never overwritten
        {QStringLiteral("ev") + QChar(0) + QStringLiteral("il.jpg"), "evil.jpg"},
        {"photo.jpg", "photo.jpg"},
        {"photo.jpg", "photo (1).jpg"},  // the first is never overwritten
        {"photo.jpg", "photo (2).jpg"},
        {"noext", "noext"},
        {"noext", "noext (1)"},
        {longName, QString(251, QLatin1Char('x')) + QStringLiteral(".jpg")},
        {longName, QString(247, QLatin1Char('x')) + QStringLiteral(" (1).jpg")},
        {longRussian, QString(125, QChar(0x0436)) + QStringLiteral(".png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const std::optional<QString> written = saveUnder(folder, source, c.name);
        ASSERT_TRUE(written);
        EXPECT_EQ(QFileInfo(*written).fileName(), c.saved);
        EXPECT_EQ(QFileInfo(*written).absolutePath(), QDir(folder).absolutePath());
        // Measured in UTF-8 bytes, not in characters, which is why the Russian name is cut to
        // about half as many letters.
        EXPECT_LE(QFileInfo(*written).fileName().toUtf8().size(), kMaxSavedNameBytes);
        EXPECT_EQ(bytesOf(*written), QByteArray("picture bytes"));
    }
    // Nothing was written outside the folder.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("Downloads/x"))));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("x"))));
    // An existing file of another content is kept as it was.
    writeBytes(QDir(folder).filePath(QStringLiteral("mine.txt")), "my own");
    const auto next = saveUnder(folder, source, QStringLiteral("mine.txt"));
    ASSERT_TRUE(next);
    EXPECT_EQ(QFileInfo(*next).fileName(), QStringLiteral("mine (1).txt"));
    EXPECT_EQ(bytesOf(QDir(folder).filePath(QStringLiteral("mine.txt"))), QByteArray("my own"));
}

TEST(SaveUnder, AMissingSourceOrAFolderThatCannotBeMadeSavesNothing) {
    QTemporaryDir root;
    EXPECT_FALSE(saveUnder(root.path(), root.filePath(QStringLiteral("missing")), QStringLiteral("a.jpg")));
    // A plain file stands where a folder would be needed, so "file/sub" cannot be created whatever
    // rights the user running the test has.
    const QString blocker = root.filePath(QStringLiteral("file"));
    writeBytes(blocker, "x");
    writeBytes(root.filePath(QStringLiteral("src")), "x");
    EXPECT_FALSE(saveUnder(blocker + QStringLiteral("/sub"), root.filePath(QStringLiteral("src")),
                           QStringLiteral("a.jpg")));
}

TEST(DownloadsMediaSaver, SavesUnderTheGivenNameMadeSafeAndTellsAFailure) {
    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("cached-event-file"));
    writeBytes(source, "bytes");
    const QString folder = root.filePath(QStringLiteral("Downloads"));
    DownloadsMediaSaver saver([folder] { return std::optional<QString>(folder); });
    EXPECT_FALSE(saver.canShare());
    // The file is named after the third argument, reduced to its base name, and not after the
    // cached source.
    EXPECT_TRUE(test::run(saver.save(source, QStringLiteral("image/jpeg"), QStringLiteral("../../sunset.jpg"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("sunset.jpg"))));
    EXPECT_TRUE(test::run(saver.save(source, QStringLiteral("image/jpeg"), QStringLiteral("sunset.jpg"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("sunset (1).jpg"))));
    // Here the folder is fine and the source is missing; below, the source is fine and there is no
    // folder. Both have to end in false.
    EXPECT_FALSE(test::run(saver.save(root.filePath(QStringLiteral("gone")), std::nullopt, QStringLiteral("a"))));
    DownloadsMediaSaver nowhere([] { return std::optional<QString>(); });
    EXPECT_FALSE(test::run(nowhere.save(source, std::nullopt, QStringLiteral("a"))));
}

} // namespace
} // namespace viewer_saver_cases
} // namespace tolm
