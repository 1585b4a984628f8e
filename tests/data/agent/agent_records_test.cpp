// The agent service's records read tolerantly, the events of their wire
// names, and the event stream decoder over every way the text can be cut.

#include "data/agent_records.h"
#include "data/chat_exception.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using nlohmann::json;

// Feeds text to AgentSseParser and JSON to agentEventOf and the record readers, then compares the
// results with exact values. The parser keeps unfinished input between calls to feed, so the
// chunks of one stream must go to one parser in order, as this helper does. Nothing marks the end
// of the input, so an event without its closing blank line never comes out. The record tests show
// which fields fall back to a default and which make the whole record unreadable.
std::vector<AgentEvent> agentFeedAll(const std::vector<QString>& chunks) {
    AgentSseParser parser;
    std::vector<AgentEvent> out;
    for (const QString& chunk : chunks) {
        auto events = parser.feed(chunk);
        out.insert(out.end(), events.begin(), events.end());
    }
    return out;
}

// CR LF line ends give the hardest places to cut: between the CR and the LF, and between the two
// line ends that close the event.
const QString kTokenHi = QStringLiteral("event: token\r\ndata: {\"content\": \"Hi\"}\r\n\r\n");

TEST(AgentSseParser, OneEventCutAnywhereGivesTheSameSingleEvent) {
    // The range includes both ends, so the text is also tried with an empty first piece and with
    // an empty second piece.
    for (qsizetype at = 0; at <= kTokenHi.size(); ++at) {
        AgentSseParser parser;
        const auto first = parser.feed(kTokenHi.left(at));
        const auto rest = parser.feed(kTokenHi.mid(at));
        // Nothing may come out before the very last character. When the cut falls just before the
        // final LF, the parser has seen the CR of the blank line but must still wait.
        if (at < kTokenHi.size()) {
            EXPECT_TRUE(first.empty()) << "cut at " << at;
        }
        std::vector<AgentEvent> all = first;
        all.insert(all.end(), rest.begin(), rest.end());
        // Exactly one event guards both ways of failing: losing it at the cut, or giving it twice
        // because a CR and its LF were counted as two line ends.
        ASSERT_EQ(all.size(), 1u) << "cut at " << at;
        EXPECT_EQ(all[0], AgentEvent(AgentToken{QStringLiteral("Hi")})) << "cut at " << at;
    }
}

TEST(AgentSseParser, OneCharacterAtATimeStillGivesTheEvent) {
    std::vector<QString> chars;
    // Every call brings a single character, so the parser has to carry its state across each
    // possible boundary in one run.
    for (QChar c : kTokenHi) chars.push_back(QString(c));
    EXPECT_EQ(agentFeedAll(chars), std::vector<AgentEvent>{AgentToken{QStringLiteral("Hi")}});
}

// The chunks are fed in order to one parser, and events lists all that came out of them together.
// An empty list means the input must give nothing and must not throw.
struct AgentSseCase {
    const char* name;
    std::vector<QString> chunks;
    std::vector<AgentEvent> events;
};

