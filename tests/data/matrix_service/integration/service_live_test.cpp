// The chat service's core against the real home server: which rooms are
// bridge portals, and chats that left the account on another device.

#include "support/homeserver.h"

#include "data/matrix/core.h"
#include "data/matrix/leaving.h"
#include "data/matrix/matrix_chat_service.h"
#include "data/matrix/parts.h"
#include "data/matrix/room_helpers.h"
#include "data/matrix/send_queue.h"
#include "data/push_handoff.h"
#include "data/telegram/telegram_contacts.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/secret_store.h"
#include "matrix_client/wait.h"
#include "support/assembled_service.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace tolm::test::service_live_cases {
namespace {

using mx::test::spinUntil;
using mx::test::wait;
using nlohmann::json;

// Upper limit in milliseconds, so 30 s, for joinedRoom's wait on the sync.
constexpr int kSyncWaitMs = 30000;

// Runs the assembled service with a signed-in client and gives the tests its inner parts. Changes
// from outside are made by direct requests, and the chats reported as gone are collected in a
// list.
class ServiceLive : public HomeserverTest {
protected:
    void SetUp() override {
        HomeserverTest::SetUp();
        // Without this return the set-up would go on after a skip or fatal failure in the base
        // class. TearDown runs even then, hence its check of the client.
        if (IsSkipped() || HasFatalFailure()) return;
        localpart = Homeserver::uniqueLocalpart(QStringLiteral("svc"));
        mx::ClientOptions o;
        o.databasePath = dir.file(QStringLiteral("matrix.sqlite"));
        o.outboxDir = dir.file(QStringLiteral("cache/outbox"));
        o.secrets = std::make_shared<mx::MemorySecretStore>();
        client = std::make_shared<mx::Client>(o);
        wait(client->init());
        wait(client->roomsLoaded());
        ServiceSettings settings;
        settings.homeserverUri = hs().baseUrl();
        settings.serverName = hs().serverName();
        auto assembly = std::make_unique<matrix_service::Assembly>(
            client, dir.file(QStringLiteral("cache")),
            ClientInfo{QStringLiteral("2.1.64"), 112, QStringLiteral("macos")},
            dir.file(QStringLiteral("cache/media")),
            std::make_shared<FilePushHandoff>(dir.file(QStringLiteral("push"))), [] { return true; },
            std::make_shared<FileTelegramContactsStore>(dir.file(QStringLiteral("telegram_contacts.json"))), settings);
        // Sets insides_, which core() and parts() dereference.
        service = test::assembled(insides_, client, std::move(assembly));
        wait(client->checkHomeserver(hs().baseUrl()));
        wait(client->loginWithJwt(QString::fromLatin1(hs().mintJwt(localpart)), QStringLiteral("Tolm by Vantor Mac")));
        me = client->userId();
        // Listens from the end of the set-up, before any test makes a chat go.
        sub = service->leaving().goneChats().listen([this](const QString& id) { gone.push_back(id); });
    }

    void TearDown() override {
        // The callback writes into gone through this, so it is cancelled first. The service is
        // then released before the client it works on.
        sub.cancel();
        service.reset();
        if (client) client->dispose();
        client.reset();
    }

    // Usable only after a complete SetUp and before TearDown releases the service.
    matrix_service::Core& core() { return *insides_->core; }
    matrix_service::Parts& parts() { return *insides_->parts; }

    // Waits until the client holds the room as joined with the state type.
    mx::RoomPtr joinedRoom(const QString& id, const QString& stateType = QStringLiteral("m.room.create"),
                           const QString& stateKey = {}) {
        mx::RoomPtr room;
        // Joining and the room's state reach the client by sync, so both are polled. The default,
        // m.room.create with an empty key, exists in every room and therefore adds no special
        // demand.
        spinUntil(
            [&] {
                room = client->room(id);
                return room && room->membership() == mx::Membership::join && room->getState(stateType, stateKey);
            },
            kSyncWaitMs);
        // Null means the room wasn't joined in time. A joined room is returned even if the state
        // was still missing when the time ran out.
        return room && room->membership() == mx::Membership::join ? room : nullptr;
    }

