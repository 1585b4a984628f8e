// The group operations against a scripted server: what a new group is made
// with, and deleting a bridged chat whose server already forgot it.

#include "service_fixture.h"

#include "data/own_levels.h"

namespace tolm::test::groups_cases {
namespace {

using nlohmann::json;

const QString kRoom = QStringLiteral("!group:hs.test");
const QString kCreate = QStringLiteral("/_matrix/client/v3/createRoom");

// Starts and logs in only. Each test applies the room it needs, and one relies on no room being
// known.
class GroupsTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
    }
    ChatService& contract() { return *service; }
};

TEST_F(GroupsTest, ANewGroupHasTheTrimmedNameTheInviteesAndTheGroupLevels) {
    // The server's answer supplies the id that createGroup() must return.
    http->onJson("POST", kCreate, {{"room_id", kRoom.toStdString()}});
    // The room is known before the creation answers, as after a quick sync.
    applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe)}))}));
    // The spaces and the line break around the name must be gone from the request, while the
    // invitees stay in the order given.
    const QString id = wait(contract().groups().createGroup(QStringLiteral("  Friends \n"),
                                                            {QStringLiteral("@a:hs.test"), QStringLiteral("@b:hs.test")},
                                                            std::nullopt));
    EXPECT_EQ(id, kRoom);
    const auto sent = http->requestsTo("POST", kCreate);
    ASSERT_EQ(sent.size(), 1u);
    const json body = json::parse(sent[0].body.toStdString());
    EXPECT_EQ(body["preset"], "private_chat");
    EXPECT_EQ(body["name"], "Friends");
    EXPECT_EQ(body["invite"], json::array({"@a:hs.test", "@b:hs.test"}));
    // Compared with the shared newGroupLevels(), so a change to those levels needs no change here.
    EXPECT_EQ(body["power_level_content_override"], newGroupLevels());
    EXPECT_FALSE(body["power_level_content_override"].contains("users")) << "the server puts the creator at 100";
    EXPECT_FALSE(body.contains("initial_state")) << "no picture, no initial state";
    // The contains() check has to come first: body is const, and operator[] with a missing key is
    // undefined on a const json object.
    EXPECT_FALSE(body.contains("initial_state") && body["initial_state"].dump().find("m.room.encryption") != std::string::npos);
}

TEST_F(GroupsTest, AnUnreadablePictureFailsBeforeAnythingIsMade) {
    try {
        // Nothing here creates none.png, so reading it fails. The picture has to be read before
        // the upload and before the room is made; otherwise a failure would leave a group behind
        // that the caller never hears of.
        wait(contract().groups().createGroup(QStringLiteral("X"), {}, OutgoingFile{dir.file(QStringLiteral("none.png"))}));
        FAIL() << "a picture that cannot be read";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::unknown);
        // The error kind is the general one, so the message is the only thing that tells the user
        // what went wrong.
        EXPECT_TRUE(e.message() && !e.message()->isEmpty()) << "the file system's message";
    }
    EXPECT_TRUE(http->requestsTo("POST", kCreate).empty());
    EXPECT_TRUE(http->requestsTo("POST", QStringLiteral("/_matrix/media/*")).empty());
}

TEST_F(GroupsTest, DeletingABridgedChatTheServerForgotSucceedsWithoutALocalDeletion) {
    applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe)}))}));
    // The refusal is paired with a joined_rooms answer that lists no rooms, so both replies agree
    // that the account is out of this chat. The deletion then counts as done and does not throw.
    http->onJson("PUT", QStringLiteral("/_matrix/client/v3/rooms/*"),
                 {{"errcode", "M_FORBIDDEN"}, {"error", "You are not in room"}}, 403);
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/joined_rooms"), {{"joined_rooms", json::array()}});
    wait(contract().groups().deleteTelegramChat(kRoom, true));
    const auto sends = http->requestsTo("PUT", QStringLiteral("/_matrix/client/v3/rooms/*"));
    ASSERT_EQ(sends.size(), 1u);
    // The request to delete goes out as a room event, and the second argument of
    // deleteTelegramChat() becomes its delete_for_everyone value.
    EXPECT_TRUE(sends[0].url.path().contains(QStringLiteral("/send/com.beeper.delete_chat/")));
    EXPECT_EQ(json::parse(sends[0].body.toStdString()), (json{{"delete_for_everyone", true}}));
    EXPECT_TRUE(http->requestsTo("POST", QStringLiteral("/_matrix/client/v3/rooms/*")).empty())
        << "no leave: the chat was already gone";
}

