// The WhatsApp account page's logic against scripted bridge answers: the
// body each status asks for, connect and reconnect, disconnect and the wait
// until the account is gone, the refresh timer and the double-puppeting
// set-up asked once per page.

#include "features/accounts/whatsapp_account_model.h"

#include "features/accounts/account_rig.h"
#include "support/gate.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace whatsapp_account {

using accounts::AccountBody;
using accounts::StateTone;
using accounts::WhatsAppAccountModel;

// Builds the login that the scripted bridge statuses carry. Its name differs from its phone, so it
// counts as having a name until a test changes that. Most tests then wrap it in a status, queue
// that on the page's bridge, open the page and move the clock by hand, settling after each step so
// that pending coroutines finish before the checks.
BridgeLogin login(QString id, BridgeLoginState state = BridgeLoginState::connected) {
    BridgeLogin l;
    l.id = std::move(id);
    l.name = QStringLiteral("Ann");
    l.phone = QStringLiteral("+79161234567");
    l.state = state;
    return l;
}

// Double puppeting counts as set up unless a test says otherwise. Without that the page would ask
// for the set-up, and a successful one adds a bridge query that would upset the query counts.
BridgeStatus linked(BridgeLogin l, bool doublePuppet = true) {
    BridgeStatus s;
    s.reachable = true;
    s.doublePuppet = doublePuppet;
    s.logins = {std::move(l)};
    return s;
}

// Reachable but without logins, unlike a default BridgeStatus, which the tests use for an
// unreachable bridge. Both lead to the intro body.
BridgeStatus empty() {
    BridgeStatus s;
    s.reachable = true;
    return s;
}

// Serves both as the scripted answer and as the expected value, so the tests compare steps by
// value.
WhatsAppStep phoneStep() { return {QStringLiteral("L1"), QStringLiteral("fi.mau.whatsapp.login.phone"), QStringLiteral("t1")}; }

// The model is the last member, so it is destroyed before the records and the gate that its
// callback reaches through the page pointer.
struct Page : scripted::AccountRig {
    struct Opened {
        WhatsAppStep step;
        QString phone;
        std::optional<QString> reconnectId;
    };
    std::vector<Opened> opened;
    // When empty, the login page closes at once and connect runs through without a stop.
    std::optional<Gate> loginPageOpen;  // held: the login page stays on top
    int changes = 0;
    std::unique_ptr<WhatsAppAccountModel> model;

    // Opens the page and lets its first queries end.
    void open() {
        make();
        clock->advance(std::chrono::milliseconds(0));
        settle();
    }
    // Stops short of the first query, so a test can still see the loading state.
    void make() {
        model = std::make_unique<WhatsAppAccountModel>(
            groupRef<NetworkLoginOps>(chat(), &ChatService::networkLogins), bridge.controller, clock,
            [this](WhatsAppStep step, QString phone, std::optional<QString> reconnectId) -> QCoro::Task<void> {
                // Recorded before the wait, so a test can inspect what was opened while the login
                // page is still up.
                opened.push_back({step, phone, reconnectId});
                return untilClosed();
            });
        model->setOnChanged([this] { ++changes; });
    }
    QCoro::Task<void> untilClosed() {
        if (loginPageOpen) co_await *loginPageOpen;
    }
};

TEST(WhatsAppAccountModel, BodyFollowsTheBridgeView) {
    struct Case {
        const char* name;
        BridgeView view;
        AccountBody body;
    };
    // A status, once there, decides the body, and the error counts only without one. With one
    // login plus a network error the body is still the account; with no status the same error
    // gives loadFailed.
    const std::vector<Case> cases = {
        {"nothing yet", {}, AccountBody::loading},
        {"first query failed", {std::nullopt, ChatError::network}, AccountBody::loadFailed},
        {"unreachable bridge", {BridgeStatus{}, std::nullopt}, AccountBody::intro},
        {"no login", {empty(), std::nullopt}, AccountBody::intro},
        {"a later failure keeps the status", {linked(login("1")), ChatError::network}, AccountBody::account},
        {"a login", {linked(login("1")), std::nullopt}, AccountBody::account},
    };
    for (const Case& c : cases) EXPECT_EQ(accounts::accountBodyOf(c.view), c.body) << c.name;
}