    // Another device of the same user leaves the room.
    void leaveElsewhere(const QString& roomId) {
        // A fresh login is a separate session, so the client under test learns of the leave only
        // from the server.
        const auto other = hs().loginWithJwt(localpart);
        hs().call("POST", QStringLiteral("/_matrix/client/v3/rooms/") + Homeserver::segment(roomId) + QStringLiteral("/leave"),
                  json::object(), other.accessToken);
    }

    // Has the form of an initial_state entry for createRoom. A later write of the same state sends
    // only its content, as the type and key are in the path then.
    static json bridgeState(const QString& portalId) {
        return {{"type", "m.bridge"},
                {"state_key", "telegram"},
                {"content", {{"protocol", {{"id", "telegram"}}}, {"channel", {{"id", portalId.toStdString()}}}}}};
    }

    TempDir dir;
    QString localpart;
    QString me;
    std::shared_ptr<mx::Client> client;
    std::unique_ptr<MatrixChatService> service;
    // Not owned here; null until SetUp has assembled the service.
    matrix_service::Assembly* insides_ = nullptr;
    Subscription sub;
    // One entry per report and not per chat, so a chat announced twice would show as two entries.
    std::vector<QString> gone;
};

// Three rooms carry the same bridge state. They differ only in who created the room and who wrote
// the state, and both have to be the bot for a portal.
TEST_F(ServiceLive, OnlyTheBridgeBotsOwnRoomsArePortals) {
    // A fixed name, unlike the other users, because the bot is recognised by its user id; the
    // assertion below pins that id.
    const auto bot = hs().loginWithJwt(QStringLiteral("telegrambot"));
    const auto mallory = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("mallory")));
    ASSERT_EQ(bot.userId, QStringLiteral("@telegrambot:") + hs().serverName());

    // The bot's portal.
    const QString portal = hs().createRoom(bot, {{"invite", {me.toStdString()}}, {"initial_state", {bridgeState(QStringLiteral("chat:77"))}}});
    // Mallory's room with the same state.
    const QString fake = hs().createRoom(mallory, {{"invite", {me.toStdString()}}, {"initial_state", {bridgeState(QStringLiteral("chat:77"))}}});
    // The bot's room whose m.bridge state Mallory wrote.
    json levels = {{"users", {{mallory.userId.toStdString(), 100}}}};
    const QString forged = hs().createRoom(bot, {{"invite", {me.toStdString(), mallory.userId.toStdString()}},
                                                {"power_level_content_override", levels}});
    // The server takes state only from members, so the join has to come before the write.
    hs().join(mallory, forged);
    hs().call("PUT", QStringLiteral("/_matrix/client/v3/rooms/") + Homeserver::segment(forged) +
                         QStringLiteral("/state/m.bridge/telegram"),
              bridgeState(QStringLiteral("chat:77"))["content"], mallory.accessToken);

    for (const auto& id : {portal, fake, forged}) wait(client->joinRoom(id));
    // Waits for the m.bridge state as well as the join. Without it the two refusals below could
    // come from state that hasn't arrived and not from its sender.
    const auto portalRoom = joinedRoom(portal, QStringLiteral("m.bridge"), QStringLiteral("telegram"));
    const auto fakeRoom = joinedRoom(fake, QStringLiteral("m.bridge"), QStringLiteral("telegram"));
    const auto forgedRoom = joinedRoom(forged, QStringLiteral("m.bridge"), QStringLiteral("telegram"));
    ASSERT_TRUE(portalRoom && fakeRoom && forgedRoom);

    const auto bridged = core().bridgeRoom(*portalRoom);
    ASSERT_TRUE(bridged);
    EXPECT_EQ(bridged->network, ChatNetwork::telegram);
    EXPECT_EQ(bridged->portalId, QStringLiteral("chat:77"));
    // Right state, wrong creator. The next check is the reverse: the right creator, but state
    // written by another member. Neither test alone would cover both conditions.
    EXPECT_FALSE(core().bridgeRoom(*fakeRoom)) << "made by someone else";
    EXPECT_FALSE(core().bridgeRoom(*forgedRoom)) << "its m.bridge state comes from someone else";
}

