// The journey: the program, started as its runner starts it, against the
// demo's home server, seed and loopback sign-in page, walked as a user
// walks it. Every step looks at what is painted (element names, row
// layouts, texts) and waits with a deadline. The steps run in order on one
// run of the program; the last one starts the program again in a process
// of its own, in the other language.
//

#include "journey/journey_rig.h"
#include "features/agent/agent_chat_screen.h"
#include "features/agent/agent_messages_view.h"
#include "features/input/composer_bar.h"
#include "features/conversation/message_menu.h"
#include "features/chat_info/shared_media_section.h"
#include "features/telegram_manage/telegram_members.h"
#include "features/contacts/people_search.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/profile_header.h"
#include "widgets/settings_kit/settings_row.h"

#include "features/auth/sign_in_browser.h"
#include "features/chat/message_list.h"
#include "features/chat/message_row.h"
#include "features/conversation/bot_command_panel.h"
#include "features/conversation/inline_results_panel.h"
#include "features/chat_list/chat_list_screen.h"
#include "features/chat_list/chat_rows_view.h"
#include "features/chat_list/filter_tabs.h"
#include "features/chat_list/telegram_tabs.h"
#include "features/panels/desktop_emoji_list.h"
#include "features/stickers/gif_page.h"
#include "features/stories/stories_row.h"
#include "features/stories/story_page.h"
#include "features/stories/story_viewer.h"
#include "features/stickers/sticker_page.h"
#include "features/notifications/desktop_notifier.h"
#include "features/input/forward_box.h"
#include "features/input/scheduled_list.h"
#include "features/input/scheduled_screen.h"
#include "features/location/tile_map.h"
#include "features/player/player_bar.h"
#include "support/private_bus.h"
#include "data/call_service.h"
#include "data/calls/call_info.h"
#include "data/providers.h"
#include "widgets/desktop_box.h"
#include "features/rates/rate_chart.h"
#include "features/rates/rates_panel.h"
#include "widgets/provider_scope.h"
#include "widgets/search_pill.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"
#include "widgets/wheel_picker.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcessEnvironment>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QSlider>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

using namespace tolm;
using namespace tolm::journey;

namespace {

// The sign-in browser is a program of the build's runner folder, and its
// engine may not sandbox as root (the program inherits this): before main.
const bool kBrowserReady = [] {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    setSignInBrowserProgram(QStringLiteral(TOLM_SIGN_IN_BROWSER));
    return true;
}();

// How many sign-in browser programs this process runs now.
int browserPrograms() {
    const QString program = QFileInfo(QStringLiteral(TOLM_SIGN_IN_BROWSER)).canonicalFilePath();
    const QByteArray me = QByteArray::number(QCoreApplication::applicationPid());
    int n = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold spaces.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() < 2 || rest[0] == "Z" || rest[1] != me) continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).canonicalFilePath() == program) ++n;
    }
    return n;
}

// Set in the second start's process: the folder of the first run.
const char* const kAgainVariable = "TOLM_JOURNEY_AGAIN";

// The seed's chats (scripts/demo/demo.py) as their rows show them.
struct SeedChat {
    const char* title;
    ChatNetwork network;
    const char* preview;  // a text the preview holds
};
const SeedChat kSeed[] = {
    {"Anna Petrova", ChatNetwork::vantor, nullptr},  // a picture last
    {"Boris Ivanov", ChatNetwork::vantor, "Yes, 10 am at the station"},
    {"Weekend trip", ChatNetwork::vantor, "See you all tomorrow"},
    {"Vantor News", ChatNetwork::vantor, "Next: the desktop home."},
    {"Ivan (Telegram)", ChatNetwork::telegram, "Send me the photos"},
    {"Maria (WhatsApp)", ChatNetwork::whatsapp, "Bring a jacket, it gets cold"},
    {"Lena (Instagram)", ChatNetwork::instagram, nullptr},  // a picture last
};

QString q(const char* s) { return QString::fromUtf8(s); }

std::string failureContext(const QString& label) {
    const QStringList pictures = savePictures(label);
    return (QStringLiteral("\nscreen:\n") + screenDump() + QStringLiteral("pictures: ") + pictures.join(u' '))
        .toStdString();
}

// Waits for cond; on failure the step stops with what the screen shows.
#define WAIT_FOR(cond, deadline, what)                                                              \
    do {                                                                                            \
        if (!until([&] { return bool(cond); }, deadline))                                           \
            FAIL() << "waited in vain for " << (what) << failureContext(QString::fromLatin1(what)); \
    } while (0)

// The walk shared by the steps: one data folder, one demo, one program.
struct Walk {
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/tolm-journey-XXXXXX")};
    // The session bus of the run, with a notification server of the test's
    // own; it outlives the program.
    std::unique_ptr<test::PrivateBus> bus;
    std::unique_ptr<test::FakeNotificationServer> notifications;
    std::unique_ptr<DemoServers> demo;
    std::unique_ptr<AppRun> app;
    bool ready = false;
    bool signedIn = false;
    bool telegramAdded = false;  // the connect step's account brought its chats
    QString started;  // why the start failed
    QString picture;
};
Walk* walk = nullptr;

// The program's own folders, apart from the user's, and the demo's hosts.
void setRunEnvironment(const QString& root) {
    for (const char* sub : {"data", "config", "cache", "runtime", "home"}) QDir().mkpath(root + u'/' + q(sub));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toLocal8Bit());
}

AppLocalizations english() { return AppLocalizations::forLanguageTag(u"en"); }
AppLocalizations russian() { return AppLocalizations::forLanguageTag(u"ru"); }

chatlist::ChatRowsView* rowsInView() {
    auto* screen = listScreen();
    return screen ? screen->rows() : nullptr;
}

bool homeShown() { return shown(QStringLiteral("desktop-home")) && rowsInView(); }

QString listsDump() {
    QString out;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (auto* l : top->findChildren<MessageListView*>())
            out += QStringLiteral("list visible %1 region %2 rows %3\n")
                       .arg(l->isVisible())
                       .arg(l->visibleRegion().boundingRect().width())
                       .arg(l->rowCount());
    return out;
}

// Empties the list's search field: its clear button, else select all and delete.
void clearSearch() {
    if (QWidget* clear = shown(QStringLiteral("chat-search-clear"))) click(clear);
    auto* field = shownAs<QLineEdit>(QStringLiteral("search-field"));
    if (!field || field->text().isEmpty()) return;
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    until([field] { return field->text().isEmpty(); }, 2s);
}

// Opens the chat of the row with the title; true once its conversation
// shows. A chat the list does not show is a failure; the search finds it
// then, so that the walk goes on.
bool openChat(const QString& title) {
    auto* rows = rowsInView();
    if (!rows) return false;
    until([&] { return paintedRow(rowsInView(), title).has_value(); }, 5s);
    rows = rowsInView();
    auto row = paintedRow(rows, title);
    if (!row) {
        ADD_FAILURE() << "'" << title.toStdString() << "' is not in the list\n" << describe(paintedRows(rows)).toStdString();
        QWidget* field = shown(QStringLiteral("search-field"));
        if (!field) return false;
        typeInto(field, title);
        until([&] { return paintedRow(rowsInView(), title).has_value(); }, 10s);
        rows = rowsInView();
        row = paintedRow(rows, title);
        if (!row) {
            clearSearch();
            return false;
        }
        tapRow(rows, *row);
        until([&] { return textOf(shown(QStringLiteral("chat-title"))) == title; }, 10s);
        clearSearch();
    } else {
        tapRow(rows, *row);
    }
    const bool opened = until([&] {
        auto* t = shownAs<QLabel>(QStringLiteral("chat-title"));
        return t && t->text() == title && messageList();
    });
    if (!opened)
        ADD_FAILURE() << "the chat '" << title.toStdString() << "' did not open: title '"
                      << textOf(shown(QStringLiteral("chat-title"))).toStdString() << "', message list "
                      << (messageList() ? "shown" : "not shown") << "\n" << listsDump().toStdString();
    return opened;
}

QTextEdit* composerField() { return shownAs<QTextEdit>(QStringLiteral("message-field")); }

// Types text into the composer and sends it with Enter.
void sendText(const QString& text) {
    QWidget* field = shown(QStringLiteral("message-field"));
    ASSERT_NE(field, nullptr) << failureContext(QStringLiteral("no-field"));
    typeInto(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

std::optional<PaintedBubble> bubbleWith(const QString& text, std::optional<bool> mine = std::nullopt) {
    for (const PaintedBubble& b : paintedBubbles(messageList()))
        if (b.text == text && (!mine || b.mine == *mine)) return b;
    return std::nullopt;
}

// A command of the selection bar: its button, else the item of its "more" menu.
bool runSelectionCommand(const QString& key, const QString& text) {
    if (QWidget* button = shown(key)) {
        click(button);
        return true;
    }
    QWidget* more = shown(QStringLiteral("selection-more"));
    if (!more) return false;
    return pickFromMenu([more] { click(more); }, text).picked;
}

// What a seed chat's row paints wherever it shows: its network, time,
// preview, title and avatar, and a counter exactly when it has unread messages.
void expectSeedRow(const PaintedRow& row, const SeedChat& c, const std::vector<PaintedRow>& rows) {
    EXPECT_EQ(row.network, c.network);
    EXPECT_FALSE(row.time.isEmpty()) << "a row without its time\n" << describe(rows).toStdString();
    EXPECT_FALSE(row.preview.isEmpty()) << "a row without its preview\n" << describe(rows).toStdString();
    // A picture shows as such in the preview.
    const QString preview = c.preview ? q(c.preview) : english().text("previewPhoto");
    EXPECT_TRUE(row.preview.contains(preview)) << "preview '" << row.preview.toStdString() << "'\n" << describe(rows).toStdString();
    EXPECT_EQ(row.parts.count(QStringLiteral("chat-unread")) > 0, row.unread > 0) << describe(rows).toStdString();
    EXPECT_TRUE(row.parts.count(QStringLiteral("title")) && row.parts.count(QStringLiteral("avatar")))
        << describe(rows).toStdString();
}

// A tab counts only chats it shows with an unread counter.
void expectCounterWithinRows(const chatlist::FolderTab& tab, const std::vector<PaintedRow>& rows) {
    const long unreadRows = std::count_if(rows.begin(), rows.end(), [](const PaintedRow& r) {
        return r.parts.count(QStringLiteral("chat-unread")) > 0;
    });
    EXPECT_LE(tab.counter, unreadRows) << tab.title.toStdString() << " counts chats it does not show\n"
                                       << describe(rows).toStdString();
}

// Taps the tab with the painted title and waits until it is chosen.
bool tapTabTitled(const QString& title) {
    auto* screen = listScreen();
    if (!screen || !screen->filterTabs()) return false;
    chatlist::FilterTabs* strip = screen->filterTabs();
    for (const chatlist::FolderTab& t : strip->tabs())
        if (t.title == title) {
            const QString id = t.id;
            if (tapTab(strip, id) && until([&] { return listScreen() && listScreen()->filterTabs()->selected() == id; }, 10s))
                return true;
            ADD_FAILURE() << "the tab " << title.toStdString() << " was not chosen: strip " << strip->width() << " wide, offset "
                          << strip->scrollOffset() << ", its box x " << strip->tabRect(std::size_t(&t - strip->tabs().data())).x()
                          << ", chosen '" << strip->selected().toStdString() << "'";
            return false;
        }
    ADD_FAILURE() << "no tab " << title.toStdString();
    return false;
}

} // namespace

class Journey : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        if (qEnvironmentVariableIsSet(kAgainVariable)) return;  // the second start's process
        walk = new Walk;
        setRunEnvironment(walk->root.path());
        walk->demo = std::make_unique<DemoServers>(walk->root.path() + QStringLiteral("/demo"));
        if (!walk->demo->waitReady(180s)) {
            walk->started = QStringLiteral("the demo's servers did not start:\n") + walk->demo->output();
            return;
        }
        for (const auto& [key, value] : walk->demo->hosts()) qputenv(key.toLatin1(), value.toUtf8());
        walk->picture = writePicture(walk->root.path());
        walk->bus = std::make_unique<test::PrivateBus>();
        if (walk->bus->running()) {
            qputenv("DBUS_SESSION_BUS_ADDRESS", walk->bus->address().toUtf8());
            walk->notifications = std::make_unique<test::FakeNotificationServer>(
                walk->bus->connect(QStringLiteral("notification-server")),
                QStringList{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("inline-reply")});
        }
        walk->app = std::make_unique<AppRun>();
        if (!walk->app->start()) walk->started = QStringLiteral("another instance held the claim");
        walk->ready = walk->started.isEmpty();
    }
    static void TearDownTestSuite() {
        delete walk;
        walk = nullptr;
    }

protected:
    void SetUp() override {
        if (qEnvironmentVariableIsSet(kAgainVariable)) GTEST_SKIP() << "the second start's process";
        ASSERT_TRUE(walk && walk->ready) << (walk ? walk->started.toStdString() : std::string());
    }
    // Every step after the sign-in starts on the home.
    void needHome() {
        ASSERT_TRUE(walk->signedIn) << "not signed in";
        ASSERT_FALSE(walk->app->ended()) << "the program has ended";
        WAIT_FOR(homeShown(), 20s, "the home");
        // The user works in the main window (the sign-in browser had the focus).
        QWidget* window = walk->app->window();
        if (QApplication::activeWindow() != window) {
            window->activateWindow();
            until([window] { return QApplication::activeWindow() == window; }, 2s);
        }
        // And on All, where a step before it may have left another tab.
        if (auto* screen = listScreen(); screen && screen->filterTabs() && screen->filterTabs()->selected() != chatlist::kAllTab) {
            tapTab(screen->filterTabs(), chatlist::kAllTab);
            WAIT_FOR(listScreen() && listScreen()->filterTabs()->selected() == chatlist::kAllTab, 10s, "All");
        }
    }
};

TEST_F(Journey, SignsInThroughTheLoopbackPage) {
    ASSERT_TRUE(kBrowserReady);
    WAIT_FOR(shown(QStringLiteral("login-google")), 60s, "the login screen");
    auto* button = shown(QStringLiteral("login-google"));
    EXPECT_EQ(textOf(button), english().text("loginGoogle"));
    // The in-app browser is a program of its own: seen in the process list.
    int browsersSeen = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&browsersSeen] { browsersSeen = std::max(browsersSeen, browserPrograms()); });
    watch.start(20);
    click(button);
    // The in-app browser opens on the sign-in page, which hands back the
    // callback link; the browser ends and the home shows the chats.
    WAIT_FOR(homeShown() || shown(QStringLiteral("login-error")), 90s, "the home after signing in");
    watch.stop();
    ASSERT_EQ(shown(QStringLiteral("login-error")), nullptr)
        << textOf(shown(QStringLiteral("login-error"))).toStdString();
    EXPECT_GT(browsersSeen, 0) << "signed in without the in-app browser";
    EXPECT_EQ(browserPrograms(), 0) << "the sign-in browser stayed open";
    walk->signedIn = true;
}

TEST_F(Journey, AllShowsTheOwnNetworksChatsWithPreviewsTimesAndCounters) {
    needHome();
    auto* screen = listScreen();
    ASSERT_NE(screen, nullptr);
    // "All" is chosen first.
    ASSERT_NE(screen->filterTabs(), nullptr);
    ASSERT_FALSE(screen->filterTabs()->tabs().empty());
    EXPECT_EQ(screen->filterTabs()->tabs().front().title, english().text("chatListTabAll"));
    EXPECT_EQ(screen->filterTabs()->selected(), chatlist::kAllTab);
    // Every own-network chat of the seed is there, the saved messages under their own name.
    until([&] {
        return paintedRow(rowsInView(), english().text("chatSavedMessages")) &&
               std::all_of(std::begin(kSeed), std::end(kSeed), [](const SeedChat& c) {
                   return c.network != ChatNetwork::vantor || paintedRow(rowsInView(), q(c.title)).has_value();
               });
    }, 30s);
    // Rows fill in their previews and times as the chats' last events come.
    until([] {
        const auto rows = paintedRows(rowsInView());
        return std::all_of(rows.begin(), rows.end(), [](const PaintedRow& r) { return !r.preview.isEmpty() && !r.time.isEmpty(); });
    }, 5s);
    const std::vector<PaintedRow> rows = paintedRows(rowsInView());
    EXPECT_TRUE(paintedRow(rowsInView(), english().text("chatSavedMessages"))) << describe(rows).toStdString();
    for (const SeedChat& c : kSeed) {
        SCOPED_TRACE(c.title);
        const auto row = paintedRow(rowsInView(), q(c.title));
        // A bridged chat is on its network's tab, not on All.
        if (c.network != ChatNetwork::vantor) {
            EXPECT_FALSE(row) << "a bridged chat on All\n" << describe(rows).toStdString();
            continue;
        }
        if (!row) {
            ADD_FAILURE() << "no row on All\n" << describe(rows).toStdString();
            continue;
        }
        expectSeedRow(*row, c, rows);
    }
    // Nobody in the seed mentions the demo user.
    for (const PaintedRow& row : rows) EXPECT_FALSE(row.parts.count(QStringLiteral("chat-mention"))) << row.title.toStdString();
    // A tab counts only chats it shows with an unread counter.
    expectCounterWithinRows(screen->filterTabs()->tabs().front(), rows);
    // Everything on screen is in the run's language.
    EXPECT_EQ(otherLanguageTexts(visibleTexts(), english()), QStringList()) << failureContext(QStringLiteral("language"));
}

// The network tabs come first when the account has chats of a network;
// each shows its network's chats and only them.
TEST_F(Journey, EachNetworkHasItsTabWithItsChats) {
    needHome();
    auto* screen = listScreen();
    ASSERT_NE(screen, nullptr);
    chatlist::FilterTabs* strip = screen->filterTabs();
    ASSERT_NE(strip, nullptr);
    // The painted strip: the tabs in this order, left to right.
    const QStringList expected{english().text("chatListTabAll"),      QStringLiteral("Telegram"),
                               QStringLiteral("WhatsApp"),            QStringLiteral("Instagram"),
                               english().text("folderPresetPersonal"), english().text("folderPresetGroups"),
                               english().text("folderPresetUnread")};
    auto painted = [strip] {
        QStringList titles;
        for (std::size_t i = 0; i < strip->tabs().size(); ++i) titles << strip->tabs()[i].title;
        return titles;
    };
    WAIT_FOR(strip->isVisible() && painted() == expected, 20s, "the tab strip with the network tabs");
    for (std::size_t i = 1; i < strip->tabs().size(); ++i)
        EXPECT_GT(strip->tabRect(i).left(), strip->tabRect(i - 1).left()) << "tab " << i << " out of order";
    struct NetworkTab {
        ChatNetwork network;
        const char* title;
    };
    for (const NetworkTab& n : {NetworkTab{ChatNetwork::telegram, "Telegram"}, NetworkTab{ChatNetwork::whatsapp, "WhatsApp"},
                                NetworkTab{ChatNetwork::instagram, "Instagram"}}) {
        SCOPED_TRACE(n.title);
        ASSERT_TRUE(tapTabTitled(q(n.title))) << "no tab among " << painted().join(u'|').toStdString();
        const QString id = strip->selected();
        // Once the page has slid in, it shows the network's chats and only them.
        const SeedChat& chat = *std::find_if(std::begin(kSeed), std::end(kSeed), [&](const SeedChat& c) { return c.network == n.network; });
        auto onlyNetwork = [&] {
            const auto rows = paintedRows(rowsInView());
            const auto row = paintedRow(rowsInView(), q(chat.title));
            return row && !row->preview.isEmpty() && !row->time.isEmpty() &&
                   std::all_of(rows.begin(), rows.end(), [&](const PaintedRow& r) { return r.network == n.network; });
        };
        if (!until(onlyNetwork, 10s)) {
            ADD_FAILURE() << "the tab's rows\n" << describe(paintedRows(rowsInView())).toStdString()
                          << failureContext(QString::fromUtf8(n.title));
            continue;
        }
        const std::vector<PaintedRow> rows = paintedRows(rowsInView());
        expectSeedRow(*paintedRow(rowsInView(), q(chat.title)), chat, rows);
        const auto& tabs = strip->tabs();
        const auto tab = std::find_if(tabs.begin(), tabs.end(), [&](const chatlist::FolderTab& t) { return t.id == id; });
        ASSERT_NE(tab, tabs.end());
        expectCounterWithinRows(*tab, rows);
        // The other networks' chats are not here.
        for (const SeedChat& c : kSeed)
            if (c.network != n.network) {
                EXPECT_FALSE(paintedRow(rowsInView(), q(c.title))) << c.title;
            }
    }
    ASSERT_TRUE(tapTab(strip, chatlist::kAllTab));
    WAIT_FOR(strip->selected() == chatlist::kAllTab && paintedRow(rowsInView(), QStringLiteral("Boris Ivanov")), 10s,
             "All again");
}

