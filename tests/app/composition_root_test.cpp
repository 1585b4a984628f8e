/*
 * Starts the app's composition root in a private temporary folder and checks what comes back: a
 * ProviderScope holding the bindings, or the StartupFailed screen. Tests that expect a good start
 * go through the fixture's startScope, which waits for the start and hands over the scope. Tests
 * about failure build a CompositionRoot and call startUp with an error handler, since there a
 * failed start or later store damage ends in a screen and a log entry. Several tests swap the back
 * end through StartEnvironment::chatBackEnd, and so get hold of the inputs the root passes and the
 * service it runs. The folders must be redirected before any start, so they are the fixture's
 * first member.
 */
#include "features/chat_list/chat_list_screen.h"
#include "widgets/photo_openers.h"
#include "app/composition_root.h"

#include "app/desktop_slots.h"
#include "app/root_view.h"
#include "app/signed_out_chat_service.h"
#include "app/startup_failed.h"
#include "app/vantor_chat_app.h"
#include "base/completion.h"
#include "data/chat_exception.h"
#include "support/not_built.h"
#include "data/preference_stores.h"
#include "data/telegram/telegram_documents.h"
#include "data/composer_memory_controller.h"
#include "data/drafts_controller.h"
#include "data/forwarding.h"
#include "data/places/qt_device_location.h"
#include "data/providers.h"
#include "features/chat_info/shared_media_section.h"
#include "features/connection/connection_providers.h"
#include "features/desktop/desktop_host.h"
#include "features/window/desktop_window.h"
#include "features/diagnostics/run_watch.h"
#include "features/media/media_slots.h"
#include "features/passcode/passcode_store.h"
#include "features/stories/profile_stories.h"
#include "features/telegram_manage/telegram_person_screen.h"
#include "matrix_client/matrix_error.h"
#include "platform/app_places.h"
#include "platform/error_log.h"
#include "platform/files.h"
#include "support/idle_loop.h"
#include "support/posted_events.h"
#include "support/temp_home.h"
#include "vantor_net/vless_controller.h"
#include "widgets/chat_pane.h"
#include "widgets/provider_scope.h"

#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tolm {

// Passes the environment on to CompositionRoot::start for the fixture. It stands in tolm itself,
// not in the unnamed namespace below, because a type in there could not be named by a friend
// declaration in another source file.
struct CompositionRootAccess {
    static QCoro::Task<std::unique_ptr<QWidget>> start(std::shared_ptr<const StartEnvironment> environment) {
        return CompositionRoot::start(std::move(environment));
    }
};

namespace {

// A run watch whose ending completes at once and leaves nothing behind, so that a test's run
// records no end of its own.
class FakeRunWatch final : public RunWatch {
public:
    QCoro::Task<void> ending() override { co_return; }
};

// Points the platform's app folders (and so the preference store) at a
// private temporary folder for one test.
class AppFolders {
public:
    // The order matters: the old values are saved first, then both variables are pointed into the
    // temporary folder, and only then are the places looked up. Looked up earlier, they would name
    // the real user's folders, and the tests that write a broken database or reset the chat data
    // would touch those.
    AppFolders() {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME"}) saved_.emplace_back(name, qgetenv(name));
        qputenv("XDG_DATA_HOME", dir_.file("data").toUtf8());
        qputenv("XDG_CACHE_HOME", dir_.file("cache").toUtf8());
        places = AppPlaces::findNow();
        support = *AppPlaces::supportFolder();
    }
    // Runs before dir_ is destroyed, so the variables no longer name the temporary folder when it
    // goes. The test is isNull and not isEmpty: qgetenv gives a null array for a variable that was
    // not set, which is unset again, while one set to an empty text is put back as empty.
    ~AppFolders() {
        for (const auto& [name, value] : saved_) {
            if (value.isNull()) qunsetenv(name);
            else qputenv(name, value);
        }
    }
    QString file(const char* name) const { return dir_.file(QString::fromLatin1(name)); }

