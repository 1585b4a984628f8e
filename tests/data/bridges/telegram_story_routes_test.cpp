// The Telegram bridge's story routes against a scripted server: each route's
// method, path, login and body, the answers read and the malformed ones
// refused with their texts, the story refusals, the post's retries on a
// clock of the test's, and the story files and stills kept on disk under
// names built only from checked ids.

#include "fake_http_client.h"
#include "wait.h"

#include "base/worker.h"
#include "data/bridges/telegram_story_routes.h"
#include "fixtures/picture_samples.h"
#include "matrix_client/http_client.h"
#include "platform/picture_limits.h"
#include "support/failure_of.h"
#include "support/fake_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tolm::test::telegram_story_routes_cases {
namespace {

using mx::test::FakeHttpClient;
using mx::test::wait;
using nlohmann::json;
using namespace std::chrono_literals;

// Runs the story routes on top of a bridge client whose HTTP side is scripted: a test queues
// answers, awaits the returned task, then compares the value or ChatException with the expected
// one and looks at the recorded requests. Posts go through a clock moved on by hand, so retry
// waits take no real time. Downloads land in a temporary folder, where the files present before
// and after a call matter as much as its result. Near the end one test uses a real loopback server
// and another a worker whose thread is held up.
const QString kBase = QStringLiteral("/api/telegram/v3/vantor/stories/");
const QString kLogin = QStringLiteral("42");

// Takes plain bytes, not JSON, so the media tests can serve a picture, an HTML page or nothing at
// all through it.
mx::HttpResponse raw(int status, QByteArray body) {
    mx::HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// An empty object goes out as the two characters {}, so the reader gets valid JSON with no errcode
// in it, which is not the same as an empty body.
mx::HttpResponse refusal(int status, json body) {
    return raw(status, QByteArray::fromStdString(body.dump()));
}

json storyJson(std::int64_t id) {
    return {{"id", id}, {"date", 1700000000}, {"expire_date", 1900000000}, {"media", "photo"}};
}

json peerJson(std::int64_t peer, std::vector<std::int64_t> stories = {11}) {
    // Starts as an array and not as null, so a peer given no stories would still carry a list, [].
    json list = json::array();
    for (auto s : stories) list.push_back(storyJson(s));
    return {{"peer", peer}, {"name", "Mikhail Orlov"}, {"stories", list}};
}

// The test's clock, telling the waits asked of it.
class RecordingClock final : public Clock {
public:
    // The start time is handed to the inner clock, which moves only when a test advances it.
    explicit RecordingClock(QDateTime start) : inner(std::move(start)) {}
    QDateTime now() const override { return inner.now(); }
    // Notes the delay before passing the timer on, so a test can compare the waits in the order
    // they were asked for and also advance the clock by exactly the latest one.
    std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds delay, std::function<void()> fire,
                                            bool repeating = false) override {
        delays.push_back(delay);
        return inner.startTimer(delay, std::move(fire), repeating);
    }
    // Public because the tests reach through it for pendingTimers() and advance().
    FakeClock inner;
    // Holds the waits oldest first with repeats kept: five equal retries give five entries.
    // runMovingTheClock clears it at the start of a run.
    std::vector<std::chrono::milliseconds> delays;
};

class StoryRoutesTest : public ::testing::Test {
protected:
    // Builds the client on the fake HTTP side, then the routes on the client. The members they
    // need are declared above them, so http and folder exist by now; on the way out routes is
    // destroyed first, then client, then the rest.
    StoryRoutesTest() {
        clock = std::make_shared<RecordingClock>(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
        client = std::make_unique<TelegramBridgeClient>([] { return std::optional<QString>(QStringLiteral("tok-SECRET")); },
                                                        [] { return QStringLiteral("@me:hs.test"); }, http,
                                                        QUrl(QStringLiteral("https://chat.test/api/telegram/v3")));
        // direct is read through the lambda when the routes ask for it, not copied here, so a test
        // can flip it after construction, as the stream test does.
        routes = std::make_unique<TelegramStoryRoutes>(
            *client, StoryRouteSetup{folder.path(), [this] { return direct; }, clock});
    }

    // Needs at least one recorded request. Use the reference before sending another one, because a
    // growing list may move its entries.
    const mx::HttpRequest& last() const { return http->requests.back(); }
    // Parsing throws on an empty body, so requests sent without one are checked with isEmpty()
    // instead.
    static json bodyOf(const mx::HttpRequest& r) { return json::parse(r.body.toStdString()); }
    // Gives an empty string both for a missing login_id and for an empty one; a test that has to
    // tell them apart uses hasQueryItem.
    static QString loginOf(const mx::HttpRequest& r) {
        return QUrlQuery(r.url).queryItemValue(QStringLiteral("login_id"));
    }
    // Sets the standing answer of a route. Answers queued with refuseOnce are used up before it,
    // which the retry test depends on: first the floods, then the id.
    void answer(const QByteArray& method, const QString& route, json body) {
        http->onJson(method, kBase + route, std::move(body));
    }
    // Each call queues one refusal, so five calls script five refusals in a row. Status and body
    // are captured by value because the handler runs after this function has returned.
    void refuseOnce(const QByteArray& method, const QString& route, int status, json body) {
        http->once(method, kBase + route, [status, body](const mx::HttpRequest&) { return refusal(status, body); });
    }

    QTemporaryDir folder;
    bool direct = true;
    std::shared_ptr<RecordingClock> clock;
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    std::unique_ptr<TelegramBridgeClient> client;
    std::unique_ptr<TelegramStoryRoutes> routes;
};

// ---- refusals

TEST(StoryRefusals, EachAnswerHasItsKind) {
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    struct Case {
        int status;
        json body;
        ChatError kind;
        // The expected wait comes from one of two fields: until, a point in time in seconds since
        // the epoch, for a stories limit, and retry_after_ms, already a length of time, for a
        // flood.
        std::optional<std::chrono::milliseconds> retry;
    };
    // Measured from the same fixed now that throwStoryFailure is given, so the wait is exact: now
    // + 3600 s less now leaves 3600 s, which compares equal to 3600000 ms.
    const qint64 inAnHour = now.toSecsSinceEpoch() + 3600;
    // Status and errcode are judged together. A 404 splits three ways here: VANTOR.STORY_NOT_FOUND
    // is storyGone; no code, M_UNRECOGNIZED or VANTOR.NOT_A_CHAT is telegramNoRoute; M_NOT_FOUND
    // or a code that belongs to another status, such as VANTOR.REPLIES_LOCKED, is
    // telegramNoAccount. Changing the order in which these are tested can move an answer from one
    // kind to another.
    const std::vector<Case> cases = {
        {404, {{"errcode", "VANTOR.STORY_NOT_FOUND"}}, ChatError::storyGone, std::nullopt},
        {403, {{"errcode", "VANTOR.REPLIES_LOCKED"}}, ChatError::storyRepliesLocked, std::nullopt},
        {400, {{"errcode", "VANTOR.NO_REPLIES"}}, ChatError::storyRepliesLocked, std::nullopt},
        {403, {{"errcode", "VANTOR.STORIES_LIMIT"}, {"until", inAnHour}}, ChatError::storiesLimit, 3600s},
        // An end already past waits nothing; none or a bad one: no wait.
        {403, {{"errcode", "VANTOR.STORIES_LIMIT"}, {"until", now.toSecsSinceEpoch() - 5}}, ChatError::storiesLimit, 0ms},
        {403, {{"errcode", "VANTOR.STORIES_LIMIT"}}, ChatError::storiesLimit, std::nullopt},
        {403, {{"errcode", "VANTOR.STORIES_LIMIT"}, {"until", "soon"}}, ChatError::storiesLimit, std::nullopt},
        {403, {{"errcode", "VANTOR.STORIES_LIMIT"}, {"until", -4}}, ChatError::storiesLimit, std::nullopt},
        // Only the status a code belongs to gives its kind.
        {400, {{"errcode", "VANTOR.STORY_NOT_FOUND"}}, ChatError::unknown, std::nullopt},
        {404, {{"errcode", "VANTOR.REPLIES_LOCKED"}}, ChatError::telegramNoAccount, std::nullopt},
        // Missing routes.
        {404, json::object(), ChatError::telegramNoRoute, std::nullopt},
        {404, {{"errcode", "M_UNRECOGNIZED"}}, ChatError::telegramNoRoute, std::nullopt},
        {405, json::object(), ChatError::telegramNoRoute, std::nullopt},
        {501, json::object(), ChatError::telegramNoRoute, std::nullopt},
        // The rest as a management route, then as any Telegram route.
        {404, {{"errcode", "VANTOR.NOT_A_CHAT"}}, ChatError::telegramNoRoute, std::nullopt},
        {404, {{"errcode", "M_NOT_FOUND"}}, ChatError::telegramNoAccount, std::nullopt},
        {403, {{"errcode", "M_FORBIDDEN"}}, ChatError::notAllowed, std::nullopt},
        {429, {{"errcode", "M_LIMIT_EXCEEDED"}, {"retry_after_ms", 7000}}, ChatError::telegramFlood, 7000ms},
        {401, json::object(), ChatError::signInRejected, std::nullopt},
        {502, json::object(), ChatError::telegramUnavailable, std::nullopt},
    };
    for (const auto& c : cases) {
        BridgeRefused r;
        r.status = c.status;
        r.body = c.body;
        // value() falls back to an empty string when the code is absent, but it throws on anything
        // that is not an object, so each body in the table has to be one.
        r.errcode = QString::fromStdString(c.body.value("errcode", ""));
        try {
            throwStoryFailure(r, now);
        } catch (const ChatException& e) {
            EXPECT_EQ(e.error(), c.kind) << c.status << " " << c.body.dump();
            EXPECT_EQ(e.retryAfter(), c.retry) << c.status << " " << c.body.dump();
            // With no errcode the text ends in a space: a 405 with an empty object gives
            // "telegram: HTTP 405 ".
            EXPECT_EQ(e.message(), std::optional<QString>(QStringLiteral("telegram: HTTP %1 %2").arg(c.status).arg(r.errcode)))
                << c.body.dump();
        }
    }
    // Telegram's own refusal keeps its code.
    BridgeRefused tg;
    tg.status = 400;
    tg.errcode = QStringLiteral("VANTOR.TG_REFUSED");
    // Two codes travel in one body. errcode says that Telegram refused, tg_error says why, and
    // code() has to return the second.
    tg.body = {{"errcode", "VANTOR.TG_REFUSED"}, {"tg_error", "STORY_PERIOD_INVALID"}};
    try {
        throwStoryFailure(tg, now);
    } catch (const TelegramRefusal& e) {
        EXPECT_EQ(e.code(), QStringLiteral("STORY_PERIOD_INVALID"));
    } catch (...) {
        // A plain ChatException would land here too, so the test fails if the refusal loses its
        // own type even though its kind might be right.
        ADD_FAILURE() << "not a Telegram refusal";
    }
}

// A peer is a nonzero run of ASCII digits with at most one minus in front; a story id is the same
// with no sign allowed. The upper bound lies beyond a signed 64-bit number: 12345678901234567890
// has 20 digits and passes, while the 21-digit 123456789012345678901 is refused in either place.
TEST(StoryKeys, OnlyCheckedNumbersNameAFile) {
    struct Case {
        QString peer, id;
        bool ok;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("700000001"), QStringLiteral("11"), true},
        {QStringLiteral("-1001234567890"), QStringLiteral("5"), true},
        {QStringLiteral("12345678901234567890"), QStringLiteral("12345678901234567890"), true},
        {QStringLiteral("123456789012345678901"), QStringLiteral("1"), false},
        {QStringLiteral("1"), QStringLiteral("123456789012345678901"), false},
        {QStringLiteral("0"), QStringLiteral("1"), false},
        {QStringLiteral("-0"), QStringLiteral("1"), false},
        {QStringLiteral("1"), QStringLiteral("0"), false},
        {QStringLiteral("1"), QStringLiteral("-3"), false},
        {QStringLiteral("../1"), QStringLiteral("1"), false},
        {QStringLiteral("1"), QStringLiteral("1/../../x"), false},
        {QStringLiteral("1 "), QStringLiteral("1"), false},
        {QStringLiteral("+1"), QStringLiteral("1"), false},
        {QStringLiteral("--1"), QStringLiteral("1"), false},
        {QString(), QStringLiteral("1"), false},
        {QStringLiteral("1"), QString(), false},
        {QStringLiteral("١٢"), QStringLiteral("1"), false},  // digits of another script
        {QStringLiteral("1\n"), QStringLiteral("1"), false},
    };
    for (const auto& c : cases) {
        const auto key = StoryKey::of(c.peer, c.id);
        EXPECT_EQ(key.has_value(), c.ok) << c.peer.toStdString() << " / " << c.id.toStdString();
        // A refused pair has no key to read, so the name is compared for accepted pairs alone.
        if (key) {
            // The name is the two texts joined by an underscore with nothing altered, so of() has
            // to turn away slashes, dots and spaces before a path is built from them.
            EXPECT_EQ(key->fileName(), c.peer + QLatin1Char('_') + c.id);
        }
    }
    // The overload taking numbers keeps the same rules: a negative peer is fine, a zero peer is
    // not, and the story id must be above zero.
    EXPECT_EQ(StoryKey::of(-100123, 4)->fileName(), QStringLiteral("-100123_4"));
    EXPECT_FALSE(StoryKey::of(0, 4));
    EXPECT_FALSE(StoryKey::of(5, 0));
    EXPECT_FALSE(StoryKey::of(5, -1));
}

// ---- the JSON routes

TEST_F(StoryRoutesTest, EachRouteAsksWhatItShould) {
    // The two wildcard answers let the loop below ask for any route without a script of its own.
    // The GET answer names peer 700000001 with story 11, which is what the "peer" and "story" rows
    // ask for.
    http->onJson("POST", kBase + QStringLiteral("*"), json::object());
    http->onJson("GET", kBase + QStringLiteral("*"), peerJson(700000001, {11}));

    struct Case {
        const char* what;
        // A callable and not a task, because a QCoro task starts running as soon as it is created.
        // Tasks stored in the table would send their requests while it is being built, and the
        // count of one request per row would fail.
        std::function<QCoro::Task<void>()> call;
        QByteArray method;
        QString route;
        QString login;  // empty: none sent
        // On some routes the body alone tells a question from a change. To notify, {"peer": 7}
        // asks whether the peer is muted, and the same with "muted" sets it; to close_friends, an
        // empty object reads the list and "peers" replaces it.
        json body;      // null for a GET
    };
    // Drops the result of a task so that routes returning a value fit the same column as those
    // returning nothing. The task is taken by value and so lives in the coroutine's own frame
    // until it ends.
    auto done = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
    TelegramStoryRoutes& r = *routes;
    // Absent and null are different things in these bodies. Taking a reaction back sends
    // "reaction": null, while a blank comment, a missing views offset or an unasked muted state
    // leaves its key out. The comment is trimmed, so "  look " goes out as "look" and " \n" counts
    // as blank. A paging offset_id, on the other hand, is sent even when it is 0.
    const std::vector<Case> cases = {
        {"hide", [&] { return r.hideStories(7, true, kLogin); }, "POST", QStringLiteral("hidden"), kLogin,
         {{"peer", 7}, {"hidden", true}}},
        {"privacy", [&] { return r.editPrivacy(5, StoryPrivacy{StoryPrivacyKind::selected, {8, 9}}, std::nullopt); },
         "POST", QStringLiteral("privacy"), QString(),
         {{"story", 5}, {"privacy", {{"kind", "selected"}, {"users", {8, 9}}}}}},
        {"react", [&] { return r.react(7, 11, QStringLiteral("👍"), kLogin); }, "POST",
         QStringLiteral("react"), kLogin, {{"peer", 7}, {"story", 11}, {"reaction", "👍"}}},
        {"react back", [&] { return r.react(7, 11, std::nullopt, kLogin); }, "POST", QStringLiteral("react"), kLogin,
         {{"peer", 7}, {"story", 11}, {"reaction", nullptr}}},
        {"read", [&] { return r.read(-1001, 12, kLogin); }, "POST", QStringLiteral("read"), kLogin,
         {{"peer", -1001}, {"max_id", 12}}},
        {"reply", [&] { return r.reply(7, 11, QStringLiteral("Nice!"), kLogin); }, "POST", QStringLiteral("reply"),
         kLogin, {{"peer", 7}, {"story", 11}, {"text", "Nice!"}}},
        {"share with comment", [&] { return r.share(QStringLiteral("!c:hs"), 7, 11, kLogin, QStringLiteral("  look ")); },
         "POST", QStringLiteral("share"), kLogin,
         {{"peer", 7}, {"story", 11}, {"room_id", "!c:hs"}, {"comment", "look"}}},
        {"share blank comment", [&] { return r.share(QStringLiteral("!c:hs"), 7, 11, kLogin, QStringLiteral(" \n")); },
         "POST", QStringLiteral("share"), kLogin, {{"peer", 7}, {"story", 11}, {"room_id", "!c:hs"}}},
        {"delete", [&] { return done(r.deleteStories({3, 4}, kLogin)); }, "POST", QStringLiteral("delete"), kLogin,
         {{"ids", {3, 4}}}},
        {"pin", [&] { return done(r.togglePinned({3}, false, kLogin)); }, "POST", QStringLiteral("toggle_pinned"),
         kLogin, {{"ids", {3}}, {"pinned", false}}},
        {"views first", [&] { return done(r.views(5, kLogin, QString())); }, "POST", QStringLiteral("views"), kLogin,
         {{"story", 5}, {"limit", 50}}},
        {"views next", [&] { return done(r.views(5, kLogin, QStringLiteral("abc"))); }, "POST", QStringLiteral("views"),
         kLogin, {{"story", 5}, {"limit", 50}, {"offset", "abc"}}},
        {"muted all", [&] { return done(r.mutedAll(true)); }, "POST", QStringLiteral("notify"), QString(),
         {{"all", true}, {"muted", true}}},
        {"muted all asked", [&] { return done(r.mutedAll(std::nullopt)); }, "POST", QStringLiteral("notify"), QString(),
         {{"all", true}}},
        {"set muted", [&] { return done(r.setMuted(7, true, kLogin)); }, "POST", QStringLiteral("notify"), kLogin,
         {{"peer", 7}, {"muted", true}}},
        {"muted", [&] { return done(r.muted(7, kLogin)); }, "POST", QStringLiteral("notify"), kLogin, {{"peer", 7}}},
        {"report first", [&] { return done(r.report(7, 11, kLogin, std::nullopt, std::nullopt)); }, "POST",
         QStringLiteral("report"), kLogin, {{"peer", 7}, {"story", 11}}},
        {"report said", [&] { return done(r.report(7, 11, kLogin, QStringLiteral("bad"), QStringLiteral("spam"))); },
         "POST", QStringLiteral("report"), kLogin, {{"peer", 7}, {"story", 11}, {"option", "spam"}, {"message", "bad"}}},
        {"archive", [&] { return done(r.archive(kLogin, 40)); }, "POST", QStringLiteral("archive"), kLogin,
         {{"offset_id", 40}, {"limit", 30}}},
        {"pinned", [&] { return done(r.pinned(7, kLogin, 0)); }, "POST", QStringLiteral("pinned"), kLogin,
         {{"peer", 7}, {"offset_id", 0}, {"limit", 30}}},
        {"close friends", [&] { return done(r.closeFriends(kLogin)); }, "POST", QStringLiteral("close_friends"), kLogin,
         json::object()},
        {"set close friends", [&] { return done(r.setCloseFriends({8, 9}, kLogin)); }, "POST",
         QStringLiteral("close_friends"), kLogin, {{"peers", {8, 9}}}},
        {"can send", [&] { return done(r.canSend(kLogin)); }, "POST", QStringLiteral("can_send"), kLogin, json::object()},
        {"peer", [&] { return done(r.peerStories(700000001, kLogin)); }, "GET", QStringLiteral("700000001"), kLogin,
         nullptr},
        {"story", [&] { return done(r.story(700000001, 11, kLogin)); }, "GET", QStringLiteral("700000001/11/info"),
         kLogin, nullptr},
        {"hidden", [&] { return done(r.hiddenStories(kLogin)); }, "GET", QStringLiteral("hidden"), kLogin, nullptr},
        {"strip", [&] { return done(r.strip(kLogin)); }, "GET", QStringLiteral("strip"), kLogin, nullptr},
    };
    for (const auto& c : cases) {
        const auto before = http->requests.size();
        try {
            wait(c.call());
        } catch (const ChatException& e) {
            // Some readers refuse the catch-all answer; the request is what counts here.
            (void)e;
        }
        // Exactly one request is expected even where the reader refuses the answer, so an
        // unreadable answer must not lead to a second try. ASSERT stops the test here, since
        // last() would otherwise show an earlier row's request.
        ASSERT_EQ(http->requests.size(), before + 1) << c.what;
        const auto& sent = last();
        EXPECT_EQ(sent.method, c.method) << c.what;
        EXPECT_EQ(sent.url.path(), kBase + c.route) << c.what;
        EXPECT_EQ(loginOf(sent), c.login) << c.what;
        // user_id comes first in the query on each route, with or without a login after it.
        EXPECT_EQ(QUrlQuery(sent.url).queryItems().first().first, QStringLiteral("user_id")) << c.what;
        if (c.body.is_null()) {
            EXPECT_TRUE(sent.body.isEmpty()) << c.what;
        } else {
            EXPECT_EQ(bodyOf(sent), c.body) << c.what;
        }
    }
}

TEST_F(StoryRoutesTest, AnswersAreReadAndMalformedOnesRefused) {
    // can_send
    struct CanCase {
        json answer;
        std::optional<StoryCanSend> read;  // none: unknown "telegram: not an answer"
    };
    // A readable answer either says can is true or names a known limit. {"can": true} alone leaves
    // all the fields unset, "week" brings its end along and "premium" has none. A bare {"can":
    // false} gives no reason and is refused, as is the unknown limit "year", instead of being
    // turned into a guess.
    const std::vector<CanCase> cans = {
        {{{"can", true}, {"remains", 3}}, StoryCanSend{3, std::nullopt, std::nullopt}},
        {{{"can", true}}, StoryCanSend{}},
        {{{"limit", "week"}, {"until", 1800000000}},
         StoryCanSend{std::nullopt, StoryLimit::week, QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC)}},
        {{{"limit", "premium"}}, StoryCanSend{std::nullopt, StoryLimit::premium, std::nullopt}},
        {{{"limit", "year"}}, std::nullopt},
        {{{"can", false}}, std::nullopt},
        {json::array(), std::nullopt},
    };
    for (const auto& c : cans) {
        http->onceJson("POST", kBase + QStringLiteral("can_send"), c.answer);
        if (c.read) {
            EXPECT_EQ(wait(routes->canSend(kLogin)), *c.read) << c.answer.dump();
        } else {
            const ChatException e = failureOf(routes->canSend(kLogin));
            EXPECT_EQ(e.error(), ChatError::unknown) << c.answer.dump();
            EXPECT_EQ(e.message(), std::optional<QString>(QStringLiteral("telegram: not an answer")));
        }
    }

