// The WhatsApp pairing-code login against scripted bridge answers: the
// phone entry, the code view and its wait loop with the hold answers on
// the fake clock, each failure kind's reaction, the new code, backing out
// and the cancel of a login left open.

#include "features/accounts/whatsapp_login_model.h"

#include "features/accounts/account_rig.h"
#include "support/gate.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace whatsapp_login {

using accounts::WhatsAppLoginModel;
using std::chrono::milliseconds;

// The builders return equal steps for equal arguments, so a test can queue a step and later
// compare what the model sent with a freshly built one. The login id is a parameter because some
// tests need a second login that can be told apart from the first.
WhatsAppStep phoneStep(QString login = QStringLiteral("L1")) {
    return {std::move(login), QStringLiteral("fi.mau.whatsapp.login.phone"), QStringLiteral("t1"),
            WhatsAppStepKind::phone};
}

WhatsAppStep codeStep(QString code = QStringLiteral("ABCD-EFGH"), QString login = QStringLiteral("L1")) {
    return {std::move(login), QStringLiteral("fi.mau.whatsapp.login.code"), QStringLiteral("t2"),
            WhatsAppStepKind::code, std::move(code)};
}

// A finished login carries no code, so that field is left empty and the last one holds the id of
// the new link.
WhatsAppStep doneStep() {
    return {QStringLiteral("L1"), QStringLiteral("fi.mau.whatsapp.complete"), QStringLiteral("t3"),
            WhatsAppStepKind::done, QString(), QStringLiteral("u1")};
}

// Joins the scripted login service and fake clock with one model and a record of how it finished.
// The order of the members matters: the model is declared last and so destroyed first, while the
// list its callback writes to and the service that takes its cancel are still alive.
struct Page : scripted::LoginRig {
    std::vector<bool> finished;
    std::unique_ptr<WhatsAppLoginModel> model;

    // Answers for a first step that is a code must be queued before this call, because start()
    // sends the first wait request at once. With a phone step nothing is asked until submit().
    void open(WhatsAppStep first, QString phone = QString(), std::optional<QString> reconnectId = std::nullopt) {
        model = std::make_unique<WhatsAppLoginModel>(groupRef<NetworkLoginOps>(chat(), &ChatService::networkLogins),
                                                     clock, std::move(first), std::move(phone),
                                                     std::move(reconnectId));
        // The callback is set before start(), so a login that finishes straight away is still
        // recorded.
        model->setOnFinished([this](bool linked) { finished.push_back(linked); });
        model->start();
    }
};

TEST(WhatsAppLoginModel, PhoneThenCodeThenDone) {
    Page p;
    p.open(phoneStep());
    EXPECT_FALSE(p.model->codeShown());
    p.logins().whatsappSubmits.then(codeStep());
    // The wait is held open so that the code view can be examined before the login completes.
    Gate entered = p.logins().whatsappWaits.hold(doneStep());
    p.model->submit(QStringLiteral("7"), QStringLiteral("9161234567"));
    ASSERT_EQ(p.logins().whatsappSubmitted.size(), 1u);
    EXPECT_EQ(p.logins().whatsappSubmitted[0].first, phoneStep());
    // The country code and the local number are joined behind a plus sign: "7" and "9161234567"
    // become "+79161234567".
    EXPECT_EQ(p.logins().whatsappSubmitted[0].second, QStringLiteral("+79161234567"));
    EXPECT_TRUE(p.model->codeShown());
    EXPECT_EQ(p.model->code(), QStringLiteral("ABCD-EFGH"));
    // A login step is still open, which waiting() reports, but the submission has been answered,
    // so busy() is already false.
    EXPECT_TRUE(p.model->waiting());
    EXPECT_FALSE(p.model->busy());
    EXPECT_EQ(p.model->phoneSent(), QStringLiteral("+79161234567"));
    // The wait request carries the step that the submission returned, not the phone step the login
    // began with.
    EXPECT_EQ(p.logins().whatsappWaited, std::vector<WhatsAppStep>{codeStep()});
    EXPECT_TRUE(p.finished.empty());
    entered.open();
    EXPECT_EQ(p.finished, std::vector<bool>{true});
    EXPECT_FALSE(p.model->waiting());
    // A completed login is not cancelled when the page goes.
    p.model.reset();
    // Settling gives a stray cancel the chance to be sent before the list is checked.
    p.settle();
    EXPECT_TRUE(p.logins().whatsappCancelled.empty());
}

