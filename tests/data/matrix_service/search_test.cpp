// Message search against a scripted server: the request each kind of search
// makes, edits standing for the messages they edit, the veil, rooms that are
// left out of a search over all chats, the sender listing's paging, the date
// jump, and answers of the wrong shape.

#include "service_fixture.h"

#include "data/matrix/names.h"
#include "data/matrix/search.h"

#include <QUrlQuery>

namespace tolm::test::search_cases {
namespace {

using nlohmann::json;

const QString kRoom = QStringLiteral("!f:hs.test");
const QString kOther = QStringLiteral("!o:hs.test");
const QString kSpace = QStringLiteral("!sp:hs.test");
const QString kAnn = QStringLiteral("@ann:hs.test");
const QString kSearch = QStringLiteral("/_matrix/client/v3/search");
// History path of kRoom alone, with the id percent-encoded. The other chats have no such path here
// because only kRoom is read page by page.
const QString kMessages = QStringLiteral("/_matrix/client/v3/rooms/%21f%3Ahs.test/messages");

// Wraps an event the way a search result carries it. It takes any JSON, so a test can also pass
// something that is not an event.
json found(const json& event) { return {{"rank", 1.0}, {"result", event}}; }

// Without a next token the next_batch key is left out entirely, which is how the server marks the
// last page.
json searchAnswer(json results, std::optional<std::string> next = std::nullopt, int count = 0) {
    json events = {{"results", std::move(results)}, {"count", count}};
    if (next) events["next_batch"] = *next;
    return {{"search_categories", {{"room_events", std::move(events)}}}};
}

// Adds the room id that a search over all chats needs to tell which chat a result belongs to. The
// event is taken by value, so the caller's copy stays as it was.
json inRoom(json event, const QString& room) {
    event["room_id"] = room.toStdString();
    return event;
}

// An edit as Matrix sends it: the outer body is a fallback starting with "* ", the real new text
// is in m.new_content, and the relation names the edited message.
json editOf(const std::string& id, const std::string& target, const std::string& body, qint64 ts) {
    return {{"type", "m.room.message"}, {"event_id", id}, {"sender", kAnn.toStdString()}, {"origin_server_ts", ts},
            {"content", {{"msgtype", "m.text"}, {"body", "* " + body}, {"m.new_content", {{"msgtype", "m.text"}, {"body", body}}},
                         {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", target}}}}}};
}

std::vector<QString> idsOf(const std::vector<ChatMessagePtr>& messages) {
    std::vector<QString> out;
    for (const auto& m : messages) out.push_back(m->id);
    return out;
}

class SearchTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        // Three joined rooms: two chats and a space. Only the m.space type in its create event
        // sets kSpace apart, and that is what the search over all chats must notice.
        applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe), memberEvent(kAnn)})),
                          joinedRoom(kOther, json::array({memberEvent(kMe)})),
                          joinedRoom(kSpace, json::array({stateEvent(QStringLiteral("m.room.create"), {}, {{"type", "m.space"}}), memberEvent(kMe)}))}));
    }
    // Needs at least one search request to have been made, since back() on an empty list is
    // undefined.
    json lastSearchBody() { return json::parse(http->requestsTo("POST", kSearch).back().body.toStdString()); }
    SearchOps& search() { return service->search(); }
};

TEST_F(SearchTest, OneChatIsSearchedWithItsFilterAndTheCountOnlyWithoutASender) {
    // The server reports 7 hits and a next token whatever is asked. The same answer serves both
    // searches below, so any difference between them comes from the client.
    http->onJson("POST", kSearch, searchAnswer(json::array({found(inRoom(message(QStringLiteral("$a"), kAnn, QStringLiteral("apple"), 2000), kRoom))}), "n2", 7));
    // The spaces around the query must be gone in search_term, and the page token "n1" travels in
    // the URL's query and not in the body.
    const auto page = wait(search().searchMessages(kRoom, QStringLiteral("  apple "), std::nullopt, QStringLiteral("n1")));
    const json body = lastSearchBody()["search_categories"]["room_events"];
    EXPECT_EQ(body["search_term"], "apple");
    EXPECT_EQ(body["order_by"], "recent");
    EXPECT_EQ(body["keys"], json::array({"content.body"}));
    EXPECT_EQ(body["filter"], json({{"limit", 20}, {"rooms", {"!f:hs.test"}}}));
    EXPECT_EQ(QUrlQuery(http->requestsTo("POST", kSearch).back().url).queryItemValue(QStringLiteral("next_batch")), QStringLiteral("n1"));
    EXPECT_EQ(idsOf(page.messages), std::vector<QString>{QStringLiteral("$a")});
    EXPECT_EQ(page.count, std::optional<std::int64_t>(7));
    EXPECT_EQ(page.next, std::optional<QString>(QStringLiteral("n2")));

    // The answer still says 7, but with a sender given the count is held back. The sender goes
    // into the filter next to the room.
    const auto bySender = wait(search().searchMessages(kRoom, QStringLiteral("apple"), kAnn, std::nullopt));
    EXPECT_EQ(lastSearchBody()["search_categories"]["room_events"]["filter"]["senders"], json::array({"@ann:hs.test"}));
    EXPECT_EQ(bySender.count, std::nullopt);
}

