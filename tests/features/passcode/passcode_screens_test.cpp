/*
 * Drives the passcode page with real key presses and clicks over an in-memory store and a fake
 * clock, then checks which page shows, the label texts and the controller's state. ScreenRig
 * mounts a screen in a provider scope and shows it, and the tests act through its helpers. A PIN
 * typed through the rig takes effect once the clock has moved by the entry's submit delay and the
 * pending events have run, so the order is keys, clock, flush. The test of the page stack builds
 * its own scope, since there the app's open function creates the screen.
 */
#include "features/passcode/passcode_screens.h"

#include "data/passcode/passcode_controller.h"
#include "data/passcode/passcode_store.h"
#include "data/providers.h"
#include "widgets/chat_pane.h"
#include "features/passcode/passcode_entry.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "widgets/provider_scope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::passcode_screens_rig {

using namespace std::chrono_literals;
using Page = PasscodeScreen::Page;

// Handling one event may post another, so one pass is not enough. Deferred deletes are sent by
// hand because processEvents, called outside a running event loop, leaves them waiting; without
// that, closed screens would still exist when a test looks for them.
void flush() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// An empty stored value stands for no passcode set. The rig makes the screen with new, hands it to
// the scope and keeps a plain pointer for the tests, which is good only while the scope lives.
struct ScreenRig {
    explicit ScreenRig(std::optional<Passcode> stored, bool desktop = true) {
        auto store = std::make_shared<MemoryPasscodeStore>(stored.value_or(emptyPasscode()));
        // A local copy lets the lambda below hold the clock by value and not reach it through
        // this.
        auto c = clock;
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            passcodeProvider.overrideWith([store, c](Ref&) {
                return std::make_shared<PasscodeController>(store, c, false, 10);
            })});
        // The screen takes what it works with from the scope's container, so the scope has to
        // exist first.
        screen = new PasscodeScreen(passcodeUses(scope->container()), desktop);
        scope->setChild(screen);
        scope->resize(400, 800);
        scope->show();
    }
    PasscodeController& controller() { return *scope->container().notifier(passcodeProvider); }
    // Several entries may exist at once, for example under a page that is covered, so the visible
    // one is picked. The widget must already be shown, or the answer is null.
    PasscodeEntry* entryOf(QWidget* w) {
        const auto entries = w->findChildren<PasscodeEntry*>();
        for (PasscodeEntry* e : entries)
            if (e->isVisible()) return e;
        return nullptr;
    }
    // A fatal assertion leaves this helper only; the calling test goes on and fails at its own
    // checks.
    void type(QWidget* where, const char* pin) {
        PasscodeEntry* e = entryOf(where);
        ASSERT_NE(e, nullptr);
        QTest::keyClicks(e, QString::fromLatin1(pin));
        // The keys alone do not hand in the PIN. No real time passes here, so the delay has to be
        // stepped over by hand.
        clock->advance(PasscodeEntry::kSubmitDelay);
        flush();
    }
    template <class W = QWidget>
    W* find(const char* key) {
        // The key is the Qt object name. The result is null when no descendant has both that name
        // and that type, which is how a test proves that a section is absent.
        return screen->findChild<W*>(QString::fromLatin1(key));
    }

    // Declared before the scope, so it is ready when the constructor body runs and the rig lets go
    // of it after the scope.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::unique_ptr<ProviderScope> scope;
    PasscodeScreen* screen = nullptr;
};

// An auto-lock of 300 seconds is five minutes.
Passcode pin1234() { return Passcode::of(QStringLiteral("1234"), PasscodeKind::pin, std::nullopt, 10).withAutoLock(300); }

TEST(PasscodeScreenTest, ASetPasscodeIsAskedForFirstAndSharesTheBackOff) {
    ScreenRig rig(pin1234());
    EXPECT_EQ(rig.screen->page(), Page::ask);
    // The third wrong PIN starts the wait: badTries reaches 3 and the title counts down from 5
    // seconds.
    for (int i = 0; i < 3; ++i) rig.type(rig.screen, "0000");
    auto* title = rig.find<QLabel>("passcode-ask-title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Too many tries.\nPlease try again in 5 seconds."));
    EXPECT_EQ(rig.controller().state().passcode.badTries, 3);
    // No flush follows, so the title has to change while the clock advances and not on a later
    // event.
    rig.clock->advance(5s);
    EXPECT_EQ(title->text(), QStringLiteral("Enter your passcode"));
    rig.type(rig.screen, "1234");
    EXPECT_EQ(rig.screen->page(), Page::settings);
    // A right PIN clears the count, here from 3 back to 0.
    EXPECT_EQ(rig.controller().state().passcode.badTries, 0);
    EXPECT_EQ(rig.find<QWidget>("passcode-switcher"), nullptr) << "no task-switcher section on the desktop";
}

