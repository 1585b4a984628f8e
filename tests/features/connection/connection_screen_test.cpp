/*
 * Drives the connection screen and the entry host against a fake router, a fake status feed and a
 * fake clock, and checks the texts shown and the requests made of the router. The fixture puts the
 * fakes into a ProviderScope by override, and the widgets get them from its container. A test
 * changes something at one end, through FakeRouter::set, a status emit or a clock step, then calls
 * spin so that posted events run, and reads the router's counters or looks up widgets by object
 * name. The naming and latency texts are tested first as plain functions, without widgets.
 */
#include "features/connection/connection_screen.h"

#include "support/not_built.h"
#include "data/providers.h"
#include "features/connection/connection_providers.h"
#include "features/connection/entry_host.h"
#include "l10n/app_localizations.h"
#include "platform/network_monitor.h"
#include "support/fake_clock.h"
#include "widgets/provider_scope.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace tolm::connection_screen_rig {

using namespace std::chrono_literals;

// A router the test drives; it counts what is asked of it.
class FakeRouter final : public EntryRouter {
public:
    std::vector<ServerEntry> entries() const override { return list; }
    EntryRouterState state() const override { return now; }
    // Counts the request and finishes at once. The state does not move by itself, so a test that
    // wants the checking or the checked look has to call set.
    QCoro::Task<void> check() override {
        ++checks;
        co_return;
    }
    QCoro::Task<void> choose(QString value) override {
        chosen.push_back(value);
        co_return;
    }
    QCoro::Task<void> useList(QString text) override {
        lists.push_back(text);
        co_return;
    }
    void networkChanged(NetworkKind kind) override { kinds.push_back(kind); }
    void set(EntryRouterState s) {
        // Stored before the notice goes out, so a listener that reads state() from its callback
        // sees the new value.
        now = std::move(s);
        notifyChanged();
    }
    std::vector<ServerEntry> list{ServerEntry{QStringLiteral("direct")}};
    EntryRouterState now;
    int checks = 0;
    std::vector<QString> chosen, lists;
    std::vector<NetworkKind> kinds;
};

class StatusService final : public NotBuiltSession, public NotBuiltChatService {
public:
    // Registers itself as the session part, so code that asks the chat service for its session
    // reaches the feed below.
    StatusService() {
        Answers answers;
        answers.session = this;
        answerWith(answers);
    }
    Feed<ConnectionStatus>& connectionStatus() override { return status; }
    // Begins connected, so no connecting period is running until a test emits one.
    Feed<ConnectionStatus> status{ConnectionStatus::connected};
};

// Several rounds, because handling one event may post the next. processEvents leaves deferred
// deletes queued when no event loop is running, so each round sends them by hand.
void spin() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The name keeps two kinds of absence apart: nullopt for no name given and an empty string for a
// blank one. The table below expects different texts for them.
ServerEntry relay(const char* id, const char* address, std::optional<QString> name) {
    ServerEntry e;
    e.id = QString::fromLatin1(id);
    e.address = QString::fromLatin1(address);
    e.serverName = std::move(name);
    return e;
}

