// A message from another user on the real home server raises a notification
// on a private session bus, through the app's notifications host, the
// notification centre and the desktop notifier; its inline reply sends the
// answer into the chat and its Mark as read moves the read marker.
#include "support/service_rig.h"

#include "data/providers.h"
#include "features/notifications/desktop_notifier.h"
#include "features/notifications/notifications_host.h"
#include "features/push/push_controller.h"
#include "platform/desktop_notifications.h"
#include "support/private_bus.h"
#include "widgets/provider_scope.h"
#include "widgets/snack_bar.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using namespace std::chrono_literals;

namespace notifications_live_cases {

// Ann is the app's side, with a real client and service inside ServiceRig. Bob is just a login
// whose requests go straight to the server, so he can act and check without any of the app's code.
class NotificationsLive : public HomeserverTest {
protected:
    void SetUp() override {
        HomeserverTest::SetUp();
        // The base class may skip or fail, and a gtest skip or assert returns only from the
        // function it stands in. Without this check the set-up would go on without a usable
        // server.
        if (IsSkipped() || HasFatalFailure()) return;
        ann = std::make_unique<ServiceRig>(hs());
        // A gateway on loopback, which the test server accepts; nothing needs to answer there.
        ann->pushGatewayUrl = QUrl(QStringLiteral("http://127.0.0.1:9/_matrix/push/v1/notify"));
        run(ann->make().session().init());
        // Each test signs in under new names, so rooms, read markers and pushers from earlier runs
        // do not get into its checks.
        ann->signIn(Homeserver::uniqueLocalpart(QStringLiteral("ann")));
        ann->client().setSyncSpacing(100ms);
        bobLogin = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("bob")));
    }
    void TearDown() override {
        // The scope goes first: its container holds a pointer to the chat service that does not
        // own it, and ann owns the service behind that pointer.
        scope.reset();
        ann.reset();
    }

    // What crosses the server or the bus is not finished when the triggering call returns, so
    // tests wait for its effect here, polling every 50 ms for up to a minute by default. Wrap it
    // in an assert where later lines rely on the result.
    template <class Pred>
    bool until(Pred pred, int limitMs = 60000) {
        return ann->until(pred, 50ms, limitMs);
    }

    std::unique_ptr<ServiceRig> ann;
    HomeserverLogin bobLogin;
    std::unique_ptr<ProviderScope> scope;
};

