#include "platform/files.h"
#include "support/temp_home.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tolm;

TEST(FilesTest, AtomicWriteIsPrivateAndLeavesNoTemporary) {
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("a/b/secret.json"));
    ASSERT_TRUE(writeFileAtomically(path, "{}", FileAccess::owner));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(dir.file(QStringLiteral("a/b"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".part")));
    EXPECT_EQ(readWholeFile(path).value_or("x"), QByteArray("{}"));
}

TEST(FilesTest, SafeFileNameStripsPathsAndControls) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"../../etc/passwd", "passwd"}, {"..", "file"}, {".", "file"}, {"", "file"},
        {"a\\b\\c.txt", "c.txt"}, {"ok\x01name.png", "okname.png"}, {"photo.jpg", "photo.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safeFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
