// The routes that make Telegram chats, check and join links and make and
// edit forum topics: each request's path, query and body as the bridge
// reads them, the answers read tolerantly, and every refusal's meaning.

#include "telegram_routes_rig.h"

#include "data/bridges/telegram_chat_routes.h"

#include <functional>

namespace tolm::test::telegram_chat_routes_cases {
namespace {

namespace chats = telegram_chats;
using Json = nlohmann::json;

// Each test scripts an answer on the fake bridge, runs one call through the client and then checks
// the request that went out, the value read or the error thrown. The scripting and checking
// helpers come from the rig, so the tests hold mostly tables of cases. The order is fixed: an
// answer or refusal has to be set for a route before the call that meets it, and a later one takes
// the place of the earlier. A route that the bridge lacks shows in two ways: the link check yields
// an empty optional, while joining a link and editing a topic throw telegramNoRoute.
const QString kRoom = QStringLiteral("!tg:hs.test");
const QString kLogin = QStringLiteral("42");

// Adds nothing to the rig; it only gives these tests a suite name of their own.
class TelegramChatRoutesTest : public TelegramRoutesRig {};

TEST_F(TelegramChatRoutesTest, EachRouteSendsItsBodyUnderTheLogin) {
    // The three places of a peer are sent as peer, mxid and username. An unset one leaves its key
    // out, so this one goes as {"peer": "5"} alone.
    const TelegramPeerRef ann{QStringLiteral("5"), std::nullopt, std::nullopt};
    // Two places set and the first unset: the body must hold mxid and username but no peer key.
    const TelegramPeerRef bob{std::nullopt, QStringLiteral("@b:hs.test"), QStringLiteral("bob")};
    // A row holds a name, the route, the login, the call and the whole expected body. The login in
    // a row matches the one its call passes, with nullopt for the default login. The calls capture
    // by reference, so they have to run while ann, bob and the fixture's client still exist, as
    // they do below.
    const std::vector<PostCase> cases = {
        {"a channel with a description and members", QStringLiteral("chats/create"), kLogin,
         [&] { run(chats::create(client, TelegramNewChat::channel, QStringLiteral("News"), QStringLiteral("All of it"), kLogin, {ann, bob})); },
         {{"kind", "channel"}, {"title", "News"}, {"about", "All of it"},
          {"members", {{{"peer", "5"}}, {{"mxid", "@b:hs.test"}, {"username", "bob"}}}}}},
        {"a group without a description: no about key", QStringLiteral("chats/create"), std::nullopt,
         [&] { run(chats::create(client, TelegramNewChat::group, QStringLiteral("G"), QString(), std::nullopt, {})); },
         {{"kind", "group"}, {"title", "G"}, {"members", Json::array()}}},
        {"a link check", QStringLiteral("links/check"), kLogin,
         [&] { run(chats::checkLink(client, QStringLiteral("https://t.me/+abcdef"), kLogin)); },
         {{"link", "https://t.me/+abcdef"}}},
        {"a join by the default login", QStringLiteral("links/join"), std::nullopt,
         [&] { run(chats::joinLink(client, QStringLiteral("https://t.me/books"), std::nullopt)); },
         {{"link", "https://t.me/books"}}},
        {"a new topic", QStringLiteral("topics/create"), kLogin,
         [&] { run(chats::createTopic(client, kRoom, QStringLiteral("Plans"), kLogin)); },
         {{"room_id", "!tg:hs.test"}, {"title", "Plans"}}},
        {"a topic renamed", QStringLiteral("topics/edit"), kLogin,
         [&] { run(chats::editTopic(client, kRoom, kLogin, std::nullopt, QStringLiteral("New"))); },
         {{"room_id", "!tg:hs.test"}, {"title", "New"}}},
        {"a topic closed: no title key", QStringLiteral("topics/edit"), kLogin,
         [&] { run(chats::editTopic(client, kRoom, kLogin, true, std::nullopt)); },
         {{"room_id", "!tg:hs.test"}, {"closed", true}}},
        {"a topic reopened and renamed", QStringLiteral("topics/edit"), kLogin,
         [&] { run(chats::editTopic(client, kRoom, kLogin, false, QStringLiteral("T"))); },
         {{"room_id", "!tg:hs.test"}, {"title", "T"}, {"closed", false}}},
    };
    // One answer serves all the routes here. It needs a known kind because the link check throws
    // without one, and that would end the run before its body is compared; the other routes read
    // the same object without throwing.
    http->onJson("POST", QStringLiteral("/vantor/*"), {{"kind", "group"}});
    expectPosts(cases);
}

// Missing or odd parts of an answer give empty values here, not errors: the bridge has accepted
// the request by then, so the caller gets whatever could be read.
TEST_F(TelegramChatRoutesTest, TheCreateAndJoinAnswersAreReadTolerantly) {
    // The missed list mixes an object with the bare number 7. The number is skipped and the object
    // kept, so one entry remains, and its name " Ann " is trimmed to "Ann".
    answer("POST", QStringLiteral("chats/create"),
           {{"room", "!new:hs.test"}, {"id", "-1001234"}, {"missed", {{{"name", " Ann "}, {"why", "privacy"}}, 7}}});
    const TelegramCreated made = run(chats::create(client, TelegramNewChat::group, QStringLiteral("G"), {}, kLogin, {}));
    EXPECT_EQ(made.room, QStringLiteral("!new:hs.test"));
    EXPECT_EQ(made.id, QStringLiteral("-1001234"));
    // Has to stop the test when the size is wrong, since the next lines index the first element.
    ASSERT_EQ(made.missed.size(), 1u);
    EXPECT_EQ(made.missed[0].name, QStringLiteral("Ann"));
    EXPECT_EQ(made.missed[0].why, TelegramMissedWhy::privacy);

    // A bare array is no chat: nothing made is known, and that is no failure.
    answer("POST", QStringLiteral("chats/create"), Json::array());
    // The result equals a default-built TelegramCreated, so a caller has to look at room and id
    // before using them.
    EXPECT_EQ(run(chats::create(client, TelegramNewChat::group, QStringLiteral("G"), {}, kLogin, {})), TelegramCreated{});

    // The expected TelegramJoin is filled by position: the id, then the room, then whether the
    // join was only requested.
    answer("POST", QStringLiteral("links/join"), {{"id", "-100"}, {"room", "!r:hs.test"}, {"requested", true}});
    EXPECT_EQ(run(chats::joinLink(client, QStringLiteral("l"), kLogin)),
              (TelegramJoin{QStringLiteral("-100"), QStringLiteral("!r:hs.test"), true}));
    // Valid JSON that is a string, not an object, reads as an empty join in the same way.
    answer("POST", QStringLiteral("links/join"), Json("joined"));
    EXPECT_EQ(run(chats::joinLink(client, QStringLiteral("l"), kLogin)), TelegramJoin{});

    // An empty room string counts as no room, so the caller gets nullopt and never an empty room
    // id to open.
    answer("POST", QStringLiteral("topics/create"), {{"room", ""}});
    EXPECT_EQ(run(chats::createTopic(client, kRoom, QStringLiteral("t"), kLogin)), std::nullopt);
    answer("POST", QStringLiteral("topics/create"), {{"room", "!topic:hs.test"}});
    EXPECT_EQ(run(chats::createTopic(client, kRoom, QStringLiteral("t"), kLogin)), QStringLiteral("!topic:hs.test"));
}

// The check is stricter than creating or joining: without a known kind there is no chat to show,
// so it throws where those two return empty values.
TEST_F(TelegramChatRoutesTest, ALinkCheckReadsTheChatOrFailsClearly) {
    answer("POST", QStringLiteral("links/check"),
           {{"kind", "supergroup"}, {"title", "Books"}, {"members", 120}, {"avatar", "mxc://hs/a"}, {"request", true}});
    const auto info = run(chats::checkLink(client, QStringLiteral("https://t.me/+abc"), kLogin));
    // The result is an optional that is empty when the bridge has no such route, so it must be
    // tested before it is read.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->kind, TelegramChatKind::supergroup);
    EXPECT_EQ(info->title, QStringLiteral("Books"));
    EXPECT_EQ(info->members, 120);
    EXPECT_TRUE(info->request);
    // The answer has no joined key, and a missing flag reads as false.
    EXPECT_FALSE(info->joined);

    // The answers are kept as raw bytes because "<html>" is no JSON and could not be held in a
    // Json value.
    const struct {
        const char* name;
        QByteArray raw;
        const char* message;
    } bad[] = {
        {"a kind outside the six", R"({"kind": "planet", "title": "x"})", "telegram: not a chat"},
        {"no kind", R"({"title": "x"})", "telegram: not a chat"},
        {"an array", "[]", "telegram: not a chat"},
        {"not JSON", "<html>", "telegram: not JSON"},
    };
    // The first three rows are valid JSON without a usable kind and share one message; only the
    // last fails in parsing, and its message says so.
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        answerRaw("POST", QStringLiteral("links/check"), c.raw);
        // failureOf runs the call and hands back what it threw, so a check that returned normally
        // would not pass here.
        const ChatException e = failureOf(chats::checkLink(client, QStringLiteral("l"), kLogin));
        EXPECT_EQ(e.error(), ChatError::unknown);
        EXPECT_EQ(messageOf(e), QString::fromLatin1(c.message));
    }
}

// The same refusal can mean different things by route, so each row is played against the link
// check, the join and the topic edit in turn.
TEST_F(TelegramChatRoutesTest, EveryRefusalOfTheLinkAndTopicRoutesHasItsKind) {
    // One refusal as the bridge sends it, followed by the kind that each of the three routes must
    // make of it. A null errcode or tgError stands for a refusal without that field.
    struct Case {
        int status;
        const char* errcode;
        const char* tgError;
        std::optional<ChatError> check;  // none: the check answers none
        ChatError join;
        ChatError topic;
    };
    using C = ChatError;
    // The status alone does not decide. A 404 is a missing route when it has no errcode,
    // M_UNRECOGNIZED or VANTOR.NOT_A_CHAT, but a missing account with M_NOT_FOUND. LINK_GONE
    // counts only for the two link routes: on the topic route its 404 reads as telegramNoAccount
    // and its 410 as telegramLoginExpired. Of Telegram's own codes, the two INVITE_HASH ones
    // become telegramLinkGone for links, while CHANNELS_TOO_MUCH stays telegramRefused.
    const Case cases[] = {
        {404, nullptr, nullptr, std::nullopt, C::telegramNoRoute, C::telegramNoRoute},
        {404, "M_UNRECOGNIZED", nullptr, std::nullopt, C::telegramNoRoute, C::telegramNoRoute},
        {405, nullptr, nullptr, std::nullopt, C::telegramNoRoute, C::telegramNoRoute},
        {501, nullptr, nullptr, std::nullopt, C::telegramNoRoute, C::telegramNoRoute},
        {404, "VANTOR.NOT_A_CHAT", nullptr, std::nullopt, C::telegramNoRoute, C::telegramNoRoute},
        {404, "VANTOR.LINK_GONE", nullptr, C::telegramLinkGone, C::telegramLinkGone, C::telegramNoAccount},
        {410, "VANTOR.LINK_GONE", nullptr, C::telegramLinkGone, C::telegramLinkGone, C::telegramLoginExpired},
        {400, "VANTOR.TG_REFUSED", "INVITE_HASH_EXPIRED", C::telegramLinkGone, C::telegramLinkGone, C::telegramRefused},
        {400, "VANTOR.TG_REFUSED", "INVITE_HASH_INVALID", C::telegramLinkGone, C::telegramLinkGone, C::telegramRefused},
        {400, "VANTOR.TG_REFUSED", "CHANNELS_TOO_MUCH", C::telegramRefused, C::telegramRefused, C::telegramRefused},
        {404, "M_NOT_FOUND", nullptr, C::telegramNoAccount, C::telegramNoAccount, C::telegramNoAccount},
        {403, "VANTOR.NO_RIGHT", nullptr, C::telegramNoRight, C::telegramNoRight, C::telegramNoRight},
        {403, nullptr, nullptr, C::notAllowed, C::notAllowed, C::notAllowed},
        {401, nullptr, nullptr, C::signInRejected, C::signInRejected, C::signInRejected},
        {429, "M_LIMIT_EXCEEDED", nullptr, C::telegramFlood, C::telegramFlood, C::telegramFlood},
        {502, nullptr, nullptr, C::telegramUnavailable, C::telegramUnavailable, C::telegramUnavailable},
    };
    for (const auto& c : cases) {
        // Null codes are replaced by empty strings, since appending a null pointer to a
        // std::string is undefined.
        SCOPED_TRACE(std::to_string(c.status) + " " + (c.errcode ? c.errcode : "") + " " + (c.tgError ? c.tgError : ""));
        refuse("POST", QStringLiteral("links/check"), c.status, c.errcode, c.tgError);
        // A missing route makes the check return normally with an empty value, so this branch uses
        // run; failureOf is for calls that throw.
        if (!c.check) {
            EXPECT_EQ(run(chats::checkLink(client, QStringLiteral("l"), kLogin)), std::nullopt);
        } else {
            const ChatException e = failureOf(chats::checkLink(client, QStringLiteral("l"), kLogin));
            EXPECT_EQ(e.error(), *c.check);
            // Only the start of the message is compared, up to the status, for example "telegram:
            // HTTP 410"; the text after it is left open.
            EXPECT_TRUE(messageOf(e).startsWith(QStringLiteral("telegram: HTTP %1").arg(c.status)))
                << messageOf(e).toStdString();
        }
        // The refusal is set again because it belongs to one path: the one above answers only
        // links/check.
        refuse("POST", QStringLiteral("links/join"), c.status, c.errcode, c.tgError);
        EXPECT_EQ(failureOf(chats::joinLink(client, QStringLiteral("l"), kLogin)).error(), c.join);
        refuse("POST", QStringLiteral("topics/edit"), c.status, c.errcode, c.tgError);
        EXPECT_EQ(failureOf(chats::editTopic(client, kRoom, kLogin, true, std::nullopt)).error(), c.topic);
    }
}

// A refusal that comes from Telegram itself is thrown as a TelegramRefusal, which keeps Telegram's
// own code beside the kind.
TEST_F(TelegramChatRoutesTest, TelegramsRefusalCarriesItsCode) {
    refuse("POST", QStringLiteral("topics/edit"), 400, "VANTOR.TG_REFUSED", "TOPIC_NOT_MODIFIED");
    // Caught by hand because code() belongs to TelegramRefusal, while failureOf hands back a plain
    // ChatException. Any other exception type passes this catch and fails the test.
    try {
        run(chats::editTopic(client, kRoom, kLogin, std::nullopt, QStringLiteral("Same")));
        // Without this line a call that threw nothing would pass the test, as the only check sits
        // in the catch block.
        ADD_FAILURE() << "no refusal";
    } catch (const TelegramRefusal& refusal) {
        EXPECT_EQ(refusal.code(), QStringLiteral("TOPIC_NOT_MODIFIED"));
    }
}

// Uses its own client, built from the token and user callbacks alone, with no HTTP client and no
// bridge address. It must behave like a bridge without the routes: the check gives nullopt and the
// join throws telegramNoRoute.
TEST(TelegramChatRoutesOffline, AClientWithoutAnAddressHasNoRoutes) {
    TelegramBridgeClient client([] { return std::optional<QString>(QStringLiteral("tok")); },
                                [] { return QStringLiteral("@me:hs.test"); });
    EXPECT_EQ(run(telegram_chats::checkLink(client, QStringLiteral("l"), std::nullopt)), std::nullopt);
    EXPECT_EQ(failureOf(telegram_chats::joinLink(client, QStringLiteral("l"), std::nullopt)).error(),
              ChatError::telegramNoRoute);
}

} // namespace
} // namespace tolm::test::telegram_chat_routes_cases
