// The app while the passcode lock is on: the lock view lies over the root
// view, and nothing (shortcut, menu command, handed-over link) reaches the
// app below until the right code is entered.
#include "app/auth_gate.h"
#include "app/composition_root.h"
#include "app/vantor_chat_app.h"
#include "support/not_built.h"
#include "data/passcode/passcode_controller.h"
#include "data/passcode/passcode_store.h"
#include "data/preference_stores.h"
#include "data/providers.h"
#include "data/settings.h"
#include "features/auth/sign_in.h"
#include "features/passcode/passcode_entry.h"
#include "features/passcode/passcode_gate.h"
#include "features/passcode/passcode_lock_view.h"
#include "platform/app_links.h"
#include "platform/app_places.h"
#include "platform/error_log.h"
#include "support/fake_clock.h"
#include "support/temp_home.h"
#include "widgets/provider_scope.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::passcode_lock_rig {

using namespace std::chrono_literals;

// One object plays both the chat service and the session: the constructor hands itself over in
// Answers, so code that asks the service for its session lands on loggedIn and logout here.
// Whatever is not overridden stays as the NotBuilt bases have it.
class LockSession final : public NotBuiltSession, public NotBuiltChatService {
public:
    LockSession() {
        Answers answers;
        answers.session = this;
        answerWith(answers);
    }
    Feed<bool>& loggedIn() override { return loggedIn_; }
    // The attempt is counted before the throw, so a failed log out still shows in logouts. A QCoro
    // task keeps the exception and raises it where the task is awaited, not at the call. The
    // session feed turns false only on success, so a failure leaves the app signed in.
    QCoro::Task<void> logout() override {
        ++logouts;
        if (failLogout) throw std::runtime_error("offline");
        loggedIn_.emit(false);
        co_return;
    }
    // Starts true, so the rig comes up signed in; a test can also emit false here to play a
    // sign-out that did not come from the lock view.
    Feed<bool> loggedIn_{true};
    int logouts = 0;
    bool failLogout = false;
};

// Runs several passes, since handling one event can post another or call deleteLater. Deferred
// deletes are sent by hand because processEvents leaves them alone when no event loop is running;
// without that, a widget dropped with deleteLater would still be found afterwards.
void pump() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

constexpr int kRounds = 10;

// The root view under a scope whose passcode is "1234", locked at start.
struct LockRig {
    // The scope is declared after the service, clock and store, so it is destroyed before them.
    // The rig never deletes app itself; the scope gets it through setChild.
    std::shared_ptr<LockSession> service = std::make_shared<LockSession>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<MemoryPasscodeStore> store;
    std::unique_ptr<ProviderScope> scope;
    VantorChatApp* app = nullptr;

    // autoLock is in seconds, and 0 turns it off. With atStart true the app comes up locked; with
    // false it comes up open, and a test locks it through controller().lockNow() or by letting the
    // clock run.
    explicit LockRig(int autoLock = 3600, bool atStart = true) {
        Passcode record = Passcode::of(QStringLiteral("1234"), PasscodeKind::pin, std::nullopt, kRounds).withAutoLock(autoLock);
        // Paused just now, so a start that is not locked by rule stays open.
        if (!atStart) record = record.withPausedAt(clock->now().toMSecsSinceEpoch());
        store = std::make_shared<MemoryPasscodeStore>(record);
        std::vector<Override> overrides;
        overrides.push_back(passcodeStoreProvider.overrideWithValue(std::shared_ptr<PasscodeStore>(store)));
        overrides.push_back(passcodeAtEveryStartProvider.overrideWithValue(atStart));
        overrides.push_back(chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)));
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)));
        // The tests compare the lock title with English text, so the language is fixed here and
        // not left to the default.
        AppSettings english;
        english.language = AppLanguage::en;
        overrides.push_back(settingsStoreProvider.overrideWithValue(std::make_shared<MemorySettingsStore>(english)));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        app = new VantorChatApp;
        scope->setChild(app);
        scope->resize(900, 700);
        scope->show();
        // Qt gives keyboard focus and matches window shortcuts only in the active window. Without
        // this, focusWidget() could be null and the shortcut and keyboard tests would prove
        // nothing.
        QApplication::setActiveWindow(scope.get());
        pump();
    }
    // This is the notifier of the scope the app lives under, so lockNow and turnOff act on the
    // same state that the gate follows.
    PasscodeController& controller() { return *scope->container().notifier(passcodeProvider); }
    PasscodeGate& gate() { return *app->passcodeGate(); }
    // Types a PIN on the lock view's pad from the keyboard.
    void typePin(const char* pin) {
        // The view is looked up on each call, because it is gone after an unlock and a new lock
        // needs a fresh look. A failing ASSERT leaves only this helper; the calling test goes on.
        PasscodeLockView* view = gate().lockView();
        ASSERT_NE(view, nullptr);
        // Keys are sent straight to the entry, whatever holds the focus.
        // KeysTypedOnTheLockGoToItsPad is the test that checks the focus itself.
        for (const char* c = pin; *c; ++c) QTest::keyClick(view->entry(), *c);
        // The typed PIN is handed in after a delay on the fake clock, so the clock has to move
        // before the gate can open. The pump then lets the old view be deleted.
        clock->advance(PasscodeEntry::kSubmitDelay);
        pump();
    }
};

