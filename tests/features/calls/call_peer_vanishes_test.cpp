// A peer who vanishes in the middle of a call, seen through the call host:
// the user's own call service (behind the router the app binds) and the
// peer's service talk over an in-memory room, the media is the fake WebRTC
// stack. The connection first stalls, then fails: the call reconnects,
// then ends as failed, its screen shows that and closes once the call is
// cleared, and the call bar goes with it.

#include "data/calls/call_router.h"
#include "data/calls/matrix_call_service.h"
#include "features/calls/call_bar.h"
#include "features/calls/call_host.h"
#include "features/calls/call_screen.h"
#include "features/calls/call_screen_open.h"
#include "widgets/connection_title.h"

#include "driven_calls.h"
#include "support/fake_clock.h"
#include "support/fake_webrtc.h"
#include "support/settle.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>

namespace tolm {
namespace {

using namespace std::chrono_literals;

const QString kVanishRoom = QStringLiteral("!dm:vantor.test");
const QString kUser = QStringLiteral("@me:vantor.test");
const QString kPeer = QStringLiteral("@anna:vantor.test");

// Declared ahead because the two classes need each other: a client keeps a reference to the room,
// and the room keeps pointers to its clients. For the same reason sendRoomEvent() is defined
// below, once post() is known.
class VanishingRoom;

// One device's client: it sends into the shared room and hears the others.
class VanishingClient final : public CallClient {
public:
    VanishingClient(VanishingRoom& room, QString user, QString partner, QString partnerName)
        : room_(room), user_(std::move(user)), partner_(std::move(partner)), partnerName_(std::move(partnerName)) {}
    QString userId() const override { return user_; }
    QString deviceId() const override { return user_ + QStringLiteral("-device"); }
    QCoro::Task<void> sendRoomEvent(QString roomId, QString type, nlohmann::ordered_json content) override;
    // The client knows a single room, and any other id gives no partner.
    std::optional<QString> directPartner(const QString& roomId) const override {
        if (roomId != kVanishRoom) return std::nullopt;
        return partner_;
    }
    std::optional<Member> member(const QString& roomId, const QString& userId) const override {
        if (roomId != kVanishRoom) return std::nullopt;
        if (userId == partner_) return Member{partnerName_, std::nullopt, true};
        if (userId == user_) return Member{QString(), std::nullopt, true};
        return std::nullopt;
    }
    bool isBlocked(const QString&) const override { return false; }
    QCoro::Task<std::optional<mx::TurnServer>> turnServer() override { co_return std::nullopt; }
    EventStream<std::vector<mx::CallSignal>>& callEvents() override { return signals_; }
    EventStream<CallRoomEvent>& timelineEvents() override { return timeline_; }

