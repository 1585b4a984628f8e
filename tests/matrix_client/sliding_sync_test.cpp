// The sliding sync: its answers read into sync updates, its request bodies,
// the window that widens to every room, and the client's loop over it
// (resume from the stored position, fallback to /sync, a forgotten position).
#include "client_harness.h"
#include "qt_print.h"

#include "fixtures/server_push_rules.h"

#include "matrix_client/matrix_error.h"
#include "matrix_client/sliding_sync.h"
#include "matrix_client/sqlite.h"
#include "matrix_client/store.h"
#include "matrix_client/timeline.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tolm::mx::test {
namespace {

using Json = nlohmann::json;

const QString kSlidingPath = QString::fromLatin1(kSlidingSyncPath);
const QString kNotificationsPath = QStringLiteral("/_matrix/client/v3/notifications");

// The state key is the user's own id, which makes this the event that tells whether the user is in
// the room.
Json ownMember(const char* membership) {
    return stateEvent(QStringLiteral("m.room.member"), kMe, {{"membership", membership}});
}

// Builds a whole answer at position "p1". The keys of extra are copied over last, so a test can
// add lists or extensions and could also replace one of the two keys set here.
Json slidingRooms(Json rooms, Json extra = Json::object()) {
    Json j = {{"pos", "p1"}, {"rooms", std::move(rooms)}};
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
    return j;
}

// Goes through text so that the real parser is exercised. The JSON library refuses to dump invalid
// UTF-8, so the tests of broken strings write their text by hand and call readSlidingAnswer
// themselves.
SlidingAnswer read(const Json& answer) { return readSlidingAnswer(answer.dump(), kMe); }

// ---------------------------------------------------------------- answers

struct PlaceCase {
    const char* name;
    Json room;
    // A ban is expected as leave, since an update has three lists: joined, invited and left. A
    // timeline event is later than the required state, so a room with "join" in its state and
    // "leave" in its timeline counts as left.
    Membership expected;
};

TEST(SlidingAnswerTest, RoomsLandInTheMembershipTheirEventsTell) {
    const std::vector<PlaceCase> cases = {
        {"joined by its own member event", {{"required_state", {ownMember("join")}}}, Membership::join},
        {"no own member event: an update of a known room", {{"timeline", Json::array()}}, Membership::join},
        {"left in its timeline", {{"required_state", {ownMember("join")}}, {"timeline", {ownMember("leave")}}},
         Membership::leave},
        {"banned", {{"required_state", {ownMember("ban")}}}, Membership::leave},
        {"invited (stripped state)",
         {{"invite_state", {{{"type", "m.room.name"}, {"state_key", ""}, {"sender", "@b:hs.test"},
                             {"content", {{"name", "Hi"}}}}}}},
         Membership::invite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = read(slidingRooms({{"!r:hs.test", c.room}}));
        const auto& u = *answer.update;
        // Picks the list the room should be in. The sum of all three sizes below then shows that
        // it was not put into a second one as well.
        const auto& list = c.expected == Membership::join ? u.join : c.expected == Membership::invite ? u.invite : u.leave;
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].roomId, QStringLiteral("!r:hs.test"));
        EXPECT_EQ(u.join.size() + u.invite.size() + u.leave.size(), 1u);
        EXPECT_TRUE(u.sliding);
        EXPECT_EQ(u.nextBatch, QStringLiteral("p1"));
    }
}

TEST(SlidingAnswerTest, ARoomCarriesItsStateTimelineCountsAndSummary) {
    Json room = {{"initial", true},
                 {"required_state", {stateEvent(QStringLiteral("m.room.name"), {}, {{"name", "Team"}}), ownMember("join")}},
                 {"timeline", {message(QStringLiteral("$m1"), QStringLiteral("@b:hs.test"), QStringLiteral("hello"), 5)}},
                 {"limited", true},
                 {"prev_batch", "t1"},
                 {"notification_count", 3},
                 {"highlight_count", 1},
                 {"joined_count", 7},
                 {"invited_count", 2},
                 {"heroes", {{{"user_id", "@b:hs.test"}, {"displayname", "B"}}, {{"displayname", "no id"}}}}};
    // The count of the list is unrelated to how many rooms the answer carries: 42 rooms exist on
    // the server while one is sent.
    auto answer = read(slidingRooms({{"!r:hs.test", room}}, {{"lists", {{"all", {{"count", 42}, {"ops", Json::array()}}}}}}));
    ASSERT_EQ(answer.update->join.size(), 1u);
    const auto& r = answer.update->join[0];
    EXPECT_EQ(r.state.size(), 2u);
    ASSERT_EQ(r.timeline.size(), 1u);
    EXPECT_EQ(r.timeline[0]->eventId(), QStringLiteral("$m1"));
    EXPECT_TRUE(r.limited);
    EXPECT_EQ(r.prevBatch, QStringLiteral("t1"));
    EXPECT_EQ(r.notificationCount, 3);
    EXPECT_EQ(r.highlightCount, 1);
    ASSERT_TRUE(r.summary);
    EXPECT_EQ(r.summary->joinedMemberCount, 7);
    EXPECT_EQ(r.summary->invitedMemberCount, 2);
    // Two heroes are sent and the one without a user id is left out, without harm to the rest of
    // the summary.
    EXPECT_EQ(r.summary->heroes, std::vector<QString>{QStringLiteral("@b:hs.test")});
    EXPECT_EQ(answer.listCount, 42);
    // Rooms marked initial are collected beside the update, because the mark says something about
    // this answer and not about the room.
    EXPECT_EQ(answer.initialRooms, std::set<QString>{QStringLiteral("!r:hs.test")});
}

TEST(SlidingAnswerTest, ExtensionsBecomeAccountDataAndEphemeralEvents) {
    // The receipt is used for a joined room and for a left one below, to show that the same event
    // is kept in one and dropped in the other.
    Json receipt = {{"type", "m.receipt"}, {"content", {{"$m1", {{"m.read", {{"@b:hs.test", {{"ts", 9}}}}}}}}}};
    Json extensions = {
        {"account_data",
         {{"global", {{{"type", "m.direct"}, {"content", {{"@b:hs.test", {"!r:hs.test"}}}}}}},
          {"rooms",
           {{"!r:hs.test", {{{"type", "m.tag"}, {"content", {{"tags", Json::object()}}}}}},
            // a room of the window the answer has no other news of
            {"!quiet:hs.test", {{{"type", "m.fully_read"}, {"content", {{"event_id", "$x"}}}}}},
            {"!left:hs.test", {{{"type", "m.tag"}, {"content", Json::object()}}}}}}}},
        {"receipts", {{"rooms", {{"!r:hs.test", receipt}, {"!left:hs.test", receipt}}}}},
        {"typing", {{"rooms", {{"!r:hs.test", {{"content", {{"user_ids", {"@b:hs.test"}}}}}}}}}}};
    auto answer = read(slidingRooms({{"!r:hs.test", {{"required_state", {ownMember("join")}}}},
                                     {"!left:hs.test", {{"timeline", {ownMember("leave")}}}}},
                                    {{"extensions", extensions}}));
    const auto& u = *answer.update;
    ASSERT_EQ(u.accountData.size(), 1u);
    EXPECT_EQ(u.accountData[0]->type(), QStringLiteral("m.direct"));
    // The lookup goes through the joined rooms and gives null for any other id, hence the
    // assertion before the pointer is used.
    auto* r = u.joined(QStringLiteral("!r:hs.test"));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->accountData.size(), 1u);
    // Two ephemeral events, the receipt before the typing notice. The typing entry comes without a
    // type of its own, so the "m.typing" checked below is put in by the reader.
    ASSERT_EQ(r->ephemeral.size(), 2u);
    EXPECT_EQ(r->ephemeral[0]->type(), QStringLiteral("m.receipt"));
    EXPECT_EQ(r->ephemeral[1]->type(), QStringLiteral("m.typing"));
    // This room is absent from "rooms" and is known from its account data alone. It gets a joined
    // entry made for it, or its read marker would be lost.
    auto* quiet = u.joined(QStringLiteral("!quiet:hs.test"));
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->accountData.size(), 1u);
    ASSERT_EQ(u.leave.size(), 1u);
    EXPECT_EQ(u.leave[0].accountData.size(), 1u);
    // A left room keeps its account data, but the receipt sent for it is dropped.
    EXPECT_TRUE(u.leave[0].ephemeral.empty());
}

TEST(SlidingAnswerTest, BrokenAnswersFailWholeAndBrokenPartsAreSkipped) {
    struct Bad {
        const char* name;
        std::string text;
    };
    // Each of these texts leaves the answer without a usable position. There would be nothing to
    // ask from next, so the whole answer has to fail instead of being applied in part.
    const std::vector<Bad> bad = {
        {"not JSON", "{\"pos\": "},
        {"an array", "[]"},
        {"no pos", R"({"rooms": {}})"},
        {"an empty pos", R"({"pos": ""})"},
        {"a number for pos", R"({"pos": 5})"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        // Written out as try and catch because the kind of the error matters too, not just that
        // something was thrown. ADD_FAILURE records a failure without throwing, so it marks the
        // case in which no error came.
        try {
            readSlidingAnswer(c.text, kMe);
            ADD_FAILURE() << "no error";
        } catch (const MatrixException& e) {
            EXPECT_EQ(e.kind(), MatrixException::Kind::malformed);
        }
    }
    // Wrong shapes inside cost only themselves.
    Json rooms = {{"!ok:hs.test", {{"timeline", {message(QStringLiteral("$a"), kMe, QStringLiteral("a"), 1), 5, "x"}}}},
                  {"!str:hs.test", "not a room"},
                  {"!tl:hs.test", {{"timeline", "not a list"}}}};
    // The negative count is part of the same check: it is read as no count at all, which leaves
    // listCount empty below.
    auto answer = read(slidingRooms(rooms, {{"lists", {{"all", {{"count", -3}}}}}}));
    ASSERT_TRUE(answer.update->joined(QStringLiteral("!ok:hs.test")));
    // Three entries were sent, a message, the number 5 and a string. The message alone is kept.
    EXPECT_EQ(answer.update->joined(QStringLiteral("!ok:hs.test"))->timeline.size(), 1u);
    EXPECT_FALSE(answer.update->joined(QStringLiteral("!str:hs.test")));
    EXPECT_FALSE(answer.listCount);
}

TEST(SlidingAnswerTest, DeepNestingNeitherCrashesNorLosesTheRest) {
    // 200,000 brackets deep, so a reader that calls itself for each level would run out of stack.
    // The deep event stands before the good one, which shows that reading goes on behind it.
    std::string deep(200000, '[');
    deep += std::string(200000, ']');
    const std::string text = R"({"pos": "p", "rooms": {"!r:hs.test": {"timeline": [{"type": "m.room.message",
        "event_id": "$deep", "sender": "@b:hs.test", "origin_server_ts": 1, "content": {"x": )" + deep +
                             R"(}}, {"type": "m.room.message", "event_id": "$ok", "sender": "@b:hs.test",
        "origin_server_ts": 2, "content": {"body": "fine", "msgtype": "m.text"}}]}}})";
    auto answer = readSlidingAnswer(text, kMe);
    auto* r = answer.update->joined(QStringLiteral("!r:hs.test"));
    ASSERT_TRUE(r);
    // The size is left open: the deep event may be kept or skipped. What counts is that the last
    // event is the good one.
    ASSERT_FALSE(r->timeline.empty());
    EXPECT_EQ(r->timeline.back()->eventId(), QStringLiteral("$ok"));
}

// A bad string costs only the event or room it is in, as in a /sync answer:
// the server would send the same answer again and nothing else would move.
TEST(SlidingAnswerTest, OneBadStringCostsOnlyItsEventOrRoom) {
    // The start of an event, left open after the comma. Each case adds its own broken content and
    // the closing brace.
    const std::string ev = R"({"type":"m.room.message","event_id":"$bad","sender":"@x:hs.test","origin_server_ts":1,)";
    const std::string good = R"("!good:hs.test": {"timeline": [)"
        + message(QStringLiteral("$fine"), QStringLiteral("@b:hs.test"), QStringLiteral("fine"), 5).dump() + "]}";
    struct Case {
        const char* name;
        std::string room;
        // Tells how far the damage reaches. A bad string inside an event costs that event and the
        // room stays. A bad string in a field of the room itself, such as prev_batch, a hero or
        // its id, costs the room.
        bool badRoomKept;
    };
    const std::vector<Case> cases = {
        {"event with a lone surrogate", R"("!bad:hs.test": {"timeline": [)" + ev + R"("content":{"body":"\ud800"}}]})", true},
        {"event with invalid UTF-8", R"("!bad:hs.test": {"timeline": [)" + ev + "\"content\":{\"body\":\"\xff\xfe\"}}]}", true},
        {"state event with a lone surrogate",
         R"("!bad:hs.test": {"required_state": [{"type":"m.room.name","state_key":"","sender":"@x:hs.test","content":{"name":"\udc00"}}]})",
         true},
        {"prev_batch with a lone surrogate", R"("!bad:hs.test": {"prev_batch": "\ud800", "timeline": []})", false},
        {"a hero with invalid UTF-8", "\"!bad:hs.test\": {\"heroes\": [{\"user_id\": \"@\xc3\"}]}", false},
        {"room id with a lone surrogate", R"("!bad\ud800:hs.test": {})", false},
        {"room id with invalid UTF-8", "\"!bad\xff:hs.test\": {}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bad room stands before the good one, so a reader that gave up at the first bad
        // string would lose "!good" and fail the checks below.
        const std::string text = R"({"pos": "p2", "lists": {"all": {"count": 2}}, "rooms": {)" + c.room + ", " + good + "}}";
        SlidingAnswer answer;
        // The answer is declared outside the macro, since it is needed after the statement that
        // must not throw.
        ASSERT_NO_THROW(answer = readSlidingAnswer(text, kMe));
        EXPECT_EQ(answer.pos, QStringLiteral("p2"));
        EXPECT_EQ(answer.listCount, 2);
        const auto* fine = answer.update->joined(QStringLiteral("!good:hs.test"));
        ASSERT_TRUE(fine);
        ASSERT_EQ(fine->timeline.size(), 1u);
        EXPECT_EQ(fine->timeline[0]->eventId(), QStringLiteral("$fine"));
        const auto* bad = answer.update->joined(QStringLiteral("!bad:hs.test"));
        EXPECT_EQ(bad != nullptr, c.badRoomKept);
        if (bad) {
            // A kept room must not bring the broken event along under its id, neither emptied nor
            // repaired.
            for (const auto& e : bad->timeline) EXPECT_NE(e->eventId(), QStringLiteral("$bad"));
        }
    }
    // In the extensions too: the bad part is skipped, the rest applied.
    const std::string text = R"({"pos": "p3", "rooms": {)" + good + R"(}, "extensions": {
        "account_data": {"global": [{"type": "m.direct", "content": {"\ud800": []}}, {"type": "m.ok", "content": {}}]},
        "typing": {"rooms": {"!good:hs.test": {"content": {"user_ids": ["\udfff"]}}}},
        "receipts": {"rooms": {"!good:hs.test": {"type": "m.receipt", "content": {}}}}}})";
    const auto answer = readSlidingAnswer(text, kMe);
    // Two global events were sent. The one with the broken key in its content is skipped and
    // "m.ok" stays.
    ASSERT_EQ(answer.update->accountData.size(), 1u);
    EXPECT_EQ(answer.update->accountData[0]->type(), QStringLiteral("m.ok"));
    const auto* fine = answer.update->joined(QStringLiteral("!good:hs.test"));
    ASSERT_TRUE(fine);
    // The typing notice held a broken user id and is gone, while the receipt of the same room,
    // which comes after it in the text, is applied.
    ASSERT_EQ(fine->ephemeral.size(), 1u);
    EXPECT_EQ(fine->ephemeral[0]->type(), QStringLiteral("m.receipt"));
}