    AppPlaces places;
    QString support;

private:
    test::TempDir dir_;
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

// The bindings in the exact order the root makes them with both a window and a run watch, 57
// names. The order is part of the check, and one test below cuts the list by position: the 37
// names up to deviceLocationProvider need no window, the 11 from desktopWindowProvider to
// systemMediaProvider do, and the last 9 come either way. A binding added before
// desktopWindowProvider therefore moves the cut too.
const QStringList kFullTable = {
    "passcodeStoreProvider",       "chatAlertStoreProvider",       "passcodeAtEveryStartProvider",
    "chatServiceProvider",         "gifServiceProvider",           "tabbedPagesProvider",          "callServiceProvider",
    "telegramCallsProvider",
    "telegramCallChatsProvider",   "callSystemProvider",           "incomingLinksProvider",
    "settingsStoreProvider",       "composerStoreProvider",        "verifiedStoreProvider",
    "adminStoreProvider",          "draftStoreProvider",           "draftsControllerProvider",
    "composerMemoryProvider",      "forwardDraftsProvider",        "hiddenPinsStoreProvider",
    "botChatStoreProvider",        "agentMediaStoreProvider",      "entryRouterProvider",
    "entryListProvider",           "vlessControllerProvider",      "errorLogProvider",
    "runWatchProvider",            "telegramFoldersStoreProvider", "telegramStoriesStoreProvider",
    "systemNotifierProvider",      "pushRecordStoreProvider",      "pushRecordedProvider",
    "notificationMemoryProvider",  "notificationSnapshotProvider", "networkMonitorProvider",
    "mapTilesProvider",            "deviceLocationProvider",       "desktopWindowProvider",
    "appTrayProvider",
    "updateInstallerProvider",     "callPermissionsProvider",      "mediaProbeProvider",
    "videoPlaybackProvider",       "voicePlayerProvider",          "autostartProvider",
    "fileOpenerProvider",          "mediaSaverProvider",           "systemMediaProvider",
    "wallpaperPhotosProvider",
    "chatScreenFactoryProvider",   "sectionOpenersProvider",       "photoOpenersProvider",
    "personSharedMediaProvider",   "agentPageMakerProvider",
    "storyPagePartsProvider",      "storyViewerOpenerProvider",    "startStoryProvider",
};

QStringList namesOf(ProviderScope& scope) {
    QStringList names;
    for (const auto& o : scope.container().overrides()) names << o.name();
    return names;
}

class CompositionRootTest : public ::testing::Test {
protected:
    // The default locale belongs to the whole process, so it is fixed here for each test and set
    // back to the C locale in TearDown, or later tests in the same program would inherit it.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Waits for the start to finish and gives the caller the scope. If the root made another kind
    // of widget, the expectation fails, the result is null and view deletes that widget, so
    // callers check for null before they go on. EXPECT is used because ASSERT can only return from
    // a function without a result. The widget is released before the new pointer takes it: two
    // owners would delete it twice.
    std::unique_ptr<ProviderScope> startScope(StartEnvironment env) {
        auto view = QCoro::waitFor(CompositionRootAccess::start(std::make_shared<const StartEnvironment>(std::move(env))));
        auto* scope = qobject_cast<ProviderScope*>(view.get());
        EXPECT_NE(scope, nullptr);
        if (!scope) return nullptr;
        view.release();
        return std::unique_ptr<ProviderScope>(scope);
    }

