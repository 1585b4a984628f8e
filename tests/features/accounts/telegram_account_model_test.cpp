/*
 * Runs TelegramAccountModel against a real BridgeController whose status source, clock, login
 * service and dialogs are all played by the test. A Rig wires them together: the test sets what
 * the bridge will answer, causes an ask through the fake clock or a direct refresh, lets the event
 * loop settle, then reads the model. The order matters, since a status set after the ask is seen
 * no earlier than the next one. The cases cover the page body, the refresh timer, connecting,
 * disconnecting and adding an account, and the last test checks the state texts.
 */
#include "features/accounts/telegram_account_model.h"

#include "features/accounts/fake_network_logins.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/idle_loop.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

namespace tolm::telegram_account_model_test {

using namespace std::chrono_literals;
using test::tgStep;
using Body = TelegramAccountModel::Body;

// Several rounds, because a coroutine resumed in one round may post the event that resumes the
// next. A longer chain of awaits in the model could need more rounds here.
void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

BridgeLogin login(QString id, QString name, QString phone = {}, BridgeLoginState state = BridgeLoginState::connected) {
    BridgeLogin l;
    l.id = std::move(id);
    l.name = std::move(name);
    l.phone = std::move(phone);
    l.state = state;
    return l;
}

// Marks the bridge reachable, so an empty list means a bridge that works and has no login, which
// the page shows as the introduction.
BridgeStatus statusOf(std::vector<BridgeLogin> logins) {
    BridgeStatus s;
    s.reachable = true;
    s.logins = std::move(logins);
    return s;
}

// The callbacks below capture this, so a Rig must stay where it was built and not be copied or
// moved. The model is declared after the controller and the clock and is therefore destroyed
// before the Rig lets go of them.
struct Rig {
    std::shared_ptr<test::LoginService> service;
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    Feed<bool> loggedIn{true};
    Feed<bool> connected{true};
    // What the bridge answers now; a failure kind instead when set.
    BridgeStatus status = statusOf({});
    std::optional<ChatError> statusFails;
    // Counts failed asks too, as it goes up before the throw.
    int asked = 0;
    std::shared_ptr<BridgeController> controller;
    std::unique_ptr<TelegramAccountModel> model;
    // What openLogin was given, in order: the step to show and the phone to fill in.
    std::vector<std::pair<TelegramStep, QString>> opened;
    bool confirmAnswer = true;
    int confirms = 0;
    std::vector<QString> bound;
    std::optional<ChatError> bindFails;
    // When true, openLogin waits on a gate, which plays a login screen that stays open until the
    // test opens that gate.
    bool holdLogin = false;
    std::deque<test::Gate> loginGates;

