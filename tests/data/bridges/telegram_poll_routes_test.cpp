// The poll routes of the Telegram bridge: voters pages, new polls, results
// of the polls on screen and votes; the request each sends, the answers
// read and every refusal's meaning.

#include "telegram_routes_rig.h"

#include "data/bridges/telegram_poll_routes.h"

#include <functional>

namespace tolm::test::telegram_poll_routes_cases {
namespace {

namespace polls = telegram_polls;
using Json = nlohmann::json;

// Each test scripts the bridge's reply on the rig's fake HTTP client, runs one poll function
// through the rig's client, and checks either the request recorded or the value or ChatError that
// came out. A route can end in three ways that callers must tell apart: a decoded value, an empty
// optional when the bridge lacks the feature, or a thrown ChatException. The tables pin down which
// of these a given status, errcode or body leads to. A reply has to be scripted before the call
// that uses it.
const QString kRoom = QStringLiteral("!tg:hs.test");
const QString kPoll = QStringLiteral("$poll");
const QString kLogin = QStringLiteral("42");

// Gives "$e0" up to "$e(n-1)". It must build the same ids as idsJson(), because the results row
// passes ids(25) in and expects idsJson(20), that is "$e0" to "$e19", in the request.
QStringList ids(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << QStringLiteral("$e%1").arg(i);
    return out;
}

Json idsJson(int n) {
    Json out = Json::array();
    for (int i = 0; i < n; ++i) out.push_back("$e" + std::to_string(i));
    return out;
}

// Adds nothing to the rig but a suite name of its own. GoogleTest builds a new object for each
// test, so the fake client, its scripted replies and its recorded requests start empty every time.
class TelegramPollRoutesTest : public TelegramRoutesRig {};

// Bodies are compared whole, so an extra key fails a row just as a missing one does. Key order
// inside an object does not matter to the comparison, while the order of answers, options and
// event ids does.
TEST_F(TelegramPollRoutesTest, EachRouteSendsItsBodyUnderTheLogin) {
    // The inner list {"Yes", "No"} becomes a JSON array, since its elements are plain strings.
    // nlohmann::json makes an object only when each element is itself a pair that starts with a
    // string.
    const Json poll = {{"question", "Tea?"}, {"answers", {"Yes", "No"}}, {"multiple", false}};
    // The lambdas capture by reference and run later, inside expectPosts(). That works because
    // poll and the test object outlive the call at the end of this test.
    const std::vector<PostCase> cases = {
        {"voters of the first page: no offset key", QStringLiteral("polls/voters"), kLogin,
         [&] { run(polls::voters(client, kRoom, kPoll, kLogin, 50, std::nullopt, QStringLiteral("1"))); },
         {{"room_id", "!tg:hs.test"}, {"event_id", "$poll"}, {"option", "1"}, {"limit", 50}}},
        {"voters of a later page", QStringLiteral("polls/voters"), kLogin,
         [&] { run(polls::voters(client, kRoom, kPoll, kLogin, 20, QStringLiteral("next"), QStringLiteral("2"))); },
         {{"room_id", "!tg:hs.test"}, {"event_id", "$poll"}, {"option", "2"}, {"offset", "next"}, {"limit", 20}}},
        {"a new poll: its keys beside the room", QStringLiteral("polls/create"), kLogin,
         [&] { run(polls::create(client, kRoom, poll, kLogin, std::nullopt)); },
         {{"room_id", "!tg:hs.test"}, {"question", "Tea?"}, {"answers", {"Yes", "No"}}, {"multiple", false}}},
        {"a new poll in reply, by the default login", QStringLiteral("polls/create"), std::nullopt,
         [&] { run(polls::create(client, kRoom, poll, std::nullopt, QStringLiteral("$r"))); },
         {{"room_id", "!tg:hs.test"}, {"question", "Tea?"}, {"answers", {"Yes", "No"}}, {"multiple", false},
          {"reply_to", "$r"}}},
        {"a poll's own room and reply never win", QStringLiteral("polls/create"), kLogin,
         [&] { run(polls::create(client, kRoom, Json{{"question", "Q"}, {"room_id", "!other:hs.test"}, {"reply_to", "$x"}}, kLogin, std::nullopt)); },
         {{"room_id", "!tg:hs.test"}, {"question", "Q"}}},
        {"results of the first 20 ids only", QStringLiteral("polls/results"), kLogin,
         [&] { run(polls::results(client, kRoom, ids(25), kLogin)); },
         {{"room_id", "!tg:hs.test"}, {"event_ids", idsJson(20)}}},
        {"a vote", QStringLiteral("polls/vote"), kLogin,
         [&] { run(polls::vote(client, kRoom, kPoll, {QStringLiteral("1"), QStringLiteral("3")}, kLogin)); },
         {{"room_id", "!tg:hs.test"}, {"event_id", "$poll"}, {"options", {"1", "3"}}}},
        {"a vote taken back: an empty list", QStringLiteral("polls/vote"), kLogin,
         [&] { run(polls::vote(client, kRoom, kPoll, {}, kLogin)); },
         {{"room_id", "!tg:hs.test"}, {"event_id", "$poll"}, {"options", Json::array()}}},
    };
    // One standing reply serves all eight rows: event_id gives create and vote something to read,
    // voters makes a valid empty page, and results reads a body without polls as an empty list. So
    // no row fails because of its answer, and only the requests are judged.
    http->onJson("POST", QStringLiteral("/vantor/*"), {{"event_id", "$poll"}, {"voters", Json::array()}});
    expectPosts(cases);
}

// Covers three levels of bad input: a bad entry is dropped, a bad total or offset is replaced, and
// a body without a usable voters list fails the whole call.
TEST_F(TelegramPollRoutesTest, VotersPagesAreReadOrFailClearly) {
    // Of the four entries the third lacks a peer and the fourth an option, so both are dropped.
    // The second has a number as its peer and no name, and is still kept.
    answer("POST", QStringLiteral("polls/voters"),
           {{"voters",
             {{{"peer", "5"}, {"option", "1"}, {"name", "Ann"}, {"avatar", "https://x"}, {"mxid", "@telegram=_5:hs"}},
              {{"peer", 6}, {"option", "1"}},
              {{"option", "1"}, {"name", "no peer"}},
              {{"peer", "7"}, {"name", "no option"}}}},
            {"total", -3},
            {"next_offset", ""}});
    const auto page = run(polls::voters(client, kRoom, kPoll, kLogin, 50, std::nullopt, QStringLiteral("1")));
    ASSERT_TRUE(page);
    // Stops the test here on a wrong count, because the lines below index the list.
    ASSERT_EQ(page->voters.size(), 2u);
    // The https avatar that was sent appears nowhere in the expected voter, while the name and the
    // mxid are carried over.
    EXPECT_EQ(page->voters[0], (TelegramVoter{QStringLiteral("5"), QStringLiteral("Ann"), std::nullopt,
                                              QStringLiteral("@telegram=_5:hs")}));
    // The numeric peer 6 is read as the text "6", so both forms of an id end up the same type.
    EXPECT_EQ(page->voters[1].peer, QStringLiteral("6"));
    // The count is taken after the unreadable entries are dropped: four were sent with a total of
    // -3, two were kept, so the total is 2.
    EXPECT_EQ(page->total, 2) << "a negative total counts the page";
    // An empty next_offset means there is no further page. Kept as an empty string, it would look
    // like an offset to ask with.
    EXPECT_EQ(page->nextOffset, std::nullopt);

    // A total that is not negative is believed even when the page is empty: 40 stays 40 with no
    // voters listed.
    answer("POST", QStringLiteral("polls/voters"), {{"voters", Json::array()}, {"total", 40}, {"next_offset", "o2"}});
    const auto more = run(polls::voters(client, kRoom, kPoll, kLogin, 50, std::nullopt, QStringLiteral("1")));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->total, 40);
    EXPECT_EQ(more->nextOffset, QStringLiteral("o2"));