// The Telegram tab shows the seeded account's own folders as sub-tabs; a
// sub-tab shows its folder's chats and only them, and a folder that lacks
// chats offers to bring them in: they come and show on it.
TEST_F(Journey, TheTelegramTabsFolderSubTabsShowTheirFoldersChats) {
    needHome();
    ASSERT_TRUE(tapTabTitled(QStringLiteral("Telegram")));
    const QStringList expected{english().text("telegramAllChatsTab"), QStringLiteral("Work"), QStringLiteral("Family")};
    auto subTitles = [] {
        QStringList titles;
        if (auto* sub = shownAs<chatlist::FilterTabs>(QStringLiteral("telegram-folder-tabs")))
            for (const chatlist::FolderTab& t : sub->tabs()) titles << t.title;
        return titles;
    };
    WAIT_FOR(subTitles() == expected, 30s, "the Telegram folder sub-tabs");
    auto* sub = shownAs<chatlist::FilterTabs>(QStringLiteral("telegram-folder-tabs"));
    const QString ivan = QStringLiteral("Ivan (Telegram)");

    // Family holds the account's contacts: Ivan's chat and no other.
    ASSERT_TRUE(tapTab(sub, QStringLiteral("tg-3")));
    WAIT_FOR(sub->selected() == QStringLiteral("tg-3") && paintedRows(rowsInView()).size() == 1 &&
                 paintedRow(rowsInView(), ivan),
             10s, "Family with Ivan's chat alone");
    EXPECT_EQ(shown(QStringLiteral("telegram-pull-row")), nullptr) << "Family misses nothing";

    // Work lacks two chats: the pull row brings them in.
    ASSERT_TRUE(tapTab(sub, QStringLiteral("tg-2")));
    WAIT_FOR(sub->selected() == QStringLiteral("tg-2") && !paintedRow(rowsInView(), ivan) &&
                 shown(QStringLiteral("telegram-pull")),
             10s, "Work without Ivan, with the pull row");
    auto* pullRow = listScreen()->pullRow();
    ASSERT_NE(pullRow, nullptr);
    EXPECT_EQ(pullRow->text(), english().telegramFolderMissing(2));
    click(shown(QStringLiteral("telegram-pull")));
    WAIT_FOR(paintedRow(rowsInView(), QStringLiteral("Design team")) &&
                 paintedRow(rowsInView(), QStringLiteral("Release notes")),
             60s, "the pulled chats on Work");
    EXPECT_FALSE(paintedRow(rowsInView(), ivan));
    WAIT_FOR(!shown(QStringLiteral("telegram-pull-row")), 10s, "the pull row gone once nothing is missing");
    savePictures(QStringLiteral("telegram-folder-work"));

    // Back to the account's chats and to All for the steps after.
    ASSERT_TRUE(tapTab(sub, chatlist::kTelegramAllTab));
    WAIT_FOR(paintedRow(rowsInView(), ivan) && paintedRow(rowsInView(), QStringLiteral("Design team")), 10s,
             "All Chats with every chat of the account");
    ASSERT_TRUE(tapTab(listScreen()->filterTabs(), chatlist::kAllTab));
    WAIT_FOR(listScreen()->filterTabs()->selected() == chatlist::kAllTab, 10s, "All again");
}

TEST_F(Journey, OpensOneChatOfEachNetwork) {
    needHome();
    struct Open {
        const char* tab;  // the tab the chat is on
        const char* title;
        const char* lastText;  // the newest text on screen
    };
    for (const Open& o : {Open{nullptr, "Boris Ivanov", "Yes, 10 am at the station"},
                          Open{"Telegram", "Ivan (Telegram)", "Send me the photos"},
                          Open{"WhatsApp", "Maria (WhatsApp)", "Bring a jacket, it gets cold"},
                          Open{"Instagram", "Lena (Instagram)", "Where was it?"}}) {
        SCOPED_TRACE(o.title);
        if (o.tab) {
            ASSERT_TRUE(tapTabTitled(q(o.tab))) << failureContext(QStringLiteral("tab"));
        }
        ASSERT_TRUE(openChat(q(o.title))) << failureContext(QStringLiteral("open"));
        // Until the history shows, the pane shows its loading state: neither
        // a blank pane nor "no messages" (painted when no row is there) for
        // longer than a moment.
        std::optional<std::chrono::steady_clock::time_point> blankSince;
        std::chrono::steady_clock::duration longestBlank{};
        WAIT_FOR([&] {
            const bool there = bubbleWith(q(o.lastText)).has_value();
            const auto now = std::chrono::steady_clock::now();
            if (!there && paintedBubbles(messageList()).empty() && !shown(QStringLiteral("chat-loading"))) {
                if (!blankSince) blankSince = now;
                longestBlank = std::max(longestBlank, now - *blankSince);
            } else {
                blankSince.reset();
            }
            return there;
        }(), 20s, o.lastText);
        EXPECT_LT(longestBlank, std::chrono::steady_clock::duration(300ms))
            << "the pane showed no messages and no loading state for "
            << std::chrono::duration_cast<std::chrono::milliseconds>(longestBlank).count() << " ms";
        // A text sent to a bridged chat reaches its sent state once the
        // bridge reports the delivery.
        if (q(o.title) == QStringLiteral("Ivan (Telegram)")) {
            const QString hi = QStringLiteral("Hi Ivan, from the journey");
            sendText(hi);
            WAIT_FOR(bubbleWith(hi, true), 10s, "the bubble sent to the bridged chat");
            EXPECT_TRUE(until([&] {
                const auto b = bubbleWith(hi, true);
                return b && b->status != MessageStatus::sending;
            }, 20s)) << "the bridged send kept its clock\n" << describe(paintedBubbles(messageList())).toStdString();
        }
    }
    // Back to All for the steps after.
    ASSERT_TRUE(tapTab(listScreen()->filterTabs(), chatlist::kAllTab));
    WAIT_FOR(listScreen()->filterTabs()->selected() == chatlist::kAllTab, 10s, "All again");
}

TEST_F(Journey, SendsRepliesAndEditsInAChat) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Anna Petrova"))) << failureContext(QStringLiteral("open-anna"));
    WAIT_FOR(bubbleWith(QStringLiteral("Hi! Welcome to the demo 👋")) || !paintedBubbles(messageList()).empty(), 20s,
             "Anna's history");
    // Send: the text goes out, reaches its sent state, and Anna answers.
    const QString hello = QStringLiteral("Hello from the journey");
    sendText(hello);
    WAIT_FOR(bubbleWith(hello, true), 10s, "the sent bubble");
    WAIT_FOR(bubbleWith(hello, true)->status != MessageStatus::sending, 20s, "the message sent");
    const std::size_t before = paintedBubbles(messageList()).size();
    WAIT_FOR(paintedBubbles(messageList()).size() > before && !paintedBubbles(messageList()).back().mine, 30s,
             "Anna's answer");
    const PaintedBubble answer = paintedBubbles(messageList()).back();
    // What the open chat shows in the active window is read: no counter.
    EXPECT_TRUE(until([] {
        const auto row = paintedRow(rowsInView(), QStringLiteral("Anna Petrova"));
        return row && !row->parts.count(QStringLiteral("chat-unread"));
    }, 10s)) << "the open chat counts what it shows as unread (window active: "
             << (QApplication::activeWindow() == walk->app->window()) << ")\n"
             << describe(paintedRows(rowsInView())).toStdString();

    // Reply to her answer through the message menu.
    const MenuPick reply = pickFromMenu([&] { openBubbleMenu(messageList(), answer); }, english().text("msgActionReply"));
    ASSERT_TRUE(reply.picked) << "menu: " << reply.items.join(u'|').toStdString();
    WAIT_FOR(shown(QStringLiteral("compose-strip")), 10s, "the reply strip");
    EXPECT_EQ(textOf(shown(QStringLiteral("compose-strip-text"))), answer.text);
    const QString replyText = QStringLiteral("A reply from the journey");
    sendText(replyText);
    WAIT_FOR(bubbleWith(replyText, true) && bubbleWith(replyText, true)->replyTo == answer.id, 15s, "the reply bubble");
    EXPECT_TRUE(bubbleWith(replyText, true)->parts.count(QStringLiteral("reply")));
    // Anna answers the reply too; then the edit below is the chat's last event.
    WAIT_FOR(!paintedBubbles(messageList()).back().mine, 30s, "Anna's answer to the reply");

    // Edit the first message.
    const auto mine = bubbleWith(hello, true);
    ASSERT_TRUE(mine);
    const MenuPick edit = pickFromMenu([&] { openBubbleMenu(messageList(), *mine); }, english().text("msgActionEdit"));
    ASSERT_TRUE(edit.picked) << "menu: " << edit.items.join(u'|').toStdString();
    QTextEdit* field = composerField();
    ASSERT_NE(field, nullptr);
    WAIT_FOR(field->toPlainText() == hello, 10s, "the text in the field to edit");
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, QStringLiteral(", edited"));
    QTest::keyClick(field, Qt::Key_Return);
    WAIT_FOR(bubbleWith(hello + QStringLiteral(", edited"), true) && bubbleWith(hello + QStringLiteral(", edited"), true)->edited,
             15s, "the edited bubble");
    // The edit is no newer message: the row's preview stays the newest one.
    QString newest;
    EXPECT_TRUE(until([&] {
        newest = paintedBubbles(messageList()).back().text;
        const auto row = paintedRow(rowsInView(), QStringLiteral("Anna Petrova"));
        return row && row->preview.contains(newest);
    }, 10s)) << "preview after the edit, newest '" << newest.toStdString() << "'\n"
            << describe(paintedRows(rowsInView())).toStdString();
}

// Anna's answer comes while another chat is open: it raises a notification
// on the session bus, and the reply typed into it reaches her chat.
TEST_F(Journey, AnswersAnnaFromHerNotification) {
    needHome();
    ASSERT_TRUE(walk->notifications) << "no session bus of the test's own";
    // A fresh screen of her chat, and a fresh message, not the end of an edit
    // or a reply an earlier step left.
    ASSERT_TRUE(openChat(QStringLiteral("Boris Ivanov"))) << failureContext(QStringLiteral("open-boris-first"));
    ASSERT_TRUE(openChat(QStringLiteral("Anna Petrova"))) << failureContext(QStringLiteral("open-anna"));
    if (QWidget* cancel = shown(QStringLiteral("compose-strip-cancel"))) click(cancel);
    QTextEdit* field = composerField();
    ASSERT_NE(field, nullptr);
    field->clear();
    const std::size_t before = walk->notifications->notifies.size();
    sendText(QStringLiteral("Ping from the journey"));
    WAIT_FOR(bubbleWith(QStringLiteral("Ping from the journey"), true), 10s, "the sent bubble");
    ASSERT_TRUE(openChat(QStringLiteral("Boris Ivanov"))) << failureContext(QStringLiteral("open-boris"));
    const auto annaNotice = [&]() -> std::optional<test::NotifyCall> {
        const auto& all = walk->notifications->notifies;
        for (std::size_t i = all.size(); i > before; --i)
            if (all[i - 1].summary == QStringLiteral("Anna Petrova")) return all[i - 1];
        return std::nullopt;
    };
    WAIT_FOR(annaNotice().has_value(), 40s, "a notification of Anna's answer");
    const auto notice = *annaNotice();
    EXPECT_FALSE(notice.body.isEmpty());
    EXPECT_TRUE(notice.actions.contains(QStringLiteral("inline-reply")));
    const QString answer = QStringLiteral("Answered from the notification");
    // The server has the call before the program has its answer (the id), and
    // a reply for an id the program does not know yet is dropped.
    auto* scope = walk->app->window()->findChild<ProviderScope*>(QStringLiteral("root-scope"));
    ASSERT_NE(scope, nullptr);
    auto* notifier = dynamic_cast<MacSystemNotifier*>(scope->container().read(systemNotifierProvider).get());
    ASSERT_NE(notifier, nullptr) << "the program posts through another notifier";
    WAIT_FOR(notifier->isPosted(notice.id), 10s, "the notification's id in the program");
    walk->notifications->reply(notice.id, answer);
    // A taken reply closes the notification.
    const auto closed = [&] {
        const auto& closes = walk->notifications->closes;
        return std::find(closes.begin(), closes.end(), notice.id) != closes.end();
    };
    WAIT_FOR(closed(), 20s, "the notification closed after its reply");
    ASSERT_TRUE(openChat(QStringLiteral("Anna Petrova"))) << failureContext(QStringLiteral("open-anna-again"));
    WAIT_FOR(bubbleWith(answer, true) && bubbleWith(answer, true)->status != MessageStatus::sending, 30s,
             "the notification's reply in Anna's chat");
}

// Adding a reaction: the message menu's strip of quick reactions.
TEST_F(Journey, ReactsToAMessage) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Boris Ivanov")));
    const QString text = QStringLiteral("Are we still on for Saturday?");
    WAIT_FOR(bubbleWith(text), 20s, "Boris's message");
    const QString thumb = QStringLiteral("\U0001F44D");
    std::string missing;
    openBubbleMenu(messageList(), *bubbleWith(text));
    MessageMenu* menu = nullptr;
    until([&] { return (menu = openMessageMenu()) != nullptr; }, 5s);
    const bool clicked = clickMenuPart(menu, QStringLiteral("quick-reaction-") + thumb);
    if (!clicked) {
        missing = menu ? failureContext(QStringLiteral("reaction-strip")) : std::string("\nno menu opened");
        if (menu) menu->dismiss();
    }
    ASSERT_TRUE(clicked) << "no quick reaction in the message menu" << missing;
    WAIT_FOR(bubbleWith(text) && bubbleWith(text)->parts.count(QStringLiteral("reaction-") + thumb), 15s,
             "the reaction on the bubble");
}

// A double click beside a message replies to it ("Reply with double click"
// is the default); Escape in the empty field lets the reply go.
TEST_F(Journey, RepliesByDoubleClick) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Boris Ivanov")));
    const QString text = QStringLiteral("Are we still on for Saturday?");
    WAIT_FOR(bubbleWith(text), 20s, "Boris's message");
    MessageListView* list = messageList();
    const auto row = list->rowRect(bubbleWith(text)->id);
    ASSERT_TRUE(row);
    // Right of his bubble, in its row: no text there to select a word of.
    const QPointF at(list->viewport()->width() - 8.0, row->center().y());
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    }
    WAIT_FOR(shown(QStringLiteral("compose-strip")), 10s, "the reply strip after a double click");
    EXPECT_EQ(textOf(shown(QStringLiteral("compose-strip-text"))), text);
    QTextEdit* field = composerField();
    ASSERT_NE(field, nullptr);
    field->clear();
    QTest::keyClick(field, Qt::Key_Escape);
    WAIT_FOR(!shown(QStringLiteral("compose-strip")), 10s, "the reply gone with Escape");
}

// Forwarding: the forward box, one chat chosen, the forward sent from that chat's composer.
TEST_F(Journey, ForwardsAMessage) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Boris Ivanov")));
    const QString text = QStringLiteral("Are we still on for Saturday?");
    WAIT_FOR(bubbleWith(text), 20s, "Boris's message");
    const MenuPick forward = pickFromMenu([&] { openBubbleMenu(messageList(), *bubbleWith(text)); },
                                          english().text("msgActionForward"));
    ASSERT_TRUE(forward.picked) << "menu: " << forward.items.join(u'|').toStdString();
    WAIT_FOR(shown(QStringLiteral("forward-box")), 10s, "the forward box");
    auto* list = shownAs<QListWidget>(QStringLiteral("forward-list"));
    ASSERT_NE(list, nullptr) << failureContext(QStringLiteral("forward-box"));
    QListWidgetItem* target = nullptr;
    WAIT_FOR((target = [list]() -> QListWidgetItem* {
                  for (int i = 0; i < list->count(); ++i)
                      if (list->item(i)->text().contains(QStringLiteral("Weekend trip"))) return list->item(i);
                  return nullptr;
              }()),
             10s, "the group in the forward box");
    list->scrollToItem(target);
    clickAt(list->viewport(), list->visualItemRect(target).center());
    // One chat: the forward waits in that chat's composer, its strip shows
    // the message, and the send button sends it.
    WAIT_FOR(!shown(QStringLiteral("forward-box")) && textOf(shown(QStringLiteral("chat-title"))) == QStringLiteral("Weekend trip"),
             10s, "the group's chat with the forward waiting");
    WAIT_FOR(textOf(shown(QStringLiteral("compose-strip-text"))) == text, 10s, "the forward's strip");
    WAIT_FOR(shown(QStringLiteral("message-send")), 10s, "the send button");
    click(shown(QStringLiteral("message-send")));
    WAIT_FOR(bubbleWith(text, true) && bubbleWith(text, true)->parts.count(QStringLiteral("forward")), 20s,
             "the forwarded message");
}

TEST_F(Journey, AttachesAPictureAndPinsAMessage) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Weekend trip"))) << failureContext(QStringLiteral("open-trip"));
    WAIT_FOR(bubbleWith(QStringLiteral("See you all tomorrow")), 20s, "the group's history");
    // The clip opens the file dialog; the picture goes out from the send box.
    QWidget* attach = shown(QStringLiteral("message-attach"));
    ASSERT_NE(attach, nullptr) << failureContext(QStringLiteral("attach"));
    const std::size_t pictures = [] {
        const auto all = paintedBubbles(messageList());
        return std::size_t(std::count_if(all.begin(), all.end(), [](const PaintedBubble& b) { return b.kind == MessageKind::image; }));
    }();
    ASSERT_TRUE(answerFileDialog([&] { click(attach); }, {walk->picture})) << failureContext(QStringLiteral("file-dialog"));
    WAIT_FOR(shown(QStringLiteral("send-files-send")), 10s, "the send-files box");
    click(shown(QStringLiteral("send-files-send")));
    auto picturesNow = [] {
        const auto all = paintedBubbles(messageList());
        return std::size_t(std::count_if(all.begin(), all.end(), [](const PaintedBubble& b) {
            return b.kind == MessageKind::image && b.mine && b.parts.count(QStringLiteral("media"));
        }));
    };
    WAIT_FOR(picturesNow() > 0 && paintedBubbles(messageList()).back().kind == MessageKind::image, 20s, "the picture bubble");
    (void)pictures;

    // Pin a message where the user may: the pinned bar shows it.
    ASSERT_TRUE(openChat(QStringLiteral("Boris Ivanov")));
    WAIT_FOR(bubbleWith(QStringLiteral("Are we still on for Saturday?")), 20s, "Boris's message");
    const auto his = bubbleWith(QStringLiteral("Are we still on for Saturday?"));
    const MenuPick pin = pickFromMenu([&] { openBubbleMenu(messageList(), *his); }, english().text("msgActionPin"));
    ASSERT_TRUE(pin.picked) << "menu: " << pin.items.join(u'|').toStdString();
    WAIT_FOR(shown(QStringLiteral("pin-confirm")), 10s, "the pin's question");
    click(shown(QStringLiteral("pin-confirm")));
    WAIT_FOR(shown(QStringLiteral("pinned-bar")), 15s, "the pinned bar");
    EXPECT_TRUE(textOf(shown(QStringLiteral("pinned-bar"))).contains(QStringLiteral("Are we still on for Saturday?")))
        << textOf(shown(QStringLiteral("pinned-bar"))).toStdString();

    // The bar's close button asks, then unpins behind an undo snack: Undo
    // brings the pin back before anything is sent.
    WAIT_FOR(shown(QStringLiteral("pinned-close")), 10s, "the bar's close button");
    click(shown(QStringLiteral("pinned-close")));
    WAIT_FOR(shown(QStringLiteral("unpin-confirm")), 10s, "the unpin question");
    click(shown(QStringLiteral("unpin-confirm")));
    WAIT_FOR(!shown(QStringLiteral("pinned-bar")), 10s, "the bar without the pin");
    WAIT_FOR(shown(QStringLiteral("snack-undo")), 10s, "the undo snack");
    click(shown(QStringLiteral("snack-undo")));
    WAIT_FOR(shown(QStringLiteral("pinned-bar")), 10s, "the pin back in the bar");
}

// A click on a picture in a message opens the viewer over the window; its
// close button and Escape close it again.
TEST_F(Journey, OpensAPictureFromAMessageAndClosesTheViewer) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Weekend trip"))) << failureContext(QStringLiteral("open-trip"));
    auto lake = [] {
        for (const PaintedBubble& b : paintedBubbles(messageList()))
            if (b.kind == MessageKind::image && !b.mine && b.parts.count(QStringLiteral("media"))) return std::optional(b);
        return std::optional<PaintedBubble>();
    };
    WAIT_FOR(lake(), 20s, "the lake's picture");
    const QString lakeId = lake()->id;
    // What was painted may be older than the list's scroll: a message that
    // came in meanwhile moves the picture, even out of view. It is brought
    // back into view and clicked where it stands now.
    auto pictureInView = [&]() -> std::optional<QPoint> {
        MessageListView* list = messageList();
        const auto media = list->partRect(lakeId, QStringLiteral("media"));
        if (!media) return std::nullopt;
        const QPoint at = media->center().toPoint();
        if (list->viewport()->rect().contains(at)) return at;
        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(bar->value() + at.y() - list->viewport()->height() / 2);
        return std::nullopt;
    };
    auto clickPicture = [&] {
        std::optional<QPoint> at;
        WAIT_FOR((at = pictureInView()), 10s, "the lake's picture in view");
        clickAt(messageList()->viewport(), *at);
    };
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "the close button");
        clickPicture();
        WAIT_FOR(shown(QStringLiteral("image-viewer")), 10s, "the viewer");
        WAIT_FOR(textOf(shown(QStringLiteral("viewer-name"))) == QStringLiteral("Chloé Martin"), 10s, "the sender");
        if (escape)
            QTest::keyClick(shown(QStringLiteral("image-viewer")), Qt::Key_Escape);
        else
            click(shown(QStringLiteral("viewer-close")));
        WAIT_FOR(!shown(QStringLiteral("image-viewer")), 10s, "the viewer closed");
    }
    // The chat is as it was.
    EXPECT_TRUE(lake().has_value());
}

