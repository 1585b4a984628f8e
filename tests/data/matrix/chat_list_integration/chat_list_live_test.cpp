// The chat-list feed, forum rows, the saved-messages chat and direct chats of
// the Matrix chat service, with two users on a real home server.
#include "data/chat_exception.h"
#include "data/matrix/chat_list.h"
#include "data/matrix/core.h"
#include "data/matrix/matrix_chat_service.h"
#include "data/matrix/parts.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/secret_store.h"
#include "matrix_client/sync_update.h"
#include "matrix_client/wait.h"
#include "support/assembled_service.h"
#include "support/homeserver.h"
#include "support/temp_home.h"

#include <QDir>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using nlohmann::json;
using tolm::mx::test::spinUntil;
using tolm::mx::test::wait;

namespace {

// One signed-in chat service whose feed is watched from the start.
struct LiveRig {
    // Builds the service, signs in and returns only after the first sync. The service is assembled
    // before the login so that the sync listener is in place early, and the feed is opened before
    // the wait so that told records its lists from the beginning.
    LiveRig(const Homeserver& hs, const QString& localpart) {
        QDir().mkpath(dir.file(QStringLiteral("cache")));
        mx::ClientOptions options;
        options.databasePath = dir.file(QStringLiteral("matrix.sqlite"));
        options.outboxDir = dir.file(QStringLiteral("cache/outbox"));
        options.secrets = std::make_shared<mx::MemorySecretStore>();
        // The short sync timeout and the spacing set below keep syncs frequent, so the polling
        // checks see a change soon.
        options.syncTimeout = std::chrono::milliseconds(400);
        client = std::make_shared<mx::Client>(options);
        ServiceSettings settings;
        settings.homeserverUri = hs.baseUrl();
        settings.serverName = hs.serverName();
        settings.chatHost = hs.baseUrl();
        auto assembly = std::make_unique<matrix_service::Assembly>(
            client, dir.file(QStringLiteral("cache")), ClientInfo{}, dir.file(QStringLiteral("cache/media")),
            nullptr, [] { return true; }, nullptr, settings);
        // Sets insides_, which core(), parts() and list() dereference without a check; they are
        // usable only from here on and while the service lives.
        service = test::assembled(insides_, client, std::move(assembly));
        client->setSyncSpacing(std::chrono::milliseconds(100));
        // The session's after-sync step that keeps muted counts fresh.
        upkeep = client->syncs().listen([this](const mx::SyncUpdatePtr& u) {
            // A null update has nothing to recount from and is skipped.
            if (u) list().recountMutedAfter(*u);
        });
        wait(client->init());
        wait(client->checkHomeserver(hs.baseUrl()));
        wait(client->loginWithJwt(QString::fromLatin1(hs.mintJwt(localpart)), QStringLiteral("Test")));
        // Keeps the user's id and access token, so that a test can act as this user directly
        // against the server, beside the client under test.
        me = HomeserverLogin{client->userId(), client->api().accessToken().value_or(QString()), {}};
        feed = service->chatList().watchChats();
        watch = feed->listen([this](const ChatRows& rows) { told.push_back(rows); });
        // The sync token is empty until a first sync has been taken in. The check is non-fatal
        // because fatal gtest assertions return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(spinUntil([&] { return !client->prevBatch().isEmpty(); }, 20000));
        // The chats are known after the first sync (the session's step).
        core().noteChatsKnown();
        // Sent after the note above, so whatever is rebuilt on this signal already finds the chats
        // noted as known.
        core().chatsChanged().add(std::nullopt);
    }
    // The subscription ends first because its callback writes to told; the feed is then released
    // before the service that gave it out.
    ~LiveRig() {
        watch.cancel();
        feed.reset();
        service.reset();
    }

    matrix_service::Core& core() const { return *insides_->core; }
    matrix_service::Parts& parts() const { return *insides_->parts; }
    matrix_service::ChatList& list() const { return parts().chatList; }

    // Looks in the latest list only and gives null when no list has come yet or the chat is not in
    // it. Tests wait for a row to exist before they dereference it.
    ChatSummaryPtr row(const QString& id) const {
        if (told.empty()) return nullptr;
        for (const auto& r : told.back())
            if (r->id == id) return r;
        return nullptr;
    }
    template <class Pred>
    bool until(Pred pred, int limitMs = 20000) {
        return spinUntil(pred, limitMs);
    }

