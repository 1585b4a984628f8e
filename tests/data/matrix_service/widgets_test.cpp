// The rates widget: the bot's rates followed from the room state, the
// refresh request, and a history question matched with the bot's answer
// against a scripted server on fake time.

#include "service_fixture.h"
#include "support/told.h"

#include "base/task_scope.h"
#include "data/matrix/widgets.h"
#include "data/rates.h"

namespace tolm::test::widgets_cases {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The first two tests hand JSON straight to the parsers; the others go through the service's
// widget part. Those put the room in place with joinWith, then either collect the feed's values in
// seen or spawn a question into asks. A history answer belongs to a question when its "asked"
// field holds the question's event id and the bot sent it. Time moves only when a test advances
// the clock, and settling in between lets the tasks react before anything is checked.
const QString kRoom = QStringLiteral("!rates:hs.test");
const QString kBot = QStringLiteral("@vantor=rates:hs.test");
// The room id is written percent-encoded, as it stands in the request path. The star takes in
// event type and transaction id, so refreshes and history questions both match and are told apart
// by their path.
const QString kSend = QStringLiteral("/_matrix/client/v3/rooms/%21rates%3Ahs.test/send/*");

// Price and coin are the only parts that vary, so two states with the same arguments are equal and
// a new price alone makes a change.
json rates(const char* coin, double price) {
    return {{"coins", json::array({{{"id", coin}, {"symbol", "X"}, {"name", "Ex"}, {"price", price}}})}, {"updated_ts", 1700000000000}, {"source", "cg"}};
}

// The state key is empty whoever the sender is, so an event from somebody else takes the place of
// the bot's in the room state.
json ratesState(json content, const QString& sender = kBot) {
    return stateEvent(QStringLiteral("com.vantor.widget.rates"), {}, std::move(content), sender);
}

// "asked" carries the event id of the question being answered. It is added here, so the history
// passed in holds only prices and times.
json answerEvent(const QString& id, const QString& asked, json history, const QString& sender = kBot) {
    history["asked"] = asked.toStdString();
    return {{"type", "com.vantor.widget.history"},
            {"event_id", id.toStdString()},
            {"sender", sender.toStdString()},
            {"origin_server_ts", 9000},
            {"content", std::move(history)}};
}

// These prices are exact in binary, so the tests may compare the parsed doubles with ==.
json goodHistory() { return {{"prices", {1.5, 2, 3.25}}, {"from_ts", 1000}, {"to_ts", 2000}}; }

// One bad price or time makes the whole answer unreadable; nothing is dropped or repaired to save
// the rest.
TEST(RatesDocuments, HistoryAnswersAreCheckedWhole) {
    struct Case {
        const char* name;
        json content;
        bool readable;
    };
    // The two lists sit on either side of the limit: 520 prices are still read, 521 are not.
    json long520 = json::array(), long521 = json::array();
    for (int i = 0; i < 520; ++i) long520.push_back(1);
    long521 = long520;
    long521.push_back(1);
    // The cases mark the edges: at least two prices, zero allowed but nothing below it, plain
    // decimals accepted as text but no exponent. Times must be whole and above zero, and from must
    // lie strictly below to, so 2000 to 2000 is refused.
    const std::vector<Case> cases = {
        {"good", goodHistory(), true},
        {"520 prices", {{"prices", long520}, {"from_ts", 1}, {"to_ts", 2}}, true},
        {"521 prices", {{"prices", long521}, {"from_ts", 1}, {"to_ts", 2}}, false},
        {"one price", {{"prices", {1}}, {"from_ts", 1000}, {"to_ts", 2000}}, false},
        {"a zero price", {{"prices", {1, 0}}, {"from_ts", 1000}, {"to_ts", 2000}}, true},
        {"a negative price", {{"prices", {1, -2}}, {"from_ts", 1000}, {"to_ts", 2000}}, false},
        {"a decimal text price", {{"prices", {1, "2.5"}}, {"from_ts", 1000}, {"to_ts", 2000}}, true},
        {"a text price that is no decimal", {{"prices", {1, "2e3"}}, {"from_ts", 1000}, {"to_ts", 2000}}, false},
        {"a word among the prices", {{"prices", {1, "two"}}, {"from_ts", 1000}, {"to_ts", 2000}}, false},
        {"from not below to", {{"prices", {1, 2}}, {"from_ts", 2000}, {"to_ts", 2000}}, false},
        {"from zero", {{"prices", {1, 2}}, {"from_ts", 0}, {"to_ts", 2000}}, false},
        {"a real time", {{"prices", {1, 2}}, {"from_ts", 1000.5}, {"to_ts", 2000}}, false},
        {"prices not a list", {{"prices", 3}, {"from_ts", 1000}, {"to_ts", 2000}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(parseRateHistory(c.content).has_value(), c.readable) << c.name;
    EXPECT_EQ(parseRateHistory(goodHistory()), (RateHistory{{1.5, 2, 3.25}, 1000, 2000}));
}

// Unlike a history, a list of rates survives bad entries: they are left out one by one and the
// rest is kept.
TEST(RatesDocuments, TheRatesKeepThirtyCoinsWithUniqueIds) {
    // Of these five entries only the first stays. The text is no map, the second "a" repeats an
    // id, and the last two lack an id or a symbol. The loop below then offers c0 to c39, of which
    // c0 to c28 fill the list up to thirty.
    json coins = json::array({"not a map", {{"id", "a"}, {"symbol", "A"}, {"name", "Ay"}},
                              {{"id", "a"}, {"symbol", "A"}, {"name", "Ay"}, {"price", 2}},
                              {{"symbol", "no id"}, {"name", "n"}}, {{"id", "b"}, {"name", "no symbol"}}});
    for (int i = 0; i < 40; ++i) coins.push_back({{"id", "c" + std::to_string(i)}, {"symbol", "C"}, {"name", "Cee"}});
    const auto widget = parseRatesWidget({{"coins", coins}, {"updated_ts", 5}, {"source", "cg"}});
    ASSERT_TRUE(widget.has_value());
    ASSERT_EQ(widget->coins.size(), 30u);
    EXPECT_EQ(widget->coins[0]["id"], "a");
    // The first entry with an id wins: it had no price, and the later "a" with price 2 neither
    // replaced it nor was merged into it.
    EXPECT_FALSE(widget->coins[0].contains("price"));
    EXPECT_EQ(widget->coins[1]["id"], "c0");
    EXPECT_EQ(widget->updatedTs, 5);
    EXPECT_FALSE(parseRatesWidget({{"coins", "x"}}).has_value());
    EXPECT_FALSE(parseRatesWidget(json::array()).has_value());
    // The server part has to match in full; a longer name that merely begins with hs.test does not
    // count.
    EXPECT_TRUE(isRatesAccount(kBot, QStringLiteral("hs.test")));
    EXPECT_FALSE(isRatesAccount(kBot, QStringLiteral("other.test")));
    EXPECT_FALSE(isRatesAccount(QStringLiteral("@vantor=rates:hs.test.evil"), QStringLiteral("hs.test")));
}

class WidgetsTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
    }
    ChatService& contract() { return *service; }
    // Adds the user's own membership, so callers list only the state their test is about; an empty
    // array gives a joined chat without rates.
    void joinWith(json state) {
        state.push_back(memberEvent(kMe));
        applyRooms(rooms({joinedRoom(kRoom, std::move(state))}));
    }
    // Collects what the feed hands out.
    Told<std::optional<RatesWidget>> seen;
    // The feed is kept in the fixture so that it outlives this call. The subscription goes to the
    // caller, and the tests hold it in a local for as long as they expect values.
    Subscription watch() {
        feed_ = contract().widgets().watchRatesWidget(kRoom);
        return feed_->listen(seen.listener());
    }
    // Records a failure and goes on. Tests that must stop when things do not settle call the
    // fixture's version under ASSERT_TRUE instead.
    void settle() { EXPECT_TRUE(ServiceFixture::settle()); }
    TaskScope asks;  // questions a test asked without waiting

private:
    FeedPtr<std::optional<RatesWidget>> feed_;
};

TEST_F(WidgetsTest, TheRatesComeOnlyFromTheBotAndOnlyWhenTheyChange) {
    joinWith(json::array({ratesState(rates("btc", 1))}));
    auto sub = watch();
    ASSERT_TRUE(seen.waitForAny());
    ASSERT_TRUE(seen.back().has_value());
    EXPECT_EQ(seen.back()->coins.size(), 1u);
    // Something else in the room, the rates unchanged: nothing new.
    applyRooms(rooms({joinedRoom(kRoom, json::array({stateEvent(QStringLiteral("m.room.topic"), {}, {{"topic", "t"}})}))}));
    applyRooms(rooms({joinedRoom(QStringLiteral("!else:hs.test"), json::array({memberEvent(kMe)}))}));
    // Waiting for a value cannot show that none came. After settling, a count still at one proves
    // that neither update was handed out.
    settle();
    EXPECT_EQ(seen.size(), 1u);
    applyRooms(rooms({joinedRoom(kRoom, json::array({ratesState(rates("btc", 2))}))}));
    ASSERT_TRUE(seen.waitFor(2));
    // Someone else overwrites the state: no rates.
    applyRooms(rooms({joinedRoom(kRoom, json::array({ratesState(rates("btc", 3), QStringLiteral("@mallory:hs.test"))}))}));
    ASSERT_TRUE(seen.waitFor(3));
    // The bot's last price of 2 is not kept as a fallback: what counts is who sent the state that
    // stands now.
    EXPECT_FALSE(seen.back().has_value());
}

TEST_F(WidgetsTest, AChatNotYetSyncedShowsNoneThenItsRates) {
    // The watch starts before the room exists. It must tell an empty value at once, and the same
    // feed has to pick the rates up later without a new subscription.
    auto sub = watch();
    ASSERT_TRUE(seen.waitForAny());
    EXPECT_FALSE(seen.back().has_value());
    joinWith(json::array({ratesState(rates("eth", 1))}));
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_TRUE(seen.back().has_value());
}

TEST_F(WidgetsTest, ARefreshIsAnEmptyEventAndNeedsAKnownChat) {
    http->onJson("PUT", kSend, {{"event_id", "$r"}});
    // A refresh in an unknown chat ends quietly, whereas rateHistory throws in the same situation.
    wait(contract().widgets().refreshRatesWidget(kRoom));
    EXPECT_TRUE(http->requestsTo("PUT", kSend).empty()) << "the chat is not known yet";
    joinWith(json::array());
    wait(contract().widgets().refreshRatesWidget(kRoom));
    const auto sent = http->requestsTo("PUT", kSend);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].url.path().contains(QStringLiteral("/send/com.vantor.widget.refresh/")));
    EXPECT_EQ(json::parse(sent[0].body.toStdString()), json::object());
}