// The group's videos have a sound track: the muted player in the row plays
// the one in view (the square of its pictures moves across the bubble),
// and the viewer plays it with its sound; the program lives on.
TEST_F(Journey, PlaysAVideoWithASoundTrackInTheChatAndInTheViewer) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Weekend trip"))) << failureContext(QStringLiteral("open-trip"));
    auto video = [] {
        for (const PaintedBubble& b : paintedBubbles(messageList()))
            if (b.kind == MessageKind::video && b.parts.count(QStringLiteral("media"))) return std::optional(b);
        return std::optional<PaintedBubble>();
    };
    WAIT_FOR(video(), 20s, "the video's bubble");
    // Where the picture of the video is painted, in the list's viewport.
    auto mediaRect = [&]() -> std::optional<QRect> {
        const auto b = video();
        MessageListView* list = messageList();
        if (!b || !list) return std::nullopt;
        // Where the bubble stands now, not where it was last painted.
        const auto media = list->partRect(b->id, QStringLiteral("media"));
        if (!media) return std::nullopt;
        return media->toAlignedRect();
    };
    // Into view, as the user scrolls to it.
    if (const auto r = mediaRect(); r && !messageList()->viewport()->rect().contains(*r))
        messageList()->verticalScrollBar()->setValue(messageList()->verticalScrollBar()->value() + r->center().y() -
                                                     messageList()->viewport()->height() / 2);
    // The middle of the light square's pixels across one line of the picture;
    // the still is the plain ground alone.
    auto squareAt = [&]() -> std::optional<double> {
        const auto r = mediaRect();
        if (!r || !messageList()->viewport()->rect().contains(*r)) return std::nullopt;
        const QImage picture = messageList()->viewport()->grab(*r).toImage();
        const int y = picture.height() * 2 / 5;
        double sum = 0;
        int count = 0;
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200) {
                sum += x;
                ++count;
            }
        }
        return count ? std::optional(sum / count) : std::nullopt;
    };
    std::optional<double> first;
    WAIT_FOR((first = squareAt()), 20s, "the video's pictures in its bubble");
    WAIT_FOR([&] {
        const auto now = squareAt();
        return now && std::abs(*now - *first) >= 3;
    }(), 10s, "the video playing in its bubble");
    ASSERT_FALSE(walk->app->ended()) << "the program has ended";

    // The viewer plays it with sound, as far as this computer has a sound output.
    const auto r = mediaRect();
    ASSERT_TRUE(r.has_value());
    clickAt(messageList()->viewport(), r->center());
    WAIT_FOR(shown(QStringLiteral("image-viewer")), 10s, "the viewer");
    auto seek = [] {
        QWidget* viewer = shown(QStringLiteral("image-viewer"));
        return viewer ? viewer->findChild<QSlider*>(QStringLiteral("video-seek")) : nullptr;
    };
    WAIT_FOR(seek() && seek()->maximum() > 0 && seek()->value() > 0, 15s, "the video playing in the viewer");
    ASSERT_FALSE(walk->app->ended()) << "the program has ended";
    QTest::keyClick(shown(QStringLiteral("image-viewer")), Qt::Key_Escape);
    WAIT_FOR(!shown(QStringLiteral("image-viewer")), 10s, "the viewer closed");
    EXPECT_TRUE(video().has_value());
}

TEST_F(Journey, SearchesInTheList) {
    needHome();
    // Typing in the field filters the rows to the match.
    QWidget* field = shown(QStringLiteral("search-field"));
    ASSERT_NE(field, nullptr) << failureContext(QStringLiteral("search"));
    typeInto(field, QStringLiteral("Boris"));
    WAIT_FOR(paintedRow(rowsInView(), QStringLiteral("Boris Ivanov")) && !paintedRow(rowsInView(), QStringLiteral("Anna Petrova")),
             10s, "the search's rows");
    // Escape in the field closes the search.
    QTest::keyClick(field, Qt::Key_Escape);
    if (!until([] { return paintedRow(rowsInView(), QStringLiteral("Anna Petrova")).has_value(); }, 5s)) {
        ADD_FAILURE() << "Escape left the search open" << failureContext(QStringLiteral("search-escape"));
        clearSearch();
    }
    WAIT_FOR(paintedRow(rowsInView(), QStringLiteral("Anna Petrova")), 10s, "the whole list after the search");
}

TEST_F(Journey, MutesAndArchivesInTheList) {
    needHome();
    // Mute through the row's selection: the row goes quiet.
    WAIT_FOR(paintedRow(rowsInView(), QStringLiteral("Vantor News")), 30s, "the channel's row");
    const auto row = paintedRow(rowsInView(), QStringLiteral("Vantor News"));
    tapRow(rowsInView(), *row, Qt::RightButton);
    WAIT_FOR(shown(QStringLiteral("selection-bar")), 10s, "the selection bar");
    ASSERT_TRUE(runSelectionCommand(QStringLiteral("menu-mute"), english().text("selectionMute")))
        << failureContext(QStringLiteral("selection"));
    // For how long: for ever.
    WAIT_FOR(shown(QStringLiteral("mute-sheet-forever")), 10s, "the mute sheet");
    click(shown(QStringLiteral("mute-sheet-forever")));
    // The desktop row shows it in its counter's colour alone: quiet, no longer loud.
    EXPECT_TRUE(until([] {
        const auto r = paintedRow(rowsInView(), QStringLiteral("Vantor News"));
        return r && r->muted && !r->loud;
    }, 10s)) << "the row is not muted\n" << describe(paintedRows(rowsInView())).toStdString();

    // Archive: the row leaves All, the archive row shows.
    const auto again = paintedRow(rowsInView(), QStringLiteral("Vantor News"));
    tapRow(rowsInView(), *again, Qt::RightButton);
    WAIT_FOR(shown(QStringLiteral("selection-bar")), 10s, "the selection bar");
    ASSERT_TRUE(runSelectionCommand(QStringLiteral("menu-archive"), english().text("selectionArchive")))
        << failureContext(QStringLiteral("selection"));
    WAIT_FOR(!paintedRow(rowsInView(), QStringLiteral("Vantor News")) && shown(QStringLiteral("archive-row")), 15s,
             "the chat in the archive");
}

// The one-column window: the chat alone, a way back to the list (its back
// button, Escape), and both columns again when it widens.
TEST_F(Journey, NarrowsTheWindowAndComesBack) {
    needHome();
    QWidget* window = walk->app->window();
    const QSize wide = window->size();
    // The window gets its width back whatever happens, for the steps after.
    struct Restore {
        QPointer<QWidget> window;
        QSize size;
        ~Restore() {
            if (window) window->resize(size);
        }
    } restore{window, wide};
    ASSERT_TRUE(openChat(QStringLiteral("Boris Ivanov")));
    window->resize(560, wide.height());
    WAIT_FOR(messageList() && !listScreen(), 10s, "only the chat in a narrow window");
    WAIT_FOR(shown(QStringLiteral("chat-back")), 10s, "the way back");
    click(shown(QStringLiteral("chat-back")));
    WAIT_FOR(listScreen() && !messageList(), 10s, "the list after the back button");
    ASSERT_TRUE(openChat(QStringLiteral("Boris Ivanov")));
    WAIT_FOR(messageList() && !listScreen(), 10s, "the chat alone again");
    QWidget* field = shown(QStringLiteral("message-field"));
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(field, Qt::Key_Escape);
    WAIT_FOR(listScreen() && !messageList(), 10s, "the list after Escape");
    window->resize(wide);
    WAIT_FOR(listScreen() && shown(QStringLiteral("chat-pane")), 10s, "both columns in the wide window");
}

// A Telegram account connected from the settings through its login pages
// (the demo's bridge takes any number, the code 12345 and the password
// "demo") brings its chats, which the bridge's bot makes: they show on a tab
// of the new account and open like any chat.
namespace {

// The stories row of the Telegram tab, as it shows now.
StoriesRow* storiesRowInView() {
    auto* screen = listScreen();
    if (!screen) return nullptr;
    for (auto* row : screen->findChildren<StoriesRow*>(QStringLiteral("stories-row")))
        if (row->isVisible()) return row;
    return nullptr;
}

QPointer<StoryViewer> storyViewerShown() { return shownAs<StoryViewer>(QStringLiteral("story-viewer")); }

// The reply field of the viewer's current page, if it shows one.
QPlainTextEdit* storyReplyInput(StoryViewer* viewer) {
    if (!viewer || !viewer->currentPage()) return nullptr;
    for (auto* input : viewer->currentPage()->findChildren<QPlainTextEdit*>(QStringLiteral("story-reply-input")))
        if (input->isVisible()) return input;
    return nullptr;
}

bool hasTabTitled(const QString& title) {
    auto* screen = listScreen();
    if (!screen || !screen->filterTabs()) return false;
    const auto& tabs = screen->filterTabs()->tabs();
    return std::any_of(tabs.begin(), tabs.end(), [&](const chatlist::FolderTab& t) { return t.title == title; });
}

} // namespace

// Mikhail's story from the Telegram tab's stories row: the viewer plays it;
// writing a reply holds it, Enter sends the reply and the story runs on
// from where it stood, a snack tells of it, and Escape closes the viewer.
// Sent once more, the snack's "View in chat" opens the chat with Mikhail,
// where the bridge put the reply under the story it answers.

TEST_F(Journey, WatchesMikhailsStoryAndRepliesToIt) {
    needHome();
    WAIT_FOR(hasTabTitled(QStringLiteral("Telegram")), 30s, "the Telegram tab");
    ASSERT_TRUE(tapTabTitled(QStringLiteral("Telegram"))) << failureContext(QStringLiteral("telegram-tab-for-stories"));
    const QString mikhail = QStringLiteral("story-cell-700000001");
    WAIT_FOR(storiesRowInView() && !storiesRowInView()->partRect(mikhail).isEmpty(), 20s, "Mikhail in the stories row");
    clickAt(storiesRowInView(), storiesRowInView()->partRect(mikhail).center());
    WAIT_FOR(storyViewerShown(), 10s, "the story viewer");
    QPointer<StoryViewer> viewer = storyViewerShown();
    auto page = [&]() -> StoryPage* { return viewer ? viewer->currentPage() : nullptr; };
    WAIT_FOR(page() && page()->peerId() == 700000001 && page()->phase() == StoryPage::Phase::ready && page()->running(),
             20s, "Mikhail's story playing");

    // A click on the field: the story stands still while the user writes.
    WAIT_FOR(storyReplyInput(viewer), 10s, "the reply field");
    QPlainTextEdit* input = storyReplyInput(viewer);
    clickAt(input->viewport(), input->viewport()->rect().center());
    WAIT_FOR(page() && page()->holding() && !page()->running(), 5s, "the story held while writing");
    QTest::keyClicks(input, QStringLiteral("Nice view!"));
    ASSERT_TRUE(viewer && page()) << failureContext(QStringLiteral("story-gone-while-writing"));
    const std::int64_t story = page()->story()->id;
    const double progress = page()->progress();
    EXPECT_EQ(page()->peerId(), 700000001);

    QTest::keyClick(input, Qt::Key_Return);
    WAIT_FOR(SnackHost::of(listScreen())->currentKey() == QStringLiteral("story-sent"), 20s, "the reply's snack");
    EXPECT_EQ(SnackHost::of(listScreen())->current(), english().text("storyMessageSent"));
    // It stands over the story's foot, not over the chat list behind the viewer.
    if (viewer && page()) {
        const QRect snack = SnackHost::of(listScreen())->geometry();
        const QRectF frame = page()->box().rect.translated(page()->mapTo(page()->window(), QPoint(0, 0)));
        EXPECT_GE(snack.left(), frame.left());
        EXPECT_LE(snack.right(), frame.right());
        EXPECT_LE(snack.bottom(), frame.bottom());
    }
    // The story goes on where it stood, on the same peer.
    ASSERT_TRUE(viewer && page()) << failureContext(QStringLiteral("story-viewer-gone-after-reply"));
    EXPECT_EQ(page()->peerId(), 700000001);
    EXPECT_FALSE(page()->holding());
    if (page()->story() && page()->story()->id == story) {
        EXPECT_GE(page()->progress(), progress);
    }

    // The keys are the viewer's again: Escape closes it.
    QWidget* keys = QApplication::focusWidget();
    EXPECT_EQ(keys, viewer.data()) << "the keys went to " << (keys ? keys->objectName().toStdString() : std::string("nobody"));
    QTest::keyClick(keys ? keys : viewer.data(), Qt::Key_Escape);
    WAIT_FOR(!viewer, 10s, "the viewer closed");

    // Again, and this time into the chat: the snack offers it, as Mikhail has
    // a chat. The first reply's snack, which waits for its action, goes first.
    if (SnackHost::of(listScreen())->currentKey() == QStringLiteral("story-sent")) SnackHost::of(listScreen())->next();
    WAIT_FOR(SnackHost::of(listScreen())->currentKey() != QStringLiteral("story-sent"), 10s, "the first snack gone");
    WAIT_FOR(storiesRowInView() && !storiesRowInView()->partRect(mikhail).isEmpty(), 20s, "the stories row again");
    clickAt(storiesRowInView(), storiesRowInView()->partRect(mikhail).center());
    WAIT_FOR(storyViewerShown(), 10s, "the story viewer again");
    viewer = storyViewerShown();
    WAIT_FOR(page() && page()->peerId() == 700000001 && storyReplyInput(viewer), 20s, "Mikhail's story with its field");
    input = storyReplyInput(viewer);
    clickAt(input->viewport(), input->viewport()->rect().center());
    QTest::keyClicks(input, QStringLiteral("See you on the trail"));
    QTest::keyClick(input, Qt::Key_Return);
    WAIT_FOR(SnackHost::of(listScreen())->currentKey() == QStringLiteral("story-sent") &&
                 SnackHost::of(listScreen())->currentAction() == english().text("storyViewInChat"),
             20s, "the reply's snack with View in chat");
    auto* viewInChat = SnackHost::of(listScreen())->findChild<QPushButton*>(QStringLiteral("snack-action"));
    ASSERT_NE(viewInChat, nullptr) << failureContext(QStringLiteral("story-view-in-chat"));
    click(viewInChat);
    WAIT_FOR(!viewer && messageList() && textOf(shown(QStringLiteral("chat-title"))) == QStringLiteral("Mikhail Orlov"),
             20s, "the chat with Mikhail instead of the viewer");
    WAIT_FOR(bubbleWith(QStringLiteral("See you on the trail"), true) && bubbleWith(QStringLiteral("Nice view!"), true),
             20s, "both replies in Mikhail's chat");
    savePictures(QStringLiteral("story-reply-in-chat"));
    QWidget* field = shown(QStringLiteral("message-field"));
    if (field) {
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, Qt::Key_Escape);
    }
    ASSERT_TRUE(tapTab(listScreen()->filterTabs(), chatlist::kAllTab));
    WAIT_FOR(listScreen()->filterTabs()->selected() == chatlist::kAllTab, 10s, "All again");
}

// A story posted from My stories: the picture is picked in the file dialog,
// the composer and the audience sheet pass it on, and once uploaded it is
// the own cell's second story in the Telegram tab's row. It runs while the
// seeded Telegram account is the only one: a story posted without an
// account goes to the bridge's default login.
TEST_F(Journey, PostsAStoryAndSeesItInTheRow) {
    needHome();
    ASSERT_NE(shown(QStringLiteral("desktop-menu")), nullptr) << failureContext(QStringLiteral("menu-for-stories"));
    click(shown(QStringLiteral("desktop-menu")));
    WAIT_FOR(shown(QStringLiteral("main-menu")), 10s, "the main menu");
    if (!until([] { return shown(QStringLiteral("menu-settings")) != nullptr; }, 2s)) {
        QTest::keyClick(shown(QStringLiteral("main-menu")), Qt::Key_Escape);
        until([] { return !shown(QStringLiteral("main-menu")); }, 5s);
        GTEST_SKIP() << "no settings in the main menu of this build";
    }
    click(shown(QStringLiteral("menu-settings")));
    WAIT_FOR(shown(QStringLiteral("settings-telegram")), 20s, "the Telegram row of the settings");
    click(shown(QStringLiteral("settings-telegram")));
    WAIT_FOR(shown(QStringLiteral("telegram-my-stories")), 20s, "My stories on the Telegram page");
    click(shown(QStringLiteral("telegram-my-stories")));
    WAIT_FOR(shown(QStringLiteral("own-stories-add")), 20s, "My stories with its add button");
    ASSERT_TRUE(answerFileDialog([] { click(shown(QStringLiteral("own-stories-add"))); }, {walk->picture}))
        << failureContext(QStringLiteral("story-file-dialog"));
    WAIT_FOR(shown(QStringLiteral("story-composer-next")) && shown(QStringLiteral("story-composer-next"))->isEnabled(), 20s,
             "the story composer ready");
    click(shown(QStringLiteral("story-composer-next")));
    WAIT_FOR(shown(QStringLiteral("story-privacy-done")), 10s, "the audience sheet");
    click(shown(QStringLiteral("story-privacy-done")));
    WAIT_FOR(!shown(QStringLiteral("story-composer")), 10s, "the composer closed");

    // Back from My stories and the settings to the list.
    for (int back = 0; back < 6 && (shown(QStringLiteral("own-stories-screen")) || !homeShown()); ++back) {
        if (QWidget* button = shown(QStringLiteral("page-back"))) click(button);
        else if (QWidget* top = QApplication::focusWidget()) QTest::keyClick(top, Qt::Key_Escape);
        settle();
        until([] { return !shown(QStringLiteral("own-stories-screen")) && homeShown(); }, 2s);
    }
    needHome();
    WAIT_FOR(hasTabTitled(QStringLiteral("Telegram")), 30s, "the Telegram tab after posting");
    ASSERT_TRUE(tapTabTitled(QStringLiteral("Telegram"))) << failureContext(QStringLiteral("telegram-tab-after-posting"));
    // The own cell opens the own stories: the posted one has come back after the fixture's.
    auto ownStories = [&]() -> int {
        StoriesRow* row = storiesRowInView();
        if (!row || row->partRect(QStringLiteral("own-story-ring")).isEmpty()) return 0;
        clickAt(row, row->partRect(QStringLiteral("own-story-cell")).center());
        if (!until([] { return storyViewerShown() && storyViewerShown()->currentPage(); }, 5s)) return 0;
        QPointer<StoryViewer> viewer = storyViewerShown();
        const int count = int(viewer->currentPage()->shownPeer().stories.size());
        QTest::keyClick(viewer.data(), Qt::Key_Escape);
        until([&] { return !viewer; }, 5s);
        return count;
    };
    WAIT_FOR(ownStories() >= 2, 40s, "the posted story among the own stories");
    ASSERT_TRUE(tapTab(listScreen()->filterTabs(), chatlist::kAllTab));
    WAIT_FOR(listScreen()->filterTabs()->selected() == chatlist::kAllTab, 10s, "All again");
}

