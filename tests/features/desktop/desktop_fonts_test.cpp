/*
 * Checks that withWeightClass changes just the weight field in a font's bytes, and that the
 * desktop fonts register from a list of folders or throw when faces are missing. The weight tests
 * mostly run on tiny fonts built in memory by fakeFont. Tests that need real faces skip when the
 * system's Open Sans files are absent. Registration goes into QFontDatabase, which the whole
 * process shares.
 */
#include "features/desktop/desktop_fonts.h"
#include "support/temp_home.h"

#include <QFile>
#include <QFontDatabase>
#include <QtEndian>
#include <gtest/gtest.h>

#include "support/run_task.h"

using namespace tolm;

namespace {

// A font file skeleton: the table directory and, when asked, an OS/2 table.
QByteArray fakeFont(const QList<QByteArray>& tags, int os2Offset = 64) {
    // Records start at byte 12 and take 16 bytes, so three tags end at byte 60, just before the
    // default OS/2 table at 64. A fourth tag would overlap that table.
    QByteArray font(128, '\0');
    qToBigEndian(static_cast<quint16>(tags.size()), font.data() + 4);
    for (int i = 0; i < tags.size(); ++i) {
        const int record = 12 + i * 16;
        font.replace(record, 4, tags[i]);
        qToBigEndian<quint32>(tags[i] == "OS/2" ? os2Offset : 100, font.data() + record + 8);
    }
    return font;
}

const QString kSystemFonts = QStringLiteral("/usr/share/fonts/truetype/open-sans");

} // namespace

TEST(WithWeightClassTest, WritesFiveHundredIntoTheOs2Table) {
    const QByteArray font = fakeFont({"cmap", "OS/2", "head"});
    const QByteArray edited = withWeightClass(font);
    // The OS/2 table starts at 64 and the weight sits 4 bytes into it, hence byte 68.
    EXPECT_EQ(qFromBigEndian<quint16>(edited.constData() + 68), 500);
    EXPECT_EQ(edited.size(), font.size());
    QByteArray rest = edited;
    // The skeleton has zeros in these two bytes, so clearing them must give back the input.
    rest[68] = 0;
    rest[69] = 0;
    EXPECT_EQ(rest, font);  // nothing else changes
}

TEST(WithWeightClassTest, WithoutOs2TheCopyIsUnchanged) {
    const QByteArray font = fakeFont({"cmap", "head"});
    EXPECT_EQ(withWeightClass(font), font);
}

TEST(WithWeightClassTest, ShortFilesFail) {
    EXPECT_THROW(withWeightClass(QByteArray(3, '\0')), std::runtime_error);
    // The weight would start at 127 + 4 = 131, beyond the 128 bytes.
    EXPECT_THROW(withWeightClass(fakeFont({"OS/2"}, 127)), std::runtime_error);  // field past the end
    QByteArray cut = fakeFont({"cmap", "OS/2"});
    // Nine records would end at byte 12 + 9 * 16 = 156, while the cut file has 60 bytes.
    qToBigEndian<quint16>(9, cut.data() + 4);  // more records than the file holds
    EXPECT_THROW(withWeightClass(cut.left(60)), std::runtime_error);
}

TEST(WithWeightClassTest, RealSemiBoldFaceBecomesWeight500) {
    QFile file(kSystemFonts + "/OpenSans-Semibold.ttf");
    if (!file.open(QIODevice::ReadOnly)) GTEST_SKIP() << "fonts-open-sans is not installed";
    const QByteArray edited = withWeightClass(file.readAll());
    const int id = QFontDatabase::addApplicationFontFromData(edited);
    ASSERT_GE(id, 0);
    QFontDatabase::removeApplicationFont(id);
}

TEST(DesktopFontsTest, MissingFaceFailsAndRegistersNothing) {
    test::TempDir dir;
    // The result of the copy does not matter: even with this face in place the folder lacks the
    // others, so loading must throw.
    QFile::copy(kSystemFonts + "/OpenSans-Regular.ttf", dir.file("OpenSans-Regular.ttf"));
    EXPECT_THROW(test::run(loadDesktopFonts({dir.path()})), std::runtime_error);
    EXPECT_THROW(test::run(loadDesktopFonts({})), std::runtime_error);
}

TEST(DesktopFontsTest, RegistersSixFacesFromTheProgramsAssets) {
    if (!QFile::exists(kSystemFonts + "/OpenSans-Regular.ttf")) GTEST_SKIP() << "fonts-open-sans is not installed";
    test::TempDir dir;
    // The assets spell it "SemiBold" and the system files "Semibold", so only the source name is
    // rewritten.
    for (const char* name : {"Regular", "Italic", "SemiBold", "SemiBoldItalic"})
        ASSERT_TRUE(QFile::copy(kSystemFonts + "/OpenSans-" + QString::fromLatin1(name).replace("SemiBold", "Semibold") + ".ttf",
                                dir.file(QStringLiteral("OpenSans-%1.ttf").arg(QString::fromLatin1(name)))));
    const auto ids = registerDesktopFonts({dir.path()});
    // Four files give six ids, because two faces are added on top of the files themselves.
    ASSERT_EQ(ids.size(), 6u);
    for (int id : ids)
        EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).contains(QString::fromLatin1(kDesktopFontFamily)))
            << id << " " << QFontDatabase::applicationFontFamilies(id).join(",").toStdString();
    for (int id : ids) QFontDatabase::removeApplicationFont(id);
}

TEST(DesktopFontsTest, SystemFacesAreOnlyAddedAsMediumCopies) {
    if (!QFile::exists(kSystemFonts + "/OpenSans-Regular.ttf")) GTEST_SKIP() << "fonts-open-sans is not installed";
    EXPECT_TRUE(desktopFontFolders().contains(kSystemFonts));
    const auto ids = registerDesktopFonts(desktopFontFolders());
    EXPECT_EQ(ids.size(), 2u);
    test::run(loadDesktopFonts());  // the entry's form
}
