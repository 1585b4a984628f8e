// Events and sync answers read from their text: the same results as from a
// tree, and broken input rejected item by item without a crash.

#include "matrix_client/event.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/sync_update.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace tolm::mx;
using nlohmann::json;

namespace {

// Compares two readings of one event through their accessors. Fields such as type and sender come
// before content(), which makes a text event build and keep its tree. The checks do not stop at
// the first difference, so one run shows each field that differs, and the last argument names the
// case in the failure output.
void expectSameEvent(const Event& a, const Event& b, const std::string& what) {
    EXPECT_EQ(a.type(), b.type()) << what;
    EXPECT_EQ(a.eventId(), b.eventId()) << what;
    EXPECT_EQ(a.senderId(), b.senderId()) << what;
    EXPECT_EQ(a.roomId(), b.roomId()) << what;
    EXPECT_EQ(a.stateKey(), b.stateKey()) << what;
    EXPECT_EQ(a.originServerTs(), b.originServerTs()) << what;
    EXPECT_EQ(a.status(), b.status()) << what;
    EXPECT_EQ(a.transactionId(), b.transactionId()) << what;
    EXPECT_EQ(a.localId(), b.localId()) << what;
    EXPECT_EQ(a.content(), b.content()) << what;
    EXPECT_EQ(a.unsignedData(), b.unsignedData()) << what;
    EXPECT_EQ(a.json(), b.json()) << what;
    EXPECT_EQ(a.redacted(), b.redacted()) << what;
    EXPECT_EQ(a.relationshipType(), b.relationshipType()) << what;
}

} // namespace

TEST(EventTextTest, ReadsAsTheTreeReads) {
    // The odd values matter most: a state key that is a number, a time with a fraction, a time too
    // large for a signed 64-bit number, and unsigned data that is text. The redacted_because case
    // hides a transaction id one level down, which must not be taken for the event's own. The tree
    // reading is the yardstick, so no expected values are listed.
    const json cases[] = {
        {{"type", "m.room.message"}, {"event_id", "$1"}, {"sender", "@a:x"}, {"origin_server_ts", 1700000000123LL},
         {"content", {{"msgtype", "m.text"}, {"body", "hi \u00e9\U0001F600"}}}},
        {{"type", "m.room.member"}, {"state_key", "@b:x"}, {"sender", "@b:x"}, {"content", {{"membership", "join"}}}},
        {{"type", "m.room.name"}, {"state_key", ""}, {"content", {{"name", "N"}}}},
        {{"type", "m.room.message"}, {"state_key", 7}, {"origin_server_ts", 12.9}},
        {{"type", 5}, {"content", "x"}, {"origin_server_ts", "soon"}, {"sender", json::array()}},
        {{"event_id", "tx"}, {"unsigned", {{"transaction_id", "tx"}, {kSendStateKey, "error"}, {"age", 3}}}},
        {{"event_id", "$e"}, {"unsigned", {{"redacted_because", {{"event_id", "$r"}, {"unsigned", {{"transaction_id", "no"}}}}}}}},
        {{"type", "m.room.message"}, {"room_id", "!other:x"}, {"origin_server_ts", 18446744073709551615ULL}},
        {{"content", {{"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", "$e"}}}, {"m.new_content", {{"body", "n"}}}}}},
        {{"unsigned", "not an object"}, {"origin_server_ts", -5}},
        json::object(),
    };
    const QString room = QStringLiteral("!r:x");
    for (const auto& c : cases) {
        auto fromText = Event::fromText(c.dump(), room);
        // Text that can't be read gives a null pointer, and the comparison below dereferences it.
        ASSERT_TRUE(fromText) << c.dump();
        auto fromTree = Event::fromJson(c, room);
        expectSameEvent(*fromText, *fromTree, c.dump());
    }
}