TEST_F(Journey, ConnectsATelegramAccountAndOpensOneOfItsNewChats) {
    needHome();
    std::set<QString> tabsBefore;
    for (const chatlist::FolderTab& t : listScreen()->filterTabs()->tabs()) tabsBefore.insert(t.id);

    ASSERT_NE(shown(QStringLiteral("desktop-menu")), nullptr) << failureContext(QStringLiteral("menu"));
    click(shown(QStringLiteral("desktop-menu")));
    WAIT_FOR(shown(QStringLiteral("main-menu")), 10s, "the main menu");
    // A build without the account pages has no way to them from the menu.
    if (!until([] { return shown(QStringLiteral("menu-settings")) != nullptr; }, 2s)) {
        QTest::keyClick(shown(QStringLiteral("main-menu")), Qt::Key_Escape);
        until([] { return !shown(QStringLiteral("main-menu")); }, 5s);
        GTEST_SKIP() << "no settings in the main menu of this build";
    }
    click(shown(QStringLiteral("menu-settings")));
    WAIT_FOR(shown(QStringLiteral("settings-telegram")), 20s, "the Telegram row of the settings");
    click(shown(QStringLiteral("settings-telegram")));
    // The seeded account is connected: a second one is added beside it.
    WAIT_FOR(shown(QStringLiteral("telegram-add-account")), 20s, "the Telegram page with its account");
    click(shown(QStringLiteral("telegram-add-account")));

    WAIT_FOR(shown(QStringLiteral("telegram-phone")), 20s, "the phone page");
    auto* country = shownAs<QLineEdit>(QStringLiteral("telegram-code"));
    auto* number = shownAs<QLineEdit>(QStringLiteral("telegram-phone"));
    ASSERT_TRUE(country && number) << failureContext(QStringLiteral("phone-fields"));
    country->clear();
    typeInto(country, QStringLiteral("1"));
    number->clear();
    typeInto(number, QStringLiteral("2015550123"));
    WAIT_FOR(shown(QStringLiteral("telegram-login-next")) && shown(QStringLiteral("telegram-login-next"))->isEnabled(),
             10s, "the phone page's next button");
    click(shown(QStringLiteral("telegram-login-next")));

    WAIT_FOR(shown(QStringLiteral("telegram-code-input")), 20s, "the code page");
    typeInto(shown(QStringLiteral("telegram-code-input")), QStringLiteral("12345"));
    // A full code goes by itself; the next button takes it otherwise.
    until([] { return shown(QStringLiteral("telegram-password")) != nullptr; }, 3s);
    if (!shown(QStringLiteral("telegram-password")) && shown(QStringLiteral("telegram-login-next")))
        click(shown(QStringLiteral("telegram-login-next")));
    WAIT_FOR(shown(QStringLiteral("telegram-password")), 20s, "the password page");
    typeInto(shown(QStringLiteral("telegram-password")), QStringLiteral("demo"));
    WAIT_FOR(shown(QStringLiteral("telegram-login-next")) && shown(QStringLiteral("telegram-login-next"))->isEnabled(),
             10s, "the password page's next button");
    click(shown(QStringLiteral("telegram-login-next")));
    WAIT_FOR(!shown(QStringLiteral("telegram-login")), 30s, "the login pages closing once connected");
    EXPECT_EQ(shown(QStringLiteral("telegram-login-error")), nullptr)
        << textOf(shown(QStringLiteral("telegram-login-error"))).toStdString();

    // Back to the list where the pages cover it: their back button, or Escape.
    for (int back = 0; back < 5 && !(listScreen() && rowsInView()); ++back) {
        if (QWidget* button = shown(QStringLiteral("page-back"))) {
            click(button);
        } else {
            QWidget* window = walk->app->window();
            QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Escape);
        }
        until([] { return listScreen() && rowsInView(); }, 2s);
    }
    WAIT_FOR(listScreen() && rowsInView(), 10s, "the chat list after the account pages");
    // The new account's tab, with the chats its bot made.
    const QString newChat = QStringLiteral("Mikhail Orlov");
    bool found = false;
    const bool arrived = until([&] {
        auto* screen = listScreen();
        if (!screen || !screen->filterTabs()) return false;
        for (const chatlist::FolderTab& t : screen->filterTabs()->tabs()) {
            if (tabsBefore.count(t.id)) continue;
            if (screen->filterTabs()->selected() != t.id) tapTab(screen->filterTabs(), t.id);
            if (paintedRow(rowsInView(), newChat)) return found = true;
        }
        return false;
    }, 60s);
    ASSERT_TRUE(arrived && found) << failureContext(QStringLiteral("new-account-tab"));
    ASSERT_TRUE(openChat(newChat)) << failureContext(QStringLiteral("open-new-chat"));
    WAIT_FOR(bubbleWith(QStringLiteral("Call me when you are free")).has_value(), 20s, "the new chat's messages");
    const auto row = paintedRow(rowsInView(), newChat);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->network, ChatNetwork::telegram);
    walk->telegramAdded = true;
}

// The message menu's strip and its grid: a reaction from the grid lands on
// the bubble and leads the strip the next time, where a second press takes it
// back.
TEST_F(Journey, ReactsFromTheGridAndTakesItBackFromTheStrip) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Boris Ivanov")));
    const QString text = QStringLiteral("Are we still on for Saturday?");
    WAIT_FOR(bubbleWith(text), 20s, "Boris's message");
    const QString fire = QStringLiteral("\U0001F525");
    const auto openMenu = [&]() -> MessageMenu* {
        openBubbleMenu(messageList(), *bubbleWith(text));
        MessageMenu* menu = nullptr;
        until([&] { return (menu = openMessageMenu()) != nullptr; }, 5s);
        return menu;
    };
    MessageMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr) << "no message menu" << failureContext(QStringLiteral("message-menu"));
    ASSERT_TRUE(clickMenuPart(menu, QStringLiteral("reactions-more"))) << failureContext(QStringLiteral("reaction-strip"));
    ASSERT_EQ(menu->showing(), MenuShowing::reactions);
    ASSERT_TRUE(clickMenuPart(menu, QStringLiteral("reaction-") + fire)) << failureContext(QStringLiteral("reactions-all"));
    WAIT_FOR(bubbleWith(text) && bubbleWith(text)->parts.count(QStringLiteral("reaction-") + fire), 15s,
             "the grid's reaction on the bubble");
    // The bubble shows the reaction while it is still on its way, and a press
    // meanwhile leaves it to the send; the local server has it well within this.
    until([] { return false; }, 2s);

    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->partRect(QStringLiteral("quick-reaction-") + fire)) << "the reaction used does not lead the strip";
    ASSERT_TRUE(clickMenuPart(menu, QStringLiteral("quick-reaction-") + fire));
    WAIT_FOR(bubbleWith(text) && !bubbleWith(text)->parts.count(QStringLiteral("reaction-") + fire), 15s,
             "the reaction taken back");
}

// Forwarding several messages with a comment to two chats through the
// forward box: two messages chosen, a chat chosen from its row's menu and
// another by a click, the comment written, Send.
TEST_F(Journey, ForwardsSeveralMessagesWithACommentToTwoChats) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Anna Petrova"))) << failureContext(QStringLiteral("open-anna"));
    // The two newest delivered texts in view (the steps before wrote here).
    auto deliveredTexts = [] {
        std::vector<PaintedBubble> texts;
        for (const PaintedBubble& b : paintedBubbles(messageList()))
            if (b.kind == MessageKind::text && !b.text.isEmpty() &&
                (b.status == MessageStatus::sent || b.status == MessageStatus::read))
                texts.push_back(b);
        return texts;
    };
    WAIT_FOR(deliveredTexts().size() >= 2, 20s, "two delivered messages in the chat");
    const std::vector<PaintedBubble> texts = deliveredTexts();
    ASSERT_GE(texts.size(), 2u) << describe(paintedBubbles(messageList())).toStdString();
    const PaintedBubble first = texts[texts.size() - 2];
    const PaintedBubble second = texts.back();
    const MenuPick select = pickFromMenu([&] { openBubbleMenu(messageList(), first); },
                                         english().text("msgActionSelect"));
    ASSERT_TRUE(select.picked) << "menu: " << select.items.join(u'|').toStdString();
    WAIT_FOR(shown(QStringLiteral("selection-header")), 10s, "the selection header");
    // While choosing, a click on another message chooses it too.
    {
        const auto rect = messageList()->partRect(second.id, QStringLiteral("bubble"));
        ASSERT_TRUE(rect) << describe(paintedBubbles(messageList())).toStdString();
        clickAt(messageList()->viewport(), rect->center());
    }
    WAIT_FOR(textOf(shown(QStringLiteral("selection-count"))).startsWith(u'2'), 10s, "two chosen messages");
    click(shown(QStringLiteral("selection-forward")));
    WAIT_FOR(shown(QStringLiteral("forward-box")), 10s, "the forward box");
    auto* list = shownAs<QListWidget>(QStringLiteral("forward-list"));
    ASSERT_NE(list, nullptr) << failureContext(QStringLiteral("forward-box"));
    auto rowOf = [list](const QString& title) -> QListWidgetItem* {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().contains(title)) return list->item(i);
        return nullptr;
    };
    QListWidgetItem* trip = nullptr;
    WAIT_FOR((trip = rowOf(QStringLiteral("Weekend trip"))) && rowOf(QStringLiteral("Boris Ivanov")), 10s,
             "the targets in the forward box");
    // The row's menu chooses the first chat, as a secondary click brings it.
    list->scrollToItem(trip);
    const MenuPick choose = pickFromMenu(
        [&] {
            const QPoint at = list->visualItemRect(trip).center();
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &menu);
        },
        english().text("forwardBoxSelect"));
    ASSERT_TRUE(choose.picked) << "menu: " << choose.items.join(u'|').toStdString();
    WAIT_FOR(shown(QStringLiteral("forward-comment")), 10s, "the comment field once a chat is chosen");
    QListWidgetItem* boris = rowOf(QStringLiteral("Boris Ivanov"));
    ASSERT_NE(boris, nullptr);
    list->scrollToItem(boris);
    clickAt(list->viewport(), list->visualItemRect(boris).center());
    const QString comment = QStringLiteral("Both of these, for you");
    typeInto(shown(QStringLiteral("forward-comment")), comment);
    click(shown(QStringLiteral("forward-send-button")));
    WAIT_FOR(!shown(QStringLiteral("forward-box")), 10s, "the box closed by Send");
    EXPECT_FALSE(shown(QStringLiteral("selection-header"))) << "the selection ended with the forward";
    for (const QString& chat : {QStringLiteral("Weekend trip"), QStringLiteral("Boris Ivanov")}) {
        ASSERT_TRUE(openChat(chat)) << failureContext(QStringLiteral("open-target"));
        WAIT_FOR(bubbleWith(comment, true), 20s, "the comment in the chat");
        WAIT_FOR(bubbleWith(first.text, true) && bubbleWith(first.text, true)->parts.count(QStringLiteral("forward")) &&
                     bubbleWith(second.text, true) &&
                     bubbleWith(second.text, true)->parts.count(QStringLiteral("forward")),
                 20s, "both forwarded messages");
    }
}

// One message from the message menu to two chats with a comment: the box
// has the chat list's folder tabs, Ctrl+click chooses each chat (check mark,
// chip and comment field), Send forwards to both at once.
TEST_F(Journey, ForwardsOneMessageWithACommentToTwoChats) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Boris Ivanov")));
    const QString text = QStringLiteral("Yes, 10 am at the station");
    WAIT_FOR(bubbleWith(text, true), 20s, "the answer to Boris");
    const MenuPick forward = pickFromMenu([&] { openBubbleMenu(messageList(), *bubbleWith(text, true)); },
                                          english().text("msgActionForward"));
    ASSERT_TRUE(forward.picked) << "menu: " << forward.items.join(u'|').toStdString();
    WAIT_FOR(shown(QStringLiteral("forward-box")), 10s, "the forward box");
    // Held weakly: a click that forwarded at once would have closed it.
    const QPointer<ForwardBox> box = dynamic_cast<ForwardBox*>(shown(QStringLiteral("forward-box")));
    ASSERT_TRUE(box);
    // The folder tabs the chat list shows stand over the box's list too.
    WAIT_FOR(shown(QStringLiteral("forward-tabs")), 10s, "the folder tabs in the forward box");
    auto* tabs = shownAs<ForwardBoxTabs>(QStringLiteral("forward-tabs"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_GE(tabs->tabCount(), 2);
    auto* list = shownAs<QListWidget>(QStringLiteral("forward-list"));
    ASSERT_NE(list, nullptr) << failureContext(QStringLiteral("forward-box"));
    auto rowOf = [list](const QString& title) -> QListWidgetItem* {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == title) return list->item(i);
        return nullptr;
    };
    const QString saved = english().text("chatSavedMessages");
    const QStringList targets{QStringLiteral("Anna Petrova"), saved};
    WAIT_FOR(rowOf(targets[0]) && rowOf(targets[1]), 10s, "the targets in the forward box");
    std::size_t chosen = 0;
    for (const QString& title : targets) {
        QListWidgetItem* row = rowOf(title);
        ASSERT_NE(row, nullptr) << title.toStdString();
        list->scrollToItem(row);
        clickAt(list->viewport(), list->visualItemRect(row).center(), Qt::LeftButton, Qt::ControlModifier);
        ++chosen;
        WAIT_FOR(box && box->picking().chosen.size() == chosen && box->chips().size() == chosen, 10s,
                 "the chat chosen, the box still open");
    }
    WAIT_FOR(shown(QStringLiteral("forward-comment")) && shown(QStringLiteral("forward-send-button")), 10s,
             "the comment field and Send");
    const QString comment = QStringLiteral("The meeting point");
    typeInto(shown(QStringLiteral("forward-comment")), comment);
    click(shown(QStringLiteral("forward-send-button")));
    WAIT_FOR(!shown(QStringLiteral("forward-box")), 10s, "the box closed by Send");
    for (const QString& chat : targets) {
        ASSERT_TRUE(openChat(chat)) << failureContext(QStringLiteral("open-target"));
        WAIT_FOR(bubbleWith(comment, true), 20s, "the comment in the chat");
        WAIT_FOR(bubbleWith(text, true) && bubbleWith(text, true)->parts.count(QStringLiteral("forward")), 20s,
                 "the forwarded message");
    }
}

// The close button quits when there is no tray to go to.
// The search inside a chat: the header's search, a word typed, the found
// message counted and shown in the chat, Escape back to the chat.
TEST_F(Journey, SearchesInAChat) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Boris Ivanov")));
    const QString text = QStringLiteral("Are we still on for Saturday?");
    WAIT_FOR(bubbleWith(text), 20s, "Boris's message");
    // The chat header's search (the list's search pill bears the same name).
    const auto headerSearch = []() -> QWidget* {
        QWidget* bar = shown(QStringLiteral("chat-header-bar"));
        QWidget* button = bar ? bar->findChild<QWidget*>(QStringLiteral("chat-search")) : nullptr;
        return button && button->isVisible() ? button : nullptr;
    };
    WAIT_FOR(headerSearch(), 10s, "the header's search");
    click(headerSearch());
    WAIT_FOR(shown(QStringLiteral("chat-search-field")), 10s, "the search field");
    QWidget* field = shown(QStringLiteral("chat-search-field"));
    typeInto(field, QStringLiteral("Saturday"));
    WAIT_FOR(textOf(shown(QStringLiteral("chat-search-count"))).startsWith(QStringLiteral("1 of ")), 20s,
             "the search's counter");
    WAIT_FOR(bubbleWith(text), 10s, "the found message in the chat");
    QTest::keyClick(field, Qt::Key_Escape);
    WAIT_FOR(!shown(QStringLiteral("chat-search-bar")) && shown(QStringLiteral("message-input")), 10s,
             "the chat after the search");
}

// The emoji button opens the desktop's emoji tabs (the third column where
// the screen has room, else the pop-up); an emoji clicked there stands in
// the field at the caret and goes out with the text.
TEST_F(Journey, InsertsAnEmojiFromThePanelAndSendsIt) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Boris Ivanov")));
    WAIT_FOR(shown(QStringLiteral("message-emoji")), 10s, "the emoji button");
    QTextEdit* field = composerField();
    ASSERT_NE(field, nullptr);
    typeInto(field, QStringLiteral("Emoji from the panel "));
    click(shown(QStringLiteral("message-emoji")));
    WAIT_FOR(shownAs<panels::DesktopEmojiList>(QStringLiteral("desktop-emoji-list")), 10s, "the emoji tabs");
    auto* list = shownAs<panels::DesktopEmojiList>(QStringLiteral("desktop-emoji-list"));
    ASSERT_NE(list, nullptr);
    WAIT_FOR(list->loaded(), 20s, "the catalog in the list");
    const QString smile = QString::fromUtf8("😀");
    const auto indexOf = [list](const QString& key) {
        for (int i = 0; i < int(list->grid()->items().size()); ++i)
            if (list->grid()->itemKey(i) == key) return i;
        return -1;
    };
    const int cell = indexOf(QStringLiteral("emoji-") + smile);
    ASSERT_GE(cell, 0);
    list->grid()->jumpTo(list->grid()->itemRect(cell).top() + list->grid()->offset() - 60);
    const QPoint at = list->grid()->itemRect(indexOf(QStringLiteral("emoji-") + smile)).center().toPoint();
    QTest::mousePress(list->grid()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->grid()->viewport(), Qt::LeftButton, {}, at);
    const QString text = QStringLiteral("Emoji from the panel ") + smile;
    WAIT_FOR(composerField()->toPlainText() == text, 10s, "the emoji in the field");
    // Enter sends; sending closes a pop-up, and the button takes a third
    // column away again.
    QTest::keyClick(composerField(), Qt::Key_Return);
    WAIT_FOR(bubbleWith(text, true), 10s, "the sent bubble with the emoji");
    WAIT_FOR(bubbleWith(text, true)->status != MessageStatus::sending, 20s, "the message sent");
    if (shownAs<panels::DesktopEmojiList>(QStringLiteral("desktop-emoji-list"))) click(shown(QStringLiteral("message-emoji")));
    WAIT_FOR(!shownAs<panels::DesktopEmojiList>(QStringLiteral("desktop-emoji-list")), 10s, "the emoji tabs closed");
}

// Chat Settings from the main menu: a larger text size and the other theme
// reach the chat's rows and the whole window at once; both go back after.
TEST_F(Journey, SwitchesTheThemeAndTheTextSizeFromSettings) {
    needHome();
    const QString boris = q("Boris Ivanov");
    const QString line = q("Yes, 10 am at the station");
    auto textHeight = [&line]() -> double {
        MessageListView* list = messageList();
        if (!list) return 0;
        list->contentHeight();
        for (std::size_t i = 0; i < list->rowCount(); ++i)
            if (const bubble::MessageRow* row = list->messageRowAt(i); row && row->message().text == line)
                return row->layout().rect(QStringLiteral("text")).height();
        return 0;
    };
    auto openSettingsPage = [] {
        click(shown(QStringLiteral("desktop-menu")));
        if (!until([] { return shown(QStringLiteral("menu-settings")) != nullptr; }, 10s)) return false;
        click(shown(QStringLiteral("menu-settings")));
        if (!until([] { return shown(QStringLiteral("settings-appearance")) != nullptr; }, 20s)) return false;
        click(shown(QStringLiteral("settings-appearance")));
        return until([] { return shown(QStringLiteral("text-size")) != nullptr; }, 20s);
    };
    auto choose = [](int size, const char* theme) {
        auto* slider = shownAs<QSlider>(QStringLiteral("text-size"));
        if (!slider) return false;
        slider->setFocus();
        while (slider->value() != size) QTest::keyClick(slider, slider->value() < size ? Qt::Key_Right : Qt::Key_Left);
        QWidget* tile = shown(QString::fromLatin1(theme));
        if (!tile) return false;
        click(tile);
        return true;
    };
    ASSERT_TRUE(openChat(boris)) << failureContext(QStringLiteral("open"));
    WAIT_FOR(bubbleWith(line).has_value(), 20s, "Boris's messages");
    const double before = textHeight();
    const bool darkBefore = ThemeScope::appTheme().isDark();
    ASSERT_GT(before, 0);

    ASSERT_TRUE(openSettingsPage()) << failureContext(QStringLiteral("chat-settings"));
    ASSERT_TRUE(choose(24, darkBefore ? "theme-light" : "theme-dark")) << failureContext(QStringLiteral("choose"));
    WAIT_FOR(ThemeScope::appTheme().isDark() != darkBefore, 10s, "the other theme");
    ASSERT_TRUE(openChat(boris)) << failureContext(QStringLiteral("open-again"));
    WAIT_FOR(bubbleWith(line).has_value(), 20s, "Boris's messages again");
    WAIT_FOR(textHeight() > before, 10s, "the larger text in the chat");
    EXPECT_NE(ThemeScope::appTheme().isDark(), darkBefore);

    // As it was, for the steps after.
    ASSERT_TRUE(openSettingsPage()) << failureContext(QStringLiteral("chat-settings-back"));
    ASSERT_TRUE(choose(16, darkBefore ? "theme-dark" : "theme-light"));
    WAIT_FOR(ThemeScope::appTheme().isDark() == darkBefore, 10s, "the first theme");
    ASSERT_TRUE(openChat(boris));
    WAIT_FOR(bubbleWith(line).has_value() && textHeight() == before, 20s, "the first text size");
}

// Privacy and Devices from the settings: the blocked count and this device
// as the home server tells them.
TEST_F(Journey, ShowsPrivacyAndDevicesFromSettings) {
    needHome();
    auto openRow = [](const char* row) {
        click(shown(QStringLiteral("desktop-menu")));
        if (!until([] { return shown(QStringLiteral("menu-settings")) != nullptr; }, 10s)) return false;
        click(shown(QStringLiteral("menu-settings")));
        if (!until([row] { return shown(QString::fromLatin1(row)) != nullptr; }, 20s)) return false;
        click(shown(QString::fromLatin1(row)));
        return true;
    };
    ASSERT_TRUE(openRow("settings-privacy")) << failureContext(QStringLiteral("privacy"));
    WAIT_FOR(shownAs<SettingsRow>(QStringLiteral("privacy-blocked")) &&
                 shownAs<SettingsRow>(QStringLiteral("privacy-blocked"))->value().has_value(),
             20s, "the blocked count from the server");
    ASSERT_TRUE(openRow("settings-devices")) << failureContext(QStringLiteral("devices"));
    WAIT_FOR(shown(QStringLiteral("devices-logout-all")) != nullptr, 20s, "the device list from the server");
}

