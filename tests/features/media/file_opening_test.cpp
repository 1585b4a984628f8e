/*
 * Checks how a received file reaches another application: which type it is opened as, whether the
 * user is asked first, which copy is opened, and what is shown when it fails. The first tests call
 * the helper functions directly with paths and bytes. The later ones build a Rig, whose provider
 * container swaps in a recording opener, a fake chat service and a store of verified people. There
 * an opening runs until the event loop is idle, the test clicks in the dialog found in the view,
 * and a second idle run lets the opening finish.
 */
#include "features/media/file_opening.h"

#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "support/idle_loop.h"
#include "support/not_built.h"
#include "data/preference_stores.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "data/verified_people.h"
#include "features/media/media_slots.h"
#include "platform/downloads.h"
#include "platform/error_log.h"
#include "support/run_task.h"
#include "support/temp_home.h"
#include "widgets/snack_bar.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

namespace tolm {
namespace file_opening_cases {
namespace {

using test::TempDir;

const ServiceAccountIds kIds = ServiceAccountIds::forDomain(QStringLiteral("vantor.chat"));
const QString kStranger = QStringLiteral("@stranger:vantor.chat");

// ASSERT_TRUE leaves only this function, which has to return void for that; after a failed open
// the caller carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so comparing it with non-empty bytes fails.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(FileOpeningTest, TheTypeToOpenComesFromTheNameThenTheAttachmentButNeverAnUnnamedAndroidPackage) {
    const QString apk = kAndroidPackageType;
    struct Case {
        const char* path;
        std::optional<QString> attachment;
        std::optional<QString> expected;
    };
    // A known extension wins over the attachment: a.pdf stays a PDF though it was sent as
    // image/png. An extension that is missing or unknown falls back to the attachment's type,
    // where an empty string counts as none. The Android package type is accepted from the name
    // x.apk but not from the attachment alone.
    const Case cases[] = {
        {"/d/a.pdf", QStringLiteral("image/png"), QStringLiteral("application/pdf")},
        {"/d/report", QStringLiteral("application/pdf"), QStringLiteral("application/pdf")},
        {"/d/report", apk, std::nullopt},
        {"/d/report", QString(), std::nullopt},
        {"/d/report", std::nullopt, std::nullopt},
        {"/d/x.apk", std::nullopt, apk},
        {"/d/x.unknownkind", QStringLiteral("text/plain"), QStringLiteral("text/plain")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typeToOpen(QString::fromUtf8(c.path), c.attachment), c.expected) << c.path;
}

TEST(FileOpeningTest, OnlyAnAndroidPackageFromSomeoneButTheServiceAccountsIsAskedAbout) {
    const QString apk = kAndroidPackageType;
    EXPECT_TRUE(askBeforeOpening(apk, kStranger, kIds));
    EXPECT_FALSE(askBeforeOpening(apk, kIds.officialBot, kIds));
    EXPECT_FALSE(askBeforeOpening(apk, kIds.agent, kIds));
    EXPECT_FALSE(askBeforeOpening(QStringLiteral("application/pdf"), kStranger, kIds));
    EXPECT_FALSE(askBeforeOpening(std::nullopt, kStranger, kIds));
}

TEST(FileOpeningTest, AKeptCopyIsReusedForTheSameBytesAndNumberedForOthers) {
    TempDir dir;
    // Nothing here creates this folder, so the first keepIn has to.
    const QString folder = dir.file(QStringLiteral("Downloads/Tolm by Vantor"));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* kept;
    };
    // The second "two" must find a (1).pdf again, which means the numbered copies are compared as
    // well, not just the plain name. The number goes before the extension, or at the end when
    // there is none.
    const Case cases[] = {
        {"a.pdf", "one", "a.pdf"},
        {"a.pdf", "one", "a.pdf"},  // the same bytes again: no second copy
        {"a.pdf", "two", "a (1).pdf"},
        {"a.pdf", "three", "a (2).pdf"},
        {"a.pdf", "two", "a (1).pdf"},
        {"report", "r1", "report"},
        {"report", "r2", "report (1)"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A folder per row (in0, in1 and so on) keeps sources of the same name from overwriting
        // each other, so the rows differ to keepIn only by content.
        const QString source = dir.file(QStringLiteral("in%1/").arg(n++) + QString::fromUtf8(c.name));
        QDir().mkpath(QFileInfo(source).path());
        writeFile(source, c.bytes);
        const QString kept = keepIn(folder, source);
        EXPECT_EQ(kept, QDir(folder).filePath(QString::fromUtf8(c.kept))) << c.name << " " << c.bytes.constData();
        EXPECT_EQ(readFile(kept), c.bytes);
    }
    // Seven calls leave five files: a.pdf, a (1).pdf, a (2).pdf, report and report (1).
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 5);
}

TEST(FileOpeningTest, LargeFilesAreComparedByTheirEndsOnly) {
    TempDir dir;
    const qsizetype size = 20 * 1024 * 1024;
    QByteArray bytes(size, 'x');
    writeFile(dir.file("a"), bytes);
    // Byte 10485760 of 20971520 changes, far from both ends.
    bytes[size / 2] = 'y';
    writeFile(dir.file("b"), bytes);
    EXPECT_TRUE(sameFileContent(dir.file("a"), dir.file("b"))) << "the middle of a large file is not read";
    bytes[size - 1] = 'z';
    writeFile(dir.file("c"), bytes);
    EXPECT_FALSE(sameFileContent(dir.file("a"), dir.file("c")));
    // Both ends of this file are x just as in the first one, so only the length, one byte more,
    // can tell them apart.
    writeFile(dir.file("d"), QByteArray(size + 1, 'x'));
    EXPECT_FALSE(sameFileContent(dir.file("a"), dir.file("d")));
    writeFile(dir.file("small1"), "abc");
    writeFile(dir.file("small2"), "abd");
    EXPECT_FALSE(sameFileContent(dir.file("small1"), dir.file("small2")));
}

TEST(FileOpeningTest, ARelativePathIsNeverHandedToAnotherApplication) {
    DesktopFileOpener desktop;
    SystemFileOpener system;
    EXPECT_FALSE(test::run(desktop.open(QStringLiteral("a.pdf"))));
    EXPECT_FALSE(test::run(desktop.showInFolder(QStringLiteral("../a.pdf"))));
    EXPECT_FALSE(test::run(system.open(QStringLiteral("a.pdf"))));
    EXPECT_FALSE(test::run(system.showInFolder(QStringLiteral("/tmp/a.pdf"))));
}

// Records what it was asked to open and answers as told.
class RecordingOpener final : public FileOpener {
public:
    // The call is recorded before it is answered, so a refused opening is recorded too. Each call
    // adds one entry to opened and one to types, so the same index in both belongs to the same
    // call.
    QCoro::Task<bool> open(QString path, std::optional<QString> mimeType) override {
        opened.push_back(path);
        types.push_back(mimeType);
        co_return answer;
    }
    QCoro::Task<bool> openWith(QString path) override {
        openedWith.push_back(path);
        co_return answer;
    }
    // Answers true whatever the answer field holds.
    QCoro::Task<bool> showInFolder(QString path) override {
        shown.push_back(path);
        co_return true;
    }
    std::vector<QString> opened, openedWith, shown;
    std::vector<std::optional<QString>> types;
    bool answer = true;
};

// Ignores which attachment is asked for and hands back path. Progress is reported before the error
// is thrown, so a download that fails still reports 1.0 first.
class FileMedia final : public NotBuiltMedia {
public:
    QCoro::Task<QString> downloadAttachment(QString, QString, ProgressCallback onProgress) override {
        if (onProgress) onProgress(1.0);
        if (error) std::rethrow_exception(error);
        QString copy = path;  // QCoro moves from an lvalue handed to co_return
        co_return copy;
    }
    // Copied on each download, never moved out, so a test can still compare it with the opened
    // path afterwards.
    QString path;
    // Null means the download succeeds; once set, every later download throws it until it is
    // cleared.
    std::exception_ptr error;
};

// Acts as its own session and lends out a pointer to its media member, so the answers it gives are
// valid only as long as the service itself.
class FileService final : public NotBuiltSession, public NotBuiltChatService {
public:
    FileService() {
        Answers answers;
        answers.session = this;
        answers.media = &media;
        answerWith(answers);
    }
    Feed<bool>& loggedIn() override { return loggedIn_; }
    Feed<bool> loggedIn_{true};
    FileMedia media;
};

// The Downloads folder of the XDG user dirs, pointed into a temporary home.
class DownloadsHere {
public:
    // The old value is saved before the variable is changed. On Linux, Qt looks up the Downloads
    // location in user-dirs.dirs under XDG_CONFIG_HOME, so that file is written before the
    // variable points to it.
    explicit DownloadsHere(const TempDir& dir) : saved_(qgetenv("XDG_CONFIG_HOME")) {
        QDir().mkpath(dir.file("config"));
        writeFile(dir.file("config/user-dirs.dirs"),
                  "XDG_DOWNLOAD_DIR=\"" + dir.file("Downloads").toUtf8() + "\"\n");
        QDir().mkpath(dir.file("Downloads"));
        qputenv("XDG_CONFIG_HOME", dir.file("config").toUtf8());
    }
    ~DownloadsHere() {
        // qgetenv gives an empty array for an unset variable, so an empty saved value is restored
        // by unsetting. Without this, later tests would look into a temporary folder that is gone.
        if (saved_.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
        else qputenv("XDG_CONFIG_HOME", saved_);
    }

private:
    QByteArray saved_;
};

// The order of the members matters: downloads needs dir, and registry takes the opener, service
// and store made before it. Destruction runs backwards, so the view and any dialog in it go before
// the registry, and the environment is restored before the folder is removed.
struct Rig {
    TempDir dir;
    DownloadsHere downloads{dir};
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::shared_ptr<FileService> service = std::make_shared<FileService>();
    std::shared_ptr<MemoryVerifiedStore> verified =
        std::make_shared<MemoryVerifiedStore>(std::set<QString>{QStringLiteral("@trusted:vantor.chat")});
    ProviderContainer registry{{fileOpenerProvider.overrideWithValue(opener),
                                chatServiceProvider.overrideWithValue(service),
                                verifiedStoreProvider.overrideWithValue(verified),
                                serviceAccountsProvider.overrideWithValue(kIds)}};
    QWidget view;