TEST(AgentSseParser, Table) {
    // A CR at the end of a chunk may be the first half of CR LF, so the parser holds it. After
    // "\r\r" the event is not yet out; a following ":" shows the CR stood alone, and a following
    // "\n" joins it. Either way the event comes once. In the case split over four chunks, each LF
    // completes the CR before it, so the lines are still the name, the data and one blank line.
    const std::vector<AgentSseCase> cases = {
        {"LF endings", {QStringLiteral("event: token\ndata: {\"content\":\"a\"}\n\n")}, {AgentToken{QStringLiteral("a")}}},
        {"a CR at the end is held back", {QStringLiteral("event: token\rdata: {\"content\":\"a\"}\r\r")}, {}},
        {"CR endings once more input came", {QStringLiteral("event: token\rdata: {\"content\":\"a\"}\r\r"), QStringLiteral(":")},
         {AgentToken{QStringLiteral("a")}}},
        {"a held CR then LF is one line end",
         {QStringLiteral("event: token\rdata: {\"content\":\"a\"}\r\r"), QStringLiteral("\n")}, {AgentToken{QStringLiteral("a")}}},
        {"CR LF split between chunks",
         {QStringLiteral("event: token\r"), QStringLiteral("\ndata: {\"content\":\"a\"}\r"), QStringLiteral("\n\r"),
          QStringLiteral("\n")},
         {AgentToken{QStringLiteral("a")}}},
        {"no space after data", {QStringLiteral("event: token\ndata:{\"content\":\"a\"}\n\n")}, {AgentToken{QStringLiteral("a")}}},
        {"two spaces keep one", {QStringLiteral("event: status\ndata:  \"x\"\n\n")}, {}},
        {"data over two lines", {QStringLiteral("event: token\ndata: {\"content\":\ndata: \"ab\"}\n\n")},
         {AgentToken{QStringLiteral("ab")}}},
        {"comments and retry lines are skipped",
         {QStringLiteral(": keep alive\nretry: 3000\nid: 7\nevent: token\n: more\ndata: {\"content\":\"a\"}\n\n")},
         {AgentToken{QStringLiteral("a")}}},
        {"a blank line alone forgets the name",
         {QStringLiteral("event: token\n\ndata: {\"content\":\"a\"}\n\n")}, {}},
        {"bad JSON is dropped and later events still come",
         {QStringLiteral("event: token\ndata: {oops\n\nevent: token\ndata: {\"content\":\"b\"}\n\n")},
         {AgentToken{QStringLiteral("b")}}},
        {"no final blank line: nothing", {QStringLiteral("event: done\ndata: {\"content\":\"all\"}\n")}, {}},
        {"ends mid-event", {QStringLiteral("event: done\ndata: {\"cont")}, {}},
        {"event names are trimmed", {QStringLiteral("event:   done  \ndata: {}\n\n")}, {AgentDone{QString()}}},
        {"several events in one chunk in order",
         {QStringLiteral("event: user_saved\ndata: {\"id\":\"u1\"}\n\nevent: streaming_started\ndata: {\"id\":\"a1\"}\n\n"
                         "event: cancelled\ndata: {}\n\n")},
         {AgentUserSaved{QStringLiteral("u1")}, AgentAnswerStarted{QStringLiteral("a1")}, AgentCancelled{}}},
        {"non-ASCII text", {QStringLiteral("event: token\ndata: {\"content\":\"Привет 👋\"}\n\n")},
         {AgentToken{QStringLiteral("Привет 👋")}}},
    };
    // Several data lines are joined before the JSON is read, which is why an object split over two
    // lines still parses. A blank line resets the name, so data that follows it without a new
    // event line is no token. Bad JSON costs only its own event: the token after it still arrives.
    for (const auto& c : cases) EXPECT_EQ(agentFeedAll(c.chunks), c.events) << c.name;
}

TEST(AgentSseParser, TwoSpacesAfterDataKeepOneLeadingSpace) {
    // A leading space before the JSON text would still parse; the value here
    // is a JSON string whose own text starts with a space.
    const auto events = agentFeedAll({QStringLiteral("event: token\ndata:  {\"content\":\" x\"}\n\n")});
    // The second space after the colon is only white space before the JSON object. The space
    // inside the content string belongs to the answer and has to survive, or words would run
    // together.
    EXPECT_EQ(events, std::vector<AgentEvent>{AgentToken{QStringLiteral(" x")}});
}