TEST_F(NotificationsLive, AMessageRaisesANotificationWhoseReplyAndReadMarkReachTheServer) {
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    // The fake server and the app get separate connections, so their calls really cross the bus.
    QDBusConnection serverBus = bus.connect(QStringLiteral("server"));
    // These are the capabilities the fake server advertises; the test expects to find inline-reply
    // among the actions of the notice it receives.
    FakeNotificationServer server(serverBus, {QStringLiteral("actions"), QStringLiteral("body"),
                                              QStringLiteral("inline-reply")});
    QDBusConnection clientBus = bus.connect(QStringLiteral("client"));
    QTemporaryDir pictures;
    auto service = std::make_shared<DesktopNotifications>([clientBus] { return clientBus; });
    // The loader finds no picture for any avatar, so the test does not depend on media downloads.
    auto avatars = std::make_shared<NotificationAvatars>(
        [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; }, ann->clock);
    auto notifier = std::make_shared<MacSystemNotifier>(service, avatars, MacSystemNotifier::Handlers{},
                                                        pictures.path(), ann->clock);

    std::vector<Override> overrides;
    // The empty deleter makes this a view: ann keeps ownership, and a normal deleter would free
    // the service twice. Nothing holding this pointer may use it after ann is reset.
    std::shared_ptr<ChatService> chatService(ann->service.get(), [](ChatService*) {});
    overrides.push_back(chatServiceProvider.overrideWithValue(chatService));
    // The container gets the same clock as the avatars and the notifier, so their timers agree on
    // the time.
    overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(ann->clock)));
    overrides.push_back(systemNotifierProvider.overrideWithValue(std::shared_ptr<SystemNotifier>(notifier)));
    scope = std::make_unique<ProviderScope>(std::move(overrides));
    auto* root = new QWidget;
    scope->setChild(root);
    auto* host = new NotificationsHost(notificationsHostUsesOf(scope->container(), chatService, makeSessionPush), root);
    // Tells the host that the app is not in front, the state in which an incoming message is meant
    // to raise a notification.
    host->applicationActive(false);

    // Reuses the token of the app's own session, so direct requests act as the same signed-in Ann.
    const HomeserverLogin annLogin{ann->client().userId(), ann->accessToken(), {}};
    const QString chat = hs().createRoom(bobLogin, {{"invite", {ann->client().userId().toStdString()}},
                                                    {"is_direct", true}, {"preset", "trusted_private_chat"}});
    hs().join(annLogin, chat);
    // The join was made by a direct request, so the app's client learns of it through sync.
    // Waiting here means that Bob's message arrives in a room the client already knows.
    ASSERT_TRUE(until([&] {
        auto room = ann->client().room(chat);
        return room && room->membership() == mx::Membership::join;
    }));

    hs().sendText(bobLogin, chat, QStringLiteral("Hello Ann"));
    ASSERT_TRUE(until([&] { return !server.notifies.empty(); })) << "no notification reached the bus";
    // Taken as a copy, since further notices can be added to the list during the waits below.
    const NotifyCall shown = server.notifies.back();
    // Compares the end of the body, which leaves room for text in front of the message.
    EXPECT_TRUE(shown.body.endsWith(QStringLiteral("Hello Ann"))) << shown.body.toStdString();
    EXPECT_TRUE(shown.actions.contains(QStringLiteral("inline-reply")));
    EXPECT_TRUE(shown.actions.contains(QStringLiteral("read")));

    // Its answer may still be on the way when the server has the call.
    ASSERT_TRUE(until([&] { return service->owns(shown.id); }));
    server.reply(shown.id, QStringLiteral("Hi Bob"));
    // Reads the newest 20 events with Bob's token, so a match proves that the reply reached the
    // server and is visible to the other side, not just that the app shows it locally. The content
    // check comes first because reading a missing key of a const json value with [] is undefined.
    const auto annSaid = [&](const QString& text) {
        const auto page = hs().call("GET", QStringLiteral("/_matrix/client/v3/rooms/%1/messages").arg(Homeserver::segment(chat)),
                                    std::nullopt, bobLogin.accessToken,
                                    QUrlQuery{{QStringLiteral("dir"), QStringLiteral("b")}, {QStringLiteral("limit"), QStringLiteral("20")}});
        for (const auto& e : page["chunk"])
            if (e.value("sender", "") == annLogin.userId.toStdString() && e.contains("content") &&
                QString::fromStdString(e["content"].value("body", "")).endsWith(text))
                return true;
        return false;
    };
    ASSERT_TRUE(until([&] { return annSaid(QStringLiteral("Hi Bob")); }))
        << "the reply never reached the chat; shown " << server.notifies.size() << ", closed " << server.closes.size();

    // The returned event id is what the read marker must point to at the end.
    const QString second = hs().sendText(bobLogin, chat, QStringLiteral("Read this?"));
    // The body is checked along with the count, since a second notice need not be the one for this
    // message.
    ASSERT_TRUE(until([&] { return server.notifies.size() >= 2 && server.notifies.back().body.endsWith(QStringLiteral("Read this?")); }));
    ASSERT_TRUE(until([&] { return service->owns(server.notifies.back().id); }));
    server.invokeAction(server.notifies.back().id, QStringLiteral("read"));
    // Uses request() and its ok() because the server has no such account data until a marker is
    // first set. That case yields an empty string, which matches no event, and the polling goes
    // on.
    const auto marker = [&] {
        const auto reply = hs().request("GET", QStringLiteral("/_matrix/client/v3/user/%1/rooms/%2/account_data/m.fully_read")
                                                   .arg(Homeserver::segment(annLogin.userId), Homeserver::segment(chat)),
                                        {}, std::nullopt, annLogin.accessToken);
        return reply.ok() ? QString::fromStdString(reply.json().value("event_id", "")) : QString();
    };
    EXPECT_TRUE(until([&] { return marker() == second; })) << "the read marker stayed at " << marker().toStdString();
    // Marking the chat as read must also take its notice off the screen, which the fake server
    // sees as a close call.
    EXPECT_TRUE(until([&] { return !server.closes.empty(); })) << "the read chat's notification was not closed";
}