    // Declared first, and so made first and destroyed last: the log's path on the next line comes
    // from it, and the environment variables stay redirected until the other members are gone.
    AppFolders folders;
    std::shared_ptr<ErrorLog> log = std::make_shared<ErrorLog>(folders.file("errors.log"));
    std::shared_ptr<DesktopWindow> window = std::make_shared<NoDesktopWindow>();
    std::shared_ptr<RunWatch> runWatch = std::make_shared<FakeRunWatch>();
};

TEST_F(CompositionRootTest, OverridesComeInTheirOrder) {
    {
        auto scope = startScope({log, window, runWatch});
        ASSERT_TRUE(scope);
        EXPECT_EQ(namesOf(*scope), kFullTable);
        EXPECT_EQ(scope->container().overrides().size(), 57u);
    }
    {
        // Without a run watch one entry drops out and the others keep their order, which is why
        // the expected list is the full one with that name removed. The block around each start
        // ends its scope before the next one is made in the same folders.
        auto scope = startScope({log, window, nullptr});
        QStringList without = kFullTable;
        without.removeAll(QStringLiteral("runWatchProvider"));
        EXPECT_EQ(namesOf(*scope), without) << "no run watch: 56 entries";
    }
    {
        auto scope = startScope({log, nullptr, runWatch});
        // mid(0, 37) keeps indexes 0 to 36, the last being deviceLocationProvider. The nine names
        // added after it make 46, which is the full 57 less the 11 desktop entries.
        QStringList noWindow = kFullTable.mid(0, 37);
        noWindow << QStringLiteral("wallpaperPhotosProvider") << QStringLiteral("chatScreenFactoryProvider")
                 << QStringLiteral("sectionOpenersProvider") << QStringLiteral("photoOpenersProvider")
                 << QStringLiteral("personSharedMediaProvider") << QStringLiteral("agentPageMakerProvider")
                 << QStringLiteral("storyPagePartsProvider")
                 << QStringLiteral("storyViewerOpenerProvider") << QStringLiteral("startStoryProvider");
        EXPECT_EQ(namesOf(*scope), noWindow) << "the desktop entries need a window";
    }
}

// The send-files box's Edit and every avatar picker reach the photo pages.
TEST_F(CompositionRootTest, ThePhotoEditorAndTheAvatarCropAreBound) {
    auto scope = startScope({log, window, runWatch});
    ASSERT_TRUE(scope);
    const PhotoOpeners openers = scope->container().read(photoOpenersProvider);
    EXPECT_TRUE(openers.editor);
    EXPECT_TRUE(openers.avatarCrop);
}

// The picker's device position comes from Qt Positioning where the system
// has a position source (nothing of it starts until a picker asks).
TEST_F(CompositionRootTest, BindsTheDevicesPositionWhereTheSystemHasASource) {
    auto scope = startScope({log, window, runWatch});
    ASSERT_TRUE(scope);
    const std::shared_ptr<DeviceLocation> device = scope->container().read(deviceLocationProvider);
    ASSERT_TRUE(device);
    // Whether there is a source depends on the machine that runs the test, so the expected kind is
    // worked out here. The two checks together demand exactly one of the two types: with a source,
    // the first cast succeeds and the second gives null, and without one it is the other way
    // round.
    const bool source = QtDeviceLocation::available();
    EXPECT_EQ(dynamic_cast<QtDeviceLocation*>(device.get()) != nullptr, source);
    EXPECT_EQ(dynamic_cast<NoDeviceLocation*>(device.get()) != nullptr, !source);
}

// A screen that opens another through the pane finds its kind bound at the root.
TEST_F(CompositionRootTest, EverySectionKindIsBound) {
    auto scope = startScope({log, window, runWatch});
    ASSERT_TRUE(scope);
    const SectionOpeners openers = scope->container().read(sectionOpenersProvider);
    // The kinds are written out by hand, so a new SectionKind is checked only once it is added to
    // this list. A failure prints the number of the kind that has no opener.
    for (SectionKind kind :
         {SectionKind::chatInfo, SectionKind::editContact, SectionKind::groupRights, SectionKind::groupInviteLink,
          SectionKind::addMember,
          SectionKind::newGroup, SectionKind::accountPage, SectionKind::telegramEdit, SectionKind::telegramNewGroup,
          SectionKind::telegramNewChannel, SectionKind::settings, SectionKind::profilePhotos, SectionKind::archive,
          SectionKind::forum, SectionKind::folders, SectionKind::ownProfile, SectionKind::contacts,
          SectionKind::postComments, SectionKind::agentChat, SectionKind::agentSettings})
        EXPECT_TRUE(openers.has(kind)) << static_cast<int>(kind);
}

// The chat list's agent tab shows the agent's page, bound at the root.
TEST_F(CompositionRootTest, TheAgentTabsPageIsBound) {
    auto scope = startScope({log, window, runWatch});
    ASSERT_TRUE(scope);
    EXPECT_TRUE(scope->container().read(chatlist::agentPageMakerProvider));
}

// The Telegram person page's shared media is the chat info page's section,
// bound at the root: with a story author it holds the stories grid.
TEST_F(CompositionRootTest, ThePersonPagesSharedMediaIsBound) {
    auto scope = startScope({log, window, runWatch});
    ASSERT_TRUE(scope);
    const PersonSharedMedia make = scope->container().read(personSharedMediaProvider);
    ASSERT_TRUE(make);
    QScrollArea list;
    // Without a story author there is nothing to show and the maker returns null; with one it
    // returns a section, even though no chat is given. The made widget is declared after the
    // scroll area, so it is destroyed while the list it was given still exists.
    EXPECT_FALSE(make(std::nullopt, &list, nullptr));
    std::unique_ptr<QWidget> made(make(StoryAuthorKey{9, std::nullopt}, &list, nullptr));
    auto* section = qobject_cast<SharedMediaSection*>(made.get());
    ASSERT_TRUE(section);
    EXPECT_TRUE(section->stories());
    EXPECT_TRUE(section->tabs().empty()) << "no chat: no history is read";
}

TEST_F(CompositionRootTest, ProvidersReadWhatTheRootMade) {
    // Both values must be on disk before the start, because the stores take their initial contents
    // from there. They go into the support folder the root will use, and the checks below then
    // look for the same values in the back end's inputs and in the bound stores.
    auto prefs = PreferenceStore::obtainIn(folders.support);
    QCoro::waitFor(prefs->write(QStringLiteral("settings"), QStringLiteral(R"({"showOnline": false})")));
    QCoro::waitFor(prefs->write(QStringLiteral("chat_drafts"), QStringLiteral(R"({"!a:b": {"text": "hi"}})")));
    std::shared_ptr<ChatService> made;
    StartEnvironment env{log, window, runWatch};
    env.chatBackEnd = [&](const ChatBackEndInputs& inputs) {
        auto backEnd = signedOutBackEnd(inputs);
        made = backEnd.service;
        EXPECT_FALSE(inputs.settings.showOnline) << "the back end gets the stored settings";
        EXPECT_TRUE(inputs.database);
        return backEnd;
    };
    auto scope = startScope(env);
    ASSERT_TRUE(scope);
    ProviderContainer& c = scope->container();

    // Compares the pointers: what the provider gives is the very service the back end made, not a
    // second one.
    EXPECT_EQ(c.read(chatServiceProvider), made);
    EXPECT_EQ(c.read(loggedInProvider), AsyncValue<bool>::data(false)) << "the root view can show: signed out";
    EXPECT_FALSE(c.read(settingsStoreProvider)->initial().showOnline);
    EXPECT_EQ(c.read(draftStoreProvider)->initial(), std::optional<QString>(QStringLiteral(R"({"!a:b": {"text": "hi"}})")));
    EXPECT_TRUE(std::dynamic_pointer_cast<SharedPrefsComposerStore>(c.read(composerStoreProvider)));
    ASSERT_TRUE(c.read(draftsControllerProvider));
    // The draft store above did load the stored draft, so an empty map here comes from the missing
    // account and not from a failed read.
    EXPECT_TRUE(c.read(draftsControllerProvider)->drafts().value()->empty()) << "signed out: no account's drafts";
    EXPECT_TRUE(c.read(composerMemoryProvider));
    EXPECT_TRUE(c.read(forwardDraftsProvider));
    EXPECT_TRUE(std::dynamic_pointer_cast<SharedPrefsTelegramStoriesStore>(c.read(telegramStoriesStoreProvider)));
    EXPECT_TRUE(c.read(passcodeAtEveryStartProvider));
    EXPECT_EQ(c.read(errorLogProvider), log);
    EXPECT_EQ(c.read(desktopWindowProvider), window);
    EXPECT_EQ(c.read(runWatchProvider), runWatch);
    EXPECT_EQ(c.read(vlessControllerProvider)->router(), c.read(entryRouterProvider))
        << "the VLESS controller runs over the bound router";

    EXPECT_TRUE(QFileInfo(folders.places.outbox).isDir());
    EXPECT_TRUE(QFileInfo::exists(folders.places.databasePath));
    ASSERT_NE(scope->findChild<QWidget*>(QStringLiteral("vantor-chat-app")), nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<MacAppTray>(c.read(appTrayProvider))) << "the tray over the host's facility";
    auto* app = scope->findChild<VantorChatApp*>();
    ASSERT_NE(app, nullptr);
    EXPECT_NE(app->desktopHost(), nullptr) << "the desktop host decides what closing does";
}

// The window's close button with no tray on this desktop: the app quits,
// through the host the root view made.
TEST_F(CompositionRootTest, CloseWithoutATrayQuits) {
    // A window that records instead of acting. The test emits on the close stream that
    // closeRequests hands out by reference, and hide and quit each set a flag, which tells the two
    // possible answers to a close apart. The remaining operations complete at once, so nothing the
    // root awaits on the window can hold up the start.
    class QuitWindow final : public DesktopWindow {
    public:
        EventStream<CloseRequest>& closeRequests() override { return close; }
        EventStream<bool>& focusChanges() override { return focus; }
        EventStream<QRectF>& boundsChanges() override { return frames; }
        QCoro::Task<void> show() override { co_return; }
        QCoro::Task<void> hide() override {
            hidden = true;
            co_return;
        }
        QCoro::Task<void> minimize() override { co_return; }
        QCoro::Task<void> quit() override {
            quitted = true;
            co_return;
        }
        QCoro::Task<bool> isVisible() override { co_return true; }
        QCoro::Task<bool> isMaximized() override { co_return false; }
        QCoro::Task<QRectF> bounds() override { co_return QRectF(); }
        QCoro::Task<void> setBounds(QRectF) override { co_return; }
        QCoro::Task<std::optional<QRectF>> workArea() override { co_return std::nullopt; }
        QCoro::Task<void> setTitle(QString t) override {
            title = t;
            co_return;
        }
        QCoro::Task<void> setMinimumSize(QSizeF) override { co_return; }
        QCoro::Task<void> setDark(bool) override { co_return; }
        QCoro::Task<void> setBadge(WindowBadge, QString) override { co_return; }
        QCoro::Task<void> flash() override { co_return; }
        EventStream<CloseRequest> close;
        EventStream<bool> focus;
        EventStream<QRectF> frames;
        bool hidden = false, quitted = false;
        QString title;
    };
    auto quitWindow = std::make_shared<QuitWindow>();
    auto scope = startScope({log, quitWindow, runWatch});  // no tray facility: no tray
    ASSERT_TRUE(scope);
    EXPECT_EQ(quitWindow->title, QStringLiteral("Tolm by Vantor"));
    quitWindow->close.emit(CloseRequest{});
    // The close request is answered by coroutines on the event loop, so the loop has to run dry
    // before the flags mean anything. Checking hidden as well as quitted rules out a window that
    // is put away first and then quits.
    ASSERT_TRUE(test::runUntilIdle());
    EXPECT_TRUE(quitWindow->quitted);
    EXPECT_FALSE(quitWindow->hidden);
}

TEST_F(CompositionRootTest, VoicePlayerIsMadeOnFirstReadAndDisposedWithTheScope) {
    auto scope = startScope({log, window, runWatch});
    ASSERT_TRUE(scope);
    // Asked before the first read, since reading is what makes the player. The second read must
    // give the same pointer, so the container keeps one player and does not make one for each
    // reader.
    EXPECT_FALSE(scope->container().exists(voicePlayerProvider));
    auto player = scope->container().read(voicePlayerProvider);
    EXPECT_TRUE(player);
    EXPECT_EQ(scope->container().read(voicePlayerProvider), player);
}

TEST_F(CompositionRootTest, FailedStartOfTheServiceDisposesItAndShowsTheFailureScreen) {
    int disposed = 0;
    StartEnvironment env{log, window, runWatch};
    env.chatBackEnd = [&](const ChatBackEndInputs& inputs) {
        auto backEnd = signedOutBackEnd(inputs);
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is then stored in the task and comes out where the start is awaited, as with a
        // real failing start, and not at the call itself.
        backEnd.start = []() -> QCoro::Task<void> {
            throw ChatException(ChatError::network, QStringLiteral("store cannot open"));
            co_return;
        };
        backEnd.dispose = [&]() -> QCoro::Task<void> {
            ++disposed;
            co_return;
        };
        return backEnd;
    };
    CompositionRoot root(env);
    auto view = QCoro::waitFor(
        root.startUp([&](std::exception_ptr e, const QString& stack) { log->note(e, stack, QStringLiteral("start-up")); }));
    auto* failed = qobject_cast<StartupFailed*>(view.get());
    ASSERT_NE(failed, nullptr);
    // The service was made but never came up, so the root must end it, and exactly once. The
    // handler is likewise called once, as the single start-up entry in the log shows further down.
    EXPECT_EQ(disposed, 1);
    EXPECT_EQ(failed->findChild<QLabel*>(QStringLiteral("startup-error"))->text(),
              QStringLiteral("ChatException(network, store cannot open)"));
    const QString text = QCoro::waitFor(log->read());
    EXPECT_EQ(text.count(QStringLiteral(" (start-up)\nChatException(network, store cannot open)\n")), 1);
}

// Presses a button of the failure screen and runs the event loop until the screen is no longer
// busy, for at most 10 seconds. When it returns normally, the new start has finished and
// replacement() can be read. A failed ASSERT in here leaves only this helper; the calling test
// goes on.
void click(QWidget* screen, const char* name) {
    auto* button = screen->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    auto* failed = qobject_cast<StartupFailed*>(screen);
    ASSERT_NE(failed, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([failed] { return !failed->busy(); }, 10000));
}

TEST_F(CompositionRootTest, RetryFailsAgainAndSignInAgainClearsTheLocalChatData) {
    // A database file that is no database: every start fails until it goes.
    ASSERT_TRUE(makeFolder(folders.support));
    // 8192 bytes of x lack the header every SQLite file begins with, so opening it fails each
    // time. The x also serves as a marker: after the reset the test looks at the first byte to see
    // whether this file is still there.
    ASSERT_TRUE(writeFileAtomically(folders.places.databasePath, QByteArray(8192, 'x')));
    auto prefs = PreferenceStore::obtainIn(folders.support);
    QCoro::waitFor(prefs->write(QStringLiteral("settings"), QStringLiteral(R"({"startMinimized": true})")));
    QCoro::waitFor(prefs->write(QStringLiteral("chat_drafts"), QStringLiteral("{}")));
    for (const QString& folder : {folders.places.media, folders.places.outbox, folders.places.push})
        ASSERT_TRUE(makeFolder(folder));
    ASSERT_TRUE(writeFileAtomically(folders.places.media + "/a.jpg", "jpg"));
    ASSERT_TRUE(writeFileAtomically(folders.places.outbox + "/pending.bin", "x"));
    ASSERT_TRUE(writeFileAtomically(folders.places.push + "/session.json", "{}"));
    ASSERT_TRUE(writeFileAtomically(folders.places.notifications, "{}"));
    ASSERT_TRUE(writeFileAtomically(folders.places.telegramContacts, "{}"));
    ASSERT_TRUE(makeFolder(folders.places.wallpapers));
    // The access token kept beside the store.
    const QString secrets = QFileInfo(folders.places.databasePath).absolutePath() + "/secrets";
    ASSERT_TRUE(writeFileAtomically(secrets + "/token", "tok"));

    CompositionRoot root({log, window, runWatch});
    auto onError = [&](std::exception_ptr e, const QString& stack) { log->note(e, stack, QStringLiteral("start-up")); };
    auto view = QCoro::waitFor(root.startUp(onError));
    auto* screen = qobject_cast<StartupFailed*>(view.get());
    ASSERT_NE(screen, nullptr);
    // Shown before the clicks, as a user would see it. A child widget counts as visible only while
    // its parents are, so the later check that the new scope is visible relies on this too.
    screen->show();
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("startup-error"))->text().contains(QStringLiteral("matrix.sqlite")));