TEST_F(SearchTest, AnEmptyQueryAsksNothingAndAnUnknownChatFails) {
    // Three spaces trim to nothing, and no sender is given either, so there is nothing to look
    // for. No answer is scripted, and the check below proves that none was asked for.
    const auto empty = wait(search().searchMessages(kRoom, QStringLiteral("   "), std::nullopt, std::nullopt));
    EXPECT_TRUE(empty.messages.empty());
    EXPECT_TRUE(wait(search().searchAllMessages(QString(), std::nullopt)).found.empty());
    EXPECT_TRUE(http->requestsTo("POST", kSearch).empty());
    try {
        wait(search().searchMessages(QStringLiteral("!gone:hs.test"), QStringLiteral("x"), std::nullopt, std::nullopt));
        FAIL() << "no failure";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::unknown);
    }
}

TEST_F(SearchTest, EditsStandForTheirMessagesOnceAndTheVeilApplies) {
    // The chat was cleared at 1500, so "$old" from 1000 must stay hidden although the server still
    // finds it.
    room(kRoom)->setAccountDataLocally(QString::fromLatin1(kClearedType), {{"ts", 1500}});
    // "$far" is not among the results, only an edit of it is, so the original has to be fetched by
    // its id before it can be shown.
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/rooms/%21f%3Ahs.test/event/%24far"),
                 message(QStringLiteral("$far"), kAnn, QStringLiteral("far original"), 3000));
    // The original of this edit cannot be fetched. Its hit is dropped, and the search as a whole
    // must not fail.
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/rooms/%21f%3Ahs.test/event/%24lost"),
                 {{"errcode", "M_NOT_FOUND"}, {"error", "gone"}}, 404);
    // "$e1", "$m" and "$e2" all stand for "$m", which may appear once. "$e3" leads to "$far". The
    // rest yield nothing: an edit whose original is gone, an edit naming no target, a cleared
    // message, a reaction, a result without an event and one that is no object.
    http->onJson("POST", kSearch, searchAnswer(json::array({
        found(editOf("$e1", "$m", "apple edited", 5000)),
        found(message(QStringLiteral("$m"), kAnn, QStringLiteral("apple"), 4000)),
        found(editOf("$e2", "$m", "apple again", 5500)),
        found(editOf("$e3", "$far", "apple far", 6000)),
        found(editOf("$e4", "$lost", "apple lost", 6100)),
        found(json{{"type", "m.room.message"}, {"event_id", "$noTarget"}, {"sender", "@ann:hs.test"}, {"origin_server_ts", 1},
                   {"content", {{"msgtype", "m.text"}, {"body", "x"}, {"m.relates_to", {{"rel_type", "m.replace"}}}}}}),
        found(message(QStringLiteral("$old"), kAnn, QStringLiteral("apple cleared"), 1000)),
        found(json{{"type", "m.reaction"}, {"event_id", "$r"}, {"sender", "@ann:hs.test"}, {"origin_server_ts", 4500},
                   {"content", {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", "$m"}, {"key", "x"}}}}}}),
        json{{"rank", 1.0}},
        found("not an object"),
    })));
    const auto page = wait(search().searchMessages(kRoom, QStringLiteral("apple"), std::nullopt, std::nullopt));
    EXPECT_EQ(idsOf(page.messages), (std::vector<QString>{QStringLiteral("$m"), QStringLiteral("$far")}));
}

TEST_F(SearchTest, AnEditTheServerAttachedIsShown) {
    json original = message(QStringLiteral("$m"), kAnn, QStringLiteral("apple"), 4000);
    // The server can attach the latest edit to the original under unsigned, so the new text is
    // known without another request.
    original["unsigned"]["m.relations"]["m.replace"] = editOf("$e", "$m", "apple pie", 4100);
    json forged = message(QStringLiteral("$n"), kAnn, QStringLiteral("apple"), 3000);
    // Built as an edit by the same sender and then given another one. Only the author may edit a
    // message, so "$n" has to keep its own text.
    json forgedEdit = editOf("$f", "$n", "not yours", 3100);
    forgedEdit["sender"] = "@mallory:hs.test";
    forged["unsigned"]["m.relations"]["m.replace"] = forgedEdit;
    http->onJson("POST", kSearch, searchAnswer(json::array({found(original), found(forged)})));
    const auto page = wait(search().searchMessages(kRoom, QStringLiteral("apple"), std::nullopt, std::nullopt));
    ASSERT_EQ(page.messages.size(), 2u);
    EXPECT_EQ(page.messages[0]->text, QStringLiteral("apple pie"));
    EXPECT_EQ(page.messages[1]->text, QStringLiteral("apple")) << "another sender's edit is not taken";
}

TEST_F(SearchTest, AllChatsLeaveOutUnknownLeftAndSpaceRoomsAndSortByTime) {
    // The last three results have the newest time, 9000, so any that slipped through would head
    // the list. They are dropped for an unknown room, a space and a missing room id. The others
    // come in the order 1000, 3000, 2000 and must be sorted newest first.
    http->onJson("POST", kSearch, searchAnswer(json::array({
        found(inRoom(message(QStringLiteral("$1"), kAnn, QStringLiteral("pear"), 1000), kRoom)),
        found(inRoom(message(QStringLiteral("$2"), kMe, QStringLiteral("pear"), 3000), kOther)),
        found(inRoom(message(QStringLiteral("$3"), kAnn, QStringLiteral("pear"), 2000), kRoom)),
        found(inRoom(message(QStringLiteral("$4"), kAnn, QStringLiteral("pear"), 9000), QStringLiteral("!unknown:hs.test"))),
        found(inRoom(message(QStringLiteral("$5"), kAnn, QStringLiteral("pear"), 9000), kSpace)),
        found(message(QStringLiteral("$6"), kAnn, QStringLiteral("no room"), 9000)),
    }), "more"));
    const auto all = wait(search().searchAllMessages(QStringLiteral("pear"), std::nullopt));
    // The comparison is exact, so a search over all chats may name neither rooms nor senders in
    // its filter.
    EXPECT_EQ(lastSearchBody()["search_categories"]["room_events"]["filter"], json({{"limit", 20}}));
    std::vector<std::pair<QString, QString>> got;
    for (const auto& [chat, m] : all.found) got.emplace_back(chat, m->id);
    EXPECT_EQ(got, (std::vector<std::pair<QString, QString>>{{kOther, QStringLiteral("$2")}, {kRoom, QStringLiteral("$3")}, {kRoom, QStringLiteral("$1")}}));
    EXPECT_EQ(all.next, std::optional<QString>(QStringLiteral("more")));
}

TEST_F(SearchTest, ASendersMessagesAreReadInPagesUntilTwentyOrTheEnd) {
    int served = 0;
    // Each page holds 8 messages, so the running total is 8, 16 and then 24, and reading stops
    // after the third page. All 24 are returned: the token "t3" points past the whole page, so
    // cutting the list to 20 would lose four messages for good.
    http->on("GET", kMessages, [&](const mx::HttpRequest&) {
        json chunk = json::array();
        for (int i = 0; i < 8; ++i) {
            // The factor of 10 keeps ids distinct between pages: 0 to 7, 10 to 17, 20 to 27. The
            // times fall as n grows, as in history read backwards.
            const int n = served * 10 + i;
            chunk.push_back(message(QStringLiteral("$s%1").arg(n), kAnn, QStringLiteral("m%1").arg(n), 100000 - n));
        }
        ++served;
        return FakeHttpClient::json({{"chunk", chunk}, {"start", "s"}, {"end", "t" + std::to_string(served)}});
    });
    const auto page = wait(search().searchMessages(kRoom, QString(), kAnn, std::nullopt));
    EXPECT_EQ(served, 3) << "stops once 20 messages are in";
    EXPECT_EQ(page.messages.size(), 24u);
    EXPECT_EQ(page.next, std::optional<QString>(QStringLiteral("t3")));
    // The first request shows the fixed parts: backwards from the newest, 30 events a page, and a
    // filter that makes the server pick out the sender's messages and stickers.
    const auto asked = QUrlQuery(http->requestsTo("GET", kMessages).front().url);
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("dir")), QStringLiteral("b"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("limit")), QStringLiteral("30"));
    // The filter is JSON inside a URL, so it has to be fully decoded before it can be parsed.
    EXPECT_EQ(json::parse(asked.queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded).toStdString()),
              json({{"senders", {"@ann:hs.test"}}, {"types", {"m.room.message", "m.sticker"}}}));

    // An answer without an "end" token means that there is no older history. The result then has
    // no next token either, and the caller knows to stop.
    http->on("GET", kMessages, [](const mx::HttpRequest&) { return FakeHttpClient::json({{"chunk", json::array()}, {"start", "s"}}); });
    const auto end = wait(search().searchMessages(kRoom, QString(), kAnn, QStringLiteral("t3")));
    EXPECT_TRUE(end.messages.empty());
    EXPECT_EQ(end.next, std::nullopt) << "the history ended";
}