TEST(SlidingAnswerTest, IdsThatAreNoRoomIdsAreSkipped) {
    // The limit counts the whole id with its "!". So "!" followed by kMaxRoomIdBytes letters is
    // one byte too long, and the id tested after the loop, with one letter fewer, is just allowed.
    const std::vector<std::pair<const char*, std::string>> ids = {
        {"empty", ""},
        {"100,000 characters", "!" + std::string(100000, 'a') + ":hs.test"},
        {"one byte past the limit", "!" + std::string(kMaxRoomIdBytes, 'a')},
        {"no '!' first", "r:hs.test"},
        {"an alias", "#room:hs.test"},
    };
    for (const auto& [name, id] : ids) {
        SCOPED_TRACE(name);
        Json rooms = {{id, {{"timeline", {message(QStringLiteral("$x"), QStringLiteral("@b:hs.test"), QStringLiteral("x"), 1)}}}},
                      {"!ok:hs.test", {{"timeline", Json::array()}}}};
        // The bad id is named in the receipts as well as in "rooms", since an extension can bring
        // in a room of its own. Both ways have to refuse it, which the empty extensionOnly shows.
        Json receipt = {{"type", "m.receipt"}, {"content", Json::object()}};
        auto answer = read(slidingRooms(rooms, {{"extensions", {{"receipts", {{"rooms", {{id, receipt}}}}}}}}));
        ASSERT_EQ(answer.update->join.size(), 1u);
        EXPECT_EQ(answer.update->join[0].roomId, QStringLiteral("!ok:hs.test"));
        EXPECT_TRUE(answer.update->invite.empty());
        EXPECT_TRUE(answer.update->leave.empty());
        EXPECT_TRUE(answer.extensionOnly.empty());
    }
    // The longest id there may be is a room.
    const std::string longest = "!" + std::string(kMaxRoomIdBytes - 1, 'a');
    auto answer = read(slidingRooms({{longest, {{"timeline", Json::array()}}}}));
    ASSERT_EQ(answer.update->join.size(), 1u);
    EXPECT_EQ(answer.update->join[0].roomId.size(), qsizetype(kMaxRoomIdBytes));
}

TEST(SlidingAnswerTest, APositionTooLongForAnAddressIsMalformed) {
    // One character past the limit, and 8 MiB (8 << 20 = 8,388,608 characters). The position
    // travels in the query of the next request, so its length has to be bounded when it is read.
    for (const std::size_t length : {kMaxSyncPosition + 1, std::size_t(8) << 20}) {
        SCOPED_TRACE(length);
        const Json answer = {{"pos", std::string(length, 'p')}, {"rooms", Json::object()}};
        try {
            readSlidingAnswer(answer.dump(), kMe);
            ADD_FAILURE() << "no error";
        } catch (const MatrixException& e) {
            EXPECT_EQ(e.kind(), MatrixException::Kind::malformed);
        }
    }
    // Exactly the limit is still accepted. This answer has no "rooms" key either, so that key may
    // be left out.
    const Json longest = {{"pos", std::string(kMaxSyncPosition, 'p')}};
    EXPECT_EQ(readSlidingAnswer(longest.dump(), kMe).pos.size(), qsizetype(kMaxSyncPosition));
}

TEST(SlidingAnswerTest, RoomsOnlyTheExtensionsNameAreToldApart) {
    Json receipt = {{"type", "m.receipt"}, {"content", Json::object()}};
    Json extensions = {{"account_data", {{"rooms", {{"!a:hs.test", {{{"type", "m.tag"}, {"content", Json::object()}}}},
                                                    {"!empty:hs.test", Json::array()}}}}},
                       {"receipts", {{"rooms", {{"!r:hs.test", receipt}, {"!b:hs.test", receipt}}}}},
                       {"typing", {{"rooms", {{"!c:hs.test", {{"content", {{"user_ids", Json::array()}}}}}}}}}};
    auto answer = read(slidingRooms({{"!r:hs.test", {{"timeline", Json::array()}}}}, {{"extensions", extensions}}));
    // "!r" has a receipt too but is also in "rooms", so it is not in the set. "!empty" was named
    // with an empty list of events, which counts as no news and makes no room.
    EXPECT_EQ(answer.extensionOnly,
              (std::set<QString>{QStringLiteral("!a:hs.test"), QStringLiteral("!b:hs.test"), QStringLiteral("!c:hs.test")}));
    EXPECT_FALSE(answer.update->joined(QStringLiteral("!empty:hs.test")));
}

// ---------------------------------------------------------------- window and body

