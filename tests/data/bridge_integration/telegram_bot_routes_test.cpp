// The Telegram bot routes against the loopback fake: a quiz bot's keys,
// commands and login address, an inline bot's pages, opening and starting a
// bot, the bot table's kinds as the fake plays its refusals, and the bot
// pictures kept in local files.

#include "data/bridges/telegram_bot_files.h"
#include "data/bridges/telegram_bot_routes.h"
#include "data/bridges/telegram_bridge_client.h"
#include "matrix_client/http_client.h"
#include "support/failure_of.h"
#include "telegram_client_live.h"
#include "support/fake_bridge.h"
#include "support/homeserver.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QFile>

#include <gtest/gtest.h>

using nlohmann::json;

namespace tolm::test {
namespace bot_routes_live {

using namespace std::chrono_literals;

// Nothing in these tests creates this room or the question's event. The fake runs without portals,
// and the calls simply carry the ids to its bot routes.
const QString kBotRoom = QStringLiteral("!quiz:localhost");
const QString kBotLogin = QStringLiteral("777000222");
const QString kQuestion = QStringLiteral("$question");

// A key is told to the bridge by its place: the callback body checked below holds row and col but
// no label. One label therefore serves all positions, even (5, 5), which the quiz does not have.
TelegramButton quizKey(int row, int column) {
    TelegramButton key;
    key.text = QStringLiteral("Answer");
    key.row = row;
    key.column = column;
    return key;
}

class TelegramBotRoutesLive : public TelegramClientLive {
protected:
    // The base's SetUp registers this id with the fake as a login of the fresh user. The bot calls
    // below pass it explicitly, and an id left out of this list, such as "123", is refused as a
    // stranger's.
    TelegramBotRoutesLive() : TelegramClientLive(QStringLiteral("bots"), {kBotLogin}) {}
};

TEST_F(TelegramBotRoutesLive, AQuizBotsKeysCommandsAndAddressesAreWhatTheClientReads) {
    // The number is read before the call, so that requests(seq) starts with the request this call
    // makes.
    const qint64 seq = fake->lastRequest();
    // The three parts of the answer are the text, whether it is an alert, and an address to open.
    // The keys at (0, 0), (0, 1) and (1, 0) exercise one part after another.
    EXPECT_EQ(run(telegramBotCallback(*client, kBotRoom, kQuestion, quizKey(0, 0), kBotLogin)),
              (BotCallbackAnswer{QStringLiteral("Correct!"), false, std::nullopt}));
    const json sent = fake->requests(seq).at(0);
    EXPECT_EQ(sent["path"], "/api/telegram/v3/vantor/bots/callback");
    // The whole body is compared, so a field added to the request fails here too. The login is not
    // part of it and travels in the query.
    EXPECT_EQ(sent["body"], json({{"room_id", kBotRoom.toStdString()}, {"event_id", "$question"}, {"row", 0}, {"col", 0}}));
    // The pair is looked up by position, so this also fixes the order of the query: login_id comes
    // second.
    EXPECT_EQ(sent["query"].at(1), json::array({"login_id", kBotLogin.toStdString()}));

    EXPECT_EQ(run(telegramBotCallback(*client, kBotRoom, kQuestion, quizKey(0, 1), kBotLogin)),
              (BotCallbackAnswer{QStringLiteral("Wrong answer, try again"), true, std::nullopt}));
    EXPECT_EQ(run(telegramBotCallback(*client, kBotRoom, kQuestion, quizKey(1, 0), kBotLogin)).url,
              QStringLiteral("https://example.org/quiz"));
    EXPECT_EQ(failureOf(telegramBotCallback(*client, kBotRoom, kQuestion, quizKey(5, 5), kBotLogin)).error(),
              ChatError::botButtonGone);

    // The result is an optional list, where none stands for a bridge without the route. It has to
    // be checked before the list is read.
    const auto bots = run(telegramCommands(*client, kBotRoom, kBotLogin));
    ASSERT_TRUE(bots);
    ASSERT_EQ(bots->size(), 1u);
    EXPECT_EQ((*bots)[0].username, QStringLiteral("quiz_bot"));
    EXPECT_EQ((*bots)[0].commands.size(), 2u);

    // The login address: asked, then confirmed; the plain one confirmed after the bridge asks for it.
    EXPECT_EQ(run(telegramBotUrlAuth(*client, kBotRoom, kQuestion, quizKey(2, 0), kBotLogin)),
              BotUrlAuth(BotUrlAsk{QStringLiteral("example.org"), QStringLiteral("Quiz Bot"), true}));
    // With the two trailing flags left out, the same call returned a question; with both given it
    // returns an address. The auth=1 and write=1 in it show that both flags arrived.
    EXPECT_EQ(run(telegramBotUrlAuth(*client, kBotRoom, kQuestion, quizKey(2, 0), kBotLogin, true, true)),
              BotUrlAuth(BotUrlOpen{QStringLiteral("https://example.org/quiz?auth=1&write=1")}));
    // Earlier calls used the same route, so a fresh mark is needed for the count of two below to
    // cover just this call.
    const qint64 plain = fake->lastRequest();
    EXPECT_EQ(run(telegramBotPlainUrl(*client, kBotRoom, kQuestion, quizKey(2, 0), kBotLogin)),
              QStringLiteral("https://example.org/quiz"));
    const json asks = fake->requests(plain);
    ASSERT_EQ(asks.size(), 2u);
    // One call makes two requests here: the first is refused with 400, and the second repeats it
    // with confirm true and login false, which yields the address without the auth and write
    // parameters.
    EXPECT_EQ(asks[0]["status"], 400);
    EXPECT_EQ(asks[1]["body"]["confirm"], true);
    EXPECT_EQ(asks[1]["body"]["login"], false);

    // Opening by name gives the bot's peer id but no room, while the start below is given a room
    // and returns it along with the same peer id.
    EXPECT_EQ(run(telegramOpenBot(*client, QStringLiteral("quiz_bot"), kBotLogin)),
              (TelegramBotStart{QStringLiteral("6100000001"), std::nullopt}));
    EXPECT_EQ(run(telegramStartBot(*client, kBotLogin, QStringLiteral("from-link"), kBotRoom, std::nullopt)),
              (TelegramBotStart{QStringLiteral("6100000001"), kBotRoom}));
    run(telegramBlockBot(*client, kBotRoom, kBotLogin));
    run(telegramShareContact(*client, kBotRoom, kBotLogin));
}

TEST_F(TelegramBotRoutesLive, AnInlineBotAnswersInPagesAndOtherNamesAreRefused) {
    const InlineResults first =
        run(telegramInlineQuery(*client, kBotRoom, QStringLiteral("pics_bot"), QStringLiteral("cats"), kBotLogin));
    ASSERT_EQ(first.results.size(), 3u);
    // The offset is what links the pages: three results came, r0 among them, and the offset is
    // "3". Passed back unchanged in the next query, it makes that page begin with r3. A page
    // without an offset is the last one.
    EXPECT_EQ(first.nextOffset, QStringLiteral("3"));
    EXPECT_EQ(first.placeholder, QStringLiteral("Search pictures"));
    ASSERT_TRUE(first.switchRow);
    EXPECT_EQ(first.switchRow->param, QStringLiteral("inline"));
    const InlineResults second = run(telegramInlineQuery(*client, kBotRoom, QStringLiteral("pics_bot"),
                                                         QStringLiteral("cats"), kBotLogin, first.nextOffset));
    ASSERT_EQ(second.results.size(), 3u);
    EXPECT_EQ(second.results[0].id, QStringLiteral("r3"));
    EXPECT_FALSE(second.nextOffset);

    // A result is sent by the id of its query together with its own id, so the first page's
    // queryId must be kept. The id "old" further down was not handed out by a query, which gives
    // inlineGone.
    run(telegramInlineSend(*client, kBotRoom, first.queryId, first.results[0].id, kBotLogin, QStringLiteral("$r")));
    EXPECT_EQ(failureOf(telegramInlineSend(*client, kBotRoom, QStringLiteral("old"), QStringLiteral("r0"), kBotLogin))
                  .error(),
              ChatError::inlineGone);
    // Two refusals are told apart here: a name that belongs to no bot, and a real bot that does
    // not answer inline queries.
    EXPECT_EQ(failureOf(telegramInlineQuery(*client, kBotRoom, QStringLiteral("nobody"), QString(), kBotLogin)).error(),
              ChatError::telegramNotABot);
    EXPECT_EQ(failureOf(telegramInlineQuery(*client, kBotRoom, QStringLiteral("quiz_bot"), QString(), kBotLogin)).error(),
              ChatError::botNotInline);
}

TEST_F(TelegramBotRoutesLive, TheFakesRefusalsReachTheCallerAsTheBotTablesKinds) {
    struct Case {
        const char* what;
        json rule;
        ChatError kind;
    };
    // The first row has no errcode, so the status alone must decide it. The two 404 rows differ in
    // errcode yet end as the same kind, and so do the 403 and the 502.
    const std::vector<Case> cases = {
        {"the bot did not answer", {{"status", 504}}, ChatError::botTimeout},
        {"no route", {{"status", 404}, {"errcode", "M_UNRECOGNIZED"}}, ChatError::telegramNoRoute},
        {"not a chat of the login", {{"status", 404}, {"errcode", "VANTOR.NOT_A_CHAT"}}, ChatError::telegramNoRoute},
        {"a new login needed", {{"status", 403}, {"errcode", "VANTOR.DOUBLE_PUPPET_REQUIRED"}},
         ChatError::telegramUnavailable},
        {"a flood", {{"status", 429}, {"errcode", "M_LIMIT_EXCEEDED"}, {"retry_after_ms", 2000}}, ChatError::telegramFlood},
        {"a broken bridge", {{"status", 502}}, ChatError::telegramUnavailable},
    };
    for (const auto& c : cases) {
        // An injected rule is spent by one request, so every pass injects its own just before the
        // call that takes it.
        injectAt("bots/callback", c.rule);
        EXPECT_EQ(failureOf(telegramBotCallback(*client, kBotRoom, kQuestion, quizKey(0, 0), kBotLogin)).error(), c.kind)
            << c.what;
    }
    // Garbage with a 200 is no answer to trust.
    injectAt("bots/url_auth", {{"status", 200}, {"raw", "not json"}});
    // The kind of the failure is not compared here, as the returned value is dropped.
    failureOf(telegramBotUrlAuth(*client, kBotRoom, kQuestion, quizKey(0, 0), kBotLogin));
    injectAt("bots/inline/query", {{"status", 200}, {"body", json::array()}});
    // An empty array is valid JSON, so parsing succeeds and the shape of the answer has to be
    // checked instead. The message is compared, not the kind.
    EXPECT_EQ(failureOf(telegramInlineQuery(*client, kBotRoom, QStringLiteral("pics_bot"), QString(), kBotLogin))
                  .message(),
              QStringLiteral("telegram: no results"));
    // A commands route the bridge lacks is none; the fake's own refusal of a stranger's login is not.
    injectAt("chat/commands", {{"status", 501}});
    EXPECT_EQ(run(telegramCommands(*client, kBotRoom, kBotLogin)), std::nullopt);
    // No rule is injected for this call. The login "123" is not among those registered in the
    // fixture, so the refusal comes from the fake itself and must surface as an error, not as
    // none.
    EXPECT_EQ(failureOf(telegramCommands(*client, kBotRoom, QStringLiteral("123"))).error(), ChatError::telegramNoAccount);
}

} // namespace bot_routes_live
} // namespace tolm::test

