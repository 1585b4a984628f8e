// The incoming-message pass on scripted sync answers: what reaches the
// notification centre's feed, once each, and what stays quiet.

#include "service_fixture.h"

#include "data/matrix/chat_list.h"
#include "data/matrix/incoming.h"

namespace tolm::test::incoming_cases {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The ids carry no meaning of their own: a room is muted, or joined after an invitation, through
// what a test's answers say about it.
const QString kRoom = QStringLiteral("!chat:hs.test");
const QString kMuted = QStringLiteral("!muted:hs.test");
const QString kInvited = QStringLiteral("!invited:hs.test");
const QString kBob = QStringLiteral("@bob:hs.test");

// One default rule that notifies for every m.room.message. The nested braces are nlohmann
// initialisers: a list of pairs that start with a string becomes an object, and one more pair of
// braces around it an array. So "underride" holds an array of one rule, and "actions" the array
// ["notify"].
json pushRules() {
    return {{"global",
             {{"underride",
               {{{"rule_id", ".m.rule.message"}, {"default", true}, {"enabled", true},
                 {"conditions", {{{"kind", "event_match"}, {"key", "type"}, {"pattern", "m.room.message"}}}},
                 {"actions", {"notify"}}}}}}}};
}

// Sets the top-level account_data as a whole, so anything an answer already had there is lost. A
// room's own account data lies under rooms.join and stays. The answer is taken by value, so the
// caller's copy keeps its state.
json withRules(json answer) {
    answer["account_data"] = {{"events", {{{"type", "m.push_rules"}, {"content", pushRules()}}}}};
    return answer;
}

// The count is set, not added to, and the rest of the room's entry stays as it is. That lets calls
// be nested, one per room. Indexing creates a missing entry, so a mistyped room id would quietly
// add a joined room instead of failing.
json counted(json rooms, const QString& roomId, int count) {
    rooms["join"][roomId.toStdString()]["unread_notifications"] = {{"notification_count", count}};
    return rooms;
}

// The mention lives in the content alone; the body keeps its words. Any earlier m.mentions of the
// event is replaced.
json mentioning(json event, const QString& userId) {
    event["content"]["m.mentions"] = {{"user_ids", {userId.toStdString()}}};
    return event;
}

class IncomingTest : public ServiceFixture {
protected:
    // The order matters: the pass watches and the listener is in place before login(), so nothing
    // told from the first answer on can slip by unseen.
    void SetUp() override {
        start();
        parts().incoming.watch();
        sub = service->incoming().incomingMessages().listen([this](const IncomingMessage& m) { told.push_back(m); });
        login();
    }

    // Keeps the order of telling and any duplicates, so comparing with a full list catches a wrong
    // order and a second telling as well as a missing message.
    std::vector<QString> toldIds() const {
        std::vector<QString> out;
        for (const auto& m : told) out.push_back(m.eventId);
        return out;
    }

    // Grows over the whole test unless the test clears it, so a check after a later answer still
    // sees what earlier ones told.
    std::vector<IncomingMessage> told;
    // The listener writes into told through this. Members are destroyed in reverse order, so the
    // subscription goes before the vector, and both go before the fixture base with its service.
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
    // Has to stop the test on failure, since told[0] below would otherwise read from an empty
    // vector. The user's own $mine, in the same answer and a millisecond later, must be missing
    // here.
    ASSERT_EQ(toldIds(), std::vector<QString>{QStringLiteral("$new")});
    const IncomingMessage& m = told[0];
    EXPECT_EQ(m.chatId, kRoom);
    EXPECT_EQ(m.senderId, kBob);
    EXPECT_EQ(m.kind, MessageKind::text);
    // The asterisks must come through as they were sent: the feed hands on the plain body, not a
    // formatted reading of it.
    EXPECT_EQ(m.text, QStringLiteral("hello *there*"));
    EXPECT_TRUE(m.expectsPush);
    EXPECT_EQ(m.time, QDateTime::fromMSecsSinceEpoch(2000));
    EXPECT_EQ(m.network, ChatNetwork::vantor);