// Texts as other servers may write them: escapes, spacing, repeated keys.
TEST(EventTextTest, WrittenFormsReadAsTheTreeReads) {
    const char* texts[] = {
        R"({"t\u0079pe":"m.x","sender":"@\u00e9\ud83d\ude00:x","event_id":"$\/1","content":{"body":"a\"b\\c\n"}})",
        " {\n\t\"type\" : \"m.room.message\" ,\r\n \"origin_server_ts\" : 1.5e3 , \"content\" : { } } \n",
        R"({"type":"a","type":"b","state_key":"k","state_key":5,"origin_server_ts":7,"origin_server_ts":"x"})",
        R"({"unsigned":{"transaction_id":"t1","tolm.send_state":"sending"},"unsigned":{"age":1}})",
        R"({"unsigned":{"transaction_id":5,"tolm.send_state":"nonsense","x":[{"transaction_id":"no"}]}})",
        R"({"origin_server_ts":-9223372036854775808,"content":{"n":[true,false,null,-0.0,1E+2]}})",
        R"({"origin_server_ts":99999999999999999999999})",
    };
    for (const char* text : texts) {
        auto fromText = Event::fromText(text, QStringLiteral("!r:x"));
        ASSERT_TRUE(fromText) << text;
        // Parsing the very same text into a tree keeps the spacing, escapes and repeated keys out
        // of the comparison, so what is left is a difference in meaning.
        expectSameEvent(*fromText, *Event::fromJson(json::parse(text), QStringLiteral("!r:x")), text);
    }
}

TEST(EventTextTest, ChangesOfATextEventMatchChangesOfATreeEvent) {
    const json source = {{"type", "m.room.message"}, {"event_id", "tx"}, {"unsigned", {{"transaction_id", "tx"}}},
                         {"content", {{"body", "b"}}}};
    // One redaction, read from a tree, is applied to both events, so a difference can only come
    // from the event being changed.
    const auto redaction = Event::fromJson({{"type", "m.room.redaction"}, {"event_id", "$red"}});
    auto text = Event::fromText(source.dump(), QStringLiteral("!r:x"));
    auto tree = Event::fromJson(source, QStringLiteral("!r:x"));
    // Each change starts again from the unchanged pair, so the pairs are independent and a failure
    // in one does not carry over to the next.
    expectSameEvent(*text->withStatus(SendState::error), *tree->withStatus(SendState::error), "status");
    expectSameEvent(*text->withEventId(QStringLiteral("$2"), SendState::sent),
                    *tree->withEventId(QStringLiteral("$2"), SendState::sent), "event id");
    expectSameEvent(*text->withContent({{"body", "new"}}), *tree->withContent({{"body", "new"}}), "content");
    expectSameEvent(*text->redactedBy(*redaction), *tree->redactedBy(*redaction), "redaction");
    // The text of a changed event reads back as the same event.
    auto changed = text->withStatus(SendState::error);
    // Had the copy kept the text of its source, the error mark would be missing after this
    // reading.
    expectSameEvent(*Event::fromText(changed->text(), QStringLiteral("!r:x")), *changed, "round trip");
}

