/*
 * Follows one update through UpdateController: permission, download, digest check and hand-over to
 * an installer. The tests use HttpUpdateDownloader against FakeUpdateServer in a temporary folder,
 * so resuming, checking and deleting work on actual bytes; the installer and the clock are fakes.
 * ControllerRig holds these parts together and records the states and the holds reported while a
 * test runs. The installer tests at the end need no server: they check what MacUpdateInstaller
 * starts or opens, and what DesktopUpdateInstaller answers.
 */
#include "features/updates/update_controller.h"

#include "features/media/media_slots.h"
#include "features/updates/update_download.h"
#include "features/updates/update_installer.h"
#include "fake_update_server.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace tolm::update_controller_test {

using namespace std::chrono_literals;
using test::FakeUpdateServer;

// Ignores the requested delay, so the downloader's pauses between attempts take no real time. The
// callback still comes from a zero timer on a later turn of the event loop, not from inside
// startTimer, so the caller gets its handle first.
class NextTurnClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds, std::function<void()> fire, bool) override {
        return SystemClock().startTimer(std::chrono::milliseconds(0), std::move(fire));
    }
};

class FakeInstaller final : public UpdateInstaller {
public:
    QCoro::Task<bool> canInstall() override { co_return may; }
    QCoro::Task<bool> allowInstall() override { co_return allowed; }
    bool keepsDownload() const override { return keeps; }
    QCoro::Task<bool> install(QString path) override {
        installed.push_back(path);
        // Looked up at this moment because the controller may delete the package as soon as
        // install returns.
        existedAtInstall = QFileInfo::exists(path);
        co_return answer;
    }
    bool may = true;
    bool allowed = true;
    bool keeps = true;
    bool answer = true;
    bool existedAtInstall = false;
    std::vector<QString> installed;
};

QByteArray payload() {
    QByteArray b;
    // The pattern repeats every 251 bytes, so a resumed part written at a wrong offset changes the
    // digest: the byte at 60000 is 60000 % 251 = 11, not the 0 that starts the file.
    for (int i = 0; i < 150000; ++i) b.append(char(i % 251));
    return b;
}

// Member order matters: the server is made from the body, the controller from installer and
// downloader, and the callbacks fill holds and states, which are declared before whatever calls
// them. watch comes last and so is destroyed first. The lambdas keep this, so a rig must not be
// copied or moved.
struct ControllerRig {
    test::TempDir dir;
    QByteArray body = payload();
    FakeUpdateServer server{body};
    std::shared_ptr<FakeInstaller> installer = std::make_shared<FakeInstaller>();
    std::shared_ptr<HttpUpdateDownloader> downloader =
        std::make_shared<HttpUpdateDownloader>([this] { return dir.path(); }, std::make_shared<NextTurnClock>());
    std::vector<bool> holds;  // what the notification centre was told
    UpdateController controller{installer, downloader, UpdatePlatform::macos,
                                [this](bool held) { holds.push_back(held); }};
    std::vector<std::optional<UpdateProgress>> states;
    Subscription watch = controller.state().listen([this](const std::optional<UpdateProgress>& p) { states.push_back(p); });

    UpdateAnnouncement announcement(std::optional<QString> digest = std::nullopt, std::optional<std::int64_t> size = std::nullopt) {
        UpdateAnnouncement a;
        a.version = QStringLiteral("2.2.0");
        a.build = 120;
        a.url = QStringLiteral("https://chat.example/apk");
        a.sha256 = QString(64, u'a');
        a.size = 10;
        const QString sha = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
        // The main file has a made-up digest and 10 bytes, the Mac file the payload's real values,
        // so a test can tell which one a check used. Passing a digest or size replaces the Mac
        // file's value alone.
        a.macos = UpdateFile{server.url().toString(), digest.value_or(sha), size.value_or(body.size())};
        return a;
    }
    std::vector<UpdateStage> stages() const {
        std::vector<UpdateStage> out;
        for (const auto& s : states)
            if (s && (out.empty() || out.back() != s->stage)) out.push_back(s->stage);
        return out;
    }
};

