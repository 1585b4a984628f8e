/*
 * Checks the choice between opening a received file, asking which program to use and warning
 * first, made from its name, a verified flag, an IP warning setting and a set of extensions. One
 * table feeds launchCheck row by row, and fileExtension supplies the set's entry for rows marked
 * as listed. The second test pins fileExtension itself and which results count as warnings.
 */
#include "features/media/launch_check.h"

#include <gtest/gtest.h>

namespace tolm {
namespace {

TEST(LaunchCheck, ClassesOfFileNames) {
    struct Case {
        const char* name;
        bool verified;
        bool ipWarning;
        bool listed;  // the extension is among those without a warning
        LaunchCheck want;
    };
    using L = LaunchCheck;
    // Verification drops the IP and unknown-type warnings but not the executable one: page.html
    // and data.xyz open when verified, setup.exe still warns. Listing the extension lets setup.exe
    // open, yet page.html still gives warnIpReveal while the IP warning is on.
    const Case cases[] = {
        {"README", false, true, false, L::openWith},
        {"archive.tar.gz", false, true, false, L::open},
        {"Photo.JPG", false, true, false, L::open},
        {"setup.exe", false, true, false, L::warnExecutable},
        {"setup.exe", false, true, true, L::open},
        {"page.html", false, true, true, L::warnIpReveal},
        {"page.html", false, false, false, L::open},
        {"page.html", true, true, false, L::open},
        {"map.kmz", false, false, false, L::warnOther},
        {"slides.key", false, false, false, L::warnExecutable},
        {"image.dmg", false, false, false, L::warnExecutable},
        {"data.xyz", false, true, false, L::warnOther},
        {"data.xyz", true, true, false, L::open},
        {"dir.d/file", false, true, false, L::openWith},
        {"dir.d\\file", false, true, false, L::openWith},
        {"file.", false, true, false, L::openWith},
        {".bashrc", false, true, false, L::warnOther},
        // What this desktop would run, whoever sent it.
        {"setup.exe", true, true, false, L::warnExecutable},
        {"install.sh", true, true, false, L::warnExecutable},
        {"Tool.AppImage", false, true, false, L::warnExecutable},
        {"launcher.desktop", true, false, false, L::warnExecutable},
        {"script.py", false, true, false, L::warnExecutable},
        {"run.bash", false, true, false, L::warnExecutable},
        {"pkg.deb", false, true, false, L::warnExecutable},
        {"pkg.rpm", false, true, false, L::warnExecutable},
        {"app.flatpakref", false, true, false, L::warnExecutable},
        {"installer.run", false, true, false, L::warnExecutable},
        {"libevil.so", false, true, false, L::warnExecutable},
        {"photo.jpg.sh", false, true, false, L::warnExecutable},
        {"photo.jpg.sh", false, true, true, L::open},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        // A fresh set for each row, so an extension listed by one case can't change the next.
        QSet<QString> listed;
        // The entry is what fileExtension returns, so photo.jpg.sh lists "sh" and not "jpg".
        if (c.listed)
            listed.insert(fileExtension(name));
        EXPECT_EQ(launchCheck(name, c.verified, c.ipWarning, listed), c.want);
    }
}

TEST(LaunchCheck, ExtensionOfTheLastPathPart) {
    // The result is lower case, and dots before the last slash don't count: a.b/c has no
    // extension.
    EXPECT_EQ(fileExtension(u"a/b.TXT"), QStringLiteral("txt"));
    EXPECT_EQ(fileExtension(u"a.b/c"), QString());
    EXPECT_EQ(fileExtension(u"x."), QString());
    EXPECT_EQ(fileExtension(u""), QString());
    // A right-to-left mark that makes "exe.jpg" read as a picture changes nothing.
    EXPECT_EQ(fileExtension(QStringLiteral("photo\u202Egpj.exe")), QStringLiteral("exe"));
    EXPECT_TRUE(isWarning(LaunchCheck::warnOther));
    EXPECT_FALSE(isWarning(LaunchCheck::openWith));
}

} // namespace
} // namespace tolm