TEST(EventTextTest, TextThatIsNotOneObjectIsRejected) {
    // Brackets that are opened and never closed. A reader that calls itself for each level could
    // run out of stack here, long before it found the end missing.
    const std::string deep(100000, '[');
    // Besides broken structure, the list covers halves of surrogate pairs, raw control characters,
    // unknown escapes and numbers JSON does not allow, such as 01 and 1. with nothing after the
    // point. The byte sequences are invalid UTF-8: c0 af is an overlong slash, ed a0 80 encodes a
    // surrogate, f4 90 80 80 lies past the last code point U+10FFFF, and e2 82 stops one byte
    // short.
    const std::string bad[] = {
        "", "   ", "[]", "5", "\"x\"", "null", "{", "}", "{\"a\":}", "{\"type\":\"m\"", "{\"a\":1}x", "{} {}",
        "{\"a\":tru}", "{\"a\":\"\xff\"}", "{\"a\":\"\\uD800\"}", "{\"a\":\"\\uDC00\"}", "{\"a\":\"\\u12\"}",
        "{\"a\":\"tab\there\"}", "{'a':1}", "{\"a\":01}", "{\"a\":1.}", "{\"a\":-}", "{\"a\":1e}", "{\"a\":+1}",
        "{\"a\":\"\xc0\xaf\"}", "{\"a\":\"\xed\xa0\x80\"}", "{\"a\":\"\xf4\x90\x80\x80\"}", "{\"a\":\"\xe2\x82\"}",
        "{\"a\":[1,]}", "{\"a\":1,}", "{\"a\" 1}", "{\"a\":{\"b\"}}", "{\"a\":[}", "{\"a\":\"\\x\"}", deep,
        "{\"a\":" + deep + "}",
    };
    // Refusal is a null result, not an exception, unlike a whole sync answer. The message is cut
    // to 40 characters so that the deep texts do not flood the output.
    for (const auto& text : bad) EXPECT_FALSE(Event::fromText(text)) << text.substr(0, 40);
    // Builds well-formed text, so depth is the one thing that can get it refused: nested(2) gives
    // {"type":"t","content":{"x":[[]]}}.
    auto nested = [](int depth) {
        return "{\"type\":\"t\",\"content\":{\"x\":" + std::string(std::size_t(depth), '[') +
               std::string(std::size_t(depth), ']') + "}}";
    };
    // Nesting within reason is fine and reads on demand; far deeper is
    // refused, since trees are later walked recursively.
    auto e = Event::fromText(nested(100));
    // The pointer is used right after this, so a refusal has to end the test here.
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type(), QStringLiteral("t"));
    EXPECT_TRUE(e->content()["x"].is_array());
    // The two depths only bracket the limit: 100 must pass and 5000 must not, and the exact value
    // in between is left open.
    EXPECT_FALSE(Event::fromText(nested(5000)));
}

// The tree of a text event is made once, whichever thread asks first.
TEST(EventTextTest, TheTreeIsMadeOnceAcrossThreads) {
    // Each round needs a fresh event, because the first request for a tree can be raced only once
    // per event.
    for (int round = 0; round < 50; ++round) {
        auto e = Event::fromText(R"({"type":"m.room.message","content":{"body":"b"}})");
        // The four slots exist before any thread starts, so each thread writes to its own element
        // and the vector never moves; no lock is needed.
        std::vector<const json*> seen(4);
        std::vector<std::thread> threads;
        // The index is captured by value because the loop goes on changing it, while the event is
        // captured by reference and outlives the threads, which are joined below.
        for (int t = 0; t < 4; ++t) threads.emplace_back([&, t] { seen[std::size_t(t)] = &e->content(); });
        // Joining comes before the slots are read; without it the main thread could read a slot
        // while it is being written.
        for (auto& t : threads) t.join();
        // Compares addresses, not values: two separately built trees would hold equal content and
        // go unnoticed otherwise.
        for (const auto* c : seen) EXPECT_EQ(c, seen[0]);
        EXPECT_EQ(e->body(), QStringLiteral("b"));
    }
}

// The content read for one use is the content the tree holds, and no tree
// is kept for it; "content" keys below the top level are not taken for it.
TEST(EventTextTest, ContentReadForOneUseKeepsNoTree) {
    struct Case {
        const char* name;
        const char* text;
    };
    // Several texts put a "content" key inside unsigned data or inside the content itself, in one
    // case ahead of the real one, so a plain search for the key would pick the wrong object.
    // Content that is missing, an array or text is to be read as an object all the same, and of
    // two content keys the later gives {"b":2}.
    const std::vector<Case> cases = {
        {"plain", R"({"type":"m.room.create","content":{"type":"m.space","room_version":"12"}})"},
        {"nested", R"({"type":"t","content":{"a":{"content":{"b":[1,{"c":2}]}},"d":"e"},"unsigned":{"age":1}})"},
        {"content after others",
         R"({"unsigned":{"content":{"x":1},"redacted_because":{"content":{"reason":"r"}}},"type":"t","content":{"k":1}})"},
        {"no content", R"({"type":"t","unsigned":{"content":{"x":1}}})"},
        {"content not an object", R"({"type":"t","content":[1,2]})"},
        {"content text", R"({"type":"t","content":"body"})"},
        {"repeated content, last counts", R"({"type":"t","content":{"a":1},"content":{"b":2}})"},
    };
    for (const auto& c : cases) {
        auto e = Event::fromText(c.text);
        ASSERT_TRUE(e) << c.name;
        // Has to run before content() is called: that call builds the tree and the event keeps it,
        // after which this reading on its own could no longer be observed.
        const json read = e->readContent();
        EXPECT_TRUE(read.is_object()) << c.name;
        EXPECT_FALSE(e->holdsTree()) << c.name;
        EXPECT_EQ(read, e->content()) << c.name;
        // The comparison above called content(), so from here on the tree is held.
        EXPECT_TRUE(e->holdsTree()) << c.name;
        // With the tree held, the held content is what is read.
        EXPECT_EQ(e->readContent(), e->content()) << c.name;
    }
}