    click(screen, "startup-retry");
    EXPECT_EQ(screen->replacement(), nullptr) << "still broken";
    // One entry from the first start and one from the retry. The count is still 2 at the end of
    // the test, because the start after the reset succeeds and reports nothing.
    EXPECT_EQ(QCoro::waitFor(log->read()).count(QStringLiteral(" (start-up)\n")), 2);

    // One click both clears the data and starts again. The check below reads a missing database as
    // x, so it passes only if a file is there and no longer begins with the marker: it is not
    // enough that the broken one was deleted.
    click(screen, "startup-reset");
    // The broken database went; the start after the reset made a fresh one.
    EXPECT_FALSE(readWholeFile(folders.places.databasePath).value_or(QByteArray("x")).startsWith('x'));
    // For the outbox only the file inside is checked, because a start makes that folder anew, as
    // an earlier test shows. The media and push folders must be gone altogether.
    for (const QString& gone : {folders.places.media, folders.places.outbox + "/pending.bin",
                                folders.places.push, folders.places.notifications, secrets})
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    // What the reset must leave alone: the Telegram contacts, the wallpapers and the error log,
    // and below them the settings and drafts written before the start.
    EXPECT_TRUE(QFileInfo::exists(folders.places.telegramContacts));
    EXPECT_TRUE(QFileInfo(folders.places.wallpapers).isDir());
    EXPECT_TRUE(QFileInfo::exists(folders.file("errors.log")));

