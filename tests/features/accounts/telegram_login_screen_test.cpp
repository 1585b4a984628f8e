/*
 * Drives a Telegram login screen with simulated keys and clicks against a scripted login service,
 * and checks what is sent, shown and cancelled. A test queues its answers in ops().answers, feeds
 * the screen through a Rig, then reads back submits, cancels and the finished signal. The answers
 * have to be queued before the input that submits. The screen works through the event loop, so a
 * settle has to stand between an input and the check of its effect.
 */
#include "features/accounts/telegram_login_screen.h"

#include "features/accounts/fake_network_logins.h"
#include "features/accounts/country_screen.h"
#include "widgets/settings_kit/login_texts.h"
#include "widgets/settings_kit/shake.h"
#include "features/accounts/phone_view.h"
#include "data/countries.h"
#include "support/settle.h"
#include "support/idle_loop.h"
#include "support/run_task.h"
#include "widgets/chat_pane.h"
#include "widgets/provider_scope.h"
#include "widgets/search_pill.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::telegram_login_screen_test {

using test::tgStep;
using Kind = TelegramStepKind;

using test::settle;

// Holds the login screen with what it needs to run. Members are destroyed in reverse order: the
// spy first, then the scope with its widgets, and this reference to the service last.
struct Rig {
    std::shared_ptr<test::LoginService> service = std::make_shared<test::LoginService>();
    ProviderScope scope{{}};
    // Becomes null when the screen is deleted at the end of a login, so a test can check that it
    // went and the lookups below do not touch a dead widget.
    QPointer<TelegramLoginScreen> screen;
    PageStack* stack = nullptr;
    // Made in the constructor body, because a spy needs its sender to exist. It keeps the recorded
    // arguments after the screen is gone.
    std::unique_ptr<QSignalSpy> finished;
    explicit Rig(TelegramStep first = tgStep(Kind::phone), QString phone = {}) {
        // On a page stack, as the account page pushes it.
        stack = new PageStack;
        stack->push(new QWidget, QStringLiteral("first"));
        scope.setChild(stack);
        // The first step decides the page the screen opens on: with Kind::code a test starts at
        // the code boxes without submitting a phone.
        screen = new TelegramLoginScreen(telegramLoginUses(scope.container(), service), std::move(first),
                                         std::move(phone));
        // Attached before the push, so that a signal sent while the page is being shown is counted
        // too.
        finished = std::make_unique<QSignalSpy>(screen.data(), &TelegramLoginScreen::finished);
        stack->push(screen, QStringLiteral("telegram-login"));
        scope.resize(400, 700);
        // The window has to be shown: error() and several checks ask isVisible(), which is false
        // for children of a hidden window.
        scope.show();
        settle(4);
    }
    test::FakeNetworkLogins& ops() { return service->logins; }
    // Searches below the login screen only, by type and object name. The default null name matches
    // on type alone, which is how the Shake is found. Gives null once the screen is gone.
    template <class W = QWidget>
    W* find(const QString& key = {}) const {
        return screen ? screen->findChild<W*>(key) : nullptr;
    }
    // More than one line may carry this name, so the first visible one counts. An existing but
    // hidden line reads as empty and fails a comparison with the expected text.
    QString error() const {
        if (!screen) return {};
        for (auto* line : screen->findChildren<accounts::LoginError*>(QStringLiteral("telegram-login-error")))
            if (line->isVisible()) return line->text();
        return {};
    }
    // Replaces the calling code but appends to the number: "7" and "9123456789" are later sent as
    // "+79123456789". A failed ASSERT here leaves only this helper, not the test that called it.
    void typePhone(const QString& code, const QString& number) {
        auto* codeField = find<QLineEdit>(QStringLiteral("telegram-code"));
        auto* numberField = find<QLineEdit>(QStringLiteral("telegram-phone"));
        ASSERT_NE(codeField, nullptr);
        ASSERT_NE(numberField, nullptr);
        // The code field may already hold a code, which would otherwise stay in front of the typed
        // one.
        codeField->selectAll();
        QTest::keyClick(codeField, Qt::Key_Backspace);
        QTest::keyClicks(codeField, code);
        QTest::keyClicks(numberField, number);
        settle(4);
    }
    // The digits go into one input field, whatever box shows them, and add to what it already
    // holds. The fifth digit submits by itself, so no key follows.
    void typeCode(const QString& digits) {
        auto* field = find<QLineEdit>(QStringLiteral("telegram-code-input"));
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, digits);
        settle(4);
    }
};

