/*
 * Checks the desktop entry that starts the program at login: the text autostartEntry builds, and
 * the file XdgAutostart writes, recognises and removes. execValueOf cuts the Exec value out of an
 * entry and readExecLine splits it back into arguments, so quoting is tested both against literal
 * text and by a round trip. Tests that write files do so in a temporary configuration folder, and
 * the last test works on the process's environment variables.
 */
#include "platform/autostart.h"
#include "platform/files.h"
#include "support/temp_home.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tolm;

namespace {

// A reader of Exec values written from the desktop entry rules on their own:
// first the string-value escapes, then the quoting, then "%%" to "%".
QStringList readExecLine(const QString& value) {
    // A backslash before a character other than n, t, r or s gives that character. Four
    // backslashes in the file thus become two here and one after the quoting pass.
    QString unescaped;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            unescaped += n == u'n' ? QChar(u'\n') : n == u't' ? QChar(u'\t') : n == u'r' ? QChar(u'\r') : n == u's' ? QChar(u' ') : n;
        } else {
            unescaped += value[i];
        }
    }
    QStringList args;
    QString current;
    bool inQuotes = false;
    // Set by an opening quote, so that an empty quoted argument still counts, while a run of
    // spaces adds nothing.
    bool any = false;
    for (int i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (inQuotes) {
            // Inside quotes a backslash takes the next character as it is, so an escaped quote
            // does not close the argument.
            if (c == u'\\' && i + 1 < unescaped.size()) current += unescaped[++i];
            else if (c == u'"') inQuotes = false;
            else current += c;
        } else if (c == u'"') {
            inQuotes = true;
            any = true;
        } else if (c == u' ') {
            if (any || !current.isEmpty()) args << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty()) args << current;
    for (QString& a : args) a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return args;
}

// Gives what follows Exec= on the first line that starts with it, or an empty string if there is
// none. A raw line feed in the value would cut it short here, which the line break test relies on.
QString execValueOf(const QString& entry) {
    for (const QString& line : entry.split(u'\n'))
        if (line.startsWith(QStringLiteral("Exec="))) return line.mid(5);
    return {};
}

} // namespace