    // close friends: bad entries dropped, no list refused
    http->onceJson("POST", kBase + QStringLiteral("close_friends"),
                   {{"peers", {{{"peer", 8}, {"name", "A"}}, {{"peer", -1}}, "x", {{"name", "no peer"}}}}});
    // Of the four entries one is left: peer 8. The second has a negative peer, the third is text
    // and the fourth has no peer. One bad entry does not spoil the rest.
    const auto friends = wait(routes->closeFriends(kLogin));
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0].peer, 8);
    http->onceJson("POST", kBase + QStringLiteral("close_friends"), {{"people", json::array()}});
    // The list must be under "peers" even when it is empty. Reading a missing list as nobody would
    // show the user an empty close friends list that the bridge did not send.
    EXPECT_EQ(failureOf(routes->setCloseFriends({8}, kLogin)).message(),
              std::optional<QString>(QStringLiteral("telegram: not people")));

    // ids: only positive whole numbers; none: []
    http->onceJson("POST", kBase + QStringLiteral("delete"), {{"ids", {3, -1, 0, "4", 5.5, 6, true}}});
    // Seven entries go in and 3 and 6 come out, in their order: -1 and 0 are not positive, "4" is
    // text, 5.5 is not whole and true is a bool.
    EXPECT_EQ(wait(routes->deleteStories({3, 6}, kLogin)), (std::vector<std::int64_t>{3, 6}));
    http->onceJson("POST", kBase + QStringLiteral("toggle_pinned"), json::object());
    // Unlike the close friends list, a missing list of ids is no failure here, just nothing
    // changed.
    EXPECT_TRUE(wait(routes->togglePinned({3}, true, kLogin)).empty());

    // self: a peer of its own, not a channel
    struct SelfCase {
        json answer;
        bool ok;
    };
    // The second row is turned away for its sign alone: it has the same shape as the first, with a
    // negative peer.
    const std::vector<SelfCase> selves = {
        {{{"peer", peerJson(42)}}, true},
        {{{"peer", peerJson(-1001)}}, false},
        {peerJson(42), false},  // the peer must be under "peer"
        {{{"peer", "42"}}, false},
        {json::array(), false},
    };
    for (const auto& c : selves) {
        http->onceJson("GET", kBase + QStringLiteral("self"), c.answer);
        if (c.ok) {
            EXPECT_EQ(wait(routes->selfStories(kLogin)).peer, 42);
        } else {
            EXPECT_EQ(failureOf(routes->selfStories(kLogin)).message(),
                      std::optional<QString>(QStringLiteral("telegram: not stories")))
                << c.answer.dump();
        }
    }
    // The word self stands in the path where other requests have a peer id. A 400 on it is taken
    // as a route that is not there and gets its own text, "telegram: no self", instead of the
    // usual one with the HTTP status.
    refuseOnce("GET", QStringLiteral("self"), 400, {{"errcode", "M_INVALID_PARAM"}});
    const ChatException noSelf = failureOf(routes->selfStories(kLogin));
    EXPECT_EQ(noSelf.error(), ChatError::telegramNoRoute);
    EXPECT_EQ(noSelf.message(), std::optional<QString>(QStringLiteral("telegram: no self")));

    // a peer's stories: the peer asked for, an object
    http->onceJson("GET", kBase + QStringLiteral("7"), peerJson(7, {1, 2}));
    EXPECT_EQ(wait(routes->peerStories(7, kLogin)).stories.size(), 2u);
    // Stories of peer 8 answered to a question about peer 7 are refused whole, so they cannot
    // appear under the wrong person.
    http->onceJson("GET", kBase + QStringLiteral("7"), peerJson(8));
    EXPECT_EQ(failureOf(routes->peerStories(7, kLogin)).message(),
              std::optional<QString>(QStringLiteral("telegram: not stories")));
    // The right peer inside an array is still refused. The text differs from the one above because
    // the shape is checked apart from the contents.
    http->onceJson("GET", kBase + QStringLiteral("7"), json::array({peerJson(7)}));
    EXPECT_EQ(failureOf(routes->peerStories(7, kLogin)).message(),
              std::optional<QString>(QStringLiteral("telegram: not an object")));

    // one story with its peer: the story must be there
    http->onceJson("GET", kBase + QStringLiteral("7/11/info"), peerJson(7, {11}));
    EXPECT_EQ(wait(routes->story(7, 11, kLogin)).stories.at(0).id, 11);
    // The peer is right but story 11 is not among its stories. That is an unknown failure, not a
    // gone story: storyGone needs the bridge to say so, as in the next answer.
    http->onceJson("GET", kBase + QStringLiteral("7/11/info"), peerJson(7, {12}));
    EXPECT_EQ(failureOf(routes->story(7, 11, kLogin)).error(), ChatError::unknown);
    refuseOnce("GET", QStringLiteral("7/11/info"), 404, {{"errcode", "VANTOR.STORY_NOT_FOUND"}});
    EXPECT_EQ(failureOf(routes->story(7, 11, kLogin)).error(), ChatError::storyGone);

    // pinned and archive pages
    const json page = {{"count", 2}, {"pinned_to_top", {11}}, {"peer", peerJson(7, {11, 10})}};
    http->onceJson("POST", kBase + QStringLiteral("pinned"), page);
    EXPECT_EQ(wait(routes->pinned(7, kLogin, 0)).count, 2);
    http->onceJson("POST", kBase + QStringLiteral("pinned"), page);
    EXPECT_EQ(failureOf(routes->pinned(8, kLogin, 0)).message(),
              std::optional<QString>(QStringLiteral("telegram: not stories")));
    // A page with its peer but with neither count nor pinned_to_top is refused, although the
    // stories in it could be read.
    http->onceJson("POST", kBase + QStringLiteral("archive"), {{"peer", peerJson(42)}});
    EXPECT_EQ(failureOf(routes->archive(kLogin, 0)).message(),
              std::optional<QString>(QStringLiteral("telegram: not stories")));

    // views
    http->onceJson("POST", kBase + QStringLiteral("views"),
                   {{"views", {{{"peer", 8}, {"date", 1700000000}, {"blocked", true}}, {{"peer", 9}}}},
                    {"views_count", 4},
                    {"next_offset", "n"}});
    const StoryViewsPage views = wait(routes->views(5, kLogin, QString()));
    // The second entry has no date and is dropped. viewsCount stays at the 4 the bridge named and
    // is not counted from the list, which holds one page.
    ASSERT_EQ(views.views.size(), 1u);
    EXPECT_TRUE(views.views[0].blocked);
    EXPECT_EQ(views.viewsCount, 4);
    EXPECT_EQ(views.nextOffset, QStringLiteral("n"));
    // A count without a list of views is refused and not read as a story that nobody has seen.
    http->onceJson("POST", kBase + QStringLiteral("views"), {{"count", 1}});
    EXPECT_EQ(failureOf(routes->views(5, kLogin, QString())).message(),
              std::optional<QString>(QStringLiteral("telegram: not views")));

    // mutes: a bool, else none; a missing route none
    http->onceJson("POST", kBase + QStringLiteral("notify"), {{"muted", true}});
    EXPECT_EQ(wait(routes->muted(7, kLogin)), std::optional<bool>(true));
    http->onceJson("POST", kBase + QStringLiteral("notify"), {{"muted", "yes"}});
    // Text is not taken for a bool: "yes" gives no state at all, so the caller knows neither muted
    // nor unmuted.
    EXPECT_EQ(wait(routes->setMuted(7, true, kLogin)), std::nullopt);
    refuseOnce("POST", QStringLiteral("notify"), 404, json::object());
    EXPECT_EQ(wait(routes->mutedAll(std::nullopt)), std::nullopt);
    refuseOnce("POST", QStringLiteral("notify"), 403, {{"errcode", "M_FORBIDDEN"}});
    // Only a missing route is softened to no state. A refusal such as this 403 still reaches the
    // caller.
    EXPECT_EQ(failureOf(routes->muted(7, kLogin)).error(), ChatError::notAllowed);

    // report
    http->onceJson("POST", kBase + QStringLiteral("report"), {{"result", "reported"}});
    // A finished report is a StoryReport with nothing in it, while an unknown result gives no
    // report. The caller tells done from not understood by whether the optional holds a value.
    EXPECT_EQ(wait(routes->report(7, 11, kLogin, std::nullopt, std::nullopt)), std::optional<StoryReport>(StoryReport{}));
    http->onceJson("POST", kBase + QStringLiteral("report"), {{"result", "maybe"}});
    EXPECT_EQ(wait(routes->report(7, 11, kLogin, std::nullopt, std::nullopt)), std::nullopt);
}

