// The pairing-code login page as a user meets it: the fields filled from
// the country list and the account linked again, Next sending the number,
// the code view with its boxes, copying, the expired code's new-code
// button, and the back action going one view back.

#include "features/accounts/whatsapp_login_screen.h"

#include "base/registry/registry.h"
#include "data/providers.h"
#include "features/accounts/account_rig.h"
#include "features/accounts/phone_view.h"
#include "features/accounts/whatsapp_code_boxes.h"
#include "features/accounts/whatsapp_code_view.h"
#include "support/gate.h"
#include "widgets/chat_pane.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test {
namespace whatsapp_login_screen {

using accounts::WhatsAppLoginScreen;

using scripted::sampleCountries;

// Carries the same login id "L1" as codeStep() and differs in the later values, "t1" against "t2",
// so a submit answered with codeStep() reads as the same login moving on.
WhatsAppStep phoneStep() {
    return {QStringLiteral("L1"), QStringLiteral("fi.mau.whatsapp.login.phone"), QStringLiteral("t1"),
            WhatsAppStepKind::phone};
}

WhatsAppStep codeStep(QString code = QStringLiteral("ABCD-EFGH")) {
    return {QStringLiteral("L1"), QStringLiteral("fi.mau.whatsapp.login.code"), QStringLiteral("t2"),
            WhatsAppStepKind::code, std::move(code)};
}

// The list at once, or none ever (the list is still loading).
QCoro::Task<Countries> countriesOrNever(std::optional<Countries> countries) {
    // With no list given, the coroutine suspends on a gate that nothing opens, so it gets no
    // further. The gate is a local of the coroutine and lives as long as the suspended task does.
    if (!countries) {
        Gate never;
        co_await never;
    }
    // Reached just when a list was given; the empty list is a fallback for the type's sake.
    co_return countries.value_or(Countries{});
}

// The container is declared before the stack, so the stack and the pages on it are destroyed
// first, while the providers their uses came from still exist. The page pointer is a plain view of
// a page the stack owns, and it dangles once that page closes.
struct Rig : scripted::LoginRig {
    std::unique_ptr<ProviderContainer> container;
    PageStack stack;
    WhatsAppLoginScreen* page = nullptr;

    explicit Rig(std::optional<Countries> countries = sampleCountries()) {
        // The country override captures the list by value and hands the coroutine its own copy, so
        // a task still pending does not refer to the constructor's argument.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(chat()),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            countriesProvider.overrideWith([countries](Ref&) { return countriesOrNever(countries); }),
        });
        stack.resize(400, 800);
        // The blank page at the bottom makes the counts readable: 2 means the login page is open,
        // 1 means it has closed.
        stack.push(new QWidget, QStringLiteral("home"));
    }
    // Script the answers a step needs before calling this: with a code step the wait for the login
    // already runs during settle(), so an answer set afterwards comes too late for it.
    void open(WhatsAppStep step, QString phone = QString(), std::optional<QString> reconnectId = std::nullopt) {
        page = new WhatsAppLoginScreen(accounts::whatsappLoginUses(*container), std::move(step), std::move(phone),
                                       std::move(reconnectId));
        stack.push(page, QStringLiteral("whatsapp-login"));
        stack.show();
        settle();
    }
    QLineEdit* code() const { return page->phoneView()->codeField(); }
    QLineEdit* number() const { return page->phoneView()->phoneField(); }
};

TEST(WhatsAppLoginScreen, FieldsAreFilledOnceFromTheCountryListAndThePhone) {
    {
        Rig rig;
        rig.open(phoneStep());
        // With no phone to go by, the code field starts as "7" and the number stays empty.
        EXPECT_EQ(rig.code()->text(), QStringLiteral("7"));
        EXPECT_EQ(rig.number()->text(), QString());
    }
    {
        Rig rig;
        // The list is what splits the phone: +447700900123 becomes code 44 and number 7700900123,
        // which the field shows grouped as "7700 900123". "77" is the id of the account being
        // linked again.
        rig.open(phoneStep(), QStringLiteral("+447700900123"), QStringLiteral("77"));
        EXPECT_EQ(rig.code()->text(), QStringLiteral("44"));
        EXPECT_EQ(rig.number()->text(), QStringLiteral("7700 900123"));
        // Asserted, not merely expected, because the next line dereferences the country.
        ASSERT_TRUE(rig.page->country());
        EXPECT_EQ(rig.page->country()->iso, QStringLiteral("GB"));
    }
    {
        // Before the list loads the code field holds "7".
        Rig rig(std::nullopt);
        // The phone passed in starts with 44, yet the field must still say "7", since matching a
        // phone to its country needs the list.
        rig.open(phoneStep(), QStringLiteral("+447700900123"));
        EXPECT_EQ(rig.code()->text(), QStringLiteral("7"));
    }
}