// Equal data pointers show that two strings share one buffer, which comparing their text could not
// tell.
TEST(EventTextTest, SharedTextsAreOneCopy) {
    TextPool pool;
    // Both events are given the same pool, so the second reading finds the type and sender stored
    // by the first.
    auto a = Event::fromText(R"({"type":"x.custom","sender":"@a:x"})", {}, &pool);
    auto b = Event::fromText(R"({"type":"x.custom","sender":"@a:x"})", {}, &pool);
    EXPECT_EQ(a->type().constData(), b->type().constData());
    EXPECT_EQ(a->senderId().constData(), b->senderId().constData());
    // No pool is passed here, yet the type is still shared, so sharing this common type must not
    // depend on a pool.
    auto c = Event::fromText(R"({"type":"m.room.message"})");
    auto d = Event::fromText(R"({"type":"m.room.message"})");
    EXPECT_EQ(c->type().constData(), d->type().constData());
}

namespace {

// Every part of a sync update, for comparing two readings.
void expectSameUpdate(const SyncUpdate& a, const SyncUpdate& b) {
    // The checks on sizes below end only the function they stand in, so a caller goes on after a
    // mismatch and has to check sizes itself before indexing.
    EXPECT_EQ(a.nextBatch, b.nextBatch);
    // The size check comes first because the loop indexes both lists by the same position. Inside
    // this lambda a failed ASSERT leaves the lambda alone, so the other lists are still compared.
    auto sameEvents = [](const std::vector<EventPtr>& x, const std::vector<EventPtr>& y, const char* what) {
        ASSERT_EQ(x.size(), y.size()) << what;
        for (std::size_t i = 0; i < x.size(); ++i) expectSameEvent(*x[i], *y[i], what);
    };
    sameEvents(a.accountData, b.accountData, "account data");
    sameEvents(a.presence, b.presence, "presence");
    // Pairs of pointers let one loop serve the three room lists without copying them.
    for (auto lists : {std::pair{&a.join, &b.join}, std::pair{&a.invite, &b.invite}, std::pair{&a.leave, &b.leave}}) {
        ASSERT_EQ(lists.first->size(), lists.second->size());
        for (std::size_t i = 0; i < lists.first->size(); ++i) {
            const auto& x = (*lists.first)[i];
            const auto& y = (*lists.second)[i];
            EXPECT_EQ(x.roomId, y.roomId);
            EXPECT_EQ(x.membership, y.membership);
            sameEvents(x.state, y.state, "state");
            sameEvents(x.timeline, y.timeline, "timeline");
            sameEvents(x.ephemeral, y.ephemeral, "ephemeral");
            sameEvents(x.accountData, y.accountData, "room account data");
            EXPECT_EQ(x.limited, y.limited);
            EXPECT_EQ(x.prevBatch, y.prevBatch);
            EXPECT_EQ(x.notificationCount, y.notificationCount);
            EXPECT_EQ(x.highlightCount, y.highlightCount);
            EXPECT_EQ(x.summary, y.summary);
        }
    }
}

} // namespace