TEST_F(StoryRoutesTest, HiddenPeersAnEmptyStripWhenTheRouteIsNotThere) {
    http->onceJson("GET", kBase + QStringLiteral("hidden"), {{"peers", {peerJson(7)}}});
    EXPECT_EQ(wait(routes->hiddenStories(kLogin)).storyPeers().size(), 1u);
    // These three statuses are read as a bridge without the route, and the strip comes back empty
    // instead of failing. The errcode "X" is one the routes do not know, so the status decides.
    for (int status : {400, 404, 501}) {
        refuseOnce("GET", QStringLiteral("hidden"), status, {{"errcode", "X"}});
        EXPECT_TRUE(wait(routes->hiddenStories(kLogin)).isEmpty()) << status;
    }
    // The softening stops here: a forbidden request and a body of the wrong shape both throw, so
    // an empty strip does not hide them.
    refuseOnce("GET", QStringLiteral("hidden"), 403, {{"errcode", "M_FORBIDDEN"}});
    EXPECT_EQ(failureOf(routes->hiddenStories(kLogin)).error(), ChatError::notAllowed);
    http->onceJson("GET", kBase + QStringLiteral("hidden"), json::array());
    EXPECT_EQ(failureOf(routes->hiddenStories(kLogin)).message(),
              std::optional<QString>(QStringLiteral("telegram: not an object")));
}