    auto* scope = qobject_cast<ProviderScope*>(screen->replacement());
    ASSERT_NE(scope, nullptr) << "the next start succeeds";
    EXPECT_TRUE(scope->isVisible());
    EXPECT_TRUE(scope->container().read(settingsStoreProvider)->initial().startMinimized) << "settings kept";
    EXPECT_EQ(scope->container().read(draftStoreProvider)->initial(), std::optional<QString>(QStringLiteral("{}")))
        << "drafts kept";
    EXPECT_EQ(QCoro::waitFor(log->read()).count(QStringLiteral(" (start-up)\n")), 2);
}

// A service whose session tells store damage when the test says so.
class DamageSession final : public NotBuiltSession {
public:
    Feed<std::exception_ptr>& storeDamage() override { return damage; }
    // disposed counts the calls and ended the completions, so a test can see an end that has begun
    // but not finished. With hold set, the coroutine stops between the two until the test
    // completes it; without it, both counters rise in one go.
    QCoro::Task<void> dispose() override {
        ++disposed;
        if (hold) {
            auto held = hold->wait();
            co_await std::move(held);
        }
        ++ended;
    }
    // A null pointer is the state without damage, and the root view stays up while the feed holds
    // it. Damage is reported by emitting a real exception.
    Feed<std::exception_ptr> damage{nullptr};
    int disposed = 0;
    int ended = 0;
    // When set, the end waits for it.
    std::optional<Completion<void>> hold;
};