TEST(TelegramLoginScreenTest, TheWholeRoadThroughThePages) {
    Rig rig;
    // One answer is used per submit: the phone gets code, "11111" gets codeWrong, "12345" gets
    // password, "wrong" gets passwordWrong and "demo" gets done.
    rig.ops().answers = {tgStep(Kind::code, "code"), tgStep(Kind::codeWrong, "code"), tgStep(Kind::password, "pw"),
                         tgStep(Kind::passwordWrong, "pw"), tgStep(Kind::done)};
    ASSERT_NE(rig.find(QStringLiteral("telegram-phone-view")), nullptr);
    // This pointer is used on the later pages as well, so the test also relies on the button being
    // hidden and shown again, not rebuilt.
    auto* next = rig.find<QAbstractButton>(QStringLiteral("telegram-login-next"));
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->isVisible());
    rig.typePhone(QStringLiteral("7"), QStringLiteral("9123456789"));
    QTest::mouseClick(next, Qt::LeftButton);
    settle(4);
    ASSERT_EQ(rig.ops().submits.size(), 1u);
    EXPECT_EQ(rig.ops().submits[0].second, QStringLiteral("+79123456789"));

    ASSERT_NE(rig.find(QStringLiteral("telegram-code-page")), nullptr);
    EXPECT_FALSE(next->isVisible()) << "the code page submits itself";
    auto* box0 = rig.find<CodeBox>(QStringLiteral("telegram-code-box-0"));
    ASSERT_NE(box0, nullptr);
    EXPECT_EQ(box0->border(), CodeBox::Border::next) << "the box of the next digit is marked";
    rig.typeCode(QStringLiteral("1111"));
    EXPECT_EQ(rig.ops().submits.size(), 1u) << "four digits send nothing";
    // Boxes count from 0: four digits fill boxes 0 to 3, which leaves box 4 as the next.
    EXPECT_EQ(rig.find<CodeBox>(QStringLiteral("telegram-code-box-3"))->digit(), QStringLiteral("1"));
    EXPECT_EQ(rig.find<CodeBox>(QStringLiteral("telegram-code-box-4"))->border(), CodeBox::Border::next);
    rig.typeCode(QStringLiteral("1"));
    ASSERT_EQ(rig.ops().submits.size(), 2u) << "the fifth digit submits";
    EXPECT_EQ(rig.ops().submits[1].second, QStringLiteral("11111"));
    EXPECT_EQ(rig.error(), QStringLiteral("You entered the wrong code. Please try again."));
    for (int i = 0; i < 5; ++i) {
        auto* box = rig.find<CodeBox>(QStringLiteral("telegram-code-box-%1").arg(i));
        EXPECT_EQ(box->digit(), QString()) << "emptied";
        EXPECT_EQ(box->border(), CodeBox::Border::refused) << "every box in the danger colour";
    }
    // The field was emptied by the refusal, so this is the first digit of a new code. Box 1 is now
    // the next one and would carry the next border if the refusal were not still showing.
    rig.typeCode(QStringLiteral("1"));
    EXPECT_EQ(rig.find<CodeBox>(QStringLiteral("telegram-code-box-1"))->border(), CodeBox::Border::refused)
        << "the danger borders stay until the next submit";
    rig.typeCode(QStringLiteral("2345"));
    ASSERT_EQ(rig.ops().submits.size(), 3u);
    EXPECT_EQ(rig.ops().submits[2].second, QStringLiteral("12345"));

    ASSERT_NE(rig.find(QStringLiteral("telegram-password-page")), nullptr);
    EXPECT_TRUE(next->isVisible());
    auto* password = rig.find<QLineEdit>(QStringLiteral("telegram-password"));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    QTest::keyClicks(password, QStringLiteral("wrong"));
    // Return and the button are both ways to submit: the wrong password goes by key, the right one
    // by click.
    QTest::keyClick(password, Qt::Key_Return);
    settle(4);
    EXPECT_EQ(rig.ops().submits.back().second, QStringLiteral("wrong"));
    EXPECT_EQ(rig.error(), QStringLiteral("Wrong password. Please try again."));
    // Has to be empty before the next typing, or the second try would send "wrongdemo".
    EXPECT_EQ(password->text(), QString());
    QTest::keyClicks(password, QStringLiteral("demo"));
    QTest::mouseClick(next, Qt::LeftButton);
    settle(4);
    ASSERT_EQ(rig.finished->count(), 1);
    // The signal's argument tells a completed login (true) from one that was left (false).
    EXPECT_EQ(rig.finished->at(0).at(0).toBool(), true);
    EXPECT_TRUE(rig.ops().cancels.empty());
    EXPECT_TRUE(rig.screen.isNull()) << "the screen went";
}

