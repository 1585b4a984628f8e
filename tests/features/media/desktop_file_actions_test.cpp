// The desktop file actions: Save As writes the file where the dialog chose
// (never the sender's path parts), a cancel or an unreadable file answers
// false; Copy Image puts a picture on the clipboard and refuses anything else.

#include "features/media/desktop_file_actions.h"

#include "support/run_task.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>

namespace tolm::desktop_file_actions_cases {
namespace {

// Returns the path even when the file could not be opened, so a failed write shows up only in the
// caller's later checks.
QString writeFile(const test::TempDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.file(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
}

TEST(DesktopFileActions, SaveAsWritesWhereTheDialogChose) {
    test::TempDir dir;
    const QString source = writeFile(dir, QStringLiteral("cached"), QByteArrayLiteral("report body"));
    QString suggested;
    // Stands in for the dialog: it notes the name offered and answers with a different one, so the
    // suggestion and the destination can be checked apart.
    PluginDesktopFileActions actions([&](const QString& name) {
        suggested = name;
        return dir.file(QStringLiteral("chosen.pdf"));
    });
    EXPECT_TRUE(test::run(actions.saveAs(source, QStringLiteral("../../etc/report.pdf"))));
    EXPECT_EQ(suggested, QStringLiteral("report.pdf")) << "the sender's name, made safe";
    QFile out(dir.file(QStringLiteral("chosen.pdf")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArrayLiteral("report body"));
}

TEST(DesktopFileActions, ACancelOrAMissingFileSavesNothing) {
    test::TempDir dir;
    const QString source = writeFile(dir, QStringLiteral("cached"), QByteArrayLiteral("x"));
    // An empty path from the chooser is how a cancelled dialog is reported.
    PluginDesktopFileActions cancelled([](const QString&) { return QString(); });
    EXPECT_FALSE(test::run(cancelled.saveAs(source, QStringLiteral("a.txt"))));
    int asked = 0;
    // This chooser would cancel anyway, so the false answer alone would not show that the file was
    // checked first; the count of calls does.
    PluginDesktopFileActions missing([&](const QString&) {
        ++asked;
        return QString();
    });
    EXPECT_FALSE(test::run(missing.saveAs(dir.file(QStringLiteral("gone")), QStringLiteral("a.txt"))));
    EXPECT_EQ(asked, 0) << "no dialog for a file that cannot be read";
}

TEST(DesktopFileActions, CopyImageTakesOnlyPictures) {
    test::TempDir dir;
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = dir.file(QStringLiteral("red.png"));
    ASSERT_TRUE(red.save(picture));
    PluginDesktopFileActions actions([](const QString&) { return QString(); });
    // The clipboard is shared by the whole process, so it is emptied first: a picture found
    // afterwards must come from copyImage.
    QApplication::clipboard()->clear();
    EXPECT_TRUE(test::run(actions.copyImage(picture)));
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(4, 3));
    // The name ends in .png but the bytes are text, so the refusal has to come from the content
    // and not from the extension.
    const QString text = writeFile(dir, QStringLiteral("note.png"), QByteArrayLiteral("not a picture"));
    EXPECT_FALSE(test::run(actions.copyImage(text)));
}

} // namespace
} // namespace tolm::desktop_file_actions_cases