// A chat's info from its header: the page over the chat, its shared media
// holding the picture sent into the group.
TEST_F(Journey, OpensAChatsInfoFromItsHeaderAndSeesItsSharedMedia) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Weekend trip"))) << failureContext(QStringLiteral("open-trip-info"));
    const auto headerInfo = []() -> QWidget* {
        QWidget* bar = shown(QStringLiteral("chat-header-bar"));
        QWidget* button = bar ? bar->findChild<QWidget*>(QStringLiteral("chat-info")) : nullptr;
        return button && button->isVisible() ? button : nullptr;
    };
    WAIT_FOR(headerInfo(), 10s, "the header's info");
    click(headerInfo());
    WAIT_FOR(shown(QStringLiteral("chat-info-screen")), 10s, "the chat's info page");
    WAIT_FOR(shown(QStringLiteral("info-leave")), 20s, "the group view");
    WAIT_FOR(shown(QStringLiteral("shared-tab-media")), 30s, "the shared media's tab");
    auto* content = qobject_cast<SharedContent*>(shown(QStringLiteral("shared-content")));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->kind(), SharedKind::media);
    EXPECT_FALSE(content->keys().empty()) << "the sent picture's tile";
    // The video tiles open the viewer as the chat does: the video plays at
    // once, and the viewer pages through the chat's media.
    for (const MessageKind kind : {MessageKind::video, MessageKind::roundVideo}) {
        SCOPED_TRACE(kind == MessageKind::video ? "the video" : "the round video");
        QString id;
        WAIT_FOR([&] {
            for (const ChatMessagePtr& m : content->items())
                if (m && m->kind == kind) id = m->id;
            return !id.isEmpty();
        }(), 20s, "the video's tile");
        const auto tile = content->rectOf(QStringLiteral("shared-media-") + id);
        ASSERT_TRUE(tile.has_value());
        clickAt(content, tile->center());
        WAIT_FOR(shown(QStringLiteral("image-viewer")), 10s, "the viewer");
        auto seek = [] {
            QWidget* viewer = shown(QStringLiteral("image-viewer"));
            return viewer ? viewer->findChild<QSlider*>(QStringLiteral("video-seek")) : nullptr;
        };
        WAIT_FOR(seek() && seek()->maximum() > 0 && seek()->value() > 0, 15s, "the video playing in the viewer");
        WAIT_FOR(textOf(shown(QStringLiteral("viewer-counter"))).contains(QStringLiteral(" of ")), 15s, "the counter");
        QTest::keyClick(shown(QStringLiteral("image-viewer")), Qt::Key_Escape);
        WAIT_FOR(!shown(QStringLiteral("image-viewer")), 10s, "the viewer closed");
    }
    auto* page = shown(QStringLiteral("chat-info-screen"));
    auto* frame = page ? page->findChild<GroupedScaffold*>() : nullptr;
    ASSERT_NE(frame, nullptr);
    click(frame->backButton());
    WAIT_FOR(!shown(QStringLiteral("chat-info-screen")) && shown(QStringLiteral("message-input")), 10s,
             "the chat again");
}

// Runs open (which waits in the page menu's own loop) and, once the info
// page's menu shows, notes its rows and clicks the one keyed key (none:
// the menu is closed). Gives the rows' keys in order.
namespace {
QStringList pickInfoMenuRow(const std::function<void()>& open, const QString& key) {
    auto rows = std::make_shared<QStringList>();
    const auto end = std::chrono::steady_clock::now() + 10s;
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        auto* menu = qobject_cast<QDialog*>(shown(QStringLiteral("info-menu-popup")));
        if (!menu) {
            if (std::chrono::steady_clock::now() >= end) poll->deleteLater();
            return;
        }
        for (auto* row : menu->findChildren<QPushButton*>())
            if (row->isVisible() && !row->objectName().isEmpty()) *rows << row->objectName();
        if (auto* row = key.isEmpty() ? nullptr : menu->findChild<QPushButton*>(key)) click(row);
        else menu->reject();
        poll->deleteLater();
    });
    poll->start();
    open();
    until([] { return !shown(QStringLiteral("info-menu-popup")); }, 5s);
    return *rows;
}
} // namespace

// A person's full info page from the direct chat's header: the name and
// presence, the directory's username and id, the person menu (whose "Edit
// contact" opens the editor with the shown name), the shared media; and a
// bridged person's page, whose bridge names the person only as a member.
TEST_F(Journey, OpensAPersonsFullInfoPage) {
    needHome();
    const auto headerInfo = []() -> QWidget* {
        QWidget* bar = shown(QStringLiteral("chat-header-bar"));
        QWidget* button = bar ? bar->findChild<QWidget*>(QStringLiteral("chat-info")) : nullptr;
        return button && button->isVisible() ? button : nullptr;
    };
    const auto back = [](const char* page) {
        QWidget* shownPage = shown(QString::fromLatin1(page));
        auto* frame = shownPage ? shownPage->findChild<GroupedScaffold*>() : nullptr;
        if (frame) click(frame->backButton());
    };
    const auto header = []() -> ProfileHeader* {
        QWidget* page = shown(QStringLiteral("chat-info-screen"));
        return page ? page->findChild<ProfileHeader*>(QStringLiteral("profile-header")) : nullptr;
    };
    ASSERT_TRUE(openChat(QStringLiteral("Anna Petrova"))) << failureContext(QStringLiteral("open-anna-info"));
    WAIT_FOR(headerInfo(), 10s, "the header's info");
    click(headerInfo());
    WAIT_FOR(shown(QStringLiteral("profile-action-chat")) && shown(QStringLiteral("profile-action-sound")), 20s,
             "the person's view with Chat and Mute");
    WAIT_FOR(header() && header()->options().title == QStringLiteral("Anna Petrova") && header()->options().subtitle,
             10s, "the person's name and presence");
    WAIT_FOR(shownAs<InfoRow>(QStringLiteral("info-username")), 20s, "the username from the directory");
    EXPECT_EQ(shownAs<InfoRow>(QStringLiteral("info-username"))->valueText(), QStringLiteral("@anna"));
    auto* id = shownAs<InfoRow>(QStringLiteral("info-id"));
    ASSERT_NE(id, nullptr) << failureContext(QStringLiteral("person-id"));
    EXPECT_FALSE(id->valueText().isEmpty());
    WAIT_FOR(shown(QStringLiteral("shared-tab-media")), 30s, "the shared picture's tab");

    WAIT_FOR(shown(QStringLiteral("profile-more")), 10s, "the person menu");
    const QStringList rows =
        pickInfoMenuRow([] { click(shown(QStringLiteral("profile-more"))); }, QStringLiteral("profile-menu-edit"));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("profile-menu-edit"), QStringLiteral("profile-menu-block")}));
    WAIT_FOR(shown(QStringLiteral("edit-contact-screen")), 10s, "the contact editor");
    EXPECT_EQ(textOf(shown(QStringLiteral("contact-first-name"))), QStringLiteral("Anna"));
    EXPECT_EQ(textOf(shown(QStringLiteral("contact-last-name"))), QStringLiteral("Petrova"));
    back("edit-contact-screen");
    WAIT_FOR(!shown(QStringLiteral("edit-contact-screen")) && shown(QStringLiteral("chat-info-screen")), 10s,
             "the info page again");
    back("chat-info-screen");
    WAIT_FOR(!shown(QStringLiteral("chat-info-screen")) && shown(QStringLiteral("message-input")), 10s,
             "the chat again");

    // The Instagram chat's portal names nobody: its person is its member.
    needHome();
    ASSERT_TRUE(tapTabTitled(QStringLiteral("Instagram"))) << failureContext(QStringLiteral("instagram-tab"));
    ASSERT_TRUE(openChat(QStringLiteral("Lena (Instagram)"))) << failureContext(QStringLiteral("open-lena-info"));
    WAIT_FOR(headerInfo(), 10s, "the header's info");
    click(headerInfo());
    WAIT_FOR(shown(QStringLiteral("info-telegram")), 20s, "the network row");
    WAIT_FOR(header() && header()->options().subtitle == english().text("lastSeenRecently"), 10s,
             "a bridged person's last seen");
    WAIT_FOR(shown(QStringLiteral("profile-more")), 10s, "the bridged person's menu");
    EXPECT_EQ(pickInfoMenuRow([] { click(shown(QStringLiteral("profile-more"))); }, QString()),
              QStringList{QStringLiteral("profile-menu-edit")});
    back("chat-info-screen");
    WAIT_FOR(!shown(QStringLiteral("chat-info-screen")) && shown(QStringLiteral("message-input")), 10s,
             "the chat again");
    // Back to All for the steps after.
    ASSERT_TRUE(tapTab(listScreen()->filterTabs(), chatlist::kAllTab));
    WAIT_FOR(listScreen()->filterTabs()->selected() == chatlist::kAllTab, 10s, "All again");
}

// Ctrl+J on the chat list: the contacts in a desktop box over the window,
// the people of the user's direct chats and the server's directory; back
// closes the box.
TEST_F(Journey, OpensTheContactsWithCtrlJ) {
    needHome();
    QWidget* window = walk->app->window();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_J, Qt::ControlModifier);
    WAIT_FOR(shown(QStringLiteral("contacts-screen")), 10s, "the contacts");
    ASSERT_NE(DesktopBox::of(shown(QStringLiteral("contacts-screen"))), nullptr) << "in a box";
    const auto tiles = []() -> contacts::PersonTiles* {
        QWidget* page = shown(QStringLiteral("contacts-screen"));
        return page ? page->findChild<contacts::PersonTiles*>(QStringLiteral("people-rows")) : nullptr;
    };
    WAIT_FOR(tiles() && !tiles()->rows().empty(), 20s, "the people to write to");
    auto* frame = shown(QStringLiteral("contacts-screen"))->findChild<GroupedScaffold*>();
    ASSERT_NE(frame, nullptr);
    click(frame->backButton());
    WAIT_FOR(!shown(QStringLiteral("contacts-screen")), 10s, "the contacts closed");
    WAIT_FOR(!DesktopBox::openOver(window), 5s, "the box closed");
}

// The contacts' search asks the service's directory: "@chloe" finds Chloé
// by her user name, named by her profile.
TEST_F(Journey, SearchesAPersonThroughTheDirectory) {
    needHome();
    QWidget* window = walk->app->window();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_J, Qt::ControlModifier);
    WAIT_FOR(shown(QStringLiteral("contacts-screen")), 10s, "the contacts");
    auto* pill = shownAs<SearchPill>(QStringLiteral("people-search-field"));
    ASSERT_NE(pill, nullptr);
    typeInto(pill->field(), QStringLiteral("@chloe"));
    const auto tiles = []() -> contacts::PersonTiles* {
        QWidget* page = shown(QStringLiteral("contacts-screen"));
        return page ? page->findChild<contacts::PersonTiles*>(QStringLiteral("people-rows")) : nullptr;
    };
    const auto chloe = [&]() -> std::optional<Person> {
        if (!tiles() || tiles()->query() != QStringLiteral("@chloe")) return std::nullopt;
        for (const auto& row : tiles()->rows())
            if (row.person.mxid.startsWith(QStringLiteral("@chloe:"))) return row.person;
        return std::nullopt;
    };
    WAIT_FOR(chloe(), 20s, "Chloé found by her user name");
    EXPECT_EQ(chloe()->name, QStringLiteral("Chloé Martin"));
    EXPECT_EQ(tiles()->rows().size(), 1u) << "the directory's one person";
    auto* frame = shown(QStringLiteral("contacts-screen"))->findChild<GroupedScaffold*>();
    ASSERT_NE(frame, nullptr);
    click(frame->backButton());
    WAIT_FOR(!shown(QStringLiteral("contacts-screen")), 10s, "the contacts closed");
}

// "My Profile" in the main menu: the menu closes and the own profile, with
// the signed-in user's id, opens in the pane; Escape leaves it.
TEST_F(Journey, OpensMyProfileFromTheMainMenu) {
    needHome();
    ASSERT_NE(shown(QStringLiteral("desktop-menu")), nullptr) << failureContext(QStringLiteral("menu"));
    click(shown(QStringLiteral("desktop-menu")));
    WAIT_FOR(shown(QStringLiteral("main-menu")), 10s, "the main menu");
    WAIT_FOR(shown(QStringLiteral("menu-profile")), 5s, "My Profile in the menu");
    click(shown(QStringLiteral("menu-profile")));
    WAIT_FOR(!shown(QStringLiteral("main-menu")), 5s, "the menu closed");
    WAIT_FOR(shown(QStringLiteral("profile")), 20s, "the own profile");
    auto* pane = walk->app->window()->findChild<ChatPaneColumn*>();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isAncestorOf(shown(QStringLiteral("profile")))) << "in the pane";
    QTest::keyClick(shown(QStringLiteral("profile")), Qt::Key_Escape);
    WAIT_FOR(!shown(QStringLiteral("profile")), 10s, "the profile closed");
}

// Clicks the widget with the name once it shows, also inside a pop-up's
// own event loop (a menu that runs exec); the flag says it did.
std::shared_ptr<bool> clickWhenShown(const QString& name, std::chrono::milliseconds deadline = 10s) {
    auto clicked = std::make_shared<bool>(false);
    const auto end = std::chrono::steady_clock::now() + deadline;
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        if (QWidget* w = shown(name)) {
            click(w);
            *clicked = true;
        } else if (std::chrono::steady_clock::now() < end) {
            return;
        }
        poll->deleteLater();
    });
    poll->start();
    return clicked;
}

// The sticker tab of the composer's panel shows the demo's installed packs;
// a sticker picked there is sent and shows in the chat as a sticker.
TEST_F(Journey, SendsAStickerFromThePanel) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Boris Ivanov")));
    WAIT_FOR(shown(QStringLiteral("message-emoji")), 10s, "the emoji button");
    click(shown(QStringLiteral("message-emoji")));
    WAIT_FOR(shown(QStringLiteral("tabbed-tab-stickers")), 10s, "the sticker tab");
    click(shown(QStringLiteral("tabbed-tab-stickers")));
    std::optional<Sticker> picked;
    QRectF cell;
    const auto firstOfPack = [&] {
        auto* grid = shownAs<StickerGrid>(QStringLiteral("sticker-grid"));
        if (!grid) return false;
        for (const StickerGrid::Row& row : grid->rows())
            if (row.kind == StickerGrid::Row::cells && !row.stickers.empty() &&
                row.stickers.front().pack == QLatin1String("HotCherry")) {
                picked = row.stickers.front();
                cell = grid->partRect(row.keyPrefix + picked->id);
                return !cell.isEmpty();
            }
        return false;
    };
    WAIT_FOR(firstOfPack(), 30s, "the installed pack's stickers");
    auto* grid = shownAs<StickerGrid>(QStringLiteral("sticker-grid"));
    ASSERT_NE(grid, nullptr);
    savePictures(QStringLiteral("sticker-panel"));
    const auto before = paintedBubbles(messageList()).size();
    clickAt(grid->viewport(), cell.center());
    const auto sentSticker = [&]() -> std::optional<PaintedBubble> {
        const auto bubbles = paintedBubbles(messageList());
        for (std::size_t i = before; i < bubbles.size(); ++i)
            if (bubbles[i].kind == MessageKind::sticker && bubbles[i].mine) return bubbles[i];
        return std::nullopt;
    };
    WAIT_FOR(sentSticker(), 10s, "the sent sticker in the chat");
    WAIT_FOR(sentSticker()->status != MessageStatus::sending, 20s, "the sticker sent");
    // A pick keeps the pop-up; the button moves it to a third column where
    // the window has room, and takes that away again.
    for (int i = 0; i < 3 && shown(QStringLiteral("tabbed-selector")); ++i) {
        click(shown(QStringLiteral("message-emoji")));
        until([] { return !shown(QStringLiteral("tabbed-selector")); }, 5s);
    }
    WAIT_FOR(!shown(QStringLiteral("tabbed-selector")), 10s, "the panel closed");
    savePictures(QStringLiteral("sticker-sent"));
}

// The GIF tab of the composer's panel shows the demo GIF service's trending
// GIFs; one picked there is sent and shows in the chat as a GIF.
TEST_F(Journey, SendsAGifFromThePanelsGifTab) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Boris Ivanov")));
    WAIT_FOR(shown(QStringLiteral("message-emoji")), 10s, "the emoji button");
    // The tab stands once the chat host's GIF configuration has come, in a
    // panel open by then too.
    if (!shown(QStringLiteral("tabbed-selector"))) click(shown(QStringLiteral("message-emoji")));
    WAIT_FOR(shown(QStringLiteral("tabbed-tab-gif")), 20s, "the GIF tab");
    click(shown(QStringLiteral("tabbed-tab-gif")));
    std::optional<Gif> picked;
    QRectF tile;
    const auto firstTile = [&] {
        auto* page = shownAs<GifPage>(QStringLiteral("tabbed-gifs"));
        if (!page || page->shownGifs().empty()) return false;
        picked = page->shownGifs().front();
        tile = page->tileRect(QStringLiteral("gif-") + picked->id);
        return !tile.isEmpty() && page->viewport()->rect().contains(tile.center().toPoint());
    };
    WAIT_FOR(firstTile(), 30s, "the trending GIFs");
    auto* page = shownAs<GifPage>(QStringLiteral("tabbed-gifs"));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->error().has_value());
    settle();
    savePictures(QStringLiteral("gif-panel"));
    const auto before = paintedBubbles(messageList()).size();
    clickAt(page->viewport(), tile.center());
    const auto sentGif = [&]() -> std::optional<PaintedBubble> {
        const auto bubbles = paintedBubbles(messageList());
        for (std::size_t i = before; i < bubbles.size(); ++i)
            if (bubbles[i].kind == MessageKind::gif && bubbles[i].mine) return bubbles[i];
        return std::nullopt;
    };
    WAIT_FOR(sentGif(), 10s, "the sent GIF in the chat");
    WAIT_FOR(sentGif()->status != MessageStatus::sending, 20s, "the GIF sent");
    for (int i = 0; i < 3 && shown(QStringLiteral("tabbed-selector")); ++i) {
        click(shown(QStringLiteral("message-emoji")));
        until([] { return !shown(QStringLiteral("tabbed-selector")); }, 5s);
    }
    WAIT_FOR(!shown(QStringLiteral("tabbed-selector")), 10s, "the panel closed");
    savePictures(QStringLiteral("gif-sent"));
}

// The seeded Telegram forum opens from the Telegram tab on its topics; the
// topic menu renames one and closes and reopens another, and "Create topic"
// makes one that opens.
TEST_F(Journey, OpensTheTelegramForumAndMakesATopic) {
    needHome();
    const auto telegramTab = [] {
        auto* screen = listScreen();
        if (!screen || !screen->filterTabs()) return false;
        const auto& tabs = screen->filterTabs()->tabs();
        return std::any_of(tabs.begin(), tabs.end(), [](const chatlist::FolderTab& t) { return t.title == QLatin1String("Telegram"); });
    };
    WAIT_FOR(telegramTab(), 20s, "the Telegram tab");
    ASSERT_TRUE(tapTabTitled(QStringLiteral("Telegram")));
    WAIT_FOR(paintedRow(rowsInView(), QStringLiteral("Hiking Club")), 20s, "the forum's row");
    tapRow(rowsInView(), *paintedRow(rowsInView(), QStringLiteral("Hiking Club")));
    const auto topics = [] { return shownAs<chatlist::ChatRowsView>(QStringLiteral("forum-topics")); };
    WAIT_FOR(topics() && paintedRow(topics(), QStringLiteral("General")) &&
                 paintedRow(topics(), QStringLiteral("Trail reports")),
             20s, "the forum's topics");
    WAIT_FOR(shown(QStringLiteral("forum-new-topic")), 20s, "Create topic, once the forum's rights came");
    savePictures(QStringLiteral("forum-topics"));

    // The topic menu (a secondary click on its row) renames a topic.
    const auto edit = clickWhenShown(QStringLiteral("topic-edit"));
    tapRow(topics(), *paintedRow(topics(), QStringLiteral("Trail reports")), Qt::RightButton);
    WAIT_FOR(*edit && shownAs<QLineEdit>(QStringLiteral("prompt-field")), 20s, "the topic's name to edit");
    auto* name = shownAs<QLineEdit>(QStringLiteral("prompt-field"));
    EXPECT_EQ(name->text(), QStringLiteral("Trail reports"));
    name->clear();
    typeInto(name, QStringLiteral("Trail news"));
    click(shown(QStringLiteral("prompt-save")));
    WAIT_FOR(topics() && paintedRow(topics(), QStringLiteral("Trail news")), 20s, "the renamed topic");

    // Closed from its menu, the topic's menu then offers to reopen it.
    const auto close = clickWhenShown(QStringLiteral("topic-close"));
    tapRow(topics(), *paintedRow(topics(), QStringLiteral("General")), Qt::RightButton);
    WAIT_FOR(*close, 20s, "Close topic in the menu");
    settle();
    const auto reopen = clickWhenShown(QStringLiteral("topic-reopen"));
    tapRow(topics(), *paintedRow(topics(), QStringLiteral("General")), Qt::RightButton);
    WAIT_FOR(*reopen, 20s, "Reopen topic in the menu of the closed topic");

    // A new topic: named, made by the bridge, and opened.
    click(shown(QStringLiteral("forum-new-topic")));
    WAIT_FOR(shownAs<QLineEdit>(QStringLiteral("prompt-field")), 10s, "the new topic's name");
    typeInto(shownAs<QLineEdit>(QStringLiteral("prompt-field")), QStringLiteral("Camp sites"));
    click(shown(QStringLiteral("prompt-save")));
    WAIT_FOR(textOf(shown(QStringLiteral("chat-title"))) == QStringLiteral("Camp sites") && messageList(), 30s,
             "the new topic open");
    savePictures(QStringLiteral("forum-new-topic"));
    ASSERT_TRUE(tapTab(listScreen()->filterTabs(), chatlist::kAllTab));
    WAIT_FOR(listScreen()->filterTabs()->selected() == chatlist::kAllTab, 10s, "All again");
}