TEST(WhatsAppLoginScreen, NextSendsTheNumberAndShowsTheCode) {
    Rig rig;
    rig.open(phoneStep());
    // Typed without the country code: the "7" already in the other field goes in front, which
    // gives the +79161234567 checked below.
    rig.number()->setText(QStringLiteral("9161234567"));
    // Both answers are set before the click, because the click starts the submit and the code step
    // it returns starts the wait.
    rig.service.logins.whatsappSubmits.then(codeStep());
    // Holding the wait keeps the login undecided, so the code view stays in its waiting state
    // while it is checked.
    rig.service.logins.whatsappWaits.hold(std::nullopt);
    QTest::mouseClick(rig.page->nextButton(), Qt::LeftButton);
    rig.settle();
    ASSERT_EQ(rig.service.logins.whatsappSubmitted.size(), 1u);
    // Each submit is recorded as a pair whose second part is the number sent.
    EXPECT_EQ(rig.service.logins.whatsappSubmitted[0].second, QStringLiteral("+79161234567"));
    auto* view = rig.page->codeView();
    ASSERT_TRUE(view);
    // The phone view is hidden, not removed, so going back can show it again.
    EXPECT_FALSE(rig.page->phoneView()->isVisible());
    EXPECT_FALSE(rig.page->nextButton()->isVisible());
    EXPECT_EQ(view->boxes()->code(), QStringLiteral("ABCD-EFGH"));
    // ABCD-EFGH has eight letters; counted from 0, the last one is number 7.
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("whatsapp-code-box-7")));
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("whatsapp-waiting")));
    // The waiting line and the new-code button exclude each other; the expired-code test checks
    // the opposite pair.
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("whatsapp-new-code")));
}

TEST(WhatsAppLoginScreen, CopyingPutsTheCodeAsGivenOnTheClipboard) {
    Rig rig;
    rig.service.logins.whatsappWaits.hold(std::nullopt);
    rig.open(codeStep());
    auto* boxes = rig.page->codeView()->boxes();
    // The click lands in the middle of the boxes as a whole, so copying does not depend on hitting
    // a certain letter.
    QTest::mouseClick(boxes, Qt::LeftButton, {}, boxes->rect().center());
    // The hyphen is kept, although the code is drawn as separate boxes.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ABCD-EFGH"));
}

TEST(WhatsAppLoginScreen, TheCodeViewTakesThePagesNightTheme) {
    Rig rig;
    rig.service.logins.whatsappWaits.hold(std::nullopt);
    const Theme& night = Theme::dark(false);
    // If both themes had the same text colour, the colour check further down would pass whichever
    // theme the view took.
    ASSERT_NE(night.colors.text, ThemeScope::appTheme().colors.text);
    ThemeScope scope(night);
    // Done before open(), so that the login page finds the night theme above it when it builds its
    // views. setParent() also hides the stack, and open() shows it again.
    rig.stack.setParent(&scope);
    // The rig owns its stack: it leaves the scope before the scope goes.
    struct Unparent {
        QWidget* widget;
        // Locals are destroyed in reverse order, so this runs before the scope's destructor. That
        // destructor deletes the scope's child widgets, and the stack, a member of rig and not a
        // heap object, would then be destroyed twice.
        ~Unparent() { widget->setParent(nullptr); }
    } unparent{&rig.stack};
    scope.resize(400, 800);
    scope.show();
    rig.open(codeStep());
    auto* step = rig.page->codeView()->findChild<QLabel*>(QStringLiteral("whatsapp-step-1"));
    ASSERT_TRUE(step);
    // The marked words are in the night text colour, not the day's dark one.
    EXPECT_TRUE(step->text().contains(night.colors.text.name())) << step->text().toStdString();

    // Back to the day theme while the code shows: the view follows.
    const Theme& day = Theme::light(false);
    // Switches the same scope in place, with the page left open and no new step sent.
    scope.setTheme(day);
    // Looked up anew, because a view may rebuild its labels for a new theme and the earlier
    // pointer could then be stale.
    step = rig.page->codeView()->findChild<QLabel*>(QStringLiteral("whatsapp-step-1"));
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->text().contains(day.colors.text.name())) << step->text().toStdString();
}