    // Public so that the room can emit into them. Call signals and all other room events travel on
    // separate streams, as the service listens to them separately.
    EventStream<std::vector<mx::CallSignal>> signals_;
    EventStream<CallRoomEvent> timeline_;

private:
    // The room has to outlive the client, which posts into it for as long as its service runs.
    VanishingRoom& room_;
    QString user_;
    QString partner_;
    QString partnerName_;
};

// Every event reaches the other devices, in order, on pump().
class VanishingRoom {
public:
    explicit VanishingRoom(test::FakeClock& clock) : clock_(clock) {}
    // Stores a plain pointer while a service owns the client, so pump() must not run once those
    // services are gone.
    void join(VanishingClient& client) { clients_.push_back(&client); }
    void post(QString sender, QString type, nlohmann::ordered_json content) {
        // Only queues. Delivery waits for pump(), so no service receives an event while another is
        // still inside its own send.
        pending_.push_back({std::move(sender), std::move(type), std::move(content)});
    }
    void pump() {
        // Handling an event can post new ones, which join the queue and go out in the same call.
        // The limit of 2000 ends the loop should two sides go on answering each other without end.
        for (int guard = 0; !pending_.empty() && guard < 2000; ++guard) {
            // Taken out of the queue before it is delivered, because a handler may post and so
            // change the queue during the loop.
            const Posted e = std::move(pending_.front());
            pending_.pop_front();
            // Shaped like an event from a server sync. The ids count up as "$v1", "$v2", and the
            // time comes from the fake clock with an age of 0, so the event is fresh however far a
            // test has advanced the clock.
            const nlohmann::json event = {{"type", e.type.toStdString()},
                                          {"sender", e.sender.toStdString()},
                                          {"room_id", kVanishRoom.toStdString()},
                                          {"event_id", "$v" + std::to_string(++count_)},
                                          {"origin_server_ts", clock_.now().toMSecsSinceEpoch()},
                                          {"unsigned", {{"age", 0}}},
                                          {"content", nlohmann::json(e.content)}};
            for (VanishingClient* c : clients_) {
                // The sender does not hear its own event. Each user has one device here, so
                // comparing the user ids is enough.
                if (c->userId() == e.sender) continue;
                if (e.type.startsWith(QLatin1String("m.call."))) {
                    // An event that cannot be parsed as a call signal is dropped and does not fall
                    // through to the timeline.
                    if (auto signal = mx::CallSignal::fromEvent(event)) c->signals_.emit({*signal});
                } else {
                    c->timeline_.emit({kVanishRoom, e.type, e.sender, nlohmann::json(e.content)});
                }
            }
        }
    }

private:
    struct Posted {
        QString sender;
        QString type;
        nlohmann::ordered_json content;
    };
    test::FakeClock& clock_;
    std::vector<VanishingClient*> clients_;
    std::deque<Posted> pending_;
    int count_ = 0;
};

QCoro::Task<void> VanishingClient::sendRoomEvent(QString, QString type, nlohmann::ordered_json content) {
    // The room id is ignored, as there is just one room. The task is finished at once: sending
    // succeeds as soon as the event is queued.
    room_.post(user_, std::move(type), std::move(content));
    co_return;
}

// Both services are given the same engine by reference and share the clock, so media and time run
// together for the two sides. The engine must outlive them.
std::unique_ptr<MatrixCallService> vanishingService(std::unique_ptr<VanishingClient> client, rtc::Engine& engine,
                                                    std::shared_ptr<test::FakeClock> clock) {
    MatrixCallService::Options options;
    options.clock = std::move(clock);
    options.loopbackOnly = true;
    return std::make_unique<MatrixCallService>(std::move(client), engine, [] { return false; }, options);
}

class CallPeerVanishes : public ::testing::Test {
protected:
    void SetUp() override {
        auto mine = std::make_unique<VanishingClient>(room, kUser, kPeer, QStringLiteral("Anna"));
        auto theirs = std::make_unique<VanishingClient>(room, kPeer, kUser, QStringLiteral("Me"));
        // Joined before the clients are moved into their services. Moving the owning pointer
        // leaves the object where it is, so the addresses held by the room stay valid.
        room.join(*mine);
        room.join(*theirs);
        // The user's side goes through the router, as the host and the bar see it in the app; the
        // peer's service is driven directly.
        calls = std::make_shared<CallRouter>(vanishingService(std::move(mine), engine, clock));
        peer = vanishingService(std::move(theirs), engine, clock);

        window = std::make_unique<QWidget>();
        window->resize(390, 800);
        window->show();
        CallHost::Uses uses;
        uses.entry.calls = calls;
        uses.entry.permissions = std::make_shared<test::ToldPermissions>(CallPermission::granted);
        uses.system = std::make_shared<NoCallSystem>();
        uses.makeCallScreen = [this](QWidget* parent) -> QWidget* {
            CallScreen::Uses screenUses;
            screenUses.calls = calls.get();
            screenUses.clock = clock.get();
            screenUses.open = open;
            // The close callback is needed before the screen exists, so it shares a holder that is
            // filled in after construction. As a QPointer the holder turns null when the widget
            // dies, and a late close then does nothing.
            auto self = std::make_shared<QPointer<QWidget>>();
            screenUses.close = [self] {
                if (QWidget* screen = *self) {
                    // Hidden at once and deleted later, because the screen itself may be the
                    // caller and must not be destroyed inside its own code.
                    screen->hide();
                    screen->deleteLater();
                }
            };
            auto* screen = new CallScreen(std::move(screenUses), parent);
            screen->setLocale(QLocale(QLocale::English));
            *self = screen;
            return screen;
        };
        host = std::make_unique<CallHost>(std::move(uses), window.get());
        // The bar gets the same open state as the screen, which is how it knows to stay hidden
        // while the screen shows.
        bar = std::make_unique<CallBar>(CallBar::Uses{calls.get(), open, {}}, window.get());
        test::settle();
    }
    void TearDown() override {
        // Bar and host hold the window's plain pointer and go before it. The last settle() runs
        // deletions that are still queued while the services and the clock exist; those are
        // destroyed with the fixture.
        bar.reset();
        host.reset();
        window.reset();
        test::settle();
    }

    void act(QCoro::Task<void> task) { scope.spawn(std::move(task)); }
    void pump() {
        // One round is not enough: settling lets the services work on what they received and send
        // replies, which need another delivery. Offer, answer and what follows fit into four
        // rounds.
        for (int i = 0; i < 4; ++i) {
            room.pump();
            test::settle();
        }
    }
    // The user calls the peer, who answers; the media connects.
    void connect() {
        // Started without waiting, since the call can only go on once pump() carries its events to
        // the peer.
        act(calls->start(kVanishRoom, false));
        pump();
        // An ASSERT leaves just the function it stands in, which must return void. A failure here
        // ends connect(), not the test that called it.
        ASSERT_TRUE(peer->call());
        act(peer->answer());
        pump();
        clock->advance(200ms);
        pump();
        ASSERT_TRUE(calls->call());
        ASSERT_EQ(calls->call()->phase, CallPhase::connected);
    }
    // The user's own connection: the first one made.
    test::FakePeerConnection& mine() const { return *engine.connections().front(); }
    // Searches afresh each time and gives null once the widget has been deleted, so a test must
    // check the result before using it.
    CallScreen* screen() const { return window->findChild<CallScreen*>(); }
    // The status line the screen shows: its element key and its text.
    std::string status() const {
        // Joins the object name and the text of the first line that is not hidden, as in
        // "call-status-ended Failed to connect". The two fallback texts make a failed comparison
        // say what was missing.
        const CallScreen* s = screen();
        if (!s) return "no screen";
        for (const auto* t : s->findChildren<AnimatedEllipsisText*>())
            if (!t->isHidden()) return (t->objectName() + QStringLiteral(" ") + t->text()).toStdString();
        return "no status";
    }

