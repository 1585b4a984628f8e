/*
 * Checks how events, sync answers and read receipts are taken from JSON trees, and how an event
 * changes once it is read. Event::fromJson builds an event from any JSON value, and withStatus,
 * withEventId, withContent and redactedBy each derive another event from it. SyncUpdate::fromJson
 * sorts an answer into rooms that hold such events and throws when the outer shape is wrong, while
 * receiptsOf flattens receipt content into updates that RoomReceipts::apply folds in one by one.
 * Each test builds its own input and shares no state, so they can run in any order.
 */
#include "matrix_client/event.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/sync_update.h"
#include "matrix_client/types.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tolm::mx;
using nlohmann::json;

TEST(EventTest, ReadsTolerantlyAndNeverThrows) {
    // Three values are no object at all; the fourth is an object whose fields have the wrong
    // types. The number 5 as type reads as empty text, the text "x" as content reads as an object,
    // and "soon" as a time reads as 0.
    for (const json& bad : {json(nullptr), json(42), json::array(), json{{"type", 5}, {"content", "x"}, {"origin_server_ts", "soon"}}}) {
        auto e = Event::fromJson(bad);
        EXPECT_TRUE(e->type().isEmpty());
        EXPECT_TRUE(e->content().is_object());
        EXPECT_TRUE(e->unsignedData().is_object());
        EXPECT_EQ(e->originServerTs(), 0);
        EXPECT_EQ(e->status(), SendState::synced);
        EXPECT_FALSE(e->redacted());
    }
    // The event names no room itself, so the room id handed in as the second argument is the one
    // it reports.
    auto e = Event::fromJson({{"type", "m.room.message"}, {"event_id", "$1"}, {"state_key", 7}}, QStringLiteral("!r:x"));
    EXPECT_EQ(e->roomId(), QStringLiteral("!r:x"));
    EXPECT_FALSE(e->isState()); // a state key that is not text does not count
}