TEST_F(StoryRoutesTest, AReplyTellsWhyItWasRefused) {
    struct Case {
        int status;
        json body;
        ChatError kind;
    };
    // These rows agree with the table for throwStoryFailure above, this time through a whole
    // request, so the reply route has to pass status and body on unchanged.
    const std::vector<Case> cases = {
        {404, {{"errcode", "VANTOR.STORY_NOT_FOUND"}}, ChatError::storyGone},
        {403, {{"errcode", "VANTOR.REPLIES_LOCKED"}}, ChatError::storyRepliesLocked},
        {400, {{"errcode", "VANTOR.NO_REPLIES"}}, ChatError::storyRepliesLocked},
        {404, {{"errcode", "M_UNRECOGNIZED"}}, ChatError::telegramNoRoute},
        {429, {{"errcode", "M_LIMIT_EXCEEDED"}, {"retry_after_ms", 2500}}, ChatError::telegramFlood},
    };
    for (const auto& c : cases) {
        refuseOnce("POST", QStringLiteral("reply"), c.status, c.body);
        const ChatException e = failureOf(routes->reply(7, 11, QStringLiteral("hi"), kLogin));
        EXPECT_EQ(e.error(), c.kind) << c.body.dump();
        // The flood reaches the caller with its wait of 2500 ms and is not waited out first. The
        // test's clock stands still in this test, so a reply that waited on it would not finish.
        if (c.kind == ChatError::telegramFlood) {
            EXPECT_EQ(e.retryAfter(), std::optional<std::chrono::milliseconds>(2500ms));
        }
    }
}