TEST(SlidingWindowTest, WidensFromAScreenfulUntilEveryRoomIsAskedFor) {
    struct Step {
        // No value stands for an answer that did not tell its count. The window then stays as it
        // is and is not complete, because nothing says how many rooms there are.
        std::optional<int> count;
        // The index of the last room to ask for next. Ranges include both ends, so a window over
        // all of 300 rooms ends at 299.
        int nextEnd;
        bool complete;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The window starts at 19, and the step of 100 doubles each time: with 1000 rooms it goes to
    // 119, then 319 (+200), 719 (+400), and 999 where +800 is cut at the last room. It is complete
    // once an answer to that full range arrives, one answer after the range was set. With fewer
    // rooms than a screenful the end stays at 19.
    const std::vector<Case> cases = {
        {"fewer rooms than a screenful", {{5, 19, true}}},
        {"no rooms", {{0, 19, true}}},
        {"exactly a screenful", {{20, 19, true}}},
        {"300 rooms: steps of 100, then 200", {{300, 119, false}, {300, 299, false}, {300, 299, true}}},
        {"1000 rooms", {{1000, 119, false}, {1000, 319, false}, {1000, 719, false}, {1000, 999, false}, {1000, 999, true}}},
        {"rooms arrive meanwhile", {{25, 24, false}, {230, 224, false}, {230, 229, false}, {230, 229, true}, {231, 230, false}}},
        {"an answer without a count", {{std::nullopt, 19, false}, {50, 49, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SlidingWindow w(20, 100);
        EXPECT_EQ(w.end(), 19);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            // The first argument is the end that was asked for, which may differ from the current
            // one in general. Here each answer belongs to the window as it stands.
            w.answered(w.end(), c.steps[i].count);
            EXPECT_EQ(w.end(), c.steps[i].nextEnd);
            EXPECT_EQ(w.complete(), c.steps[i].complete);
        }
    }
    SlidingWindow resumed(20, 100);
    // Takes a number of rooms, not an index: 250 rooms give an end of 249. A resumed window still
    // needs an answer before it is complete.
    resumed.resumeAt(250);
    EXPECT_EQ(resumed.end(), 249);
    resumed.answered(249, 250);
    EXPECT_TRUE(resumed.complete());
    // Goes back to the first screenful and forgets that the window was complete, as a new
    // connection needs.
    resumed.reset();
    EXPECT_EQ(resumed.end(), 19);
    EXPECT_FALSE(resumed.complete());
}

// A list whose count grows by one with each answer never completes: after
// a bounded number of widening steps the window is settled all the same.
TEST(SlidingWindowTest, AGrowingCountSettlesAfterABoundedNumberOfSteps) {
    SlidingWindow w(20, 100);
    int steps = 0;
    // Starts at 25, above the first screenful, and adds one room per answer, so the count is ahead
    // of the window each time.
    for (int count = 25; !w.settled(); ++count) {
        // Stops the test if the window does not settle, which would otherwise keep the loop
        // running for ever.
        ASSERT_LT(steps, 1000);
        w.answered(w.end(), count);
        ++steps;
    }
    // The bound is reached exactly, and the window is settled without being complete. Code that
    // waits for the end of widening has to look at settled, code that needs all rooms at complete.
    EXPECT_EQ(steps, SlidingWindow::kMaxWideningSteps);
    EXPECT_FALSE(w.complete());
    // Once every room is answered the next widening has its own steps.
    w.answered(w.end(), w.end() + 1);
    // A count of end + 1 is exactly what the range 0 to end covers, so this answer completes the
    // window.
    EXPECT_TRUE(w.complete());
    // Four rooms more than the window covers. It has to widen again and is not settled, although
    // the steps had been used up before it completed.
    w.answered(w.end(), w.end() + 5);
    EXPECT_FALSE(w.settled());
    w.reset();
    EXPECT_FALSE(w.settled());
}

TEST(SlidingRequestTest, AsksForTheWindowTheRowsStateAndTheExtensions) {
    SlidingRequest r;
    r.rangeEnd = 119;
    r.timelineLimit = 1;
    r.stateTypes = {QStringLiteral("m.room.name"), QStringLiteral("m.bridge")};
    const Json body = slidingRequestBody(r);
    EXPECT_EQ(body["conn_id"], kSlidingConnection);
    const Json& list = body["lists"][kSlidingListName];
    // One range, given as first and last index with both included: 0 to 119 is 120 rooms.
    EXPECT_EQ(list["ranges"], Json::parse("[[0, 119]]"));
    EXPECT_EQ(list["timeline_limit"], 1);
    const Json& state = list["required_state"];
    // The types that were asked for are paired with "*", any state key. The user's own member
    // event is in the list without being named in stateTypes, since it tells whether the user is
    // in the room.
    for (const char* pair : {R"(["m.room.name", "*"])", R"(["m.bridge", "*"])", R"(["m.room.member", "$ME"])"}) {
        SCOPED_TRACE(pair);
        EXPECT_NE(std::find(state.begin(), state.end(), Json::parse(pair)), state.end());
    }
    for (const char* ext : {"account_data", "receipts", "typing"}) EXPECT_EQ(body["extensions"][ext]["enabled"], true) << ext;
    // With no room to follow the key is left out altogether, not sent empty.
    EXPECT_FALSE(body.contains("room_subscriptions"));
    // More than the request allows: the body carries 1000, the cap, as checked below.
    r.timelineLimit = 5000;
    r.subscriptions = {QStringLiteral("!open:hs.test")};
    r.subscriptionTimelineLimit = 30;
    const Json followed = slidingRequestBody(r);
    EXPECT_EQ(followed["lists"][kSlidingListName]["timeline_limit"], 1000);
    EXPECT_EQ(followed["room_subscriptions"]["!open:hs.test"]["timeline_limit"], 30);
    // subscriptionStateTypes was not set, so a followed room asks for the same state as the list.
    EXPECT_EQ(followed["room_subscriptions"]["!open:hs.test"]["required_state"], state);
}

// ---------------------------------------------------------------- the client's loop

class SlidingLoopTest : public ::testing::Test {
protected:
    // Both sync requests are held from the start, so nothing is answered before a test decides on
    // it.
    SlidingLoopTest() { holdSyncs(); }
    // One entry of the server's notification list, for the room "!r" with the given number. A
    // highlight is the tweak without a value. The event is left empty, so it has no time that
    // could be compared with an own message.
    static Json notification(int room, bool read, bool highlight = false) {
        Json actions = {"notify"};
        if (highlight) actions.push_back({{"set_tweak", "highlight"}});
        return {{"room_id", QStringLiteral("!r%1:hs.test").arg(room).toStdString()}, {"read", read}, {"actions", actions},
                {"ts", 1}, {"event", Json::object()}};
    }
    // The handler looks at notifications and notificationsFail when it runs, not when it is set. A
    // test can therefore change the list while a request is held and decide what that request will
    // find. notificationReads grows in the handler too, so a held request is not counted yet.
    void holdSyncs() {
        h->http->on("GET", QStringLiteral("/_matrix/client/v3/notifications"), [this](const HttpRequest&) {
            ++notificationReads;
            if (notificationsFail) return FakeHttpClient::json({{"errcode", "M_UNKNOWN"}}, 500);
            return FakeHttpClient::json({{"notifications", notifications}});
        });
        h->http->unhold("GET", kSyncPath);
        h->http->hold("POST", kSlidingPath);
        h->http->hold("GET", kSyncPath);
    }

    // The listeners are set before init, so that the first statuses and updates are recorded too.
    // A test has to fill in widenSpacing before this call, because the options are read here once.
    void start() {
        h->client = std::make_unique<Client>(slidingOptions());
        subs.push_back(h->client->syncStatus().listen([this](const SyncStatusUpdate& s) { statuses.push_back(s.status); }));
        subs.push_back(h->client->syncs().listen([this](const SyncUpdatePtr& u) { updates.push_back(u); }));
        wait(h->client->init());
        wait(h->client->roomsLoaded());
    }
    // A second start over the same harness and so the same database. The listeners go before the
    // client, and the requests the old client left behind are dropped before the new one asks. The
    // recorded statuses and updates are not cleared and run on over the restart.
    void restart() {
        subs.clear();
        h->client.reset();
        h->http->abandon();
        start();
    }
    ClientOptions slidingOptions() {
        auto o = h->options();
        o.slidingSync = true;
        // A screenful of two rooms and a step of two keep the numbers small. With five rooms the
        // ranges end at 1, 3 and 4: 1 + 2 = 3, then 3 + 4 = 7, cut at the last room.
        o.slidingFirstPage = 2;
        o.slidingStep = 2;
        if (widenSpacing) o.slidingWidenSpacing = *widenSpacing;
        return o;
    }
    // Answers the held sliding request with response and waits for the loop to take it.
    HttpRequest answer(HttpResponse response) {
        // The loop is either asking (held) or asleep on the fake clock.
        auto held = [this] { return h->http->heldCount("POST", kSlidingPath) > 0; };
        h->settle();
        // Moves the fake clock by up to 3000 times 100 ms, five minutes in all, until a request is
        // held. That is enough for the pacing between requests and for the wait after an error.
        for (int i = 0; i < 3000 && !held(); ++i) {
            h->clock->advance(std::chrono::milliseconds(100));
            h->settle();
        }
        // The request is noted before it is answered, since the loop may send the next one at
        // once. What a test gets back is the question this response belongs to, so its "pos" is
        // the position of the answer before.
        const auto asked = h->http->requestsTo("POST", kSlidingPath).back();
        // The response is put in place before the release, because the released request takes
        // whatever handler is there at that moment.
        h->http->once("POST", kSlidingPath, [response](const HttpRequest&) { return response; });
        h->http->release("POST", kSlidingPath);
        // An answer being stored is waited for even when the next request
        // already left.
        EXPECT_TRUE(h->settle());
        return asked;
    }
    // Room n is joined and has one event "$e<n>" of another user, with the body "m<n>" and the
    // time n. Its notification_count is n as well. The client is not to use that number, so a
    // count equal to the room number in a failing test points here.
    static Json page(const char* pos, int count, std::vector<int> roomNumbers) {
        Json rooms = Json::object();
        for (int n : roomNumbers) {
            const QString id = QStringLiteral("!r%1:hs.test").arg(n);
            rooms[id.toStdString()] = {{"initial", true},
                                       {"required_state", {ownMember("join")}},
                                       {"timeline", {message(QStringLiteral("$e%1").arg(n), QStringLiteral("@b:hs.test"),
                                                             QStringLiteral("m%1").arg(n), n)}},
                                       {"notification_count", n}};
        }
        return {{"pos", pos}, {"lists", {{"all", {{"count", count}}}}}, {"rooms", rooms}};
    }
    // The counts are asked apart from the answers: waits until the asking
    // is answered and what it found is applied.
    void settleCounts() {
        EXPECT_TRUE(h->settle());
    }
    std::size_t notificationsAsked() const { return h->http->requestsTo("GET", kNotificationsPath).size(); }
    static Json rangeOf(const HttpRequest& r) { return Json::parse(r.body.toStdString())["lists"]["all"]["ranges"]; }
    // Fully decoded, so that a test compares the plain value and not its escaped form.
    static QString query(const HttpRequest& r, const char* key) {
        return QUrlQuery(r.url).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    }

    std::unique_ptr<ClientHarness> h = std::make_unique<ClientHarness>();
    std::vector<SyncStatus> statuses;
    std::vector<SyncUpdatePtr> updates;
    // Declared after the two vectors, the harness and its client, so it is destroyed before them.
    // The listeners write into those vectors and must be gone first.
    std::vector<Subscription> subs;
    Json notifications = Json::array();
    bool notificationsFail = false;
    // Readings the server has answered, failed ones included. A request that is still held is not
    // among them.
    int notificationReads = 0;
    std::optional<std::chrono::milliseconds> widenSpacing;
};

TEST_F(SlidingLoopTest, FirstScreenfulThenWiderUntilEveryRoomThenResumesAfterARestart) {
    // Room 4 has two unread, one of them a highlight, and room 1 has one that was read. So the
    // expected counts are 2 and 1 for room 4 and 0 for room 2, all different from the numbers page
    // puts into the answers.
    notifications = {notification(4, false, true), notification(4, false), notification(1, true)};
    start();
    h->login();
    auto first = answer(FakeHttpClient::json(page("p1", 5, {1, 2})));
    EXPECT_EQ(rangeOf(first), Json::parse("[[0, 1]]"));
    EXPECT_FALSE(QUrlQuery(first.url).hasQueryItem(QStringLiteral("pos")));
    // While rooms are still to come the server is asked not to wait, so that the window can widen
    // quickly.
    EXPECT_EQ(query(first, "timeout"), QStringLiteral("0"));
    EXPECT_EQ(h->client->rooms().size(), 2u);
    EXPECT_FALSE(h->client->allRoomsKnown());
    // The size of the server's list is known from the first answer, long before the rooms
    // themselves are: five against the two held.
    EXPECT_EQ(h->client->slidingRoomCount(), 5);
    // Three statuses must exist before the range begin() + 3 is formed.
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(std::vector<SyncStatus>(statuses.begin(), statuses.begin() + 3),
              (std::vector<SyncStatus>{SyncStatus::waitingForResponse, SyncStatus::processing, SyncStatus::finished}));

    auto second = answer(FakeHttpClient::json(page("p2", 5, {3, 4})));
    EXPECT_EQ(rangeOf(second), Json::parse("[[0, 3]]"));
    EXPECT_EQ(query(second, "pos"), QStringLiteral("p1"));
    EXPECT_EQ(query(second, "timeout"), QStringLiteral("0"));
    auto third = answer(FakeHttpClient::json(page("p3", 5, {5})));
    EXPECT_EQ(rangeOf(third), Json::parse("[[0, 4]]"));
    EXPECT_EQ(h->client->rooms().size(), 5u);
    EXPECT_TRUE(h->client->allRoomsKnown());
    // Counts from the server's notification list, read once for every room;
    // the answer's own counts are placeholders. They come after the rooms.
    auto room = h->client->room(QStringLiteral("!r4:hs.test"));
    ASSERT_TRUE(room);
    ASSERT_TRUE(h->settle());
    EXPECT_EQ(room->notificationCount(), 2);
    EXPECT_EQ(room->highlightCount(), 1);
    EXPECT_EQ(h->client->room(QStringLiteral("!r2:hs.test"))->notificationCount(), 0);
    // Three answers brought rooms, yet the list was read a single time.
    EXPECT_EQ(notificationReads, 1);
    // Every room known: long polls with the full timeline.
    auto poll = answer(FakeHttpClient::json({{"pos", "p4"}, {"lists", {{"all", {{"count", 5}}}}}}));
    EXPECT_EQ(query(poll, "pos"), QStringLiteral("p3"));
    // 30 seconds: with the window complete there is nothing to hurry for, and the server may hold
    // the request until there is news.
    EXPECT_EQ(query(poll, "timeout"), QStringLiteral("30000"));
    EXPECT_EQ(Json::parse(poll.body.toStdString())["lists"]["all"]["timeline_limit"], 1);
    // Besides the list, only the rows of the first screenful are followed.
    const Json polled = Json::parse(poll.body.toStdString());
    ASSERT_TRUE(polled.contains("room_subscriptions"));
    // Two is the size of the first screenful, slidingFirstPage. These rows are followed with 20
    // events each while the list goes on asking for one per room.
    EXPECT_EQ(polled["room_subscriptions"].size(), 2u);
    EXPECT_EQ(polled["room_subscriptions"]["!r1:hs.test"]["timeline_limit"], 20);
    EXPECT_EQ(polled["room_subscriptions"]["!r2:hs.test"]["timeline_limit"], 20);
    // An open chat is followed with the longer timeline from the next request on.
    auto timeline = wait(room->getTimeline());
    auto followed = answer(FakeHttpClient::json({{"pos", "p4b"}, {"lists", {{"all", {{"count", 5}}}}}}));
    const Json asked = Json::parse(followed.body.toStdString());
    ASSERT_TRUE(asked.contains("room_subscriptions"));
    // The open chat is added to the two rows in view. It gets 30 events instead of 20, which tells
    // the two kinds of followed rooms apart.
    EXPECT_EQ(asked["room_subscriptions"].size(), 3u);
    EXPECT_EQ(asked["room_subscriptions"]["!r4:hs.test"]["timeline_limit"], 30);
    // The timeline is given up before the restart below destroys the client it came from.
    timeline.reset();
    EXPECT_TRUE(h->http->requestsTo("GET", kSyncPath).empty());

    restart();
    EXPECT_EQ(h->client->rooms().size(), 5u);
    // The position of the last answer was stored together with the rooms, so the next client goes
    // on from it.
    EXPECT_EQ(h->client->prevBatch(), QStringLiteral("p4b"));
    auto resumed = answer(FakeHttpClient::json({{"pos", "p5"}, {"lists", {{"all", {{"count", 5}}}}}}));
    EXPECT_EQ(query(resumed, "pos"), QStringLiteral("p4b"));
    // The window resumes at the full range instead of widening again from the first screenful.
    EXPECT_EQ(rangeOf(resumed), Json::parse("[[0, 4]]"));
}

// Checks the overlap that makes widening quick: when an answer is told as finished, the request
// after it has already left. The price is that an answer can arrive for a session that is over,
// and the second half shows that it is thrown away.
TEST_F(SlidingLoopTest, WhileWideningTheNextRequestLeavesBeforeTheAnswerIsStoredAndALateOneIsDropped) {
    // Unpaced here: the fake clock stands still while the answer is stored.
    widenSpacing = std::chrono::milliseconds(0);
    start();
    h->login();
    // The requests already sent each time an answer reached memory.
    std::vector<std::size_t> sentAtFinish;
    // Counts the requests at the very moment an answer is finished. Looking after answer() has
    // returned would be too late, as the next request has left by then in either order.
    subs.push_back(h->client->syncStatus().listen([this, &sentAtFinish](const SyncStatusUpdate& s) {
        if (s.status == SyncStatus::finished) sentAtFinish.push_back(h->http->requestsTo("POST", kSlidingPath).size());
    }));
    answer(FakeHttpClient::json(page("p1", 7, {1, 2})));
    answer(FakeHttpClient::json(page("p2", 7, {3, 4})));
    // Two requests were out when the first answer was finished, three when the second was: each
    // time one more than the number of answers.
    EXPECT_EQ(sentAtFinish, (std::vector<std::size_t>{2, 3}));
    const auto asked = h->http->requestsTo("POST", kSlidingPath);
    EXPECT_EQ(query(asked[1], "pos"), QStringLiteral("p1"));
    EXPECT_EQ(query(asked[2], "pos"), QStringLiteral("p2"));
    // Seven rooms: the range ends at 1, then 3, and the next step of 4 would give 7, which is cut
    // to 6.
    EXPECT_EQ(rangeOf(asked[2]), Json::parse("[[0, 6]]"));
    EXPECT_EQ(h->client->rooms().size(), 4u);
    EXPECT_EQ(h->client->prevBatch(), QStringLiteral("p2"));

    // Signed out while the request ahead is out: its answer is not taken.
    wait(h->client->clearSession());
    // The old request gets a perfectly good answer with new rooms. If it has no effect, that is
    // because the session ended and not because the answer was bad.
    h->http->once("POST", kSlidingPath, [](const HttpRequest&) { return FakeHttpClient::json(page("p3", 7, {5, 6})); });
    h->http->release("POST", kSlidingPath);
    // Waits until the request is no longer held, so that the checks below do not pass just because
    // the answer was not delivered yet.
    h->http->waitForRequests([this] { return h->http->heldCount("POST", kSlidingPath) == 0; });
    // A loop that still took it would have stored it by now.
    ASSERT_TRUE(h->settle());
    EXPECT_FALSE(h->client->room(QStringLiteral("!r5:hs.test")));
    EXPECT_NE(h->client->prevBatch(), QStringLiteral("p3"));
}

// Of the seven entries two count, both for "!a": {2, 1}, since a highlight tweak with the value
// false is an ordinary notification. The read one is noted apart. The invite, the entry whose
// "read" is no boolean, the one without a room and the string add nothing. The numeric next_token
// is turned into text for the next request.
TEST(NotificationPageTest, CountsUnreadAndHighlightsByRoomAndSkipsInvites) {
    const Json page = Json::parse(R"({"next_token": 17, "notifications": [
        {"room_id": "!a", "read": false, "actions": ["notify", {"set_tweak": "highlight"}], "event": {"type": "m.room.message"}},
        {"room_id": "!a", "read": false, "actions": ["notify", {"set_tweak": "highlight", "value": false}], "event": {}},
        {"room_id": "!a", "read": true, "actions": ["notify"], "event": {}},
        {"room_id": "!b", "read": false, "actions": ["notify"],
         "event": {"type": "m.room.member", "state_key": "@me:hs.test", "content": {"membership": "invite"}}},
        {"room_id": "!c", "read": "no", "actions": []},
        {"read": false},
        "junk"
    ]})");
    const auto read = readNotificationPage(page);
    EXPECT_EQ(read.nextToken, QStringLiteral("17"));
    EXPECT_EQ(read.unread, (std::map<QString, UnreadCounts>{{QStringLiteral("!a"), {2, 1}}}));
    // Rooms with a notification that was already read are reported on their own, apart from the
    // unread counts.
    EXPECT_EQ(read.readSeen, std::set<QString>{QStringLiteral("!a")});
    // A list or page of the wrong shape gives an empty result and no exception.
    EXPECT_TRUE(readNotificationPage(Json::parse(R"({"notifications": 5})")).unread.empty());
    EXPECT_TRUE(readNotificationPage(Json::array()).nextToken.isEmpty());
}

TEST_F(SlidingLoopTest, UnreadCountsFollowNewMessagesAndOwnReceipts) {
    // This account gets no push rules, unlike the one in LocalCountTest. Here a message of someone
    // else costs one reading of the server's list.
    notifications = {notification(1, false), notification(2, true)};
    start();
    h->login();
    answer(FakeHttpClient::json(page("p1", 2, {1, 2})));
    auto r1 = h->client->room(QStringLiteral("!r1:hs.test"));
    auto r2 = h->client->room(QStringLiteral("!r2:hs.test"));
    ASSERT_TRUE(r1 && r2);
    settleCounts();
    EXPECT_EQ(r1->notificationCount(), 1);
    EXPECT_EQ(r2->notificationCount(), 0);

    struct Step {
        const char* name;
        Json notifications;
        // Makes the list answer with status 500 for this step.
        bool failing;
        Json room;
        int expected;
        // How many times the list is to be read in this step alone, taken as a difference from the
        // number before it.
        int reads;
    };
    const Json receipt = {{"type", "m.receipt"}, {"content", {{"$e2", {{"m.read", {{kMe.toStdString(), {{"ts", 5}}}}}}}}}};
    // The steps build on each other. The count of room 2 goes 1, then 0 by the own message without
    // asking, then 1 again, stays 1 when the list cannot be read, and ends at 0 when the server
    // says after the own receipt that all is read.
    const std::vector<Step> steps = {
        {"a message of someone else", {notification(2, false), notification(1, false), notification(2, true)}, false,
         {{"timeline", {message(QStringLiteral("$n1"), QStringLiteral("@b:hs.test"), QStringLiteral("hi"), 10)}}}, 1, 1},
        {"an own message reads the chat and asks nothing", Json::array(), false,
         {{"timeline", {message(QStringLiteral("$n2"), kMe, QStringLiteral("me"), 11)}}}, 0, 0},
        {"a message after it", Json::array({notification(2, false)}), false,
         {{"timeline", {message(QStringLiteral("$n2b"), QStringLiteral("@b:hs.test"), QStringLiteral("hi"), 11)}}}, 1, 1},
        {"the list cannot be read: the count stays", Json::array(), true,
         {{"timeline", {message(QStringLiteral("$n3"), QStringLiteral("@b:hs.test"), QStringLiteral("hi"), 12)}}}, 1, 1},
        {"an own receipt", {notification(2, true), notification(1, false)}, false, Json::object(), 0, 1},
    };
    int pos = 2;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        notifications = step.notifications;
        notificationsFail = step.failing;
        const int before = notificationReads;
        Json body = {{"pos", QStringLiteral("p%1").arg(pos++).toStdString()},
                     {"lists", {{"all", {{"count", 2}}}}},
                     {"rooms", {{"!r2:hs.test", step.room}}}};
        // The receipt goes into the extensions, where the server sends it, and not into the room.
        // The room's own entry is empty in this step.
        if (std::string(step.name) == "an own receipt") body["extensions"] = {{"receipts", {{"rooms", {{"!r2:hs.test", receipt}}}}}};
        answer(FakeHttpClient::json(body));
        settleCounts();
        EXPECT_EQ(r2->notificationCount(), step.expected);
        EXPECT_EQ(notificationReads - before, step.reads);
        // Room 1 keeps its count in every step, also where the list that was read does not name
        // it: a reading made for one room must not clear another.
        EXPECT_EQ(r1->notificationCount(), 1);
    }
}