TEST_F(WidgetsTest, AnAnswerThatCameBeforeTheSendReturnedIsMatched) {
    joinWith(json::array());
    http->onJson("PUT", kSend, {{"event_id", "$q"}});
    // Holding the PUT keeps "$q" from the asking task, so answers that arrive now cannot be
    // matched yet and have to be remembered until the id is known.
    http->hold("PUT", kSend);
    // Taken before the question, so the check at the end compares with whatever listeners the
    // service already had and not with zero.
    const auto listeners = client->syncs().listenerCount();
    auto task = contract().widgets().rateHistory(kRoom, QStringLiteral("btc"), RateRange::week);
    auto result = std::make_shared<std::optional<RateHistory>>();
    auto failure = std::make_shared<std::optional<ChatError>>();
    // The lambda captures nothing on purpose: captures would live in the lambda object, which is
    // gone after this statement, while parameters are kept in the coroutine's frame. The shared
    // pointers keep the result places alive for both sides.
    asks.spawn([](QCoro::Task<RateHistory> t, std::shared_ptr<std::optional<RateHistory>> out,
                   std::shared_ptr<std::optional<ChatError>> err) -> QCoro::Task<void> {
        try {
            *out = co_await std::move(t);
        } catch (const ChatException& e) {
            *err = e.error();
        }
    }(std::move(task), result, failure));
    ASSERT_TRUE(ServiceFixture::settle());
    // Accepts an early failure too, so that the next line can name the error instead of the test
    // stopping on a bare count.
    ASSERT_TRUE(http->heldCount("PUT", kSend) == 1 || failure->has_value());
    ASSERT_FALSE(failure->has_value()) << chatErrorName(**failure).toStdString();
    // Answers to other questions, from others, then the right one, all before the event id is known.
    applyRooms(rooms({joinedRoom(kRoom, json::array(),
                                 json::array({answerEvent(QStringLiteral("$a1"), QStringLiteral("$other"), {{"prices", {9, 9}}, {"from_ts", 1}, {"to_ts", 2}}),
                                              answerEvent(QStringLiteral("$a2"), QStringLiteral("$q"), {{"prices", {8, 8}}, {"from_ts", 1}, {"to_ts", 2}},
                                                          QStringLiteral("@mallory:hs.test")),
                                              answerEvent(QStringLiteral("$a3"), QStringLiteral("$q"), goodHistory())}))}));
    // Of the three waiting answers, $a1 answers another question and $a2 comes from another
    // sender; only $a3 fits on both counts. Prices of 9 or 8 in the result would show which wrong
    // one got through.
    http->release("PUT", kSend);
    ASSERT_TRUE(ServiceFixture::settle());
    ASSERT_TRUE(result->has_value() || failure->has_value());
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->prices, (std::vector<double>{1.5, 2, 3.25}));
    const auto sent = http->requestsTo("PUT", kSend);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].url.path().contains(QStringLiteral("/send/com.vantor.widget.history.ask/")));
    EXPECT_EQ(json::parse(sent[0].body.toStdString()), (json{{"coin", "btc"}, {"range", "week"}}));
    EXPECT_EQ(client->syncs().listenerCount(), listeners) << "the sync subscription is gone";
}