// ---- posting

StoryDraft photoDraft() {
    StoryDraft d;
    // Nothing is created at this path. The upload stub records the path and does not open it.
    d.path = QStringLiteral("/tmp/story.jpg");
    d.name = QStringLiteral("story.jpg");
    // Padded with spaces so that the body test can see the plain caption trimmed to "Hello".
    d.caption = QStringLiteral("  Hello  ");
    d.captionHtml = QStringLiteral("<b>Hello</b>");
    d.width = 1080;
    d.height = 1920;
    return d;
}

// Values that are not set are left out of the body, not sent as null or zero: the photo has no
// duration, the video no w or h. The flags, the period and the privacy are sent each time, at
// their defaults if untouched.
TEST(StoryDrafts, TheBodyHoldsWhatIsSet) {
    StoryDraft photo = photoDraft();
    EXPECT_EQ(photo.toJson(QStringLiteral("mxc://hs/a")),
              (json{{"media", "mxc://hs/a"}, {"kind", "photo"}, {"caption", "Hello"}, {"caption_html", "<b>Hello</b>"},
                    {"privacy", {{"kind", "everyone"}, {"users", json::array()}}}, {"period", 86400},
                    {"pinned", false}, {"noforwards", false}, {"w", 1080}, {"h", 1920}}));
    StoryDraft video;
    video.isVideo = true;
    // Spaces alone count as no caption, and tags around a space as no formatted one, so both keys
    // are missing from the video's body.
    video.caption = QStringLiteral("   ");
    video.captionHtml = QStringLiteral("<i> </i>");
    // Sent in seconds with a fraction: 12345 ms becomes 12.345.
    video.duration = 12345ms;
    video.pinned = true;
    video.noForwards = true;
    // The user list belongs to the selected kind. Here user 5 is given along with closeFriends,
    // and the body still carries an empty list.
    video.privacy = StoryPrivacy{StoryPrivacyKind::closeFriends, {5}};
    EXPECT_EQ(video.toJson(QStringLiteral("mxc://hs/v")),
              (json{{"media", "mxc://hs/v"}, {"kind", "video"},
                    {"privacy", {{"kind", "close_friends"}, {"users", json::array()}}}, {"period", 86400},
                    {"pinned", true}, {"noforwards", true}, {"duration", 12.345}}));
}

class StoryPostTest : public StoryRoutesTest {
protected:
    // The lambda is no coroutine itself; it copies media into a call of uploaded(), whose frame
    // then owns its arguments. A coroutine lambda would lose its captures if the std::function
    // holding it went away during a wait.
    StoryFileUpload upload(QString media = QStringLiteral("mxc://hs/up")) {
        return [this, media](QString path, QString mime, std::function<void(double)> progress) -> QCoro::Task<QString> {
            return uploaded(media, path, mime, std::move(progress));
        };
    }
    // Calls progress without testing it, so postStory has to hand in a callable even when its own
    // progress is null; an empty std::function would throw. The path and type are recorded before
    // either fault is raised, so a failed upload is listed too.
    QCoro::Task<QString> uploaded(QString media, QString path, QString mime, std::function<void(double)> progress) {
        uploads.push_back({path, mime});
        progress(0.5);
        // Comes before the brokenUpload check, so this fault wins when both flags are set.
        if (stopUpload) throw ChatException(ChatError::cancelled, QStringLiteral("stopped by the user"));
        if (brokenUpload) throw std::runtime_error("disk gone");
        co_return media;
    }
    // Runs the task, moving the clock on by each wait it asks for as soon as it asks.
    template <class T>
    T runMovingTheClock(QCoro::Task<T> task) {
        std::optional<T> result;
        std::exception_ptr error;
        bool done = false;
        // Kept in a named variable because the coroutine reaches its captures through the closure,
        // which therefore has to live until the coroutine is done.
        auto runner = [&]() -> QCoro::Task<void> {
            try {
                result.emplace(co_await std::move(task));
            } catch (...) {
                // Held until the loop is over and thrown again there, so the caller catches a
                // failure as if it had awaited the task itself. done is set on this path as well,
                // or the loop would run to its limit.
                error = std::current_exception();
            }
            done = true;
        };
        // Without this the waits of an earlier run would be compared with those of the present
        // one.
        clock->delays.clear();
        auto running = runner();
        // The limit keeps a task that does not finish from hanging the whole test run.
        for (int spins = 0; !done && spins < 10000; ++spins) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // A pending timer means a wait was asked for, so delays has a last entry. Moving on by
            // that very amount fires the timer: a wait of 1500 ms advances the clock by 1500 ms.
            // This holds for one wait at a time.
            if (clock->inner.pendingTimers() > 0) clock->inner.advance(clock->delays.back());
        }
        EXPECT_TRUE(done);
        if (error) std::rethrow_exception(error);
        return *result;
    }

    // Path and type of each upload, oldest first, kept over several posts in one test.
    std::vector<std::pair<QString, QString>> uploads;
    bool stopUpload = false;
    bool brokenUpload = false;
};

TEST_F(StoryPostTest, UploadsThenSendsWithProgress) {
    answer("POST", QStringLiteral("send"), {{"id", 77}});
    std::vector<double> progress;
    const auto id = runMovingTheClock(
        routes->postStory(photoDraft(), kLogin, upload(), [&](double p) { progress.push_back(p); }));
    EXPECT_EQ(id, 77);
    // The upload has the first nine tenths: its own 0.5 shows as 0.45 and its end as 0.9, and 1.0
    // comes once the story is sent. Comparing doubles exactly works because half of 0.9 is exact
    // in binary.
    EXPECT_EQ(progress, (std::vector<double>{0.0, 0.45, 0.9, 1.0}));
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].first, QStringLiteral("/tmp/story.jpg"));
    EXPECT_EQ(uploads[0].second, QStringLiteral("image/jpeg"));
    const auto& sent = last();
    EXPECT_EQ(sent.url.path(), kBase + QStringLiteral("send"));
    EXPECT_EQ(loginOf(sent), kLogin);
    // The send has a timeout of its own, set on the request.
    EXPECT_EQ(sent.deadline, std::chrono::milliseconds(TelegramStoryRoutes::kSendTimeout));
    EXPECT_EQ(bodyOf(sent)["media"], "mxc://hs/up");
    // A post accepted at the first try asks the clock for no wait.
    EXPECT_TRUE(clock->delays.empty());

    // A video goes up as MP4 whatever its name.
    StoryDraft video = photoDraft();
    video.isVideo = true;
    video.name = QStringLiteral("clip.mov");
    // Leaves out both optional parts, the login and the progress, while the stub still reports 0.5
    // on the way.
    runMovingTheClock(routes->postStory(video, std::nullopt, upload(), nullptr));
    EXPECT_EQ(uploads.back().second, QStringLiteral("video/mp4"));
    EXPECT_FALSE(QUrlQuery(last().url).hasQueryItem(QStringLiteral("login_id")));
}

TEST_F(StoryPostTest, AStoppedUploadSendsNothing) {
    stopUpload = true;
    const auto before = http->requests.size();
    try {
        runMovingTheClock(routes->postStory(photoDraft(), kLogin, upload(), nullptr));
        ADD_FAILURE() << "posted";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::cancelled);
        // The stub's "stopped by the user" is replaced by the text of the routes, so callers see
        // the same message whatever the upload said.
        EXPECT_EQ(e.message(), std::optional<QString>(QStringLiteral("story: stopped")));
    }
    EXPECT_EQ(http->requests.size(), before);

    // Any other fault of the upload is a ChatException too.
    stopUpload = false;
    // stopUpload had to be cleared first, since the stub looks at it before this flag.
    brokenUpload = true;
    try {
        runMovingTheClock(routes->postStory(photoDraft(), kLogin, upload(), nullptr));
        ADD_FAILURE() << "posted";
    } catch (const ChatException& e) {
        // A std::runtime_error from the upload comes out as a network failure, so callers of
        // postStory have one exception type to handle.
        EXPECT_EQ(e.error(), ChatError::network);
    }
    EXPECT_EQ(http->requests.size(), before);
}