    Rig() { view.resize(400, 600); }

    // What the chat hands the opening, from the rig's container.
    FileOpeningUses uses() {
        FileOpeningUses out;
        out.media = groupRef<MediaOps>(registry.read(chatServiceProvider), &ChatService::media);
        out.opener = registry.read(fileOpenerProvider);
        out.serviceAccounts = watched(registry, serviceAccountsProvider);
        // This function and the settings one capture the rig and read the registry when called, so
        // what uses() returns must not outlive the rig.
        out.verified = [this](const QString& userId) { return registry.read(verifiedPersonProvider(userId)); };
        out.settings = [this] { return registry.notifier(settingsProvider); };
        return out;
    }

    // Sources go into media, apart from Downloads, so an opened path shows whether the kept copy
    // was used. The same name with the default bytes gives the same content again.
    QString received(const QString& name, const QByteArray& bytes = "data") {
        QDir().mkpath(dir.file("media"));
        const QString path = dir.file("media/" + name);
        writeFile(path, bytes);
        return path;
    }
    QString keptPath(const QString& name) const {
        return QDir(dir.file("Downloads/Tolm by Vantor")).filePath(name);
    }
    LaunchQuestion* question() const {
        return view.findChild<LaunchQuestion*>(QStringLiteral("launch-question"));
    }
    // Opens path from sender; answer is called while the question is up.
    std::optional<std::optional<bool>> open(const QString& path, const QString& sender,
                                            const std::function<void(LaunchQuestion*)>& answer = {}) {
        // The outer optional stays empty until the opening has finished; the inner one is the
        // answer of openOnComputer, which is empty after a cancel.
        std::optional<std::optional<bool>> result;
        // The lambda captures nothing and takes all it needs as parameters, because these are kept
        // in the coroutine's frame while captures would belong to the lambda object.
        auto task = [](Rig* rig, QString p, QString s, std::optional<std::optional<bool>>* out) -> QCoro::Task<> {
            *out = co_await openOnComputer(&rig->view, rig->uses(), p, s);
        };
        auto running = task(this, path, sender, &result);
        if (answer) {
            // The first idle run takes the opening as far as its question, the one below lets it
            // finish after the click. When no question comes up answer is not called, so a test
            // can pass a function that fails to prove that nothing was asked.
            EXPECT_TRUE(test::runUntilIdle());
            if (auto* q = question()) answer(q);
        }
        EXPECT_TRUE(test::runUntilIdle());
        return result;
    }
    AppSettings settings() { return registry.notifier(settingsProvider)->state(); }
};

TEST(OpenOnComputerTest, SafeFilesOpenAtOnceFromTheirDownloadsCopyAndUnnamedOnesGoToTheFileManager) {
    Rig rig;
    EXPECT_EQ(rig.open(rig.received("a.pdf"), kStranger), std::optional<std::optional<bool>>(true));
    EXPECT_EQ(rig.opener->opened, std::vector<QString>{rig.keptPath("a.pdf")});
    EXPECT_EQ(rig.question(), nullptr);

    // Without an extension and with no type passed along, the file goes to openWith; opened still
    // holds just a.pdf from before.
    EXPECT_EQ(rig.open(rig.received("report"), kStranger), std::optional<std::optional<bool>>(true));
    EXPECT_EQ(rig.opener->openedWith, std::vector<QString>{rig.keptPath("report")});
    EXPECT_EQ(rig.opener->opened.size(), 1u);
}

TEST(OpenOnComputerTest, AnExecutableAsksWithRunAndARememberedAnswerLetsTheNextOneOpenAtOnce) {
    Rig rig;
    QString shownText, sureLabel;
    // The texts are copied out while the question is up, since the dialog may be gone once the
    // click is handled.
    auto first = rig.open(rig.received("setup.exe"), kStranger, [&](LaunchQuestion* q) {
        shownText = q->body()->text();
        sureLabel = q->sure()->text();
        q->remember()->setChecked(true);
        q->sure()->click();
    });
    EXPECT_EQ(first, std::optional<std::optional<bool>>(true));
    EXPECT_TRUE(shownText.contains(QStringLiteral("font-weight:600\">.exe</span>"))) << shownText.toStdString();
    EXPECT_EQ(sureLabel.toLower(), QStringLiteral("run"));
    EXPECT_TRUE(rig.settings().noWarningExtensions.contains(QStringLiteral("exe")));
    ASSERT_EQ(rig.opener->opened.size(), 1u);

    // Another name and other bytes: it is the extension exe that was remembered, not the first
    // file.
    auto second = rig.open(rig.received("other.exe", "other"), kStranger, [](LaunchQuestion*) {
        ADD_FAILURE() << "no question for a remembered type";
    });
    EXPECT_EQ(second, std::optional<std::optional<bool>>(true));
    EXPECT_EQ(rig.opener->opened.size(), 2u);
}

TEST(OpenOnComputerTest, CancellingOpensNothingButKeepsTheCopy) {
    Rig rig;
    auto answer = rig.open(rig.received("tool.bat"), kStranger, [](LaunchQuestion* q) { q->cancel()->click(); });
    // The outer value is set and the inner one empty: the call came to its end, and the answer was
    // a cancel.
    EXPECT_EQ(answer, std::optional<std::optional<bool>>(std::optional<bool>()));
    EXPECT_TRUE(rig.opener->opened.empty());
    EXPECT_TRUE(QFileInfo::exists(rig.keptPath("tool.bat")));
    EXPECT_TRUE(rig.settings().noWarningExtensions.empty());
}

TEST(OpenOnComputerTest, TheAddressRevealWarningSparesTrustedSendersAndCanBeTurnedOff) {
    Rig rig;
    // Verified people and the service's accounts open a web page at once.
    for (const QString& sender : {QStringLiteral("@trusted:vantor.chat"), kIds.officialBot})
        EXPECT_EQ(rig.open(rig.received("page.html"), sender, [](LaunchQuestion*) { ADD_FAILURE() << "asked"; }),
                  std::optional<std::optional<bool>>(true));

    // For a web page the same tick box switches off ipRevealWarning and adds no extension, unlike
    // the .exe question, which remembers its extension.
    QString remember;
    auto answer = rig.open(rig.received("page.html"), kStranger, [&](LaunchQuestion* q) {
        remember = q->remember()->text();
        q->remember()->setChecked(true);
        q->sure()->click();
    });
    EXPECT_EQ(answer, std::optional<std::optional<bool>>(true));
    EXPECT_EQ(remember, QStringLiteral("Don't ask me again"));
    EXPECT_FALSE(rig.settings().ipRevealWarning);
    EXPECT_TRUE(rig.settings().noWarningExtensions.empty());
}

TEST(DownloadAndOpenTest, NoApplicationOrAFailedDownloadIsToldInTheSnackBar) {
    test::TempDir dir;
    ErrorLog log(dir.file(QStringLiteral("errors.log")));
    // Installed before anything is shown, so that the snack bar's message reaches this log.
    log.install();
    Rig rig;
    auto message = std::make_shared<ChatMessage>();
    message->id = QStringLiteral("$file");
    message->senderId = kStranger;

    rig.service->media.path = rig.received("a.pdf");
    rig.opener->answer = false;
    std::vector<double> progress;
    test::run(downloadAndOpen(&rig.view, rig.uses(), QStringLiteral("!room"), message,
                              [&](double f) { progress.push_back(f); }));
    EXPECT_EQ(progress, std::vector<double>{1.0});
    EXPECT_EQ(SnackHost::of(&rig.view)->current(), QStringLiteral("No app to open this file"));
    const QString logged = QCoro::waitFor(log.read());
    EXPECT_TRUE(logged.contains(QStringLiteral("shown: \"No app to open this file\""))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("a.pdf"))) << "the file's name stays out of the log";