TEST(WhatsAppAccountModel, StateLineByLoginState) {
    struct Case {
        BridgeLoginState state;
        bool disconnecting;
        std::string_view key;
        StateTone tone;
    };
    // Disconnecting wins over the login state: an ended login is normally shown in the danger
    // tone, but reads as disconnecting in the usual tone. Confirm shares its text with connected
    // and differs only in tone.
    const std::vector<Case> cases = {
        {BridgeLoginState::connected, false, "whatsappStateConnected", StateTone::success},
        {BridgeLoginState::confirm, false, "whatsappStateConnected", StateTone::usual},
        {BridgeLoginState::phoneOffline, false, "whatsappStatePhoneOffline", StateTone::danger},
        {BridgeLoginState::connecting, false, "whatsappStateConnecting", StateTone::usual},
        {BridgeLoginState::offline, false, "whatsappStateOffline", StateTone::usual},
        {BridgeLoginState::error, false, "whatsappStateOffline", StateTone::usual},
        {BridgeLoginState::ended, false, "whatsappStateEnded", StateTone::danger},
        {BridgeLoginState::connected, true, "whatsappStateDisconnecting", StateTone::usual},
        {BridgeLoginState::ended, true, "whatsappStateDisconnecting", StateTone::usual},
    };
    for (const Case& c : cases) {
        const auto line = accounts::whatsappStateLine(c.state, c.disconnecting);
        EXPECT_EQ(line.key, c.key) << static_cast<int>(c.state) << " " << c.disconnecting;
        EXPECT_EQ(line.tone, c.tone) << static_cast<int>(c.state) << " " << c.disconnecting;
    }
}

TEST(WhatsAppAccountModel, NameOnlyWhenItIsNotThePhone) {
    BridgeLogin l = login("1");
    EXPECT_TRUE(accounts::whatsappHasName(l));
    // A name equal to the phone would show the same number twice, so it counts as no name, as does
    // an empty one.
    l.name = l.phone;
    EXPECT_FALSE(accounts::whatsappHasName(l));
    l.name.clear();
    EXPECT_FALSE(accounts::whatsappHasName(l));
}

TEST(WhatsAppAccountModel, AsksRightAfterStartAndEveryTenSeconds) {
    Page p;
    p.bridge.then(empty());
    p.make();
    // Nothing has been asked yet, as the clock has not moved since the model was made.
    EXPECT_EQ(p.model->body(), AccountBody::loading);
    p.clock->advance(std::chrono::milliseconds(0));
    EXPECT_EQ(p.bridge.asked, 1);  // right after the start, before the loop turns
    p.settle();
    EXPECT_EQ(p.model->body(), AccountBody::intro);
    // Later checks count from here, so they test the timer's steps and not the total.
    const int first = p.bridge.asked;
    EXPECT_EQ(p.model->refreshPeriod(), std::chrono::milliseconds(10000));
    // The two steps of 9999 and 1 ms pin the period from both sides: no query just before 10000
    // ms, exactly one at it.
    p.clock->advance(std::chrono::milliseconds(9999));
    p.settle();
    EXPECT_EQ(p.bridge.asked, first);
    p.clock->advance(std::chrono::milliseconds(1));
    p.settle();
    EXPECT_EQ(p.bridge.asked, first + 1);
    p.clock->advance(std::chrono::milliseconds(10000));
    p.settle();
    EXPECT_EQ(p.bridge.asked, first + 2);
}

TEST(WhatsAppAccountModel, AFirstFailureShowsTheErrorNoteAndTheTimerRecoversIt) {
    Page p;
    p.bridge.fail(ChatError::whatsappUnavailable);
    p.open();
    EXPECT_EQ(p.model->body(), AccountBody::loadFailed);
    EXPECT_EQ(p.model->view().error, ChatError::whatsappUnavailable);
    // No retry is called for; the next regular tick alone must replace the error note with the
    // account.
    p.bridge.always(linked(login("1")));
    p.clock->advance(std::chrono::milliseconds(10000));
    p.settle();
    EXPECT_EQ(p.model->body(), AccountBody::account);
    // A later failure keeps the account view.
    p.bridge.answers = {ChatError::network};
    p.clock->advance(std::chrono::milliseconds(10000));
    p.settle();
    EXPECT_EQ(p.model->body(), AccountBody::account);
}