TEST(AgentSseParser, AnEventPastTheCapFailsWithoutHoldingItWhole) {
    AgentSseParser parser;
    // This opens an event that is never closed, so everything fed below adds to the same one.
    EXPECT_TRUE(parser.feed(QStringLiteral("event: token\ndata: {\"content\":\"")).empty());
    // One block is 1,048,576 characters, so the loops can feed up to fifty times that much.
    const QString block(1 << 20, QLatin1Char('x'));
    bool failed = false;
    // 50 MB of one event, as lines and as one endless line.
    for (int i = 0; i < 50 && !failed; ++i) {
        try {
            // Each round ends the current data line and starts another. No single line grows past
            // about one block, so the cap must count the data gathered over all the lines of the
            // event.
            parser.feed(block + QStringLiteral("\ndata: "));
        } catch (const ChatException& e) {
            EXPECT_EQ(e.error(), ChatError::agentUnavailable);
            EXPECT_EQ(e.message(), QStringLiteral("agent: event too large"));
            // The loop stops at the first failure, so nothing here says how a parser behaves when
            // it is fed again after throwing.
            failed = true;
        }
    }
    // Without this check a parser with no cap would pass, since the loop would simply run out and
    // the checks in the handler would never be reached.
    EXPECT_TRUE(failed);

    // Here no line ever ends, so the limit has to cover the unfinished line as well as the data
    // already gathered.
    AgentSseParser endless;
    failed = false;
    for (int i = 0; i < 50 && !failed; ++i) {
        try {
            endless.feed(block);
        } catch (const ChatException&) {
            failed = true;
        }
    }
    EXPECT_TRUE(failed);
}

// An empty event means that this name and payload are ignored without an error.
struct AgentEventCase {
    const char* name;
    const char* wire;
    json payload;
    std::optional<AgentEvent> event;
};

TEST(AgentEventOf, Table) {
    // In nlohmann's brace form a list of pairs that start with a string becomes an object, so
    // {{"content", "x"}} is one object with one field. Empty text, status or name gives no event,
    // and an id that is a number counts as missing. The done event comes even from a list, with
    // empty content, because it ends the answer. AgentFailed is true only for the monthly limit.
    // Attachments that are no list still give an event, with no files in it.
    const std::vector<AgentEventCase> cases = {
        {"token", "token", {{"content", "x"}}, AgentToken{QStringLiteral("x")}},
        {"empty token", "token", {{"content", ""}}, std::nullopt},
        {"status", "status", {{"status", "searching"}}, AgentStatus{QStringLiteral("searching")}},
        {"empty status", "status", {{"status", ""}}, std::nullopt},
        {"renamed", "conversation_renamed", {{"name", "Trip"}}, AgentRenamed{QStringLiteral("Trip")}},
        {"renamed to nothing", "conversation_renamed", {{"name", ""}}, std::nullopt},
        {"started without id", "streaming_started", json::object(), std::nullopt},
        {"saved without id", "user_saved", {{"id", 5}}, std::nullopt},
        {"done without content", "done", json::object(), AgentDone{QString()}},
        {"done of a list", "done", json::array(), AgentDone{QString()}},
        {"cancelled", "cancelled", nullptr, AgentCancelled{}},
        {"limit reached", "error", {{"reason", "monthly_limit_exceeded"}}, AgentFailed{true}},
        {"other error", "error", {{"reason", "boom"}}, AgentFailed{false}},
        {"error without reason", "error", json::object(), AgentFailed{false}},
        {"message is ignored", "message", {{"content", "x"}}, std::nullopt},
        {"unknown name", "ping", json::object(), std::nullopt},
        {"files not a list", "attachments", json::object(), AgentFilesSaved{}},
    };
    for (const auto& c : cases) EXPECT_EQ(agentEventOf(QString::fromLatin1(c.wire), c.payload), c.event) << c.name;
}

TEST(AgentEventOf, SavedFilesKeepOnlyMxcAddressesAndTheLaterOfTwo) {
    const json payload = json::array({
        {{"saved_name", "a.png"}, {"media", "mxc://hs/1"}},
        {{"saved_name", "b.png"}, {"media", "https://elsewhere/2"}},
        {{"saved_name", "c.png"}},
        "junk",
        {{"saved_name", "a.png"}, {"media", "mxc://hs/3"}},
    });
    const auto event = agentEventOf(QStringLiteral("attachments"), payload);
    ASSERT_TRUE(event);
    const auto* saved = std::get_if<AgentFilesSaved>(&*event);
    ASSERT_TRUE(saved);
    // Five entries leave one. b.png has no mxc address, c.png has no address at all, "junk" is no
    // object, and the second a.png replaces the first, so the address ends in 3 and not in 1.
    EXPECT_EQ(saved->files, (std::map<QString, QString>{{QStringLiteral("a.png"), QStringLiteral("mxc://hs/3")}}));
}