TEST(WhatsAppLoginModel, AnEmptyNumberOrCodeOnlyShakes) {
    Page p;
    p.open(phoneStep());
    p.model->submit(QStringLiteral("7"), QString());
    p.model->submit(QString(), QStringLiteral("123"));
    // Both calls lack one half of the number. Each adds a shake, but neither sends a request nor
    // sets a message.
    EXPECT_EQ(p.model->shakeCount(), 2);
    EXPECT_EQ(p.model->message(), std::nullopt);
    EXPECT_TRUE(p.logins().whatsappSubmitted.empty());
}

TEST(WhatsAppLoginModel, TheWaitLoopAsksAgainAfterOneSecondOnAHoldAnswer) {
    Page p;
    // An empty optional is the hold answer: the bridge has nothing new yet. Two of them followed
    // by a gate give requests at 0, 1000 and 2000 ms, and the third stays open until the gate
    // does.
    p.logins().whatsappWaits.then(std::nullopt);
    p.logins().whatsappWaits.then(std::nullopt);
    Gate last = p.logins().whatsappWaits.hold(doneStep());
    p.open(codeStep());
    EXPECT_TRUE(p.model->codeShown());
    EXPECT_EQ(p.logins().whatsappWaited.size(), 1u);
    p.clock->advance(milliseconds(999));
    EXPECT_EQ(p.logins().whatsappWaited.size(), 1u);  // no busy loop
    p.clock->advance(milliseconds(1));
    EXPECT_EQ(p.logins().whatsappWaited.size(), 2u);
    p.clock->advance(milliseconds(1000));
    EXPECT_EQ(p.logins().whatsappWaited.size(), 3u);
    p.clock->advance(milliseconds(5000));
    EXPECT_EQ(p.logins().whatsappWaited.size(), 3u);  // one request open at a time
    last.open();
    EXPECT_EQ(p.finished, std::vector<bool>{true});
}

TEST(WhatsAppLoginModel, NetworkTroubleWhileWaitingIsRetriedAfterTwoSecondsWithoutAMessage) {
    for (ChatError kind : {ChatError::network, ChatError::whatsappUnavailable}) {
        Page p;
        // The first wait fails and the second is held, so the count stops at two and shows just
        // the retry. The pause is two seconds here, against one second after a hold answer.
        p.logins().whatsappWaits.fail(kind);
        p.logins().whatsappWaits.hold(std::nullopt);
        p.open(codeStep());
        // The user sees neither a message nor a shake, since the code is still valid and the loop
        // carries on by itself.
        EXPECT_EQ(p.model->message(), std::nullopt);
        EXPECT_EQ(p.model->shakeCount(), 0);
        p.clock->advance(milliseconds(1999));
        EXPECT_EQ(p.logins().whatsappWaited.size(), 1u);
        p.clock->advance(milliseconds(1));
        EXPECT_EQ(p.logins().whatsappWaited.size(), 2u);
        EXPECT_TRUE(p.model->codeShown());
    }
}

TEST(WhatsAppLoginModel, AFreshCodeStepReplacesTheCodeAndStartsANewLoop) {
    Page p;
    // Wait answers are used in the order they are queued: the first request brings the new code,
    // and the second is held to keep the new loop still.
    Gate fresh = p.logins().whatsappWaits.hold(codeStep(QStringLiteral("WXYZ-1234")));
    p.logins().whatsappWaits.hold(std::nullopt);
    p.open(codeStep());
    fresh.open();
    EXPECT_EQ(p.model->code(), QStringLiteral("WXYZ-1234"));
    EXPECT_FALSE(p.model->expired());
    ASSERT_EQ(p.logins().whatsappWaited.size(), 2u);
    // The second request must carry the new step. Waiting on the old one would follow a code that
    // is no longer shown.
    EXPECT_EQ(p.logins().whatsappWaited[1].code, QStringLiteral("WXYZ-1234"));
}

