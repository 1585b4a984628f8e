/*
 * Drives TelegramLoginFlow, the logic behind the login pages, with a fake service in place of the
 * bridge. Tests queue answers in the fake; a start or a submit takes the next one, either a step
 * to follow or an exception to show as a refusal. The flow keeps the current step and sends it
 * along with what was typed, so the recorded pairs show which step was answered. Closing is
 * reported through onClosed, with true for a finished login and false for one that was left.
 * Submits end on the event loop, so most checks come after settle().
 */
#include "features/accounts/telegram_login_flow.h"

#include "features/accounts/fake_network_logins.h"
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

namespace tolm::telegram_login_flow_test {

using test::FakeNetworkLogins;
using test::tgStep;
using Kind = TelegramStepKind;
using Page = TelegramLoginPage;
using Refusal = TelegramLoginRefusal;

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// ops stands before flow because the flow is built on it: members are made in this order and
// destroyed in reverse, so the service outlives the flow. The callbacks capture this, so a Rig
// must not be copied or moved.
struct Rig {
    FakeNetworkLogins ops;
    TelegramLoginFlow flow;
    // One entry per onClosed call, so comparing the whole vector also proves that the flow closed
    // just once.
    std::vector<bool> closes;
    int changes = 0;
    explicit Rig(TelegramStep first = tgStep(Kind::phone)) : flow(ops, std::move(first)) {
        flow.onChanged = [this] { ++changes; };
        flow.onClosed = [this](bool done) { closes.push_back(done); };
    }
    // Reads the flow's state afresh at each call, so checks after settle() see the new values.
    const TelegramLoginState& s() const { return flow.state(); }
    // Fills in both fields and presses Next. If the flow has no step, submitting also starts a new
    // login first, which takes one more answer from the queue.
    void phone(const QString& code, const QString& national) {
        flow.setCallingCode(code);
        flow.setNational(national);
        flow.submitPhone();
        settle();
    }
};

TEST(TelegramLoginFlowTest, PagesFollowTheStepKinds) {
    EXPECT_EQ(telegramPageOf(Kind::phone), Page::phone);
    // A finished login has no page of its own; the flow closes at that point.
    EXPECT_EQ(telegramPageOf(Kind::done), Page::phone);
    EXPECT_EQ(telegramPageOf(Kind::code), Page::code);
    EXPECT_EQ(telegramPageOf(Kind::codeWrong), Page::code);
    EXPECT_EQ(telegramPageOf(Kind::password), Page::password);
    EXPECT_EQ(telegramPageOf(Kind::passwordWrong), Page::password);
}

TEST(TelegramLoginFlowTest, AFirstCodeStepOpensOnTheCodePage) {
    Rig rig(tgStep(Kind::code));
    EXPECT_EQ(rig.s().page, Page::code);
    EXPECT_EQ(rig.s().callingCode, QStringLiteral("7"));
}

TEST(TelegramLoginFlowTest, PhoneCodeWrongCodePasswordWrongPasswordDone) {
    Rig rig;
    // Used up in order: the number gives the code step, 11111 gives codeWrong, 12345 gives the
    // password step, the first password gives passwordWrong and the second gives done.
    rig.ops.answers = {tgStep(Kind::code, "code"), tgStep(Kind::codeWrong, "code"), tgStep(Kind::password, "pw"),
                       tgStep(Kind::passwordWrong, "pw"), tgStep(Kind::done)};
    rig.phone(QStringLiteral("7"), QStringLiteral("912 345-67 89"));
    ASSERT_EQ(rig.ops.submits.size(), 1u);
    // The code 7 and the typed 912 345-67 89 become +79123456789: spaces and the hyphen are both
    // dropped.
    EXPECT_EQ(rig.ops.submits[0].second, QStringLiteral("+79123456789")) << "plus, code, digits, no spaces";
    EXPECT_EQ(rig.ops.submits[0].first.stepId, QStringLiteral("s")) << "answers the first step";
    EXPECT_EQ(rig.s().page, Page::code);
    EXPECT_FALSE(rig.s().busy);

    rig.flow.setCode(QStringLiteral("11111"));
    rig.flow.submitCode();
    settle();
    EXPECT_EQ(rig.ops.submits.back().second, QStringLiteral("11111"));
    EXPECT_EQ(rig.s().page, Page::code);
    // A wrong code comes back as a step, not as an exception. The login goes on, so the page stays
    // and only the entry is emptied.
    EXPECT_EQ(rig.s().refusal, (Refusal{Refusal::Kind::wrongCode}));
    EXPECT_EQ(rig.s().code, QString()) << "the boxes are emptied";
    EXPECT_EQ(rig.s().shakes, 1);

    rig.flow.setCode(QStringLiteral("12345"));
    rig.flow.submitCode();
    settle();
    // The step returned with the refusal replaces the earlier one, and the next try must answer
    // this newer step.
    EXPECT_EQ(rig.ops.submits.back().first.kind, Kind::codeWrong) << "the wrong-code step is answered";
    EXPECT_EQ(rig.s().page, Page::password);
    EXPECT_EQ(rig.s().refusal, std::nullopt) << "a new submit clears the line";

    // The outer spaces are there on purpose: a password may contain them, so it must not be
    // trimmed the way the phone number is.
    rig.flow.setPassword(QStringLiteral(" secret "));
    rig.flow.submitPassword();
    settle();
    EXPECT_EQ(rig.ops.submits.back().second, QStringLiteral(" secret ")) << "exactly as typed";
    EXPECT_EQ(rig.s().refusal, (Refusal{Refusal::Kind::wrongPassword}));
    EXPECT_EQ(rig.s().password, QString());
    EXPECT_EQ(rig.s().shakes, 2);

    rig.flow.setPassword(QStringLiteral("demo"));
    rig.flow.submitPassword();
    settle();
    EXPECT_EQ(rig.closes, std::vector<bool>{true});
    EXPECT_TRUE(rig.ops.cancels.empty()) << "a finished login is not cancelled";
}

TEST(TelegramLoginFlowTest, EmptyEntriesShakeAndSendNothing) {
    Rig rig;
    // Has characters but no digit, so it counts as empty once the separators are removed.
    rig.phone(QStringLiteral("7"), QStringLiteral(" - "));
    EXPECT_EQ(rig.s().shakes, 1);
    // The other half missing: digits without a calling code are not sent either.
    rig.phone(QString(), QStringLiteral("9123"));
    EXPECT_EQ(rig.s().shakes, 2);
    EXPECT_TRUE(rig.ops.submits.empty());
    EXPECT_EQ(rig.s().refusal, std::nullopt) << "no text for an empty entry";

    Rig pw(tgStep(Kind::password));
    pw.flow.submitPassword();
    // Checked without settle(): an empty entry is turned down within the call itself, before
    // anything is awaited.
    EXPECT_EQ(pw.s().shakes, 1);
    EXPECT_TRUE(pw.ops.submits.empty());
}

TEST(TelegramLoginFlowTest, AnUnknownCallingCodeIsSentAsTyped) {
    Rig rig;
    rig.ops.answers = {tgStep(Kind::code)};
    // The calling code is not checked against known countries; 9999 and 123 are simply joined
    // after the plus.
    rig.phone(QStringLiteral("9999"), QStringLiteral("123"));
    ASSERT_EQ(rig.ops.submits.size(), 1u);
    EXPECT_EQ(rig.ops.submits[0].second, QStringLiteral("+9999123"));
}

TEST(TelegramLoginFlowTest, ASubmitInFlightTakesNoSecond) {
    Rig rig(tgStep(Kind::code));
    // Keeps the first submit waiting, so the next two calls meet a flow that is still busy.
    rig.ops.hold = true;
    rig.ops.answers = {tgStep(Kind::password)};
    rig.flow.setCode(QStringLiteral("12345"));
    rig.flow.submitCode();
    settle();
    EXPECT_TRUE(rig.s().busy);
    rig.flow.submitCode();
    rig.flow.submitCode();
    settle();
    EXPECT_EQ(rig.ops.submits.size(), 1u) << "the fifth digit typed again does not send twice";
    rig.ops.release();
    settle();
    EXPECT_FALSE(rig.s().busy);
    EXPECT_EQ(rig.s().page, Page::password);
}

// The refusals of the bridge, each shown under the field; three of them
// start the login over from the phone page.
TEST(TelegramLoginFlowTest, RefusalsOnTheCodePage) {
    struct Case {
        ChatError error;
        bool resets;
    };
    // A true in the second column means the login cannot go on: the step is dropped and the phone
    // page returns. With false the user stays on the code page and can try again with the same
    // step.
    const Case cases[] = {
        {ChatError::telegramLoginExpired, true},      {ChatError::telegramConnectedElsewhere, true},
        {ChatError::telegramCodeExpired, true},       {ChatError::telegramFlood, false},
        {ChatError::telegramInvalidPhone, false},     {ChatError::telegramNoAccount, false},
        {ChatError::telegramEmailRequired, false},    {ChatError::telegramUnavailable, false},
        {ChatError::telegramLoginsOff, false},        {ChatError::telegramAlreadyConnected, false},
        {ChatError::telegramNotAllowed, false},       {ChatError::network, false},
        {ChatError::signInRejected, false},           {ChatError::unknown, false},
    };
    for (const Case& c : cases) {
        // Names the error in the failure output, since all rows share the same checks.
        SCOPED_TRACE(chatErrorName(c.error).toStdString());
        Rig rig(tgStep(Kind::code));
        // Typed ahead so that the check below can show that the number outlives a refusal, even
        // one that starts over.
        rig.flow.setNational(QStringLiteral("912 345"));
        // The exception also carries a message and a wait of 30 s; the refusal still has to equal
        // one built from the kind and the error alone.
        rig.ops.answers = {ChatException(c.error, QStringLiteral("telegram: HTTP 400 X"), std::chrono::seconds(30))};
        rig.flow.setCode(QStringLiteral("12345"));
        rig.flow.submitCode();
        settle();
        EXPECT_FALSE(rig.s().busy);
        EXPECT_EQ(rig.s().refusal, (Refusal{Refusal::Kind::refused, c.error}));
        EXPECT_EQ(rig.s().code, QString());
        EXPECT_EQ(rig.s().national, QStringLiteral("912 345")) << "the number stays";
        if (c.resets) {
            EXPECT_EQ(rig.s().page, Page::phone);
            EXPECT_EQ(rig.s().step, std::nullopt);
            // A reset changes the page instead of shaking the field; a refusal that stays on the
            // page shakes once.
            EXPECT_EQ(rig.s().shakes, 0);
        } else {
            EXPECT_EQ(rig.s().page, Page::code);
            EXPECT_TRUE(rig.s().step.has_value());
            EXPECT_EQ(rig.s().shakes, 1);
        }
        EXPECT_TRUE(rig.closes.empty());
    }
}

TEST(TelegramLoginFlowTest, AfterAnExpiredCodeTheNextNumberStartsANewLoginFirst) {
    Rig rig(tgStep(Kind::code));
    // The three answers go to three different calls: the code submit fails, the start gives
    // phone2, and the number sent to phone2 gives code2. The refused code counts as a submit,
    // hence two submits in all.
    rig.ops.answers = {ChatException(ChatError::telegramCodeExpired), tgStep(Kind::phone, "phone2"),
                       tgStep(Kind::code, "code2")};
    rig.flow.setCode(QStringLiteral("12345"));
    rig.flow.submitCode();
    settle();
    ASSERT_EQ(rig.s().page, Page::phone);
    rig.phone(QStringLiteral("7"), QStringLiteral("9123456789"));
    ASSERT_EQ(rig.ops.starts.size(), 1u);
    EXPECT_EQ(rig.ops.starts[0], std::nullopt) << "no reconnect id";
    ASSERT_EQ(rig.ops.submits.size(), 2u);
    EXPECT_EQ(rig.ops.submits[1].first.stepId, QStringLiteral("phone2")) << "the number answers the new login";
    EXPECT_EQ(rig.s().page, Page::code);
    EXPECT_EQ(rig.s().refusal, std::nullopt);
}

TEST(TelegramLoginFlowTest, ANewLoginThatDoesNotAskForTheNumberIsFollowedWithoutSendingIt) {
    Rig rig(tgStep(Kind::password));
    // A single answer, meant for the start call. The cancel caused by back() takes nothing from
    // this queue.
    rig.ops.answers = {tgStep(Kind::code, "c")};
    rig.flow.back();
    ASSERT_EQ(rig.s().page, Page::phone);
    rig.phone(QStringLiteral("7"), QStringLiteral("9123456789"));
    EXPECT_EQ(rig.ops.starts.size(), 1u);
    // The new login came back with a code step. Sending the number there would answer the wrong
    // question, so the flow just shows that step's page.
    EXPECT_TRUE(rig.ops.submits.empty()) << "the number is not sent to a code step";
    EXPECT_EQ(rig.s().page, Page::code);
}

TEST(TelegramLoginFlowTest, ARefusedStartIsShownOnThePhonePage) {
    Rig rig(tgStep(Kind::code));
    rig.flow.back();
    rig.ops.answers = {ChatException(ChatError::telegramLoginsOff)};
    rig.phone(QStringLiteral("7"), QStringLiteral("9123456789"));
    EXPECT_EQ(rig.s().page, Page::phone);
    EXPECT_EQ(rig.s().refusal, (Refusal{Refusal::Kind::refused, ChatError::telegramLoginsOff}));
    // With no step kept, a later Next has to go through start again and cannot answer a login that
    // was never opened.
    EXPECT_EQ(rig.s().step, std::nullopt) << "the next Next starts again";
    EXPECT_FALSE(rig.s().busy);
}

TEST(TelegramLoginFlowTest, BackFromThePasswordPageCancelsAndShowsThePhonePage) {
    Rig rig;
    rig.ops.answers = {tgStep(Kind::password, "pw")};
    rig.phone(QStringLiteral("7"), QStringLiteral("9123456789"));
    rig.flow.setPassword(QStringLiteral("half"));
    rig.flow.back();
    settle();
    ASSERT_EQ(rig.ops.cancels.size(), 1u);
    // The cancel names the latest step, not the one the flow was built with.
    EXPECT_EQ(rig.ops.cancels[0].stepId, QStringLiteral("pw"));
    EXPECT_EQ(rig.s().page, Page::phone);
    EXPECT_EQ(rig.s().step, std::nullopt);
    EXPECT_EQ(rig.s().password, QString());
    EXPECT_EQ(rig.s().national, QStringLiteral("9123456789")) << "the phone fields keep their values";
    EXPECT_TRUE(rig.closes.empty());

    // The first back() dropped the step, so this one finds nothing to cancel and just closes with
    // false.
    rig.flow.back();
    EXPECT_EQ(rig.closes, std::vector<bool>{false}) << "back on the phone page closes";
    EXPECT_EQ(rig.ops.cancels.size(), 1u) << "nothing left to cancel";
}

TEST(TelegramLoginFlowTest, BackOnThePhonePageCancelsTheStartedLoginAndARefusalIsIgnored) {
    Rig rig;
    // Leaving must not depend on the bridge: the close is reported although the cancel fails, and
    // no refusal keeps the user on the page.
    rig.ops.failCancel = ChatError::telegramUnavailable;
    rig.flow.back();
    settle();
    EXPECT_EQ(rig.ops.cancels.size(), 1u);
    EXPECT_EQ(rig.closes, std::vector<bool>{false});
}

TEST(TelegramLoginFlowTest, NothingChangesAfterTheFlowWent) {
    // Held outside the block so that the service outlives the flow and can still answer a submit
    // whose flow is gone.
    auto ops = std::make_unique<FakeNetworkLogins>();
    ops->hold = true;
    ops->answers = {tgStep(Kind::code)};
    int changes = 0;
    {
        TelegramLoginFlow flow(*ops, tgStep(Kind::phone));
        flow.onChanged = [&] { ++changes; };
        flow.setNational(QStringLiteral("9123"));
        flow.submitPhone();
        settle();
    }
    // Taken after the flow is destroyed, so the changes made by typing and submitting are already
    // counted. A late answer that still reached the flow would raise the number or touch freed
    // memory.
    const int before = changes;
    ops->release();
    settle();
    EXPECT_EQ(changes, before) << "the answer reaches no dead flow";
}

TEST(TelegramLoginFlowTest, PrefillHappensOnce) {
    Rig rig;
    rig.flow.prefill(QStringLiteral("44"), QStringLiteral("7700 900123"));
    EXPECT_EQ(rig.s().callingCode, QStringLiteral("44"));
    EXPECT_EQ(rig.s().national, QStringLiteral("7700 900123"));
    rig.flow.setNational(QStringLiteral("1"));
    rig.flow.prefill(QStringLiteral("7"), QStringLiteral("999"));
    EXPECT_EQ(rig.s().national, QStringLiteral("1")) << "a later load does not overwrite what was typed";
    Rig none;
    // nullopt leaves the calling code at its starting value of 7 rather than emptying it.
    none.flow.prefill(std::nullopt, QString());
    EXPECT_EQ(none.s().callingCode, QStringLiteral("7")) << "no country keeps the code";
}

TEST(TelegramLoginFlowTest, RefusalTextsInBothLanguages) {
    const auto en = AppLocalizations::forLocale(QLocale(QLocale::English));
    const auto ru = AppLocalizations::forLocale(QLocale(QLocale::Russian));
    // A wrong code or password needs no error value, as the kind alone picks the text; for
    // refused, the ChatError picks it.
    EXPECT_EQ(telegramRefusalText(en, {Refusal::Kind::wrongCode}),
              QStringLiteral("You entered the wrong code. Please try again."));
    EXPECT_EQ(telegramRefusalText(ru, {Refusal::Kind::wrongCode}), QStringLiteral("Неверный код. Попробуйте ещё раз."));
    EXPECT_EQ(telegramRefusalText(en, {Refusal::Kind::wrongPassword}),
              QStringLiteral("Wrong password. Please try again."));
    EXPECT_EQ(telegramRefusalText(ru, {Refusal::Kind::wrongPassword}),
              QStringLiteral("Неверный пароль. Попробуйте ещё раз."));
    EXPECT_EQ(telegramRefusalText(en, {Refusal::Kind::refused, ChatError::telegramFlood}),
              QStringLiteral("Too many attempts, please try again later"))
        << "no wait: the login has no timer";
    EXPECT_EQ(telegramRefusalText(en, {Refusal::Kind::refused, ChatError::telegramCodeExpired}),
              QStringLiteral("Code expired, please retry login."));
    EXPECT_EQ(telegramRefusalText(ru, {Refusal::Kind::refused, ChatError::telegramEmailRequired}),
              QStringLiteral("Telegram просит указать почту для входа. Откройте Telegram → Настройки → "
                             "Конфиденциальность → Почта для входа, затем попробуйте снова."));
}

} // namespace tolm::telegram_login_flow_test
