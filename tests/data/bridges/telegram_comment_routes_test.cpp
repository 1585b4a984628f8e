// The routes of Telegram posts' discussions: post counters, comment pages,
// joining, the read mark, sending and reacting; the request each sends, the
// answers read and every refusal's meaning (slow mode with its wait).

#include "telegram_routes_rig.h"

#include "data/bridges/telegram_comment_routes.h"

#include <functional>

namespace tolm::test::telegram_comment_routes_cases {
namespace {

namespace comments = telegram_comments;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// Tables of cases run the post and comment calls against a scripted bridge and compare the body
// sent, the value read and the kind of each refusal. The answer is set per route before its call,
// because the same refusal is then played again on the next route. The routes fall into three
// groups that read refusals differently: the comment routes, the post counters, for which a
// missing route is an empty optional, and the reactions. Waits named by the bridge travel with the
// exception as retryAfter.
const QString kRoom = QStringLiteral("!chan:hs.test");
const QString kPost = QStringLiteral("$post");
const QString kLogin = QStringLiteral("42");

// The least that a comment page must hold to be accepted: a group with an id. An empty comments
// list is fine.
const Json kPage = {{"group", {{"id", "-1002"}}}, {"comments", Json::array()}};
// The least that an answer to sending must hold is a comment with an id; this one also has a text
// to read back.
const Json kMade = {{"comment", {{"id", 9}, {"text", "hi"}}}};

// The rig under a suite name of its own, with nothing added.
class TelegramCommentRoutesTest : public TelegramRoutesRig {};

TEST_F(TelegramCommentRoutesTest, EachRouteSendsItsBodyUnderTheLogin) {
    CommentUpload voice;
    voice.mxc = QStringLiteral("mxc://hs/v");
    voice.kind = CommentMediaKind::voice;
    voice.name = QStringLiteral("v.ogg");
    voice.mime = QStringLiteral("audio/ogg");
    // Not a whole number of seconds on purpose: the body carries seconds, cut and not rounded, so
    // 3900 ms goes out as 3.
    voice.durationMs = 3900;
    voice.waveform = {0, 5, 31};
    const Json voiceJson = {{"mxc", "mxc://hs/v"}, {"kind", "voice"}, {"name", "v.ogg"}, {"mime", "audio/ogg"},
                            {"duration", 3}, {"waveform", {0, 5, 31}}};
    // The counters route takes at most 50 posts in a request and drops the rest. Sixty ids go in,
    // $p0 to $p59, and the body must hold $p0 to $p49 in the same order.
    QStringList sixty;
    Json fifty = Json::array();
    for (int i = 0; i < 60; ++i) {
        sixty << QStringLiteral("$p%1").arg(i);
        if (i < 50) fifty.push_back("$p" + std::to_string(i));
    }
    // The rows also fix what is left out. An unset before, after or reply_to has no key, and media
    // without a caption has no text key, but an empty text without media is still sent as "".
    // Taking a reaction back is the reverse case: the key must be there with the value null. In
    // list the after id comes before the before id, so the arguments 3 and 70 go out as after 3
    // and before 70.
    const std::vector<PostCase> cases = {
        {"counters of the first 50 posts", QStringLiteral("posts/counters"), kLogin,
         [&] { run(comments::postCounters(client, kRoom, sixty, kLogin)); },
         {{"room_id", "!chan:hs.test"}, {"event_ids", fifty}}},
        {"the newest page", QStringLiteral("comments/list"), kLogin,
         [&] { run(comments::list(client, kRoom, kPost, kLogin, std::nullopt, std::nullopt)); },
         {{"room_id", "!chan:hs.test"}, {"event_id", "$post"}}},
        {"a page before and after", QStringLiteral("comments/list"), std::nullopt,
         [&] { run(comments::list(client, kRoom, kPost, std::nullopt, 3, 70)); },
         {{"room_id", "!chan:hs.test"}, {"event_id", "$post"}, {"before", 70}, {"after", 3}}},
        {"joining", QStringLiteral("comments/join"), kLogin,
         [&] { run(comments::join(client, kRoom, kPost, kLogin)); },
         {{"room_id", "!chan:hs.test"}, {"event_id", "$post"}}},
        {"the read mark", QStringLiteral("comments/read"), kLogin,
         [&] { run(comments::read(client, kRoom, kPost, 77, kLogin)); },
         {{"room_id", "!chan:hs.test"}, {"event_id", "$post"}, {"max_id", 77}}},
        {"a text in reply", QStringLiteral("comments/send"), kLogin,
         [&] { run(comments::send(client, kRoom, kPost, QStringLiteral("hi"), kLogin, std::nullopt, 5)); },
         {{"room_id", "!chan:hs.test"}, {"event_id", "$post"}, {"text", "hi"}, {"reply_to", 5}}},
        {"an empty text without media still goes as text", QStringLiteral("comments/send"), kLogin,
         [&] { run(comments::send(client, kRoom, kPost, QString(), kLogin, std::nullopt, std::nullopt)); },
         {{"room_id", "!chan:hs.test"}, {"event_id", "$post"}, {"text", ""}}},
        {"media without a caption: no text key", QStringLiteral("comments/send"), kLogin,
         [&] { run(comments::send(client, kRoom, kPost, QString(), kLogin, voice, std::nullopt)); },
         {{"room_id", "!chan:hs.test"}, {"event_id", "$post"}, {"media", voiceJson}}},
        {"media with a caption", QStringLiteral("comments/send"), kLogin,
         [&] { run(comments::send(client, kRoom, kPost, QStringLiteral("c"), kLogin, voice, std::nullopt)); },
         {{"room_id", "!chan:hs.test"}, {"event_id", "$post"}, {"text", "c"}, {"media", voiceJson}}},
        {"a reaction", QStringLiteral("comments/react"), kLogin,
         [&] { run(comments::react(client, kRoom, kPost, 9, QStringLiteral("👍"), kLogin)); },
         {{"room_id", "!chan:hs.test"}, {"event_id", "$post"}, {"comment", 9}, {"key", "👍"}}},
        {"a reaction taken back: key null", QStringLiteral("comments/react"), kLogin,
         [&] { run(comments::react(client, kRoom, kPost, 9, std::nullopt, kLogin)); },
         {{"room_id", "!chan:hs.test"}, {"event_id", "$post"}, {"comment", 9}, {"key", nullptr}}},
    };
    // A single answer has to satisfy every route in the table. A page needs its group and a sent
    // comment needs its comment, and either call would throw without them, so the two answers are
    // merged into a copy.
    Json any = kPage;
    any["comment"] = kMade["comment"];
    http->onJson("POST", QStringLiteral("/vantor/*"), any);
    expectPosts(cases);
}

// Lists inside an answer are read leniently, with bad entries skipped, but an answer without its
// main part fails with a message that says what is missing.
TEST_F(TelegramCommentRoutesTest, TheAnswersAreReadOrFailClearly) {
    // Of the three entries only the first is kept: the second has no event_id and the third is a
    // number.
    answer("POST", QStringLiteral("posts/counters"),
           {{"posts", {{{"event_id", "$a"}, {"views", 10}, {"comments", 2}}, {{"views", 3}}, 4}}});
    const auto counters = run(comments::postCounters(client, kRoom, {QStringLiteral("$a")}, kLogin));
    // Empty would mean that the bridge has no counters route, so the optional is tested before the
    // list inside it.
    ASSERT_TRUE(counters);
    ASSERT_EQ(counters->size(), 1u);
    EXPECT_EQ((*counters)[0].views, 10);
    // An object without a posts key is an empty list, not nullopt: the route exists and simply had
    // nothing to say.
    answer("POST", QStringLiteral("posts/counters"), {{"counters", Json::array()}});
    EXPECT_EQ(run(comments::postCounters(client, kRoom, {QStringLiteral("$a")}, kLogin)), std::vector<PostCounters>{});

    // A reaction with a count of 0 is dropped on reading, so of the two sent only the first is
    // left.
    answer("POST", QStringLiteral("comments/react"),
           {{"reactions", {{{"key", "👍"}, {"count", 2}, {"mine", true}}, {{"key", "x"}, {"count", 0}}}}});
    const auto reactions = run(comments::react(client, kRoom, kPost, 9, QStringLiteral("👍"), kLogin));
    ASSERT_EQ(reactions.size(), 1u);
    EXPECT_EQ(reactions[0].key, QStringLiteral("👍"));
    EXPECT_EQ(reactions[0].count, 2);
    EXPECT_TRUE(reactions[0].mine);

    // The routes return different types, so each row's call runs failureOf itself and gives back
    // the exception, the one type they share.
    struct Bad {
        const char* name;
        QString route;
        Json answer;
        const char* message;
        std::function<ChatException()> call;
    };
    // There are two levels of failure. An answer that is not an object says "not an object" on any
    // of the three routes, while an object without the needed part names that part: a group with
    // an id for a page, a comment with an id for sending.
    const std::vector<Bad> bad = {
        {"counters not an object", QStringLiteral("posts/counters"), Json::array(), "telegram: not an object",
         [&] { return failureOf(comments::postCounters(client, kRoom, {QStringLiteral("$a")}, kLogin)); }},
        {"a page not an object", QStringLiteral("comments/list"), Json("x"), "telegram: not an object",
         [&] { return failureOf(comments::list(client, kRoom, kPost, kLogin, std::nullopt, std::nullopt)); }},
        {"a page without a group", QStringLiteral("comments/list"), {{"comments", Json::array()}}, "telegram: not comments",
         [&] { return failureOf(comments::list(client, kRoom, kPost, kLogin, std::nullopt, std::nullopt)); }},
        {"a page whose group has no id", QStringLiteral("comments/list"), {{"group", {{"can_send", true}}}},
         "telegram: not comments",
         [&] { return failureOf(comments::list(client, kRoom, kPost, kLogin, std::nullopt, std::nullopt)); }},
        {"a sent comment not an object", QStringLiteral("comments/send"), Json::array(), "telegram: not an object",
         [&] { return failureOf(comments::send(client, kRoom, kPost, QStringLiteral("t"), kLogin, std::nullopt, std::nullopt)); }},
        {"no comment in the answer", QStringLiteral("comments/send"), {{"ok", true}}, "telegram: not a comment",
         [&] { return failureOf(comments::send(client, kRoom, kPost, QStringLiteral("t"), kLogin, std::nullopt, std::nullopt)); }},
        {"a comment without an id", QStringLiteral("comments/send"), {{"comment", {{"text", "t"}}}}, "telegram: not a comment",
         [&] { return failureOf(comments::send(client, kRoom, kPost, QStringLiteral("t"), kLogin, std::nullopt, std::nullopt)); }},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        // Set before the call, as the call only does its request when it is run.
        answer("POST", c.route, c.answer);
        const ChatException e = c.call();
        EXPECT_EQ(e.error(), ChatError::unknown);
        EXPECT_EQ(messageOf(e), QString::fromLatin1(c.message));
    }

    // Replaces the bad answer that the loop left on this route, so the same call now succeeds.
    answer("POST", QStringLiteral("comments/send"), kMade);
    const TelegramComment made =
        run(comments::send(client, kRoom, kPost, QStringLiteral("hi"), kLogin, std::nullopt, std::nullopt));
    EXPECT_EQ(made.id, 9);
    EXPECT_EQ(made.text, QStringLiteral("hi"));
}

TEST_F(TelegramCommentRoutesTest, EveryRefusalOfTheCommentRoutesHasItsKind) {
    using C = ChatError;
    // One refusal with the kinds that the groups of routes make of it. Reading the list, marking
    // it read and sending share a column; joining has its own because slow mode does not apply to
    // it.
    struct Case {
        int status;
        const char* errcode;
        // The wait that the bridge sends with the refusal, in milliseconds; unset means the
        // refusal names none.
        std::optional<int> retryMs;
        C comments;                  // list, read and send
        C join;
        std::optional<C> counters;   // none: no counters route
        C react;
        // Compared for the list alone; the join's wait is worked out from retryMs further down.
        std::optional<std::chrono::milliseconds> wait;  // of the comment routes
    };
    // Slow mode needs both M_LIMIT_EXCEEDED and a wait: with 12000 the shared column reads
    // commentsSlowMode, without a wait it is telegramFlood, and FLOOD_WAIT_30 is telegramFlood
    // even with 30000. A 404 differs by route too: without an errcode it is commentsGone for
    // comments but telegramNoRoute for a reaction, and with M_UNRECOGNIZED it is telegramNoAccount
    // for comments. A 413 is commentTooLong only for the comment routes and the join.
    const Case cases[] = {
        {404, "VANTOR.NO_COMMENTS", {}, C::commentsGone, C::commentsGone, std::nullopt, C::telegramNoAccount, {}},
        {404, "VANTOR.NOT_A_CHANNEL", {}, C::commentsGone, C::commentsGone, std::nullopt, C::telegramNoAccount, {}},
        {404, nullptr, {}, C::commentsGone, C::commentsGone, std::nullopt, C::telegramNoRoute, {}},
        {501, nullptr, {}, C::commentsGone, C::commentsGone, std::nullopt, C::telegramNoRoute, {}},
        {404, "M_UNRECOGNIZED", {}, C::telegramNoAccount, C::telegramNoAccount, std::nullopt, C::telegramNoRoute, {}},
        {404, "M_NOT_FOUND", {}, C::telegramNoAccount, C::telegramNoAccount, std::nullopt, C::telegramNoAccount, {}},
        {405, nullptr, {}, C::unknown, C::unknown, std::nullopt, C::telegramNoRoute, {}},
        {403, "VANTOR.COMMENTS_JOIN", {}, C::commentsJoin, C::commentsJoin, C::telegramNotAllowed, C::notAllowed, {}},
        {403, "VANTOR.COMMENTS_FORBIDDEN", {}, C::commentsForbidden, C::commentsForbidden, C::telegramNotAllowed,
         C::notAllowed, {}},
        {403, nullptr, {}, C::telegramNotAllowed, C::telegramNotAllowed, C::telegramNotAllowed, C::notAllowed, {}},
        {429, "M_LIMIT_EXCEEDED", 12000, C::commentsSlowMode, C::telegramFlood, C::telegramFlood, C::telegramFlood,
         12000ms},
        {429, "M_LIMIT_EXCEEDED", {}, C::telegramFlood, C::telegramFlood, C::telegramFlood, C::telegramFlood, {}},
        {429, "FLOOD_WAIT_30", 30000, C::telegramFlood, C::telegramFlood, C::telegramFlood, C::telegramFlood, 30000ms},
        {413, nullptr, {}, C::commentTooLong, C::commentTooLong, C::unknown, C::unknown, {}},
        {401, nullptr, {}, C::signInRejected, C::signInRejected, C::signInRejected, C::signInRejected, {}},
        {400, "FI.MAU.TELEGRAM.X_FLOOD", {}, C::telegramFlood, C::telegramFlood, C::telegramFlood, C::telegramFlood, {}},
        {503, nullptr, {}, C::telegramUnavailable, C::telegramUnavailable, C::telegramUnavailable,
         C::telegramUnavailable, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + (c.errcode ? c.errcode : ""));
        // The expected message always has the space after the status, so a refusal without an
        // errcode gives "telegram: HTTP 404 " with nothing behind it.
        const QString text =
            QStringLiteral("telegram: HTTP %1 %2").arg(c.status).arg(QLatin1String(c.errcode ? c.errcode : ""));
        refuse("POST", QStringLiteral("comments/list"), c.status, c.errcode, nullptr, c.retryMs);
        const ChatException listed = failureOf(comments::list(client, kRoom, kPost, kLogin, std::nullopt, std::nullopt));
        EXPECT_EQ(listed.error(), c.comments);
        EXPECT_EQ(messageOf(listed), text);
        // Both sides are optionals, so the rows without a wait also prove that none is made up.
        EXPECT_EQ(listed.retryAfter(), c.wait);
        refuse("POST", QStringLiteral("comments/read"), c.status, c.errcode, nullptr, c.retryMs);
        // The read mark and the send below are compared by kind alone, as the message and the wait
        // are already checked on the list.
        EXPECT_EQ(failureOf(comments::read(client, kRoom, kPost, 1, kLogin)).error(), c.comments);
        refuse("POST", QStringLiteral("comments/send"), c.status, c.errcode, nullptr, c.retryMs);
        EXPECT_EQ(failureOf(comments::send(client, kRoom, kPost, QStringLiteral("t"), kLogin, std::nullopt, std::nullopt))
                      .error(),
                  c.comments);
        refuse("POST", QStringLiteral("comments/join"), c.status, c.errcode, nullptr, c.retryMs);
        const ChatException joined = failureOf(comments::join(client, kRoom, kPost, kLogin));
        EXPECT_EQ(joined.error(), c.join);
        EXPECT_EQ(messageOf(joined), text);
        // The join keeps the wait even though its kind is telegramFlood and not slow mode: a
        // refusal with 12000 must still give 12000 ms. Other statuses are not compared here.
        if (c.status == 429) {
            const std::optional<std::chrono::milliseconds> joinWait =
                c.retryMs ? std::optional(std::chrono::milliseconds(*c.retryMs)) : std::nullopt;
            EXPECT_EQ(joined.retryAfter(), joinWait);
        }
        refuse("POST", QStringLiteral("posts/counters"), c.status, c.errcode, nullptr, c.retryMs);
        // Where the column is empty, for each 404, the 405 and the 501, the call must return
        // nullopt without throwing, so that a bridge without counters is no error to the caller.
        if (c.counters)
            EXPECT_EQ(failureOf(comments::postCounters(client, kRoom, {kPost}, kLogin)).error(), *c.counters);
        else
            EXPECT_EQ(run(comments::postCounters(client, kRoom, {kPost}, kLogin)), std::nullopt);
        refuse("POST", QStringLiteral("comments/react"), c.status, c.errcode, nullptr, c.retryMs);
        // Reactions do not know the comment codes: COMMENTS_JOIN and COMMENTS_FORBIDDEN both read
        // as plain notAllowed, and NO_COMMENTS as telegramNoAccount.
        EXPECT_EQ(failureOf(comments::react(client, kRoom, kPost, 1, QStringLiteral("x"), kLogin)).error(), c.react);
    }
}

} // namespace
} // namespace tolm::test::telegram_comment_routes_cases