TEST(ConnectionScreenNames, RelaysAreNumberedByAddress) {
    const auto en = AppLocalizations::forLocale(QLocale(QLocale::English));
    const auto ru = AppLocalizations::forLocale(QLocale(QLocale::Russian));
    // An entry with a label is shown by that label. It stands between the relays on purpose of the
    // count: its address must not use up a fallback number.
    ServerEntry own;
    own.id = QStringLiteral("vless-1");
    own.address = QStringLiteral("127.0.0.1");
    own.label = QStringLiteral("My key · NL");
    const std::vector<ServerEntry> entries{
        ServerEntry{QStringLiteral("direct")},
        relay("r1", "10.0.0.1", QStringLiteral("a.example")),
        relay("r2", "10.0.0.1", QStringLiteral("b.example")),
        own,
        relay("r3", "10.0.0.2", std::nullopt),
        relay("r4", "10.0.0.3", QString()),
    };
    const char* const names[] = {"Direct", "Fallback 1 · a.example", "Fallback 1 · b.example", "My key · NL",
                                 "Fallback 2", "Fallback 3 · no name"};
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entryName(en, entries, entries[i]), QString::fromUtf8(names[i])) << i;
    EXPECT_EQ(entryName(ru, entries, entries[0]), QStringLiteral("Напрямую"));
    EXPECT_EQ(entryName(ru, entries, entries[5]), QStringLiteral("Запасной вход 3 · без имени"));

    EntryRouterState state;
    EXPECT_EQ(entryLatencyText(en, state, QStringLiteral("r1")), QStringLiteral("not checked"));
    // Once a check has run, a missing latency changes its meaning from not checked to no answer.
    // So r1 reads 87 ms while r2, absent from the map, reads no answer.
    state.checked = true;
    state.latencyMs[QStringLiteral("r1")] = 87;
    EXPECT_EQ(entryLatencyText(en, state, QStringLiteral("r1")), QStringLiteral("87 ms"));
    EXPECT_EQ(entryLatencyText(en, state, QStringLiteral("r2")), QStringLiteral("no answer"));
    EXPECT_EQ(entryLatencyText(ru, state, QStringLiteral("r1")), QStringLiteral("87 мс"));
}

class ConnectionScreenTest : public ::testing::Test {
protected:
    // The fakes are declared before the scope because its overrides take them. Members are
    // destroyed in reverse, so the scope goes first.
    std::shared_ptr<FakeRouter> router = std::make_shared<FakeRouter>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<StatusService> service = std::make_shared<StatusService>();
    ProviderScope scope{{entryRouterProvider.overrideWithValue(std::shared_ptr<EntryRouter>(router)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))}};
};

// Takes one screen through the unchecked, checking and checked states, then presses its buttons.
// The automatic check belongs to the first shown frame, so the count is read once before events
// run and once after.
TEST_F(ConnectionScreenTest, TheFirstVisitChecksOnceAndShowsTheDirectEntry) {
    auto* screen = new ConnectionScreen(connectionScreenUses(scope.container()));
    scope.setChild(screen);
    scope.resize(400, 700);
    scope.show();
    EXPECT_EQ(router->checks, 0) << "not before the first frame";
    spin();
    EXPECT_EQ(router->checks, 1);
    auto* now = screen->findChild<QLabel*>(QStringLiteral("entry-now"));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->text(), QStringLiteral("Direct · not checked"));
    ASSERT_NE(screen->findChild<QAbstractButton*>(QStringLiteral("entry-auto")), nullptr);
    ASSERT_NE(screen->findChild<QAbstractButton*>(QStringLiteral("entry-direct")), nullptr);
    EXPECT_TRUE(screen->findChild<QAbstractButton*>(QStringLiteral("entry-auto"))->isChecked());

    // Each set replaces the whole state. Here only the checking flag is raised, which must disable
    // the button and show the progress widget.
    EntryRouterState checking;
    checking.checking = true;
    router->set(checking);
    spin();
    auto* check = screen->findChild<QAbstractButton*>(QStringLiteral("entry-check"));
    EXPECT_FALSE(check->isEnabled());
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("entry-progress"))->isHidden());

    EntryRouterState done;
    done.checked = true;
    done.latencyMs[QStringLiteral("direct")] = 42;
    router->set(done);
    spin();
    // The button found before is used again, so the screen must keep that widget over a state
    // change.
    EXPECT_TRUE(check->isEnabled());
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("entry-progress"))->isHidden());
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("entry-now"))->text(), QStringLiteral("Direct · 42 ms"));
    ASSERT_NE(screen->findChild<QWidget*>(QStringLiteral("entry-current")), nullptr);
    // One check came from the first visit and this click adds the second, hence 2 below. The
    // direct button must hand the router the entry's id, not its shown name.
    check->click();
    screen->findChild<QAbstractButton*>(QStringLiteral("entry-direct"))->click();
    spin();
    EXPECT_EQ(router->checks, 2);
    EXPECT_EQ(router->chosen, std::vector<QString>{QStringLiteral("direct")});
}