// A topic opens from its forum's topics with its messages at once, and
// Escape from it leads back to the topics, not to an empty pane.
TEST_F(Journey, OpensAForumTopicAndGoesBackToItsTopicsWithEscape) {
    needHome();
    ASSERT_TRUE(tapTabTitled(QStringLiteral("Telegram")));
    WAIT_FOR(paintedRow(rowsInView(), QStringLiteral("Hiking Club")), 20s, "the forum's row");
    tapRow(rowsInView(), *paintedRow(rowsInView(), QStringLiteral("Hiking Club")));
    const auto topics = [] { return shownAs<chatlist::ChatRowsView>(QStringLiteral("forum-topics")); };
    WAIT_FOR(topics() && paintedRow(topics(), QStringLiteral("General")), 20s, "the forum's topics");
    tapRow(topics(), *paintedRow(topics(), QStringLiteral("General")));
    WAIT_FOR(textOf(shown(QStringLiteral("chat-title"))) == QStringLiteral("General") &&
                 bubbleWith(QStringLiteral("Welcome to the hiking club!")) &&
                 bubbleWith(QStringLiteral("Next trip: the lakes, Saturday 8 am")),
             4s, "the topic's messages, without seconds of an empty list first");
    savePictures(QStringLiteral("forum-topic"));

    QWidget* keys = shown(QStringLiteral("message-field"));
    if (!keys) keys = shown(QStringLiteral("conversation-screen"));
    ASSERT_NE(keys, nullptr) << failureContext(QStringLiteral("forum-topic-keys"));
    keys->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(keys, Qt::Key_Escape);
    WAIT_FOR(!messageList() && topics() && paintedRow(topics(), QStringLiteral("General")), 10s,
             "the forum's topics after Escape");
    savePictures(QStringLiteral("forum-topic-escaped"));
    ASSERT_TRUE(tapTab(listScreen()->filterTabs(), chatlist::kAllTab));
    WAIT_FOR(listScreen()->filterTabs()->selected() == chatlist::kAllTab, 10s, "All again");
}

// A Telegram group of the account connected above, managed from its info:
// the header's info, the edit page and back, then a member's row opens the
// person page.
// Waits for a chat on whichever tab lists it (a new account's chats are on
// the tab of that account) and leaves that tab selected.
bool waitListedOnSomeTab(const QString& title) {
    return until([&] {
        auto* screen = listScreen();
        if (!screen || !screen->filterTabs()) return false;
        if (paintedRow(rowsInView(), title)) return true;
        const auto tabs = screen->filterTabs()->tabs();
        for (const chatlist::FolderTab& t : tabs) {
            if (screen->filterTabs()->selected() == t.id) continue;
            tapTab(screen->filterTabs(), t.id);
            if (until([&] { return paintedRow(rowsInView(), title).has_value(); }, 1s)) return true;
        }
        return false;
    }, 30s);
}

TEST_F(Journey, ManagesATelegramGroupFromItsInfo) {
    needHome();
    if (!walk->telegramAdded) GTEST_SKIP() << "no Telegram account was connected in this walk";
    const QString group = QStringLiteral("Book club");
    // The group is on the tab of the account that brought it.
    ASSERT_TRUE(waitListedOnSomeTab(group)) << failureContext(QStringLiteral("book-club-row"));
    ASSERT_TRUE(openChat(group)) << failureContext(QStringLiteral("open-book-club"));
    const auto headerInfo = []() -> QWidget* {
        QWidget* bar = shown(QStringLiteral("chat-header-bar"));
        QWidget* button = bar ? bar->findChild<QWidget*>(QStringLiteral("chat-info")) : nullptr;
        return button && button->isVisible() ? button : nullptr;
    };
    WAIT_FOR(headerInfo(), 10s, "the group header's info");
    click(headerInfo());
    WAIT_FOR(shown(QStringLiteral("chat-info-screen")), 10s, "the group's info page");

    // The bridge lets the user manage the group: the pencil opens the edit page.
    WAIT_FOR(shown(QStringLiteral("info-edit")), 30s, "the info page's edit button");
    click(shown(QStringLiteral("info-edit")));
    WAIT_FOR(shown(QStringLiteral("tg-edit")) && shown(QStringLiteral("tg-edit-title")), 10s, "the edit page");
    EXPECT_EQ(textOf(shown(QStringLiteral("tg-edit-title"))), group);
    auto* edit = shown(QStringLiteral("tg-edit"))->findChild<GroupedScaffold*>();
    ASSERT_NE(edit, nullptr);
    click(edit->backButton());
    WAIT_FOR(!shown(QStringLiteral("tg-edit")) && shown(QStringLiteral("chat-info-screen")), 10s, "the info page again");

    // A member's row opens the member's person page.
    const QString olga = QStringLiteral("tg-member-700000002");
    const auto memberRows = [&]() -> TelegramMemberRows* {
        QWidget* page = shown(QStringLiteral("chat-info-screen"));
        auto* rows = page ? page->findChild<TelegramMemberRows*>(QStringLiteral("tg-member-rows")) : nullptr;
        return rows && rows->isVisible() && rows->rectOf(olga) ? rows : nullptr;
    };
    WAIT_FOR(memberRows(), 30s, "the group's member rows");
    // Into view first, as the user scrolls to it.
    for (QWidget* up = memberRows()->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->ensureWidgetVisible(memberRows());
            break;
        }
    settle();
    clickAt(memberRows()->viewport(), memberRows()->rectOf(olga)->center());
    WAIT_FOR(shown(QStringLiteral("tg-person-screen")), 20s, "the member's person page");
    auto* person = shown(QStringLiteral("tg-person-screen"));
    auto* header = person->findChild<ProfileHeader*>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->options().title, QStringLiteral("Olga Sokolova"));
    EXPECT_TRUE(person->findChild<QWidget*>(QStringLiteral("info-telegram"))) << "the network row";
    savePictures(QStringLiteral("telegram-person"));
    click(person->findChild<GroupedScaffold*>()->backButton());
    WAIT_FOR(!shown(QStringLiteral("tg-person-screen")) && shown(QStringLiteral("chat-info-screen")), 10s,
             "the info page after the person");
    click(shown(QStringLiteral("chat-info-screen"))->findChild<GroupedScaffold*>()->backButton());
    WAIT_FOR(!shown(QStringLiteral("chat-info-screen")) && shown(QStringLiteral("message-input")), 10s,
             "the group's chat again");
    ASSERT_TRUE(tapTab(listScreen()->filterTabs(), chatlist::kAllTab));
    WAIT_FOR(listScreen()->filterTabs()->selected() == chatlist::kAllTab, 10s, "All again");
}

// The Telegram group's poll: a vote shows the results with the voters
// behind "View results", the message menu takes the vote back, a wrong quiz
// answer shows the explanation, and a new poll from the header's menu comes
// into the chat as a poll.
std::optional<PaintedBubble> pollBubble(const QString& question) {
    MessageListView* list = messageList();
    for (const PaintedBubble& b : paintedBubbles(list)) {
        const bubble::MessageRow* row = list->messageRowAt(b.row);
        if (row && row->message().poll && row->message().poll->question == question &&
            b.parts.count(QStringLiteral("poll-") + b.id))
            return b;
    }
    return std::nullopt;
}

bool pollHas(const QString& question, const QString& part) {
    const auto b = pollBubble(question);
    return b && b->parts.count(part) > 0;
}

void tapPollPart(const QString& question, const QString& part) {
    // Two taps in quick succession would be a double click, which replies.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    const auto b = pollBubble(question);
    if (!b) return;
    if (const auto at = messageList()->partRect(b->id, part)) clickAt(messageList()->viewport(), at->center());
}

TEST_F(Journey, VotesInAPollAndMakesANewOne) {
    needHome();
    // The seeded Telegram group with a poll and a quiz.
    const QString group = QStringLiteral("Reading Circle");
    ASSERT_TRUE(waitListedOnSomeTab(group)) << failureContext(QStringLiteral("reading-circle-row"));
    ASSERT_TRUE(openChat(group)) << failureContext(QStringLiteral("open-reading-circle"));
    const QString poll = QStringLiteral("Which book do we read in spring?");
    const QString quiz = QStringLiteral("Who wrote The Master and Margarita?");
    WAIT_FOR(pollBubble(poll) && pollBubble(quiz), 30s, "the group's poll and quiz as poll bodies");
    // The results came (the total line counts the others' votes).
    WAIT_FOR(pollHas(poll, QStringLiteral("poll-total")), 10s, "the poll's total line");

    tapPollPart(poll, QStringLiteral("poll-answer-1"));
    WAIT_FOR(pollHas(poll, QStringLiteral("poll-percent-1")), 15s, "the results after the vote");
    ASSERT_TRUE(pollHas(poll, QStringLiteral("poll-view-results"))) << describe(paintedBubbles(messageList())).toStdString();
    savePictures(QStringLiteral("poll-voted"));
    tapPollPart(poll, QStringLiteral("poll-view-results"));
    WAIT_FOR(shown(QStringLiteral("poll-voters-screen")), 10s, "the poll's voters");
    WAIT_FOR(shown(QStringLiteral("voters-answer-1")), 10s, "the answer the user voted for among the voters");
    click(shown(QStringLiteral("poll-voters-screen"))->findChild<GroupedScaffold*>()->backButton());
    WAIT_FOR(!shown(QStringLiteral("poll-voters-screen")) && pollBubble(poll), 10s, "the chat after the voters");

    const MenuPick retract = pickFromMenu([&] { openBubbleMenu(messageList(), *pollBubble(poll)); },
                                          english().text("msgActionRetractVote"));
    ASSERT_TRUE(retract.picked) << retract.items.join(u", ").toStdString();
    WAIT_FOR(!pollHas(poll, QStringLiteral("poll-percent-1")), 15s, "the choices again after retracting");

    tapPollPart(quiz, QStringLiteral("poll-answer-2"));
    WAIT_FOR(pollHas(quiz, QStringLiteral("poll-solution")), 15s, "the quiz's explanation after a wrong answer");

    // A new poll from the header's menu.
    const auto picked = clickWhenShown(QStringLiteral("chat-menu-poll"));
    click(shown(QStringLiteral("chat-more")));
    WAIT_FOR(*picked && shown(QStringLiteral("new-poll")), 10s, "the new poll page");
    const QString question = QStringLiteral("Lunch at noon?");
    typeInto(shown(QStringLiteral("new-poll-question")), question);
    typeInto(shown(QStringLiteral("new-poll-option-0")), QStringLiteral("Yes"));
    click(shown(QStringLiteral("new-poll-add")));
    WAIT_FOR(shown(QStringLiteral("new-poll-option-1")), 5s, "a second option");
    typeInto(shown(QStringLiteral("new-poll-option-1")), QStringLiteral("No"));
    click(shown(QStringLiteral("new-poll-create")));
    WAIT_FOR(!shown(QStringLiteral("new-poll")), 15s, "the page closed after Create");
    WAIT_FOR(pollBubble(question), 30s, "the new poll in the chat");
    savePictures(QStringLiteral("poll-new"));
    ASSERT_TRUE(tapTab(listScreen()->filterTabs(), chatlist::kAllTab));
}

// The chat search's calendar asks for a day on its wheels and goes to the
// chat's first message from that day on, wherever the list stood.
TEST_F(Journey, JumpsToADayFromTheChatSearch) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Boris Ivanov"))) << failureContext(QStringLiteral("open-boris-jump"));
    const QString first = QStringLiteral("Are we still on for Saturday?");
    WAIT_FOR(!paintedBubbles(messageList()).empty(), 20s, "Boris's history");
    // The chat header's search, not the list's field of the same name.
    QWidget* column = shown(QStringLiteral("desktop-column-scope"));
    ASSERT_NE(column, nullptr);
    QWidget* search = column->findChild<QWidget*>(QStringLiteral("chat-search"));
    ASSERT_NE(search, nullptr) << failureContext(QStringLiteral("chat-search"));
    click(search);
    WAIT_FOR(shown(QStringLiteral("chat-search-calendar")), 10s, "the search bar's calendar");
    click(shown(QStringLiteral("chat-search-calendar")));
    WAIT_FOR(shown(QStringLiteral("jump-to-date-sheet")), 10s, "the jump-to-date sheet");
    auto* year = shownAs<WheelPicker>(QStringLiteral("jump-year"));
    ASSERT_NE(year, nullptr) << failureContext(QStringLiteral("jump-wheels"));
    EXPECT_EQ(year->labelAt(year->index()), QString::number(QDate::currentDate().year())) << "it opens on today";
    QTest::keyClick(year, Qt::Key_Up);
    click(shown(QStringLiteral("jump-to-date")));
    WAIT_FOR(!shown(QStringLiteral("jump-to-date-sheet")), 10s, "the sheet closed");
    WAIT_FOR(bubbleWith(first), 15s, "the chat's first message in view");
    // Out of the search for the steps after.
    if (QWidget* back = shown(QStringLiteral("chat-search-back"))) click(back);
    WAIT_FOR(!shown(QStringLiteral("chat-search-header")), 10s, "the search closed");
}

// The send button's menu schedules a message for tomorrow on the picker's
// wheels: the server keeps it as a delayed event, the emptied field shows
// the clock at once, and the clock lists it.
TEST_F(Journey, SchedulesAMessageForTomorrow) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Boris Ivanov"))) << failureContext(QStringLiteral("open-boris-schedule"));
    QWidget* field = shown(QStringLiteral("message-field"));
    ASSERT_NE(field, nullptr) << failureContext(QStringLiteral("schedule-field"));
    const QString later = QStringLiteral("A note for tomorrow from the journey");
    typeInto(field, later);
    QWidget* send = shown(QStringLiteral("message-send"));
    ASSERT_NE(send, nullptr) << failureContext(QStringLiteral("schedule-send"));
    const QPoint at = send->rect().center();
    QContextMenuEvent press(QContextMenuEvent::Mouse, at, send->mapToGlobal(at));
    QApplication::sendEvent(send, &press);
    QAction* schedule = nullptr;
    QMenu* sendMenu = nullptr;
    EXPECT_TRUE(until([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible())
                for (QAction* a : menu->actions())
                    if (a->objectName() == QLatin1String("send-schedule")) {
                        schedule = a;
                        sendMenu = menu;
                    }
        return schedule != nullptr;
    }, 10s)) << "the send menu's schedule entry" << failureContext(QStringLiteral("send-menu"));
    ASSERT_NE(schedule, nullptr);
    // As a click does: the entry, then the menu closes.
    schedule->trigger();
    sendMenu->close();
    WAIT_FOR(shown(QStringLiteral("schedule-picker")), 10s, "the schedule picker");
    auto* day = shownAs<WheelPicker>(QStringLiteral("schedule-day"));
    ASSERT_NE(day, nullptr);
    QTest::keyClick(day, Qt::Key_Down);
    auto* confirm = qobject_cast<QPushButton*>(shown(QStringLiteral("schedule-confirm")));
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->text().startsWith(QStringLiteral("Send on "))) << confirm->text().toStdString();
    click(confirm);
    WAIT_FOR(!shown(QStringLiteral("schedule-picker")), 10s, "the picker closed");
    WAIT_FOR(shown(QStringLiteral("scheduled-button")), 20s, "the clock in the emptied field");
    click(shown(QStringLiteral("scheduled-button")));
    WAIT_FOR(shownAs<ScheduledScreen>(QStringLiteral("scheduled-screen")), 10s, "the scheduled messages");
    auto* screen = shownAs<ScheduledScreen>(QStringLiteral("scheduled-screen"));
    const auto listed = [&] {
        const auto& value = screen->list().messages().value();
        if (!value || !*value) return false;
        for (const ScheduledMessage& m : **value)
            if (m.text == later) return true;
        return false;
    };
    WAIT_FOR(listed(), 20s, "the scheduled message in the list");
    click(shown(QStringLiteral("scheduled-back")));
    WAIT_FOR(!shown(QStringLiteral("scheduled-screen")), 10s, "back in the chat");
}

// Disconnecting the seeded WhatsApp account takes its chats off the list
// at once; another account linked after it brings its chats to the same
// tab, and no second WhatsApp tab.
TEST_F(Journey, DisconnectsWhatsAppAndLinksAnotherAccount) {
    needHome();
    ASSERT_NE(shown(QStringLiteral("desktop-menu")), nullptr) << failureContext(QStringLiteral("wa-menu"));
    click(shown(QStringLiteral("desktop-menu")));
    WAIT_FOR(shown(QStringLiteral("main-menu")), 10s, "the main menu");
    if (!until([] { return shown(QStringLiteral("menu-settings")) != nullptr; }, 2s)) {
        QTest::keyClick(shown(QStringLiteral("main-menu")), Qt::Key_Escape);
        until([] { return !shown(QStringLiteral("main-menu")); }, 5s);
        GTEST_SKIP() << "no settings in the main menu of this build";
    }
    click(shown(QStringLiteral("menu-settings")));
    WAIT_FOR(shown(QStringLiteral("settings-whatsapp")), 20s, "the WhatsApp row of the settings");
    click(shown(QStringLiteral("settings-whatsapp")));
    WAIT_FOR(shown(QStringLiteral("whatsapp-disconnect")), 20s, "the WhatsApp page with the seeded account");
    click(shown(QStringLiteral("whatsapp-disconnect")));
    WAIT_FOR(shown(QStringLiteral("whatsapp-disconnect-confirm")), 10s, "the disconnect question");
    click(shown(QStringLiteral("whatsapp-disconnect-confirm")));
    WAIT_FOR(shown(QStringLiteral("whatsapp-connect")), 30s, "the introduction once the account is gone");

    click(shown(QStringLiteral("whatsapp-connect")));
    WAIT_FOR(shown(QStringLiteral("whatsapp-login-screen")) && shown(QStringLiteral("telegram-phone")), 20s,
             "the WhatsApp phone page");
    auto* country = shownAs<QLineEdit>(QStringLiteral("telegram-code"));
    auto* number = shownAs<QLineEdit>(QStringLiteral("telegram-phone"));
    ASSERT_TRUE(country && number) << failureContext(QStringLiteral("wa-phone-fields"));
    country->clear();
    typeInto(country, QStringLiteral("44"));
    number->clear();
    typeInto(number, QStringLiteral("7700900123"));
    WAIT_FOR(shown(QStringLiteral("whatsapp-login-next")) && shown(QStringLiteral("whatsapp-login-next"))->isEnabled(),
             10s, "the phone page's next button");
    click(shown(QStringLiteral("whatsapp-login-next")));
    // The demo's bridge holds the code a few seconds, then links the account.
    WAIT_FOR(!shown(QStringLiteral("whatsapp-login-screen")), 60s, "the login page closing once linked");
    WAIT_FOR(shown(QStringLiteral("whatsapp-disconnect")), 20s, "the WhatsApp page with the new account");

    for (int back = 0; back < 5 && !(listScreen() && rowsInView()); ++back) {
        if (QWidget* button = shown(QStringLiteral("page-back"))) {
            click(button);
        } else {
            QWidget* window = walk->app->window();
            QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Escape);
        }
        until([] { return listScreen() && rowsInView(); }, 2s);
    }
    WAIT_FOR(listScreen() && rowsInView(), 10s, "the chat list after the account pages");
    chatlist::FilterTabs* strip = listScreen()->filterTabs();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(tapTabTitled(QStringLiteral("WhatsApp")));
    const bool swapped = until([] {
        return paintedRow(rowsInView(), QStringLiteral("Carlos Ruiz")) && !paintedRow(rowsInView(), QStringLiteral("Maria (WhatsApp)"));
    }, 60s);
    EXPECT_TRUE(swapped) << "the WhatsApp tab's rows\n" << describe(paintedRows(rowsInView())).toStdString()
                         << failureContext(QStringLiteral("wa-tab"));
    int whatsappTabs = 0;
    QStringList titles;
    for (const chatlist::FolderTab& t : strip->tabs()) {
        titles << t.title;
        if (t.title.startsWith(QStringLiteral("WhatsApp"))) ++whatsappTabs;
    }
    EXPECT_EQ(whatsappTabs, 1) << titles.join(u'|').toStdString();
    ASSERT_TRUE(tapTab(strip, chatlist::kAllTab));
    WAIT_FOR(strip->selected() == chatlist::kAllTab && paintedRow(rowsInView(), QStringLiteral("Boris Ivanov")), 10s,
             "All again");
    for (const chatlist::RowEntry& entry : rowsInView()->entries())
        EXPECT_NE(entry.chat->title, QStringLiteral("Maria (WhatsApp)")) << "the disconnected account's chat in All";
}