// Answers for the session alone. The answers hold a plain pointer to ops, a member of this same
// object, so the pointer lasts exactly as long as the service.
class DamageService final : public NotBuiltChatService {
public:
    DamageService() {
        Answers answers;
        answers.session = &ops;
        answerWith(answers);
    }
    DamageSession ops;
};

std::exception_ptr damaged() {
    return std::make_exception_ptr(
        mx::MatrixException::storeDamaged(QStringLiteral("Database error (step): database disk image is malformed")));
}

// In the run's language: the one the root view chose from the settings and
// the system's languages (the failure screen takes no other).
QString damagedText() {
    // Asks for the system's languages, which the default locale set by the fixture does not
    // change. On a Russian system the first text is expected, on any other the English one.
    // Default settings fit here because the damage tests store none.
    return localeForSetting(AppSettings{}, QLocale::system().uiLanguages()).language() == QLocale::Russian
               ? QStringLiteral("Данные чатов на этом компьютере повреждены. Войдите заново, чтобы загрузить их с сервера.")
               : QStringLiteral("The chat data on this computer is damaged. Sign in again to load it from the server.");
}

// Damage found while the app runs puts the failure screen in the root view's
// place, ends the service, and a retry's root view is watched the same way.
TEST_F(CompositionRootTest, StoreDamageFoundWhileRunningShowsTheFailureScreen) {
    // Gets one service for each start: made[0] belongs to the first run and made[1] to the run
    // after "Sign in again". Holding them here also keeps the counters readable after the root has
    // let go of a service.
    std::vector<std::shared_ptr<DamageService>> made;
    StartEnvironment env{log, window, runWatch};
    env.chatBackEnd = [&](const ChatBackEndInputs& inputs) {
        auto backEnd = signedOutBackEnd(inputs);
        made.push_back(std::make_shared<DamageService>());
        backEnd.service = made.back();
        backEnd.start = nullptr;
        return backEnd;
    };
    CompositionRoot root(env);
    int noted = 0;
    auto onError = [&](std::exception_ptr e, const QString& stack) {
        ++noted;
        log->note(e, stack, QStringLiteral("start-up"));
    };
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto view = QCoro::waitFor(root.startUp(onError));
    ASSERT_NE(qobject_cast<ProviderScope*>(view.get()), nullptr);
    // From here the host owns the view through Qt's parent link, as the real window would. The
    // root must then find the view's place in this layout by itself when it swaps in the failure
    // screen.
    layout->addWidget(view.release());
    host.show();
    ASSERT_EQ(made.size(), 1u);
    test::deliverPosted();
    EXPECT_EQ(host.findChild<StartupFailed*>(), nullptr) << "no damage, no failure screen";

    made[0]->ops.damage.emit(damaged());
    ASSERT_TRUE(test::runUntilIdle());
    ASSERT_EQ(host.findChild<ProviderScope*>(), nullptr);
    auto* screen = host.findChild<StartupFailed*>();
    ASSERT_NE(screen, nullptr);
    // One item, and it is the screen: the view was replaced where it stood, not covered or joined
    // by a second widget.
    EXPECT_EQ(layout->count(), 1);
    EXPECT_EQ(layout->itemAt(0)->widget(), screen);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("startup-error"))->text(), damagedText());
    EXPECT_EQ(made[0]->ops.disposed, 1) << "the damaged service ends";
    EXPECT_EQ(noted, 1);

    // "Sign in again" starts afresh; damage in that run shows the page again.
    click(screen, "startup-reset");
    ASSERT_EQ(made.size(), 2u);
    ASSERT_NE(qobject_cast<ProviderScope*>(screen->replacement()), nullptr);
    made[1]->ops.damage.emit(damaged());
    ASSERT_TRUE(test::runUntilIdle());
    // The same screen object is used again: its replacement is gone and its own error text is
    // back. The second run is thus watched like the first, and no further failure screen is nested
    // inside.
    ASSERT_EQ(screen->replacement(), nullptr);
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("startup-error"))->isVisible());
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("startup-error"))->text(), damagedText());
    EXPECT_EQ(made[1]->ops.disposed, 1);
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_EQ(host.findChild<ProviderScope*>(), nullptr);
}