TEST_F(SlidingLoopTest, AServerWithoutItIsSyncedThroughSync) {
    struct Case {
        const char* name;
        int status;
        Json body;
    };
    const std::vector<Case> cases = {
        {"404 unrecognized", 404, {{"errcode", "M_UNRECOGNIZED"}, {"error", "Unrecognized request"}}},
        {"404 of a proxy", 404, Json::object()},
        {"405 unrecognized", 405, {{"errcode", "M_UNRECOGNIZED"}, {"error", "Unrecognized request"}}},
    };
    // The constructor of the fixture runs once per test, not once per case. Each round therefore
    // makes a new harness and sets up the held requests again, after the listeners and the client
    // of the round before are gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        subs.clear();
        statuses.clear();
        if (h->client) h->client.reset();
        h = std::make_unique<ClientHarness>();
        holdSyncs();
        start();
        h->login();
        answer(FakeHttpClient::json(c.body, c.status));
        // The sign that the client has switched: it now asks through GET /sync without being told
        // to.
        h->http->waitForRequests([this] { return h->http->heldCount("GET", kSyncPath) > 0; });
        EXPECT_FALSE(h->client->isSlidingSync());
        // A server that does not know the request is no failure the user should see, so no error
        // may have been reported on the way.
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), SyncStatus::error), 0);
        // Remembers how many statuses there were, so that the "finished" looked for below must
        // come from the /sync answer.
        const auto before = statuses.size();
        h->http->once("GET", kSyncPath, [](const HttpRequest&) {
            return FakeHttpClient::json(syncAnswer(QStringLiteral("s1"), {{"!a:hs.test", {{"timeline", {{"events", Json::array()}}}}}}));
        });
        h->http->release("GET", kSyncPath);
        ASSERT_TRUE(h->settle());
        EXPECT_GT(std::count(statuses.begin() + long(before), statuses.end(), SyncStatus::finished), 0);
        EXPECT_TRUE(h->client->room(QStringLiteral("!a:hs.test")));
        // The position is now the one /sync gave.
        EXPECT_EQ(h->client->prevBatch(), QStringLiteral("s1"));
        // The next /sync request is out again and held. It is dropped before the harness is
        // replaced.
        h->http->abandon();
    }
}

TEST_F(SlidingLoopTest, AForgottenPositionStartsANewConnectionAndOtherErrorsBackOff) {
    // Tells two kinds of failure apart. After a server error the same position is asked again,
    // later. When the server has forgotten the position, asking again with it would fail each
    // time, so the loop begins a new connection at once.
    start();
    h->login();
    answer(FakeHttpClient::json(page("p1", 1, {1})));
    // A server error: told as an error, then asked again after a wait.
    answer(FakeHttpClient::json({{"errcode", "M_UNKNOWN"}, {"error", "boom"}}, 500));
    EXPECT_EQ(statuses.back(), SyncStatus::error);
    auto retried = answer(FakeHttpClient::json({{"errcode", "M_UNKNOWN_POS"}, {"error", "Unknown position"}}, 400));
    // The request after the server error still carries "p1", so the failure cost nothing of what
    // had been reached.
    EXPECT_EQ(query(retried, "pos"), QStringLiteral("p1"));
    // Not an error for the status: the loop asks at once anew, without a position.
    h->http->waitForRequests([this] { return h->http->heldCount("POST", kSlidingPath) > 0; });
    auto anew = h->http->requestsTo("POST", kSlidingPath).back();
    EXPECT_FALSE(QUrlQuery(anew.url).hasQueryItem(QStringLiteral("pos")));
    // Without a position the window starts from the first screenful again as well.
    EXPECT_EQ(rangeOf(anew), Json::parse("[[0, 1]]"));
    answer(FakeHttpClient::json(page("q1", 1, {1})));
    EXPECT_EQ(h->client->prevBatch(), QStringLiteral("q1"));
    // The room sent again by the new connection is the one already held, not a second one.
    EXPECT_EQ(h->client->rooms().size(), 1u);
    // A broken answer is an error and loses nothing.
    answer(HttpResponse{200, QByteArray("{\"pos\": ")});
    EXPECT_EQ(statuses.back(), SyncStatus::error);
    EXPECT_EQ(h->client->prevBatch(), QStringLiteral("q1"));
    // Looks at what was stored, not just at what is in memory: the broken answer must not have
    // touched the position on disk.
    restart();
    EXPECT_EQ(h->client->prevBatch(), QStringLiteral("q1"));
}

// One event the strict reading could not take (a lone surrogate, invalid
// UTF-8) made the whole answer fail, and the server sent it again and again.
TEST_F(SlidingLoopTest, AnAnswerWithOneBadStringIsAppliedWithoutItAndTheSyncMovesOn) {
    start();
    h->login();
    answer(FakeHttpClient::json(page("p1", 2, {1, 2})));
    // An event left open after its time. The two rooms below complete it with different damage, a
    // lone surrogate and a byte that is no UTF-8.
    const std::string ev = R"({"type":"m.room.message","event_id":"$bad","sender":"@b:hs.test","origin_server_ts":50,)";
    const std::string text = R"({"pos": "p2", "lists": {"all": {"count": 2}}, "rooms": {
        "!r1:hs.test": {"timeline": [)" + ev + R"("content":{"msgtype":"m.text","body":"\ud800"}}]},
        "!r2:hs.test": {"timeline": [)" + ev + "\"content\":{\"msgtype\":\"m.text\",\"body\":\"\xff\"}}, "
        + message(QStringLiteral("$new"), QStringLiteral("@b:hs.test"), QStringLiteral("new"), 60).dump() + "]}}}";
    // The body is given as raw bytes, because the JSON library would refuse to write out such
    // text.
    answer(HttpResponse{200, QByteArray::fromStdString(text)});
    EXPECT_EQ(statuses.back(), SyncStatus::finished);
    EXPECT_EQ(h->client->prevBatch(), QStringLiteral("p2"));
    // The good message stands in the same timeline right after the broken one, so it shows that
    // the event was skipped and not the room.
    EXPECT_EQ(h->client->room(QStringLiteral("!r2:hs.test"))->lastEvent()->eventId(), QStringLiteral("$new"));
    EXPECT_NE(h->client->room(QStringLiteral("!r1:hs.test"))->lastEvent()->eventId(), QStringLiteral("$bad"));
    auto next = answer(FakeHttpClient::json({{"pos", "p3"}, {"lists", {{"all", {{"count", 2}}}}}}));
    // What matters most: the next request asks from "p2". A loop that stayed at "p1" would get the
    // same broken answer again.
    EXPECT_EQ(query(next, "pos"), QStringLiteral("p2"));
}

// A receipt, typing or account data of a room the client does not know
// made a room (and a chat-list row) of nothing.
TEST_F(SlidingLoopTest, ExtensionsAloneMakeNoRoomButReachAKnownOne) {
    start();
    h->login();
    answer(FakeHttpClient::json(page("p1", 2, {1, 2})));
    ASSERT_EQ(h->client->rooms().size(), 2u);
    const Json receipt = {{"type", "m.receipt"}, {"content", {{"$e1", {{"m.read", {{"@b:hs.test", {{"ts", 5}}}}}}}}}};
    const Json typing = {{"content", {{"user_ids", {"@b:hs.test"}}}}};
    // One receipt is for a room the client holds. The three ghosts each come through a different
    // extension, so that none of the three can bring in a room by itself.
    const Json extensions = {
        {"receipts", {{"rooms", {{"!r1:hs.test", receipt}, {"!ghost1:hs.test", receipt}}}}},
        {"typing", {{"rooms", {{"!ghost2:hs.test", typing}}}}},
        {"account_data", {{"rooms", {{"!ghost3:hs.test", {{{"type", "m.tag"}, {"content", Json::object()}}}}}}}}};
    answer(FakeHttpClient::json({{"pos", "p2"}, {"lists", {{"all", {{"count", 2}}}}}, {"extensions", extensions}}));
    EXPECT_EQ(statuses.back(), SyncStatus::finished);
    EXPECT_EQ(h->client->rooms().size(), 2u);
    for (const char* ghost : {"!ghost1:hs.test", "!ghost2:hs.test", "!ghost3:hs.test"}) {
        SCOPED_TRACE(ghost);
        EXPECT_FALSE(h->client->room(QString::fromLatin1(ghost)));
        // Listeners must not hear of the ghosts either, or a chat list built from the updates
        // would show a row for them.
        EXPECT_FALSE(updates.back()->joined(QString::fromLatin1(ghost)));
    }
    const auto* known = updates.back()->joined(QStringLiteral("!r1:hs.test"));
    ASSERT_TRUE(known);
    // The same kind of event for a known room is passed on, so the rule goes by whether the room
    // is known and not by where the event came from.
    ASSERT_EQ(known->ephemeral.size(), 1u);
    EXPECT_EQ(known->ephemeral[0]->type(), QStringLiteral("m.receipt"));
}

// A server whose list count grows by one with each answer kept the window
// from completing: requests went with timeout=0 and no spacing, for ever.
TEST_F(SlidingLoopTest, WideningIsPacedAndEndsInLongPollsWhenTheCountKeepsGrowing) {
    start();
    h->login();
    std::vector<QString> timeouts;
    // Six answers more than the widening is allowed to take, which leaves room to see the long
    // polls that follow it.
    for (int n = 0; n < SlidingWindow::kMaxWideningSteps + 6; ++n) {
        SCOPED_TRACE(n);
        const std::string pos = "p" + std::to_string(n + 1);
        // The count is 5 + n, one more each time, so that the list is never fully covered. Each
        // answer also brings one new room.
        auto asked = answer(FakeHttpClient::json(page(pos.c_str(), 5 + n, {n + 1})));
        timeouts.push_back(query(asked, "timeout"));
        // The next request waits for its turn on the clock: none went out
        // while the answer was taken.
        ASSERT_TRUE(h->settle());
        // As many requests as answers so far: the next one is waiting for the clock, which moves
        // in answer() and not here.
        EXPECT_EQ(h->http->requestsTo("POST", kSlidingPath).size(), std::size_t(n + 1));
    }
    const auto widening = std::count(timeouts.begin(), timeouts.end(), QStringLiteral("0"));
    // One more than the steps, because the very first request goes out without waiting before any
    // step was taken.
    EXPECT_LE(widening, SlidingWindow::kMaxWideningSteps + 1);
    EXPECT_EQ(timeouts.back(), QStringLiteral("30000"));
    // Two long polls in a row show that the loop has come to rest and does not fall back to quick
    // requests when the count grows again.
    EXPECT_EQ(timeouts[timeouts.size() - 2], QStringLiteral("30000"));
}

// An 8 MB position was stored and sent back: the server answered 414 on
// every try, after a restart too.
TEST_F(SlidingLoopTest, AStoredPositionTooLongForAnAddressStartsANewConnection) {
    start();
    h->login();
    answer(FakeHttpClient::json(page("p1", 2, {1, 2})));
    // The first half of restart(), written out because the database has to be changed while no
    // client has it open.
    subs.clear();
    h->client.reset();
    h->http->abandon();
    {
        // Writes the long position straight into the database the next client will open. The block
        // ends the store's life before that client starts.
        Store store(h->options().databasePath);
        auto update = std::make_shared<SyncUpdate>();
        // 8 << 20 is 8,388,608 characters, far longer than the reader of an answer lets through,
        // so it can come to the database only by this direct way.
        update->nextBatch = QString(qsizetype(8) << 20, QLatin1Char('p'));
        update->sliding = true;
        store.applySync(update, {});
        // Makes sure that the long position really is in the table. Without this a store that
        // shortened or refused it would let the test pass for the wrong reason.
        sql::Use q(store.connection().cached("SELECT length(sliding_pos) FROM session"));
        ASSERT_TRUE(q->step());
        ASSERT_EQ(q->integer(0), qint64(8) << 20);
    }
    start();
    // The stored position is dropped at the start, while the rooms stored beside it stay.
    EXPECT_TRUE(h->client->prevBatch().isEmpty());
    EXPECT_EQ(h->client->rooms().size(), 2u);
    auto anew = answer(FakeHttpClient::json(page("q1", 2, {1, 2})));
    EXPECT_FALSE(QUrlQuery(anew.url).hasQueryItem(QStringLiteral("pos")));
    EXPECT_EQ(h->client->prevBatch(), QStringLiteral("q1"));
}

// ---------------------------------------------------------------- paint first, count after

// The first answer waited for up to four pages of the notification list
// before any room reached memory, so the first screenful waited with it.
TEST_F(SlidingLoopTest, TheFirstAnswerReachesMemoryBeforeTheUnreadCountsAreRead) {
    // Room 1 has two unread with one highlight, room 2 none. The list is held from before the
    // start, so these numbers must not show until it is released.
    notifications = {notification(1, false), notification(1, false, true), notification(2, true)};
    h->http->hold("GET", kNotificationsPath);
    start();
    h->login();
    answer(FakeHttpClient::json(page("p1", 4, {1, 2})));
    // Stored and in memory, told to listeners, while the list is still unanswered.
    EXPECT_EQ(h->client->rooms().size(), 2u);
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), SyncStatus::finished), statuses.end());
    ASSERT_FALSE(updates.empty());
    EXPECT_TRUE(updates.back()->joined(QStringLiteral("!r1:hs.test")));
    // Asked but not answered: the request is held, so its handler has not run.
    EXPECT_EQ(notificationReads, 0);
    EXPECT_EQ(h->http->heldCount("GET", kNotificationsPath), 1u);
    {
        // A second store on the same database reads what has been written to disk, independent of
        // what the client has in memory.
        Store store(h->options().databasePath);
        EXPECT_TRUE(store.isJoined(QStringLiteral("!r1:hs.test")));
    }
    // Nor does the loop wait: the next request leaves at its turn.
    h->clock->advance(std::chrono::milliseconds(200));
    h->http->waitForRequests([this] { return h->http->requestsTo("POST", kSlidingPath).size() == 2; });
    EXPECT_EQ(h->http->requestsTo("POST", kSlidingPath).size(), 2u);
    auto r1 = h->client->room(QStringLiteral("!r1:hs.test"));
    // Zero and not one: the answer said notification_count 1 for this room, and that number must
    // not be shown in the meantime.
    EXPECT_EQ(r1->notificationCount(), 0);
    // The counts come after and reach the rows as an update of their own.
    const auto told = updates.size();
    // The list is answered now, after the next sync request has already left, so the counts arrive
    // with no sync answer to travel on.
    h->http->release("GET", kNotificationsPath);
    ASSERT_TRUE(h->settle());
    EXPECT_EQ(r1->notificationCount(), 2);
    EXPECT_EQ(r1->highlightCount(), 1);
    ASSERT_GT(updates.size(), told);
    // Synthetic means that the client made this update itself. Listeners such as a chat list learn
    // of the new counts through it.
    EXPECT_TRUE(updates.back()->isSynthetic());
    EXPECT_TRUE(updates.back()->joined(QStringLiteral("!r1:hs.test")));
    EXPECT_EQ(notificationReads, 1);
    // Kept in the store for the next start.
    Store store(h->options().databasePath);
    // Asks the database for the count, since a number kept in memory alone would be gone at the
    // next start.
    sql::Use q(store.connection().cached("SELECT notification_count FROM rooms WHERE room_id = ?1"));
    q->bind(1, QStringLiteral("!r1:hs.test"));
    ASSERT_TRUE(q->step());
    EXPECT_EQ(q->integer(0), 2);
}

