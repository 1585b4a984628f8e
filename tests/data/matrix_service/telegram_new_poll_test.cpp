// A new Telegram poll through the chat service: the request carries the
// portal room, the poll's members and the reply target; a chat that is no
// Telegram chat fails with telegramNoRoute and asks the bridge nothing; a
// bridge that gave up waiting for Telegram is a time-out.

#include "service_fixture.h"

#include "support/failure_of.h"

namespace tolm::test {
namespace tg_new_poll {

using nlohmann::json;

const QString kPortal = QStringLiteral("!tg:hs.test");
const QString kPlain = QStringLiteral("!own:hs.test");
const QString kBot = QStringLiteral("@telegrambot:hs.test");
// Matched exactly by the tests, both to script the bridge's answer and to find what was asked.
const QString kCreate = QStringLiteral("/api/telegram/v3/vantor/polls/create");

class TelegramNewPollTest : public ServiceFixture {
protected:
    void SetUp() override {
        chatHost = QUrl(QStringLiteral("https://chat.test"));
        start();
        login();
        // The portal's create and bridge events come from the bridge's bot, while the other room
        // has only the user's membership.
        applyRooms(rooms(
            {joinedRoom(kPortal, json::array({stateEvent(QStringLiteral("m.room.create"), {}, {{"room_version", "10"}}, kBot),
                                              stateEvent(QStringLiteral("m.bridge"), QStringLiteral("telegram"),
                                                         {{"protocol", {{"id", "telegram"}}}, {"channel", {{"id", "chat:7"}}}},
                                                         kBot),
                                              memberEvent(kMe)})),
             joinedRoom(kPlain, json::array({memberEvent(kMe)}))}));
    }
    // Built to need tidying: the question has spaces around it and the middle answer is blank. The
    // correct answer is index 2, Jupiter, counted with the blank one still in the list.
    static NewPoll quiz() {
        NewPoll poll;
        poll.question = QStringLiteral(" Largest planet? ");
        poll.answers = {QStringLiteral("Mars"), QStringLiteral(" "), QStringLiteral("Jupiter")};
        poll.quiz = true;
        poll.correct = 2;
        return poll;
    }
};

TEST_F(TelegramNewPollTest, ThePollGoesWithItsRoomAndTheReplyTarget) {
    // Stays in place for both requests, the one with a reply target and the one without.
    http->onJson("POST", kCreate, json::object());
    auto& bots = service->telegramBots();
    run(bots.telegramCreatePoll(kPortal, quiz(), QStringLiteral("$answered")));
    run(bots.telegramCreatePoll(kPortal, quiz(), std::nullopt));
    const auto asked = http->requestsTo("POST", kCreate);
    ASSERT_EQ(asked.size(), 2u);
    const json first = json::parse(asked[0].body.toStdString());
    EXPECT_EQ(first["room_id"], "!tg:hs.test");
    // The spaces are trimmed on the way out.
    EXPECT_EQ(first["question"], "Largest planet?");
    EXPECT_EQ(first["answers"], json::array({"Mars", "Jupiter"}));
    EXPECT_EQ(first["quiz"], true);
    // Dropping the blank answer moves Jupiter from index 2 to index 1, and the correct index has
    // to move with it, or it would point past the end of the two answers sent.
    EXPECT_EQ(first["correct"], 1);
    EXPECT_EQ(first["multiple"], false);
    EXPECT_EQ(first["reply_to"], "$answered");
    // Without a target the key is left out entirely and not sent as null or as an empty string.
    EXPECT_FALSE(json::parse(asked[1].body.toStdString()).contains("reply_to"));
}

TEST_F(TelegramNewPollTest, AChatThatIsNoTelegramChatAsksNothing) {
    // The poll is the same one that goes through for the portal, so the room is the only cause of
    // the failure.
    EXPECT_EQ(failureOf(service->telegramBots().telegramCreatePoll(kPlain, quiz(), std::nullopt)).error(),
              ChatError::telegramNoRoute);
    EXPECT_TRUE(http->requestsTo("POST", kCreate).empty());
}

TEST_F(TelegramNewPollTest, ABridgeThatWaitedTooLongForTelegramIsATimeOut) {
    // The status alone decides here, as the body is an empty object with no error code to read.
    http->onceJson("POST", kCreate, json::object(), 504);
    EXPECT_EQ(failureOf(service->telegramBots().telegramCreatePoll(kPortal, quiz(), std::nullopt)).error(),
              ChatError::botTimeout);
}

} // namespace tg_new_poll
} // namespace tolm::test
