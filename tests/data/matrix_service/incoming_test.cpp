// The incoming-message pass on scripted sync answers: what reaches the
// notification centre's feed, once each, and what stays quiet.

#include "service_fixture.h"

#include "data/matrix/incoming.h"

namespace tolm::test {
namespace {

using nlohmann::json;

const QString kRoom = QStringLiteral("!chat:hs.test");
const QString kMuted = QStringLiteral("!muted:hs.test");
const QString kInvited = QStringLiteral("!invited:hs.test");
const QString kBob = QStringLiteral("@bob:hs.test");

json pushRules() {
    return {{"global",
             {{"underride",
               {{{"rule_id", ".m.rule.message"}, {"default", true}, {"enabled", true},
                 {"conditions", {{{"kind", "event_match"}, {"key", "type"}, {"pattern", "m.room.message"}}}},
                 {"actions", {"notify"}}}}}}}};
}

json withRules(json answer) {
    answer["account_data"] = {{"events", {{{"type", "m.push_rules"}, {"content", pushRules()}}}}};
    return answer;
}

json counted(json rooms, const QString& roomId, int count) {
    rooms["join"][roomId.toStdString()]["unread_notifications"] = {{"notification_count", count}};
    return rooms;
}

json mentioning(json event, const QString& userId) {
    event["content"]["m.mentions"] = {{"user_ids", {userId.toStdString()}}};
    return event;
}

class IncomingTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        core().parts.incoming->watch();
        sub = service->incoming().incomingMessages().listen([this](const IncomingMessage& m) { told.push_back(m); });
        login();
    }

    std::vector<QString> toldIds() const {
        std::vector<QString> out;
        for (const auto& m : told) out.push_back(m.eventId);
        return out;
    }

    std::vector<IncomingMessage> told;
    Subscription sub;
};

TEST_F(IncomingTest, TheFirstAnswerIsQuietAndLaterMessagesOfOthersAreToldOnce) {
    const json members = json::array({memberEvent(kMe), memberEvent(kBob)});
    // The first answer after signing in: everything looks new, nothing is told.
    sync(withRules(syncAnswer(counted(joinedRoom(kRoom, members, json::array({message(QStringLiteral("$old"), kBob, "old")})), kRoom, 1))));
    EXPECT_TRUE(told.empty());

    sync(withRules(syncAnswer(counted(joinedRoom(kRoom, json::array(),
                                                 json::array({message(QStringLiteral("$new"), kBob, "hello *there*", 2000),
                                                              message(QStringLiteral("$mine"), kMe, "mine", 2001)})),
                                      kRoom, 1))));
    ASSERT_EQ(toldIds(), std::vector<QString>{QStringLiteral("$new")});
    const IncomingMessage& m = told[0];
    EXPECT_EQ(m.chatId, kRoom);
    EXPECT_EQ(m.senderId, kBob);
    EXPECT_EQ(m.kind, MessageKind::text);
    EXPECT_EQ(m.text, QStringLiteral("hello *there*"));
    EXPECT_TRUE(m.expectsPush);
    EXPECT_EQ(m.time, QDateTime::fromMSecsSinceEpoch(2000));
    EXPECT_EQ(m.network, ChatNetwork::vantor);

    // The same event again (a repeated answer) is not told twice.
    sync(withRules(syncAnswer(counted(joinedRoom(kRoom, json::array(), json::array({message(QStringLiteral("$new"), kBob, "hello", 2000)})),
                                      kRoom, 1))));
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(IncomingTest, MutedChatsStayQuietUnlessTheUserIsMentioned) {
    const json members = json::array({memberEvent(kMe), memberEvent(kBob)});
    json first = rooms({joinedRoom(kRoom, members), joinedRoom(kMuted, members)});
    // Muted until far ahead.
    first["join"][kMuted.toStdString()]["account_data"] = {
        {"events", {{{"type", "com.vantor.mute"}, {"content", {{"until", 4'000'000'000'000LL}}}}}}};
    sync(withRules(syncAnswer(first)));
    ASSERT_TRUE(told.empty());

    json next = rooms({joinedRoom(kMuted, json::array(),
                                  json::array({message(QStringLiteral("$quiet"), kBob, "psst", 3000),
                                               mentioning(message(QStringLiteral("$called"), kBob, "hey me", 3001), kMe)})),
                       joinedRoom(kRoom, json::array(), json::array({message(QStringLiteral("$loud"), kBob, "hi", 3002)}))});
    next = counted(counted(next, kMuted, 2), kRoom, 1);
    sync(withRules(syncAnswer(next)));
    // In the order they were said, not the order of their rooms.
    EXPECT_EQ(toldIds(), (std::vector<QString>{QStringLiteral("$called"), QStringLiteral("$loud")}));
}

TEST_F(IncomingTest, AJoinAfterAnInvitationTellsTheNewestThreeMessagesOfTheWait) {
    const json members = json::array({memberEvent(kMe), memberEvent(kBob)});
    sync(withRules(syncAnswer(joinedRoom(kRoom, members))));
    json timeline = json::array();
    json invite = stateEvent(QStringLiteral("m.room.member"), kMe, {{"membership", "invite"}}, kBob);
    invite["origin_server_ts"] = 4000;
    timeline.push_back(invite);
    for (int i = 1; i <= 5; ++i)
        timeline.push_back(message(QStringLiteral("$wait%1").arg(i), kBob, "while invited", 4000 + i));
    json join = memberEvent(kMe);
    join["origin_server_ts"] = 4100;
    join["unsigned"] = {{"prev_content", {{"membership", "invite"}}}};
    timeline.push_back(join);
    timeline.push_back(message(QStringLiteral("$after"), kBob, "welcome", 4200));
    // The server counts only what came after the join, and notifies of that.
    sync(withRules(syncAnswer(counted(joinedRoom(kInvited, json::array({memberEvent(kBob)}), timeline), kInvited, 1))));
    EXPECT_EQ(toldIds(), (std::vector<QString>{QStringLiteral("$wait3"), QStringLiteral("$wait4"),
                                               QStringLiteral("$wait5"), QStringLiteral("$after")}));
    ASSERT_EQ(told.size(), 4u);
    EXPECT_FALSE(told[0].expectsPush) << "the server pushed nothing for these";
    EXPECT_TRUE(told[3].expectsPush);
}

TEST_F(IncomingTest, AnAnswerTheAppMadeItselfTellsNothing) {
    const json members = json::array({memberEvent(kMe), memberEvent(kBob)});
    sync(withRules(syncAnswer(joinedRoom(kRoom, members))));
    applyRooms(counted(joinedRoom(kRoom, json::array(), json::array({message(QStringLiteral("$made"), kBob, "x", 5000)})),
                       kRoom, 1));
    EXPECT_TRUE(told.empty());
}

} // namespace
} // namespace tolm::test