// An answer that changed a room while its count was being read made the
// older reading stale; it must not overwrite what a newer one found.
TEST_F(SlidingLoopTest, AStaleCountNeverOverwritesANewerOne) {
    // Json::array is needed with a single entry: plain braces around one JSON value may be taken
    // as a copy of that value instead of a list holding it.
    notifications = Json::array({notification(2, false)});
    start();
    h->login();
    answer(FakeHttpClient::json(page("p1", 2, {1, 2})));
    auto r2 = h->client->room(QStringLiteral("!r2:hs.test"));
    ASSERT_TRUE(r2);
    settleCounts();
    ASSERT_EQ(r2->notificationCount(), 1);

    // Held from here on, after the first counts have settled, so the two askings below stay open
    // side by side.
    h->http->hold("GET", kNotificationsPath);
    // News: the count is asked again (held).
    answer(FakeHttpClient::json({{"pos", "p2"}, {"lists", {{"all", {{"count", 2}}}}},
                                 {"rooms", {{"!r2:hs.test", {{"timeline", {message(QStringLiteral("$n1"), QStringLiteral("@b:hs.test"),
                                                                                    QStringLiteral("one"), 20)}}}}}}}));
    EXPECT_EQ(h->http->heldCount("GET", kNotificationsPath), 1u);
    // More news while that asking is out: asked once more.
    answer(FakeHttpClient::json({{"pos", "p3"}, {"lists", {{"all", {{"count", 2}}}}},
                                 {"rooms", {{"!r2:hs.test", {{"timeline", {message(QStringLiteral("$n2"), QStringLiteral("@b:hs.test"),
                                                                                    QStringLiteral("two"), 21)}}}}}}}));
    // The second asking does not wait for the first. This is what makes it possible for them to be
    // answered in the wrong order.
    ASSERT_EQ(h->http->heldCount("GET", kNotificationsPath), 2u);
    // The newer asking is answered first (three unread) ...
    notifications = {notification(2, false), notification(2, false), notification(2, false)};
    // Answers the newer request first and leaves the older one held, the order in which a late
    // reply could do harm.
    h->http->releaseNewest("GET", kNotificationsPath);
    ASSERT_TRUE(h->settle());
    ASSERT_EQ(h->http->heldCount("GET", kNotificationsPath), 1u);
    EXPECT_EQ(r2->notificationCount(), 3);
    // ... then the older one, which saw two: it changes nothing.
    notifications = {notification(2, false), notification(2, false)};
    // The older asking now reads a list with two entries. If its result were applied, the count
    // would fall from 3 to 2.
    h->http->release("GET", kNotificationsPath);
    settleCounts();
    EXPECT_EQ(r2->notificationCount(), 3);
    // The next answer of the room carries the newer count too.
    const Json seen = {{"type", "m.receipt"}, {"content", {{"$n2", {{"m.read", {{"@b:hs.test", {{"ts", 30}}}}}}}}}};
    answer(FakeHttpClient::json({{"pos", "p4"}, {"lists", {{"all", {{"count", 2}}}}},
                                 {"extensions", {{"receipts", {{"rooms", {{"!r2:hs.test", seen}}}}}}}}));
    ASSERT_TRUE(updates.back()->joined(QStringLiteral("!r2:hs.test")));
    // This answer carried no count, only a receipt of someone else. The update still has to name
    // 3, or listeners would get an empty count along with the receipt.
    EXPECT_EQ(updates.back()->joined(QStringLiteral("!r2:hs.test"))->notificationCount, 3);
    EXPECT_EQ(r2->notificationCount(), 3);
}

// A chat read up to its newest message while its count was being read
// showed the old unread number until some reading came back.
TEST_F(SlidingLoopTest, AChatReadToItsNewestMessageShowsNothingUnreadAtOnce) {
    notifications = Json::array({notification(2, false)});
    start();
    h->login();
    answer(FakeHttpClient::json(page("p1", 2, {1, 2})));
    auto r2 = h->client->room(QStringLiteral("!r2:hs.test"));
    ASSERT_TRUE(r2);
    settleCounts();
    ASSERT_EQ(r2->notificationCount(), 1);
    // Taken after the first counts have settled, so that the sums below count the two held askings
    // alone.
    const int readsBefore = notificationReads;
    h->http->hold("GET", kNotificationsPath);
    answer(FakeHttpClient::json({{"pos", "p2"}, {"lists", {{"all", {{"count", 2}}}}},
                                 {"rooms", {{"!r2:hs.test", {{"timeline", {message(QStringLiteral("$n1"), QStringLiteral("@b:hs.test"),
                                                                                    QStringLiteral("one"), 20)}}}}}}}));
    const Json receipt = {{"type", "m.receipt"}, {"content", {{"$n1", {{"m.read", {{kMe.toStdString(), {{"ts", 30}}}}}}}}}};
    answer(FakeHttpClient::json({{"pos", "p3"}, {"lists", {{"all", {{"count", 2}}}}},
                                 {"extensions", {{"receipts", {{"rooms", {{"!r2:hs.test", receipt}}}}}}}}));
    // Nothing answered yet, and nothing shows unread.
    ASSERT_EQ(h->http->heldCount("GET", kNotificationsPath), 2u);
    // Nothing has been read from the server since, so the zero below comes from the receipt
    // itself: it names "$n1", the newest message of the chat.
    EXPECT_EQ(notificationReads, readsBefore);
    EXPECT_EQ(r2->notificationCount(), 0);
    // The reading after the receipt finds it read ...
    notifications = Json::array({notification(2, true)});
    // The newest asking is the one begun after the receipt. Its list shows the notification as
    // read and agrees with the zero already shown.
    h->http->releaseNewest("GET", kNotificationsPath);
    ASSERT_TRUE(h->settle());
    EXPECT_EQ(notificationReads, readsBefore + 1);
    // ... the one begun before it found two unread: stale, not shown.
    notifications = {notification(2, false), notification(2, false)};
    h->http->release("GET", kNotificationsPath);
    // Lets later readings through, so that settling does not wait for a request nobody releases.
    h->http->unhold("GET", kNotificationsPath);
    settleCounts();
    // Both askings were answered in the end. The older one was read and its two unread were then
    // thrown away, not left unanswered.
    EXPECT_EQ(notificationReads, readsBefore + 2);
    EXPECT_EQ(r2->notificationCount(), 0);
}

// A reading that fails leaves the counts as they were; the answers go on.
TEST_F(SlidingLoopTest, AFailedCountReadingKeepsTheCountsAndAsksAgainWithTheNextAnswer) {
    notificationsFail = true;
    start();
    h->login();
    // Four rooms in all and two sent, so that another answer with new rooms is sure to follow.
    answer(FakeHttpClient::json(page("p1", 4, {1, 2})));
    settleCounts();
    EXPECT_EQ(notificationReads, 1);
    // The failed reading takes nothing from the answer: its rooms are there.
    EXPECT_EQ(h->client->rooms().size(), 2u);
    notificationsFail = false;
    notifications = Json::array({notification(3, false)});
    answer(FakeHttpClient::json(page("p2", 4, {3, 4})));
    settleCounts();
    // Two readings in all: the failed one was not repeated on its own but made again when the next
    // answer came.
    EXPECT_EQ(notificationReads, 2);
    EXPECT_EQ(h->client->room(QStringLiteral("!r3:hs.test"))->notificationCount(), 1);
}

// ---------------------------------------------------------------- counted where it is known

// Each incoming message was applied twice: once as the message, once more as
// the count the notification list gave for it.
class LocalCountTest : public SlidingLoopTest {
protected:
    // The server's default rules for @me, with the chat !r1 muted.
    static Json rules() {
        Json r = Json::parse(tolm::fixtures::kServerDefaultPushRules);
        // A rule for the room with no actions is what a muted chat looks like: its messages match
        // this rule and notify nobody.
        r["global"]["room"].push_back({{"rule_id", "!r1:hs.test"}, {"default", false}, {"enabled", true},
                                       {"actions", Json::array()}});
        return r;
    }
    // The first screenful with the account's push rules; its counts settled from the server.
    void signIn() {
        // The test has to set notifications before it calls this, because the first counts are
        // read from that list.
        start();
        h->login();
        Json first = page("p1", 2, {1, 2});
        // The push rules come in the same answer as the rooms, so they are known before the first
        // message has to be counted.
        first["extensions"] = {{"account_data", {{"global", {{{"type", "m.push_rules"}, {"content", rules()}}}}}}};
        answer(FakeHttpClient::json(first));
        r1 = h->client->room(QStringLiteral("!r1:hs.test"));
        r2 = h->client->room(QStringLiteral("!r2:hs.test"));
        ASSERT_TRUE(r1 && r2);
        settleCounts();
    }
    // An answer with news of one chat; extensions as given.
    void news(const char* room, Json body, Json extensions = Json::object()) {
        // Each call moves the position on by one, beginning with "p2" after the "p1" of signIn.
        // The room is named even when its body is empty, as in the steps that send a receipt
        // alone.
        Json a = {{"pos", QStringLiteral("p%1").arg(++pos).toStdString()},
                  {"lists", {{"all", {{"count", 2}}}}},
                  {"rooms", {{room, std::move(body)}}}};
        if (!extensions.empty()) a["extensions"] = std::move(extensions);
        answer(FakeHttpClient::json(a));
    }
    static Json from(const QString& sender, const char* body, qint64 ts) {
        // The event id is made from the time: a message at 17 is "$m17". The receipts in these
        // tests name their events by that rule, so the times must differ within a test.
        return message(QStringLiteral("$m%1").arg(ts), sender, QString::fromUtf8(body), ts);
    }
    static Json ownReceipt(const char* eventId) {
        // The room is fixed to "!r2". Room 1 is the muted one and serves as the control whose
        // count must not move.
        return {{"receipts", {{"rooms", {{"!r2:hs.test", {{"type", "m.receipt"},
                                                          {"content", {{eventId, {{"m.read", {{kMe.toStdString(), {{"ts", 5}}}}}}}}}}}}}}}};
    }
    RoomPtr r1, r2;
    int pos = 1;
};