namespace tolm::test {
namespace bot_files_live {

using namespace std::chrono_literals;

// The bot pictures through the client's bytes request against the fake.
class TelegramBotFilesLive : public HomeserverTest {
protected:
    // A return from the base's SetUp does not stop this one, so a skip or a fatal failure has to
    // be checked before the home server is used. The token and user id are copied into the
    // client's lambdas, which therefore do not depend on the user member.
    void SetUp() override {
        HomeserverTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fake = FakeBridge::start(hs(), FakeBridge::Options{.portals = false});
        user = hs().registerUser(QStringLiteral("botfiles"));
        client = std::make_unique<TelegramBridgeClient>(
            [t = user.login.accessToken] { return std::optional<QString>(t); }, [u = user.userId] { return u; },
            std::make_shared<mx::QtHttpClient>(), fake->bridgeBase(QStringLiteral("telegram")), 20s);
        files = std::make_unique<TelegramBotFiles>(cache.path(), TelegramBotFiles::through(*client));
    }
    // Counts the downloads of one exact path after a mark. The tests use it to tell a picture
    // served from the kept file, or shared between askers, from one fetched again.
    std::size_t gets(const qint64 since, const char* path) const {
        std::size_t n = 0;
        for (const auto& r : fake->requests(since))
            if (r["method"] == "GET" && r["path"] == path) ++n;
        return n;
    }