TEST(SyncTextTest, ReadsAsTheTreeReads) {
    // Strings such as "]" and "}{\"]" hold brackets that must not be counted when the end of an
    // item is looked for. The second and third rooms have harmless oddities: "yes" as limited,
    // text as summary, and null for the state or the event list. These rooms must be kept, so null
    // counts as missing and not as a wrong shape.
    const json answer = {
        {"next_batch", "s5"},
        {"account_data", {{"events", {{{"type", "m.direct"}, {"content", json::object()}}, 5}}}},
        {"presence", {{"events", json::array({{{"type", "m.presence"}, {"sender", "@a:x"}}})}}},
        {"to_device", {{"events", json::array({json::array({1, 2, {{"x", "]"}}})})}}},
        {"rooms",
         {{"join",
           {{"!j:x", {{"timeline", {{"events", {{{"type", "m.room.message"}, {"event_id", "$1"}}, "junk", json::array()}},
                                    {"limited", true}, {"prev_batch", "p"}}},
                      {"state", {{"events", {{{"type", "m.room.name"}, {"state_key", ""}, {"content", {{"name", "}{\"]"}}}}}}}},
                      {"ephemeral", {{"events", {{{"type", "m.typing"}, {"content", {{"user_ids", {"@a:x"}}}}}}}}},
                      {"account_data", {{"events", {{{"type", "m.tag"}, {"content", {{"tags", json::object()}}}}}}}},
                      {"unread_notifications", {{"notification_count", 2}, {"highlight_count", "x"}}},
                      {"summary", {{"m.heroes", {"@a:x", 3}}, {"m.joined_member_count", 4}}}}},
            {"!a:x", {{"timeline", {{"events", json::array()}, {"limited", "yes"}}}, {"summary", "no"}}},
            {"!\u00e9:x", {{"state", nullptr}, {"timeline", {{"events", nullptr}}}}}}},
          {"invite", {{"!i:x", {{"invite_state", {{"events", {{{"type", "m.room.member"}, {"state_key", "@me:x"}}}}}},
                                {"timeline", {{"events", {{{"type", "ignored"}}}}}}}}}},
          {"leave", {{"!l:x", json::object()}}}}}};
    // An indent of -1 writes everything on one line and 2 spreads it over many, so white space
    // between any two tokens must make no difference.
    for (int indent : {-1, 2}) {
        auto fromText = SyncUpdate::fromText(answer.dump(indent));
        auto fromTree = SyncUpdate::fromJson(answer);
        expectSameUpdate(*fromText, *fromTree);
    }
    auto u = SyncUpdate::fromText(answer.dump());
    // All three rooms are there, including the one whose state is null.
    ASSERT_EQ(u->join.size(), 3u);
    // Rooms come in the order of their ids, as a tree gives them.
    EXPECT_EQ(u->join[0].roomId, QStringLiteral("!a:x"));
    EXPECT_EQ(u->join[1].roomId, QStringLiteral("!j:x"));
    // The order is that of the UTF-8 bytes: "é" starts with c3, which is above any ASCII letter,
    // so this room comes last.
    EXPECT_EQ(u->join[2].roomId, QString::fromUtf8("!\u00e9:x"));
    // Of the three items in the list, the text "junk" and the empty array are dropped.
    EXPECT_EQ(u->join[1].timeline.size(), 1u);
    EXPECT_EQ(u->join[1].timeline[0]->roomId(), QStringLiteral("!j:x"));
    EXPECT_EQ(u->join[1].state[0]->content()["name"], "}{\"]");
    // An invite is read from its invite_state; the timeline put beside it in the answer is passed
    // over.
    EXPECT_TRUE(u->invite[0].timeline.empty());
}