TEST_F(LocalCountTest, ANewMessageIsCountedByThePushRulesInTheAnswerThatBringsIt) {
    notifications = {notification(1, false), notification(2, false)};
    signIn();
    ASSERT_EQ(r1->notificationCount(), 1);
    ASSERT_EQ(r2->notificationCount(), 1);
    const QString b = QStringLiteral("@b:hs.test");
    struct Step {
        const char* name;
        const char* room;
        Json body;
        Json extensions;
        // Left empty in the steps that are counted here. If the client read the list all the same,
        // the count would drop to 0 and the step would fail.
        Json server;  // the notification list from now on
        int notifications, highlights;
        int reads;    // of the notification list
    };
    // The count starts at 1 and goes 2, 3 with the mention as highlight, and 5. The own message
    // makes it 0, and of three events with an own one in the middle the last counts. The receipt
    // of "$m17" clears it. After a gap the server's 3 and 1 are taken, the receipt short of "$m30"
    // asks again for 1, and the last message is added to that: 2.
    const std::vector<Step> steps = {
        {"a message of someone else", "!r2:hs.test", {{"timeline", {from(b, "hello", 10)}}}, {}, Json::array(), 2, 0, 0},
        {"a mention is a highlight", "!r2:hs.test", {{"timeline", {from(b, "are you there, me?", 11)}}}, {}, Json::array(),
         3, 1, 0},
        {"two at once", "!r2:hs.test", {{"timeline", {from(b, "one", 12), from(b, "two", 13)}}}, {}, Json::array(), 5, 1, 0},
        {"an own message reads the chat", "!r2:hs.test", {{"timeline", {from(kMe, "mine", 14)}}}, {}, Json::array(), 0, 0, 0},
        {"only what follows an own message counts", "!r2:hs.test",
         {{"timeline", {from(b, "before", 15), from(kMe, "mine", 16), from(b, "after", 17)}}}, {}, Json::array(), 1, 0, 0},
        {"an own receipt of the newest message", "!r2:hs.test", Json::object(), ownReceipt("$m17"), Json::array(), 0, 0, 0},
        {"a gap: the server counts", "!r2:hs.test", {{"limited", true}, {"timeline", {from(b, "later", 30)}}}, {},
         {notification(2, false), notification(2, false, true), notification(2, false)}, 3, 1, 1},
        {"an own receipt short of the newest: the server's count takes over", "!r2:hs.test", Json::object(),
         ownReceipt("$m17"), Json::array({notification(2, false)}), 1, 0, 1},
        {"counted here again after the server answered", "!r2:hs.test", {{"timeline", {from(b, "again", 31)}}}, {},
         Json::array(), 2, 0, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        notifications = step.server;
        const int reads = notificationReads;
        const auto told = updates.size();
        news(step.room, step.body, step.extensions);
        settleCounts();
        EXPECT_EQ(r2->notificationCount(), step.notifications);
        EXPECT_EQ(r2->highlightCount(), step.highlights);
        // Zero in most steps. The server is asked after a gap, where messages are unknown, and for
        // a receipt that leaves an unknown number of them unread.
        EXPECT_EQ(notificationReads - reads, step.reads);
        // Counted here: the answer is the only update, count and message in one.
        if (step.reads == 0) {
            // One update and not two: a second one would make a listener draw the row twice, first
            // with the message and then with its count.
            EXPECT_EQ(updates.size() - told, 1u);
        }
        EXPECT_EQ(r1->notificationCount(), 1);
    }
    // A muted chat counts nothing new.
    news("!r1:hs.test", {{"timeline", {from(b, "psst", 40)}}});
    settleCounts();
    // Room 1 stays at 1: the rule for the room with no actions keeps the new message from being
    // counted.
    EXPECT_EQ(r1->notificationCount(), 1);
}

// A chat read as its messages come in sends a receipt for each; one that
// arrives beside newer messages, or while a reading of the server's list is
// out, used to read the list again every time.
TEST_F(LocalCountTest, AnOwnReceiptOfAKnownEventIsCountedHereEvenBesideNewsOrWhileAReadingIsOut) {
    notifications = {notification(1, false), notification(2, false)};
    signIn();
    ASSERT_EQ(r2->notificationCount(), 1);
    const QString b = QStringLiteral("@b:hs.test");
    h->http->hold("GET", kNotificationsPath);
    // A gap: the server is asked (held).
    news("!r2:hs.test", {{"limited", true}, {"timeline", {from(b, "after a gap", 30)}}});
    // After a gap the client cannot tell how many messages it has not seen, so it has to ask. This
    // asking stays open through the next steps.
    ASSERT_EQ(h->http->heldCount("GET", kNotificationsPath), 1u);
    // The receipt of that message comes with the next one: only the next is unread.
    news("!r2:hs.test", {{"timeline", {from(b, "next", 31)}}}, ownReceipt("$m30"));
    // Still the one asking from the gap. The receipt names "$m30", which the client holds, so it
    // can count for itself that "$m31" alone is unread.
    EXPECT_EQ(h->http->heldCount("GET", kNotificationsPath), 1u);
    EXPECT_EQ(r2->notificationCount(), 1);
    // Counted on from there while the reading is still out.
    news("!r2:hs.test", {{"timeline", {from(b, "one more", 32), from(b, "and another", 33)}}});
    EXPECT_EQ(h->http->heldCount("GET", kNotificationsPath), 1u);
    // 1 + 2 = 3, added to the number counted here and not to anything from the server.
    EXPECT_EQ(r2->notificationCount(), 3);
    // The reading begun before all this is stale when it comes back.
    notifications = {notification(2, false), notification(2, false), notification(2, false), notification(2, false),
                     notification(2, false)};
    // Returns five unread for a chat that stands at 3. The asking was begun before the receipt, so
    // its number includes messages read since.
    h->http->release("GET", kNotificationsPath);
    h->http->unhold("GET", kNotificationsPath);
    settleCounts();
    EXPECT_EQ(r2->notificationCount(), 3);
    // The receipt of the newest message alone: nothing unread, nothing asked.
    const int reads = notificationReads;
    news("!r2:hs.test", Json::object(), ownReceipt("$m33"));
    settleCounts();
    // The receipt names the newest message, "$m33", so nothing can be left after it.
    EXPECT_EQ(r2->notificationCount(), 0);
    // A receipt short of a message this answer holds counts what follows it.
    news("!r2:hs.test", {{"timeline", {from(b, "x", 40), from(b, "y", 41), from(b, "z", 42)}}}, ownReceipt("$m40"));
    settleCounts();
    // "$m40" is read by the receipt that came with it, "$m41" and "$m42" follow it: two unread.
    EXPECT_EQ(r2->notificationCount(), 2);
    EXPECT_EQ(notificationReads, reads);
    // A receipt in a thread says nothing of what else is read: the server counts.
    Json threaded = ownReceipt("$m50");
    // Turns the receipt into one for a thread by adding the thread's root. It names "$m50" with
    // "$m51" after it, and without the thread this would be counted here as 1. The 4 below can
    // come from the server alone.
    threaded["receipts"]["rooms"]["!r2:hs.test"]["content"]["$m50"]["m.read"][kMe.toStdString()]["thread_id"] = "$root";
    notifications = {notification(2, false), notification(2, false), notification(2, false), notification(2, false)};
    news("!r2:hs.test", {{"timeline", {from(b, "in a thread", 50), from(b, "after it", 51)}}}, threaded);
    settleCounts();
    EXPECT_EQ(notificationReads, reads + 1);
    EXPECT_EQ(r2->notificationCount(), 4);
    EXPECT_EQ(r1->notificationCount(), 1);
}

// The demo's group whose newest message is the user's own showed 3 unread:
// the notification list does not take an own message as read.
TEST_F(SlidingLoopTest, AnOwnMessageIsNeverUnreadAndReadsTheChatUpToIt) {
    // Unlike the plain helper this one gives the event a time. The time is what the client
    // compares with that of the user's own message.
    const auto sent = [](int room, qint64 ts) {
        Json n = notification(room, false);
        n["event"] = {{"type", "m.room.message"}, {"origin_server_ts", ts}};
        return n;
    };
    notifications = {sent(1, 9), sent(2, 8), sent(1, 7), sent(1, 6)};
    start();
    h->login();
    Json first = page("p1", 2, {1, 2});
    // The newest message of room 1 is the user's own, at 50. Its three notifications, at 9, 7 and
    // 6, are older and so read. In room 2 the message is someone else's, and the notification at 8
    // stays unread.
    first["rooms"]["!r1:hs.test"]["timeline"] = Json::array({message(QStringLiteral("$own"), kMe, QStringLiteral("mine"), 50)});
    answer(FakeHttpClient::json(first));
    settleCounts();
    auto r1 = h->client->room(QStringLiteral("!r1:hs.test"));
    auto r2 = h->client->room(QStringLiteral("!r2:hs.test"));
    ASSERT_TRUE(r1 && r2);
    EXPECT_EQ(r1->notificationCount(), 0);
    EXPECT_EQ(r2->notificationCount(), 1);
    // Read again from the stored chats after a restart: the same.
    restart();
    // This answer has no rooms in it. The time of the own message must therefore come from the
    // stored chat, or room 1 would show 3.
    answer(FakeHttpClient::json({{"pos", "p2"}, {"lists", {{"all", {{"count", 2}}}}}}));
    settleCounts();
    r1 = h->client->room(QStringLiteral("!r1:hs.test"));
    ASSERT_TRUE(r1);
    EXPECT_EQ(r1->notificationCount(), 0);
    EXPECT_EQ(h->client->room(QStringLiteral("!r2:hs.test"))->notificationCount(), 1);
    // A message after it is unread.
    notifications = {sent(1, 60), sent(1, 9), sent(2, 8)};
    answer(FakeHttpClient::json({{"pos", "p3"}, {"lists", {{"all", {{"count", 2}}}}},
                                 {"rooms", {{"!r1:hs.test", {{"timeline", {message(QStringLiteral("$n"), QStringLiteral("@b:hs.test"),
                                                                                    QStringLiteral("hi"), 60)}}}}}}}));
    settleCounts();
    // The list names 60 and 9 for room 1. Only the one at 60 is later than the own message at 50.
    EXPECT_EQ(r1->notificationCount(), 1);
}

// The second argument gives the time of the user's newest own event per room, here 20 for "!a".
// The notification at 30 is unread, the one at 20 is read because equal counts as read. The third
// has its time as text, which is not used, and neither is its outer "ts", so it stays unread: two
// for "!a". "!b" has no own event and counts its one.
TEST(NotificationPageTest, ANotificationNoNewerThanAnOwnEventIsRead) {
    const Json page = Json::parse(R"({"notifications": [
        {"room_id": "!a", "read": false, "actions": ["notify"], "event": {"origin_server_ts": 30}},
        {"room_id": "!a", "read": false, "actions": ["notify"], "event": {"origin_server_ts": 20}},
        {"room_id": "!a", "read": false, "actions": ["notify"], "ts": 19, "event": {"origin_server_ts": "19"}},
        {"room_id": "!b", "read": false, "actions": ["notify"], "event": {"origin_server_ts": 5}}
    ]})");
    const auto read = readNotificationPage(page, {{QStringLiteral("!a"), 20}});
    EXPECT_EQ(read.unread, (std::map<QString, UnreadCounts>{{QStringLiteral("!a"), {2, 0}}, {QStringLiteral("!b"), {1, 0}}}));
    // The notification taken as read by its time also puts "!a" among the rooms with something
    // read, though the server says read false for all.
    EXPECT_EQ(read.readSeen, std::set<QString>{QStringLiteral("!a")});
}

// An asking begun before an own message found the older count: it must not
// bring it back; a failed asking is made again with the next answer.
TEST_F(LocalCountTest, AnAskingOlderThanAnOwnMessageChangesNothingAndAFailedOneIsAskedAgain) {
    notifications = Json::array({notification(2, false)});
    signIn();
    ASSERT_EQ(r2->notificationCount(), 1);
    const QString b = QStringLiteral("@b:hs.test");
    h->http->hold("GET", kNotificationsPath);
    // "$older" is an event the client does not hold. It cannot tell what follows it, so it asks
    // the server.
    news("!r2:hs.test", Json::object(), ownReceipt("$older"));
    ASSERT_EQ(h->http->heldCount("GET", kNotificationsPath), 1u);
    // The own message reads the chat up to itself and sets the count to 0, while the asking from
    // the receipt is still out.
    news("!r2:hs.test", {{"timeline", {from(kMe, "mine", 20)}}});
    EXPECT_EQ(r2->notificationCount(), 0);
    notifications = {notification(2, false), notification(2, false)};
    h->http->release("GET", kNotificationsPath);
    h->http->unhold("GET", kNotificationsPath);
    settleCounts();
    // The late reading found two unread, from before the own message. It must not bring them back.
    EXPECT_EQ(r2->notificationCount(), 0);
    // Answered: counted here again.
    const int reads = notificationReads;
    news("!r2:hs.test", {{"timeline", {from(b, "hello", 21)}}});
    settleCounts();
    EXPECT_EQ(r2->notificationCount(), 1);
    // One message was counted without a reading, so the stale result did not leave the room
    // waiting for the server.
    EXPECT_EQ(notificationReads, reads);

    // The list cannot be read after an own receipt: the count stays ...
    notificationsFail = true;
    news("!r2:hs.test", Json::object(), ownReceipt("$older"));
    settleCounts();
    EXPECT_EQ(notificationReads, reads + 1);
    // The old number is kept: the client knows that it may be out of date but has nothing better
    // to show.
    EXPECT_EQ(r2->notificationCount(), 1);
    // ... and news of another chat asks for it again.
    notificationsFail = false;
    notifications = {notification(2, false), notification(2, false), notification(2, false)};
    // News of the muted room 1 needs no reading itself. The one that follows is for room 2, whose
    // last asking failed and is still owed.
    news("!r1:hs.test", {{"timeline", {from(b, "psst", 22)}}});
    settleCounts();
    EXPECT_EQ(notificationReads, reads + 2);
    EXPECT_EQ(r2->notificationCount(), 3);
}

// ---------------------------------------------------------------- the first screenful's timelines

TEST(SlidingRequestTest, TheListAsksForTheRowsStateAndFollowedRoomsForAllOfIt) {
    SlidingRequest r;
    r.stateTypes = {QStringLiteral("m.room.name")};
    r.subscriptionStateTypes = {QStringLiteral("m.room.name"), QStringLiteral("m.room.topic")};
    // Two kinds of followed rooms: the rows in view and the open chats. "!b" is in both, so the
    // body has three entries and not four.
    r.viewSubscriptions = {QStringLiteral("!a:hs.test"), QStringLiteral("!b:hs.test")};
    r.viewTimelineLimit = 20;
    r.subscriptions = {QStringLiteral("!b:hs.test"), QStringLiteral("!c:hs.test")};
    r.subscriptionTimelineLimit = 30;
    const Json body = slidingRequestBody(r);
    const Json& list = body["lists"][kSlidingListName]["required_state"];
    const Json topic = Json::parse(R"(["m.room.topic", "*"])");
    // The topic is wanted for followed rooms and not for the list, where it would be sent for
    // every room there is.
    EXPECT_EQ(std::find(list.begin(), list.end(), topic), list.end());
    const Json& subs = body["room_subscriptions"];
    ASSERT_EQ(subs.size(), 3u);
    for (const char* id : {"!a:hs.test", "!b:hs.test", "!c:hs.test"}) {
        SCOPED_TRACE(id);
        const Json& state = subs[id]["required_state"];
        EXPECT_NE(std::find(state.begin(), state.end(), topic), state.end());
        EXPECT_NE(std::find(state.begin(), state.end(), Json::parse(R"(["m.room.member", "$ME"])")), state.end());
    }
    EXPECT_EQ(subs["!a:hs.test"]["timeline_limit"], 20);
    // Open and in view: the view's limit, so its events are not sent again.
    EXPECT_EQ(subs["!b:hs.test"]["timeline_limit"], 20);
    EXPECT_EQ(subs["!c:hs.test"]["timeline_limit"], 30);
}

TEST(SlidingAnswerTest, ALongerWindowOfAHeldRoomIsHistoryAndOnlyItsLiveEventsAreNews) {
    // The id and the time are all that matters here, as the reader splits a timeline by position.
    const auto ev = [](const char* id, qint64 ts) {
        return message(QString::fromLatin1(id), QStringLiteral("@b:hs.test"), QStringLiteral("x"), ts);
    };
    // num_live counts from the end. Of the three events of "!x" one is live, so the first two are
    // history. "!old" has none live, so both of its events are history. "!nolive" gives no number
    // at all.
    Json rooms = {
        {"!x:hs.test", {{"unstable_expanded_timeline", true}, {"num_live", 1}, {"limited", true}, {"prev_batch", "tb"},
                        {"timeline", {ev("$h1", 1), ev("$h2", 2), ev("$new", 3)}}}},
        {"!old:hs.test", {{"unstable_expanded_timeline", true}, {"num_live", 0}, {"limited", false}, {"prev_batch", "tz"},
                          {"timeline", {ev("$a", 1), ev("$b", 2)}}}},
        {"!nolive:hs.test", {{"unstable_expanded_timeline", true}, {"limited", false}, {"timeline", {ev("$c", 1)}}}},
    };
    auto answer = read(slidingRooms(rooms));
    const auto* x = answer.update->joined(QStringLiteral("!x:hs.test"));
    ASSERT_TRUE(x);
    ASSERT_EQ(x->timeline.size(), 1u);
    EXPECT_EQ(x->timeline[0]->eventId(), QStringLiteral("$new"));
    // The server said limited, meaning that older events exist. For the held room there is no gap,
    // since the window joins on to what it has, so the mark is taken off and the token for going
    // further back is kept as historyToken.
    EXPECT_FALSE(x->limited);
    ASSERT_EQ(x->history.size(), 2u);
    EXPECT_EQ(x->history[0]->eventId(), QStringLiteral("$h1"));
    EXPECT_EQ(x->historyToken, QStringLiteral("tb"));
    const auto* old = answer.update->joined(QStringLiteral("!old:hs.test"));
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->timeline.empty());
    EXPECT_EQ(old->history.size(), 2u);
    // Not limited: the room's whole history is there.
    EXPECT_TRUE(old->historyToken.isEmpty());
    // Without a count of live events the window replaces what is held.
    const auto* nolive = answer.update->joined(QStringLiteral("!nolive:hs.test"));
    ASSERT_TRUE(nolive);
    // The server said not limited, and the reader sets it all the same: without knowing what is
    // live the events cannot be joined to the held ones, so the client must treat them as
    // following a gap.
    EXPECT_TRUE(nolive->limited);
    EXPECT_EQ(nolive->timeline.size(), 1u);
    EXPECT_TRUE(nolive->history.empty());
}