TEST(PasscodeLockRootView, AStartWithAPasscodeIsLockedAndTheRightPinOpensIt) {
    LockRig rig;
    EXPECT_TRUE(rig.gate().locked());
    ASSERT_NE(rig.gate().lockView(), nullptr);
    EXPECT_TRUE(rig.gate().lockView()->isVisible());
    EXPECT_FALSE(rig.gate().content()->isEnabled()) << "the app below takes no input and no focus";
    EXPECT_EQ(rig.gate().lockView()->geometry(), rig.gate().rect());

    rig.typePin("1234");
    EXPECT_FALSE(rig.gate().locked());
    // The view is removed and not just hidden, so a pointer to it taken before the unlock must not
    // be used after it.
    EXPECT_EQ(rig.gate().lockView(), nullptr);
    EXPECT_TRUE(rig.gate().content()->isEnabled());
}

TEST(PasscodeLockRootView, WrongPinsCountDownAndDisableTheEntry) {
    LockRig rig;
    // Three wrong PINs in a row start the wait, which begins at 5 seconds.
    for (int i = 0; i < 3; ++i) rig.typePin("0000");
    PasscodeLockView* view = rig.gate().lockView();
    ASSERT_NE(view, nullptr);
    auto* title = view->findChild<QLabel*>(QStringLiteral("passcode-lock-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Too many tries.\nPlease try again in 5 seconds."));
    EXPECT_FALSE(view->entry()->entryEnabled());
    QTest::keyClick(view->entry(), '1');
    EXPECT_TRUE(view->entry()->pin().isEmpty()) << "digits are refused during the wait";
    // The title follows the clock without a pump: 5 s minus 1 s shows 4, and 4 s more ends the
    // wait, which brings back the plain title and the entry together.
    rig.clock->advance(1s);
    EXPECT_EQ(title->text(), QStringLiteral("Too many tries.\nPlease try again in 4 seconds."));
    rig.clock->advance(4s);
    EXPECT_EQ(title->text(), QStringLiteral("Enter your passcode"));
    EXPECT_TRUE(view->entry()->entryEnabled());
    rig.typePin("1234");
    EXPECT_FALSE(rig.gate().locked());
}