TEST(WhatsAppLoginModel, EachFailureKindGetsItsReaction) {
    enum class Reaction { expired, phoneEntry, shake };
    struct Case {
        ChatError kind;
        bool onCodeView;
        Reaction reaction;
    };
    // The same error can lead to different reactions on the two views. An expired code stays on
    // the code view marked as expired, but on the phone entry there is no code to mark. Network
    // and whatsappUnavailable have rows for the phone entry only, since the wait loop retries them
    // silently.
    const std::vector<Case> cases = {
        {ChatError::whatsappCodeExpired, true, Reaction::expired},
        {ChatError::whatsappLoginExpired, true, Reaction::expired},
        {ChatError::whatsappConnectedElsewhere, true, Reaction::phoneEntry},
        {ChatError::whatsappPairFailed, true, Reaction::phoneEntry},
        {ChatError::whatsappOutdated, true, Reaction::phoneEntry},
        {ChatError::whatsappInvalidPhone, true, Reaction::shake},
        {ChatError::rateLimited, true, Reaction::shake},
        {ChatError::unknown, true, Reaction::shake},
        {ChatError::whatsappCodeExpired, false, Reaction::phoneEntry},
        {ChatError::whatsappLoginExpired, false, Reaction::phoneEntry},
        {ChatError::whatsappConnectedElsewhere, false, Reaction::phoneEntry},
        {ChatError::whatsappPairFailed, false, Reaction::phoneEntry},
        {ChatError::whatsappOutdated, false, Reaction::phoneEntry},
        {ChatError::whatsappInvalidPhone, false, Reaction::shake},
        {ChatError::whatsappAlreadyConnected, false, Reaction::shake},
        {ChatError::whatsappLoginsOff, false, Reaction::shake},
        {ChatError::whatsappUnavailable, false, Reaction::shake},
        {ChatError::network, false, Reaction::shake},
        {ChatError::rateLimited, false, Reaction::shake},
    };
    for (const Case& c : cases) {
        const std::string name = chatErrorName(c.kind).toStdString() + (c.onCodeView ? " on the code" : " on the phone");
        Page p;
        // The order differs between the branches. Opening on a code asks at once, so its failure
        // is queued first, while on the phone entry the failure belongs to the later submit.
        if (c.onCodeView) {
            p.logins().whatsappWaits.fail(c.kind);
            p.open(codeStep());
        } else {
            p.open(phoneStep());
            p.logins().whatsappSubmits.fail(c.kind);
            p.model->submit(QStringLiteral("7"), QStringLiteral("9161234567"));
        }
        // Whatever the reaction, the message names the error that came in.
        EXPECT_EQ(p.model->message(), c.kind) << name;
        switch (c.reaction) {
        case Reaction::expired:
            EXPECT_TRUE(p.model->codeShown()) << name;
            EXPECT_TRUE(p.model->expired()) << name;
            EXPECT_FALSE(p.model->waiting()) << name;
            break;
        // On rows that start at the phone entry the view does not change, so what sets this
        // reaction apart from a shake is that the step is dropped and the shake count stays at
        // zero.
        case Reaction::phoneEntry:
            EXPECT_FALSE(p.model->codeShown()) << name;
            EXPECT_FALSE(p.model->waiting()) << name;
            EXPECT_EQ(p.model->shakeCount(), 0) << name;
            break;
        case Reaction::shake:
            EXPECT_EQ(p.model->shakeCount(), 1) << name;
            EXPECT_EQ(p.model->codeShown(), c.onCodeView) << name;
            // On the phone rows no wait request was ever sent, so waiting() stands for a step that
            // is still open and not for a request in flight.
            EXPECT_TRUE(p.model->waiting()) << name;  // the step and the view stay
            break;
        }
        EXPECT_FALSE(p.model->busy()) << name;
        EXPECT_TRUE(p.finished.empty()) << name;
    }
}

