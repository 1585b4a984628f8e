// An encrypted room on the real home server: the chat service knows it from
// the room's m.room.encryption state and refuses texts, replies, files and
// forwards into it, so the server's timeline never holds a plaintext
// message of ours; the plain room beside it takes the same forward.

#include "support/service_rig.h"

#include <QFile>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tolm::test::encrypted_room_live_cases {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class EncryptedRoomLive : public HomeserverTest {
protected:
    void SetUp() override {
        HomeserverTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ann = std::make_unique<ServiceRig>(hs());
        run(ann->make().session().init());
        ann->signIn(Homeserver::uniqueLocalpart(QStringLiteral("ann")));
        ann->client().setSyncSpacing(100ms);
        bob = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("bob")));
        annLogin = HomeserverLogin{ann->client().userId(), ann->accessToken(), {}};
    }
    void TearDown() override { ann.reset(); }

    // Bob's room with Ann joined; encrypted from its creation when asked.
    QString roomWithAnn(bool encrypted) {
        json body = {{"invite", {annLogin.userId.toStdString()}}, {"preset", "private_chat"}};
        if (encrypted)
            body["initial_state"] = json::array(
                {{{"type", "m.room.encryption"}, {"state_key", ""}, {"content", {{"algorithm", "m.megolm.v1.aes-sha2"}}}}});
        const QString id = hs().createRoom(bob, body);
        hs().join(annLogin, id);
        return id;
    }

    // The failure kind of an operation, none when it went through.
    std::optional<ChatError> failureOf(QCoro::Task<void> task) {
        try {
            ann->finish(std::move(task));
        } catch (const ChatException& e) {
            return e.error();
        }
        return std::nullopt;
    }

    // What the server holds of the room, as Bob reads it: the types of Ann's events.
    std::vector<std::string> annsEventTypes(const QString& roomId) {
        const auto page = hs().call("GET", QStringLiteral("/_matrix/client/v3/rooms/%1/messages").arg(Homeserver::segment(roomId)),
                                    std::nullopt, bob.accessToken,
                                    QUrlQuery{{QStringLiteral("dir"), QStringLiteral("b")}, {QStringLiteral("limit"), QStringLiteral("50")}});
        std::vector<std::string> types;
        for (const auto& e : page["chunk"])
            if (e.value("sender", "") == annLogin.userId.toStdString() && e.value("type", "") != "m.room.member")
                types.push_back(e.value("type", ""));
        return types;
    }

    std::unique_ptr<ServiceRig> ann;
    HomeserverLogin bob;
    HomeserverLogin annLogin;
};

TEST_F(EncryptedRoomLive, NothingOfTheUsersReachesAnEncryptedRoom) {
    // The list as the screens follow it.
    const auto chats = ann->service->chatList().watchChats();
    ChatRows shown;
    Subscription listening = chats->listen([&](const ChatRows& rows) { shown = rows; });
    const QString secret = roomWithAnn(true);
    const QString plain = roomWithAnn(false);
    const QString words = hs().sendText(bob, plain, QStringLiteral("worth passing on"));
    const QString theirs = hs().sendText(bob, secret, QStringLiteral("sent by a client that would encrypt"));
    ASSERT_TRUE(ann->until([&] {
        auto s = ann->client().room(secret);
        auto p = ann->client().room(plain);
        return s && p && s->membership() == mx::Membership::join && p->membership() == mx::Membership::join &&
               s->getState(QStringLiteral("m.room.encryption"));
    }, 50ms, 60000)) << "the rooms never came with their state";
    ASSERT_TRUE(ann->until([&] {
        for (const auto& row : shown)
            if (row && row->id == secret) return row->isEncrypted;
        return false;
    }, 50ms, 30000)) << "the chat's row never said it is encrypted";

    const QString path = ann->dir.file(QStringLiteral("note.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("secret words");
    }
    OutgoingFile file;
    file.path = path;
    file.name = QStringLiteral("note.txt");
    SendTextOptions reply;
    reply.replyToId = theirs;
    EXPECT_EQ(failureOf(ann->service->timeline().sendText(secret, QStringLiteral("hello"))), ChatError::encryptedChat);
    EXPECT_EQ(failureOf(ann->service->timeline().sendText(secret, QStringLiteral("an answer"), reply)),
              ChatError::encryptedChat);
    EXPECT_EQ(failureOf(ann->service->timeline().forwardMessage(plain, words, secret)), ChatError::encryptedChat);
    EXPECT_EQ(failureOf(ann->service->media().sendFile(secret, file, std::nullopt)), ChatError::encryptedChat);
    EXPECT_EQ(failureOf(ann->service->timeline().toggleReaction(secret, theirs, QStringLiteral("👍"))),
              ChatError::encryptedChat);

    // The same forward into the plain room arrives: the refusal was the room's.
    EXPECT_EQ(failureOf(ann->service->timeline().forwardMessage(plain, words, plain)), std::nullopt);
    ASSERT_TRUE(ann->until([&] { return !annsEventTypes(plain).empty(); }, 50ms, 30000));
    EXPECT_EQ(annsEventTypes(plain), (std::vector<std::string>{"m.room.message"}));
    EXPECT_TRUE(annsEventTypes(secret).empty()) << "the encrypted room holds an event of ours";
}

} // namespace
} // namespace tolm::test::encrypted_room_live_cases