// Opening one of the first chats waited for /messages: the list carries one
// event per room.
TEST_F(SlidingLoopTest, TheFirstScreenfulIsFollowedWithItsLastEventsAndOpensFromTheStore) {
    start();
    // Done before the login, so that the extra type is already part of the first request that
    // follows rooms.
    h->client->addImportantStateTypes({QStringLiteral("m.room.topic")});
    h->login();
    auto first = answer(FakeHttpClient::json(page("p1", 4, {1, 2})));
    // No room is known when the first request leaves, so there is none to follow.
    EXPECT_FALSE(Json::parse(first.body.toStdString()).contains("room_subscriptions"));
    // The server sends the longer windows: the held event is the newest of
    // !r1's; !r2 has one live event after it.
    Json older = Json::array();
    for (int i = 1; i <= 4; ++i)
        older.push_back(message(QStringLiteral("$h%1").arg(i), QStringLiteral("@b:hs.test"), QStringLiteral("h%1").arg(i), -10 + i));
    // The four older events have the times -9 to -6 and stand before "$e1" at 1, the event the
    // client already holds from the first answer.
    Json r1Timeline = older;
    r1Timeline.push_back(message(QStringLiteral("$e1"), QStringLiteral("@b:hs.test"), QStringLiteral("m1"), 1));
    // "$g1" at 0 is older than the held "$e2", "$live" at 30 is newer. With num_live 1 the first
    // two are history and the last is news.
    Json r2Timeline = Json::array({message(QStringLiteral("$g1"), QStringLiteral("@b:hs.test"), QStringLiteral("g"), 0),
                                   message(QStringLiteral("$e2"), QStringLiteral("@b:hs.test"), QStringLiteral("m2"), 2),
                                   message(QStringLiteral("$live"), QStringLiteral("@b:hs.test"), QStringLiteral("new"), 30)});
    Json widened = page("p2", 4, {3, 4});
    widened["rooms"]["!r1:hs.test"] = {{"unstable_expanded_timeline", true}, {"num_live", 0}, {"limited", true},
                                       {"prev_batch", "tb1"}, {"timeline", r1Timeline},
                                       {"required_state", {stateEvent(QStringLiteral("m.room.topic"), {}, {{"topic", "T"}})}}};
    widened["rooms"]["!r2:hs.test"] = {{"unstable_expanded_timeline", true}, {"num_live", 1}, {"limited", false},
                                       {"prev_batch", "tb2"}, {"timeline", r2Timeline}};
    // The next request follows the first screenful with twenty events and
    // all the state the app keeps; the list asks only for the rows' state.
    const Json second = Json::parse(answer(FakeHttpClient::json(widened)).body.toStdString());
    const Json topic = Json::parse(R"(["m.room.topic", "*"])");
    const Json joinRules = Json::parse(R"(["m.room.join_rules", "*"])");
    const Json& list = second["lists"]["all"]["required_state"];
    EXPECT_EQ(std::find(list.begin(), list.end(), topic), list.end());
    EXPECT_EQ(std::find(list.begin(), list.end(), joinRules), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), Json::parse(R"(["m.room.name", "*"])")), list.end());
    // The power levels belong to the rows' state, as the name does, while the topic and the join
    // rules are left to the followed rooms.
    EXPECT_NE(std::find(list.begin(), list.end(), Json::parse(R"(["m.room.power_levels", "*"])")), list.end());
    EXPECT_EQ(second["lists"]["all"]["timeline_limit"], 1);
    const Json& followed = second["room_subscriptions"];
    ASSERT_EQ(followed.size(), 2u);
    for (const char* id : {"!r1:hs.test", "!r2:hs.test"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(followed[id]["timeline_limit"], 20);
        const Json& state = followed[id]["required_state"];
        EXPECT_NE(std::find(state.begin(), state.end(), topic), state.end());
        EXPECT_NE(std::find(state.begin(), state.end(), joinRules), state.end());
    }

    auto r1 = h->client->room(QStringLiteral("!r1:hs.test"));
    auto r2 = h->client->room(QStringLiteral("!r2:hs.test"));
    ASSERT_TRUE(r1 && r2);
    // History, not news: the last event stays, the older ones are no update.
    EXPECT_EQ(r1->lastEvent()->eventId(), QStringLiteral("$e1"));
    EXPECT_EQ(r1->getState(QStringLiteral("m.room.topic"))->content()["topic"], "T");
    // Searched from the end by its position, because updates with counts may have been told after
    // the answer and back() could be one of those.
    const auto answered = std::find_if(updates.rbegin(), updates.rend(),
                                       [](const SyncUpdatePtr& u) { return u->nextBatch == QStringLiteral("p2"); });
    ASSERT_NE(answered, updates.rend());
    const auto* told = (*answered)->joined(QStringLiteral("!r1:hs.test"));
    ASSERT_TRUE(told);
    // The room is in the update for its new topic, but its longer window is history, so listeners
    // see no message twice.
    EXPECT_TRUE(told->timeline.empty());
    const auto* news = (*answered)->joined(QStringLiteral("!r2:hs.test"));
    ASSERT_TRUE(news);
    ASSERT_EQ(news->timeline.size(), 1u);
    EXPECT_EQ(news->timeline[0]->eventId(), QStringLiteral("$live"));
    EXPECT_EQ(r2->lastEvent()->eventId(), QStringLiteral("$live"));
    EXPECT_EQ(r1->historyToken(), QStringLiteral("tb1"));
    // Room 2 was not limited: its window reaches back to the beginning, so there is no token to go
    // on from.
    EXPECT_FALSE(r2->historyToken());

    // Opening them reads their events from the store, newest first, with no
    // request for history.
    const auto messagesAsked = [this] { return h->http->requestsTo("GET", QStringLiteral("/_matrix/client/v3/rooms/*")).size(); };
    // Noted before the timelines are opened. Opening must not add to it, which shows that the
    // events came from the store.
    const auto asked = messagesAsked();
    auto t1 = wait(r1->getTimeline());
    std::vector<QString> ids;
    for (const auto& e : t1->events()) ids.push_back(e->eventId());
    EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("$e1"), QStringLiteral("$h4"), QStringLiteral("$h3"),
                                         QStringLiteral("$h2"), QStringLiteral("$h1")}));
    auto t2 = wait(r2->getTimeline());
    ids.clear();
    for (const auto& e : t2->events()) ids.push_back(e->eventId());
    EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("$live"), QStringLiteral("$e2"), QStringLiteral("$g1")}));
    EXPECT_EQ(messagesAsked(), asked);
    // Older history goes on from before the kept window.
    EXPECT_TRUE(t1->canRequestHistory());
    h->http->onJson("GET", QStringLiteral("/_matrix/client/v3/rooms/*"), {{"chunk", Json::array()}, {"end", "tb1"}});
    wait(t1->requestHistory(5));
    const auto paged = h->http->requestsTo("GET", QStringLiteral("/_matrix/client/v3/rooms/*"));
    ASSERT_FALSE(paged.empty());
    // The token is the prev_batch sent with the longer window, so that paging starts before "$h1"
    // and does not fetch the kept events again.
    EXPECT_EQ(QUrlQuery(paged.back().url).queryItemValue(QStringLiteral("from")), QStringLiteral("tb1"));
}

// A room sent again with its older events around the held newest one, with
// no mark that the window widened: the older ones were stored after the
// newest and the row's preview became the room's oldest event.
class SlidingResentTest : public SlidingLoopTest, public ::testing::WithParamInterface<const char*> {};

// Runs once with the mark "initial" and once with no mark. In both cases the client has to notice
// by itself that "$e1" is already held and that what stands before it is older.
TEST_P(SlidingResentTest, ARoomResentAroundItsHeldEventKeepsItsNewestLast) {
    start();
    h->login();
    answer(FakeHttpClient::json(page("p1", 3, {1})));
    // The room's creation, an older message at -5 and the held "$e1" at 1, in the order in which
    // they happened. Appending the first two after the held event would turn that order round.
    Json resent = Json::array({stateEvent(QStringLiteral("m.room.create"), {}, {{"creator", "@b:hs.test"}}),
                               message(QStringLiteral("$o1"), QStringLiteral("@b:hs.test"), QStringLiteral("o1"), -5),
                               message(QStringLiteral("$e1"), QStringLiteral("@b:hs.test"), QStringLiteral("m1"), 1)});
    Json widened = page("p2", 3, {2, 3});
    Json room = {{"limited", false}, {"prev_batch", "tb"}, {"timeline", resent}};
    if (std::string(GetParam()) == "initial") room["initial"] = true;
    widened["rooms"]["!r1:hs.test"] = room;
    answer(FakeHttpClient::json(widened));
    auto r1 = h->client->room(QStringLiteral("!r1:hs.test"));
    ASSERT_TRUE(r1);
    ASSERT_TRUE(r1->lastEvent());
    EXPECT_EQ(r1->lastEvent()->eventId(), QStringLiteral("$e1"));
    const auto answered = std::find_if(updates.rbegin(), updates.rend(),
                                       [](const SyncUpdatePtr& u) { return u->nextBatch == QStringLiteral("p2"); });
    ASSERT_NE(answered, updates.rend());
    // The older events are no news to the answer's listeners.
    if (const auto* told = (*answered)->joined(QStringLiteral("!r1:hs.test"))) {
        // The update may leave the room's timeline empty or name "$e1" again. Anything else would
        // be announced to the user as a new message.
        for (const auto& e : told->timeline) EXPECT_EQ(e->eventId(), QStringLiteral("$e1"));
    }
    auto t1 = wait(r1->getTimeline());
    std::vector<QString> ids;
    for (const auto& e : t1->events()) ids.push_back(e->eventId());
    ASSERT_GE(ids.size(), 2u);
    // Timelines run from newest to oldest, so the held event comes first and "$o1" follows it.
    EXPECT_EQ(ids[0], QStringLiteral("$e1"));
    EXPECT_EQ(ids[1], QStringLiteral("$o1"));
}

// The value goes to the test as it is and decides whether the room gets the "initial" key.
INSTANTIATE_TEST_SUITE_P(Marks, SlidingResentTest, ::testing::Values("none", "initial"));

// A chat opened during a long poll waited for the poll's end (up to its
// time-out) before its timeline and the rest of its state were asked for.
TEST_F(SlidingLoopTest, OpeningAChatEndsTheLongPollSoItIsFollowedAtOnce) {
    start();
    h->login();
    answer(FakeHttpClient::json(page("p1", 3, {1})));
    answer(FakeHttpClient::json(page("p2", 3, {2, 3})));
    // Needed for the rest: long polls are sent when every room is known.
    ASSERT_TRUE(h->client->allRoomsKnown());
    // The long poll is out (after its spacing on the clock).
    for (int i = 0; i < 100 && h->http->heldCount("POST", kSlidingPath) == 0; ++i) {
        // The poll keeps its distance from the request before it, and that time passes on the fake
        // clock alone.
        h->clock->advance(std::chrono::milliseconds(100));
        h->settle();
    }
    ASSERT_EQ(h->http->heldCount("POST", kSlidingPath), 1u);
    const auto sent = h->http->requestsTo("POST", kSlidingPath).size();
    EXPECT_EQ(query(h->http->requestsTo("POST", kSlidingPath).back(), "timeout"), QStringLiteral("30000"));
    const auto errorsBefore = std::count(statuses.begin(), statuses.end(), SyncStatus::error);
    // A room of the first screenful is followed already: the poll goes on.
    auto inView = wait(h->client->room(QStringLiteral("!r1:hs.test"))->getTimeline());
    ASSERT_TRUE(h->settle());
    // Room 1 was in the first answer and is followed as a row in view, so opening it changes
    // nothing the server has to know and the poll need not end.
    EXPECT_EQ(h->http->requestsTo("POST", kSlidingPath).size(), sent);
    // Another one ends it, and the next request follows it.
    auto other = wait(h->client->room(QStringLiteral("!r3:hs.test"))->getTimeline());
    h->http->waitForRequests([&] { return h->http->requestsTo("POST", kSlidingPath).size() > sent; });
    ASSERT_EQ(h->http->requestsTo("POST", kSlidingPath).size(), sent + 1);
    const auto again = h->http->requestsTo("POST", kSlidingPath).back();
    // The position is repeated, since the poll was ended by the client and brought no answer that
    // could have moved it.
    EXPECT_EQ(query(again, "pos"), QStringLiteral("p2"));
    const Json body = Json::parse(again.body.toStdString());
    EXPECT_EQ(body["room_subscriptions"]["!r3:hs.test"]["timeline_limit"], 30);
    // Ending the poll on purpose must not look like a lost connection to the user.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), SyncStatus::error), errorsBefore);
}