    // Comes before room, whose initialiser dereferences it. The services and the screen use this
    // same clock, so advance() moves the time for all of them.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    test::FakeEngine engine;
    VanishingRoom room{*clock};
    std::shared_ptr<CallRouter> calls;
    std::unique_ptr<MatrixCallService> peer;
    std::shared_ptr<CallScreenOpen> open = std::make_shared<CallScreenOpen>();
    std::unique_ptr<QWidget> window;
    std::unique_ptr<CallHost> host;
    std::unique_ptr<CallBar> bar;
    // Declared last so that it is destroyed first, ahead of the services its tasks run on.
    TaskScope scope;
};

TEST_F(CallPeerVanishes, TheOpenScreenShowsTheFailedEndAndClosesOnceTheCallIsCleared) {
    connect();
    ASSERT_TRUE(host->screenOpen());
    ASSERT_NE(screen(), nullptr);
    // Compares the start only, as the running time that follows the name changes.
    EXPECT_EQ(status().rfind("call-timer", 0), 0u) << status();
    EXPECT_TRUE(bar->isHidden()) << "the screen shows";

    // The peer's network goes: first the connection stalls...
    mine().drop(rtc::PeerConnectionState::disconnected);
    pump();
    ASSERT_TRUE(calls->call());
    EXPECT_EQ(calls->call()->phase, CallPhase::reconnecting);
    // Reconnecting is not an end: an end recorded here would make the call count as over while it
    // can still recover.
    EXPECT_FALSE(calls->call()->end.has_value());
    EXPECT_TRUE(host->screenOpen()) << "a stalled call stays on screen";

    // ...then it fails for good.
    mine().drop(rtc::PeerConnectionState::failed);
    pump();
    ASSERT_TRUE(calls->call());
    EXPECT_EQ(calls->call()->phase, CallPhase::ended);
    EXPECT_EQ(calls->call()->end, CallEnd::failed);
    EXPECT_EQ(status(), "call-status-ended Failed to connect");
    EXPECT_TRUE(host->screenOpen()) << "the end stays readable until the call is cleared";
    EXPECT_TRUE(bar->isHidden());
    // Only the media connection was dropped. The room still delivers events, so the user's hang-up
    // gets through to the peer's service.
    ASSERT_TRUE(peer->call());
    EXPECT_EQ(peer->call()->phase, CallPhase::ended) << "the hang-up reached the peer's side too";

    // The ended call is cleared by a delay on the fake clock. After 1500 ms it must be gone, and
    // the screen, the open state and the bar have to follow.
    clock->advance(1500ms);
    pump();
    EXPECT_EQ(calls->call(), nullptr);
    EXPECT_FALSE(host->screenOpen());
    EXPECT_EQ(screen(), nullptr);
    EXPECT_FALSE(open->open());
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->call(), nullptr);
}

TEST_F(CallPeerVanishes, TheBarOfAMinimisedCallGoesWhenThePeerVanishes) {
    connect();
    ASSERT_NE(screen(), nullptr);
    auto* minimise = screen()->findChild<QAbstractButton*>(QStringLiteral("call-minimize"));
    ASSERT_NE(minimise, nullptr);
    // Goes through the button, so the screen closes by its own callback; the pump then runs the
    // queued deletion before the search below.
    minimise->click();
    pump();
    EXPECT_EQ(screen(), nullptr);
    EXPECT_FALSE(open->open());
    EXPECT_FALSE(bar->isHidden()) << "the running call shows its bar";

    mine().drop(rtc::PeerConnectionState::failed);
    // This time the connection fails at once, with no stalled stage before it, and with no screen
    // to show the end.
    pump();
    ASSERT_TRUE(calls->call());
    EXPECT_EQ(calls->call()->end, CallEnd::failed);
    EXPECT_TRUE(bar->isHidden()) << "an ended call has no bar";

    clock->advance(1500ms);
    pump();
    EXPECT_EQ(calls->call(), nullptr);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->call(), nullptr);
    EXPECT_EQ(screen(), nullptr) << "no screen comes back for a gone call";
}

} // namespace
} // namespace tolm