TEST(WhatsAppAccountModel, ConnectOpensTheLoginPageThenRefreshes) {
    Page p;
    p.bridge.then(empty());
    p.open();
    p.logins().whatsappStarts.then(phoneStep());
    // Holds the login page open, so the test can look at the model in the middle of a connect.
    p.loginPageOpen = Gate();
    // Set before the connect so that the refresh after the login page closes already finds the new
    // login.
    p.bridge.always(linked(login("1")));
    p.model->connect();
    p.settle();
    EXPECT_TRUE(p.model->connecting());
    ASSERT_EQ(p.opened.size(), 1u);
    EXPECT_EQ(p.opened[0].step, phoneStep());
    // A new login passes an empty phone and no id; only a reconnect fills them in.
    EXPECT_EQ(p.opened[0].phone, QString());
    EXPECT_EQ(p.opened[0].reconnectId, std::nullopt);
    EXPECT_EQ(p.logins().whatsappStarted, (std::vector<std::optional<QString>>{std::nullopt}));

    // A second tap while one runs does nothing.
    p.model->connect();
    // Checked without settling: the guard has to act inside connect() itself, before any coroutine
    // gets to run.
    EXPECT_EQ(p.logins().whatsappStarted.size(), 1u);

    const int asked = p.bridge.asked;
    p.loginPageOpen->open();
    p.settle();
    EXPECT_FALSE(p.model->connecting());
    // Closing the login page causes exactly one query, without the clock moving, so the account
    // appears without waiting up to ten seconds for the timer.
    EXPECT_EQ(p.bridge.asked, asked + 1);
    EXPECT_EQ(p.model->body(), AccountBody::account);
    EXPECT_EQ(p.model->error(), std::nullopt);
}

TEST(WhatsAppAccountModel, ReconnectTakesUpTheEndedLogin) {
    Page p;
    const BridgeLogin ended = login("77", BridgeLoginState::ended);
    p.bridge.then(linked(ended));
    p.open();
    p.logins().whatsappStarts.then(phoneStep());
    // The id 77 has to reach two places: the start request sent to the bridge and the login page,
    // which also gets the phone of the ended login.
    p.model->connect(ended);
    p.settle();
    ASSERT_EQ(p.opened.size(), 1u);
    EXPECT_EQ(p.opened[0].phone, ended.phone);
    EXPECT_EQ(p.opened[0].reconnectId, QStringLiteral("77"));
    EXPECT_EQ(p.logins().whatsappStarted, (std::vector<std::optional<QString>>{QStringLiteral("77")}));
}

TEST(WhatsAppAccountModel, AFailedStartShowsItsKindUntilTheNextConnect) {
    for (ChatError kind : {ChatError::whatsappUnavailable, ChatError::whatsappLoginsOff,
                           ChatError::whatsappAlreadyConnected, ChatError::rateLimited, ChatError::network}) {
        // A fresh page for each kind, so no error or scripted answer carries over from the one
        // before.
        Page p;
        p.bridge.then(BridgeStatus{});
        p.open();
        p.settle();
        p.logins().whatsappStarts.fail(kind);
        p.model->connect();
        p.settle();
        EXPECT_EQ(p.model->error(), kind) << chatErrorName(kind).toStdString();
        EXPECT_FALSE(p.model->connecting());
        EXPECT_TRUE(p.opened.empty());
        // The next connect clears it at once.
        p.logins().whatsappStarts.hold(phoneStep());
        p.model->connect();
        EXPECT_EQ(p.model->error(), std::nullopt);
        EXPECT_TRUE(p.model->connecting());
    }
}

TEST(WhatsAppAccountModel, DisconnectWaitsForTheAccountToGoAtTwoSeconds) {
    Page p;
    p.bridge.then(linked(login("5")));
    p.open();
    p.logins().whatsappDisconnects.then(scripted::None{});
    // The first answer goes to the query made right after the disconnect, the second to the tick
    // at 2000 ms and the third, without a login, to the tick at 4000 ms.
    p.bridge.answers = {linked(login("5")), linked(login("5")), empty()};
    // The second argument is the confirmation; the bridge is told to disconnect only if it yields
    // true.
    p.model->disconnect(*p.model->current(), []() -> QCoro::Task<bool> { co_return true; });
    p.settle();
    EXPECT_EQ(p.logins().whatsappDisconnected, std::vector<QString>{QStringLiteral("5")});
    // The accepted request does not end the disconnect. The login is still listed, so the account
    // body stays and the refresh period drops to two seconds until a status comes without it.
    EXPECT_TRUE(p.model->disconnecting());
    EXPECT_EQ(p.model->refreshPeriod(), std::chrono::milliseconds(2000));
    EXPECT_EQ(p.model->body(), AccountBody::account);
    const int asked = p.bridge.asked;

    p.clock->advance(std::chrono::milliseconds(1999));
    p.settle();
    EXPECT_EQ(p.bridge.asked, asked);
    p.clock->advance(std::chrono::milliseconds(1));
    p.settle();
    EXPECT_EQ(p.bridge.asked, asked + 1);
    EXPECT_TRUE(p.model->disconnecting());
    p.clock->advance(std::chrono::milliseconds(2000));
    p.settle();
    // The empty status ends the wait and restores the ten-second period.
    EXPECT_FALSE(p.model->disconnecting());
    EXPECT_EQ(p.model->body(), AccountBody::intro);
    EXPECT_EQ(p.model->refreshPeriod(), std::chrono::milliseconds(10000));
    p.clock->advance(std::chrono::milliseconds(9999));
    p.settle();
    // The two extra queries are the two short ticks. Another 9999 ms adds none, which shows that
    // the long period starts afresh when the wait ends.
    EXPECT_EQ(p.bridge.asked, asked + 2);
}