TEST(PasscodeScreenTest, CreatingTakesTheCodeTwice) {
    ScreenRig rig(std::nullopt);
    EXPECT_EQ(rig.screen->page(), Page::none);
    rig.find<QPushButton>("passcode-enable")->click();
    PasscodeCreateScreen* create = rig.screen->createScreen();
    ASSERT_NE(create, nullptr);
    auto* title = create->findChild<QLabel*>(QStringLiteral("passcode-create-title"));
    auto* line = create->findChild<QLabel*>(QStringLiteral("passcode-create-line"));
    EXPECT_EQ(title->text(), QStringLiteral("Create a passcode"));
    rig.type(create, "1111");
    EXPECT_EQ(title->text(), QStringLiteral("Re-enter your passcode"));
    rig.type(create, "2222");
    // A second entry that differs drops the first one too, so the title returns to the opening
    // step and both codes must be typed again.
    EXPECT_TRUE(create->mismatch());
    EXPECT_FALSE(create->hasFirstEntry());
    EXPECT_EQ(line->text(), QStringLiteral("Passcodes don't match. Please try again."));
    EXPECT_EQ(title->text(), QStringLiteral("Create a passcode"));

    rig.type(create, "3333");
    create->switchKind();  // forgets the first entry
    EXPECT_FALSE(create->hasFirstEntry());
    EXPECT_EQ(line->text(), QStringLiteral("Please enter the password you will use to unlock Tolm."));
    // Back to a PIN with nothing remembered. Had 3333 survived the switches, the first 4321 would
    // count as its repeat and fail to match.
    create->switchKind();
    rig.type(create, "4321");
    rig.type(create, "4321");
    flush();
    // The create screen has gone by now, so the pointers to it and to its labels must not be used
    // from here on.
    EXPECT_EQ(rig.screen->createScreen(), nullptr);
    EXPECT_EQ(rig.screen->page(), Page::settings);
    EXPECT_TRUE(rig.controller().state().passcode.matches(QStringLiteral("4321")));
    EXPECT_FALSE(rig.controller().locked());
}