TEST(PasscodeLockRootView, NoShortcutOrMenuCommandActsWhileLocked) {
    LockRig rig;
    QWidget* content = rig.gate().content();
    int appShortcut = 0, windowShortcut = 0, menuCommand = 0;
    // Both shortcuts hang on the gate's content, which is disabled while locked. One has
    // application-wide context, the other keeps the default window context, so the two ways Qt
    // matches keys are both covered.
    auto* everywhere = new QShortcut(QKeySequence(QStringLiteral("Ctrl+K")), content);
    everywhere->setContext(Qt::ApplicationShortcut);
    QObject::connect(everywhere, &QShortcut::activated, [&] { ++appShortcut; });
    auto* inWindow = new QShortcut(QKeySequence(QStringLiteral("Ctrl+J")), content);
    QObject::connect(inWindow, &QShortcut::activated, [&] { ++windowShortcut; });
    // A menu is a window of its own, outside the gate.
    QMenu menu;
    QAction* open = menu.addAction(QStringLiteral("Open chat"));
    QObject::connect(open, &QAction::triggered, [&] { ++menuCommand; });

    // The same steps run locked and then unlocked. The second run proves that the keys and the
    // menu do work in this setup, so the zeros of the first run come from the lock.
    auto tryAll = [&] {
        // With no focused widget the keys go to the scope's window, as a null target cannot take a
        // key.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : rig.scope.get();
        QTest::keyClick(focus, Qt::Key_K, Qt::ControlModifier);
        QTest::keyClick(focus, Qt::Key_J, Qt::ControlModifier);
        menu.popup(QPoint(10, 10));
        pump();
        // Down selects the menu's single entry and Return triggers it. The menu is closed
        // afterwards, so the next round, and the PIN typed before it, start without an open popup.
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Return);
        menu.close();
        pump();
    };
    tryAll();
    EXPECT_EQ(appShortcut, 0);
    EXPECT_EQ(windowShortcut, 0);
    EXPECT_EQ(menuCommand, 0);
    EXPECT_TRUE(rig.gate().locked());

    rig.typePin("1234");
    ASSERT_FALSE(rig.gate().locked());
    tryAll();
    EXPECT_EQ(appShortcut, 1) << "the same keys work once unlocked";
    EXPECT_EQ(windowShortcut, 1);
    EXPECT_EQ(menuCommand, 1);
}

TEST(PasscodeLockRootView, DialogsOpenWhenTheLockComesAreClosed) {
    LockRig rig(3600, false);
    ASSERT_FALSE(rig.gate().locked());
    // The dialog is a child of the gate's content but a window of its own, so disabling or
    // covering the content would not take it off the screen.
    auto* dialog = new QDialog(rig.gate().content());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With WA_DeleteOnClose the dialog may be deleted while pump runs. The QPointer turns null
    // then, which is why the check below accepts either a deleted or a hidden dialog.
    QPointer<QDialog> watched(dialog);
    int rejected = 0;
    QObject::connect(dialog, &QDialog::rejected, [&] { ++rejected; });
    dialog->show();
    rig.controller().lockNow();
    pump();
    // Closing must go through reject, and only once, so code that waits for the dialog's answer
    // hears a cancel.
    EXPECT_EQ(rejected, 1);
    EXPECT_TRUE(!watched || !watched->isVisible());
    EXPECT_TRUE(rig.gate().lockView()->isVisible());
}

TEST(PasscodeLockRootView, LinksHandedOverWhileLockedWaitForTheUnlock) {
    auto links = std::make_shared<QueuedAppLinks>();
    // The link source is set for the whole process, so it is set before the rig is built and
    // cleared at the end. The inner block makes the rig go first, while the source is still in
    // place.
    setProcessAppLinks(links);
    {
        LockRig rig;
        QStringList seen;
        auto listening = rig.scope->container().read(appLinksProvider)->listen([&](const QString& link) { seen << link; });
        links->deliver(QStringLiteral("com.vantor.chat://open?room=a"));
        links->deliver(QStringLiteral("com.vantor.chat://open?room=b"));
        pump();
        EXPECT_TRUE(seen.isEmpty());
        rig.typePin("1234");
        // Both held links arrive with the unlock, in the order they were handed over; neither is
        // lost or replaced by the later one.
        EXPECT_EQ(seen, (QStringList{QStringLiteral("com.vantor.chat://open?room=a"),
                                     QStringLiteral("com.vantor.chat://open?room=b")}));
        rig.controller().lockNow();
        // No pump between lockNow and the delivery: links must be held from the moment of locking,
        // not from when the lock view has been drawn. The count stays at 2.
        links->deliver(QStringLiteral("com.vantor.chat://open?room=c"));
        EXPECT_EQ(seen.size(), 2);
    }
    setProcessAppLinks(nullptr);
}