// A large answer has its events made on several threads: every room still
// gets its own events, in order, with broken items skipped, as a tree of the
// answer gives them.
TEST(SyncTextTest, ALargeAnswerReadsAsItsTreeDoes) {
    json join = json::object();
    // Each room brings six messages, one state event and one typing event, so there are 700 times
    // 8, or 5600, events to make.
    for (int r = 0; r < 700; ++r) {
        const std::string id = "!r" + std::to_string(r) + ":x";
        json timeline = json::array();
        for (int e = 0; e < 6; ++e)
            timeline.push_back({{"type", "m.room.message"}, {"event_id", "$" + std::to_string(r) + "_" + std::to_string(e)},
                                {"sender", "@u" + std::to_string(r % 13) + ":x"}, {"content", {{"body", "b"}}}});
        // Happens in 14 rooms, 0 to 650 in steps of 50, so dropped items fall in different places
        // of the work and must not shift the events of later rooms.
        if (r % 50 == 0) timeline.push_back("junk");
        // The room's name is set to its own id and each event id carries the room number, so an
        // event that lands in the wrong room can be recognised.
        join[id] = {{"timeline", {{"events", timeline}}},
                    {"state", {{"events", {{{"type", "m.room.name"}, {"state_key", ""}, {"event_id", "$n" + std::to_string(r)},
                                            {"content", {{"name", id}}}}}}}},
                    {"ephemeral", {{"events", {{{"type", "m.typing"}, {"content", json::object()}}}}}}};
    }
    const json answer = {{"next_batch", "s"}, {"rooms", {{"join", join}}}};
    auto fromText = SyncUpdate::fromText(answer.dump());
    // Both readings must list the rooms in the same order, which is by text and not by number:
    // "!r10:x" comes before "!r1:x", because "0" sorts before ":".
    expectSameUpdate(*fromText, *SyncUpdate::fromJson(answer));
    ASSERT_EQ(fromText->join.size(), 700u);
    // Rooms are checked against their own id and not against a counter, since their position does
    // not follow the number they were made with.
    for (const auto& r : fromText->join) {
        // Six in each room, also in those that had a seventh, unusable item.
        ASSERT_EQ(r.timeline.size(), 6u) << r.roomId.toStdString();
        for (const auto& e : r.timeline) EXPECT_EQ(e->roomId(), r.roomId);
        ASSERT_EQ(r.state.size(), 1u);
        EXPECT_EQ(r.state[0]->content()["name"], r.roomId.toStdString());
    }
}

TEST(SyncTextTest, ARepeatedRoomCountsWithItsLastBody) {
    // "!b:x" is written first and again last, with "!a:x" between them, so the text is neither
    // sorted nor free of repeats.
    const std::string text =
        R"({"next_batch":"s","rooms":{"join":{"!b:x":{"timeline":{"events":[{"event_id":"$old"}]}},)"
        R"("!a:x":{},"!b:x":{"timeline":{"events":[{"event_id":"$new"}]}}}}})";
    auto u = SyncUpdate::fromText(text);
    ASSERT_EQ(u->join.size(), 2u);
    // Although written first, "!b:x" comes second, as the rooms are put in order of their ids.
    EXPECT_EQ(u->join[1].roomId, QStringLiteral("!b:x"));
    // The later body replaces the earlier one whole; merging the two would give two events here.
    ASSERT_EQ(u->join[1].timeline.size(), 1u);
    EXPECT_EQ(u->join[1].timeline[0]->eventId(), QStringLiteral("$new"));
}