TEST_F(StoryPostTest, ABusyBridgeIsAskedAgainAfterItsWait) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, json>> refusals;  // the answers before the accepted one
        // At most five waits go with six refusals: the first try and five more make six requests,
        // and the last refusal is thrown without another wait.
        std::vector<std::chrono::milliseconds> waits;
        std::optional<ChatError> failure;  // none: posted
    };
    const json flood = {{"errcode", "M_LIMIT_EXCEEDED"}, {"retry_after_ms", 1500}};
    // Known as a flood by its code and not by its status, which is 400 below. It names no time, so
    // the fallback of 3000 ms applies.
    const json floodNoTime = {{"errcode", "FLOOD_WAIT_X"}};
    const std::vector<Case> cases = {
        {"one flood", {{429, flood}}, {1500ms}, std::nullopt},
        {"a flood without a time waits 3 s", {{400, floodNoTime}}, {3000ms}, std::nullopt},
        {"five floods", std::vector<std::pair<int, json>>(5, {429, flood}), std::vector<std::chrono::milliseconds>(5, 1500ms),
         std::nullopt},
        {"six floods give up", std::vector<std::pair<int, json>>(6, {429, flood}),
         std::vector<std::chrono::milliseconds>(5, 1500ms), ChatError::telegramFlood},
        {"a limit is not retried", {{403, {{"errcode", "VANTOR.STORIES_LIMIT"}}}}, {}, ChatError::storiesLimit},
        {"nor a missing route", {{404, json::object()}}, {}, ChatError::telegramNoRoute},
    };
    // Stands behind the queued refusals and answers once they are used up, which makes the try
    // after them the accepted one.
    answer("POST", QStringLiteral("send"), {{"id", 9}});
    for (const auto& c : cases) {
        // A row's refusals must all be used in that row; one left over would answer the first
        // request of the next.
        for (const auto& [status, body] : c.refusals) refuseOnce("POST", QStringLiteral("send"), status, body);
        const auto before = http->requests.size();
        try {
            const auto id = runMovingTheClock(routes->sendStory(photoDraft(), QStringLiteral("mxc://hs/a"), kLogin));
            EXPECT_FALSE(c.failure) << c.what;
            EXPECT_EQ(id, 9) << c.what;
        } catch (const ChatException& e) {
            EXPECT_EQ(std::optional<ChatError>(e.error()), c.failure) << c.what;
        }
        // Five floods give five waits of 1500 ms and 5 + 1 = 6 requests. Six floods give the same
        // waits and 6 + 0 = 6 requests, but end in telegramFlood.
        EXPECT_EQ(clock->delays, c.waits) << c.what;
        // Each try is one request: the refusals, then the accepted one when posted.
        EXPECT_EQ(http->requests.size() - before, c.refusals.size() + (c.failure ? 0 : 1)) << c.what;
    }
}

TEST_F(StoryPostTest, AnAnswerWithoutAnIdIsNoStory) {
    // A usable id is a whole number above zero, so 0, -3 and the text "9" fail just like a missing
    // one. The status is good each time, and still no id is handed on that does not name a story.
    for (const json& answerBody : {json::object(), json{{"id", 0}}, json{{"id", -3}}, json{{"id", "9"}}, json::array()}) {
        http->onceJson("POST", kBase + QStringLiteral("send"), answerBody);
        try {
            runMovingTheClock(routes->sendStory(photoDraft(), QStringLiteral("mxc://hs/a"), kLogin));
            ADD_FAILURE() << answerBody.dump();
        } catch (const ChatException& e) {
            EXPECT_EQ(e.error(), ChatError::unknown);
            EXPECT_EQ(e.message(), std::optional<QString>(QStringLiteral("telegram: no story")));
        }
    }
}

// ---- media

TEST_F(StoryRoutesTest, AStillIsFetchedOnceAndThenReadFromItsFile) {
    const QByteArray still = test::jpegClaiming(QSize(90, 160));
    // The handler refers to the local still, which has to live as long as requests can come in.
    http->on("GET", kBase + QStringLiteral("7/11/thumb"), [&](const mx::HttpRequest&) { return raw(200, still); });
    const StoryKey key = *StoryKey::of(7, 11);
    EXPECT_EQ(wait(routes->storyThumb(key, kLogin)), still);
    EXPECT_EQ(http->requestsTo("GET", kBase + QStringLiteral("7/11/thumb")).size(), 1u);
    EXPECT_EQ(loginOf(last()), kLogin);
    // The thumb_ prefix keeps a still apart from the story's own file, 7_11, in the same folder.
    const QString file = folder.filePath(QStringLiteral("stories/thumb_7_11"));
    EXPECT_EQ(routes->thumbPath(key), file);
    EXPECT_TRUE(QFile::exists(file));

    // Reused: no second request; the file's content is what is given.
    EXPECT_EQ(wait(routes->storyThumb(key, kLogin)), still);
    // A preload of a still already on disk must not ask the bridge either, which the unchanged
    // count shows.
    wait(routes->preloadThumb(key, kLogin));
    EXPECT_EQ(http->requestsTo("GET", kBase + QStringLiteral("7/11/thumb")).size(), 1u);

    // A channel's story has its own file.
    const QByteArray channel = test::jpegClaiming(QSize(160, 90));
    http->on("GET", kBase + QStringLiteral("-1001/2/thumb"), [&](const mx::HttpRequest&) { return raw(200, channel); });
    EXPECT_EQ(wait(routes->storyThumb(*StoryKey::of(-1001, 2), kLogin)), channel);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("stories/thumb_-1001_2"))));
}

TEST_F(StoryRoutesTest, AGoneStoryHasNoStillAndLeavesNoFile) {
    refuseOnce("GET", QStringLiteral("7/11/thumb"), 404, {{"errcode", "VANTOR.STORY_NOT_FOUND"}});
    const StoryKey key = *StoryKey::of(7, 11);
    EXPECT_EQ(failureOf(routes->storyThumb(key, kLogin)).error(), ChatError::storyGone);
    EXPECT_FALSE(QFile::exists(routes->thumbPath(key)));
    // A download in progress has the .part name, so a refusal has to leave neither name behind.
    EXPECT_FALSE(QFile::exists(routes->thumbPath(key) + QStringLiteral(".part")));

    // An unreadable file is unknown.
    QDir().mkpath(folder.filePath(QStringLiteral("stories/thumb_7_12")));  // a folder where the file should be
    // No answer is scripted for story 12; the failure comes from what is on the disk.
    const ChatException unreadable = failureOf(routes->storyThumb(*StoryKey::of(7, 12), kLogin));
    EXPECT_EQ(unreadable.error(), ChatError::unknown);
}

TEST_F(StoryRoutesTest, AStoryFileIsDownloadedOnceForEveryCaller) {
    // Counted in the handler, so it rises for each request served and not for each call made to
    // the routes.
    int asked = 0;
    const QByteArray photo = test::jpegClaiming(QSize(720, 1280));
    http->on("GET", kBase + QStringLiteral("7/11"), [&](const mx::HttpRequest&) {
        ++asked;
        return raw(200, photo);
    });
    const StoryKey key = *StoryKey::of(7, 11);
    EXPECT_FALSE(routes->storyCached(key));
    // The tasks start when created, so all three are under way before the first is awaited, and
    // they have to share one download. The file is asked for before the photo; the other way round
    // the file gets a fetch of its own, as the later test with the picture cap shows.
    auto first = routes->storyFile(key, kLogin);
    auto second = routes->storyFile(key, kLogin);
    auto bytes = routes->storyPhoto(key, kLogin);
    EXPECT_EQ(wait(std::move(first)), folder.filePath(QStringLiteral("stories/7_11")));
    EXPECT_EQ(wait(std::move(second)), folder.filePath(QStringLiteral("stories/7_11")));
    EXPECT_EQ(wait(std::move(bytes)), photo);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(routes->storyCached(key));
    // With the file on disk the path is given back without a request.
    EXPECT_EQ(wait(routes->storyFile(key, kLogin)), folder.filePath(QStringLiteral("stories/7_11")));
    wait(routes->preloadStory(key, kLogin));
    EXPECT_EQ(asked, 1);
}