class FakeKinds final : public NetworkMonitor {
public:
    Subscription availability(AvailabilityListener onValue, ErrorListener = {}) override {
        // Reports availability once and returns an empty subscription, so it does not change
        // later.
        onValue(true);
        return {};
    }
    Subscription kind(KindListener onValue, ErrorListener = {}) override {
        // The listener gets the current kind first and is moved into the stream after that; once
        // moved from, it could no longer be called here.
        onValue(NetworkKind::wifi);
        return stream.listen(std::move(onValue));
    }
    std::optional<NetworkKind> lastKind() const override { return NetworkKind::wifi; }
    EventStream<NetworkKind> stream;
};

TEST_F(ConnectionScreenTest, TheEntryHostChecksAfterStartFetchesTheListAndFollowsTheNetwork) {
    auto kinds = std::make_shared<FakeKinds>();
    int fetches = 0;
    // A scope of its own, since the host also needs the network monitor and the list fetch, which
    // the fixture does not override.
    ProviderScope host{{entryRouterProvider.overrideWithValue(std::shared_ptr<EntryRouter>(router)),
                        clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                        chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                        networkMonitorProvider.overrideWithValue(std::shared_ptr<NetworkMonitor>(kinds)),
                        entryListProvider.overrideWithValue(EntryListFetch(
                            [&fetches]() -> QCoro::Task<std::optional<QString>> {
                                // Counted before the text is made, so the first fetch gives list-1
                                // and each result tells which fetch it came from.
                                ++fetches;
                                co_return QStringLiteral("list-%1").arg(fetches);
                            }))}};
    // Construction alone asks nothing of the router; the first check and the first list come when
    // events run.
    EntryHost entries(entryHostUses(host.container()));
    EXPECT_EQ(router->checks, 0);
    spin();
    EXPECT_EQ(router->checks, 1);
    EXPECT_EQ(router->lists, std::vector<QString>{QStringLiteral("list-1")});
    EXPECT_TRUE(router->kinds.empty()) << "the kind at start comes from the composition root";
    // Read without a spin in between, so the host must pass a change of network on directly. The
    // wifi reported at subscribing was not forwarded, and mobile is therefore the only kind
    // recorded.
    kinds->stream.emit(NetworkKind::mobile);
    EXPECT_EQ(router->kinds, std::vector<NetworkKind>{NetworkKind::mobile});
    clock->advance(6h);
    spin();
    EXPECT_EQ(router->lists.size(), 2u);
    EXPECT_EQ(router->checks, 1) << "the 6-hour tick does not check by itself";
}

TEST_F(ConnectionScreenTest, ConnectingForSixSecondsChecksOnce) {
    // The clock is advanced by after first, then the status is emitted; nullopt lets time pass
    // with no new status. The checks value is the running total since the start, not the step's
    // own share.
    struct Step {
        std::chrono::milliseconds after;
        std::optional<ConnectionStatus> status;
        int checks;
    };
    using S = ConnectionStatus;
    // Connecting for 5 s and then connected gives no check, and the next connecting counts from
    // zero: 5999 ms is still too short, 1 ms more makes 6 s and the first check. Another 20 s adds
    // none. Leaving for updating and coming back to connecting starts a new period, so 6 s later
    // the total is 2.
    const Step steps[] = {
        {0ms, S::connecting, 0}, {5s, S::connected, 0}, {1s, S::connecting, 0}, {5999ms, std::nullopt, 0},
        {1ms, std::nullopt, 1},  {20s, std::nullopt, 1}, {0ms, S::updating, 1}, {0ms, S::connecting, 1},
        {6s, std::nullopt, 2},
    };
    EntryHost entries(entryHostUses(scope.container()));
    spin();
    // The host checks once by itself at start; taking that count off leaves the checks caused by
    // the steps.
    const int atStart = router->checks;
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        clock->advance(s.after);
        if (s.status) service->status.emit(*s.status);
        spin();
        EXPECT_EQ(router->checks - atStart, s.checks);
    }
}

} // namespace tolm::connection_screen_rig