TEST(WhatsAppLoginModel, ANewCodeForANewLinkSendsTheSameNumberThroughANewLogin) {
    Page p;
    p.open(phoneStep());
    p.logins().whatsappSubmits.then(codeStep());
    p.logins().whatsappWaits.fail(ChatError::whatsappCodeExpired);
    p.model->submit(QStringLiteral("7"), QStringLiteral("9161234567"));
    ASSERT_TRUE(p.model->expired());
    // A new code takes three requests: a start that answers with a phone step, a submission of the
    // remembered number, and a wait on the new code.
    p.logins().whatsappStarts.then(phoneStep(QStringLiteral("L2")));
    p.logins().whatsappSubmits.then(codeStep(QStringLiteral("NEW1-CODE"), QStringLiteral("L2")));
    p.logins().whatsappWaits.hold(std::nullopt);
    p.model->newCode();
    // The first login was handed in ready-made, so the only start recorded is the one newCode()
    // made. Its empty id means a new link and not a relink.
    EXPECT_EQ(p.logins().whatsappStarted, (std::vector<std::optional<QString>>{std::nullopt}));
    ASSERT_EQ(p.logins().whatsappSubmitted.size(), 2u);
    // The number must go to the login just started, L2, because the code of L1 has expired.
    EXPECT_EQ(p.logins().whatsappSubmitted[1].first.loginId, QStringLiteral("L2"));
    EXPECT_EQ(p.logins().whatsappSubmitted[1].second, QStringLiteral("+79161234567"));
    EXPECT_EQ(p.model->code(), QStringLiteral("NEW1-CODE"));
    EXPECT_FALSE(p.model->expired());
    EXPECT_EQ(p.model->message(), std::nullopt);
}

TEST(WhatsAppLoginModel, ANewCodeForARelinkRestartsWithTheReconnectId) {
    const QString phone = QStringLiteral("+79161234567");
    // A restart may answer with a code, which replaces the old one, or with a phone step, which
    // leads back to the phone entry even though the model was given a number.
    for (WhatsAppStepKind answer : {WhatsAppStepKind::code, WhatsAppStepKind::phone}) {
        Page p;
        p.logins().whatsappWaits.fail(ChatError::whatsappLoginExpired);
        p.open(codeStep(), phone, QStringLiteral("77"));
        ASSERT_TRUE(p.model->expired());
        // The start is held so that the busy state can be seen and the second newCode() call falls
        // inside it.
        Gate started = p.logins().whatsappStarts.hold(answer == WhatsAppStepKind::code
                                                          ? codeStep(QStringLiteral("AGAIN-123"))
                                                          : phoneStep());
        p.logins().whatsappWaits.hold(std::nullopt);
        p.model->newCode();
        EXPECT_TRUE(p.model->busy());
        p.model->newCode();  // busy: nothing
        started.open();
        // The single entry checks two things: the reconnect id was passed on, and the call made
        // while busy started nothing.
        EXPECT_EQ(p.logins().whatsappStarted, (std::vector<std::optional<QString>>{QStringLiteral("77")}));
        EXPECT_FALSE(p.model->busy());
        if (answer == WhatsAppStepKind::code) {
            EXPECT_TRUE(p.model->codeShown());
            EXPECT_EQ(p.model->code(), QStringLiteral("AGAIN-123"));
        } else {
            EXPECT_FALSE(p.model->codeShown());
        }
    }
}