TEST_F(GroupsTest, DeletingABridgedChatAsksTheBridgeThenLeaves) {
    applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe)}))}));
    // Here the server accepts the event, so the call goes on to leave the room, which the first
    // POST must show. Later POSTs are not looked at.
    http->onJson("PUT", QStringLiteral("/_matrix/client/v3/rooms/*"), {{"event_id", "$x"}});
    http->onJson("POST", QStringLiteral("/_matrix/client/v3/rooms/*"), json::object());
    wait(contract().groups().deleteTelegramChat(kRoom, false));
    EXPECT_EQ(json::parse(http->requestsTo("PUT", QStringLiteral("/_matrix/client/v3/rooms/*"))[0].body.toStdString()),
              (json{{"delete_for_everyone", false}}));
    const auto posts = http->requestsTo("POST", QStringLiteral("/_matrix/client/v3/rooms/*"));
    ASSERT_FALSE(posts.empty());
    EXPECT_TRUE(posts[0].url.path().endsWith(QStringLiteral("/leave")));
}

TEST_F(GroupsTest, ALeaveThatFailsFailsAndAFailedForgetDoesNot) {
    applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe)}))}));
    // One-time answers are used in the order they were queued: the leave gets the empty object,
    // the forget that follows gets the 500. The call must still return normally, because the room
    // has been left by then.
    http->onceJson("POST", QStringLiteral("/_matrix/client/v3/rooms/*"), json::object());
    http->onceJson("POST", QStringLiteral("/_matrix/client/v3/rooms/*"), {{"errcode", "M_UNKNOWN"}, {"error", "down"}}, 500);
    wait(contract().groups().leaveChat(kRoom));
    // From here each POST to a room is refused, so the leave itself fails and the caller has to
    // hear of it.
    http->onJson("POST", QStringLiteral("/_matrix/client/v3/rooms/*"), {{"errcode", "M_BAD_JSON"}, {"error", "bad"}}, 400);
    EXPECT_THROW(wait(contract().groups().leaveChat(kRoom)), ChatException);
}

TEST_F(GroupsTest, AnUnknownChatIsRefused) {
    // The calls are stored as functions so that each one starts inside the try block below. An
    // exception is then caught whether it comes from starting the task or from waiting for it.
    for (const auto& call : std::vector<std::function<QCoro::Task<void>()>>{
             [&] { return contract().groups().renameChat(QStringLiteral("!no:hs.test"), QStringLiteral("x")); },
             [&] { return contract().groups().addMember(QStringLiteral("!no:hs.test"), QStringLiteral("@a:hs.test")); },
             [&] { return contract().groups().removeMember(QStringLiteral("!no:hs.test"), QStringLiteral("@a:hs.test")); },
             [&] { return contract().groups().setChatAvatar(QStringLiteral("!no:hs.test"), std::nullopt); },
         }) {
        try {
            auto task = call();
            wait(std::move(task));
            // ADD_FAILURE() lets the loop go on to the remaining calls, where FAIL() would return
            // from the test.
            ADD_FAILURE() << "an unknown chat";
        } catch (const ChatException& e) {
            EXPECT_EQ(e.error(), ChatError::unknown);
        }
    }
    EXPECT_TRUE(http->requests.empty() || http->requestsTo("PUT", QStringLiteral("/_matrix/client/v3/rooms/*")).empty());
}

} // namespace
} // namespace tolm::test::groups_cases