TEST(AgentRecords, ConversationReadTolerantly) {
    // Nearly every field here is of the wrong kind. Each falls back on its own, so one bad value
    // does not cost the whole conversation.
    const auto chat = AgentChat::tryParse({{"id", "c1"}, {"name", 5}, {"project_id", ""}, {"pinned", 1},
                                           {"updated_at", "2026-03-01T10:00:00Z"},
                                           {"last_message", {{"text", "hi"}, {"role", "system"}, {"created_at", "nope"}}},
                                           {"messages_count", "3"}});
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->name, QString());
    // An empty project id reads as the default project, so the conversation still belongs
    // somewhere.
    EXPECT_EQ(chat->projectId, QStringLiteral("default"));
    EXPECT_TRUE(chat->pinned);
    ASSERT_TRUE(chat->updatedAt);
    // Comparing in UTC makes the result independent of the machine's time zone; the next check
    // then proves that the stored value is in local time.
    EXPECT_EQ(chat->updatedAt->toUTC(), QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(chat->updatedAt->timeSpec(), Qt::LocalTime);
    // The text of the last message is kept even though its role and its time could not be used.
    EXPECT_EQ(chat->lastText, QStringLiteral("hi"));
    EXPECT_FALSE(chat->lastRole);
    EXPECT_FALSE(chat->lastAt);
    // The count came as the string "3". Strings are not converted to numbers, so it falls back to
    // zero.
    EXPECT_EQ(chat->messagesCount, 0);

    struct PinCase {
        json value;
        bool pinned;
    };
    // A number counts as pinned when it is not zero, so 2.5 is true. The string "true" is not
    // converted and stays false.
    for (const auto& c : std::vector<PinCase>{{0, false}, {1, true}, {true, true}, {"true", false}, {2.5, true}}) {
        const auto read = AgentChat::tryParse({{"id", "c"}, {"pinned", c.value}});
        ASSERT_TRUE(read);
        EXPECT_EQ(read->pinned, c.pinned) << c.value.dump();
    }
    // The id is the one field without a fallback: an empty id, a missing id or a value that is no
    // object gives no conversation.
    EXPECT_FALSE(AgentChat::tryParse({{"id", ""}}));
    EXPECT_FALSE(AgentChat::tryParse(json::array()));
    EXPECT_FALSE(AgentChat::tryParse({{"name", "x"}}));
}

TEST(AgentRecords, TimesWithAndWithoutZoneAreTheSameInstantWhenLocal) {
    const auto zoned = agentTimeOf(json("2026-03-01T10:00:00+03:00"));
    ASSERT_TRUE(zoned);
    // Ten o'clock at three hours ahead of UTC is seven o'clock UTC.
    EXPECT_EQ(zoned->toUTC(), QDateTime(QDate(2026, 3, 1), QTime(7, 0), Qt::UTC));
    // A time without a zone has no fixed instant to compare with across machines, so only the fact
    // that it was read is checked.
    EXPECT_TRUE(agentTimeOf(json("2026-03-01T10:00:00")));
    EXPECT_TRUE(agentTimeOf(json("2026-03-01T10:00:00.250Z")));
    // A bare number is not taken as a count of seconds; only text in a date format is read.
    EXPECT_FALSE(agentTimeOf(json(12)));
    EXPECT_FALSE(agentTimeOf(json("yesterday")));
}