// In an encrypted chat the inline reply is refused with the chat service's
// text: nothing reaches the room, the chat is not marked read, and the
// notification comes back.
TEST_F(NotificationsLive, AReplyFromANotificationOfAnEncryptedChatIsRefused) {
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    QDBusConnection serverBus = bus.connect(QStringLiteral("server"));
    FakeNotificationServer server(serverBus, {QStringLiteral("actions"), QStringLiteral("body"),
                                              QStringLiteral("inline-reply")});
    QDBusConnection clientBus = bus.connect(QStringLiteral("client"));
    QTemporaryDir pictures;
    auto service = std::make_shared<DesktopNotifications>([clientBus] { return clientBus; });
    auto avatars = std::make_shared<NotificationAvatars>(
        [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; }, ann->clock);
    auto notifier = std::make_shared<MacSystemNotifier>(service, avatars, MacSystemNotifier::Handlers{},
                                                        pictures.path(), ann->clock);
    std::vector<Override> overrides;
    std::shared_ptr<ChatService> chatService(ann->service.get(), [](ChatService*) {});
    overrides.push_back(chatServiceProvider.overrideWithValue(chatService));
    overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(ann->clock)));
    overrides.push_back(systemNotifierProvider.overrideWithValue(std::shared_ptr<SystemNotifier>(notifier)));
    scope = std::make_unique<ProviderScope>(std::move(overrides));
    auto* root = new QWidget;
    scope->setChild(root);
    auto* host = new NotificationsHost(notificationsHostUsesOf(scope->container(), chatService, makeSessionPush), root);
    host->applicationActive(false);

    const HomeserverLogin annLogin{ann->client().userId(), ann->accessToken(), {}};
    // Passed as initial state below, so the room is encrypted from its creation and there is no
    // moment when a plain reply would be in order.
    const nlohmann::json encryption = {{"type", "m.room.encryption"}, {"state_key", ""},
                                       {"content", {{"algorithm", "m.megolm.v1.aes-sha2"}}}};
    const QString chat = hs().createRoom(bobLogin, {{"invite", {ann->client().userId().toStdString()}},
                                                    {"is_direct", true}, {"preset", "trusted_private_chat"},
                                                    {"initial_state", nlohmann::json::array({encryption})}});
    hs().join(annLogin, chat);
    // Waits for the encryption state as well as the join, because the refusal rests on the app
    // knowing that the room is encrypted.
    ASSERT_TRUE(until([&] {
        auto room = ann->client().room(chat);
        return room && room->membership() == mx::Membership::join && room->getState(QStringLiteral("m.room.encryption"));
    }));
    // What a client that encrypts sends; this one cannot read it.
    const nlohmann::json sealed = {{"algorithm", "m.megolm.v1.aes-sha2"}, {"ciphertext", "AwgAEnACAAAA"},
                                   {"device_id", "BOBDEVICE"}, {"sender_key", "c2VuZGVya2V5"}, {"session_id", "c2Vzc2lvbg"}};
    // The last part of the path is the transaction id. A fixed one is enough, as Bob is a new user
    // with a new token in each test and sends it once.
    const auto sent = hs().call("PUT", QStringLiteral("/_matrix/client/v3/rooms/%1/send/m.room.encrypted/sealed1")
                                           .arg(Homeserver::segment(chat)),
                                sealed, bobLogin.accessToken);
    const QString sealedId = QString::fromStdString(sent.value("event_id", ""));
    // An empty id would make the read marker comparison at the end meaningless, so the test stops
    // here.
    ASSERT_FALSE(sealedId.isEmpty());
    ASSERT_TRUE(until([&] { return !server.notifies.empty(); })) << "no notification reached the bus";
    ASSERT_TRUE(until([&] { return service->owns(server.notifies.back().id); }));
    // The refused notice comes back as a further notify call, so growth beyond this count is the
    // sign to wait for, for example from 1 to 2.
    const std::size_t shownBefore = server.notifies.size();

    server.reply(server.notifies.back().id, QStringLiteral("Hi Bob"));
    ASSERT_TRUE(until([&] { return server.notifies.size() > shownBefore; })) << "the refused notification did not come back";
    // The refusal is also shown inside the app, in the snack bar belonging to the root widget.
    // current() is optional, so the expected text is wrapped to match; with no message showing the
    // check fails.
    EXPECT_EQ(SnackHost::of(root)->current(),
              std::optional<QString>(QStringLiteral("This chat is encrypted and can't be written to from this app")));
    // Whatever would still go has had its time.
    const QString later = hs().sendText(bobLogin, chat, QStringLiteral("plain, from a client that does not care"));
    ASSERT_TRUE(until([&] {
        auto room = ann->client().room(chat);
        return room && room->lastEvent() && room->lastEvent()->eventId() == later;
    }));
    // Read from the server with Bob's token, so the check covers what really got into the room and
    // not the app's own view of it.
    const auto page = hs().call("GET", QStringLiteral("/_matrix/client/v3/rooms/%1/messages").arg(Homeserver::segment(chat)),
                                std::nullopt, bobLogin.accessToken,
                                QUrlQuery{{QStringLiteral("dir"), QStringLiteral("b")}, {QStringLiteral("limit"), QStringLiteral("30")}});
    // Ann's join is a member event and has to be there; anything else from her means that the
    // reply, or something sent with it, got through.
    for (const auto& e : page["chunk"])
        EXPECT_FALSE(e.value("sender", "") == annLogin.userId.toStdString() && e.value("type", "") != "m.room.member")
            << "Ann put " << e.value("type", "") << " into the encrypted chat";
    const auto marker = hs().request("GET", QStringLiteral("/_matrix/client/v3/user/%1/rooms/%2/account_data/m.fully_read")
                                                .arg(Homeserver::segment(annLogin.userId), Homeserver::segment(chat)),
                                     {}, std::nullopt, annLogin.accessToken);
    // A missing marker is fine here. The check fails only if one exists and points at the sealed
    // message.
    EXPECT_FALSE(marker.ok() && QString::fromStdString(marker.json().value("event_id", "")) == sealedId)
        << "the chat was marked read";
}