TEST_F(StoryRoutesTest, AStreamIsGivenOnlyWhenNothingElseServesTheStory) {
    const StoryKey key = *StoryKey::of(7, 11);
    // Sends nothing itself: it gives a URL and headers for someone else to open, and holds a place
    // in the queue until streamDone is called for the same key.
    auto stream = routes->storyStream(key, kLogin);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->url.path(), kBase + QStringLiteral("7/11"));
    EXPECT_EQ(QUrlQuery(stream->url).queryItemValue(QStringLiteral("login_id")), kLogin);
    EXPECT_EQ(QUrlQuery(stream->url).queryItems().first().first, QStringLiteral("user_id"));
    bool authorised = false;
    // Whoever opens the stream does so without the bridge client, so the headers have to carry the
    // token and the URL the user and login.
    for (const auto& [name, value] : stream->headers)
        if (name == "Authorization") authorised = value == "Bearer tok-SECRET";
    EXPECT_TRUE(authorised);
    EXPECT_TRUE(routes->streamed(key));
    EXPECT_EQ(routes->queue().reserved(), 1);
    // A second stream of the same story gives its earlier place back.
    ASSERT_TRUE(routes->storyStream(key, kLogin));
    EXPECT_EQ(routes->queue().reserved(), 1);
    routes->streamDone(key);
    EXPECT_EQ(routes->queue().reserved(), 0);
    // Done twice for one stream gives back one place, so the count stays at 0 and does not go
    // below it.
    routes->streamDone(key);
    EXPECT_EQ(routes->queue().reserved(), 0);

    // A streamed story is not preloaded.
    const auto asked = http->requests.size();
    // The place was given back above and no file was written, yet the preload still sends nothing:
    // the mark that the story was streamed outlasts streamDone.
    wait(routes->preloadStory(key, kLogin));
    EXPECT_EQ(http->requests.size(), asked);

    // Not direct, or the file there: no stream.
    direct = false;
    EXPECT_FALSE(routes->storyStream(*StoryKey::of(7, 12), kLogin));
    direct = true;
    QDir().mkpath(folder.filePath(QStringLiteral("stories")));
    QFile file(folder.filePath(QStringLiteral("stories/7_13")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte is enough, since the presence of the file decides and not what is in it.
    file.write("x");
    file.close();
    EXPECT_FALSE(routes->storyStream(*StoryKey::of(7, 13), kLogin));
    // Neither of the two calls that gave no stream may keep a place in the queue.
    EXPECT_EQ(routes->queue().reserved(), 0);
}

TEST_F(StoryRoutesTest, ABridgeThatIsNotThereHasNoStoryRoutes) {
    // Built without a base URL, unlike the fixture's client, which leaves the routes no address to
    // ask.
    TelegramBridgeClient nowhere([] { return std::optional<QString>(QStringLiteral("tok")); },
                                 [] { return QStringLiteral("@me:hs.test"); }, http);
    TelegramStoryRoutes none(nowhere, StoryRouteSetup{folder.path(), [] { return true; }, clock});
    const StoryKey key = *StoryKey::of(7, 11);
    EXPECT_EQ(failureOf(none.storyThumb(key, kLogin)).error(), ChatError::telegramNoRoute);
    EXPECT_EQ(failureOf(none.storyFile(key, kLogin)).error(), ChatError::telegramNoRoute);
    EXPECT_EQ(failureOf(none.canSend(kLogin)).error(), ChatError::telegramNoRoute);
    // The hidden peers follow their own rule here too: a missing route is an empty strip, while
    // the other calls throw.
    EXPECT_TRUE(wait(none.hiddenStories(kLogin)).isEmpty());
    EXPECT_FALSE(none.storyStream(key, kLogin));
    EXPECT_EQ(none.queue().reserved(), 0);
    // The failures come before anything is sent, so none of them depends on a scripted answer.
    EXPECT_TRUE(http->requests.empty());
    EXPECT_FALSE(QFile::exists(none.thumbPath(key)));
}

// ---- hostile stills and photos

// What a still or photo left on disk: the file or its part.
bool leftOnDisk(const QString& path) {
    // Both names count, because a download that was cut off can leave its part without the final
    // file ever existing.
    return QFile::exists(path) || QFile::exists(path + QStringLiteral(".part"));
}

// A bridge answering more than a picture may have, with no length named: the
// download stops at the picture's cap, the answer is refused as too large
// and nothing of it stays.
TEST_F(StoryRoutesTest, AStillOrPhotoAnsweredOverItsCapStopsThereAndLeavesNoFile) {
    struct Case {
        const char* name;
        QString route;
        qint64 served;
        qint64 cap;
        bool thumb;
    };
    // Shifting by 20 turns MiB into bytes: 17 << 20 is 17825792. Each length has to lie above its
    // cap, or the download would simply finish and there would be nothing to refuse.
    const Case cases[] = {
        {"still", QStringLiteral("7/11/thumb"), qint64(17) << 20, kMaxSmallPictureBytes, true},
        {"photo", QStringLiteral("7/12"), qint64(120) << 20, kMaxWholePictureBytes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        http->onStream("GET", kBase + c.route, c.served, test::jpegClaiming(QSize(1080, 1920)));
        // streamed() is a running total over both rows, so the difference is what belongs to this
        // one.
        const qint64 before = http->streamed();
        const StoryKey key = c.thumb ? *StoryKey::of(7, 11) : *StoryKey::of(7, 12);
        const ChatException e =
            failureOf(c.thumb ? routes->storyThumb(key, kLogin) : routes->storyPhoto(key, kLogin));
        EXPECT_EQ(e.error(), ChatError::fileTooLarge);
        EXPECT_EQ(e.message(), std::optional<QString>(QStringLiteral("telegram: answer too large")));
        // Read no further than the cap and one piece past it.
        EXPECT_LE(http->streamed() - before, c.cap + (qint64(1) << 20));
        EXPECT_FALSE(leftOnDisk(c.thumb ? routes->thumbPath(key) : routes->storyPath(key)));
    }
}

// Small files the caps refuse from their header, and a body that is no
// picture at all: refused clearly, and a file fetched for the picture goes.
TEST_F(StoryRoutesTest, AStillOrPhotoTheCapsRefuseIsRefusedAndNotKept) {
    // Guards the test's own numbers: 9000 by 9000 is 81 million pixels, and if the cap were raised
    // past that the first row would no longer test anything.
    ASSERT_FALSE(withinPixelCap(QSize(9000, 9000)));
    struct Case {
        const char* name;
        QByteArray body;
        ChatError kind;
        QString message;
    };
    const Case cases[] = {
        {"a header naming 81 million pixels", test::jpegClaiming(QSize(9000, 9000)), ChatError::fileTooLarge,
         QStringLiteral("telegram: picture has too many pixels")},
        {"a page instead of a picture", QByteArray("<html><body>Bad gateway</body></html>"), ChatError::unknown,
         QStringLiteral("telegram: not a picture")},
        {"nothing", QByteArray(), ChatError::unknown, QStringLiteral("telegram: not a picture")},
    };
    // Each row gets a fresh id, 21, 22 and 23, so files and answers of one row cannot serve
    // another.
    std::int64_t id = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StoryKey key = *StoryKey::of(7, ++id);
        // The star matches the story's own route as well as the one ending in /thumb, so one
        // handler serves both rounds of the inner loop.
        http->on("GET", kBase + QStringLiteral("7/%1*").arg(id), [&](const mx::HttpRequest&) { return raw(200, c.body); });
        for (const bool thumb : {true, false}) {
            SCOPED_TRACE(thumb ? "still" : "photo");
            const ChatException e = failureOf(thumb ? routes->storyThumb(key, kLogin) : routes->storyPhoto(key, kLogin));
            EXPECT_EQ(e.error(), c.kind);
            EXPECT_EQ(e.message(), std::optional<QString>(c.message));
            EXPECT_FALSE(leftOnDisk(thumb ? routes->thumbPath(key) : routes->storyPath(key)));
        }
    }

    // The story's file already there (a preload) is the story's: a photo read
    // refusing it leaves it for whatever else opens it. A still is a picture
    // alone and goes.
    const StoryKey key = *StoryKey::of(7, 40);
    QDir().mkpath(folder.filePath(QStringLiteral("stories")));
    // The file object goes out of scope at the end of each round, which closes it and puts the
    // bytes on disk before the routes read them.
    for (const QString& path : {routes->storyPath(key), routes->thumbPath(key)}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::jpegClaiming(QSize(9000, 9000)));
    }
    EXPECT_EQ(failureOf(routes->storyPhoto(key, kLogin)).error(), ChatError::fileTooLarge);
    EXPECT_EQ(failureOf(routes->storyThumb(key, kLogin)).error(), ChatError::fileTooLarge);
    EXPECT_TRUE(QFile::exists(routes->storyPath(key)));
    EXPECT_FALSE(QFile::exists(routes->thumbPath(key)));
    // A refused file on disk does not lead to a new download, neither for the kept one nor for the
    // removed one.
    EXPECT_TRUE(http->requestsTo("GET", kBase + QStringLiteral("7/40*")).empty());
}