// The page's bar leads back (so does Escape, but not while the create
// screen lies over it), and each entry takes the keyboard as it shows.
TEST(PasscodeScreenTest, ThePageBarLeadsBackAndTheEntriesTakeTheKeyboard) {
    ScreenRig rig(std::nullopt);
    // Qt reports a focus widget only within the active window, so the focus check further down
    // depends on this.
    QApplication::setActiveWindow(rig.scope.get());
    QSignalSpy backs(rig.screen, &PasscodeScreen::backRequested);
    auto* back = rig.find<QAbstractButton>("passcode-back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(rig.find<QLabel>("passcode-title")->text(), QStringLiteral("Passcode Lock"));
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(backs.size(), 1);
    QTest::keyClick(rig.screen, Qt::Key_Escape);
    EXPECT_EQ(backs.size(), 2);

    rig.find<QPushButton>("passcode-enable")->click();
    PasscodeCreateScreen* create = rig.screen->createScreen();
    ASSERT_NE(create, nullptr);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // The focus may sit on a child of the entry, such as an inner line edit, so both are accepted.
    EXPECT_TRUE(focused == create->entry() || create->entry()->isAncestorOf(focused));
    QTest::keyClick(rig.screen, Qt::Key_Escape);
    EXPECT_EQ(backs.size(), 2) << "the create screen has its own back";
}

TEST(PasscodeScreenTest, OpenedAsASectionItsBackClosesIt) {
    auto store = std::make_shared<MemoryPasscodeStore>(emptyPasscode());
    auto clock = std::make_shared<test::FakeClock>();
    ProviderScope scope({clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         passcodeProvider.overrideWith([store, clock](Ref&) {
                             return std::make_shared<PasscodeController>(store, clock, false, 10);
                         })});
    auto* stack = new PageStack;
    auto* home = new QWidget;
    stack->push(home, QStringLiteral("home"));
    scope.setChild(stack);
    scope.resize(400, 700);
    scope.show();
    // The home page sits inside the stack, and the count going from 1 to 2 shows that the screen
    // landed in that same stack.
    openPasscodeScreen(home, scope.container());
    ASSERT_EQ(stack->count(), 2);
    ASSERT_NE(qobject_cast<PasscodeScreen*>(stack->top()), nullptr);
    auto* back = stack->top()->findChild<QAbstractButton*>(QStringLiteral("passcode-back"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    flush();
    EXPECT_EQ(stack->count(), 1);
}

TEST(PasscodeScreenTest, ChangingKeepsTheOptionsAndStartsWithTheCurrentKind) {
    ScreenRig rig(Passcode::of(QStringLiteral("pw"), PasscodeKind::password, std::nullopt, 10).withAutoLock(60));
    rig.controller().setBiometric(false);
    // Stands in for the question put to the user; an empty answer means that nothing was chosen.
    rig.screen->askAutoLock = [](int) { return std::nullopt; };
    PasscodeEntry* ask = rig.entryOf(rig.screen);
    ASSERT_NE(ask, nullptr);
    auto* field = ask->findChild<QLineEdit*>(QStringLiteral("passcode-field"));
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("pw"));
    // A password has no fixed length at which it is complete, so Return hands it in, where the PIN
    // tests step the clock.
    QTest::keyClick(field, Qt::Key_Return);
    flush();
    ASSERT_EQ(rig.screen->page(), Page::settings);

    rig.find<QPushButton>("passcode-auto-lock")->click();
    EXPECT_EQ(rig.controller().state().passcode.autoLock, 60) << "no choice changes nothing";
    rig.screen->askAutoLock = [](int current) {
        // The question must be given the value in force, so that the current choice can be shown.
        EXPECT_EQ(current, 60);
        return std::optional<int>(18000);
    };
    rig.find<QPushButton>("passcode-auto-lock")->click();
    EXPECT_EQ(rig.controller().state().passcode.autoLock, 18000);

    rig.find<QPushButton>("passcode-change")->click();
    PasscodeCreateScreen* create = rig.screen->createScreen();
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->kind(), PasscodeKind::password);
    create->switchKind();
    rig.type(create, "5555");
    rig.type(create, "5555");
    const Passcode& now = rig.controller().state().passcode;
    EXPECT_EQ(now.kind, PasscodeKind::pin);
    // The new code replaces the kind and the secret only: the auto-lock of 18000 seconds chosen
    // above and the switched-off biometric option carry over.
    EXPECT_EQ(now.autoLock, 18000);
    EXPECT_FALSE(now.biometric);
}

TEST(PasscodeScreenTest, ThePhoneLayoutHasTheSwitcherRowAndAutoLockTexts) {
    ScreenRig rig(std::nullopt, false);
    // Made through the controller and not typed, so the page has to follow the state by itself.
    rig.controller().create(QStringLiteral("1234"), PasscodeKind::pin);
    flush();
    ASSERT_EQ(rig.screen->page(), Page::settings);
    EXPECT_NE(rig.find<QWidget>("passcode-switcher"), nullptr);

    const auto en = AppLocalizations::forLocale(QLocale(QLocale::English));
    const auto ru = AppLocalizations::forLocale(QLocale(QLocale::Russian));
    // The last row is a value outside the usual choices: 7 seconds reads as five hours, the
    // fallback. The Russian rows cover two plural forms, one for 1 and one for 5.
    const std::tuple<int, const char*, const char*> texts[] = {
        {0, "Disabled", "Отключена"},          {60, "in 1 minute", "через 1 минуту"},
        {300, "in 5 minutes", "через 5 минут"}, {3600, "in 1 hour", "через 1 час"},
        {18000, "in 5 hours", "через 5 часов"}, {7, "in 5 hours", "через 5 часов"},
    };
    for (const auto& [seconds, english, russian] : texts) {
        EXPECT_EQ(autoLockText(en, seconds), QString::fromUtf8(english));
        EXPECT_EQ(autoLockText(ru, seconds), QString::fromUtf8(russian));
    }
}

} // namespace tolm::passcode_screens_rig