    // The same event again (a repeated answer) is not told twice.
    sync(withRules(syncAnswer(counted(joinedRoom(kRoom, json::array(), json::array({message(QStringLiteral("$new"), kBob, "hello", 2000)})),
                                      kRoom, 1))));
    // The repeat has the same event id but a shorter body, so the id and not the text has to mark
    // it as known. The size of 1 is the telling from the answer before.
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

    // Joined rooms are keys of a JSON object, which nlohmann keeps sorted: "!chat" comes before
    // "!muted". Walking the rooms in that order would give $loud (3002) before $called (3001), so
    // the expected list holds only if the messages of all rooms are sorted by time.
    json next = rooms({joinedRoom(kMuted, json::array(),
                                  json::array({message(QStringLiteral("$quiet"), kBob, "psst", 3000),
                                               mentioning(message(QStringLiteral("$called"), kBob, "hey me", 3001), kMe)})),
                       joinedRoom(kRoom, json::array(), json::array({message(QStringLiteral("$loud"), kBob, "hi", 3002)}))});
    // The muted room gets a count of 2, covering $quiet as well. A zero count would silence the
    // message by itself and the test would no longer show that the mute does.
    next = counted(counted(next, kMuted, 2), kRoom, 1);
    sync(withRules(syncAnswer(next)));
    // In the order they were said, not the order of their rooms.
    EXPECT_EQ(toldIds(), (std::vector<QString>{QStringLiteral("$called"), QStringLiteral("$loud")}));
}

TEST_F(IncomingTest, AJoinAfterAnInvitationTellsTheNewestThreeMessagesOfTheWait) {
    const json members = json::array({memberEvent(kMe), memberEvent(kBob)});
    // Uses up the quiet first answer with another room, so kInvited first appears in an answer
    // whose messages may be told.
    sync(withRules(syncAnswer(joinedRoom(kRoom, members))));
    json timeline = json::array();
    json invite = stateEvent(QStringLiteral("m.room.member"), kMe, {{"membership", "invite"}}, kBob);
    invite["origin_server_ts"] = 4000;
    timeline.push_back(invite);
    // The wait's messages are stamped 4001 to 4005, between the invitation at 4000 and the join at
    // 4100.
    for (int i = 1; i <= 5; ++i)
        timeline.push_back(message(QStringLiteral("$wait%1").arg(i), kBob, "while invited", 4000 + i));
    json join = memberEvent(kMe);
    join["origin_server_ts"] = 4100;
    // The state before the join was an invitation; this is how a join event shows that it accepted
    // one.
    join["unsigned"] = {{"prev_content", {{"membership", "invite"}}}};
    timeline.push_back(join);
    timeline.push_back(message(QStringLiteral("$after"), kBob, "welcome", 4200));
    // The server counts only what came after the join, and notifies of that.
    sync(withRules(syncAnswer(counted(joinedRoom(kInvited, json::array({memberEvent(kBob)}), timeline), kInvited, 1))));
    // Of $wait1 to $wait5 the newest three are told, oldest of them first. $after comes later than
    // the join and does not use up one of the three.
    EXPECT_EQ(toldIds(), (std::vector<QString>{QStringLiteral("$wait3"), QStringLiteral("$wait4"),
                                               QStringLiteral("$wait5"), QStringLiteral("$after")}));
    // The EXPECT above lets the test run on after a mismatch, so the size is asserted before
    // told[0] and told[3] are read.
    ASSERT_EQ(told.size(), 4u);
    EXPECT_FALSE(told[0].expectsPush) << "the server pushed nothing for these";
    EXPECT_TRUE(told[3].expectsPush);
}

TEST_F(IncomingTest, AnAnswerTheAppMadeItselfTellsNothing) {
    const json members = json::array({memberEvent(kMe), memberEvent(kBob)});
    sync(withRules(syncAnswer(joinedRoom(kRoom, members))));
    // The room has all that gets a message told elsewhere: a new event of another user and a count
    // of 1. It only takes another way in, through applyRooms instead of a sync answer, and that
    // alone must keep it quiet.
    applyRooms(counted(joinedRoom(kRoom, json::array(), json::array({message(QStringLiteral("$made"), kBob, "x", 5000)})),
                       kRoom, 1));
    EXPECT_TRUE(told.empty());
}


// The chat list's unread count of a room joined after an invitation: the
// messages of the wait count although the server counts none of them, and
// the count goes once the user acts in the room.
TEST_F(IncomingTest, AJoinAfterAnInvitationKeepsTheWaitsMessagesUnreadUntilTheUserActs) {
    const json members = json::array({memberEvent(kMe), memberEvent(kBob)});
    sync(withRules(syncAnswer(joinedRoom(kRoom, members))));
    json timeline = json::array();
    json invite = stateEvent(QStringLiteral("m.room.member"), kMe, {{"membership", "invite"}}, kBob);
    invite["origin_server_ts"] = 4000;
    timeline.push_back(invite);
    for (int i = 1; i <= 4; ++i)
        timeline.push_back(message(QStringLiteral("$wait%1").arg(i), kBob, "while invited", 4000 + i));
    json join = memberEvent(kMe);
    join["origin_server_ts"] = 4100;
    join["unsigned"] = {{"prev_content", {{"membership", "invite"}}}};
    timeline.push_back(join);
    timeline.push_back(message(QStringLiteral("$after"), kBob, "welcome", 4200));
    sync(withRules(syncAnswer(counted(joinedRoom(kInvited, json::array({memberEvent(kBob)}), timeline), kInvited, 1))));

    auto& incoming = parts().incoming;
    auto& list = parts().chatList;
    // The pointer is read only until the next sync; the end of the test asks for the record again
    // instead of keeping this one.
    const auto* jc = incoming.joinCountOf(kInvited);
    ASSERT_TRUE(jc);
    // The join at 4100 divides the messages: $wait1 to $wait4 (4001 to 4004) go before it, $after
    // (4200) goes after it.
    EXPECT_EQ(jc->before.size(), 4u);
    EXPECT_EQ(jc->after.size(), 1u);
    // Empty for this first invitation. In the rejoin test below, where a leave stands before the
    // invitation, the field holds its time.
    EXPECT_FALSE(jc->inviteTs);
    // The correction is what gets added to the server's own count: 4 of the wait plus the 1 the
    // server reports make the 5 shown in the list.
    EXPECT_EQ(incoming.joinCountCorrection(*room(kInvited)), 4);
    EXPECT_EQ(list.unreadCount(*room(kInvited)), 5) << "four of the wait and the one the server counts";

    // One more that the server counts too: no double count.
    told.clear();
    // The server's count rises from 1 to 2 and the correction stays at 4, so the list shows 6.
    // Adding $more on the app's side as well would give 7.
    sync(withRules(syncAnswer(counted(joinedRoom(kInvited, json::array(),
                                                 json::array({message(QStringLiteral("$more"), kBob, "still there?", 4300)})),
                                      kInvited, 2))));
    EXPECT_EQ(toldIds(), std::vector<QString>{QStringLiteral("$more")});
    EXPECT_EQ(list.unreadCount(*room(kInvited)), 6);

    // One of the wait is deleted: one fewer.
    json redaction = {{"type", "m.room.redaction"}, {"event_id", "$del"}, {"sender", kBob.toStdString()},
                      {"origin_server_ts", 4400}, {"redacts", "$wait2"}, {"content", {{"redacts", "$wait2"}}}};
    // The server's count stays at 2, as it never covered $wait2. The drop has to come from the
    // correction, which goes from 4 to 3: 2 + 3 = 5.
    sync(withRules(syncAnswer(counted(joinedRoom(kInvited, json::array(), json::array({redaction})), kInvited, 2))));
    EXPECT_EQ(list.unreadCount(*room(kInvited)), 5);

    // The user answers: everything counts as read, and the count is dropped.
    json answer = message(QStringLiteral("$mine"), kMe, "hi all", 4500);
    // A server count of 0 is not enough for the list to show 0: the three messages left of the
    // wait would still be added. The user's own message has to end the correction too.
    sync(withRules(syncAnswer(counted(joinedRoom(kInvited, json::array(), json::array({answer})), kInvited, 0))));
    EXPECT_EQ(list.unreadCount(*room(kInvited)), 0);
    EXPECT_FALSE(incoming.joinCountOf(kInvited)) << "nothing left unread and the user acted";
}

TEST_F(IncomingTest, LeavingAJoinedRoomForgetsItsCount) {
    const json members = json::array({memberEvent(kMe), memberEvent(kBob)});
    sync(withRules(syncAnswer(joinedRoom(kRoom, members))));
    json invite = stateEvent(QStringLiteral("m.room.member"), kMe, {{"membership", "invite"}}, kBob);
    // This join has no prev_content, so the invitation has to be found as an event in the same
    // timeline.
    json join = memberEvent(kMe);
    join["origin_server_ts"] = 4100;
    sync(withRules(syncAnswer(counted(joinedRoom(kInvited, json::array({memberEvent(kBob)}),
                                                 json::array({invite, message(QStringLiteral("$w"), kBob, "x", 4001), join})),
                                      kInvited, 0))));
    // Makes the last check mean something: the record exists, even with a server count of 0,
    // before the leave can remove it.
    ASSERT_TRUE(parts().incoming.joinCountOf(kInvited));
    // A left room comes under rooms.leave, no longer under rooms.join, so forgetting the count
    // depends on that section being handled too.
    json left = syncAnswer();
    left["rooms"]["leave"][kInvited.toStdString()] = {
        {"timeline", {{"events", json::array({memberEvent(kMe, QStringLiteral("leave"))})}}}};
    sync(withRules(left));
    EXPECT_FALSE(parts().incoming.joinCountOf(kInvited));
}

TEST_F(IncomingTest, ARejoinAfterAnInvitationReplacesTheInvitationTheServerCounted) {
    const json members = json::array({memberEvent(kMe), memberEvent(kBob)});
    sync(withRules(syncAnswer(joinedRoom(kRoom, members))));
    // The user was in the room before: leave at 3000, invitation at 4000, join at 4100. Here the
    // server's count of 2 stands for the invitation and $after, not for $wait.
    json left = memberEvent(kMe, QStringLiteral("leave"));
    left["origin_server_ts"] = 3000;
    json invite = stateEvent(QStringLiteral("m.room.member"), kMe, {{"membership", "invite"}}, kBob);
    invite["origin_server_ts"] = 4000;
    json join = memberEvent(kMe);
    join["origin_server_ts"] = 4100;
    // The server counts the invitation and the message after the join.
    sync(withRules(syncAnswer(counted(
        joinedRoom(kInvited, json::array({memberEvent(kBob)}),
                   json::array({left, invite, message(QStringLiteral("$wait"), kBob, "x", 4001), join,
                                message(QStringLiteral("$after"), kBob, "y", 4200)})),
        kInvited, 2))));
    const auto* jc = parts().incoming.joinCountOf(kInvited);
    ASSERT_TRUE(jc);
    EXPECT_EQ(jc->inviteTs, std::optional<qint64>(4000));
    // The two parts cancel out: plus 1 for $wait, which the server left out, minus 1 for the
    // invitation it counted. The list shows 2 + 0 = 2, now standing for $wait and $after.
    EXPECT_EQ(parts().incoming.joinCountCorrection(*room(kInvited)), 0);
    EXPECT_EQ(parts().chatList.unreadCount(*room(kInvited)), 2) << "the message of the wait instead of the invitation";
}

// A join whose invitation lies before a limited answer: the history is read
// back to find the wait; a server that fails that read leaves the answer's
// own messages.
TEST_F(IncomingTest, AJoinBeyondALimitedAnswerReadsTheWaitBack) {
    const json members = json::array({memberEvent(kMe), memberEvent(kBob)});
    sync(withRules(syncAnswer(joinedRoom(kRoom, members))));
    const struct {
        const char* what;
        QString room;
        bool serverAnswers;
        // The expected ids in order. When the read works, the wait is $early1 to $early5 (4001 to
        // 4005) and $late (4050), so the newest three are $early4, $early5 and $late, and all six
        // stay unread.
        std::vector<QString> told;
        std::size_t waiting;  // messages of the wait kept unread
    } cases[] = {
        {"read back", QStringLiteral("!back:hs.test"), true,
         {QStringLiteral("$early4"), QStringLiteral("$early5"), QStringLiteral("$late")}, 6},
        {"the read fails", QStringLiteral("!broken:hs.test"), false, {QStringLiteral("$late2")}, 1},
    };
    int round = 0;
    for (const auto& c : cases) {
        told.clear();
        // Gives "$late" in the first round and "$late2" in the second, matching the table. Both
        // rounds share one service, which would take a reused event id for a message already told.
        const QString late = ++round == 1 ? QStringLiteral("$late") : QStringLiteral("$late%1").arg(round);
        // The id has to be encoded as it is in the request's path: "!back:hs.test" becomes
        // "%21back%3Ahs.test".
        const QString messagesPath =
            QStringLiteral("/_matrix/client/v3/rooms/%1/messages").arg(QString::fromUtf8(QUrl::toPercentEncoding(c.room)));
        json invite = stateEvent(QStringLiteral("m.room.member"), kMe, {{"membership", "invite"}}, kBob);
        invite["origin_server_ts"] = 4000;
        json older = json::array();  // newest first, as the server answers backwards
        for (int i = 5; i >= 1; --i)
            older.push_back(message(QStringLiteral("$early%1").arg(i), kBob, "while invited", 4000 + i));
        // The invitation is the oldest event of the page, so it goes last; finding it marks where
        // the wait begins.
        older.push_back(invite);
        // Scripted before the sync, which may start the read at once. The good page has no "end"
        // token, which in Matrix means there is no older history to ask for.
        if (c.serverAnswers)
            http->onceJson("GET", messagesPath, {{"chunk", older}, {"start", "p1"}});
        else
            http->onceJson("GET", messagesPath, {{"errcode", "M_UNKNOWN"}, {"error", "down"}}, 500);

        json join = memberEvent(kMe);
        join["origin_server_ts"] = 4100;
        join["unsigned"] = {{"prev_content", {{"membership", "invite"}}}};
        json room = joinedRoom(c.room, json::array({memberEvent(kBob)}),
                               json::array({message(late, kBob, "just before", 4050), join}));
        // A limited timeline says that events were left out before it, and prev_batch is the token
        // from which to read them backwards.
        room["join"][c.room.toStdString()]["timeline"]["limited"] = true;
        room["join"][c.room.toStdString()]["timeline"]["prev_batch"] = "p1";
        sync(withRules(syncAnswer(counted(room, c.room, 0))));
        // For the failing server fake time passes: it is retried, and the read has a time limit.
        const auto reached = [&] { return told.size() >= c.told.size(); };
        ASSERT_TRUE(settle());
        // Moves the fake clock in half-second steps, up to 500 seconds in all, and stops once the
        // expected messages are there. When the server answers, the loop does not run.
        for (int i = 0; i < 1000 && !c.serverAnswers && !reached(); ++i) {
            clock->advance(500ms);
            ASSERT_TRUE(settle());
        }
        ASSERT_TRUE(reached()) << c.what;
        // Reaching the expected number is only a lower bound. Letting the remaining work finish
        // first gives a surplus message the chance to show up in the comparison below.
        EXPECT_TRUE(runUntilIdle());
        EXPECT_EQ(toldIds(), c.told) << c.what << ": the newest three of the wait";
        // The room's count in this answer is 0, so no push goes with any of these messages,
        // whether the read worked or not.
        for (const auto& m : told) EXPECT_FALSE(m.expectsPush) << c.what;
        EXPECT_GE(http->requestsTo("GET", messagesPath).size(), 1u) << c.what;
        const auto* jc = parts().incoming.joinCountOf(c.room);
        if (c.serverAnswers) {
            ASSERT_TRUE(jc) << c.what;
            EXPECT_EQ(jc->before.size(), c.waiting) << c.what;
        }
    }
}

// After a restart the counts are gone; the stored history of a room with
// new messages is looked through once to find them again.
TEST_F(IncomingTest, AfterARestartTheStoredHistoryGivesTheCountBack) {
    const json members = json::array({memberEvent(kMe), memberEvent(kBob)});
    sync(withRules(syncAnswer(joinedRoom(kRoom, members))));
    json invite = stateEvent(QStringLiteral("m.room.member"), kMe, {{"membership", "invite"}}, kBob);
    invite["origin_server_ts"] = 4000;
    json join = memberEvent(kMe);
    join["origin_server_ts"] = 4100;
    join["unsigned"] = {{"prev_content", {{"membership", "invite"}}}};
    sync(withRules(syncAnswer(counted(
        joinedRoom(kInvited, json::array({memberEvent(kBob)}),
                   json::array({invite, message(QStringLiteral("$w1"), kBob, "a", 4001),
                                message(QStringLiteral("$w2"), kBob, "b", 4002), join})),
        kInvited, 0))));
    ASSERT_TRUE(parts().incoming.joinCountOf(kInvited));

    restart();
    // The watch set up in SetUp belonged to the parts from before the restart. It is started
    // again, and parts() is asked anew.
    parts().incoming.watch();
    auto& incoming = parts().incoming;
    ASSERT_TRUE(settle());
    ASSERT_TRUE(room(kInvited) != nullptr);
    // Must come before the next check, because asking for the correction is what starts the look
    // through the stored history. That first call cannot wait for it and gives 0; after settle()
    // the same call gives 2, for $w1 and $w2.
    EXPECT_FALSE(incoming.joinCountOf(kInvited));
    EXPECT_EQ(incoming.joinCountCorrection(*room(kInvited)), 0) << "the look starts";
    ASSERT_TRUE(settle());
    ASSERT_TRUE(incoming.joinCountOf(kInvited) != nullptr);
    EXPECT_EQ(incoming.joinCountCorrection(*room(kInvited)), 2);
}

// The row built before the look through the stored history ended shows the
// count it gives back once it ends.
TEST_F(IncomingTest, AfterARestartTheChatsRowShowsTheCountTheStoredHistoryGivesBack) {
    const json members = json::array({memberEvent(kMe), memberEvent(kBob)});
    sync(withRules(syncAnswer(joinedRoom(kRoom, members))));
    json invite = stateEvent(QStringLiteral("m.room.member"), kMe, {{"membership", "invite"}}, kBob);
    invite["origin_server_ts"] = 4000;
    json join = memberEvent(kMe);
    join["origin_server_ts"] = 4100;
    join["unsigned"] = {{"prev_content", {{"membership", "invite"}}}};
    // The server's count of 1 covers $w3, sent after the join at 4100. $w1 and $w2 lie before it
    // and are left to the app.
    sync(withRules(syncAnswer(counted(
        joinedRoom(kInvited, json::array({memberEvent(kBob)}),
                   json::array({invite, message(QStringLiteral("$w1"), kBob, "a", 4001),
                                message(QStringLiteral("$w2"), kBob, "b", 4002), join,
                                message(QStringLiteral("$w3"), kBob, "c", 4200)})),
        kInvited, 1))));

    restart();
    parts().incoming.watch();
    // The list as the screen follows it.
    const auto feed = parts().chatList.watchChats();
    ASSERT_TRUE(settle());
    // A chat without a row gives nullopt, so a missing row cannot pass for one with 0 unread.
    const auto unreadOf = [this](const QString& id) -> std::optional<std::int64_t> {
        for (const auto& row : *parts().chatList.chats())
            if (row->id == id) return row->unreadCount;
        return std::nullopt;
    };
    EXPECT_EQ(unreadOf(kInvited), std::optional<std::int64_t>(1)) << "the server's count while the look starts";
    // Nothing in the test asks for the correction here. The row has to be rebuilt by itself when
    // the look ends, going from 1 to 1 + 2 = 3.
    ASSERT_TRUE(settle());
    ASSERT_TRUE(parts().incoming.joinCountOf(kInvited) != nullptr);
    EXPECT_EQ(unreadOf(kInvited), std::optional<std::int64_t>(3)) << "the two of the wait and the server's one";
    EXPECT_EQ(unreadOf(kRoom), std::optional<std::int64_t>(0));
}

// One answer per case after a quiet first one: which single new event of
// which room reaches the feed.
struct PassCase {
    const char* what;
    QString room;
    // Its event_id is also the id expected in the feed when told is true.
    json event;
    int count;  // the room's notification count in that answer
    bool told;
};

// Replaces the content as a whole, so the msgtype and body that message() put in are gone; the id,
// sender and time stay.
json typed(json event, const char* type, json content) {
    event["type"] = type;
    event["content"] = std::move(content);
    return event;
}

TEST_F(IncomingTest, EachRuleOfThePassDecidesWhatIsTold) {
    const QString kTimedOut = QStringLiteral("!ended:hs.test");
    const QString kSilent = QStringLiteral("!silent:hs.test");
    const QString kPortal = QStringLiteral("!portal:hs.test");
    const QString kBot = QStringLiteral("@telegrambot:hs.test");
    const json members = json::array({memberEvent(kMe), memberEvent(kBob)});
    json portalState = members;
    json create = stateEvent(QStringLiteral("m.room.create"), {}, {{"room_version", "10"}}, kBot);
    // The portal's creation time divides old from new: a bridged message at 4000 is history from
    // before the room, one at 6000 is news.
    create["origin_server_ts"] = 5000;
    portalState.push_back(create);
    portalState.push_back(stateEvent(QStringLiteral("m.bridge"), QStringLiteral("telegram"),
                                     {{"protocol", {{"id", "telegram"}}},
                                      {"channel", {{"id", "chat:7"}, {"fi.mau.receiver", "42"}}}},
                                     kBot));
    json first = rooms({joinedRoom(kRoom, members, json::array({message(QStringLiteral("$before"), kBob, "old", 900)})),
                        joinedRoom(kMuted, members), joinedRoom(kTimedOut, members), joinedRoom(kSilent, members),
                        joinedRoom(kPortal, portalState)});
    first = counted(first, kRoom, 1);
    first["join"][kMuted.toStdString()]["account_data"] = {
        {"events", {{{"type", "com.vantor.mute"}, {"content", {{"until", 4'000'000'000'000LL}}}}}}};
    // A mute that is already over: it ended at 1000 and the test's message is from 3000. The entry
    // is still there, so its time has to be looked at, not just its presence.
    first["join"][kTimedOut.toStdString()]["account_data"] = {
        {"events", {{{"type", "com.vantor.mute"}, {"content", {{"until", 1000}}}}}}};
    json answer = syncAnswer(first);
    // Built by hand because withRules() would put in the plain set without the rule for kSilent.
    // The loop below copies this same account data into each later answer, so the rule stays in
    // force.
    json rules = pushRules();
    rules["global"]["room"] = {{{"rule_id", kSilent.toStdString()}, {"default", false}, {"enabled", true},
                               {"actions", json::array({"dont_notify"})}}};
    answer["account_data"] = {{"events", {{{"type", "m.push_rules"}, {"content", rules}}}}};
    sync(answer);
    ASSERT_TRUE(told.empty()) << "the first answer after signing in is old news";
    // Both the portal and its own ghost are asserted, as the next lines dereference them. The
    // puppet's id is taken from the service, so the test does not depend on how it is put
    // together.
    const auto portal = core().bridgeRoom(*client->room(kPortal));
    ASSERT_TRUE(portal && portal->ownGhost());
    const QString puppet = *portal->ownGhost();
    const QString ghost = QStringLiteral("@telegram_77:hs.test");

    json edit = message(QStringLiteral("$edit"), kBob, "* fixed", 3000);
    edit["content"]["m.new_content"] = {{"msgtype", "m.text"}, {"body", "fixed"}};
    edit["content"]["m.relates_to"] = {{"rel_type", "m.replace"}, {"event_id", "$plain"}};
    json redacted = message(QStringLiteral("$gone"), kBob, "x", 3000);
    // Arrives already deleted: the content is empty and redacted_because is set, with no separate
    // redaction event.
    redacted["content"] = json::object();
    redacted["unsigned"] = {{"redacted_because", {{"type", "m.room.redaction"}, {"sender", kBob.toStdString()},
                                                  {"event_id", "$r"}, {"origin_server_ts", 3001},
                                                  {"content", json::object()}}}};
    json notice = message(QStringLiteral("$notice"), kBob, "a bot speaks", 3000);
    notice["content"]["msgtype"] = "m.notice";
    json serviceLine = message(QStringLiteral("$line"), ghost, "joined", 6000);
    // The line is from 6000, after the portal's creation, and from another's ghost, so this field
    // is the one thing that sets it apart from the $tg message that is told.
    serviceLine["content"]["com.vantor.tg_service"] = {{"kind", "joined"}};

    // The cases run in order against one service: the second needs $plain to be known from the
    // first, and the reaction and the edit point at it. Each case but the uncounted one has a
    // count of 1, so where nothing is told it is another rule that decides.
    const std::vector<PassCase> cases = {
        {"another's text", kRoom, message(QStringLiteral("$plain"), kBob, "hi", 3000), 1, true},
        {"the same text in a later answer", kRoom, message(QStringLiteral("$plain"), kBob, "hi", 3000), 1, false},
        {"the user's own text", kRoom, message(QStringLiteral("$own"), kMe, "mine", 3000), 1, false},
        {"a notice", kRoom, notice, 1, true},
        {"a reaction", kRoom,
         typed(message(QStringLiteral("$react"), kBob, "", 3000), "m.reaction",
               {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", "$plain"}, {"key", "+1"}}}}),
         1, false},
        {"an edit", kRoom, edit, 1, false},
        {"a deleted message", kRoom, redacted, 1, false},
        {"a room the server counts nothing in", kRoom, message(QStringLiteral("$uncounted"), kBob, "hi", 3000), 0, false},
        {"a chat muted for a while", kMuted, message(QStringLiteral("$hush"), kBob, "hi", 3000), 1, false},
        {"a muted chat naming the user", kMuted, mentioning(message(QStringLiteral("$named"), kBob, "hey", 3000), kMe), 1, true},
        {"a chat whose mute ended", kTimedOut, message(QStringLiteral("$ended"), kBob, "hi", 3000), 1, true},
        {"a chat whose push rule keeps it silent", kSilent, message(QStringLiteral("$rule"), kBob, "hi", 3000), 1, false},
        {"a portal, from a Telegram user", kPortal, message(QStringLiteral("$tg"), ghost, "hi", 6000), 1, true},
        {"a portal, by the user's own puppet", kPortal, message(QStringLiteral("$puppet"), puppet, "hi", 6000), 1, false},
        {"a portal, history the bridge brought over", kPortal, message(QStringLiteral("$past"), ghost, "hi", 4000), 1, false},
        {"a portal, a quiet service line", kPortal, serviceLine, 1, false},
    };
    for (const auto& c : cases) {
        // Empties the test's list only; the service still remembers which events it has told.
        told.clear();
        json next = syncAnswer(counted(joinedRoom(c.room, json::array(), json::array({c.event})), c.room, c.count));
        next["account_data"] = answer["account_data"];
        sync(next);
        const QString id = QString::fromStdString(c.event["event_id"].get<std::string>());
        if (c.told) {
            EXPECT_EQ(toldIds(), std::vector<QString>{id}) << c.what;
        } else {
            EXPECT_TRUE(told.empty()) << c.what;
        }
    }
}

} // namespace
} // namespace tolm::test::incoming_cases
