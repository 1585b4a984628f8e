/*
 * Checks how the app's server addresses are put together from three layers: the build's values, an
 * optional JSON file over them, and environment variables over both. Most cases hand the file's
 * bytes and a made-up environment straight to readHostSettings(), then compare the resulting hosts
 * and the list of problem texts. A refused value adds one problem and leaves the layer below in
 * force, without touching the other settings. The last two tests cover the host shape check and
 * the reading of the file from a folder, whose optional result has the form readHostSettings()
 * takes.
 */
#include "data/host_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolm;

namespace {

// The bottom layer for the tests. It sets four hosts only, so a GIF, map tile, translation or
// Telegram media value seen in a result was not put there by this function.
HostSettings built() {
    HostSettings h;
    h.homeserverUri = QUrl(QStringLiteral("https://matrix.built.org"));
    h.serverName = QStringLiteral("built.org");
    h.chatHost = QUrl(QStringLiteral("https://chat.built.org"));
    h.signInHost = QStringLiteral("id.built.org");
    return h;
}

// Starts from an empty environment, not the process's own, so variables set on the machine running
// the tests can't change a result.
QProcessEnvironment env(std::initializer_list<std::pair<const char*, const char*>> vars) {
    QProcessEnvironment e;
    for (const auto& [k, v] : vars) e.insert(QString::fromUtf8(k), QString::fromUtf8(v));
    return e;
}

} // namespace

TEST(HostSettingsTest, EnvironmentOverFileOverBuild) {
    // Each setting ends at a different layer: the server name is in both file and environment, the
    // homeserver only in the file, the chat host in neither. The unknown key "other" must pass
    // without a problem, as must the unrelated variable PATH.
    const QByteArray file = R"({"homeserver": "http://127.0.0.1:8008", "server_name": "localhost",
                                "sign_in_host": "127.0.0.1:8765", "other": 1})";
    const auto read = readHostSettings(
        built(), file, env({{"TOLM_SIGN_IN_HOST", " id.env.org "}, {"TOLM_SERVER_NAME", "env.org"}, {"PATH", "/bin"}}));
    EXPECT_TRUE(read.problems.isEmpty()) << read.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(read.hosts.homeserverUri, QUrl(QStringLiteral("http://127.0.0.1:8008")));  // file
    EXPECT_EQ(read.hosts.serverName, QStringLiteral("env.org"));                         // environment
    EXPECT_EQ(read.hosts.chatHost, built().chatHost);                                    // build
    EXPECT_EQ(read.hosts.signInHost, QStringLiteral("id.env.org"));                      // trimmed
}