TEST(UpdateControllerTest, AResumedDownloadIsCheckedAndKeptForTheCard) {
    ControllerRig rig;
    FakeUpdateServer::Answer cut;
    // The first answer breaks off after 60000 of 150000 bytes. The list holds no second answer, so
    // the next request gets the server's normal one.
    cut.cutAfter = 60000;
    rig.server.answers = {cut};
    const UpdateAnnouncement a = rig.announcement();
    test::runGuarded(rig.controller.install(a));
    EXPECT_EQ(rig.stages(), (std::vector<UpdateStage>{UpdateStage::preparing, UpdateStage::downloading,
                                                      UpdateStage::checking, UpdateStage::installing}));
    ASSERT_EQ(rig.server.asked().size(), 2u);
    EXPECT_EQ(rig.server.asked()[1].range, QByteArray("bytes=60000-")) << "resumed where the cut left it";
    EXPECT_FALSE(rig.controller.current()) << "idle once the installer took over";
    ASSERT_EQ(rig.installer->installed.size(), 1u);
    EXPECT_TRUE(rig.installer->existedAtInstall);
    const auto ready = rig.controller.ready().value().value_or(std::nullopt);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->id, a.sha256);
    EXPECT_TRUE(QFileInfo::exists(ready->path)) << "the desktop keeps the package";
    // Progress ran up to the whole size, and the share never left 0..1.
    std::int64_t most = 0;
    for (const auto& s : rig.states)
        if (s && s->stage == UpdateStage::downloading) {
            most = std::max(most, s->received);
            EXPECT_LE(s->fraction(), 1.0);
        }
    // Reaching 150000 shows that the resumed part adds to what was there; counting the second
    // answer alone would end at 90000.
    EXPECT_EQ(most, rig.body.size());
}

TEST(UpdateControllerTest, APackageOfAnotherDigestIsDeletedAndNeverOpened) {
    ControllerRig rig;
    // The size fits, so the package arrives whole and the digest decides. The failed state stays
    // in place after the task ends, so the card can show it, while ready stays empty.
    test::runGuarded(rig.controller.install(rig.announcement(QString(64, u'0'))));
    const auto now = rig.controller.current();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->stage, UpdateStage::failed);
    EXPECT_EQ(now->failure, UpdateFailure::checksum);
    EXPECT_TRUE(rig.installer->installed.empty()) << "nothing is opened";
    EXPECT_FALSE(QFileInfo::exists(rig.dir.path() + QStringLiteral("/updates/tolm-by-vantor-update.dmg")));
    EXPECT_FALSE(rig.controller.ready().value().value_or(std::nullopt));
}

// The digest is right here, so the size alone can fail: 149999 announced against 150000 bytes. The
// failure is download and not checksum, as the refusal comes before the digest check.
TEST(UpdateControllerTest, APackageOfAnotherSizeFailsTheDownload) {
    ControllerRig rig;
    // The server's length differs from the announced size: refused before a byte is kept.
    test::runGuarded(rig.controller.install(rig.announcement(std::nullopt, rig.body.size() - 1)));
    const auto now = rig.controller.current();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->failure, UpdateFailure::download);
    EXPECT_TRUE(rig.installer->installed.empty());
    EXPECT_FALSE(QFileInfo::exists(rig.dir.path() + QStringLiteral("/updates/tolm-by-vantor-update.dmg")));
}