    // The three bodies are an object without voters, voters that are not a list, and an answer
    // that is no object. All must throw, since an empty optional already means that the bridge has
    // no voters page.
    for (const Json& bad : {Json{{"total", 3}}, Json{{"voters", "all"}}, Json::array()}) {
        answer("POST", QStringLiteral("polls/voters"), bad);
        EXPECT_EQ(failureOf(polls::voters(client, kRoom, kPoll, kLogin, 50, std::nullopt, QStringLiteral("1"))).error(),
                  ChatError::unknown)
            << bad.dump();
    }
}

// One bad entry must not cost the others their results, so reading skips it and goes on.
TEST_F(TelegramPollRoutesTest, ResultsKeepTheReadableEntries) {
    // The second entry has an empty event_id and the third is not an object. Both are skipped,
    // leaving "$a" and "$b" in the order of the answer. "$b" shows that an entry without total or
    // answers is still readable.
    answer("POST", QStringLiteral("polls/results"),
           {{"polls",
             {{{"event_id", "$a"}, {"total", 3}, {"answers", {{{"option", "1"}, {"voters", 2}, {"chosen", true}}}}},
              {{"event_id", ""}},
              "junk",
              {{"event_id", "$b"}, {"closed", true}}}}});
    const auto got = run(polls::results(client, kRoom, {QStringLiteral("$a"), QStringLiteral("$b")}, kLogin));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ((*got)[0].eventId, QStringLiteral("$a"));
    // The entry has no voted key. The result follows from option "1" being marked as chosen.
    EXPECT_TRUE((*got)[0].voted());
    EXPECT_TRUE((*got)[1].closed);

    // An object without polls gives an empty list inside a filled optional. That differs from the
    // empty optional of a bridge that has no poll routes.
    answer("POST", QStringLiteral("polls/results"), Json::object());
    EXPECT_EQ(run(polls::results(client, kRoom, ids(1), kLogin)), std::vector<PollResults>{});
    answer("POST", QStringLiteral("polls/results"), Json::array());
    // The exception is kept so that its kind and its message are both checked from one call,
    // matching the single scripted reply.
    const ChatException e = failureOf(polls::results(client, kRoom, ids(1), kLogin));
    EXPECT_EQ(e.error(), ChatError::unknown);
    EXPECT_EQ(messageOf(e), QStringLiteral("telegram: not an object"));
}

TEST_F(TelegramPollRoutesTest, AVoteAnswersThePollsNewResults) {
    // Carries the same event id as kPoll and serves twice, once as the bare answer and once as an
    // entry inside polls.
    const Json own = {{"event_id", "$poll"}, {"total", 1}, {"answers", {{{"option", "1"}, {"voters", 1}, {"chosen", true}}}}};
    // The message decides the branch taken below: with none the vote must give the poll, otherwise
    // it must throw with exactly this text.
    const struct {
        const char* name;
        Json answer;
        std::optional<QString> message;  // none: read as own
    } cases[] = {
        {"the answer itself", own, std::nullopt},
        {"the first readable entry of polls", {{"polls", {{{"event_id", ""}}, own}}}, std::nullopt},
        {"no poll at all", {{"polls", {{{"answers", Json::array()}}}}}, QStringLiteral("telegram: not a poll")},
        {"an empty object", Json::object(), QStringLiteral("telegram: not a poll")},
        {"not an object", Json::array({own}), QStringLiteral("telegram: not an object")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer("POST", QStringLiteral("polls/vote"), c.answer);
        if (!c.message) {
            // The expected value comes from the same parser, so this checks which object vote()
            // picks out of the answer, not how the single fields are read.
            EXPECT_EQ(run(polls::vote(client, kRoom, kPoll, {QStringLiteral("1")}, kLogin)), PollResults::tryParse(own));
            continue;
        }
        const ChatException e = failureOf(polls::vote(client, kRoom, kPoll, {QStringLiteral("1")}, kLogin));
        EXPECT_EQ(e.error(), ChatError::unknown);
        EXPECT_EQ(messageOf(e), *c.message);
    }
}

// Each row sends one refusal to all four routes, because the same status and errcode can mean
// different things to them.
TEST_F(TelegramPollRoutesTest, EveryRefusalOfThePollRoutesHasItsKind) {
    using C = ChatError;
    struct Case {
        int status;
        const char* errcode;
        std::optional<C> voters;   // none: no voters page (none)
        C create;
        std::optional<C> results;  // none: no poll routes (none)
        C vote;
    };
    // M_NOT_FOUND is the one 404 that voters and create report as a missing account; with the
    // others voters gives none and create reports a missing route. The poll errcodes count only
    // for a vote and only with their own status: VANTOR.POLL_CLOSED is pollClosed with 403 but
    // unknown with 400. A 504 is botTimeout for create alone, so a caller can tell a new poll that
    // timed out from other outages.
    const Case cases[] = {
        {404, nullptr, std::nullopt, C::telegramNoRoute, std::nullopt, C::telegramUnavailable},
        {404, "M_UNRECOGNIZED", std::nullopt, C::telegramNoRoute, std::nullopt, C::telegramUnavailable},
        {404, "VANTOR.NOT_A_POLL", std::nullopt, C::telegramNoRoute, std::nullopt, C::telegramUnavailable},
        {404, "VANTOR.NOT_A_CHAT", std::nullopt, C::telegramNoRoute, std::nullopt, C::telegramUnavailable},
        {404, "M_NOT_FOUND", C::telegramNoAccount, C::telegramNoAccount, std::nullopt, C::telegramUnavailable},
        {405, nullptr, std::nullopt, C::telegramNoRoute, std::nullopt, C::telegramUnavailable},
        {501, nullptr, std::nullopt, C::telegramNoRoute, std::nullopt, C::telegramUnavailable},
        {403, "VANTOR.POLL_CLOSED", C::notAllowed, C::notAllowed, C::notAllowed, C::pollClosed},
        {400, "VANTOR.POLL_OPTIONS", C::unknown, C::unknown, C::unknown, C::pollOptions},
        {400, "VANTOR.POLL_CLOSED", C::unknown, C::unknown, C::unknown, C::unknown},
        {504, nullptr, C::telegramUnavailable, C::botTimeout, C::telegramUnavailable, C::telegramUnavailable},
        {500, nullptr, C::telegramUnavailable, C::telegramUnavailable, C::telegramUnavailable, C::telegramUnavailable},
        {429, nullptr, C::telegramFlood, C::telegramFlood, C::telegramFlood, C::telegramFlood},
        {401, nullptr, C::signInRejected, C::signInRejected, C::signInRejected, C::signInRejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + (c.errcode ? c.errcode : ""));
        // With no errcode the second placeholder becomes empty and the text keeps its trailing
        // space, as in "telegram: HTTP 500 ".
        const QString text = QStringLiteral("telegram: HTTP %1 %2").arg(c.status).arg(QLatin1String(c.errcode ? c.errcode : ""));
        // The refusal is scripted again before each of the four calls, since it is queued per
        // route and for one request.
        refuse("POST", QStringLiteral("polls/voters"), c.status, c.errcode);
        if (c.voters)
            EXPECT_EQ(failureOf(polls::voters(client, kRoom, kPoll, kLogin, 5, std::nullopt, QStringLiteral("1"))).error(), *c.voters);
        else
            EXPECT_EQ(run(polls::voters(client, kRoom, kPoll, kLogin, 5, std::nullopt, QStringLiteral("1"))), std::nullopt);
        refuse("POST", QStringLiteral("polls/create"), c.status, c.errcode);
        // An empty poll is enough here: the outcome comes from the scripted refusal.
        EXPECT_EQ(failureOf(polls::create(client, kRoom, Json::object(), kLogin, std::nullopt)).error(), c.create);
        refuse("POST", QStringLiteral("polls/results"), c.status, c.errcode);
        if (c.results)
            EXPECT_EQ(failureOf(polls::results(client, kRoom, ids(1), kLogin)).error(), *c.results);
        else
            EXPECT_EQ(run(polls::results(client, kRoom, ids(1), kLogin)), std::nullopt);
        refuse("POST", QStringLiteral("polls/vote"), c.status, c.errcode);
        // Even where the kind is as broad as telegramUnavailable, the message must still carry the
        // status and the errcode, so the cause is not lost.
        const ChatException voted = failureOf(polls::vote(client, kRoom, kPoll, {QStringLiteral("1")}, kLogin));
        EXPECT_EQ(voted.error(), c.vote);
        EXPECT_EQ(messageOf(voted), text);
    }
}

} // namespace
} // namespace tolm::test::telegram_poll_routes_cases