TEST(TelegramLoginScreenTest, ARefusalShowsUnderTheFieldAndTheExpiredCodeReturnsToThePhonePage) {
    // Starts on the code page, so a visible phone page afterwards can only come from the refusal.
    Rig rig(tgStep(Kind::code));
    // An exception in the queue makes the submit fail instead of giving a step. Its own text must
    // not reach the user; the expected line is worded from the error kind.
    rig.ops().answers = {ChatException(ChatError::telegramCodeExpired, QStringLiteral("telegram: HTTP 400 X"))};
    rig.typeCode(QStringLiteral("12345"));
    ASSERT_NE(rig.find(QStringLiteral("telegram-phone-view")), nullptr);
    EXPECT_EQ(rig.error(), QStringLiteral("Code expired, please retry login."));
}

TEST(TelegramLoginScreenTest, AFloodRefusalIsShownWithoutItsWait) {
    Rig rig;
    // The wait of 60 seconds travels with the exception, yet the line shown has no number in it.
    rig.ops().answers = {ChatException(ChatError::telegramFlood, QStringLiteral("telegram: HTTP 429 FLOOD_WAIT_60"),
                                       std::chrono::seconds(60))};
    rig.typePhone(QStringLiteral("7"), QStringLiteral("9123"));
    QTest::keyClick(rig.find(QStringLiteral("telegram-phone")), Qt::Key_Return);
    settle(4);
    EXPECT_EQ(rig.error(), QStringLiteral("Too many attempts, please try again later"));
    EXPECT_TRUE(rig.find<QAbstractButton>(QStringLiteral("telegram-login-next"))->isEnabled()) << "not busy any more";
}

TEST(TelegramLoginScreenTest, TheActionButtonIsDisabledWhileASubmitIsOnItsWay) {
    Rig rig;
    // Keeps the answer back until release(), which leaves the screen in its busy state for the
    // checks in between.
    rig.ops().hold = true;
    rig.ops().answers = {tgStep(Kind::code)};
    rig.typePhone(QStringLiteral("7"), QStringLiteral("9123"));
    auto* next = rig.find<QAbstractButton>(QStringLiteral("telegram-login-next"));
    QTest::mouseClick(next, Qt::LeftButton);
    settle(4);
    EXPECT_FALSE(next->isEnabled());
    // A disabled button does not stop Return in the number field, so the keyboard way needs its
    // own check.
    QTest::keyClick(rig.find(QStringLiteral("telegram-phone")), Qt::Key_Return);
    settle(4);
    EXPECT_EQ(rig.ops().submits.size(), 1u) << "Enter while busy sends nothing";
    rig.ops().release();
    settle(4);
    EXPECT_NE(rig.find(QStringLiteral("telegram-code-page")), nullptr);
}

// Back means two things. On the code page it cancels step "c1" and shows the phone page without
// finished; on the phone page it ends the screen with false and cancels nothing more.
TEST(TelegramLoginScreenTest, BackFromTheCodePageCancelsAndBackAgainLeaves) {
    Rig rig(tgStep(Kind::code, "c1"));
    QTest::keyClick(rig.screen, Qt::Key_Escape);
    settle(4);
    ASSERT_EQ(rig.ops().cancels.size(), 1u);
    EXPECT_EQ(rig.ops().cancels[0].stepId, QStringLiteral("c1"));
    ASSERT_NE(rig.find(QStringLiteral("telegram-phone-view")), nullptr);
    EXPECT_EQ(rig.finished->count(), 0);
    QTest::mouseClick(rig.find<QAbstractButton>(QStringLiteral("telegram-login-back")), Qt::LeftButton);
    settle(4);
    ASSERT_EQ(rig.finished->count(), 1);
    EXPECT_EQ(rig.finished->at(0).at(0).toBool(), false);
    EXPECT_EQ(rig.ops().cancels.size(), 1u) << "no login was under way any more";
}