TEST(UpdateControllerTest, InstallerAnswersAndPermission) {
    struct Case {
        const char* what;
        // agree is the user's answer to the question, allowed what allowInstall returns, answer
        // what install returns, and keeps whether the package stays after a successful install.
        bool may, allowed, agree, answer, keeps;
        std::optional<UpdateFailure> failure;  // none: idle at the end
        bool fileLeft;
    };
    // Declining is the user's choice, so it ends idle without a failure; a refusal by the system
    // is reported as notAllowed. Neither leaves a file, although keeps is true. In the last case
    // the install succeeds and the file is gone afterwards because keeps is false.
    const Case cases[] = {
        {"the installer fails", true, true, true, false, false, UpdateFailure::installer, false},
        {"the user declines the permission", false, true, false, true, true, std::nullopt, false},
        {"the system refuses", false, false, true, true, true, UpdateFailure::notAllowed, false},
        {"a phone installer that opens the file", true, true, true, true, false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerRig rig;
        rig.installer->may = c.may;
        rig.installer->allowed = c.allowed;
        rig.installer->answer = c.answer;
        rig.installer->keeps = c.keeps;
        int asked = 0;
        const bool agree = c.agree;
        test::runGuarded(rig.controller.install(rig.announcement(), [&asked, agree]() -> QCoro::Task<bool> {
            ++asked;
            co_return agree;
        }));
        // The question is put once, and only if the installer may not install yet.
        EXPECT_EQ(asked, c.may ? 0 : 1);
        const auto now = rig.controller.current();
        EXPECT_EQ(now ? now->failure : std::nullopt, c.failure);
        if (now) {
            EXPECT_EQ(now->received, 0);
            EXPECT_EQ(now->total, 10) << "the failure counts the announcement's own size";
        }
        EXPECT_EQ(QFileInfo::exists(rig.dir.path() + QStringLiteral("/updates/tolm-by-vantor-update.dmg")), c.fileLeft);
    }
}

TEST(UpdateControllerTest, OneUpdateAtATimeAndRetryAfterAFailure) {
    ControllerRig rig;
    // The task starts running when install is called, up to its first wait, so the controller is
    // already busy when install is called again below.
    auto first = rig.controller.install(rig.announcement(QString(64, u'0')));
    // A second tap while the first runs does nothing.
    test::runGuarded(rig.controller.install(rig.announcement()));
    test::runGuarded(std::move(first));
    EXPECT_EQ(rig.server.asked().size(), 1u);
    ASSERT_TRUE(rig.controller.current());
    EXPECT_EQ(rig.controller.current()->failure, UpdateFailure::checksum);
    test::runGuarded(rig.controller.install(rig.announcement()));
    EXPECT_EQ(rig.server.asked().size(), 2u) << "after a failure a new attempt starts";
    EXPECT_FALSE(rig.controller.current());
}

TEST(UpdateControllerTest, CancelReturnsToIdleAndDeletesTheFile) {
    ControllerRig rig;
    FakeUpdateServer::Answer cut;
    cut.cutAfter = 1000;
    rig.server.answers = {cut};
    auto clock = std::make_shared<test::FakeClock>();  // the pause never ends by itself
    auto downloader = std::make_shared<HttpUpdateDownloader>([&rig] { return rig.dir.path(); }, clock);
    // Needs its own controller, because the rig's downloader runs on the clock without pauses and
    // would retry at once.
    UpdateController controller(rig.installer, downloader, UpdatePlatform::macos);
    auto task = controller.install(rig.announcement());
    ASSERT_TRUE(test::spinUntil([&] { return clock->pendingTimers() == 1; }, 10000)) << "waiting to retry";
    ASSERT_TRUE(controller.current());
    EXPECT_EQ(controller.current()->stage, UpdateStage::downloading);
    // Cancel has to end the wait by itself, as the fake clock is not advanced; otherwise the task
    // would not finish. The result is idle, not failed, and the part already downloaded is
    // deleted.
    controller.cancel();
    test::runGuarded(std::move(task));
    EXPECT_FALSE(controller.current());
    EXPECT_TRUE(rig.installer->installed.empty());
    EXPECT_FALSE(QFileInfo::exists(rig.dir.path() + QStringLiteral("/updates/tolm-by-vantor-update.dmg")));
}

TEST(UpdateControllerTest, TheNotificationCentreIsHeldOnlyWhileTheDownloadRuns) {
    struct Case {
        const char* what;
        std::optional<int> status;  // the server's answer; none: the file
        QString digest;             // empty: the right one
        bool may;                   // the installer may install at once
        std::vector<bool> holds;
    };
    // A hold is paired with one release, on success and on failure alike. Declined permission
    // gives an empty list: the hold begins with the download, not with the tap.
    const std::vector<Case> cases = {
        {"a download that completes", std::nullopt, {}, true, {true, false}},
        {"a download that fails", 404, {}, true, {true, false}},
        {"a file of another digest", std::nullopt, QString(64, u'0'), true, {true, false}},
        {"the user declines before any download", std::nullopt, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerRig rig;
        if (c.status) {
            FakeUpdateServer::Answer a;
            a.status = c.status;
            rig.server.answers = {a};
        }
        rig.installer->may = c.may;
        test::runGuarded(rig.controller.install(c.digest.isEmpty() ? rig.announcement() : rig.announcement(c.digest),
                                                []() -> QCoro::Task<bool> { co_return false; }));
        EXPECT_EQ(rig.holds, c.holds);
    }
}

TEST(UpdateControllerTest, ACancelledDownloadLetsTheNotificationCentreGo) {
    ControllerRig rig;
    FakeUpdateServer::Answer cut;
    cut.cutAfter = 1000;
    rig.server.answers = {cut};
    auto clock = std::make_shared<test::FakeClock>();  // the pause never ends by itself
    auto downloader = std::make_shared<HttpUpdateDownloader>([&rig] { return rig.dir.path(); }, clock);
    std::vector<bool> holds;
    UpdateController controller(rig.installer, downloader, UpdatePlatform::macos,
                                [&holds](bool held) { holds.push_back(held); });
    auto task = controller.install(rig.announcement());
    ASSERT_TRUE(test::spinUntil([&] { return clock->pendingTimers() == 1; }, 10000)) << "waiting to retry";
    EXPECT_EQ(holds, std::vector<bool>{true}) << "held while the download waits";
    controller.cancel();
    test::runGuarded(std::move(task));
    EXPECT_EQ(holds, (std::vector<bool>{true, false}));
}

TEST(UpdateControllerTest, NoFileForThePlatformDoesNothing) {
    ControllerRig rig;
    UpdateAnnouncement a = rig.announcement();
    a.macos.reset();
    test::runGuarded(rig.controller.install(a));
    // One entry is allowed for the value a listener may receive on subscribing; no stage may
    // follow.
    EXPECT_TRUE(rig.states.size() <= 1u);
    EXPECT_FALSE(rig.controller.current());
    EXPECT_TRUE(rig.server.requests.empty());
}

TEST(UpdateProgressTest, FractionStaysInRange) {
    UpdateProgress p;
    // A total of 0 gives 0 instead of a division by zero, and 15 of 10 is held at 1.
    p.total = 0;
    p.received = 5;
    EXPECT_EQ(p.fraction(), 0);
    p.total = 10;
    EXPECT_DOUBLE_EQ(p.fraction(), 0.5);
    p.received = 15;
    EXPECT_DOUBLE_EQ(p.fraction(), 1.0);
}

// ---- installers

class FakeRunner final : public ProgramRunner {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override {
        started.emplace_back(program, arguments);
        return starts;
    }
    bool writable(const QString& folder, qint64) override {
        asked.push_back(folder);
        return canWrite;
    }
    std::vector<std::pair<QString, QStringList>> started;
    std::vector<QString> asked;
    bool canWrite = true;
    bool starts = true;
};

class FakeOpener final : public FileOpener {
public:
    QCoro::Task<bool> open(QString path, std::optional<QString>) override {
        opened.push_back(path);
        co_return true;
    }
    QCoro::Task<bool> openWith(QString path) override { co_return !path.isEmpty(); }
    QCoro::Task<bool> showInFolder(QString path) override { co_return !path.isEmpty(); }
    std::vector<QString> opened;
};

TEST(UpdateInstallerTest, BundleOfTheExecutable) {
    struct Case {
        const char* exe;
        std::optional<QString> bundle;
    };
    // The last Contents/MacOS in the path decides, so the nested case gives the inner y.app. No
    // bundle is given for a mounted image under /Volumes or a copy that macOS runs from
    // AppTranslocation, as neither is the app's real place, nor for a path with no name before
    // .app.
    const Case cases[] = {
        {"/Applications/Tolm by Vantor.app/Contents/MacOS/Tolm by Vantor", QStringLiteral("/Applications/Tolm by Vantor.app")},
        {"/Users/a/x.app/Contents/MacOS/y.app/Contents/MacOS/z", QStringLiteral("/Users/a/x.app/Contents/MacOS/y.app")},
        {"/Volumes/Tolm/Tolm.app/Contents/MacOS/Tolm", std::nullopt},
        {"/private/var/folders/AppTranslocation/1/Tolm.app/Contents/MacOS/Tolm", std::nullopt},
        {".app/Contents/MacOS/Tolm", std::nullopt},
        {"/usr/bin/tolm", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(macBundleOf(QString::fromUtf8(c.exe)), c.bundle) << c.exe;
}

TEST(UpdateInstallerTest, TheScriptGetsEveryPathAsAnArgument) {
    // Quotes, blanks and a command substitution in the name: pasted into the script, these would
    // be read as shell code; as an argument they remain one plain string.
    const QString image = QStringLiteral("/tmp/x/it's \"odd\" $(rm -rf ~).dmg");
    const QStringList args = macUpdateArguments(4242, image, QStringLiteral("/Applications/Tolm.app"));
    ASSERT_EQ(args.size(), 6);
    EXPECT_EQ(args[0], QStringLiteral("-c"));
    EXPECT_EQ(args[1], macUpdateScript());
    // With sh -c the argument after the script becomes $0; the process id, the image and the
    // bundle follow as $1, $2 and $3.
    EXPECT_EQ(args[2], QStringLiteral("tolm-update"));
    EXPECT_EQ(args[3], QStringLiteral("4242"));
    EXPECT_EQ(args[4], image);
    EXPECT_EQ(args[5], QStringLiteral("/Applications/Tolm.app"));
    EXPECT_FALSE(macUpdateScript().contains(image)) << "nothing of the download is pasted into the script";
    // The script is valid shell.
    QProcess sh;
    // With -n the shell parses the script and runs none of it.
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-n"), QStringLiteral("-c"), macUpdateScript()});
    ASSERT_TRUE(sh.waitForFinished(10000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
}

TEST(UpdateInstallerTest, TheMacInstallerRunsTheScriptThenQuits) {
    auto runner = std::make_shared<FakeRunner>();
    auto opener = std::make_shared<FakeOpener>();
    auto clock = std::make_shared<test::FakeClock>();
    int quits = 0;
    MacUpdateInstaller installer([&quits] { ++quits; }, runner, opener,
                                 QStringLiteral("/Applications/Tolm.app/Contents/MacOS/Tolm"), 77, clock);
    EXPECT_TRUE(installer.keepsDownload());
    EXPECT_TRUE(test::runGuarded(installer.install(QStringLiteral("/tmp/u.dmg"))).value_or(false));
    // The folder that holds the bundle is tested for writing, since replacing the bundle changes
    // entries there.
    EXPECT_EQ(runner->asked, std::vector<QString>{QStringLiteral("/Applications")});
    ASSERT_EQ(runner->started.size(), 1u);
    EXPECT_EQ(runner->started[0].first, QStringLiteral("/bin/sh"));
    EXPECT_EQ(runner->started[0].second, macUpdateArguments(77, QStringLiteral("/tmp/u.dmg"), QStringLiteral("/Applications/Tolm.app")));
    EXPECT_EQ(quits, 0);
    // 499 ms is one short of the delay and 1 more reaches it; the quit comes after install has
    // returned, so the caller still gets its answer.
    clock->advance(499ms);
    EXPECT_EQ(quits, 0);
    clock->advance(1ms);
    EXPECT_EQ(quits, 1) << "the app quits 500 ms after the script started";
    EXPECT_TRUE(opener->opened.empty());
}

TEST(UpdateInstallerTest, WithoutAReplaceableBundleTheImageIsOpened) {
    struct Case {
        const char* what;
        const char* exe;
        bool writable;
        bool starts;
    };
    // Each case breaks one condition of replacing the bundle: a usable bundle path, a writable
    // folder, or a script that starts. The image is then opened instead, install still answers
    // true, and the app does not quit.
    const Case cases[] = {
        {"from a mounted image", "/Volumes/T/Tolm.app/Contents/MacOS/Tolm", true, true},
        {"a folder the app may not write", "/Applications/Tolm.app/Contents/MacOS/Tolm", false, true},
        {"the script does not start", "/Applications/Tolm.app/Contents/MacOS/Tolm", true, false},
        {"not from a bundle", "/usr/bin/tolm", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto runner = std::make_shared<FakeRunner>();
        runner->canWrite = c.writable;
        runner->starts = c.starts;
        auto opener = std::make_shared<FakeOpener>();
        auto clock = std::make_shared<test::FakeClock>();
        int quits = 0;
        MacUpdateInstaller installer([&quits] { ++quits; }, runner, opener, QString::fromUtf8(c.exe), 1, clock);
        EXPECT_TRUE(test::runGuarded(installer.install(QStringLiteral("/tmp/u.dmg"))).value_or(false));
        EXPECT_EQ(opener->opened, std::vector<QString>{QStringLiteral("/tmp/u.dmg")});
        clock->advance(1s);
        EXPECT_EQ(quits, 0) << "the app stays";
    }
}

TEST(UpdateInstallerTest, TheDesktopInstallerKeepsAnExistingPackage) {
    test::TempDir dir;
    DesktopUpdateInstaller installer;
    EXPECT_TRUE(installer.keepsDownload());
    // value_or(true) makes a missing result fail this check too; the success check below uses
    // false for the same reason.
    EXPECT_FALSE(test::runGuarded(installer.install(dir.file(QStringLiteral("none.dmg")))).value_or(true));
    QFile f(dir.file(QStringLiteral("u.dmg")));
    // An empty file will do: the installer accepts it without looking for valid content.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(test::runGuarded(installer.install(dir.file(QStringLiteral("u.dmg")))).value_or(false));
}

} // namespace tolm::update_controller_test