// A story's file asked for while its photo's fetch runs: that fetch is held
// to the picture cap, so the file is fetched anew, whole.
TEST_F(StoryRoutesTest, AFileAskedWhileItsPhotoIsFetchedIsNotHeldToThePictureCap) {
    const QString route = kBase + QStringLiteral("7/11");
    // 101 MiB is above what a photo may have but must be accepted as a story's file.
    http->onStream("GET", route, qint64(101) << 20, test::jpegClaiming(QSize(1080, 1920)));
    http->hold("GET", route);
    const StoryKey key = *StoryKey::of(7, 11);
    auto photo = routes->storyPhoto(key, kLogin);
    // Waits until the photo's request is really held at the server's side; asked for sooner, the
    // file might not meet a running fetch.
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount() == 1; }));
    auto file = routes->storyFile(key, kLogin, false);
    http->unhold("GET", route);
    http->release();
    EXPECT_EQ(failureOf(std::move(photo)).error(), ChatError::fileTooLarge);
    EXPECT_EQ(wait(std::move(file)), routes->storyPath(key));
    // The whole 105906176 bytes, so nothing of the cut-off photo fetch was taken over.
    EXPECT_EQ(QFileInfo(routes->storyPath(key)).size(), qint64(101) << 20);
    EXPECT_EQ(http->requestsTo("GET", route).size(), 2u);
    // The first request is the photo's, and it carries the cap itself, so the HTTP client can stop
    // the answer as it arrives.
    EXPECT_EQ(http->requestsTo("GET", route).front().maxBodySize, kMaxWholePictureBytes);
}

// A bridge on a thread of its own that answers every request with a picture
// header and then filler up to length bytes, naming no length, as fast as
// the connection takes it; it tells how much of the last answer went.
class FloodingBridge {
public:
    // Binds to port 0 on the loopback address, which lets the system choose a free port, and reads
    // the choice back for base(). The thread starts last, once the listener and the port are set,
    // so a client can connect as soon as the object exists.
    explicit FloodingBridge(qint64 length, QByteArray head) : length_(length), head_(std::move(head)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 4);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The flag is set first and the thread joined before the listener is closed, so serve() does
    // not poll a closed descriptor. Both loops wait 100 ms at a time, which bounds how late they
    // see the flag.
    ~FloodingBridge() {
        done_ = true;
        thread_.join();
        ::close(listener_);
    }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/telegram/v3").arg(port_)); }
    // Counts bytes of the picture, head and filler, without the HTTP headers. It can be read from
    // the test's thread while the server still writes.
    qint64 sent() const { return sent_; }

private:
    // Serves one connection at a time. The timed poll lets the loop look at done_ even when nobody
    // connects; accept alone could block the join in the destructor.
    void serve() {
        while (!done_) {
            pollfd accepting{listener_, POLLIN, 0};
            if (::poll(&accepting, 1, 100) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            answer(fd);
            ::close(fd);
        }
    }
    void answer(int fd) {
        char buf[4096];
        QByteArray request;
        // The blank line that ends the headers may arrive split over several reads, so the search
        // runs over all that has come in so far.
        while (!request.contains("\r\n\r\n")) {
            const auto got = ::recv(fd, buf, sizeof buf, 0);
            if (got <= 0) return;
            request.append(buf, qsizetype(got));
        }
        // Without a Content-Length the client cannot refuse the answer from its headers; it has to
        // count what arrives. Connection: close makes the end of the connection the end of the
        // body.
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nConnection: close\r\n\r\n" + head_;
        sent_ = 0;
        // MSG_NOSIGNAL turns a write to a closed connection into an error. Without it the process
        // would get SIGPIPE, and the client hanging up is just what this server is for.
        if (::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL) < 0) return;
        sent_ = head_.size();
        const QByteArray chunk(1 << 20, 'x');
        while (!done_ && sent_ < length_) {
            pollfd out{fd, POLLOUT, 0};
            const int ready = ::poll(&out, 1, 100);
            // A client that has stopped reading leaves the socket full. The timeout brings the
            // loop back to done_ instead of waiting for room.
            if (ready == 0) continue;
            if (ready < 0 || (out.revents & (POLLERR | POLLHUP))) return;
            // Trims the last piece so that sent_ cannot pass length_.
            const auto want = size_t(std::min<qint64>(chunk.size(), length_ - sent_));
            // MSG_DONTWAIT takes what fits and returns, so less than want may go out. The count
            // therefore grows by wrote, and a full buffer is tried again while other errors end
            // the answer.
            const auto wrote = ::send(fd, chunk.constData(), want, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
            if (wrote > 0) sent_ += wrote;
        }
    }

    qint64 length_;
    QByteArray head_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> done_{false};
    // Atomic like done_, because the server's thread writes it and the test's thread reads it.
    std::atomic<qint64> sent_{0};
    std::thread thread_;
};

// The same over the desktop HTTP client and a real connection: the bridge
// gets to send little more than the cap before the client hangs up.
TEST(StoryRoutesOverTheNetwork, AFloodingBridgeIsCutOffAtThePictureCap) {
    struct Case {
        const char* name;
        bool thumb;
        qint64 cap;
    };
    const Case cases[] = {
        {"still", true, kMaxSmallPictureBytes},
        {"photo", false, kMaxWholePictureBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 96 MiB above the cap is well over the 40 MiB of slack allowed below, so a client that
        // read to the end would miss the bound clearly.
        const qint64 length = c.cap + (qint64(96) << 20);
        // Declared before the client and the routes, so the server is still there while they are
        // torn down.
        FloodingBridge bridge(length, test::jpegClaiming(QSize(1080, 1920)));
        QTemporaryDir folder;
        TelegramBridgeClient client([] { return std::optional<QString>(QStringLiteral("tok")); },
                                    [] { return QStringLiteral("@me:hs.test"); },
                                    std::make_shared<mx::QtHttpClient>(), bridge.base());
        TelegramStoryRoutes routes(client, StoryRouteSetup{folder.path(), [] { return true; }, nullptr});
        const StoryKey key = *StoryKey::of(7, 11);
        const ChatException e = failureOf(c.thumb ? routes.storyThumb(key, kLogin) : routes.storyPhoto(key, kLogin));
        EXPECT_EQ(e.error(), ChatError::fileTooLarge);
        // On top comes what the connection's buffers took on the way: the
        // kernel's (up to 36 MiB here) and the client's read buffer.
        EXPECT_LT(bridge.sent(), c.cap + (qint64(40) << 20));
        const QString path = c.thumb ? routes.thumbPath(key) : routes.storyPath(key);
        EXPECT_FALSE(leftOnDisk(path));
    }
}

// A worker whose one thread waits until the test lets it go.
class BlockedWorker {
public:
    // The first job parks the worker's only thread, and whatever is posted later queues behind it.
    // The condition is checked before sleeping, so a release that comes before the job starts is
    // not missed. The mutex and the flag are declared above worker and so exist by now.
    BlockedWorker() {
        worker.post([this] {
            std::unique_lock lock(mutex_);
            open_.wait(lock, [this] { return released_; });
        });
    }
    // Runs before the members go. A thread still parked at that point could not end when worker is
    // destroyed.
    ~BlockedWorker() { release(); }
    // The flag changes under the lock, so the thread cannot check it, miss the change and then
    // sleep through the notice. A second call, as from the destructor, sets the same flag again.
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        open_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable open_;
    bool released_ = false;

public:
    Worker worker{QStringLiteral("blocked-files")};  // last: its thread ends before the rest goes
};

// The UI thread never checks nor reads a still or a photo: both wait for the
// files worker, and come once it runs them.
TEST_F(StoryRoutesTest, StillsAndPhotosAreCheckedAndReadOffTheUiThread) {
    // Declared before the routes that are given its worker, so it outlives them.
    BlockedWorker files;
    TelegramStoryRoutes blocked(*client, StoryRouteSetup{folder.path(), [] { return true; }, clock, &files.worker});
    const StoryKey key = *StoryKey::of(7, 11);
    const QByteArray picture = test::jpegClaiming(QSize(720, 1280));
    QDir().mkpath(folder.filePath(QStringLiteral("stories")));
    // Both pictures are on disk beforehand, so neither call has a download to wait for and what is
    // left is the check and the read.
    for (const QString& path : {blocked.storyPath(key), blocked.thumbPath(key)}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(picture);
    }
    std::optional<QByteArray> still;
    std::optional<QByteArray> photo;
    // Puts the result where the test can look at it without awaiting, since awaiting would hide
    // when it came. The task moves into the coroutine, while out refers to a local declared above.
    auto keep = [](QCoro::Task<QByteArray> task, std::optional<QByteArray>& out) -> QCoro::Task<> {
        out = co_await std::move(task);
    };
    auto stillRead = keep(blocked.storyThumb(key, kLogin), still);
    auto photoRead = keep(blocked.storyPhoto(key, kLogin), photo);
    // Lets the event loop run for a while with the worker held. A check for either result is
    // enough to catch a read done on this thread.
    EXPECT_FALSE(spinUntil([&] { return still || photo; }, 100)) << "read on the UI thread";
    files.release();
    EXPECT_TRUE(spinUntil([&] { return still && photo; }));
    EXPECT_EQ(still, std::optional<QByteArray>(picture));
    EXPECT_EQ(photo, std::optional<QByteArray>(picture));
    EXPECT_TRUE(http->requests.empty());
}

} // namespace
} // namespace tolm::test::telegram_story_routes_cases