TEST_F(SearchTest, TheDateJumpTakesTheFirstShownMessageAtOrAfterTheTime) {
    const QString at = QStringLiteral("/_matrix/client/v1/rooms/%21f%3Ahs.test/timestamp_to_event");
    const QString context = QStringLiteral("/_matrix/client/v3/rooms/%21f%3Ahs.test/context/%24c");
    // Hidden messages are listed by id in the room's account data, and the jump must not land on
    // one of them.
    room(kRoom)->setAccountDataLocally(QStringLiteral("com.vantor.hidden_messages"), {{"ids", {"$hidden"}}});
    // The event nearest to the time is a membership change, which is not a message to jump to. The
    // search therefore goes on through the events after it: "$early" is from 4000, before the
    // asked 5000, "$hidden" is hidden, and "$good" at 7000 is the first that fits.
    http->onJson("GET", at, {{"event_id", "$c"}, {"origin_server_ts", 5000}});
    http->onJson("GET", context, {{"event", json{{"type", "m.room.member"}, {"event_id", "$c"}, {"sender", "@ann:hs.test"}, {"state_key", "@ann:hs.test"},
                                                {"origin_server_ts", 5000}, {"content", {{"membership", "join"}}}}},
                                  {"events_after", json::array({message(QStringLiteral("$early"), kAnn, QStringLiteral("x"), 4000),
                                                                message(QStringLiteral("$hidden"), kAnn, QStringLiteral("x"), 6000),
                                                                message(QStringLiteral("$good"), kAnn, QStringLiteral("x"), 7000)})}});
    EXPECT_EQ(wait(search().messageSince(kRoom, QDateTime::fromMSecsSinceEpoch(5000))), std::optional<QString>(QStringLiteral("$good")));
    // The time is sent in milliseconds and the direction is forwards, because the jump wants the
    // first event at or after it.
    const auto q = QUrlQuery(http->requestsTo("GET", at).back().url);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("ts")), QStringLiteral("5000"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("dir")), QStringLiteral("f"));
    EXPECT_EQ(QUrlQuery(http->requestsTo("GET", context).back().url).queryItemValue(QStringLiteral("limit")), QStringLiteral("20"));

    // With nothing at or after the time, the server's 404 is an ordinary outcome and gives no
    // value, not an exception.
    http->onceJson("GET", at, {{"errcode", "M_NOT_FOUND"}, {"error", "none"}}, 404);
    EXPECT_EQ(wait(search().messageSince(kRoom, QDateTime::fromMSecsSinceEpoch(99000))), std::nullopt);
}