TEST_F(ServiceLive, AChatLeftOnAnotherDeviceIsGoneAndReportedOnce) {
    const QString roomId = wait(client->createRoom(json::object()));
    auto room = joinedRoom(roomId);
    ASSERT_TRUE(room);
    // This device does not hear of the leave before it sends.
    client->stopSync();
    // With the sync stopped, the client still takes itself for a member, and the refusal of its
    // next request is the first sign of the leave.
    leaveElsewhere(roomId);

    // The room and this are captured in the lambda object, not in the coroutine's frame. The named
    // variable keeps them alive until the wait below is over.
    auto sendText = [this, room]() -> QCoro::Task<void> {
        // Made once, outside the action, so that running the action again repeats the same id and
        // the server can't store the message twice.
        const QString txid = client->newTransactionId();
        matrix_service::SendQueue::SendAction action = [room, txid]() {
            return room->sendEvent({{"msgtype", "m.text"}, {"body", "hello"}}, QStringLiteral("m.room.message"), txid);
        };
        co_await core().sendQueue().send(room, txid, std::move(action));
    };
    try {
        // The guard is given the room id so that it can turn the server's refusal into chatGone
        // and drop the chat.
        wait(core().guard<void>(sendText, roomId));
        FAIL() << "sent into a chat the user left";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::chatGone) << e.toString().toStdString();
    }
    // The sync is still stopped, so the room can only have gone through the handling of the
    // refusal.
    EXPECT_FALSE(client->room(roomId)) << "dropped locally";
    EXPECT_EQ(gone, std::vector<QString>{roomId});

    // A further refusal for the same chat: still gone, not announced again.
    auto setTopic = [this, roomId]() -> QCoro::Task<void> {
        // The empty last part is the state key of the topic; it has to be there as a path segment
        // of its own.
        const auto path = mx::ApiPath::v3() / "rooms" / roomId / "state" / "m.room.topic" / "";
        json body = json::object();
        body["topic"] = std::string("x");
        co_await client->api().request("PUT", path, {}, std::move(body));
    };
    try {
        wait(core().guard<void>(setTopic, roomId));
        FAIL();
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::chatGone) << e.toString().toStdString();
    }
    // The second refusal gives the same error, but the list stays at the one entry from the first.
    EXPECT_EQ(gone.size(), 1u);
}

// The counterpart to the test before: the server refuses here too, but the user is still a member,
// so the chat must stay.
TEST_F(ServiceLive, ARefusalInAChatStillJoinedKeepsItsKind) {
    const auto owner = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("owner")));
    const QString roomId = hs().createRoom(owner, {{"invite", {me.toStdString()}}});
    wait(client->joinRoom(roomId));
    ASSERT_TRUE(joinedRoom(roomId));

    // Members at power level 0 may not change the name.
    auto rename = [this, roomId]() -> QCoro::Task<void> {
        const auto path = mx::ApiPath::v3() / "rooms" / roomId / "state" / "m.room.name" / "";
        json body = json::object();
        body["name"] = std::string("mine");
        co_await client->api().request("PUT", path, {}, std::move(body));
    };
    try {
        // Goes through the same guard as the chats that were left, so the outcome depends on the
        // membership and not on the refusal alone.
        wait(core().guard<void>(rename, roomId));
        FAIL();
    } catch (const ChatException& e) {
        // A plain lack of rights must not be taken for a lost chat, or one forbidden action would
        // remove the room from the list.
        EXPECT_EQ(e.error(), ChatError::notAllowed) << e.toString().toStdString();
    }
    EXPECT_TRUE(client->room(roomId));
    EXPECT_TRUE(gone.empty());
}

TEST_F(ServiceLive, DeletingAChatLeftElsewhereSucceeds) {
    const QString roomId = wait(client->createRoom(json::object()));
    ASSERT_TRUE(joinedRoom(roomId));
    client->stopSync();
    leaveElsewhere(roomId);
    // Must return without throwing, although the user is no longer in the room on the server.
    wait(service->leaving().deleteChat(roomId));
    EXPECT_FALSE(client->room(roomId));

    // And one deleted here: left on the server, gone locally.
    client->startSync();
    // The sync has to run again first, since joinedRoom waits for the new room to arrive through
    // it.
    const QString second = wait(client->createRoom(json::object()));
    ASSERT_TRUE(joinedRoom(second));
    wait(service->leaving().deleteChat(second));
    EXPECT_FALSE(client->room(second));
    // Checks the list of joined rooms as well, because dropping the room locally alone would
    // satisfy the line above.
    const auto joined = wait(client->joinedRooms());
    EXPECT_EQ(std::count(joined.begin(), joined.end(), second), 0);
}

} // namespace
} // namespace tolm::test::service_live_cases