// This setting has no default: with no source, or with a refused value, the result is an empty
// QUrl. The problem count tells the two apart, 0 for not given and 1 for refused.
TEST(HostSettingsTest, TheGifHostIsASettingLikeTheOthers) {
    struct Case {
        const char* name;
        std::optional<QByteArray> file;
        QProcessEnvironment environment;
        QUrl gifHost;
        int problems;
    };
    const std::vector<Case> cases = {
        {"none", std::nullopt, QProcessEnvironment(), QUrl(), 0},
        {"file", QByteArray(R"({"gif_host": "http://127.0.0.1:8123"})"), QProcessEnvironment(),
         QUrl(QStringLiteral("http://127.0.0.1:8123")), 0},
        {"environment over file", QByteArray(R"({"gif_host": "http://127.0.0.1:8123"})"),
         env({{"TOLM_GIF_HOST", " https://gifs.env.org "}}), QUrl(QStringLiteral("https://gifs.env.org")), 0},
        {"not a base address", std::nullopt, env({{"TOLM_GIF_HOST", "ftp://gifs.env.org"}}), QUrl(), 1},
        {"a query", QByteArray(R"({"gif_host": "https://gifs.org/?key=1"})"), QProcessEnvironment(), QUrl(), 1},
    };
    for (const auto& c : cases) {
        const auto read = readHostSettings(built(), c.file, c.environment);
        EXPECT_EQ(read.hosts.gifHost, c.gifHost) << c.name;
        EXPECT_EQ(read.problems.size(), c.problems) << c.name;
        // A neighbouring setting has to stay at the build's value in every case, also when the GIF
        // host is refused.
        EXPECT_EQ(read.hosts.chatHost, built().chatHost) << c.name;
    }
}

TEST(HostSettingsTest, TheMapTileHostIsASettingWithTheTileServerByDefault) {
    const QUrl tileServer(QStringLiteral("https://tile.openstreetmap.org"));
    const struct {
        const char* name;
        std::optional<QByteArray> file;
        QProcessEnvironment environment;
        QUrl host;
        int problems;
    } cases[] = {
        {"none", std::nullopt, QProcessEnvironment(), tileServer, 0},
        {"file", QByteArray(R"({"map_tile_host": "http://127.0.0.1:8124"})"), QProcessEnvironment(),
         QUrl(QStringLiteral("http://127.0.0.1:8124")), 0},
        {"environment over file", QByteArray(R"({"map_tile_host": "http://127.0.0.1:8124"})"),
         env({{"TOLM_MAP_TILE_HOST", "https://tiles.env.org"}}), QUrl(QStringLiteral("https://tiles.env.org")), 0},
        {"not a base address", std::nullopt, env({{"TOLM_MAP_TILE_HOST", "file:///etc"}}), tileServer, 1},
    };
    for (const auto& c : cases) {
        const auto read = readHostSettings(built(), c.file, c.environment);
        EXPECT_EQ(read.hosts.mapTileHost, c.host) << c.name;
        EXPECT_EQ(read.problems.size(), c.problems) << c.name;
    }
}

TEST(HostSettingsTest, ThePublicTranslationHostIsASettingWithGooglesByDefault) {
    const QUrl google(QStringLiteral("https://translate.googleapis.com"));
    const struct {
        const char* name;
        std::optional<QByteArray> file;
        QProcessEnvironment environment;
        QUrl host;
        int problems;
    } cases[] = {
        {"none", std::nullopt, QProcessEnvironment(), google, 0},
        {"file", QByteArray(R"({"translate_host": "https://tr.example.org"})"), QProcessEnvironment(),
         QUrl(QStringLiteral("https://tr.example.org")), 0},
        {"environment over file", QByteArray(R"({"translate_host": "https://tr.example.org"})"),
         env({{"TOLM_TRANSLATE_HOST", "http://127.0.0.1:8125"}}), QUrl(QStringLiteral("http://127.0.0.1:8125")), 0},
        {"not a base address", std::nullopt, env({{"TOLM_TRANSLATE_HOST", "https://x.org/?q=1"}}), google, 1},
    };
    for (const auto& c : cases) {
        const auto read = readHostSettings(built(), c.file, c.environment);
        EXPECT_EQ(read.hosts.translateHost, c.host) << c.name;
        EXPECT_EQ(read.problems.size(), c.problems) << c.name;
    }
}

// This value is a bare server name with an optional port, kept as a string.
// "media.example.org:8448" is taken as it stands, while a full address with scheme and path is
// refused and leaves the string empty.
TEST(HostSettingsTest, TheTelegramMediaServerIsAServerNameSetting) {
    const struct {
        const char* name;
        std::optional<QByteArray> file;
        QProcessEnvironment environment;
        QString server;
        int problems;
    } cases[] = {
        {"none", std::nullopt, QProcessEnvironment(), QString(), 0},
        {"file", QByteArray(R"({"telegram_media_server": "tg.example.org"})"), QProcessEnvironment(),
         QStringLiteral("tg.example.org"), 0},
        {"environment over file", QByteArray(R"({"telegram_media_server": "tg.example.org"})"),
         env({{"TOLM_TELEGRAM_MEDIA_SERVER", "media.example.org:8448"}}), QStringLiteral("media.example.org:8448"), 0},
        {"an address is no server name", std::nullopt,
         env({{"TOLM_TELEGRAM_MEDIA_SERVER", "https://tg.example.org/x"}}), QString(), 1},
    };
    for (const auto& c : cases) {
        const auto read = readHostSettings(built(), c.file, c.environment);
        EXPECT_EQ(read.hosts.telegramMediaServer, c.server) << c.name;
        EXPECT_EQ(read.problems.size(), c.problems) << c.name;
    }
}

// An absent file is normal and gives no problem. That differs from a file that is there but empty,
// which the next test expects to be reported.
TEST(HostSettingsTest, NoFileAndNoVariablesGiveTheBuildsHosts) {
    const auto read = readHostSettings(built(), std::nullopt, QProcessEnvironment());
    EXPECT_EQ(read.hosts, built());
    EXPECT_TRUE(read.problems.isEmpty());
}

TEST(HostSettingsTest, AFileThatIsNotAnObjectIsIgnoredWithAReason) {
    // Covers an empty file, an object cut short, valid JSON whose top level is an array or a
    // string, and plain text. Each must give exactly one problem, however it fails.
    const char* files[] = {"", "{\"homeserver\": ", "[\"https://x.org\"]", "\"https://x.org\"", "not json at all"};
    for (const char* f : files) {
        const auto read = readHostSettings(built(), QByteArray(f), env({{"TOLM_CHAT_HOST", "https://chat.env.org"}}));
        EXPECT_EQ(read.hosts.homeserverUri, built().homeserverUri) << f;
        // The environment still counts.
        EXPECT_EQ(read.hosts.chatHost, QUrl(QStringLiteral("https://chat.env.org"))) << f;
        // Must be an ASSERT: the next line indexes the list, and reading element 0 of an empty one
        // is not allowed.
        ASSERT_EQ(read.problems.size(), 1) << f;
        EXPECT_TRUE(read.problems[0].contains(QLatin1String("hosts.json"))) << f;
    }
}

// Each file has one bad value and, where possible, a good one beside it, to show that the bad
// value is dropped alone and not the whole file. A wrong JSON type, such as 8008 or null, counts
// as a bad value and not as a missing one.
TEST(HostSettingsTest, AnInvalidValueIsIgnoredAloneAndNamed) {
    struct Case {
        const char* file;
        const char* named;
    };
    const Case cases[] = {
        {R"({"homeserver": "ftp://matrix.x.org"})", "homeserver"},
        {R"({"homeserver": "matrix.x.org"})", "homeserver"},
        {R"({"homeserver": "https://user:pw@matrix.x.org"})", "homeserver"},
        {R"({"homeserver": 8008})", "homeserver"},
        {R"({"server_name": "x.org/evil"})", "server_name"},
        {R"({"server_name": ""})", "server_name"},
        {R"({"chat_host": "https://chat.x.org?q=1"})", "chat_host"},
        {R"({"sign_in_host": "https://id.x.org"})", "sign_in_host"},
        {R"({"sign_in_host": "id.x.org/auth"})", "sign_in_host"},
        {R"({"sign_in_host": "id.x.org:99999"})", "sign_in_host"},
        {R"({"sign_in_host": null})", "sign_in_host"},
    };
    for (const auto& c : cases) {
        QByteArray file(c.file);
        file.insert(file.size() - 1, R"(, "chat_host": "https://chat.ok.org")");
        // When chat_host itself is the bad value, the addition would repeat the key, so the file
        // goes back to its plain text and the build's chat host is expected.
        if (QByteArray(c.named) == "chat_host") file = c.file;
        const auto read = readHostSettings(built(), file, QProcessEnvironment());
        ASSERT_EQ(read.problems.size(), 1) << c.file;
        EXPECT_TRUE(read.problems[0].contains(QLatin1String(c.named))) << c.file;
        HostSettings expected = built();
        if (QByteArray(c.named) != "chat_host") expected.chatHost = QUrl(QStringLiteral("https://chat.ok.org"));
        // Comparing the whole struct also catches a change in a setting that the case doesn't
        // mention.
        EXPECT_EQ(read.hosts, expected) << c.file;
    }
}

TEST(HostSettingsTest, AnInvalidVariableIsIgnoredAndNamed) {
    // A refused variable falls back one layer, not straight to the build: the sign-in host comes
    // from the file, and the homeserver, which the file lacks, from the build. A variable set to
    // an empty text counts as a bad value, hence two problems.
    const auto read = readHostSettings(built(), QByteArray(R"({"sign_in_host": "id.file.org"})"),
                                       env({{"TOLM_SIGN_IN_HOST", "id.x.org/../x"}, {"TOLM_HOMESERVER_URI", ""}}));
    EXPECT_EQ(read.hosts.signInHost, QStringLiteral("id.file.org"));
    EXPECT_EQ(read.hosts.homeserverUri, built().homeserverUri);
    ASSERT_EQ(read.problems.size(), 2);
    // The texts are joined before the search because the order of the problems is not part of what
    // is promised.
    EXPECT_TRUE(read.problems.join(QLatin1Char(' ')).contains(QLatin1String("TOLM_SIGN_IN_HOST")));
    EXPECT_TRUE(read.problems.join(QLatin1Char(' ')).contains(QLatin1String("TOLM_HOMESERVER_URI")));
}

TEST(HostSettingsTest, SignInHostShapes) {
    struct Case {
        const char* text;
        bool valid;
    };
    // A port must be present after a colon and within range, so "id.example.org:" and
    // "id.example.org:70000" fail. An IPv6 address needs its brackets, as in "[::1]:8765". The
    // check does no trimming of its own: surrounding blanks have to be removed before it is
    // called.
    const Case cases[] = {
        {"id.example.org", true}, {"127.0.0.1:8765", true}, {"[::1]:8765", true}, {"localhost", true},
        {"", false}, {"id.example.org:", false}, {"id.example.org:70000", false}, {"http://id.example.org", false},
        {"id.example.org/x", false}, {"id example.org", false}, {"user@id.example.org", false}, {".example.org", false},
        // A line break after the host would go into the sign-in address.
        {"id.example.org\n", false}, {"127.0.0.1:8765\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isSignInHost(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(HostSettingsTest, HostsFileIsReadFromTheFolderWhenThere) {
    QTemporaryDir dir;
    // One list runs through the whole test. It must still be empty after the missing file and the
    // good one, so the single entry at the end can only come from the oversized file.
    QStringList problems;
    EXPECT_FALSE(readHostsFile(dir.path(), problems));
    QFile f(QDir(dir.path()).filePath(QStringLiteral("hosts.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"server_name": "x.org"})");
    // Closing flushes the buffered text; without it the reader could find the file still empty.
    f.close();
    // The bytes come back unparsed. Judging their content is left to readHostSettings().
    EXPECT_EQ(readHostsFile(dir.path(), problems), QByteArray(R"({"server_name": "x.org"})"));
    EXPECT_TRUE(problems.isEmpty());

    // Whatever this is, it is no hosts file: not read into memory whole.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 70 * 1024 is 71680 bytes, which is over the size limit. The result is then nullopt, just as
    // for a missing file, but with a problem to tell them apart.
    f.write(QByteArray(70 * 1024, ' '));
    f.close();
    EXPECT_FALSE(readHostsFile(dir.path(), problems));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QLatin1String("too big")));
}