    // firstFails has to come in through the constructor: the controller makes its first ask while
    // the Rig is being built, before a test could set statusFails.
    explicit Rig(bool withLogins = true, bool withFolders = true, std::optional<ChatError> firstFails = std::nullopt)
        : service(std::make_shared<test::LoginService>(withLogins)), statusFails(firstFails) {
        controller = std::make_shared<BridgeController>(
            [this]() -> QCoro::Task<BridgeStatus> {
                ++asked;
                // The co_return below makes this lambda a coroutine, so the exception is kept in
                // the task and reaches the code that awaits it, not the code that merely calls the
                // lambda.
                if (statusFails) throw ChatException(*statusFails);
                BridgeStatus now = status;  // a copy: the member stays for the next ask
                co_return now;
            },
            loggedIn, connected);
        // The controller's own first ask (on the event loop's next turn) is over before the page comes.
        EXPECT_TRUE(test::runUntilIdle());
        // A status or an error both prove that the first ask has ended. Without this the model
        // could start on an empty view and the body checks would depend on timing.
        EXPECT_TRUE(asked >= 1 && (controller->view().status || controller->view().error));
        TelegramAccountModel::Uses uses;
        uses.logins = groupRef<NetworkLoginOps>(service, &ChatService::networkLogins);
        uses.controller = controller;
        uses.clock = clock;
        uses.openLogin = [this](TelegramStep step, QString phone) -> QCoro::Task<void> {
            opened.emplace_back(step, phone);
            if (holdLogin) {
                test::Gate g;
                // The test opens this stored copy while the coroutine awaits the local one, so
                // copies of a Gate have to share their state.
                loginGates.push_back(g);
                co_await g;
            }
        };
        uses.confirmDisconnect = [this]() -> QCoro::Task<bool> {
            ++confirms;
            co_return confirmAnswer;
        };
        if (withFolders)
            uses.bindAccountFolder = [this](BridgeLogin current) -> QCoro::Task<void> {
                // Recorded before the possible throw, so a test can see that a failing folder
                // change was tried.
                bound.push_back(current.id);
                if (bindFails) throw ChatException(*bindFails);
                co_return;
            };
        model = std::make_unique<TelegramAccountModel>(std::move(uses));
        settle();
        // Moving by 0 ms fires what is already due without using up any of the 10 s period, so
        // tests can count their seconds from here.
        clock->advance(0ms);  // the refresh once the page is up
        settle();
    }
    test::FakeNetworkLogins& ops() { return service->logins; }
    // Asks through the controller directly. The fake clock stands still, so the model's timer
    // plays no part in the new status.
    void answer(BridgeStatus next) {
        status = std::move(next);
        run(controller->refresh());
    }
    void run(QCoro::Task<void> task) {
        test::run(std::move(task));
        settle();
    }
};

TEST(TelegramAccountModelTest, BodyFollowsTheBridgeView) {
    Rig rig;
    // A fresh rig answered at once: the introduction for no login.
    EXPECT_EQ(rig.model->body(), Body::intro);
    rig.answer(statusOf({login("1", "Ann")}));
    EXPECT_EQ(rig.model->body(), Body::account);
    // Unlike a first failure, this one comes when a status is already held, so the body must stay
    // on the account and not turn to failed.
    rig.statusFails = ChatError::network;
    rig.run(rig.controller->refresh());
    EXPECT_EQ(rig.model->body(), Body::account) << "a later failure keeps the last status";
}

TEST(TelegramAccountModelTest, AFirstFailureShowsOnlyTheFailureAndRecoversOnItsOwn) {
    Rig rig(true, true, ChatError::telegramUnavailable);
    EXPECT_EQ(rig.model->body(), Body::failed);
    EXPECT_EQ(rig.model->view().error, ChatError::telegramUnavailable);
    // Both the failure and the status are changed before the clock moves, because the timer's ask
    // reads them at that moment.
    rig.statusFails.reset();
    rig.status = statusOf({login("1", "Ann")});
    const int before = rig.asked;
    rig.clock->advance(10s);
    settle();
    EXPECT_EQ(rig.asked, before + 1);
    EXPECT_EQ(rig.model->body(), Body::account) << "the 10 s refresh brings the page back";
}

TEST(TelegramAccountModelTest, RefreshesOnceAtStartThenEveryTenSecondsAndStopsWithThePage) {
    Rig rig;
    EXPECT_GE(rig.asked, 1);
    // The number of asks during start is not pinned, so the later checks compare with this value:
    // none more at 9 s, one more at 10 s.
    const int first = rig.asked;
    rig.clock->advance(9s);
    settle();
    EXPECT_EQ(rig.asked, first);
    rig.clock->advance(1s);
    settle();
    EXPECT_EQ(rig.asked, first + 1);
    // The controller lives on in the Rig, so it could still be asked. Three more periods without
    // an ask show that the timer belonged to the model.
    rig.model.reset();
    rig.clock->advance(30s);
    settle();
    EXPECT_EQ(rig.asked, first + 1) << "no timer outlives the page";
}

TEST(TelegramAccountModelTest, ConnectStartsTheLoginOpensItAndRefreshesAfter) {
    Rig rig;
    rig.ops().answers = {tgStep(TelegramStepKind::phone, "p")};
    // Keeps the login screen open. Otherwise connect() would run to its end inside settle() and
    // connecting() could not be seen as true.
    rig.holdLogin = true;
    rig.model->connect();
    settle();
    EXPECT_TRUE(rig.model->connecting());
    ASSERT_EQ(rig.ops().starts.size(), 1u);
    EXPECT_EQ(rig.ops().starts[0], std::nullopt);
    ASSERT_EQ(rig.opened.size(), 1u);
    EXPECT_EQ(rig.opened[0].first.stepId, QStringLiteral("p"));
    EXPECT_EQ(rig.opened[0].second, QString()) << "a fresh login has no phone";
    rig.model->connect();
    settle();
    EXPECT_EQ(rig.ops().starts.size(), 1u) << "a second tap while connecting does nothing";
    const int before = rig.asked;
    // Set before the gate opens, since the refresh follows at once when the login screen closes.
    rig.status = statusOf({login("1", "Ann")});
    rig.loginGates.front().open();
    settle();
    EXPECT_FALSE(rig.model->connecting());
    EXPECT_EQ(rig.asked, before + 1) << "the status is asked again once the login screen closed";
    EXPECT_EQ(rig.model->body(), Body::account);
}

TEST(TelegramAccountModelTest, ReconnectSignsTheEndedAccountInAgainWithItsPhone) {
    Rig rig;
    const BridgeLogin ended = login("42", "Ann", "+79123456789", BridgeLoginState::ended);
    rig.answer(statusOf({ended}));
    rig.ops().answers = {tgStep(TelegramStepKind::phone)};
    rig.model->connect(ended);
    settle();
    ASSERT_EQ(rig.ops().starts.size(), 1u);
    // The id of the ended login goes to the start call, where a fresh login passes nullopt; its
    // phone goes to the login screen instead.
    EXPECT_EQ(rig.ops().starts[0], QStringLiteral("42"));
    ASSERT_EQ(rig.opened.size(), 1u);
    EXPECT_EQ(rig.opened[0].second, QStringLiteral("+79123456789"));
}

TEST(TelegramAccountModelTest, ARefusedStartIsHeldUntilTheNextConnect) {
    Rig rig;
    // An exception in the answers makes the start call fail, so there is no step to show and the
    // login screen is not opened.
    rig.ops().answers = {ChatException(ChatError::telegramLoginsOff)};
    rig.model->connect();
    settle();
    EXPECT_FALSE(rig.model->connecting());
    EXPECT_EQ(rig.model->error(), ChatError::telegramLoginsOff);
    EXPECT_TRUE(rig.opened.empty());
    rig.clock->advance(10s);
    settle();
    EXPECT_EQ(rig.model->error(), ChatError::telegramLoginsOff) << "a refresh does not clear it";
    // Holding the start call shows when the error goes: as the new connect begins, before any
    // answer has come.
    rig.ops().hold = true;
    rig.ops().answers = {tgStep(TelegramStepKind::phone)};
    rig.model->connect();
    settle();
    EXPECT_EQ(rig.model->error(), std::nullopt) << "a new connect clears it";
    rig.ops().release();
    settle();
}

TEST(TelegramAccountModelTest, DisconnectAsksFirstThenWatchesTheLoginGo) {
    Rig rig;
    const BridgeLogin ann = login("1", "Ann");
    rig.answer(statusOf({ann}));
    rig.confirmAnswer = false;
    rig.model->disconnect(ann);
    settle();
    EXPECT_EQ(rig.confirms, 1);
    EXPECT_TRUE(rig.ops().disconnects.empty()) << "cancel ends it";

    rig.confirmAnswer = true;
    rig.model->disconnect(ann);
    settle();
    EXPECT_EQ(rig.ops().disconnects, std::vector<QString>{"1"});
    // The disconnect call has returned, but the bridge still lists login 1. The mark stays until a
    // status without that id arrives.
    EXPECT_TRUE(rig.model->disconnecting("1"));
    EXPECT_EQ(rig.model->refreshPeriod(), 2000ms);
    EXPECT_FALSE(rig.model->offersAddAccount()) << "no second account while one goes";
    const int before = rig.asked;
    rig.clock->advance(2s);
    settle();
    EXPECT_EQ(rig.asked, before + 1) << "asked every 2 s meanwhile";

    // The ask at 2 s still found the login; the one at 4 s gets an empty list, which ends the mark
    // and puts the period back from 2 s to 10 s.
    rig.status = statusOf({});
    rig.clock->advance(2s);
    settle();
    EXPECT_EQ(rig.model->disconnectingId(), std::nullopt);
    EXPECT_EQ(rig.model->refreshPeriod(), 10000ms);
    EXPECT_EQ(rig.model->body(), Body::intro) << "no account left: the introduction";
}

TEST(TelegramAccountModelTest, AFailedDisconnectLeavesTheViewWithTheError) {
    Rig rig;
    const BridgeLogin ann = login("1", "Ann");
    rig.answer(statusOf({ann}));
    rig.ops().failDisconnect = ChatError::telegramUnavailable;
    rig.model->disconnect(ann);
    settle();
    // No status will show this login gone, so the failure itself has to clear the mark and restore
    // the slow refresh.
    EXPECT_EQ(rig.model->error(), ChatError::telegramUnavailable);
    EXPECT_EQ(rig.model->disconnectingId(), std::nullopt);
    EXPECT_EQ(rig.model->refreshPeriod(), 10000ms);
}

TEST(TelegramAccountModelTest, DisconnectingTheSecondAccountMarksOnlyIt) {
    Rig rig;
    const BridgeLogin ann = login("1", "Ann"), bob = login("2", "Bob");
    rig.answer(statusOf({ann, bob}));
    EXPECT_FALSE(rig.model->offersAddAccount()) << "two accounts: no third";
    rig.model->disconnect(bob);
    settle();
    EXPECT_TRUE(rig.model->disconnecting("2"));
    EXPECT_FALSE(rig.model->disconnecting("1"));
    // One login left and none on its way out: both conditions for offering another account hold
    // again.
    rig.answer(statusOf({ann}));
    EXPECT_EQ(rig.model->disconnectingId(), std::nullopt);
    EXPECT_TRUE(rig.model->offersAddAccount());
}

TEST(TelegramAccountModelTest, AddAccountBindsTheFolderThenStartsAFreshLogin) {
    Rig rig;
    rig.answer(statusOf({login("1", "Ann", "+7912")}));
    rig.bindFails = ChatError::network;
    rig.ops().answers = {tgStep(TelegramStepKind::phone)};
    rig.model->addAccount();
    settle();
    EXPECT_EQ(rig.bound, std::vector<QString>{"1"});
    ASSERT_EQ(rig.ops().starts.size(), 1u) << "a failed folder change does not stop the login";
    EXPECT_EQ(rig.ops().starts[0], std::nullopt);
    ASSERT_EQ(rig.opened.size(), 1u);
    // Ann's +7912 must not be carried into the new account's login. A null QString equals an empty
    // one, so either would pass here.
    EXPECT_EQ(rig.opened[0].second, QString()) << "an empty phone";
}

TEST(TelegramAccountModelTest, WithoutLoginOperationsNothingIsStartedOrEnded) {
    Rig rig(false);
    EXPECT_FALSE(rig.model->offersLogins());
    rig.model->connect();
    rig.model->disconnect(login("1", "Ann"));
    settle();
    EXPECT_FALSE(rig.model->connecting());
    // Without login operations, disconnect() stops before the confirmation, so the user is not
    // asked about something that cannot be done.
    EXPECT_EQ(rig.confirms, 0);
}

TEST(TelegramAccountModelTest, StateLines) {
    const auto en = AppLocalizations::forLocale(QLocale(QLocale::English));
    const auto ru = AppLocalizations::forLocale(QLocale(QLocale::Russian));
    struct Case {
        BridgeLoginState state;
        const char* english;
        const char* russian;
        LoginTone tone;
    };
    // Two groups share their words: phoneOffline and confirm read as connected but lose the
    // success tone, and error reads the same as offline. Only ended has the danger tone.
    const Case cases[] = {
        {BridgeLoginState::connected, "Connected", "Подключён", LoginTone::success},
        {BridgeLoginState::phoneOffline, "Connected", "Подключён", LoginTone::usual},
        {BridgeLoginState::confirm, "Connected", "Подключён", LoginTone::usual},
        {BridgeLoginState::connecting, "Connecting…", "Соединение…", LoginTone::usual},
        {BridgeLoginState::offline, "No connection to Telegram", "Нет соединения с Telegram", LoginTone::usual},
        {BridgeLoginState::error, "No connection to Telegram", "Нет соединения с Telegram", LoginTone::usual},
        {BridgeLoginState::ended, "The session was ended in Telegram", "Сеанс завершён в Telegram", LoginTone::danger},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(telegramStateLine(en, c.state, false), (LoginStateLine{QString::fromUtf8(c.english), c.tone}));
        EXPECT_EQ(telegramStateLine(ru, c.state, false), (LoginStateLine{QString::fromUtf8(c.russian), c.tone}));
        // While disconnecting, the bridge's state no longer matters: the seven rows all give the
        // same text, the usual tone and the third field set.
        EXPECT_EQ(telegramStateLine(en, c.state, true),
                  (LoginStateLine{QStringLiteral("Disconnecting…"), LoginTone::usual, true}));
    }
    EXPECT_EQ(telegramStateLine(ru, BridgeLoginState::ended, true).text, QStringLiteral("Отключение…"));
}

} // namespace tolm::telegram_account_model_test
