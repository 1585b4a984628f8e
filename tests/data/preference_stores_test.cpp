/*
 * Exercises the preference stores against real files in a temporary folder, from the typed stores
 * that hold one document each down to the file store beneath them. Typed stores are opened from a
 * source, save through a preference store shared within the process, and are checked by reopening
 * them or by reading the file through a separate file store. When no preference store can be had,
 * opening gives an in-memory twin instead. The later tests cover the file itself: permissions,
 * damage, failed writes, and changes still queued when the store is flushed, reloaded, destroyed
 * or told that the application is quitting.
 */
#include "data/preference_stores.h"
#include "data/telegram/telegram_documents.h"
#include "platform/files.h"
#include "support/idle_loop.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tolm;

namespace {

class PreferenceStoresTest : public ::testing::Test {
protected:
    QString folder() const { return dir_.file(QStringLiteral("support")); }
    PreferenceSource source() const { return preferencesIn(folder()); }
    // Gives the copy shared by this process for the folder, which may lag behind the file;
    // onDisk() builds its own store to get round that.
    std::shared_ptr<PreferenceStore> prefs() const { return PreferenceStore::obtainIn(folder()); }

    // A source whose folder cannot be made: its path is taken by a file.
    PreferenceSource broken() {
        // A plain file sits where the folder should be, so creating the folder fails whatever the
        // user's rights are.
        const QString path = dir_.file(QStringLiteral("taken"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return preferencesIn(path);
    }

    // The document written to disk under key, read by a new process's view.
    std::optional<QString> onDisk(const QString& key) const {
        FilePreferenceStore fresh(folder());
        return fresh.read(key);
    }

    // Each test gets its own directory, so neither files nor shared stores carry over from one
    // test to the next.
    test::TempDir dir_;
};

} // namespace

TEST_F(PreferenceStoresTest, SettingsRoundTripThroughTheFile) {
    auto store = test::run(SharedPrefsSettingsStore::open(source()));
    // The twin starts with the same defaults, so comparing values couldn't tell the two apart; the
    // type has to be checked.
    ASSERT_TRUE(dynamic_cast<SharedPrefsSettingsStore*>(store.get())) << "a missing key is no failure";
    EXPECT_EQ(store->initial(), AppSettings{});

    const auto changed = AppSettings{}.copyWith([](AppSettings& s) {
        s.themeMode = AppThemeMode::light;
        s.interfaceScale = 200;
    });
    test::run(store->save(changed));
    EXPECT_EQ(store->initial(), AppSettings{}) << "initial never refreshes";
    // Read from the file because initial() keeps the value from opening and so can't show that the
    // save landed.
    EXPECT_EQ(AppSettings::decode(onDisk(QStringLiteral("settings"))), changed);

    auto reopened = SharedPrefsSettingsStore::openNow(source());
    EXPECT_EQ(reopened->initial(), changed);
}

// Unreadable text costs the value but not the store: the file-backed store is still installed, so
// the next save replaces the broken document. Falling back to the twin here would lose all later
// saves.
TEST_F(PreferenceStoresTest, SettingsThatAreNotJsonGiveDefaultsAndAreOverwritten) {
    test::run(prefs()->write(QStringLiteral("settings"), QStringLiteral("{broken")));
    auto store = SharedPrefsSettingsStore::openNow(source());
    ASSERT_TRUE(dynamic_cast<SharedPrefsSettingsStore*>(store.get())) << "not the twin";
    EXPECT_EQ(store->initial(), AppSettings{});
    test::run(store->save(AppSettings{}));
    EXPECT_EQ(onDisk(QStringLiteral("settings")), AppSettings{}.encode());
}

// Callers get a working object in every case: a folder that can't be made, a source that throws
// and a source that returns null all lead to the twin, and no exception leaves openNow().
TEST_F(PreferenceStoresTest, EveryStoreFallsBackToItsTwinWithoutAPreferenceStore) {
    const auto bad = broken();
    auto settings = test::run(SharedPrefsSettingsStore::open(bad));
    EXPECT_TRUE(dynamic_cast<MemorySettingsStore*>(settings.get()));
    EXPECT_EQ(settings->initial(), AppSettings{});
    EXPECT_TRUE(dynamic_cast<MemoryComposerStore*>(SharedPrefsComposerStore::openNow(bad).get()));
    EXPECT_TRUE(dynamic_cast<MemoryVerifiedStore*>(SharedPrefsVerifiedStore::openNow(bad).get()));
    EXPECT_TRUE(dynamic_cast<MemoryAdminStore*>(SharedPrefsAdminStore::openNow(bad).get()));
    EXPECT_TRUE(dynamic_cast<MemoryDraftStore*>(SharedPrefsDraftStore::openNow(bad).get()));
    EXPECT_TRUE(dynamic_cast<MemoryHiddenPinsStore*>(SharedPrefsHiddenPinsStore::openNow(bad).get()));
    EXPECT_TRUE(dynamic_cast<MemoryBotChatStore*>(SharedPrefsBotChatStore::openNow(bad).get()));
    EXPECT_TRUE(dynamic_cast<MemoryTelegramFoldersStore*>(SharedPrefsTelegramFoldersStore::openNow(bad).get()));
    EXPECT_TRUE(dynamic_cast<MemoryTelegramStoriesStore*>(SharedPrefsTelegramStoriesStore::openNow(bad).get()));

    // A source that throws or gives nothing is handled the same way.
    auto throwing = SharedPrefsAdminStore::openNow([]() -> std::shared_ptr<PreferenceStore> {
        throw std::runtime_error("no store");
    });
    EXPECT_TRUE(dynamic_cast<MemoryAdminStore*>(throwing.get()));
    EXPECT_FALSE(throwing->initial().has_value());
    auto empty = SharedPrefsAdminStore::openNow([] { return std::shared_ptr<PreferenceStore>(); });
    EXPECT_TRUE(dynamic_cast<MemoryAdminStore*>(empty.get()));
}

// A twin's save() completes without error but leaves initial() as constructed: verified still
// holds "@a:s" after an empty set is saved.
TEST_F(PreferenceStoresTest, TwinSaveKeepsNothing) {
    MemorySettingsStore settings;
    test::run(settings.save(AppSettings{}.copyWith([](AppSettings& s) { s.trayIcon = false; })));
    EXPECT_EQ(settings.initial(), AppSettings{});
    MemoryVerifiedStore verified({QStringLiteral("@a:s")});
    test::run(verified.save({}));
    EXPECT_EQ(verified.initial(), std::set<QString>{QStringLiteral("@a:s")});
    MemoryDraftStore drafts;
    test::run(drafts.save(QStringLiteral("{}")));
    EXPECT_FALSE(drafts.initial().has_value());
}

TEST_F(PreferenceStoresTest, EachDocumentRoundTripsUnderItsKey) {
    // Composer memory.
    test::run(SharedPrefsComposerStore::openNow(source())->save(
        ComposerMemory::decode(QStringLiteral(R"({"tab":"gif"})"))));
    EXPECT_EQ(SharedPrefsComposerStore::openNow(source())->initial().tab, ComposerTab::gif);

    // Verified people, written as a sorted array.
    test::run(SharedPrefsVerifiedStore::openNow(source())->save(
        {QStringLiteral("@z:s"), QStringLiteral("@a:s")}));
    // Saved as z then a, written as a then z, so the text on disk doesn't depend on the order of
    // insertion.
    EXPECT_EQ(onDisk(QStringLiteral("verified")), QStringLiteral(R"(["@a:s","@z:s"])"));
    EXPECT_EQ(SharedPrefsVerifiedStore::openNow(source())->initial().size(), 2u);

    // Hidden pins.
    const std::map<QString, QString> pins{{QStringLiteral("!r"), QStringLiteral("$e")}};
    test::run(SharedPrefsHiddenPinsStore::openNow(source())->save(pins));
    EXPECT_EQ(SharedPrefsHiddenPinsStore::openNow(source())->initial(), pins);

    // Raw-text documents.
    test::run(SharedPrefsDraftStore::openNow(source())->save(QStringLiteral(R"({"!r":{"text":"hi"}})")));
    EXPECT_EQ(SharedPrefsDraftStore::openNow(source())->initial(), QStringLiteral(R"({"!r":{"text":"hi"}})"));
    // This store passes its text through unparsed, so whoever reads it has to cope with text that
    // isn't JSON.
    test::run(SharedPrefsBotChatStore::openNow(source())->save(QStringLiteral("not even json")));
    EXPECT_EQ(SharedPrefsBotChatStore::openNow(source())->initial(), QStringLiteral("not even json"));

    // The stores share one file and never drop each other's keys.
    const auto keys = FilePreferenceStore(folder()).keys();
    for (const char* key : {"composer", "verified", "hidden_pins", "chat_drafts", "telegram_bot_chats"})
        EXPECT_TRUE(keys.contains(QLatin1String(key))) << key;
}

TEST_F(PreferenceStoresTest, AdminNoneRemovesTheKey) {
    auto admin = SharedPrefsAdminStore::openNow(source());
    EXPECT_FALSE(admin->initial().has_value());
    test::run(admin->save(QStringLiteral("admin-state")));
    EXPECT_EQ(SharedPrefsAdminStore::openNow(source())->initial(), QStringLiteral("admin-state"));
    // Saving nullopt removes the key instead of writing an empty document, so the next open finds
    // no account, just as before the first save.
    test::run(admin->save(std::nullopt));
    EXPECT_FALSE(onDisk(QStringLiteral("admin_account")).has_value());
    EXPECT_FALSE(MemoryAdminStore().initial().has_value());
}

TEST_F(PreferenceStoresTest, EmptyTelegramDocumentsRemoveTheirKeys) {
    auto folders = SharedPrefsTelegramFoldersStore::openNow(source());
    TelegramFolders f;
    f.folders = {nlohmann::json{{"id", "tg-1"}}};
    test::run(folders->save(f));
    EXPECT_EQ(SharedPrefsTelegramFoldersStore::openNow(source())->initial(), f);
    TelegramFolders noFolders;
    // The folder list alone decides whether the document is empty: allAt is 5 and contacts has an
    // entry, yet the key is removed because folders is empty.
    noFolders.allAt = 5;
    noFolders.contacts = {QStringLiteral("!c")};
    test::run(folders->save(noFolders));
    EXPECT_FALSE(onDisk(QStringLiteral("telegram_folders")).has_value());

    auto stories = SharedPrefsTelegramStoriesStore::openNow(source());
    TelegramStories s;
    s.peers = {nlohmann::json{{"peer", 1}}};
    test::run(stories->save(s));
    EXPECT_EQ(SharedPrefsTelegramStoriesStore::openNow(source())->initial(), s);
    test::run(stories->save(TelegramStories{}));
    EXPECT_FALSE(onDisk(QStringLiteral("telegram_stories")).has_value());
    EXPECT_TRUE(SharedPrefsTelegramStoriesStore::openNow(source())->initial().peers.empty());
}

TEST_F(PreferenceStoresTest, ReadFreshSeesAnotherProcessesWrite) {
    // Opened before the other write so that the shared copy is loaded while the file still has no
    // settings.
    auto store = SharedPrefsSettingsStore::openNow(source());
    // Another process rewrites the file behind this one's back.
    {
        // A second store on the same folder stands for the other process: it writes the file
        // without touching the shared copy.
        FilePreferenceStore other(folder());
        test::run(other.write(QStringLiteral("settings"), QStringLiteral(R"({"language": "ru"})")));
    }
    EXPECT_EQ(prefs()->read(QStringLiteral("settings")), std::nullopt) << "the app's copy is stale";
    // readFresh() has to go to the file, since the shared copy still has no settings. It hands the
    // result back without changing the shared store's user, whose initial() stays at the defaults.
    const auto fresh = test::run(SharedPrefsSettingsStore::readFresh(source()));
    EXPECT_EQ(fresh.language, AppLanguage::ru);
    EXPECT_EQ(store->initial(), AppSettings{}) << "the installed store is untouched";
    // With no preference store to read, the fresh read gives defaults instead of throwing.
    EXPECT_EQ(readFreshSettingsNow(broken()), AppSettings{});
}

TEST_F(PreferenceStoresTest, FileIsPrivateAndADamagedFileIsKeptAside) {
    test::run(PreferenceStore::obtainIn(folder())->write(QStringLiteral("k"), QStringLiteral("v")));
    const QString path = folder() + QStringLiteral("/preferences.json");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits that stat() also puts in st_mode, leaving the permissions:
    // owner read and write for the file, owner only for the folder.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A damaged file: a reload keeps what the process holds.
    auto held = prefs();
    // Written past the store, so the process still holds k while the file no longer parses.
    ASSERT_TRUE(writeFileAtomically(path, "{garbage"));
    // Reload reports the damage by throwing and must not clear the held values first; otherwise
    // one bad file would wipe good settings from a running process.
    EXPECT_THROW(held->reload(), PreferenceError);
    EXPECT_EQ(held->read(QStringLiteral("k")), QStringLiteral("v"));

    // A fresh open moves it aside and starts empty.
    FilePreferenceStore fresh(folder());
    EXPECT_TRUE(fresh.keys().isEmpty());
    // The damaged bytes are kept unchanged under the .bad name. If that file were missing,
    // value_or would give empty text and the comparison would fail.
    EXPECT_EQ(readWholeFile(path + QStringLiteral(".bad")).value_or(""), QByteArray("{garbage"));
}

TEST_F(PreferenceStoresTest, AFailedWriteReachesTheCallerAndChangesNothing) {
    auto store = std::make_shared<FilePreferenceStore>(folder());
    // A first write that succeeds gives the store something to keep when the next one fails.
    test::run(store->write(QStringLiteral("a"), QStringLiteral("1")));
    // Replace the file's folder so the next write cannot land.
    const QString path = store->path();
    ASSERT_TRUE(QFile::remove(path));
    // A directory now holds the name the store uses for its temporary file, so opening it for
    // writing fails.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".part")));  // the temporary cannot be made
    EXPECT_THROW(test::run(store->write(QStringLiteral("b"), QStringLiteral("2"))), PreferenceError);
    // A write is visible to read() before it reaches the disk, so a failed one has to be taken
    // back. The earlier a survives in memory although its file was deleted above.
    EXPECT_FALSE(store->read(QStringLiteral("b")).has_value());
    EXPECT_EQ(store->read(QStringLiteral("a")), QStringLiteral("1"));
}

TEST_F(PreferenceStoresTest, ChangesSeenAtOnceAndWrittenOffTheCallersThread) {
    auto store = std::make_shared<FilePreferenceStore>(folder());
    // Holds the unfinished writes, so the test can go on without awaiting them and count them
    // later.
    TaskScope pending;
    // Nobody turns the event loop: the writes run on the store's own thread.
    for (int i = 0; i < 50; ++i)
        pending.spawn(store->write(QStringLiteral("k%1").arg(i % 5), QString::number(i)));
    pending.spawn(store->remove(QStringLiteral("k0")));
    // i % 5 spreads 50 writes over k0 to k4, ten each. The last to k4 is i = 49 and the last to k1
    // is i = 46; k0 ends with 45 and is then removed. Any reordering would leave another value
    // behind.
    EXPECT_EQ(store->read(QStringLiteral("k4")), QStringLiteral("49")) << "read() sees a change before the disk";
    EXPECT_FALSE(store->read(QStringLiteral("k0")).has_value());
    // Blocks until the queued changes are on disk. It can't depend on the event loop, which hasn't
    // turned yet.
    store->flush();
    EXPECT_EQ(onDisk(QStringLiteral("k4")), QStringLiteral("49"));
    EXPECT_EQ(onDisk(QStringLiteral("k1")), QStringLiteral("46"));
    EXPECT_FALSE(onDisk(QStringLiteral("k0")).has_value());
    // The callers still learn of their writes once the loop turns.
    EXPECT_TRUE(test::runUntilIdle());
    // The tasks finish on the caller's loop, not on the writing thread, so they are done only
    // after it has turned.
    EXPECT_EQ(pending.running(), 0u);
}

TEST_F(PreferenceStoresTest, NothingAskedForIsLostWhenTheStoreGoesOrTheAppQuits) {
    {
        // Declared before the scope, so the waiting task is dropped first and the store goes after
        // it. The write must still land: giving up the wait doesn't withdraw the change.
        auto store = std::make_shared<FilePreferenceStore>(folder());
        TaskScope pending;
        pending.spawn(store->write(QStringLiteral("gone"), QStringLiteral("with the store")));
    }
    EXPECT_EQ(onDisk(QStringLiteral("gone")), QStringLiteral("with the store"));

    auto store = std::make_shared<FilePreferenceStore>(folder());
    TaskScope pending;
    pending.spawn(store->write(QStringLiteral("quit"), QStringLiteral("before the end")));
    // Emits the signal by name without quitting. The direct connection runs the handlers before
    // the call returns, and the store is still alive, so it is the signal and not the destructor
    // that gets the write to disk.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_EQ(onDisk(QStringLiteral("quit")), QStringLiteral("before the end"));
}

TEST_F(PreferenceStoresTest, AReloadKeepsTheChangesStillOnTheirWay) {
    auto store = std::make_shared<FilePreferenceStore>(folder());
    TaskScope pending;
    pending.spawn(store->write(QStringLiteral("mine"), QStringLiteral("1")));
    // The write may or may not have reached the file by now. If it hasn't, taking the file's
    // content as it stands would drop the key, so reload() has to lay the pending changes over
    // what it reads.
    store->reload();
    EXPECT_EQ(store->read(QStringLiteral("mine")), QStringLiteral("1"));
}