TEST(SyncTextTest, WrongShapesAndBrokenTextAreMalformed) {
    // Put once under an unknown key and once in an event list, so depth has to be handled in parts
    // that are skipped as well as in parts that are read.
    const std::string deep = std::string(200000, '[');
    // A fault is fatal to the answer when it lies in the answer's own fields or when the brackets
    // no longer match, as in {"!r:x": {]}, because then the end of the room can't be found. The
    // same holds for the unclosed brackets in the event list: they cost the whole answer and not
    // one event.
    const std::string bad[] = {
        // shapes
        R"([])", R"(5)", R"({"next_batch": 5})", R"({"next_batch": "s", "rooms": []})",
        R"({"next_batch": "s", "rooms": {"join": []}})",
        R"({"next_batch": "s", "account_data": {"events": "x"}})",
        R"({"next_batch": "s", "presence": 7})",
        // text
        "", "   ", "{", "}", R"({"next_batch": "s")", R"({"next_batch": "s"} x)", R"({"next_batch": "s",})",
        R"({"next_batch" "s"})", R"({"next_batch": "s", "rooms": {"join": {"!r:x": {]}}})",
        R"({"next_batch": "s", "x": [1, 2})", R"({"next_batch": "s", "x": "unterminated})",
        "{\"next_batch\": \"a\nb\"}", R"({"next_batch": "\q"})", R"({"next_batch": "s", "rooms": nul})",
        "{\"next_batch\": \"s\", \"x\": " + deep + "}",
        "{\"next_batch\": \"s\", \"rooms\": {\"join\": {\"!r:x\": {\"timeline\": {\"events\": [" + deep + "]}}}}}",
    };
    for (const auto& text : bad) {
        try {
            SyncUpdate::fromText(text);
            // Reached only when the text was accepted; the output is cut to 80 characters because
            // two of the texts are very long.
            ADD_FAILURE() << text.substr(0, 80);
        } catch (const MatrixException& e) {
            EXPECT_EQ(e.kind(), MatrixException::Kind::malformed) << text.substr(0, 80);
        }
    }
}

// A room of the wrong shape, or whose id is no text, costs that room only.
TEST(SyncTextTest, ARoomOfTheWrongShapeIsSkippedAndTheRestRead) {
    const std::string rooms[] = {
        R"("join": {"!r:x": [], "!s:x": {}})",
        R"("join": {"!r:x": {"timeline": {"events": {}}}, "!s:x": {}})",
        R"("join": {"!r:x": {"timeline": {"prev_batch": "\ud800"}}, "!s:x": {}})",
        R"("join": {"!r\q": {}, "!s:x": {}})",
        R"("join": {"!r\udc00": {}, "!s:x": {}})",
        R"("invite": {"!r:x": {"invite_state": 5}, "!s:x": {}})",
    };
    for (const auto& text : rooms) {
        const auto u = SyncUpdate::fromText(R"({"next_batch": "s", "rooms": {)" + text + "}}");
        // The last text fills the invite list and the others the join list. If a good joined room
        // were lost as well, both lists would be empty and the size check would fail.
        const auto& list = u->join.empty() ? u->invite : u->join;
        ASSERT_EQ(list.size(), 1u) << text;
        EXPECT_EQ(list[0].roomId, QStringLiteral("!s:x"));
        EXPECT_EQ(u->nextBatch, QStringLiteral("s"));
    }
}

// One broken event costs that event only.
TEST(SyncTextTest, ABrokenEventIsSkippedAndTheRestRead) {
    // Each event is broken inside but has matching brackets and closed strings, so its end can be
    // found without understanding it.
    const std::string brokenEvents[] = {
        R"({"type": tru})", "{\"type\": \"\xff\xfe\"}", R"({"type": "a", "type"})", R"({"a": 01})",
        R"({"a": "\uZZZZ"})", R"({"a": 1.})", R"({"a": -})",
    };
    for (const auto& broken : brokenEvents) {
        // The broken event stands between two good ones, and "limited" follows the list, so
        // reading has to pick up again both within the list and after it.
        const std::string text = R"({"next_batch":"s","rooms":{"join":{"!r:x":{"timeline":{"events":[)"
                                 R"({"event_id":"$1"},)" + broken + R"(,{"event_id":"$2"}],"limited":true}}}}})";
        // A broken event that spoiled the whole answer would show up as an exception; catching it
        // lets the failure name the event and the loop try the next one.
        try {
            auto u = SyncUpdate::fromText(text);
            ASSERT_EQ(u->join.size(), 1u) << broken;
            ASSERT_EQ(u->join[0].timeline.size(), 2u) << broken;
            // The second good event moves up to index 1; no empty place is left for the broken
            // one.
            EXPECT_EQ(u->join[0].timeline[1]->eventId(), QStringLiteral("$2")) << broken;
            EXPECT_TRUE(u->join[0].limited) << broken;
        } catch (const MatrixException& e) {
            ADD_FAILURE() << broken << ": " << e.what();
        }
    }
}