    // Moves past the first message, so that the text read below comes from the failed download.
    SnackHost::of(&rig.view)->next();
    rig.service->media.error = std::make_exception_ptr(ChatException(ChatError::network));
    test::run(downloadAndOpen(&rig.view, rig.uses(), QStringLiteral("!room"), message));
    ASSERT_TRUE(SnackHost::of(&rig.view)->current().has_value());
    EXPECT_NE(SnackHost::of(&rig.view)->current(), QStringLiteral("No app to open this file"));
}

TEST(DownloadAndOpenTest, OnAPhoneAStrangersAndroidPackageIsAskedAboutAndOpenedWithItsType) {
    Rig rig;
    auto message = std::make_shared<ChatMessage>();
    message->id = QStringLiteral("$apk");
    message->senderId = kStranger;
    rig.service->media.path = rig.received("game.apk");
    bool done = false;
    // Started without waiting for its end, because the opening stops at the dialog until the test
    // clicks it. The last argument, false, selects the phone's way of opening, and the empty
    // progress callback is one the fake media checks for.
    auto task = [](Rig* r, ChatMessagePtr m, bool* d) -> QCoro::Task<> {
        co_await downloadAndOpen(&r->view, r->uses(), QStringLiteral("!room"), m, {}, false);
        *d = true;
    };
    auto running = task(&rig, message, &done);
    ConfirmDialog* ask = nullptr;
    ASSERT_TRUE(test::runUntilIdle());
    ask = rig.view.findChild<ConfirmDialog*>();
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(ask->body()->text().contains(QStringLiteral("Android")));
    ask->actionButton()->click();
    ASSERT_TRUE(test::runUntilIdle());
    EXPECT_TRUE(done);
    ASSERT_EQ(rig.opener->opened.size(), 1u);
    EXPECT_EQ(rig.opener->opened[0], rig.service->media.path) << "a phone opens the file in place";
    EXPECT_EQ(rig.opener->types[0], kAndroidPackageType);
}

} // namespace
} // namespace file_opening_cases
} // namespace tolm