// A call to Anna from her chat's header: the demo's peer answers after two
// rings; the call connects, is muted and hung up, and its note stays.
TEST_F(Journey, CallsAnnaMutesAndHangsUp) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Anna Petrova"))) << failureContext(QStringLiteral("open-anna-to-call"));
    auto* scope = walk->app->window()->findChild<ProviderScope*>(QStringLiteral("root-scope"));
    ASSERT_NE(scope, nullptr);
    const std::shared_ptr<CallService> calls = scope->container().read(callServiceProvider);
    ASSERT_NE(calls, nullptr);
    const auto phase = [&]() -> std::optional<CallPhase> {
        const auto call = calls->call();
        return call ? std::optional<CallPhase>(call->phase) : std::nullopt;
    };
    const auto callNotes = [&] {
        std::size_t n = 0;
        for (const PaintedBubble& b : paintedBubbles(messageList())) n += b.parts.count(QStringLiteral("call-log-title"));
        return n;
    };
    const std::size_t notesBefore = callNotes();
    WAIT_FOR(shown(QStringLiteral("chat-call")), 10s, "the call button in Anna's header");
    click(shown(QStringLiteral("chat-call")));
    WAIT_FOR(shown(QStringLiteral("call-screen")), 10s, "the call screen");
    WAIT_FOR(phase() == CallPhase::connected, 60s, "the call connected");
    EXPECT_TRUE(shown(QStringLiteral("call-timer"))) << "a connected call shows its running time";
    click(shown(QStringLiteral("call-mute")));
    WAIT_FOR(calls->call() && calls->call()->muted, 5s, "the microphone muted");
    click(shown(QStringLiteral("call-end")));
    WAIT_FOR(!calls->call(), 10s, "the call over and cleared");
    WAIT_FOR(!shown(QStringLiteral("call-screen")), 5s, "the call screen gone");
    WAIT_FOR(callNotes() > notesBefore, 20s, "the call's note in Anna's chat");
}

// A Telegram contact's call cannot be taken here: the demo's Ivan calls when
// asked, and the desktop notice points to the phone.
TEST_F(Journey, IvansTelegramCallPointsToThePhone) {
    needHome();
    ASSERT_TRUE(walk->notifications) << "no session bus of the test's own";
    ASSERT_TRUE(tapTabTitled(QStringLiteral("Telegram"))) << failureContext(QStringLiteral("telegram-tab-to-be-called"));
    ASSERT_TRUE(openChat(QStringLiteral("Ivan (Telegram)"))) << failureContext(QStringLiteral("open-ivan-to-be-called"));
    if (QWidget* cancel = shown(QStringLiteral("compose-strip-cancel"))) click(cancel);
    QTextEdit* field = composerField();
    ASSERT_NE(field, nullptr);
    field->clear();
    const std::size_t before = walk->notifications->notifies.size();
    sendText(QStringLiteral("call me"));
    const auto ringNotice = [&]() -> std::optional<test::NotifyCall> {
        const auto& all = walk->notifications->notifies;
        for (std::size_t i = all.size(); i > before; --i)
            if (all[i - 1].body == QStringLiteral("Telegram call — answer on your phone")) return all[i - 1];
        return std::nullopt;
    };
    WAIT_FOR(ringNotice().has_value(), 40s, "the Telegram call's notice");
    EXPECT_EQ(ringNotice()->summary, QStringLiteral("Ivan (Telegram)"));
    // Back to All for the steps after.
    ASSERT_TRUE(tapTab(listScreen()->filterTabs(), chatlist::kAllTab));
    WAIT_FOR(listScreen()->filterTabs()->selected() == chatlist::kAllTab, 10s, "All again");
}

// The demo's bot: a callback key edits the bot's message, a command picked
// from the "/" panel is answered, and an inline result typed for the bot is
// sent as the user's message.
TEST_F(Journey, PressesTheDemoBotsKeyAndSendsItACommandAndAnInlineResult) {
    needHome();
    ASSERT_TRUE(tapTabTitled(QStringLiteral("Telegram"))) << failureContext(QStringLiteral("telegram-tab-for-the-bot"));
    // A bridged chat named like the service carries its network's name.
    ASSERT_TRUE(openChat(QStringLiteral("Vantor Demo Bot · Telegram"))) << failureContext(QStringLiteral("open-the-bot"));
    MessageListView* list = messageList();
    ASSERT_NE(list, nullptr);
    // The counter key under the bot's welcome, found by its label.
    const auto counter = [&]() -> std::optional<std::pair<QString, QString>> {
        list->contentHeight();
        for (std::size_t i = 0; i < list->rowCount(); ++i) {
            const bubble::MessageRow* row = list->messageRowAt(i);
            if (!row || !row->message().markup) continue;
            for (const auto& line : row->message().markup->rows)
                for (const TelegramButton& key : line)
                    if (key.text.startsWith(QStringLiteral("Pressed ")))
                        return std::pair{row->message().id, key.text};
        }
        return std::nullopt;
    };
    WAIT_FOR(counter().has_value(), 20s, "the bot's welcome with its keys");
    const QString welcome = counter()->first;
    const QString before = counter()->second;
    const auto keyPoint = [&]() -> std::optional<QPointF> {
        list->contentHeight();
        for (std::size_t i = 0; i < list->rowCount(); ++i) {
            const bubble::MessageRow* row = list->messageRowAt(i);
            if (!row || row->message().id != welcome || !row->message().markup) continue;
            for (const auto& line : row->message().markup->rows)
                for (const TelegramButton& key : line) {
                    const QString part = QStringLiteral("tg-button-%1-%2").arg(key.row).arg(key.column);
                    if (!key.text.startsWith(QStringLiteral("Pressed ")) || !row->layout().has(part)) continue;
                    const auto box = list->rowRect(welcome);
                    if (!box) return std::nullopt;
                    const QRectF rect = row->layout().rect(part);
                    return QPointF(rect.center().x(), box->top() + rect.center().y());
                }
        }
        return std::nullopt;
    };
    WAIT_FOR(keyPoint().has_value(), 10s, "the counter key drawn under the welcome");
    clickAt(list->viewport(), *keyPoint());
    WAIT_FOR(counter() && counter()->second != before, 20s, "the bot's message edited by the key");

    // "/" opens the commands; picking /help sends it and the bot answers.
    QTextEdit* field = composerField();
    ASSERT_NE(field, nullptr);
    field->clear();
    typeInto(field, QStringLiteral("/"));
    WAIT_FOR(shownAs<CommandPanel>(QStringLiteral("chat-commands")), 10s, "the command panel");
    auto* panel = shownAs<CommandPanel>(QStringLiteral("chat-commands"));
    int help = -1;
    for (std::size_t i = 0; i < panel->rows().size(); ++i)
        if (CommandPanel::keyOf(panel->rows()[i]) == QStringLiteral("command-help")) help = static_cast<int>(i);
    ASSERT_GE(help, 0) << "no /help in the panel";
    clickAt(panel, QRectF(panel->rowRect(help)).center());
    WAIT_FOR(bubbleWith(QStringLiteral("/help"), true), 15s, "/help sent from the panel");
    WAIT_FOR(std::ranges::any_of(paintedBubbles(list),
                                 [](const PaintedBubble& b) { return !b.mine && b.text.startsWith(QStringLiteral("My commands")); }),
             20s, "the bot's answer to /help");

    // An inline query for the bot, and its first result sent.
    const auto mine = [&] {
        return std::ranges::count_if(paintedBubbles(list), [](const PaintedBubble& b) { return b.mine; });
    };
    const auto mineBefore = mine();
    field = composerField();
    ASSERT_NE(field, nullptr);
    field->clear();
    typeInto(field, QStringLiteral("@vantor_demo_bot "));
    WAIT_FOR(shownAs<InlineResultsPanel>(QStringLiteral("inline-results")) &&
                 !shownAs<InlineResultsPanel>(QStringLiteral("inline-results"))->cells().empty(),
             20s, "the bot's inline results");
    auto* results = shownAs<InlineResultsPanel>(QStringLiteral("inline-results"));
    clickAt(results, results->cells().front().second.center());
    WAIT_FOR(mine() > mineBefore, 20s,
             "the inline result sent as the user's message");
    // Back to All for the steps after.
    ASSERT_TRUE(tapTab(listScreen()->filterTabs(), chatlist::kAllTab));
    WAIT_FOR(listScreen()->filterTabs()->selected() == chatlist::kAllTab, 10s, "All again");
}

namespace {

// The middle of the comments button under the post with that text, in the
// list's viewport; none while the post is not laid out.
std::optional<QPointF> commentsButtonOf(MessageListView* list, const QString& postText) {
    list->contentHeight();
    for (std::size_t i = 0; i < list->rowCount(); ++i) {
        const bubble::MessageRow* row = list->messageRowAt(i);
        if (!row || row->message().text != postText || !row->layout().has(QStringLiteral("comments-button")))
            continue;
        const auto box = list->rowRect(row->message().id);
        if (!box) return std::nullopt;
        const QRectF rect = row->layout().rect(QStringLiteral("comments-button"));
        return QPointF(rect.center().x(), box->top() + rect.center().y());
    }
    return std::nullopt;
}

} // namespace

// A channel post shows its comments under the bubble; a click opens the
// post's comments, where a comment sent shows at once and counts in the title.
TEST_F(Journey, OpensAChannelPostsCommentsAndSendsOne) {
    needHome();
    // The network tabs come once the bridged chats are known.
    const auto telegramTab = [] {
        auto* screen = listScreen();
        if (!screen || !screen->filterTabs()) return false;
        const auto& tabs = screen->filterTabs()->tabs();
        return std::any_of(tabs.begin(), tabs.end(),
                           [](const chatlist::FolderTab& t) { return t.title == QLatin1String("Telegram"); });
    };
    WAIT_FOR(telegramTab(), 30s, "the Telegram tab");
    ASSERT_TRUE(tapTabTitled(QStringLiteral("Telegram"))) << failureContext(QStringLiteral("telegram-tab-for-the-channel"));
    ASSERT_TRUE(openChat(QStringLiteral("Tolm Dev Notes"))) << failureContext(QStringLiteral("open-the-channel"));
    MessageListView* list = messageList();
    ASSERT_NE(list, nullptr);
    const QString postText = QStringLiteral("Tolm 1.2 is out: comments under channel posts.");
    const auto buttonPoint = [&] { return commentsButtonOf(list, postText); };
    WAIT_FOR(buttonPoint().has_value(), 30s, "the comments button under the post");
    savePictures(QStringLiteral("channel-comments-button"));
    clickAt(list->viewport(), *buttonPoint());
    WAIT_FOR(textOf(shown(QStringLiteral("comments-title"))) == QStringLiteral("2 Comments"), 20s,
             "the post's comments page with its count");
    // The title knows the count at once; the list shows once the first page came.
    WAIT_FOR(shownAs<MessageListView>(QStringLiteral("comments-list")), 20s, "the comments list");
    auto* comments = shownAs<MessageListView>(QStringLiteral("comments-list"));
    const auto commentShown = [&](const QString& text, std::optional<bool> mine = std::nullopt) {
        return std::ranges::any_of(paintedBubbles(comments), [&](const PaintedBubble& b) {
            return b.text == text && (!mine || b.mine == *mine);
        });
    };
    WAIT_FOR(commentShown(QStringLiteral("First!")) && commentShown(postText), 20s,
             "the post above its comments");

    auto* field = shownAs<QLineEdit>(QStringLiteral("comments-field"));
    ASSERT_NE(field, nullptr) << failureContext(QStringLiteral("comments-field"));
    typeInto(field, QStringLiteral("Great release!"));
    QTest::keyClick(field, Qt::Key_Return);
    WAIT_FOR(commentShown(QStringLiteral("Great release!"), true), 20s, "the comment sent");
    WAIT_FOR(textOf(shown(QStringLiteral("comments-title"))) == QStringLiteral("3 Comments"), 10s,
             "the title counting the new comment");
    savePictures(QStringLiteral("channel-comments-sent"));

    click(shown(QStringLiteral("comments-back")));
    WAIT_FOR(!shown(QStringLiteral("comments-screen")) &&
                 textOf(shown(QStringLiteral("chat-title"))) == QStringLiteral("Tolm Dev Notes"),
             10s, "the channel again");
    ASSERT_TRUE(tapTab(listScreen()->filterTabs(), chatlist::kAllTab));
    WAIT_FOR(listScreen()->filterTabs()->selected() == chatlist::kAllTab, 10s, "All again");
}

// A file comment: the attach button of a post's comments page opens the file
// picker; the picture chosen there goes up to the home server and reaches
// the bridge as a file comment (the desktop picker tells no size, so a
// picture goes as a file), which stays in its row and counts in the title.
TEST_F(Journey, CommentsWithAFile) {
    needHome();
    ASSERT_TRUE(tapTabTitled(QStringLiteral("Telegram"))) << failureContext(QStringLiteral("telegram-tab-for-a-file"));
    ASSERT_TRUE(openChat(QStringLiteral("Tolm Dev Notes"))) << failureContext(QStringLiteral("open-the-channel"));
    MessageListView* list = messageList();
    ASSERT_NE(list, nullptr);
    const QString postText = QStringLiteral("Tolm 1.2 is out: comments under channel posts.");
    const auto buttonPoint = [&] { return commentsButtonOf(list, postText); };
    WAIT_FOR(buttonPoint().has_value(), 30s, "the comments button under the post");
    clickAt(list->viewport(), *buttonPoint());
    WAIT_FOR(shownAs<MessageListView>(QStringLiteral("comments-list")) && shown(QStringLiteral("comments-attach")), 20s,
             "the comments page with its attach button");
    auto* comments = shownAs<MessageListView>(QStringLiteral("comments-list"));
    const auto fileComments = [&] {
        const auto all = paintedBubbles(comments);
        return std::size_t(std::count_if(all.begin(), all.end(), [](const PaintedBubble& b) {
            return b.kind == MessageKind::file && b.mine && b.status != MessageStatus::sending &&
                   b.id.startsWith(QLatin1String("tgc:"));
        }));
    };
    const std::size_t before = fileComments();
    const QString title = textOf(shown(QStringLiteral("comments-title")));
    ASSERT_TRUE(answerFileDialog([] { click(shown(QStringLiteral("comments-attach"))); }, {walk->picture}))
        << failureContext(QStringLiteral("comments-file-dialog"));
    WAIT_FOR(fileComments() == before + 1, 30s, "the file comment delivered");
    WAIT_FOR(textOf(shown(QStringLiteral("comments-title"))) != title, 10s, "the title counting the file comment");
    savePictures(QStringLiteral("channel-comments-file"));

    click(shown(QStringLiteral("comments-back")));
    WAIT_FOR(!shown(QStringLiteral("comments-screen")), 10s, "the channel again");
    ASSERT_TRUE(tapTab(listScreen()->filterTabs(), chatlist::kAllTab));
    WAIT_FOR(listScreen()->filterTabs()->selected() == chatlist::kAllTab, 10s, "All again");
}

// A named place in Ivan's Telegram chat opens on the map with its address;
// a point chosen on the picker's map from the attach menu goes to the chat
// as a place.
TEST_F(Journey, SendsALocationAndOpensItOnTheMap) {
    needHome();
    ASSERT_TRUE(tapTabTitled(q("Telegram"))) << failureContext(QStringLiteral("tab"));
    ASSERT_TRUE(openChat(q("Ivan (Telegram)"))) << failureContext(QStringLiteral("open-ivan"));
    auto venue = [] {
        for (const PaintedBubble& b : paintedBubbles(messageList()))
            if (b.kind == MessageKind::location && b.parts.count(QStringLiteral("location-venue-title"))) return std::optional(b);
        return std::optional<PaintedBubble>();
    };
    WAIT_FOR(venue(), 20s, "the Louvre's place");
    const QString louvre = venue()->id;
    auto mapInView = [&]() -> std::optional<QPoint> {
        MessageListView* list = messageList();
        const auto map = list->partRect(louvre, QStringLiteral("location-map"));
        if (!map) return std::nullopt;
        const QPoint at = map->center().toPoint();
        if (list->viewport()->rect().contains(at)) return at;
        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(bar->value() + at.y() - list->viewport()->height() / 2);
        return std::nullopt;
    };
    std::optional<QPoint> at;
    WAIT_FOR((at = mapInView()), 10s, "the place's map in view");
    clickAt(messageList()->viewport(), *at);
    WAIT_FOR(shown(QStringLiteral("location-view")), 10s, "the place's view");
    EXPECT_EQ(textOf(shown(QStringLiteral("location-view-title"))), QStringLiteral("Louvre Museum"));
    EXPECT_EQ(textOf(shown(QStringLiteral("location-view-address"))), QStringLiteral("Rue de Rivoli, 75001 Paris"));
    // The demo's tile service draws the map around the place.
    WAIT_FOR(shown(QStringLiteral("map-gestures")) &&
                 !qobject_cast<location::TileMap*>(shown(QStringLiteral("map-gestures")))
                      ->partRect(QStringLiteral("map-tile-15/16596/11272"))
                      .isNull(),
             20s, "the tile under the place");
    auto* view = shown(QStringLiteral("location-view"));
    auto* back = view->findChild<GroupedScaffold*>()->backButton();
    click(back);
    WAIT_FOR(!shown(QStringLiteral("location-view")), 10s, "back in the chat");

    // The attach button's menu leads to the picker; a drag chooses the point.
    QWidget* attach = shown(QStringLiteral("message-attach"));
    ASSERT_NE(attach, nullptr) << failureContext(QStringLiteral("attach"));
    const MenuPick place = pickFromMenu(
        [&] {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, attach->rect().center(), attach->mapToGlobal(attach->rect().center()));
            QApplication::sendEvent(attach, &menu);
        },
        english().text("attachTabLocation"));
    ASSERT_TRUE(place.picked) << "menu: " << place.items.join(u'|').toStdString();
    WAIT_FOR(shown(QStringLiteral("location-picker")), 10s, "the picker");
    EXPECT_FALSE(shown(QStringLiteral("location-send"))->isEnabled()) << "nothing picked yet";
    QWidget* map = shown(QStringLiteral("location-picker"))->findChild<QWidget*>(QStringLiteral("map-gestures"));
    ASSERT_NE(map, nullptr);
    const QPoint from = map->rect().center();
    auto drag = [map](QEvent::Type type, QPoint point) {
        QMouseEvent e(type, QPointF(point), QPointF(map->mapToGlobal(point)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton), Qt::NoModifier);
        QApplication::sendEvent(map, &e);
    };
    drag(QEvent::MouseButtonPress, from);
    for (int step = 1; step <= 4; ++step) drag(QEvent::MouseMove, from + QPoint(step * 20, step * 10));
    drag(QEvent::MouseButtonRelease, from + QPoint(80, 40));
    WAIT_FOR(shown(QStringLiteral("location-send"))->isEnabled(), 10s, "a point to send");
    const QString note = textOf(shown(QStringLiteral("location-send-note")));
    EXPECT_TRUE(note.startsWith(u'(') && note.endsWith(u')')) << note.toStdString();
    const std::size_t placesBefore = [] {
        const auto all = paintedBubbles(messageList());
        return std::size_t(std::count_if(all.begin(), all.end(), [](const PaintedBubble& b) { return b.kind == MessageKind::location && b.mine; }));
    }();
    click(shown(QStringLiteral("location-send")));
    WAIT_FOR(!shown(QStringLiteral("location-picker")), 10s, "the picker closed");
    WAIT_FOR([&] {
        const auto all = paintedBubbles(messageList());
        return std::size_t(std::count_if(all.begin(), all.end(), [](const PaintedBubble& b) {
                   return b.kind == MessageKind::location && b.mine && b.parts.count(QStringLiteral("location-map"));
               })) > placesBefore;
    }(), 20s, "the sent place");
    // Back to All for the steps after.
    ASSERT_TRUE(tapTab(listScreen()->filterTabs(), chatlist::kAllTab));
}