TEST(TelegramLoginScreenTest, APhoneToPrefillFillsTheCodeAndTheNumberOnceTheCountriesAreIn) {
    Rig rig(tgStep(Kind::phone), QStringLiteral("+79123456789"));
    // The countries arrive asynchronously and the prefill waits for them, so the fields can be
    // read only after this.
    ASSERT_TRUE(test::runUntilIdle());
    ASSERT_TRUE(rig.screen->state().prefilled);
    settle(4);
    auto* code = rig.find<QLineEdit>(QStringLiteral("telegram-code"));
    auto* number = rig.find<QLineEdit>(QStringLiteral("telegram-phone"));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), QStringLiteral("7"));
    // Compared by digits first; the next check then asks only that some grouping is there, without
    // fixing the pattern.
    EXPECT_EQ(phoneDigits(number->text()), QStringLiteral("9123456789"));
    EXPECT_NE(number->text(), QStringLiteral("9123456789")) << "grouped by the country's pattern";
    auto* view = rig.find<accounts::TelegramPhoneView>(QStringLiteral("telegram-phone-view"));
    EXPECT_FALSE(view->countryText().isEmpty());
}

// An unknown calling code is reported but does not block the submit: "999" and "123456" go out as
// "+999123456".
TEST(TelegramLoginScreenTest, AnUnknownCallingCodeReadsInvalidAndIsSentAsTyped) {
    Rig rig;
    rig.ops().answers = {tgStep(Kind::code)};
    rig.typePhone(QStringLiteral("999"), QStringLiteral("123456"));
    auto* view = rig.find<accounts::TelegramPhoneView>(QStringLiteral("telegram-phone-view"));
    EXPECT_EQ(view->countryText(), QStringLiteral("Invalid country code"));
    QTest::keyClick(rig.find(QStringLiteral("telegram-phone")), Qt::Key_Return);
    settle(4);
    ASSERT_EQ(rig.ops().submits.size(), 1u);
    EXPECT_EQ(rig.ops().submits[0].second, QStringLiteral("+999123456"));
}

TEST(TelegramLoginScreenTest, AWrongCodeShakesTheBoxes) {
    Rig rig(tgStep(Kind::code));
    rig.ops().answers = {tgStep(Kind::codeWrong)};
    auto* shake = rig.find<accounts::Shake>();
    ASSERT_NE(shake, nullptr);
    // Counting shakes from a value taken before keeps the check free of the animation's timing.
    const int before = shake->shakeCount();
    rig.typeCode(QStringLiteral("11111"));
    EXPECT_EQ(rig.find<accounts::Shake>()->shakeCount(), before + 1);
}

TEST(TelegramLoginScreenTest, TheCountryPickedInThePickerSetsTheCodeAndGroupsTheNumber) {
    Rig rig;
    ASSERT_TRUE(test::runUntilIdle());
    ASSERT_TRUE(rig.screen->state().prefilled);
    settle(4);
    auto* view = rig.find<accounts::TelegramPhoneView>(QStringLiteral("telegram-phone-view"));
    ASSERT_NE(view, nullptr);
    // Typed before a country is picked, so the pick has to regroup digits that are already there:
    // "7700900123" becomes "7700 900123".
    QTest::keyClicks(rig.find(QStringLiteral("telegram-phone")), QStringLiteral("7700900123"));
    settle(4);
    QTest::mouseClick(view->countryRow(), Qt::LeftButton);
    settle(4);
    // The picker is a page of its own on the stack, and rig.find looks only inside the login
    // screen.
    auto* picker = qobject_cast<accounts::TelegramCountryScreen*>(rig.stack->top());
    ASSERT_NE(picker, nullptr) << "the picker is pushed over the login";
    picker->setQuery(QStringLiteral("United Kingdom"));
    QTest::keyClick(picker->search()->field(), Qt::Key_Return);
    settle(4);
    EXPECT_EQ(rig.stack->top(), rig.screen.data()) << "the picker went";
    EXPECT_EQ(rig.find<QLineEdit>(QStringLiteral("telegram-code"))->text(), QStringLiteral("44"));
    EXPECT_EQ(rig.find<QLineEdit>(QStringLiteral("telegram-phone"))->text(), QStringLiteral("7700 900123"))
        << "grouped by the picked country's pattern";
    EXPECT_EQ(rig.find<accounts::TelegramPhoneView>(QStringLiteral("telegram-phone-view"))->countryText(),
              QStringLiteral("United Kingdom"));
}

} // namespace tolm::telegram_login_screen_test