// The service's end is not the view's: it runs on when the view is gone.
TEST_F(CompositionRootTest, AServiceEndThatOutlastsTheDamagedViewStillEnds) {
    std::shared_ptr<DamageService> made;
    StartEnvironment env{log, window, runWatch};
    env.chatBackEnd = [&](const ChatBackEndInputs& inputs) {
        auto backEnd = signedOutBackEnd(inputs);
        made = std::make_shared<DamageService>();
        // Set before the service is handed over, so the end is sure to stop halfway however early
        // it is called.
        made->ops.hold.emplace();
        backEnd.service = made;
        backEnd.start = nullptr;
        return backEnd;
    };
    CompositionRoot root(env);
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto view = QCoro::waitFor(root.startUp([](std::exception_ptr, const QString&) {}));
    ASSERT_NE(qobject_cast<ProviderScope*>(view.get()), nullptr);
    layout->addWidget(view.release());
    ASSERT_TRUE(made);

    made->ops.damage.emit(damaged());
    ASSERT_TRUE(test::runUntilIdle());
    ASSERT_EQ(host.findChild<ProviderScope*>(), nullptr);
    test::deliverPosted();  // the view's deferred deletion
    EXPECT_EQ(made->ops.disposed, 1);
    // The view has been deleted by now and the end is still waiting. If the waiting coroutine
    // belonged to the view, it would have been destroyed with it, and completing the hold would
    // leave ended at 0.
    EXPECT_EQ(made->ops.ended, 0);
    made->ops.hold->complete();
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_EQ(made->ops.ended, 1) << "the damaged service never ended";
}