    std::unique_ptr<FakeBridge> fake;
    HomeserverUser user;
    // Declared before files, so the directory outlives the object that keeps its pictures there.
    TempDir cache;
    std::unique_ptr<TelegramBridgeClient> client;
    std::unique_ptr<TelegramBotFiles> files;  // after the client: gone first
};

TEST_F(TelegramBotFilesLive, PicturesComeOnceAndAreKeptUnderCheckedNames) {
    const char* thumb = "/api/telegram/v3/vantor/bots/inline/q-1/r0/thumb";
    const qint64 seq = fake->lastRequest();
    const auto first = run(files->inlineThumb(QStringLiteral("q-1"), QStringLiteral("r0"), std::nullopt));
    ASSERT_TRUE(first);
    // The hex escape ends at 89 because P is not a hex digit, so this compares the four bytes that
    // open a PNG.
    EXPECT_TRUE(first->startsWith("\x89PNG"));
    EXPECT_EQ(run(files->inlineThumb(QStringLiteral("q-1"), QStringLiteral("r0"), std::nullopt)), first);
    EXPECT_EQ(gets(seq, thumb), 1u) << "the kept file answers the second ask";
    // The file name is made from the query id and the result id together, and inlineThumbName
    // returns an optional, which is dereferenced here for ids known to be accepted.
    EXPECT_TRUE(QFile::exists(cache.file(QStringLiteral("inline/") + *TelegramBotFiles::inlineThumbName(
                                                                            QStringLiteral("q-1"), QStringLiteral("r0")))));

    const auto photo = run(files->botPhoto(QStringLiteral("6100000001"), std::nullopt));
    ASSERT_TRUE(photo);
    EXPECT_GT(photo->size(), first->size());
    EXPECT_EQ(gets(seq, "/api/telegram/v3/vantor/bots/6100000001/description_photo"), 1u);
    EXPECT_TRUE(QFile::exists(cache.file(QStringLiteral("bots/6100000001_start"))));
}

TEST_F(TelegramBotFilesLive, TwoAskersShareOneSlowDownloadAndAFailureKeepsNothing) {
    const char* thumb = "/api/telegram/v3/vantor/bots/inline/q-2/r1/thumb";
    // The delay keeps the first download running while the second ask arrives. Without it, the
    // second could be answered from the kept file and the sharing would go untested.
    fake->inject({{"path", thumb}, {"delay_ms", 400}});
    const qint64 seq = fake->lastRequest();
    std::vector<std::optional<QByteArray>> got;
    // The lambda captures nothing and gets its objects as reference parameters. Both must stay
    // alive until the task ends, which they do because the wait below holds the test until two
    // results are in.
    auto ask = [](TelegramBotFiles& f, std::vector<std::optional<QByteArray>>& into) -> QCoro::Task<> {
        into.push_back(co_await f.inlineThumb(QStringLiteral("q-2"), QStringLiteral("r1"), std::nullopt));
    };
    auto one = ask(*files, got);
    auto two = ask(*files, got);
    ASSERT_TRUE(spinUntil([&] { return got.size() == 2; }, 20000));
    ASSERT_TRUE(got[0]);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(gets(seq, thumb), 1u);

    // The rule is spent by the first ask, which returns none and leaves no file. Had that failure
    // been remembered, the second ask below would return none as well.
    fake->inject({{"path", "/api/telegram/v3/vantor/bots/7/description_photo"}, {"status", 404},
                  {"errcode", "M_NOT_FOUND"}});
    EXPECT_EQ(run(files->botPhoto(QStringLiteral("7"), std::nullopt)), std::nullopt);
    EXPECT_FALSE(QFile::exists(cache.file(QStringLiteral("bots/7_start"))));
    // Asked again, the bridge's own answer is kept.
    EXPECT_TRUE(run(files->botPhoto(QStringLiteral("7"), std::nullopt)));
}

} // namespace bot_files_live
} // namespace tolm::test