TEST(EventTest, LocalIdRelationsAndShownContent) {
    auto plain = Event::fromJson({{"event_id", "$e"}, {"type", "m.room.message"}, {"content", {{"body", "hi"}}}});
    EXPECT_EQ(plain->localId(), QStringLiteral("$e"));
    // The transaction id wins over the event id as local id, so a message sent from here keeps one
    // identity when the server's copy arrives under another event id.
    auto echo = Event::fromJson({{"event_id", "$e"}, {"unsigned", {{"transaction_id", "tx1"}}}});
    EXPECT_EQ(echo->localId(), QStringLiteral("tx1"));

    // An edit carries two bodies: "* new" for clients that don't know edits, and the inner
    // m.new_content, which is the one to show.
    auto edit = Event::fromJson({{"type", "m.room.message"},
                                 {"content", {{"body", "* new"},
                                              {"m.new_content", {{"body", "new"}}},
                                              {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", "$e"}}}}}});
    EXPECT_EQ(edit->relationshipType(), QStringLiteral("m.replace"));
    EXPECT_EQ(edit->relationshipEventId(), QStringLiteral("$e"));
    EXPECT_EQ(edit->shownContent()["body"], "new");
    // The replacement content is text instead of an object, so the outer content is shown and the
    // body "* x" stays readable.
    auto brokenEdit = Event::fromJson({{"content", {{"body", "* x"}, {"m.new_content", "x"},
                                                    {"m.relates_to", {{"rel_type", "m.replace"}}}}}});
    EXPECT_EQ(brokenEdit->shownContent()["body"], "* x");

    // A reply has no rel_type; its target sits one level deeper, under m.in_reply_to.
    auto reply = Event::fromJson({{"content", {{"m.relates_to", {{"m.in_reply_to", {{"event_id", "$q"}}}}}}}});
    EXPECT_EQ(reply->inReplyTo(), QStringLiteral("$q"));
    auto reaction = Event::fromJson({{"type", "m.reaction"},
                                     {"content", {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", "$e"}, {"key", "😀"}}}}}});
    EXPECT_EQ(reaction->annotationKey(), QStringLiteral("😀"));
}

TEST(EventTest, SendStateTravelsInUnsignedDataAndChangesMakeNewObjects) {
    auto e = Event::fromJson({{"event_id", "tx"}, {"content", {{"body", "b"}}}});
    auto failed = e->withStatus(SendState::error);
    EXPECT_NE(failed, e);
    EXPECT_EQ(e->status(), SendState::synced);
    EXPECT_EQ(failed->status(), SendState::error);
    // A synthetic sync answer carries the mark; reading it back keeps it.
    EXPECT_EQ(Event::fromJson(failed->toJson())->status(), SendState::error);
    // The change starts from the failed copy, so the new state has to replace the error mark
    // rather than sit beside it.
    auto sent = failed->withEventId(QStringLiteral("$real"), SendState::sent);
    EXPECT_EQ(sent->eventId(), QStringLiteral("$real"));
    EXPECT_EQ(sent->status(), SendState::sent);
    // Synced is stored as the absence of the mark: an event without the key reads as synced, so
    // going back to synced has to remove the key.
    EXPECT_FALSE(sent->withStatus(SendState::synced)->unsignedData().contains(kSendStateKey));
}

TEST(EventTest, RedactionKeepsOnlyWhatTheRulesKeep) {
    struct Case {
        const char* type;
        json content;
        // The content expected to be left after redaction.
        json kept;
    };
    // A message loses its whole content, a member event keeps its membership but not the name or
    // avatar, and the unknown power level key "custom" goes while "users" and "ban" stay. Both
    // keys of the create event survive, so a space can still be told from a room.
    const Case cases[] = {
        {"m.room.message", {{"body", "secret"}, {"msgtype", "m.text"}}, json::object()},
        {"m.room.member", {{"membership", "join"}, {"displayname", "Al"}, {"avatar_url", "mxc://x/y"}},
         {{"membership", "join"}}},
        {"m.room.power_levels", {{"users", {{"@a:x", 100}}}, {"ban", 50}, {"custom", 1}},
         {{"users", {{"@a:x", 100}}}, {"ban", 50}}},
        {"m.room.join_rules", {{"join_rule", "invite"}, {"extra", true}}, {{"join_rule", "invite"}}},
        {"m.room.create", {{"creator", "@a:x"}, {"type", "m.space"}}, {{"creator", "@a:x"}, {"type", "m.space"}}},
    };
    auto redaction = Event::fromJson({{"type", "m.room.redaction"}, {"event_id", "$r"}, {"redacts", "$e"}});
    for (const auto& c : cases) {
        // The same content is also placed in prev_content, because a redaction that cleaned the
        // content alone would leave the removed text readable in the unsigned data.
        auto e = Event::fromJson({{"type", c.type}, {"event_id", "$e"}, {"content", c.content},
                                  {"unsigned", {{"prev_content", c.content}, {"age", 5}}}});
        auto red = e->redactedBy(*redaction);
        EXPECT_EQ(red->content(), c.kept) << c.type;
        EXPECT_TRUE(red->redacted());
        // The redaction event itself is kept inside the redacted one, so its id can be looked up
        // there.
        EXPECT_EQ(red->redactedBecause()["event_id"], "$r");
        EXPECT_TRUE(red->prevContent().is_null());
        EXPECT_EQ(red->eventId(), QStringLiteral("$e"));
        EXPECT_FALSE(e->redacted()); // the original object is untouched
    }
    EXPECT_EQ(redaction->redacts(), QStringLiteral("$e"));
    // The target may stand at the top level, as in the redaction above, or inside the content;
    // here it stands in the content alone.
    EXPECT_EQ(Event::fromJson({{"content", {{"redacts", "$v11"}}}})->redacts(), QStringLiteral("$v11"));
}

TEST(EventTest, UserIdsAndFallbackNames) {
    struct Case { const char* id; bool valid; const char* name; };
    // The first colon ends the local part, so "@a:localhost:8448" is valid with its port and gives
    // "A". Underscores separate words, and runs of them or those at the edges leave no empty word:
    // "__ann__lee_" becomes "Ann Lee". With nothing before the colon there is no name to derive,
    // hence "Unknown user".
    const Case cases[] = {
        {"@john_doe:example.org", true, "John Doe"},
        {"@a:localhost:8448", true, "A"},
        {"@Upper:x", false, "Upper"},
        {"john:x", false, "John"},
        {"@:x", false, "Unknown user"},
        {"@x", false, "X"},
        {"@__ann__lee_:x", true, "Ann Lee"},
        {"@\xc3\xa9mile:x", false, "\xc3\x89mile"},
    };
    for (const auto& c : cases) {
        // Validity and name are checked apart, since an invalid id still needs something to show:
        // "@Upper:x" fails the check and yet gives "Upper".
        EXPECT_EQ(isValidUserId(QString::fromUtf8(c.id)), c.valid) << c.id;
        EXPECT_EQ(fallbackNameOf(QString::fromUtf8(c.id)), QString::fromUtf8(c.name)) << c.id;
    }
}

// A changed copy reads its own content and unsigned data, also once the
// event it was made from is gone.
TEST(EventTest, ChangedCopiesOutliveTheirSource) {
    const auto redaction = Event::fromJson({{"type", "m.room.redaction"}, {"event_id", "$red"}});
    struct Case {
        const char* what;
        // Takes the source by reference, so the call itself leaves no extra owner that would keep
        // the source alive.
        std::function<EventPtr(const EventPtr&)> change;
        json content;
    };
    // The redaction case captures the redaction event by reference, which is why that event is
    // declared before the table.
    const Case cases[] = {
        {"status", [](const EventPtr& e) { return e->withStatus(SendState::error); }, {{"body", "b"}}},
        {"event id", [](const EventPtr& e) { return e->withEventId(QStringLiteral("$2"), SendState::sent); },
         {{"body", "b"}}},
        {"content", [](const EventPtr& e) { return e->withContent({{"body", "new"}}); }, {{"body", "new"}}},
        {"redaction", [&](const EventPtr& e) { return e->redactedBy(*redaction); }, json::object()},
    };
    for (const auto& c : cases) {
        auto source = Event::fromJson({{"type", "m.room.message"}, {"event_id", "tx"},
                                       {"unsigned", {{"transaction_id", "tx"}}}, {"content", {{"body", "b"}}}});
        auto changed = c.change(source);
        // Nothing has been read from the changed event yet, so every read below happens after the
        // test let go of the source.
        source.reset();
        EXPECT_EQ(changed->content(), c.content) << c.what;
        EXPECT_EQ(changed->transactionId(), QStringLiteral("tx")) << c.what;
        // The content accessor and the whole tree must agree; a change that reached only one of
        // them would show here.
        EXPECT_EQ(changed->content(), changed->json()["content"]) << c.what;
    }
}

TEST(SyncUpdateTest, ReadsEveryPartAndSkipsEventsThatAreNotObjects) {
    json answer = {
        {"next_batch", "s5"},
        {"account_data", {{"events", {{{"type", "m.direct"}, {"content", json::object()}}, 5}}}},
        {"rooms",
         {{"join", {{"!j:x", {{"timeline", {{"events", {{{"type", "m.room.message"}, {"event_id", "$1"}}, "junk"}},
                                            {"limited", true}, {"prev_batch", "p"}}},
                              {"unread_notifications", {{"notification_count", 2}, {"highlight_count", "x"}}},
                              {"summary", {{"m.heroes", {"@a:x", 3}}, {"m.joined_member_count", 4}}}}}}},
          {"invite", {{"!i:x", {{"invite_state", {{"events", {{{"type", "m.room.member"}, {"state_key", "@me:x"}}}}}}}}}},
          {"leave", {{"!l:x", json::object()}}}}}};
    auto u = SyncUpdate::fromJson(answer);
    EXPECT_EQ(u->nextBatch, QStringLiteral("s5"));
    EXPECT_FALSE(u->isSynthetic());
    // The number 5 in the list is dropped without a trace, which leaves the m.direct event.
    ASSERT_EQ(u->accountData.size(), 1u);
    ASSERT_EQ(u->join.size(), 1u);
    const auto& j = u->join[0];
    EXPECT_EQ(j.timeline.size(), 1u);
    // The event has no room id of its own; it gets the key under which its room stood in the
    // answer.
    EXPECT_EQ(j.timeline[0]->roomId(), QStringLiteral("!j:x"));
    EXPECT_TRUE(j.limited);
    EXPECT_EQ(j.prevBatch, QStringLiteral("p"));
    EXPECT_EQ(j.notificationCount, 2);
    // The highlight count is the text "x", which is not taken as a number and does not spoil the
    // notification count beside it.
    EXPECT_FALSE(j.highlightCount);
    ASSERT_TRUE(j.summary);
    // The hero 3 is not text and is left out, while the list itself still counts as present.
    EXPECT_EQ(j.summary->heroes, std::optional<std::vector<QString>>({QStringLiteral("@a:x")}));
    EXPECT_EQ(j.summary->joinedMemberCount, 4);
    ASSERT_EQ(u->invite.size(), 1u);
    EXPECT_EQ(u->invite[0].state.size(), 1u);
    EXPECT_EQ(u->invite[0].membership, Membership::invite);
    ASSERT_EQ(u->leave.size(), 1u);
    // The lookup returns a pointer to the element in the join list, not to a copy, so it is good
    // only as long as the update and that list stay as they are.
    EXPECT_EQ(u->joined(QStringLiteral("!j:x")), &u->join[0]);
}

TEST(SyncUpdateTest, WrongShapesAreMalformed) {
    // The faults lie in the answer's own parts, outside any room, so there is no smaller piece to
    // drop and the whole answer is refused.
    const char* bad[] = {
        R"([])",
        R"({"next_batch": 5})",
        R"({"next_batch": "s", "rooms": []})",
        R"({"next_batch": "s", "account_data": {"events": "x"}})",
    };
    for (const char* text : bad) {
        try {
            SyncUpdate::fromJson(json::parse(text));
            // Reached only when nothing was thrown.
            ADD_FAILURE() << text;
        } catch (const MatrixException& e) {
            EXPECT_EQ(e.kind(), MatrixException::Kind::malformed) << text;
        }
    }
}

// A room of the wrong shape is left out; the other rooms are read.
TEST(SyncUpdateTest, ARoomOfTheWrongShapeIsSkipped) {
    // The fault sits at three depths: the room itself is an array, its event list is an object, or
    // its state is a number.
    const char* rooms[] = {
        R"({"!r:x": [], "!s:x": {}})",
        R"({"!r:x": {"timeline": {"events": {}}}, "!s:x": {}})",
        R"({"!r:x": {"state": 5}, "!s:x": {}})",
    };
    for (const char* text : rooms) {
        const auto u = SyncUpdate::fromJson({{"next_batch", "s"}, {"rooms", {{"join", json::parse(text)}}}});
        // Stops the test before the first room is read from a list that may be empty.
        ASSERT_EQ(u->join.size(), 1u) << text;
        EXPECT_EQ(u->join[0].roomId, QStringLiteral("!s:x"));
    }
}

TEST(ReceiptsTest, TheLaterOfPublicAndPrivateReceiptsCountsPerThread) {
    const json content = {
        {"$a", {{"m.read", {{"@u:x", {{"ts", 100}}}}}, {"m.read.private", {{"@v:x", {{"ts", 300}}}}}}},
        {"$b", {{"m.read.private", {{"@u:x", {{"ts", 200}}}}}, {"m.read", {{"@w:x", {{"ts", 50}, {"thread_id", "main"}}}}}}},
        {"$c", {{"m.read", {{"@w:x", {{"ts", 60}, {"thread_id", "$root"}}}}}, {"m.fully_read", {{"@u:x", {{"ts", 1}}}}}}},
    };
    const auto updates = receiptsOf(content);
    // Two updates come from "$a", two from "$b" and one from "$c"; the m.fully_read entry is not a
    // receipt and adds none.
    EXPECT_EQ(updates.size(), 5u);
    RoomReceipts receipts;
    for (const auto& r : updates) receipts.apply(r);
    // The public receipt at "$a" has time 100 and the private one at "$b" has 200, so the private
    // one sets the position.
    EXPECT_EQ(receipts.global.at(QStringLiteral("@u:x")).eventId, QStringLiteral("$b"));
    EXPECT_EQ(receipts.global.at(QStringLiteral("@v:x")).eventId, QStringLiteral("$a"));
    // The receipt at "$c" is later, 60 against 50, but belongs to the thread "$root" and must not
    // move the main thread.
    EXPECT_EQ(receipts.mainThread.at(QStringLiteral("@w:x")).eventId, QStringLiteral("$b"));
    // Receipts that name a thread stay out of the global positions.
    EXPECT_EQ(receipts.global.count(QStringLiteral("@w:x")), 0u);
    // An older receipt arriving late does not move the position back.
    receipts.apply({QStringLiteral("@u:x"), QStringLiteral("m.read"), {}, {QStringLiteral("$old"), 10}});
    // Time 10 is earlier than the 200 already held, so the position stays at "$b".
    EXPECT_EQ(receipts.global.at(QStringLiteral("@u:x")).eventId, QStringLiteral("$b"));
}