// A push service that has a token (the desktop has none of its own).
class LoopbackMessaging final : public PushMessaging {
public:
    // Being available and having a token is what lets the push controller go on to register a
    // pusher.
    QCoro::Task<PushAvailability> start() override { co_return PushAvailability::available; }
    // The same text is expected back from the server as the pushkey.
    QCoro::Task<QString> currentToken() override { co_return QStringLiteral("desktop-live-token"); }
    QCoro::Task<void> deleteToken() override { co_return; }
    EventStream<QString>& tokenChanges() override { return tokens_; }
    EventStream<PushDelivery>& deliveries() override { return deliveries_; }

private:
    EventStream<QString> tokens_;
    EventStream<PushDelivery> deliveries_;
};

TEST_F(NotificationsLive, SigningInRegistersThePusherAndWritesTheHandoffFilesPrivately) {
    std::vector<Override> overrides;
    std::shared_ptr<ChatService> chatService(ann->service.get(), [](ChatService*) {});
    overrides.push_back(chatServiceProvider.overrideWithValue(chatService));
    // The push controller's limits run on real time: fake time here outruns the server.
    overrides.push_back(pushMessagingProvider.overrideWithValue(std::shared_ptr<PushMessaging>(std::make_shared<LoopbackMessaging>())));
    scope = std::make_unique<ProviderScope>(std::move(overrides));
    auto* root = new QWidget;
    scope->setChild(root);
    auto* host = new NotificationsHost(notificationsHostUsesOf(scope->container(), chatService, makeSessionPush), root);
    // Registration needs a round trip to the server, so the mode is polled before the pusher list
    // is fetched.
    ASSERT_TRUE(until([&] { return host->push()->mode() == PushMode::push; })) << "the pusher was never registered";

    const HomeserverLogin annLogin{ann->client().userId(), ann->accessToken(), {}};
    const auto pushers = hs().call("GET", QStringLiteral("/_matrix/client/v3/pushers"), std::nullopt, annLogin.accessToken);
    // The user is new, so exactly one pusher is expected, and a second would mean it was
    // registered twice. As an assert it also guards the index below.
    ASSERT_EQ(pushers["pushers"].size(), 1u);
    EXPECT_EQ(pushers["pushers"][0]["pushkey"], "desktop-live-token");

    const QString folder = ann->dir.file(QStringLiteral("push"));
    for (const char* name : {"session.json", "rooms.json", "names.json"}) {
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
        // The files are waited for one by one, since the push mode says nothing about whether they
        // have been written yet.
        ASSERT_TRUE(until([&] { return QFileInfo::exists(path); })) << name << " was not written";
        // In Qt's flags each hex digit holds one class of rights: owner, user, group, other. The
        // mask drops the owner digit, which on Unix repeats the user's. A file with mode 0600
        // gives 0x6600, masked to 0x0600, which equals ReadUser | WriteUser; mode 0644 would give
        // 0x0644 and fail.
        EXPECT_EQ(int(QFileInfo(path).permissions() & 0x0777), int(QFileDevice::ReadUser | QFileDevice::WriteUser))
            << name << " is readable by others";
    }
    // For the folder three bits must be off: group and others cannot list it, and others cannot
    // enter it.
    EXPECT_EQ(int(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther)), 0);
}

} // namespace notifications_live_cases