TEST(PasscodeLockRootView, DesktopIdleLocksBetweenTheAutoLockAndFiveSecondsLater) {
    struct Case {
        std::chrono::milliseconds quiet;
        bool locked;
    };
    // With an auto-lock of 60 s, 59 s of quiet must stay open, while 60 s and 65 s must be locked.
    // Each case gets its own rig, so quiet time starts from zero.
    const Case cases[] = {{59s, false}, {60s, true}, {65s, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.quiet.count());
        LockRig rig(60, false);
        ASSERT_FALSE(rig.gate().locked());
        rig.clock->advance(k.quiet);
        pump();
        EXPECT_EQ(rig.gate().locked(), k.locked);
    }
    // Input resets the idle clock.
    LockRig rig(60, false);
    // Input comes at 50 s. At 65 s only 15 s are quiet, so the app stays open although 60 s have
    // passed since the start; 50 s more make 65 s of quiet, and it locks.
    rig.clock->advance(50s);
    QTest::mouseMove(rig.gate().content(), QPoint(20, 20));
    QTest::keyClick(rig.gate().content(), Qt::Key_Shift);
    rig.clock->advance(15s);
    EXPECT_FALSE(rig.gate().locked());
    rig.clock->advance(50s);
    EXPECT_TRUE(rig.gate().locked());
}

TEST(PasscodeLockRootView, TheDesktopIdleCheckRunsOnlyWhileAnAutoLockCanCome) {
    {
        // One rig goes from open to locked, open again, and then to no passcode, so the check has
        // to stop and start with the state and not just be set once when the gate is built.
        LockRig rig(60, false);
        EXPECT_TRUE(rig.gate().idleChecking());
        rig.controller().lockNow();
        pump();
        EXPECT_FALSE(rig.gate().idleChecking()) << "locked: nothing left to lock";
        rig.typePin("1234");
        EXPECT_TRUE(rig.gate().idleChecking());
        rig.controller().turnOff();
        pump();
        EXPECT_FALSE(rig.gate().idleChecking()) << "no passcode: the idle app wakes for nothing";
    }
    // The record was paused at the clock's present time, so 0 s have passed. If 0 were taken as a
    // limit of zero seconds, the lock would be due at once; it has to mean no auto-lock.
    LockRig rig(0, false);
    EXPECT_FALSE(rig.gate().locked());
    EXPECT_FALSE(rig.gate().idleChecking()) << "auto-lock off";
}

TEST(PasscodeLockRootView, ALogOutTurnsThePasscodeOffButAFailedOneKeepsTheLock) {
    LockRig rig;
    rig.service->failLogout = true;
    auto* logout = rig.gate().lockView()->findChild<QAbstractButton*>(QStringLiteral("passcode-logout"));
    ASSERT_NE(logout, nullptr);
    // The count of 1 shows that the click did reach the session and that the failure came from
    // there, so the lock that stays is not just a dead button.
    logout->click();
    pump();
    EXPECT_EQ(rig.service->logouts, 1);
    EXPECT_TRUE(rig.gate().locked()) << "still signed in: the lock must stay";
    EXPECT_TRUE(rig.controller().state().isSet());

    rig.service->failLogout = false;
    // The same button is clicked again, so the lock view and its button must survive a failed
    // attempt and stay usable.
    logout->click();
    pump();
    EXPECT_FALSE(rig.gate().locked());
    EXPECT_FALSE(rig.controller().state().isSet());

    // Logged out from elsewhere: the passcode goes too.
    LockRig other(3600, false);
    other.controller().lockNow();
    // The feed alone says signed out here; logout() is not called. The passcode has to follow the
    // session's state, not only its own button.
    other.service->loggedIn_.emit(false);
    pump();
    EXPECT_FALSE(other.controller().state().isSet());
    EXPECT_FALSE(other.gate().locked());
}

TEST(PasscodeLockRootView, WithoutASessionTheLogOutLeavesThePasscodeOn) {
    auto store = std::make_shared<MemoryPasscodeStore>(
        Passcode::of(QStringLiteral("1234"), PasscodeKind::pin, std::nullopt, kRounds));
    auto clock = std::make_shared<test::FakeClock>();
    ProviderScope scope({passcodeStoreProvider.overrideWithValue(std::shared_ptr<PasscodeStore>(store)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))});
    // The view stands alone, without gate or app, and the second member of its Uses is left empty,
    // so the button has no sign-out to run. It must then leave the passcode as it is.
    auto* view = new PasscodeLockView(PasscodeLockView::Uses{passcodeUses(scope.container()), {}}, true);
    scope.setChild(view);
    scope.resize(400, 700);
    scope.show();
    pump();
    auto* logout = view->findChild<QAbstractButton*>(QStringLiteral("passcode-logout"));
    ASSERT_NE(logout, nullptr);
    logout->click();
    pump();
    EXPECT_TRUE(scope.container().notifier(passcodeProvider)->state().isSet()) << "nobody signed out";
}