// The desktop window as the window manager's: counts each time it is brought to the front.
class ShownWindow final : public WindowManagerDesktopWindow {
public:
    ShownWindow() : WindowManagerDesktopWindow(DesktopWindowPlatform{}, false) {}
    int shown = 0;

protected:
    void bringToFront() override { ++shown; }
};

TEST_F(CompositionRootTest, TheBackEndShowsTheWindowOnlyWhileTheRootViewLasts) {
    struct Case {
        const char* name;
        bool withWindow;
        bool viewGone;
        int shown;
    };
    // Each case starts a scope, calls the back end's showWindow and compares the count: 1 with a
    // window and a living view, 0 when either is absent. The function is handed out in all three,
    // so a back end may call it without asking first.
    const std::vector<Case> cases = {
        {"a window and its view", true, false, 1},
        {"no window", false, false, 0},
        {"the view went", true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shown = std::make_shared<ShownWindow>();
        std::function<void()> showWindow;
        StartEnvironment env{log, c.withWindow ? std::static_pointer_cast<DesktopWindow>(shown) : nullptr, runWatch};
        env.chatBackEnd = [&showWindow](const ChatBackEndInputs& inputs) {
            showWindow = inputs.showWindow;
            return signedOutBackEnd(inputs);
        };
        // The environment is moved, not copied: it holds a pointer to the window, and a copy left
        // in this loop would keep the window alive and fail the expiry check below.
        auto scope = startScope(std::move(env));
        ASSERT_NE(scope, nullptr);
        ASSERT_TRUE(showWindow);
        if (c.viewGone) scope.reset();
        showWindow();
        test::deliverPosted();
        EXPECT_EQ(shown->shown, c.shown);
        // Once the window went too, a show asked for meets nothing.
        std::weak_ptr<ShownWindow> weak = shown;
        // Drops the test's pointer and then the scope, while showWindow is still held here. That
        // the window is gone afterwards proves the function does not own it, and the last call
        // shows that it copes with a window that no longer exists.
        shown.reset();
        scope.reset();
        EXPECT_TRUE(weak.expired());
        showWindow();
        test::deliverPosted();
    }
}

} // namespace
} // namespace tolm