TEST(WhatsAppLoginScreen, AnExpiredCodeOffersANewOne) {
    Rig rig;
    // The wait fails during open(), so the view is already in its expired state when the checks
    // begin.
    rig.service.logins.whatsappWaits.fail(ChatError::whatsappCodeExpired);
    rig.open(codeStep());
    auto* view = rig.page->codeView();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->boxes()->expired());
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("whatsapp-new-code")));
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("whatsapp-waiting")));
    auto* error = view->findChild<QWidget*>(QStringLiteral("telegram-login-error"));
    ASSERT_TRUE(error);
}

TEST(WhatsAppLoginScreen, EscapeOnTheCodeViewGoesBackToThePhoneEntryThenCloses) {
    Rig rig;
    rig.service.logins.whatsappWaits.hold(std::nullopt);
    // The first Escape cancels the login through the service, so that call needs an answer ready.
    rig.service.logins.whatsappCancels.then(scripted::None{});
    rig.open(codeStep());
    QTest::keyClick(rig.page, Qt::Key_Escape);
    rig.settle();
    EXPECT_EQ(rig.page->codeView(), nullptr);
    EXPECT_TRUE(rig.page->phoneView()->isVisible());
    // Leaving the code view ends the login the code belonged to: one cancel is recorded, and the
    // page itself stays on the stack.
    EXPECT_EQ(rig.service.logins.whatsappCancelled.size(), 1u);
    EXPECT_EQ(rig.stack.count(), 2);
    // The second Escape deletes the page. The QPointer turns null at that moment, while rig.page
    // would keep the old address.
    QPointer<WhatsAppLoginScreen> page = rig.page;
    QTest::keyClick(rig.page, Qt::Key_Escape);
    rig.settle();
    EXPECT_EQ(rig.stack.count(), 1);
    EXPECT_FALSE(page);
}

TEST(WhatsAppLoginScreen, AnEmptyNumberShakesAndSendsNothing) {
    Rig rig;
    rig.open(phoneStep());
    QTest::mouseClick(rig.page->nextButton(), Qt::LeftButton);
    // The refusal happens within the click itself, so the count is read without settling first.
    EXPECT_EQ(rig.page->model().shakeCount(), 1);
    EXPECT_TRUE(rig.service.logins.whatsappSubmitted.empty());
}

TEST(WhatsAppLoginScreen, ADoneStepClosesThePageWithTrue) {
    Rig rig;
    rig.service.logins.whatsappWaits.then(WhatsAppStep{QStringLiteral("L1"), QStringLiteral("done"), QString(),
                                                       WhatsAppStepKind::done});
    // Built by hand instead of through open(), because the page closes while the rig settles: the
    // QPointer and the result have to be taken before the push.
    auto* page =
        new WhatsAppLoginScreen(accounts::whatsappLoginUses(*rig.container), codeStep(), QString(), std::nullopt);
    QPointer<WhatsAppLoginScreen> alive = page;
    EXPECT_EQ(page->result(), true);
    rig.stack.push(page, QStringLiteral("whatsapp-login"));
    rig.settle();
    // Only the home page is left, so the done step closed the page with no key or click.
    EXPECT_EQ(rig.stack.count(), 1);
    EXPECT_FALSE(alive);
    // Closing after a finished login must not send a cancel, unlike Escape on the code view.
    EXPECT_TRUE(rig.service.logins.whatsappCancelled.empty());
}

} // namespace whatsapp_login_screen
} // namespace tolm::test