TEST_F(WidgetsTest, NoAnswerIsANetworkFailureAndABadOneUnknown) {
    joinWith(json::array());
    http->onJson("PUT", kSend, {{"event_id", "$q"}});
    const auto listeners = client->syncs().listenerCount();
    struct Case {
        const char* name;
        std::optional<json> answer;
        ChatError error;
    };
    // Silence ends as a network failure, an answer that cannot be read as unknown. The clock is
    // not advanced for the bad answers, so they must end the wait by themselves and not through
    // the timeout.
    const std::vector<Case> cases = {
        {"no answer within ten seconds", std::nullopt, ChatError::network},
        {"one price", json{{"prices", {1}}, {"from_ts", 1000}, {"to_ts", 2000}}, ChatError::unknown},
        {"from not below to", json{{"prices", {1, 2}}, {"from_ts", 2000}, {"to_ts", 1000}}, ChatError::unknown},
    };
    for (const auto& c : cases) {
        // The log grows over all cases, so each one waits for the count to rise above this value.
        const auto sends = http->requestsTo("PUT", kSend).size();
        auto error = std::make_shared<std::optional<ChatError>>();
        asks.spawn([](QCoro::Task<RateHistory> t, std::shared_ptr<std::optional<ChatError>> err) -> QCoro::Task<void> {
            try {
                co_await std::move(t);
            } catch (const ChatException& e) {
                *err = e.error();
            }
        }(contract().widgets().rateHistory(kRoom, QStringLiteral("btc"), RateRange::all), error));
        ASSERT_TRUE(http->waitForRequests([&] { return http->requestsTo("PUT", kSend).size() > sends; })) << c.name;
        // Lets the PUT's answer reach the task, so that the question's id is known before the
        // bot's answer or the clock moves.
        settle();
        if (c.answer) {
            applyRooms(rooms({joinedRoom(kRoom, json::array(), json::array({answerEvent(QStringLiteral("$ans"), QStringLiteral("$q"), *c.answer)}))}));
        } else {
            // 9900 ms must leave the question open; the further 200 ms bring the total to 10100
            // and carry it past the limit of ten seconds.
            clock->advance(9900ms);
            settle();
            EXPECT_FALSE(error->has_value()) << c.name << ": not before ten seconds";
            clock->advance(200ms);
        }
        ASSERT_TRUE(ServiceFixture::settle());
        ASSERT_TRUE(error->has_value()) << c.name;
        EXPECT_EQ(**error, c.error) << c.name;
        EXPECT_EQ(client->syncs().listenerCount(), listeners) << c.name << ": the sync subscription is gone";
    }
}

TEST_F(WidgetsTest, AnUnknownChatCannotBeAsked) {
    // Written out instead of EXPECT_THROW because the error inside the exception is checked as
    // well.
    try {
        wait(contract().widgets().rateHistory(kRoom, QStringLiteral("btc"), RateRange::day));
        FAIL() << "asked in a chat the client does not have";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::unknown);
    }
    // The refusal has to come before anything goes on the wire.
    EXPECT_TRUE(http->requestsTo("PUT", kSend).empty());
}

} // namespace
} // namespace tolm::test::widgets_cases