// The lock takes the keyboard: digits typed without aiming reach its pad,
// at start and when the lock comes over the open app.
TEST(PasscodeLockRootView, KeysTypedOnTheLockGoToItsPad) {
    LockRig rig(3600, false);
    ASSERT_FALSE(rig.gate().locked());
    rig.controller().lockNow();
    pump();
    ASSERT_TRUE(rig.gate().locked());
    PasscodeLockView* view = rig.gate().lockView();
    ASSERT_NE(view, nullptr);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused == view->entry() || view->entry()->isAncestorOf(focused)) << focused->objectName().toStdString();
    // Unlike typePin, the keys go to whatever widget has the focus, so the unlock succeeds only if
    // the lock moved the focus to its pad.
    for (const char* c = "1234"; *c; ++c) QTest::keyClick(focused, *c);
    rig.clock->advance(PasscodeEntry::kSubmitDelay);
    pump();
    EXPECT_FALSE(rig.gate().locked());
}

TEST(PasscodeLockRootView, TheLockButtonShowsOnlyWithAPasscodeAndLocks) {
    LockRig rig(3600, false);
    // Built on the app's own container, so button and gate share one passcode state. It is
    // declared after the rig and therefore destroyed before the container it uses.
    PasscodeLockButton button(passcodeLockButtonUses(rig.scope->container()));
    EXPECT_FALSE(button.isHidden());
    button.click();
    pump();
    EXPECT_TRUE(rig.gate().locked());
    rig.typePin("1234");
    rig.controller().turnOff();
    EXPECT_TRUE(button.isHidden());
}

// Points the app's folders at a private one for one test.
class LockAppFolders {
public:
    LockAppFolders() {
        // The old values are read before they are replaced, and the destructor puts them back, so
        // later tests in the process see the environment as it was.
        saved_ = qgetenv("XDG_DATA_HOME");
        savedCache_ = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_DATA_HOME", dir_.file(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CACHE_HOME", dir_.file(QStringLiteral("cache")).toUtf8());
    }
    ~LockAppFolders() {
        // qgetenv gives a null array for an unset variable and an empty, non-null one for a
        // variable set to nothing. isNull keeps the two apart, so an unset variable is unset
        // again.
        if (saved_.isNull()) qunsetenv("XDG_DATA_HOME");
        else qputenv("XDG_DATA_HOME", saved_);
        if (savedCache_.isNull()) qunsetenv("XDG_CACHE_HOME");
        else qputenv("XDG_CACHE_HOME", savedCache_);
    }
    QString file(const char* name) const { return dir_.file(QString::fromLatin1(name)); }

private:
    test::TempDir dir_;
    QByteArray saved_, savedCache_;
};

TEST(PasscodeLockCompositionRoot, AStoredPasscodeMakesEveryStartLocked) {
    // Must come before supportFolder() is asked, or the passcode would be written to the real
    // user's data.
    LockAppFolders folders;
    auto prefs = PreferenceStore::obtainIn(*AppPlaces::supportFolder());
    const Passcode stored = Passcode::of(QStringLiteral("1234"), PasscodeKind::pin, std::nullopt, kRounds);
    // Waits for the write to finish, so the start below finds the record in storage.
    QCoro::waitFor(prefs->write(QStringLiteral("passcode"), stored.encode()));

    StartEnvironment env{std::make_shared<ErrorLog>(folders.file("errors.log")), nullptr, nullptr};
    CompositionRoot root(env);
    // No provider is overridden here, and the stored record has neither an auto-lock nor a pause
    // time set by the test. The lock has to come from the root's own wiring.
    auto view = QCoro::waitFor(root.startUp({}));
    auto* gate = view->findChild<PasscodeGate*>(QStringLiteral("passcode-gate"));
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(gate->locked());
    EXPECT_NE(gate->lockView(), nullptr);
}

} // namespace tolm::passcode_lock_rig