TEST_F(SearchTest, AMalformedAnswerLosesNothingElse) {
    // The field messages is the number of messages that must survive the broken answer.
    struct Case {
        const char* name;
        json answer;
        std::size_t messages;
    };
    // Most rows break the structure around the results and must read as an empty page. The row
    // with one good event checks that a bad neighbour does not take it along, and the last that an
    // unreadable count is no reason to fail.
    const std::vector<Case> cases = {
        {"results not a list", {{"search_categories", {{"room_events", {{"results", "x"}}}}}}, 0},
        {"no categories", json::object(), 0},
        {"room_events not an object", {{"search_categories", {{"room_events", 5}}}}, 0},
        {"event without an id among good ones",
         searchAnswer(json::array({found(json{{"type", "m.room.message"}, {"sender", "@ann:hs.test"}, {"content", {{"body", "x"}}}}),
                                   found(message(QStringLiteral("$ok"), kAnn, QStringLiteral("ok"), 10))})), 1},
        {"count of the wrong type", {{"search_categories", {{"room_events", {{"results", json::array()}, {"count", "many"}}}}}}, 0},
    };
    for (const auto& c : cases) {
        // Each answer is used once, so every search gets the answer of its own row.
        http->onceJson("POST", kSearch, c.answer);
        // An exception is caught and reported with the row's name and the error, so one failing
        // row does not keep the others from running.
        try {
            const auto page = wait(search().searchMessages(kRoom, QStringLiteral("x"), std::nullopt, std::nullopt));
            EXPECT_EQ(page.messages.size(), c.messages) << c.name;
        } catch (const ChatException& e) {
            ADD_FAILURE() << c.name << ": failed with " << chatErrorName(e.error()).toStdString();
        }
    }
}

} // namespace
} // namespace tolm::test::search_cases