    // Declared first and so destroyed last, after the client whose database and outbox lie in this
    // folder.
    TempDir dir;
    std::shared_ptr<mx::Client> client;
    std::unique_ptr<MatrixChatService> service;
    // A borrowed pointer into the assembly; it must not be used once the service has been reset.
    matrix_service::Assembly* insides_ = nullptr;
    HomeserverLogin me;
    std::shared_ptr<Feed<ChatRows>> feed;
    // Each list the feed has told, oldest first, so the last one is the current state.
    std::vector<ChatRows> told;
    Subscription watch;
    Subscription upkeep;
};

class ChatListLive : public HomeserverTest {};

TEST_F(ChatListLive, TheFeedFollowsTwoUsersChats) {
    const HomeserverLogin bob = hs().loginWithJwt(Homeserver::uniqueLocalpart("bob"));
    // Bob gets his display name before he writes, since the row is later expected to show it as
    // the sender's name.
    hs().call("PUT", "/_matrix/client/v3/profile/" + Homeserver::segment(bob.userId) + "/displayname", json{{"displayname", "Bob"}},
              bob.accessToken);
    LiveRig rig(hs(), Homeserver::uniqueLocalpart("ann"));
    const json invite = {{"invite", {rig.me.userId.toStdString()}}, {"name", "Talk"}};
    const QString talk = hs().createRoom(bob, invite);
    const json invite2 = {{"invite", {rig.me.userId.toStdString()}}, {"name", "Quiet"}};
    const QString quiet = hs().createRoom(bob, invite2);
    // The joins go straight to the server, so the rig learns of them only through its own sync.
    hs().join(rig.me, talk);
    hs().join(rig.me, quiet);
    ASSERT_TRUE(rig.until([&] { return rig.row(talk) && rig.row(quiet); }));
    EXPECT_EQ(rig.row(talk)->title, "Talk");

    // Muting "Quiet" through a push rule: the server counts nothing there.
    hs().call("PUT", "/_matrix/client/v3/pushrules/global/override/" + Homeserver::segment(quiet),
              json{{"actions", json::array({"dont_notify"})},
                   {"conditions", {{{"kind", "event_match"}, {"key", "room_id"}, {"pattern", quiet.toStdString()}}}}},
              rig.me.accessToken);
    ASSERT_TRUE(rig.until([&] { return rig.row(quiet)->isMuted; }));

    // A message from Bob: last message, activity and unread count move.
    const QString hello = hs().sendText(bob, talk, "hello");
    ASSERT_TRUE(rig.until([&] {
        auto r = rig.row(talk);
        return r->lastMessage && r->lastMessage->text == "hello" && r->unreadCount == 1;
    }));
    auto row = rig.row(talk);
    EXPECT_FALSE(row->lastMessage->isMine);
    EXPECT_EQ(row->lastMessage->senderName, "Bob");
    EXPECT_EQ(row->lastMessage->status, MessageStatus::sent);
    ASSERT_TRUE(row->lastActivity);
    EXPECT_EQ(row->memberCount, 2);

    // A mention counts as one.
    const json mention = {{"msgtype", "m.text"},
                          {"body", ("hey " + rig.me.userId).toStdString()},
                          {"m.mentions", {{"user_ids", {rig.me.userId.toStdString()}}}}};
    hs().call("PUT", "/_matrix/client/v3/rooms/" + Homeserver::segment(talk) + "/send/m.room.message/m1", mention, bob.accessToken);
    // The mention raises both counts: unread goes from 1 to 2 while mentions go from 0 to 1.
    ASSERT_TRUE(rig.until([&] { return rig.row(talk)->mentionCount == 1 && rig.row(talk)->unreadCount == 2; }));

    // Muted chats still show a count, recounted from the stored events.
    const auto quietBefore = rig.row(quiet);
    hs().sendText(bob, quiet, "one");
    hs().sendText(bob, quiet, "two");
    // The push rule stops the server from counting here, so the 2 has to come from the recount
    // that the rig's sync listener starts.
    ASSERT_TRUE(rig.until([&] { return rig.row(quiet)->unreadCount == 2; }))
        << "muted unread " << rig.row(quiet)->unreadCount;
    EXPECT_TRUE(rig.row(quiet)->isMuted);
    // This compares pointers: a changed row is a new object, and a list told earlier keeps its old
    // one.
    EXPECT_NE(rig.row(quiet), quietBefore);

    // My own message: sent, then read once Bob's receipt is at or after it.
    const QString mine = hs().sendText(rig.me, talk, "mine");
    // Bob has no receipt at this message yet, so its status has to be sent before the receipt
    // below can turn it into read.
    ASSERT_TRUE(rig.until([&] {
        auto r = rig.row(talk);
        return r->lastMessage && r->lastMessage->isMine && r->lastMessage->status == MessageStatus::sent;
    }));
    hs().call("POST", "/_matrix/client/v3/rooms/" + Homeserver::segment(talk) + "/receipt/m.read/" + Homeserver::segment(mine), json::object(),
              bob.accessToken);
    ASSERT_TRUE(rig.until([&] { return rig.row(talk)->lastMessage->status == MessageStatus::read; }));

    // Emission only on change: a sync that touches nothing shown leaves the
    // list alone; rows of untouched rooms stay the same objects.
    const std::size_t emitted = rig.told.size();
    const auto quietRow = rig.row(quiet);
    const long mapped = rig.list().mappedCount();
    hs().sendText(bob, talk, "later");
    ASSERT_TRUE(rig.until([&] { return rig.row(talk)->lastMessage->text == "later"; }));
    EXPECT_EQ(rig.row(quiet), quietRow);
    EXPECT_GT(rig.told.size(), emitted);
    EXPECT_LE(rig.list().mappedCount() - mapped, 3) << "only the touched row is rebuilt per sync";
    // The first step compares with the last list told before the message, which exists because
    // rows have already been read from it.
    for (std::size_t i = emitted; i < rig.told.size(); ++i)
        EXPECT_NE(rig.told[i], rig.told[i - 1]) << "every emitted list differs from the one before";
    (void)hello;
}

TEST_F(ChatListLive, AForumShowsAsOneRowWithItsTopics) {
    const HomeserverLogin bot = hs().loginWithJwt(QStringLiteral("telegrambot"));
    LiveRig rig(hs(), Homeserver::uniqueLocalpart("forum"));
    // A random seven-digit number keeps the portal ids apart from those that earlier runs left on
    // the same server. The upper bound is exclusive.
    const QString channel = QString::number(QRandomGenerator::global()->bounded(1000000, 9999999));
    // Builds the bridge state that marks a room's place in the forum by its portal id. With
    // channel 1234567, the space has "channel:1234567:-1", the general topic "channel:1234567" and
    // the News topic "channel:1234567:7".
    auto bridgeState = [&](const QString& portal) {
        return json{{"type", "m.bridge"},
                    {"state_key", "telegram"},
                    {"content", {{"protocol", {{"id", "telegram"}}}, {"channel", {{"id", portal.toStdString()}}}}}};
    };
    const json spaceBody = {{"name", "Forum"},
                            {"invite", {rig.me.userId.toStdString()}},
                            {"creation_content", {{"type", "m.space"}}},
                            {"initial_state", {bridgeState("channel:" + channel + ":-1")}}};
    const QString space = hs().createRoom(bot, spaceBody);
    const json generalBody = {{"name", "General"},
                              {"invite", {rig.me.userId.toStdString()}},
                              {"initial_state", {bridgeState("channel:" + channel)}}};
    const QString general = hs().createRoom(bot, generalBody);
    const json newsBody = {{"name", "News"},
                           {"invite", {rig.me.userId.toStdString()}},
                           {"initial_state", {bridgeState("channel:" + channel + ":7")}}};
    const QString news = hs().createRoom(bot, newsBody);
    for (const auto& id : {space, general, news}) hs().join(rig.me, id);
    hs().sendText(bot, general, "first");
    hs().sendText(bot, news, "breaking");
    // The forum row gathers its topics: one unread message in each makes 2, and the later of the
    // two becomes its last message.
    ASSERT_TRUE(rig.until([&] {
        auto f = rig.row(space);
        return f && f->lastMessage && f->lastMessage->text == "breaking" && f->unreadCount == 2;
    }));
    const auto forum = rig.row(space);
    EXPECT_TRUE(forum->isForum);
    EXPECT_EQ(forum->title, "Forum");
    EXPECT_EQ(forum->lastMessage->topic, "News");
    EXPECT_FALSE(forum->lastMessage->inGeneralTopic);
    EXPECT_EQ(forum->memberCount, 2) << "the general topic's members";
    // The chat id is the channel number behind "-100", so channel 1234567 gives "-1001234567".
    EXPECT_EQ(forum->telegramChatId, "-100" + channel);
    int spaceRows = 0;
    // Each match adds 1, so a space listed twice would give 2.
    for (const auto& r : rig.told.back()) spaceRows += r->id == space;
    EXPECT_EQ(spaceRows, 1);
    // The topics keep rows of their own in the list, tied to the space by forumId.
    ASSERT_TRUE(rig.row(news));
    EXPECT_EQ(rig.row(news)->forumId, space);
    EXPECT_EQ(rig.row(news)->forumTitle, "Forum");
    EXPECT_TRUE(rig.row(general)->isGeneralTopic);
}

TEST_F(ChatListLive, TheSavedMessagesChatIsFoundOrCreatedOnce) {
    LiveRig rig(hs(), Homeserver::uniqueLocalpart("saver"));
    // Two callers at once share one find-or-create.
    auto first = rig.service->chatList().openSavedMessages();
    // The second call starts before the first has been waited for, so both are under way together.
    auto second = rig.service->chatList().openSavedMessages();
    const QString a = wait(std::move(first));
    const QString b = wait(std::move(second));
    EXPECT_FALSE(a.isEmpty());
    EXPECT_EQ(a, b);
    const json data = hs().call("GET", "/_matrix/client/v3/user/" + Homeserver::segment(rig.me.userId) +
                                           "/account_data/com.vantor.saved_messages",
                                std::nullopt, rig.me.accessToken);
    // If the account data has no room id, the default is an empty string, which cannot equal the
    // id already checked to be non-empty.
    EXPECT_EQ(QString::fromStdString(data.value("room_id", std::string())), a);
    EXPECT_EQ(wait(rig.service->chatList().openSavedMessages()), a) << "found, not created again";
    EXPECT_EQ(rig.list().savedId(), a);
    ASSERT_TRUE(rig.until([&] { return rig.row(a) != nullptr; }));
    EXPECT_TRUE(rig.row(a)->isSaved);
    EXPECT_FALSE(rig.row(a)->avatarUrl);
    const json joined = hs().call("GET", "/_matrix/client/v3/joined_rooms", std::nullopt, rig.me.accessToken);
    // The user is new and joins nothing else, so a second room created by the paired calls would
    // show up in this count.
    EXPECT_EQ(joined["joined_rooms"].size(), 1u);
}

TEST_F(ChatListLive, ADirectChatStartsFromAUserName) {
    const QString bobName = Homeserver::uniqueLocalpart("dm");
    const HomeserverLogin bob = hs().loginWithJwt(bobName);
    hs().call("PUT", "/_matrix/client/v3/profile/" + Homeserver::segment(bob.userId) + "/displayname",
              json{{"displayname", "Bobby"}}, bob.accessToken);
    LiveRig rig(hs(), Homeserver::uniqueLocalpart("starter"));

    // The padded, upper-case name has to be trimmed and lowercased before it matches Bob's
    // account.
    const QString room = wait(rig.service->chatList().startDirectChat("  " + bobName.toUpper() + " "));
    ASSERT_FALSE(room.isEmpty());
    const json direct = hs().call("GET", "/_matrix/client/v3/user/" + Homeserver::segment(rig.me.userId) + "/account_data/m.direct",
                                  std::nullopt, rig.me.accessToken);
    ASSERT_TRUE(direct.contains(bob.userId.toStdString()));
    // The direct-chat account data maps each user id to a list of rooms, and the new room is
    // expected at its end.
    EXPECT_EQ(direct[bob.userId.toStdString()].back(), room.toStdString());
    hs().join(bob, room);
    ASSERT_TRUE(rig.until([&] { auto r = rig.row(room); return r && r->title == "Bobby"; }));
    EXPECT_TRUE(rig.row(room)->isDirect);
    EXPECT_EQ(rig.row(room)->partnerId, bob.userId);
    // This time the full user id is given instead of the typed name, and it leads to the same
    // room.
    EXPECT_EQ(wait(rig.service->chatList().startDirectChat(bob.userId)), room) << "the existing chat is reused";

    try {
        // The name is generated but never signed in, so the server has no account for it.
        wait(rig.service->chatList().startDirectChat(Homeserver::uniqueLocalpart("nobody")));
        ADD_FAILURE() << "an unknown user starts no chat";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::userNotFound);
    }

    EXPECT_TRUE(wait(rig.service->chatList().searchPeople("   ")).empty());
    // The rig's own name was made from "starter", so the search could match the searcher, who must
    // be left out of the results.
    for (const auto& p : wait(rig.service->chatList().searchPeople("starter"))) EXPECT_NE(p.mxid, rig.me.userId);
}

} // namespace