TEST(WhatsAppLoginModel, ChangeNumberCancelsAndTheNextNumberStartsANewLoginWithoutReconnect) {
    Page p;
    // The wait is still open when the user goes back, so its answer arrives after the view has
    // changed.
    Gate waiting = p.logins().whatsappWaits.hold(std::nullopt);
    p.logins().whatsappCancels.then(scripted::None{});
    p.open(codeStep(), QStringLiteral("+79161234567"), QStringLiteral("77"));
    p.model->back();
    EXPECT_FALSE(p.model->codeShown());
    EXPECT_FALSE(p.model->waiting());
    // From the code view, back() returns to the phone entry and does not close the page, so no
    // result is reported.
    EXPECT_TRUE(p.finished.empty());
    EXPECT_EQ(p.logins().whatsappCancelled, std::vector<WhatsAppStep>{codeStep()});
    // The old loop ends at its next turn without touching the view.
    waiting.open();
    EXPECT_FALSE(p.model->codeShown());
    // A hold answer would normally bring another request after one second. Five seconds without
    // one show that the old loop has ended.
    p.clock->advance(milliseconds(5000));
    EXPECT_EQ(p.logins().whatsappWaited.size(), 1u);

    // The cancelled login cannot take another number, so submit() first has to start a new one and
    // then send the number to it.
    p.logins().whatsappStarts.then(phoneStep(QStringLiteral("L9")));
    p.logins().whatsappSubmits.then(codeStep());
    p.logins().whatsappWaits.hold(std::nullopt);
    p.model->submit(QStringLiteral("44"), QStringLiteral("7700900123"));
    // The reconnect id "77" belonged to the earlier number, so the new start must go out without
    // it.
    EXPECT_EQ(p.logins().whatsappStarted, (std::vector<std::optional<QString>>{std::nullopt}));
    EXPECT_EQ(p.logins().whatsappSubmitted.back().second, QStringLiteral("+447700900123"));
    EXPECT_TRUE(p.model->codeShown());
}

TEST(WhatsAppLoginModel, BackFromThePhoneEntryClosesWithFalseAndCancels) {
    Page p;
    // The cancel is made to fail, to show that closing does not depend on its outcome: the page
    // still gets false and no message is set.
    p.logins().whatsappCancels.fail(ChatError::whatsappLoginExpired);  // never shown
    p.open(phoneStep());
    p.model->back();
    EXPECT_EQ(p.finished, std::vector<bool>{false});
    EXPECT_EQ(p.logins().whatsappCancelled, std::vector<WhatsAppStep>{phoneStep()});
    EXPECT_EQ(p.model->message(), std::nullopt);
}

TEST(WhatsAppLoginModel, APageClosedMidLoginCancelsItAtTheBridge) {
    Page p;
    p.logins().whatsappWaits.hold(std::nullopt);
    // The cancel is held so that its answer arrives only after the model has been destroyed.
    Gate cancelled = p.logins().whatsappCancels.hold(scripted::None{});
    p.open(codeStep());
    p.model.reset();
    // Destroying the model sends the cancel during the reset itself, so the request is already
    // recorded without any settling.
    ASSERT_EQ(p.logins().whatsappCancelled, std::vector<WhatsAppStep>{codeStep()});
    cancelled.open();  // ends after the page went, touching nothing of it
    p.settle();
}

TEST(WhatsAppLoginModel, ABusySubmissionIgnoresASecondOne) {
    Page p;
    p.open(phoneStep());
    // The submission is held open so that the second submit() meets a busy model. Without the busy
    // guard it would send the number twice.
    Gate submitted = p.logins().whatsappSubmits.hold(codeStep());
    p.logins().whatsappWaits.hold(std::nullopt);
    p.model->submit(QStringLiteral("7"), QStringLiteral("9161234567"));
    EXPECT_TRUE(p.model->busy());
    p.model->submit(QStringLiteral("7"), QStringLiteral("9161234567"));
    EXPECT_EQ(p.logins().whatsappSubmitted.size(), 1u);
    submitted.open();
    EXPECT_FALSE(p.model->busy());
    EXPECT_TRUE(p.model->codeShown());
}

TEST(WhatsAppLoginModel, TheFirstStepBeingACodeOpensOnTheCodeView) {
    Page p;
    // No submission is scripted, because a login that begins with a code goes straight to waiting.
    // The first request is sent without the clock moving.
    p.logins().whatsappWaits.hold(std::nullopt);
    p.open(codeStep(QStringLiteral("1234-5678")));
    EXPECT_TRUE(p.model->codeShown());
    EXPECT_EQ(p.model->code(), QStringLiteral("1234-5678"));
    EXPECT_EQ(p.logins().whatsappWaited.size(), 1u);
}

} // namespace whatsapp_login
} // namespace tolm::test