TEST(AutostartTest, ExecArgumentsAreQuotedByTheDesktopEntryRules) {
    struct Case {
        const char* program;
        const char* execValue;  // as it stands in the file
    };
    // The double quote shows both layers: quoting puts one backslash before it, then the
    // string-value escape doubles that backslash, so two stand in the file. A space or an
    // apostrophe calls for quotes but no backslash, and a percent sign is doubled without calling
    // for quotes.
    const Case cases[] = {
        {"/usr/bin/tolm", "/usr/bin/tolm --autostart"},
        {"/opt/Tolm by Vantor/tolm", "\"/opt/Tolm by Vantor/tolm\" --autostart"},
        {"/opt/a\"b/tolm", "\"/opt/a\\\\\"b/tolm\" --autostart"},
        {"/opt/it's/tolm", "\"/opt/it's/tolm\" --autostart"},
        {"/opt/100%/tolm", "/opt/100%%/tolm --autostart"},
        {"/opt/100% sure/tolm", "\"/opt/100%% sure/tolm\" --autostart"},
        {"/opt/$HOME/`x`/tolm", "\"/opt/\\\\$HOME/\\\\`x\\\\`/tolm\" --autostart"},
        {"/opt/back\\slash/tolm", "\"/opt/back\\\\\\\\slash/tolm\" --autostart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const QString program = QString::fromUtf8(c.program);
        const QString exec = execValueOf(autostartEntry(program));
        EXPECT_EQ(exec, QString::fromUtf8(c.execValue));
        EXPECT_EQ(readExecLine(exec), (QStringList{program, QStringLiteral("--autostart")}));
    }
}

TEST(AutostartTest, ALineBreakInThePathStaysOnTheExecLine) {
    const QString program = QStringLiteral("/opt/odd\nname/tolm");
    const QString entry = autostartEntry(program);
    // The line feed in the path has to be written as an escape; a raw one would be the seventh and
    // end the Exec value early.
    EXPECT_EQ(entry.count(u'\n'), 6) << "one line feed per line, none inside Exec";
    EXPECT_EQ(readExecLine(execValueOf(entry)), (QStringList{program, QStringLiteral("--autostart")}));
}

TEST(AutostartTest, TheEntryIsWrittenReadBackAndRemoved) {
    test::TempDir dir;
    const QString config = dir.file(QStringLiteral("config"));
    // Spaces, a percent sign and double quotes together send the written file through quoting,
    // escaping and percent doubling at once.
    const QString program = QStringLiteral("/home/ann/Tolm by Vantor/100% \"new\"/Tolm by Vantor");
    XdgAutostart autostart(program, config);
    EXPECT_EQ(autostart.entryPath(), config + QStringLiteral("/autostart/com.vantor.chat.desktop"));
    EXPECT_FALSE(autostart.isOn());
    autostart.setOn(true);
    EXPECT_TRUE(autostart.isOn());
    const QByteArray text = readWholeFile(autostart.entryPath()).value_or(QByteArray());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\nName=Tolm by Vantor\nExec="));
    EXPECT_TRUE(text.endsWith("\n"));
    EXPECT_EQ(readExecLine(execValueOf(QString::fromUtf8(text))), (QStringList{program, QStringLiteral("--autostart")}));
    // Writing again replaces the entry rather than adding to it.
    autostart.setOn(true);
    EXPECT_EQ(readWholeFile(autostart.entryPath()).value_or(QByteArray()), text);
    autostart.setOn(false);
    EXPECT_FALSE(QFileInfo::exists(autostart.entryPath()));
    EXPECT_FALSE(autostart.isOn());
    EXPECT_NO_THROW(autostart.setOn(false)) << "turning off without an entry is quiet";
}

TEST(AutostartTest, AnEntryOfAnotherCopyCountsAsOff) {
    test::TempDir dir;
    const QString config = dir.file(QStringLiteral("config"));
    XdgAutostart old(QStringLiteral("/opt/old/tolm"), config);
    old.setOn(true);
    // Both objects share one configuration folder and so one entry file. The file exists at this
    // point, yet isOn is false for the moved copy because the entry names another program; turning
    // it on replaces the old copy's entry.
    XdgAutostart moved(QStringLiteral("/opt/new/tolm"), config);
    EXPECT_FALSE(moved.isOn());
    moved.setOn(true);
    EXPECT_TRUE(moved.isOn());
    EXPECT_FALSE(old.isOn());
}

TEST(AutostartTest, WithoutAProgramOrAFolderTurningOnFails) {
    test::TempDir dir;
    struct Case {
        const char* what;
        QString program;
        QString config;
        const char* message;
    };
    const Case cases[] = {
        {"no program", QString(), dir.file(QStringLiteral("c")), "no program path"},
        {"a relative program", QStringLiteral("build/tolm"), dir.file(QStringLiteral("c")), "no program path"},
        {"no configuration folder", QStringLiteral("/usr/bin/tolm"), QString(), "no configuration folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XdgAutostart autostart(c.program, c.config);
        EXPECT_FALSE(autostart.isOn());
        try {
            autostart.setOn(true);
            // Reached if setOn returns normally. ADD_FAILURE records the failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "no failure";
        } catch (const AutostartException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            EXPECT_EQ(e.text(), QStringLiteral("AutostartException: ") + QString::fromUtf8(c.message));
        }
    }
    // A folder that cannot be made (a file stands in its place).
    const QString blocked = dir.file(QStringLiteral("blocked"));
    // A plain file takes the path where the autostart folder belongs. The check is fatal because
    // without that file setOn would have nothing in its way.
    ASSERT_TRUE(writeFileAtomically(blocked + QStringLiteral("/autostart"), "x", FileAccess::shared));
    XdgAutostart autostart(QStringLiteral("/usr/bin/tolm"), blocked);
    EXPECT_THROW(autostart.setOn(true), AutostartException);
}

TEST(AutostartTest, TheConfigurationFolderFollowsTheEnvironment) {
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("XDG_CONFIG_HOME", "/x/config");
    EXPECT_EQ(XdgAutostart::defaultConfigHome(), QStringLiteral("/x/config"));
    qputenv("XDG_CONFIG_HOME", "relative");
    qputenv("HOME", "/home/ann");
    EXPECT_EQ(XdgAutostart::defaultConfigHome(), QStringLiteral("/home/ann/.config")) << "a relative value is ignored";
    // With neither variable set the result is an empty string, the same value the test above
    // passes for a missing configuration folder.
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("HOME");
    EXPECT_EQ(XdgAutostart::defaultConfigHome(), QString());
    qputenv("XDG_CONFIG_HOME", oldXdg);
    qputenv("HOME", oldHome);
    // qgetenv gives an empty array for an unset variable as well as for an empty one, so an empty
    // old value is taken as unset and the variable is removed again.
    if (oldXdg.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
}