// A voice note played in the chat stands in the system media controls, as a
// desktop's media widget reads them over the session bus (MPRIS); the
// controls' Stop ends it.
TEST_F(Journey, PlaysAVoiceNoteThatTheSystemMediaControlsShow) {
    needHome();
    ASSERT_TRUE(walk->bus && walk->bus->running()) << "no session bus of the test's own";
    ASSERT_TRUE(openChat(QStringLiteral("Weekend trip"))) << failureContext(QStringLiteral("open-trip-voice"));
    auto note = [] {
        for (const PaintedBubble& b : paintedBubbles(messageList()))
            if (b.kind == MessageKind::voice && !b.mine && b.parts.count(QStringLiteral("voice-toggle"))) return std::optional(b);
        return std::optional<PaintedBubble>();
    };
    // The notes lie above what the steps before sent: up to the top, which
    // brings older messages, until one is there.
    WAIT_FOR([&] {
        if (note()) return true;
        if (MessageListView* list = messageList()) list->verticalScrollBar()->setValue(list->verticalScrollBar()->minimum());
        return false;
    }(), 30s, "a voice note's bubble");
    const QString id = note()->id;
    auto toggleInView = [&]() -> std::optional<QPoint> {
        MessageListView* list = messageList();
        const auto toggle = list->partRect(id, QStringLiteral("voice-toggle"));
        if (!toggle) return std::nullopt;
        const QPoint at = toggle->center().toPoint();
        if (list->viewport()->rect().contains(at)) return at;
        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(bar->value() + at.y() - list->viewport()->height() / 2);
        return std::nullopt;
    };
    std::optional<QPoint> at;
    WAIT_FOR((at = toggleInView()), 10s, "the voice note's play button in view");
    QDBusConnection widget = walk->bus->connect(QStringLiteral("media-widget"));
    const QString name = QStringLiteral("org.mpris.MediaPlayer2.tolm");
    clickAt(messageList()->viewport(), *at);
    WAIT_FOR(widget.interface()->isServiceRegistered(name).value(), 20s, "the app among the media players");
    // The app answers on this thread: each read waits with the event loop running.
    auto call = [&](const QString& interface, const QString& member, const QVariantList& args) {
        auto message = QDBusMessage::createMethodCall(name, QStringLiteral("/org/mpris/MediaPlayer2"), interface, member);
        message.setArguments(args);
        return widget.call(message, QDBus::BlockWithGui, 5000);
    };
    auto read = [&](const QString& property) {
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {QStringLiteral("org.mpris.MediaPlayer2.Player"), property});
        return reply.arguments().isEmpty() ? QVariant() : qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant();
    };
    EXPECT_EQ(call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                   {QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Identity")})
                  .arguments()
                  .value(0)
                  .value<QDBusVariant>()
                  .variant()
                  .toString(),
              QStringLiteral("Tolm by Vantor"));
    // Loading reads as paused; then it plays, or ends where no sound output exists.
    QString status;
    WAIT_FOR((status = read(QStringLiteral("PlaybackStatus")).toString()) == QStringLiteral("Playing") ||
                 status == QStringLiteral("Stopped"),
             30s, "the voice note playing, or ended for want of a sound output");
    const QVariantMap metadata = qdbus_cast<QVariantMap>(read(QStringLiteral("Metadata")));
    if (status == QStringLiteral("Playing")) {
        EXPECT_TRUE(metadata.value(QStringLiteral("xesam:title")).toString().startsWith(QStringLiteral("Boris")))
            << metadata.value(QStringLiteral("xesam:title")).toString().toStdString();
        EXPECT_EQ(metadata.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QStringLiteral("Voice message")});
        call(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Stop"), {});
        WAIT_FOR(read(QStringLiteral("PlaybackStatus")).toString() == QStringLiteral("Stopped"), 10s, "stopped by the controls");
    } else {
        // The title of a playing note is then checked by the mirror's own tests.
        std::cout << "no sound output here: the voice note did not play\n";
        EXPECT_TRUE(metadata.isEmpty()) << "a start that failed leaves nothing in the controls";
    }
    ASSERT_FALSE(walk->app->ended()) << "the program has ended";
}

// Ivan's Russian greeting, translated from the message menu: the sheet
// shows the English text the demo's translation service gives.
TEST_F(Journey, TranslatesAMessage) {
    needHome();
    // His chat is on the Telegram tab, which shows once the bridged chats came.
    WAIT_FOR([] {
        auto* screen = listScreen();
        if (!screen || !screen->filterTabs()) return false;
        for (const chatlist::FolderTab& t : screen->filterTabs()->tabs())
            if (t.title == QStringLiteral("Telegram")) return true;
        return false;
    }(), 60s, "the Telegram tab");
    ASSERT_TRUE(tapTabTitled(QStringLiteral("Telegram"))) << failureContext(QStringLiteral("tab-ivan"));
    ASSERT_TRUE(openChat(QStringLiteral("Ivan (Telegram)"))) << failureContext(QStringLiteral("open-ivan"));
    const QString text = QString::fromUtf8("Привет! Как дела?");
    // The greeting is the chat's first message: up to it, and into view.
    auto greetingInView = [&] {
        MessageListView* list = messageList();
        if (!list) return false;
        QScrollBar* bar = list->verticalScrollBar();
        const auto b = bubbleWith(text, false);
        const auto rect = b ? list->rowRect(b->id) : std::nullopt;
        if (!rect) {
            bar->setValue(bar->minimum());
            return false;
        }
        if (list->viewport()->rect().contains(rect->center().toPoint())) return true;
        bar->setValue(bar->value() + int(rect->center().y()) - list->viewport()->height() / 2);
        return false;
    };
    WAIT_FOR(greetingInView(), 20s, "Ivan's greeting in view");
    const MenuPick translate = pickFromMenu([&] { openBubbleMenu(messageList(), *bubbleWith(text, false)); },
                                            english().text("msgActionTranslate"));
    ASSERT_TRUE(translate.picked) << "menu: " << translate.items.join(u'|').toStdString();
    WAIT_FOR(shown(QStringLiteral("translation-text")), 20s, "the translation in its sheet");
    EXPECT_EQ(textOf(shown(QStringLiteral("translation-text"))), QStringLiteral("Hi! How are you?"));
    EXPECT_EQ(textOf(shown(QStringLiteral("translation-languages"))), QStringLiteral("Russian → English"));
    savePictures(QStringLiteral("translation-sheet"));
    click(shown(QStringLiteral("translation-close")));
    WAIT_FOR(!shown(QStringLiteral("translation-sheet")), 10s, "the sheet closed");
    ASSERT_TRUE(tapTab(listScreen()->filterTabs(), chatlist::kAllTab));
}

// Boris's voice note in the trip, transcribed from its button: the partial
// words show under it first, then the whole transcript.
TEST_F(Journey, TranscribesAVoiceNote) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Weekend trip"))) << failureContext(QStringLiteral("open-trip-transcribe"));
    auto note = [] {
        for (const PaintedBubble& b : paintedBubbles(messageList()))
            if (b.kind == MessageKind::voice && !b.mine && b.parts.count(QStringLiteral("voice-transcribe")))
                return std::optional(b);
        return std::optional<PaintedBubble>();
    };
    WAIT_FOR([&] {
        if (note()) return true;
        if (MessageListView* list = messageList()) list->verticalScrollBar()->setValue(list->verticalScrollBar()->minimum());
        return false;
    }(), 30s, "a voice note with its transcribe button");
    const QString id = note()->id;
    auto buttonInView = [&]() -> std::optional<QPoint> {
        MessageListView* list = messageList();
        const auto button = list->partRect(id, QStringLiteral("voice-transcribe"));
        if (!button) return std::nullopt;
        const QPoint at = button->center().toPoint();
        if (list->viewport()->rect().contains(at)) return at;
        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(bar->value() + at.y() - list->viewport()->height() / 2);
        return std::nullopt;
    };
    std::optional<QPoint> at;
    WAIT_FOR((at = buttonInView()), 10s, "the transcribe button in view");
    clickAt(messageList()->viewport(), *at);
    auto transcript = [&]() -> std::optional<QString> {
        MessageListView* list = messageList();
        for (const PaintedBubble& b : paintedBubbles(list))
            if (b.id == id && b.parts.count(QStringLiteral("transcription-text")))
                if (const bubble::MessageRow* row = list->messageRowAt(b.row)) return row->transcriptText();
        return std::nullopt;
    };
    const QString whole = QStringLiteral("Hi! Here is the plan for the weekend trip: we leave on Saturday at nine, "
                                         "bring warm clothes.");
    WAIT_FOR(transcript() == std::optional<QString>(whole), 30s, "the whole transcript under the voice note");
    savePictures(QStringLiteral("voice-transcript"));
    clickAt(messageList()->viewport(), *buttonInView());
    WAIT_FOR(!transcript(), 10s, "the transcript closed again");
}

// Boris's voice note in the trip plays from its play disc; the player bar
// floats over the chat while it plays and stands
// docked under the chat list's top bar, where it pauses and resumes the
// note, and its close ends the sound.
namespace {

PlayerBar* playerBarIn(QWidget* root) {
    if (!root) return nullptr;
    for (auto* bar : root->findChildren<PlayerBar*>(QStringLiteral("player-bar")))
        if (bar->isVisible()) return bar;
    return nullptr;
}

} // namespace

TEST_F(Journey, PlaysAVoiceNoteFromThePlayerBar) {
    needHome();
    ASSERT_TRUE(openChat(QStringLiteral("Weekend trip"))) << failureContext(QStringLiteral("open-trip"));
    auto note = [] {
        for (const PaintedBubble& b : paintedBubbles(messageList()))
            if (b.kind == MessageKind::voice && b.parts.count(QStringLiteral("voice-toggle"))) return std::optional(b);
        return std::optional<PaintedBubble>();
    };
    // The notes lie above what the steps before sent: up, as the user scrolls.
    WAIT_FOR([&] {
        if (note()) return true;
        if (QScrollBar* bar = messageList() ? messageList()->verticalScrollBar() : nullptr)
            bar->setValue(bar->value() - messageList()->viewport()->height() / 2);
        return false;
    }(), 20s, "a voice note's bubble");
    auto disc = [&]() -> std::optional<QRect> {
        const auto b = note();
        if (!b || !messageList()) return std::nullopt;
        const auto part = messageList()->partRect(b->id, QStringLiteral("voice-toggle"));
        if (!part) return std::nullopt;
        return part->toAlignedRect();
    };
    if (const auto r = disc(); r && !messageList()->viewport()->rect().contains(*r))
        messageList()->verticalScrollBar()->setValue(messageList()->verticalScrollBar()->value() + r->center().y() -
                                                     messageList()->viewport()->height() / 2);
    WAIT_FOR(disc() && messageList()->viewport()->rect().contains(*disc()), 10s, "the play disc in view");
    clickAt(messageList()->viewport(), disc()->center());
    if (QMediaDevices::audioOutputs().isEmpty()) {
        // The note cannot play here: the playback ends and leaves no bar.
        WAIT_FOR(!playerBarIn(listScreen()), 20s, "no player bar after the failed start");
        GTEST_SKIP() << "no sound output on this computer: a voice note cannot play";
    }
    QWidget* chat = shown(QStringLiteral("conversation-screen"));
    WAIT_FOR(playerBarIn(chat) && playerBarIn(chat)->view() && playerBarIn(chat)->view()->playing, 20s,
             "the player bar over the chat");
    savePictures(QStringLiteral("player-bar-floating"));

    // The wide window shows the list beside the chat: the bar stands docked
    // under the list's top bar too.
    WAIT_FOR(playerBarIn(listScreen()), 10s, "the player bar docked in the chat list");
    PlayerBar* bar = playerBarIn(listScreen());
    EXPECT_TRUE(bar->docked());
    savePictures(QStringLiteral("player-bar-docked"));
    auto* toggle = bar->findChild<QAbstractButton*>(QStringLiteral("player-bar-toggle"));
    ASSERT_NE(toggle, nullptr);
    click(toggle);
    WAIT_FOR(playerBarIn(listScreen()) && !playerBarIn(listScreen())->view()->playing, 10s, "the note paused");
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Play"));
    click(toggle);
    WAIT_FOR(playerBarIn(listScreen()) && playerBarIn(listScreen())->view()->playing, 10s, "the note playing again");
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Pause"));
    click(bar->findChild<QWidget*>(QStringLiteral("player-bar-close")));
    WAIT_FOR(!playerBarIn(listScreen()), 10s, "the bar gone after its close");
}

// The agent: its folder from the folders page (offered once the agent
// answers for the account), a new conversation from the new-chat button,
// a question typed and sent, and the answer streaming into the last row.
TEST_F(Journey, AsksTheAgentAQuestion) {
    needHome();
    auto* screen = listScreen();
    ASSERT_NE(screen, nullptr);
    const auto agentTab = [] {
        auto* list = listScreen();
        if (!list) return false;  // covered by a page
        const auto& tabs = list->filterTabs()->tabs();
        return std::any_of(tabs.begin(), tabs.end(), [](const chatlist::FolderTab& t) { return t.id == QLatin1String("agent"); });
    };
    if (!agentTab()) {
        screen->runTabAction(chatlist::kAllTab, QStringLiteral("tab-menu-edit"));
        WAIT_FOR(shown(QStringLiteral("folders-add-agent")), 30s, "the agent folder offered on the folders page");
        click(shown(QStringLiteral("folders-add-agent")));
        WAIT_FOR(!shown(QStringLiteral("folders-add-agent")), 20s, "the agent folder added");
        QTest::keyClick(shown(QStringLiteral("folders-screen")), Qt::Key_Escape);
        WAIT_FOR(!shown(QStringLiteral("folders-screen")), 10s, "the folders page closed");
        WAIT_FOR(agentTab(), 20s, "the agent's tab in the strip");
    }
    ASSERT_TRUE(tapTab(listScreen()->filterTabs(), QStringLiteral("agent")));
    WAIT_FOR(shown(QStringLiteral("agent-tab")), 10s, "the agent tab page");
    click(shown(QStringLiteral("new-chat")));
    WAIT_FOR(shown(QStringLiteral("agent-chat")) && shown(QStringLiteral("agent-chat-hint")), 20s,
             "a new agent chat, empty");
    auto* chat = shownAs<AgentChatScreen>(QStringLiteral("agent-chat"));
    ASSERT_NE(chat, nullptr);
    QWidget* field = chat->composer()->field();
    typeInto(field, QStringLiteral("What comes next?"));
    QTest::keyClick(field, Qt::Key_Return);
    const auto last = [chat] { return chat->messages().empty() ? AgentMessage{} : chat->messages().back(); };
    WAIT_FOR(last().role == AgentRole::assistant && last().streaming && !last().text.isEmpty(), 20s,
             "the answer's first pieces");
    const QString early = last().text;
    savePictures(QStringLiteral("agent-streaming"));
    WAIT_FOR(last().text.size() > early.size(), 10s, "the answer growing");
    WAIT_FOR(!last().streaming, 30s, "the answer complete");
    EXPECT_TRUE(last().text.contains(QStringLiteral("You asked: What comes next?"))) << last().text.toStdString();
    EXPECT_FALSE(last().failed);
    // The row lays out on the display's next frame.
    const auto drawn = [chat, &last] {
        const AgentBubble* row = chat->messagesView()->rowOf(last().id);
        return row ? row->drawnText() : QString();
    };
    WAIT_FOR(drawn().contains(QStringLiteral("That is all.")), 5s, "the whole answer painted");
    EXPECT_FALSE(drawn().contains(QStringLiteral("```"))) << drawn().toStdString();
    savePictures(QStringLiteral("agent-answered"));
    click(chat->scaffold()->backButton());
    ASSERT_TRUE(tapTab(listScreen()->filterTabs(), chatlist::kAllTab));
}

// The diagnostics page from the settings: this run's watch is up, so the
// page shows the journal's card with its folder row and the report row.
TEST_F(Journey, OpensDiagnostics) {
    needHome();
    ASSERT_NE(shown(QStringLiteral("desktop-menu")), nullptr) << failureContext(QStringLiteral("menu-for-diagnostics"));
    click(shown(QStringLiteral("desktop-menu")));
    WAIT_FOR(shown(QStringLiteral("main-menu")), 10s, "the main menu");
    if (!until([] { return shown(QStringLiteral("menu-settings")) != nullptr; }, 2s)) {
        QTest::keyClick(shown(QStringLiteral("main-menu")), Qt::Key_Escape);
        until([] { return !shown(QStringLiteral("main-menu")); }, 5s);
        GTEST_SKIP() << "no settings in the main menu of this build";
    }
    click(shown(QStringLiteral("menu-settings")));
    WAIT_FOR(shown(QStringLiteral("settings-diagnostics")), 20s, "the Diagnostics row of the settings");
    click(shown(QStringLiteral("settings-diagnostics")));
    WAIT_FOR(shown(QStringLiteral("diagnostics-show-files")), 20s, "the diagnostics page with the run journal");
    EXPECT_NE(shown(QStringLiteral("diagnostics-share")), nullptr) << failureContext(QStringLiteral("diagnostics-share"));
    EXPECT_TRUE(shown(QStringLiteral("diagnostics-freezes-none")) || shown(QStringLiteral("diagnostics-screen")));

    for (int back = 0; back < 6 && !homeShown(); ++back) {
        if (QWidget* button = shown(QStringLiteral("page-back"))) click(button);
        else if (QWidget* top = QApplication::focusWidget()) QTest::keyClick(top, Qt::Key_Escape);
        settle();
        until([] { return homeShown(); }, 2s);
    }
    needHome();
}

// The rates bot's chat: its panel of coins over the messages, and a coin's
// chart drawn from the bot's answer to a history question.
TEST_F(Journey, OpensTheRatesBotsPanelAndACoinsChart) {
    needHome();
    const QString chat = QStringLiteral("Vantor Rates");
    ASSERT_TRUE(waitListedOnSomeTab(chat)) << failureContext(QStringLiteral("rates-row"));
    ASSERT_TRUE(openChat(chat)) << failureContext(QStringLiteral("open-rates"));
    WAIT_FOR(shown(QStringLiteral("rates-panel")), 30s, "the rates panel over the bot's chat");
    auto* panel = qobject_cast<RatesPanel*>(shown(QStringLiteral("rates-panel")));
    ASSERT_NE(panel, nullptr);
    WAIT_FOR(!panel->list()->rowRect(QStringLiteral("bitcoin")).isEmpty(), 10s, "Bitcoin among the coins");
    savePictures(QStringLiteral("rates-panel"));
    clickAt(panel->list(), panel->list()->rowRect(QStringLiteral("bitcoin")).center());
    WAIT_FOR(shown(QStringLiteral("rate-bitcoin")), 10s, "Bitcoin's detail in the panel");
    WAIT_FOR(shown(QStringLiteral("rate-chart")), 20s, "the chart from the bot's history");
    auto* detail = qobject_cast<RateDetail*>(shown(QStringLiteral("rate-bitcoin")));
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(detail->history(), nullptr);
    EXPECT_EQ(detail->history()->prices.size(), 48u);
    savePictures(QStringLiteral("rates-chart"));
    click(shown(QStringLiteral("rate-back")));
    WAIT_FOR(!shown(QStringLiteral("rate-bitcoin")) && shown(QStringLiteral("rates-list")), 10s,
             "the coins again after Back");
}

TEST_F(Journey, ClosingTheWindowQuits) {
    needHome();
    EXPECT_TRUE(walk->app->closeAndAwaitQuit(20s)) << "the program ran on after its window closed";
    walk->app->end();
}

TEST_F(Journey, StartsAgainSignedInInOneLanguage) {
    ASSERT_TRUE(walk->signedIn) << "not signed in";
    // A run that did not quit by itself ends as its process would.
    walk->app->end();
    QProcess again;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kAgainVariable), walk->root.path());
    env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("ru"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    again.setProcessEnvironment(env);
    again.setProcessChannelMode(QProcess::MergedChannels);
    again.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=JourneyAgain.*")});
    ASSERT_TRUE(until([&] { return again.state() == QProcess::NotRunning; }, 120s)) << "the second start hung";
    const QString output = QString::fromUtf8(again.readAll());
    std::cout << "---- the second start:\n" << output.toStdString() << "---- end of the second start\n";
    EXPECT_EQ(again.exitCode(), 0) << "the second start failed (its output is above)";
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << "the second start's step did not run";
}

// The second start, in a process of its own: signed in at once, the chats
// there, every text in Russian.
TEST(JourneyAgain, SignedInInOneLanguage) {
    if (!qEnvironmentVariableIsSet(kAgainVariable)) GTEST_SKIP() << "runs in the journey's second process";
    AppRun app;
    ASSERT_TRUE(app.start()) << "the first run still held the instance";
    WAIT_FOR(homeShown() || shown(QStringLiteral("login-google")), 60s, "the home");
    ASSERT_EQ(shown(QStringLiteral("login-google")), nullptr) << "signed out after a restart";
    WAIT_FOR(paintedRow(rowsInView(), QStringLiteral("Anna Petrova")) && paintedRow(rowsInView(), russian().text("chatSavedMessages")),
             30s, "the chats after the restart");
    const auto anna = paintedRow(rowsInView(), QStringLiteral("Anna Petrova"));
    EXPECT_FALSE(anna->preview.isEmpty()) << describe(paintedRows(rowsInView())).toStdString();
    EXPECT_FALSE(anna->time.isEmpty()) << describe(paintedRows(rowsInView())).toStdString();
    // The first run's edit came before newer messages: it is not the preview.
    EXPECT_FALSE(anna->preview.contains(QStringLiteral(", edited"))) << describe(paintedRows(rowsInView())).toStdString();
    EXPECT_EQ(listScreen()->filterTabs()->tabs().front().title, russian().text("chatListTabAll"));
    // Open a chat so that the conversation's texts are on screen too.
    ASSERT_TRUE(openChat(QStringLiteral("Boris Ivanov")));
    WAIT_FOR(bubbleWith(QStringLiteral("Are we still on for Saturday?")), 20s, "Boris's chat");
    EXPECT_EQ(textOf(shown(QStringLiteral("search-field"))), russian().text("chatListSearch"));
    EXPECT_EQ(textOf(shown(QStringLiteral("message-field"))), russian().text("inputHintDesktop"));
    EXPECT_EQ(otherLanguageTexts(visibleTexts(), russian()), QStringList()) << failureContext(QStringLiteral("again-language"));
    app.end();
}