TEST(WhatsAppAccountModel, DisconnectNotConfirmedAsksNothing) {
    Page p;
    p.bridge.then(linked(login("5")));
    p.open();
    // A declined confirmation ends the matter before any request, so neither the bridge nor the
    // disconnecting flag is touched.
    p.model->disconnect(*p.model->current(), []() -> QCoro::Task<bool> { co_return false; });
    p.settle();
    EXPECT_TRUE(p.logins().whatsappDisconnected.empty());
    EXPECT_FALSE(p.model->disconnecting());
}

TEST(WhatsAppAccountModel, AFailedDisconnectKeepsTheAccountAndTheTenSecondTimer) {
    Page p;
    p.bridge.then(linked(login("5")));
    p.open();
    p.logins().whatsappDisconnects.fail(ChatError::whatsappUnavailable);
    p.model->disconnect(*p.model->current(), []() -> QCoro::Task<bool> { co_return true; });
    p.settle();
    // After a refusal there is nothing to wait for, so the fast timer must not start, and the body
    // still follows the last known status.
    EXPECT_FALSE(p.model->disconnecting());
    EXPECT_EQ(p.model->error(), ChatError::whatsappUnavailable);
    EXPECT_EQ(p.model->refreshPeriod(), std::chrono::milliseconds(10000));
    EXPECT_EQ(p.model->body(), AccountBody::account);
}

TEST(WhatsAppAccountModel, DoublePuppetingIsAskedOncePerPage) {
    Page p;
    // A login without double puppeting is what makes the page ask for the set-up.
    p.bridge.then(linked(login("5"), false));
    p.logins().whatsappEnsures.fail(ChatError::whatsappUnavailable);
    p.open();
    EXPECT_EQ(p.logins().whatsappEnsured, 1);
    // True even though the request failed; the next test shows it false where no request was made.
    // This keeps a failure from being retried on each refresh.
    EXPECT_TRUE(p.model->deviceSetUp());
    EXPECT_EQ(p.model->error(), std::nullopt);  // a failure shows nothing
    // Two more refresh periods, with the set-up still missing, must not lead to a second request.
    p.clock->advance(std::chrono::milliseconds(20000));
    p.settle();
    EXPECT_EQ(p.logins().whatsappEnsured, 1);
}

TEST(WhatsAppAccountModel, DoublePuppetingSetUpRefreshesAndIsNeverAskedWhenSetUp) {
    {
        Page p;
        p.bridge.then(linked(login("5"), false));
        p.bridge.then(linked(login("5"), true));
        // Holding the answer separates the query made on opening from the one that follows the
        // set-up, so the count taken below is a clean starting point.
        Gate ensured = p.logins().whatsappEnsures.hold(scripted::None{});
        p.open();
        EXPECT_EQ(p.logins().whatsappEnsured, 1);
        const int asked = p.bridge.asked;
        ensured.open();
        p.settle();
        EXPECT_EQ(p.bridge.asked, asked + 1);  // asked again after the set-up
    }
    // Three reasons not to ask: the set-up is already done, there is no login, or the bridge is
    // unreachable.
    for (const BridgeStatus& s : {linked(login("5"), true), empty(), BridgeStatus{}}) {
        Page p;
        p.bridge.then(s);
        p.open();
        EXPECT_EQ(p.logins().whatsappEnsured, 0);
        EXPECT_FALSE(p.model->deviceSetUp());
    }
}

TEST(WhatsAppAccountModel, APageClosedDuringConnectIsLeftAlone) {
    Page p;
    p.bridge.then(empty());
    p.open();
    Gate start = p.logins().whatsappStarts.hold(phoneStep());
    p.model->connect();
    // Destroys the model while its connect still waits for the start. When the answer comes, the
    // coroutine must notice this and neither touch the model nor open the login page.
    p.model.reset();
    start.open();
    // Needed for the check to mean anything: without it the released answer might not have been
    // handled yet, and the list would be empty anyway.
    p.settle();
    EXPECT_TRUE(p.opened.empty());
}

} // namespace whatsapp_account
} // namespace tolm::test