TEST(AgentRecords, MessagesAndAttachments) {
    const auto message = AgentMessage::tryParse(
        {{"id", ""}, {"role", "assistant"}, {"content", "text"}, {"streaming_state", "cancelled"},
         {"attachments", json::array({{{"saved_name", "s.pdf"}}, {{"is_image", "yes"}}, {{"name", "n.png"}, {"is_image", true}, {"type", ""}}})}});
    ASSERT_TRUE(message);
    // An empty id is accepted for a message, while a conversation with an empty id is refused.
    EXPECT_EQ(message->id, QString());
    EXPECT_TRUE(message->stopped);
    EXPECT_FALSE(message->streaming);
    // Three entries give two: the middle one has no name of either kind and is dropped, without
    // costing the message or its neighbours.
    ASSERT_EQ(message->attachments.size(), 2u);
    // With no name of its own, the file shows its saved name.
    EXPECT_EQ(message->attachments[0].name, QStringLiteral("s.pdf"));
    EXPECT_EQ(message->attachments[0].savedName, QStringLiteral("s.pdf"));
    EXPECT_TRUE(message->attachments[1].isImage);
    EXPECT_FALSE(message->attachments[1].type);
    EXPECT_FALSE(AgentMessage::tryParse({{"id", "m"}, {"role", "system"}}));
    EXPECT_FALSE(AgentMessage::tryParse({{"role", "user"}}));

    AgentAttachment pending;
    pending.progress = 0.5;
    EXPECT_EQ(pending.copyWith().progress, 0.5);
    // An empty optional already means keep the value, so progress is passed as a function. One
    // that returns an empty optional clears the 0.5, and leaving the argument out keeps it.
    EXPECT_EQ(pending.copyWith(std::nullopt, std::nullopt, [] { return std::optional<double>(); }).progress, std::nullopt);
    EXPECT_EQ(pending.copyWith(QStringLiteral("mxc://hs/x")).media, QStringLiteral("mxc://hs/x"));
}

TEST(AgentRecords, AccountProjectsPreferencesAndUploads) {
    const auto account = AgentAccount::parse({{"role", "max"}, {"points", {{"points_remaining", 12}, {"points_limit", "x"}}}});
    EXPECT_EQ(account.role, QStringLiteral("max"));
    // The two point values are read apart: 12 is kept although the limit beside it is text and
    // reads as absent.
    EXPECT_EQ(account.pointsRemaining, 12);
    EXPECT_FALSE(account.pointsLimit);
    EXPECT_EQ(AgentAccount::parse(json::array()), AgentAccount{});

    // An empty name is enough for a project, but a missing one is not, as the last check of this
    // group shows.
    const auto project = AgentProject::tryParse({{"id", "default"}, {"name", ""}, {"color", 3}, {"icon", ""}});
    ASSERT_TRUE(project);
    EXPECT_TRUE(project->isDefault());
    EXPECT_FALSE(project->color);
    EXPECT_FALSE(project->icon);
    EXPECT_FALSE(AgentProject::tryParse({{"id", "p"}}));

    const auto prefs = AgentPreferences::parse({{"agent_name", "Vera"}, {"interests", 4}});
    EXPECT_EQ(prefs, (AgentPreferences{QStringLiteral("Vera"), QString(), QString()}));
    // The comparison is on the exact text, so the order of the keys counts. It is not
    // alphabetical, which is how a plain nlohmann::json object would write them.
    EXPECT_EQ(prefs.toJson().dump(), R"({"agent_name":"Vera","user_address":"","interests":""})");

    // Without a type the key is left out altogether rather than written as null. The image flag is
    // written in both cases, also when false.
    EXPECT_EQ((AgentUpload{QStringLiteral("mxc://a/b"), QStringLiteral("n.png"), std::nullopt, true}).toJson().dump(),
              R"({"media":"mxc://a/b","name":"n.png","image":true})");
    EXPECT_EQ((AgentUpload{QStringLiteral("mxc://a/b"), QStringLiteral("n"), QStringLiteral("text/plain"), false}).toJson().dump(),
              R"({"media":"mxc://a/b","name":"n","type":"text/plain","image":false})");
}

TEST(AgentChatOptions, SetReplacesOneEntry) {
    AgentChatOptions options;
    options.set(QStringLiteral("c1"), QStringLiteral("m"), true);
    options.set(QStringLiteral("c2"), std::nullopt, false);
    // The whole entry is replaced, not merged: the "m" set for c1 earlier is gone, and c2 keeps
    // its own entry, so two remain.
    options.set(QStringLiteral("c1"), std::nullopt, true);
    EXPECT_EQ(options.of(QStringLiteral("c1")), (AgentChatOption{std::nullopt, true}));
    EXPECT_EQ(options.state().size(), 2u);
    // Asking for an unknown conversation gives the default option.
    EXPECT_EQ(options.of(QStringLiteral("none")), AgentChatOption{});
}

} // namespace
} // namespace tolm::test