// Rows scrolled into view opened with a request for their history: the
// loop followed only the first screenful.
TEST_F(SlidingLoopTest, RowsScrolledIntoViewAreFollowedWithTheirLastEventsUnlessTheStoreHoldsThem) {
    const auto id = [](int n) { return QStringLiteral("!r%1:hs.test").arg(n); };
    // A room of the list with more events than it sent; with twenty of
    // them; sent whole.
    const auto room = [](int n, int events, bool limited) {
        // The events are put in from oldest to newest: "$e1x20" has the time 80 and "$e1x1", the
        // last one, 99. limited says whether the server has more than it sent.
        Json timeline = Json::array();
        for (int i = events; i >= 1; --i)
            timeline.push_back(message(QStringLiteral("$e%1x%2").arg(n).arg(i), QStringLiteral("@b:hs.test"),
                                       QStringLiteral("m"), 100 * n - i));
        return Json{{"initial", true}, {"limited", limited}, {"required_state", {ownMember("join")}},
                    {"timeline", timeline}};
    };
    // The rooms are taken by value, because each is moved into the answer.
    const auto answerOf = [&](const char* pos, std::vector<std::pair<int, Json>> rooms) {
        Json a = {{"pos", pos}, {"lists", {{"all", {{"count", 6}}}}}, {"rooms", Json::object()}};
        for (auto& [n, r] : rooms) a["rooms"][id(n).toStdString()] = std::move(r);
        return FakeHttpClient::json(a);
    };
    start();
    h->login();
    answer(answerOf("p1", {{1, room(1, 1, true)}, {2, room(2, 1, true)}}));
    // The first screenful comes with its last twenty events; of the
    // further rooms !r5 comes with twenty too and !r6 whole.
    Json r1 = room(1, 20, true);
    // Makes the second sending of room 1 a longer window instead of a new room: the held "$e1x1"
    // is its last event and none of the twenty is live.
    r1.erase("initial");
    r1["unstable_expanded_timeline"] = true;
    r1["num_live"] = 0;
    answer(answerOf("p2", {{1, r1}, {3, room(3, 1, true)}, {4, room(4, 1, true)}}));
    answer(answerOf("p3", {{5, room(5, 20, true)}, {6, room(6, 1, false)}}));
    ASSERT_TRUE(h->client->allRoomsKnown());

    const auto polls = [this] { return h->http->requestsTo("POST", kSlidingPath).size(); };
    // Lets the clock run until the next request is out and held. The steps need this state,
    // because they check whether that very request is ended. The assertion leaves the lambda, not
    // the test.
    const auto pollOut = [&] {
        for (int i = 0; i < 100 && h->http->heldCount("POST", kSlidingPath) == 0; ++i) {
            h->clock->advance(std::chrono::milliseconds(100));
            h->settle();
        }
        ASSERT_EQ(h->http->heldCount("POST", kSlidingPath), 1u);
    };
    // Reads the newest request and gives each followed room with its limit. The list itself must
    // stay at one event per room, whatever is in view.
    const auto followed = [&] {
        const Json body = Json::parse(h->http->requestsTo("POST", kSlidingPath).back().body.toStdString());
        EXPECT_EQ(body["lists"]["all"]["timeline_limit"], 1);
        std::map<QString, int> out;
        if (body.contains("room_subscriptions"))
            for (const auto& [roomId, sub] : body["room_subscriptions"].items())
                out[QString::fromStdString(roomId)] = sub["timeline_limit"].get<int>();
        return out;
    };
    pollOut();
    // Before any row is reported as in view, the first screenful is followed, here rooms 1 and 2.
    EXPECT_EQ(followed(), (std::map<QString, int>{{id(1), 20}, {id(2), 20}}));

    struct Step {
        const char* name;
        std::vector<QString> inView;
        // An empty map stands for no new request at all, not for a request that follows nobody.
        std::map<QString, int> followed;  // by the next request; none: the poll goes on
    };
    // A row is followed while the store lacks its last events. Rooms 3 and 4 came with one event
    // and more on the server. Room 5 has its twenty and room 6 was sent whole, so neither is asked
    // for. On the way back room 1 has its twenty, while rooms 2 and 3 were never sent theirs.
    const std::vector<Step> steps = {
        {"scrolled down: the rows without their events are followed, those out of view no more",
         {id(3), id(4), id(5), id(6)}, {{id(3), 20}, {id(4), 20}}},
        {"rows whose events are stored end no poll", {id(4), id(5), id(6)}, {}},
        {"scrolled back: a row the store holds is not asked again", {id(1), id(2), id(3)}, {{id(2), 20}, {id(3), 20}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const auto before = polls();
        h->client->setRowsInView(step.inView);
        // Nothing may happen here, so the test waits until all is quiet and counts. The polls were
        // counted before the call, since the request could leave at once.
        if (step.followed.empty()) {
            ASSERT_TRUE(h->settle());
            EXPECT_EQ(polls(), before);
            continue;
        }
        h->http->waitForRequests([&] { return polls() > before; });
        ASSERT_EQ(polls(), before + 1);
        EXPECT_EQ(followed(), step.followed);
        // The next step needs a held poll again.
        pollOut();
    }

    // A gap in a held row in view: its last events are asked for again.
    const auto before = polls();
    // A limited timeline with one new event: something between it and the stored ones is absent,
    // so the twenty that room 1 had no longer count as its last events.
    Json gap = {{"limited", true},
                {"timeline", {message(QStringLiteral("$late"), QStringLiteral("@b:hs.test"), QStringLiteral("late"), 500)}}};
    answer(answerOf("p4", {{1, gap}}));
    pollOut();
    ASSERT_GT(polls(), before);
    // Rooms 1, 2 and 3 are still the rows in view from the last step. Room 1 has joined the other
    // two because of the gap.
    EXPECT_EQ(followed(), (std::map<QString, int>{{id(1), 20}, {id(2), 20}, {id(3), 20}}));
}

// The demo's chat with Boris showed 1 unread: his message, the user's reply
// and his reaction to it. The first screenful carries one event per room
// (the reaction), so the notification list was read without the reply; the
// reply came later with the room's older events and read nothing.
struct OwnReplySeenLate {
    const char* name;
    // The reply can become known after the first counts are in or while they are still being read.
    // Both orders have to end with the same count.
    bool countsOutMeanwhile;  // the first asking is still out when the older events come
};

// Found by GoogleTest through the type's namespace. It prints the name of the case instead of the
// bytes of the struct.
void PrintTo(const OwnReplySeenLate& c, std::ostream* os) { *os << c.name; }

class OwnReplySeenLateTest : public SlidingLoopTest, public ::testing::WithParamInterface<OwnReplySeenLate> {};

TEST_P(OwnReplySeenLateTest, AnOwnReplyAmongOlderEventsReadsWhatTheServerCountedBeforeIt) {
    const QString boris = QStringLiteral("@boris:hs.test");
    // His message is at 10, the user's reply at 11 and his reaction at 12. The server lists the
    // message as unread, although the reply shows that it was read.
    Json hisMessage = notification(2, false);
    hisMessage["event"] = {{"type", "m.room.message"}, {"origin_server_ts", 10}};
    notifications = Json::array({hisMessage});
    const Json reaction = {{"type", "m.reaction"},
                           {"event_id", "$react"},
                           {"sender", boris.toStdString()},
                           {"origin_server_ts", 12},
                           {"content", {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", "$mine"}, {"key", "x"}}}}}};
    start();
    h->login();
    // Held after the login and before the first answer, which is what sets off the first reading.
    if (GetParam().countsOutMeanwhile) h->http->hold("GET", kNotificationsPath);
    Json first = page("p1", 2, {1, 2});
    // Marked as limited, with the reaction as the one event: the client knows that it does not
    // hold what came before.
    first["rooms"]["!r2:hs.test"]["limited"] = true;
    first["rooms"]["!r2:hs.test"]["timeline"] = Json::array({reaction});
    answer(FakeHttpClient::json(first));
    auto r2 = h->client->room(QStringLiteral("!r2:hs.test"));
    ASSERT_TRUE(r2);
    if (!GetParam().countsOutMeanwhile) {
        settleCounts();
        // One unread is right for what is known at this point. It proves that the reply sent below
        // is what changes the count.
        ASSERT_EQ(r2->notificationCount(), 1) << "the reply is not known yet";
    }
    // The room followed with its last events: the reply is among the older ones.
    Json older = {{"unstable_expanded_timeline", true}, {"num_live", 0}, {"limited", false},
                  {"timeline", {message(QStringLiteral("$his"), boris, QStringLiteral("Saturday?"), 10),
                                message(QStringLiteral("$mine"), kMe, QStringLiteral("Yes"), 11), reaction}}};
    answer(FakeHttpClient::json({{"pos", "p2"}, {"lists", {{"all", {{"count", 2}}}}}, {"rooms", {{"!r2:hs.test", older}}}}));
    if (GetParam().countsOutMeanwhile) {
        h->http->release("GET", kNotificationsPath);
        h->http->unhold("GET", kNotificationsPath);
    }
    settleCounts();
    // The reply at 11 is later than his message at 10, so the message is read, even though the
    // reply came as history and not as news.
    EXPECT_EQ(r2->notificationCount(), 0);
    EXPECT_EQ(r2->highlightCount(), 0);
    // Two readings in either order: the first one for all rooms, and another after the reply has
    // turned up.
    EXPECT_EQ(notificationReads, 2) << "asked once more, for that room";
}

INSTANTIATE_TEST_SUITE_P(Timing, OwnReplySeenLateTest,
                         ::testing::Values(OwnReplySeenLate{"after the first counts", false},
                                           OwnReplySeenLate{"while they are read", true}),
                         [](const ::testing::TestParamInfo<OwnReplySeenLate>& param) {
                             // Test names may hold letters, digits and underscores, so the
                             // readable names with their spaces cannot be used here.
                             return std::string(param.param.countsOutMeanwhile ? "CountsOut" : "CountsIn");
                         });

} // namespace
} // namespace tolm::mx::test

namespace tolm::mx::test {
namespace {

// The demo's list differed after a restart: the chat whose newest message
// came before a reaction to it had no last event stored, an own reply read
// nothing once its run was over, and the last sender went unnamed.
TEST_F(SlidingLoopTest, ARestartShowsTheCountsLastEventsAndSendersTheFirstSignInShowed) {
    const QString boris = QStringLiteral("@boris:hs.test");
    const QString anna = QStringLiteral("@anna:hs.test");
    auto unread = [](int room, qint64 ts) {
        Json n = notification(room, false);
        n["event"] = {{"type", "m.room.message"}, {"origin_server_ts", ts}};
        return n;
    };
    // What the server lists: no receipts, so each message of theirs is unread there.
    notifications = {unread(1, 10), unread(2, 20), unread(2, 22)};
    // Refers to the user's own "$mine", which is not in the first answer, so the client first
    // meets the reaction without the message it belongs to.
    const Json reaction = {{"type", "m.reaction"},
                           {"event_id", "$react"},
                           {"sender", boris.toStdString()},
                           {"origin_server_ts", 12},
                           {"content", {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", "$mine"}, {"key", "x"}}}}}};
    const Json herReply = message(QStringLiteral("$her2"), anna, QStringLiteral("It is"), 22);
    start();
    h->login();
    Json first = {{"pos", "p1"}, {"lists", {{"all", {{"count", 2}}}}}, {"rooms", Json::object()}};
    // The reaction is the one event room 1 starts with. The message to show as its last event
    // comes with the second answer.
    first["rooms"]["!r1:hs.test"] = {{"initial", true}, {"required_state", {ownMember("join")}},
                                     {"timeline", {reaction}}, {"limited", true}};
    first["rooms"]["!r2:hs.test"] = {{"initial", true}, {"required_state", {ownMember("join")}},
                                     {"timeline", {herReply}}, {"limited", true}};
    answer(FakeHttpClient::json(first));
    // Both followed with their last events: the own replies are among the older ones.
    auto older = [](Json timeline, Json state) {
        return Json{{"unstable_expanded_timeline", true}, {"num_live", 0}, {"limited", false},
                    {"required_state", std::move(state)}, {"timeline", std::move(timeline)}};
    };
    // In room 1 the own reply at 11 reads his message at 10: none unread. In room 2 the own
    // message at 21 reads hers at 20, and her reply at 22 stays: one unread. Her member event
    // comes along too, so that her name can be shown.
    Json wider = {{"pos", "p2"}, {"lists", {{"all", {{"count", 2}}}}}, {"rooms", Json::object()}};
    wider["rooms"]["!r1:hs.test"] =
        older({message(QStringLiteral("$his"), boris, QStringLiteral("Saturday?"), 10),
               message(QStringLiteral("$mine"), kMe, QStringLiteral("Yes"), 11), reaction},
              Json::array());
    wider["rooms"]["!r2:hs.test"] =
        older({message(QStringLiteral("$her1"), anna, QStringLiteral("Hi"), 20),
               message(QStringLiteral("$mine2"), kMe, QStringLiteral("Real?"), 21), herReply},
              Json::array({stateEvent(QStringLiteral("m.room.member"), anna, {{"membership", "join"}, {"displayname", "Anna Petrova"}},
                          anna, QStringLiteral("$annaJoin"))}));
    answer(FakeHttpClient::json(wider));
    settleCounts();

    // Gathers for each room the count and the id of the last event. The same lambda is used before
    // and after the restart, so the two views are compared as a whole.
    auto shown = [this] {
        std::map<QString, std::pair<int, QString>> out;
        for (const auto& r : h->client->rooms())
            out[r->id()] = {r->notificationCount(), r->lastEvent() ? r->lastEvent()->eventId() : QString()};
        return out;
    };
    // Room 1 shows "$mine" and not the later reaction: a reaction does not become a chat's last
    // event.
    const std::map<QString, std::pair<int, QString>> firstSignIn = {
        {QStringLiteral("!r1:hs.test"), {0, QStringLiteral("$mine")}},
        {QStringLiteral("!r2:hs.test"), {1, QStringLiteral("$her2")}}};
    EXPECT_EQ(shown(), firstSignIn);

    const int readsBefore = notificationReads;
    restart();
    // An answer with no rooms, so everything compared below has to come from the store and from
    // the notification list.
    answer(FakeHttpClient::json({{"pos", "p3"}, {"lists", {{"all", {{"count", 2}}}}}}));
    settleCounts();
    EXPECT_EQ(notificationReads, readsBefore + 1) << "the list is read again after the restart";
    EXPECT_EQ(shown(), firstSignIn);
    auto r2 = h->client->room(QStringLiteral("!r2:hs.test"));
    ASSERT_TRUE(r2);
    auto sender = r2->member(anna);
    ASSERT_TRUE(sender) << "the last event's sender is loaded with the room";
    // The name comes from the stored member event, as the answer after the restart holds no state.
    EXPECT_EQ(sender->displayName, QStringLiteral("Anna Petrova"));
}

// A first sign-in's rooms are read ahead on the store's thread as a
// restart's are: each widening answer's rooms are in place with their last
// event's preview tree made and the list's questions answered from what was
// read there, and their state events keep no tree.
TEST_F(SlidingLoopTest, TheRoomsOfEachAnswerArriveReadAheadAsARestartsDo) {
    start();
    h->login();
    // Makes a room with the state a row needs. For a space the type stands in the content of the
    // create event. The user's own level of 40 and the name "Boris" are values that can come from
    // these events alone.
    auto roomOf = [](int n, const char* name, bool space) {
        Json create = space ? Json{{"type", "m.space"}} : Json::object();
        return Json{{"initial", true},
                    {"required_state",
                     {stateEvent(QStringLiteral("m.room.create"), {}, create, QStringLiteral("@b:hs.test")),
                      stateEvent(QStringLiteral("m.room.name"), {}, {{"name", name}}),
                      stateEvent(QStringLiteral("m.room.power_levels"), {}, {{"users", {{kMe.toStdString(), 40}}}}),
                      stateEvent(QStringLiteral("m.room.member"), QStringLiteral("@b:hs.test"),
                                 {{"membership", "join"}, {"displayname", "Boris"}}, QStringLiteral("@b:hs.test")),
                      ownMember("join")}},
                    {"timeline", {message(QStringLiteral("$e%1").arg(n), QStringLiteral("@b:hs.test"),
                                          QStringLiteral("m%1").arg(n), n)}}};
    };
    // Two answers, so that the rooms of a later widening are checked as well as those of the
    // first. " First " has spaces around it to show that a name is trimmed.
    const struct {
        const char* pos;
        std::vector<std::tuple<int, const char*, bool>> rooms;
    } answers[] = {{"p1", {{1, " First ", false}, {2, "Second", true}}}, {"p2", {{3, "Third", false}}}};
    for (const auto& a : answers) {
        Json rooms = Json::object();
        for (const auto& [n, name, space] : a.rooms)
            rooms[QStringLiteral("!r%1:hs.test").arg(n).toStdString()] = roomOf(n, name, space);
        // The count of 3 is more than the two rooms of the first screenful, so the window has to
        // widen once for "Third".
        answer(FakeHttpClient::json({{"pos", a.pos}, {"lists", {{"all", {{"count", 3}}}}}, {"rooms", rooms}}));
        for (const auto& [n, name, space] : a.rooms) {
            SCOPED_TRACE(n);
            auto r = h->client->room(QStringLiteral("!r%1:hs.test").arg(n));
            ASSERT_TRUE(r && r->lastEvent());
            // The last event has its parsed content ready, so the first drawing of the row need
            // not parse it. This is asked before the other checks, which could change what is
            // held.
            EXPECT_TRUE(r->lastEvent()->holdsTree());
            EXPECT_EQ(r->isSpace(), space);
            EXPECT_EQ(r->name(), QString::fromLatin1(name).trimmed());
            EXPECT_EQ(r->ownPowerLevel(), 40);
            EXPECT_EQ(r->memberDisplayName(QStringLiteral("@b:hs.test")), QStringLiteral("Boris"));
            for (const char* type : {"m.room.create", "m.room.name", "m.room.power_levels"})
                EXPECT_FALSE(r->getState(QString::fromLatin1(type))->holdsTree()) << type;
            // Checked after the member's name was read above: the answer came from what was read
            // ahead, and the state event was not parsed again for it.
            EXPECT_FALSE(r->getState(QStringLiteral("m.room.member"), QStringLiteral("@b:hs.test"))->holdsTree());
        }
    }
    // The second range ends at 2, the last of three rooms, and its answer completes the window.
    EXPECT_TRUE(h->client->allRoomsKnown());
}

} // namespace
} // namespace tolm::mx::test
