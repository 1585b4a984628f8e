// The Telegram bridge's sticker routes against a scripted bridge: the path,
// the account and the user sent, the answers read, every refusal's kind (a
// 404 of the sticker sets is an unknown account, never an expired login; a
// bridge without emoji groups has none), and the Instagram bridge's
// request for a message's media.

#include "fake_http_client.h"

#include "data/bridges/instagram_bridge_client.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/bridges/telegram_sticker_routes.h"
#include "support/failure_of.h"
#include "support/run_task.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using nlohmann::json;

// The tests put real bridge clients on a fake HTTP client, script a standing reply for one path,
// and check the request sent and how the reply was read. The base address has a path of its own,
// so the recorded paths start with it. The two Telegram routes treat a missing route differently:
// the sticker sets throw telegramNoAccount, while the emoji groups give an empty list. The
// Instagram part does the same for a call that returns nothing, where success is just the absence
// of an exception.
const QUrl kBase(QStringLiteral("https://chat.test/api/telegram/v3"));
const QString kSets = QStringLiteral("/api/telegram/v3/vantor/sticker_sets");
const QString kGroups = QStringLiteral("/api/telegram/v3/vantor/emoji_groups");

// The order of the members matters: http is declared first because the initializer of client uses
// it, and members are initialized in the order they are declared.
struct Rig {
    std::shared_ptr<mx::test::FakeHttpClient> http = std::make_shared<mx::test::FakeHttpClient>();
    TelegramBridgeClient client{[] { return std::optional<QString>(QStringLiteral("tok")); },
                                [] { return QStringLiteral("@me:hs.test"); }, http, kBase};
};

// For replies the JSON helper cannot make: an HTML page, broken JSON or an empty body.
mx::HttpResponse raw(int status, QByteArray body) {
    mx::HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

TEST(TelegramStickerRoutesTest, AsksForTheNamedAccountsSetsAndReadsThem) {
    Rig rig;
    rig.http->onJson("GET", kSets,
                     {{"installed", {{{"name", "cats"}, {"title", "Cats"}, {"count", 3}}}}, {"favorites", {"cats"}},
                      {"premium", true}});
    // Runs once with account 42 and once without any, on the same rig. Requests add up, so the
    // checks below look at the last one.
    for (const std::optional<QString>& account : {std::optional<QString>(QStringLiteral("42")),
                                                  std::optional<QString>()}) {
        const TelegramStickerSets sets = run(telegramStickerSets(rig.client, account));
        ASSERT_EQ(sets.installed.size(), 1u);
        EXPECT_EQ(sets.installed[0].title, QStringLiteral("Cats"));
        EXPECT_TRUE(sets.premium);
        const auto asked = rig.http->requestsTo("GET", kSets);
        ASSERT_FALSE(asked.empty());
        const QUrlQuery query(asked.back().url);
        const auto items = query.queryItems();
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.front().first, QStringLiteral("user_id")) << "the user first";
        EXPECT_EQ(query.queryItemValue(QStringLiteral("user_id"), QUrl::FullyDecoded), QStringLiteral("@me:hs.test"));
        // Without an account the key must be missing altogether. Checking its value would not show
        // this, since an absent key and an empty one both read as an empty string.
        EXPECT_EQ(query.hasQueryItem(QStringLiteral("login_id")), account.has_value());
        if (account) {
            EXPECT_EQ(query.queryItemValue(QStringLiteral("login_id")), *account);
        }
        // Header names are compared without regard to case, as HTTP requires. The flag stays false
        // when there is no such header, so a request without a token fails the check after the
        // loop.
        bool bearer = false;
        for (const auto& [name, value] : asked.back().headers)
            if (name.compare("Authorization", Qt::CaseInsensitive) == 0) bearer = value == "Bearer tok";
        EXPECT_TRUE(bearer);
    }
}

// Unlike the poll routes, this one does not look at the errcode of a 404: even M_UNRECOGNIZED
// means an unknown account.
TEST(TelegramStickerRoutesTest, RefusalsAndBadAnswersOfTheStickerSets) {
    struct Case {
        const char* what;
        mx::HttpResponse answer;
        ChatError kind;
        const char* message;  // empty: not checked
    };
    // In this table only 410 is an expired login. The HTML page with 502 shows that the status is
    // judged before the body is read as JSON. With 200 the body decides, and anything that is not
    // a JSON object is unknown. The first message ends in a space because there is no errcode to
    // follow the status.
    const std::vector<Case> cases = {
        {"404 without an errcode: the account is unknown", mx::test::FakeHttpClient::json(json::object(), 404),
         ChatError::telegramNoAccount, "telegram: HTTP 404 "},
        {"404 M_NOT_FOUND", mx::test::FakeHttpClient::json({{"errcode", "M_NOT_FOUND"}}, 404),
         ChatError::telegramNoAccount, ""},
        {"404 M_UNRECOGNIZED too", mx::test::FakeHttpClient::json({{"errcode", "M_UNRECOGNIZED"}}, 404),
         ChatError::telegramNoAccount, ""},
        {"410 is an expired login", mx::test::FakeHttpClient::json(json::object(), 410),
         ChatError::telegramLoginExpired, ""},
        {"401", mx::test::FakeHttpClient::json({{"errcode", "M_UNKNOWN_TOKEN"}}, 401), ChatError::signInRejected, ""},
        {"403", mx::test::FakeHttpClient::json({{"errcode", "M_FORBIDDEN"}}, 403), ChatError::telegramNotAllowed, ""},
        {"429", mx::test::FakeHttpClient::json({{"errcode", "M_LIMIT_EXCEEDED"}}, 429), ChatError::telegramFlood, ""},
        {"500", mx::test::FakeHttpClient::json(json::object(), 500), ChatError::telegramUnavailable, ""},
        {"502 with a page of HTML", raw(502, "<html>bad gateway</html>"), ChatError::telegramUnavailable, ""},
        {"an array", mx::test::FakeHttpClient::json(json::array({1}), 200), ChatError::unknown,
         "telegram: not an object"},
        {"a string", mx::test::FakeHttpClient::json("sets", 200), ChatError::unknown, "telegram: not an object"},
        {"not JSON", raw(200, "{installed"), ChatError::unknown, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        // The reply is copied into the handler, so it can be given for every request and does not
        // depend on the table row.
        rig.http->on("GET", kSets, [answer = c.answer](const mx::HttpRequest&) { return answer; });
        const ChatException e = failureOf(telegramStickerSets(rig.client, QStringLiteral("42")));
        EXPECT_EQ(e.error(), c.kind);
        // Tests the first character, which is the terminator when the text is empty. The pointer
        // itself must therefore never be null in the table.
        if (*c.message) {
            EXPECT_EQ(e.message().value_or(QString()), QString::fromUtf8(c.message));
        }
    }
}

TEST(TelegramStickerRoutesTest, AClientWithoutABridgeIsUnavailable) {
    // Built without an HTTP client and a base address. The same state gives a failure for the
    // sticker sets but an empty list for the emoji groups.
    TelegramBridgeClient none([] { return std::optional<QString>(QStringLiteral("tok")); },
                              [] { return QStringLiteral("@me:hs.test"); });
    EXPECT_EQ(failureOf(telegramStickerSets(none, std::nullopt)).error(), ChatError::telegramUnavailable);
    EXPECT_TRUE(run(telegramEmojiGroups(none)).empty()) << "no route, no groups";
}

TEST(TelegramStickerRoutesTest, EmojiGroupsAskForNoAccountAndAMissingRouteGivesNone) {
    Rig rig;
    // A standing reply, so a needless second request would still be answered; the count below is
    // what catches it.
    rig.http->onJson("GET", kGroups, {{"groups", {{{"icon_id", "5"}, {"kind", "normal"}, {"emoticons", {"😀"}}}}}});
    const auto groups = run(telegramEmojiGroups(rig.client));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].iconId, QStringLiteral("5"));
    const auto asked = rig.http->requestsTo("GET", kGroups);
    ASSERT_EQ(asked.size(), 1u);
    // The function takes no account, so the request may name only the user.
    EXPECT_FALSE(QUrlQuery(asked[0].url).hasQueryItem(QStringLiteral("login_id")));

    struct Case {
        int status;
        json body;
        // Separates the refusals that may be hidden behind an empty list from those the caller has
        // to see.
        std::optional<ChatError> kind;  // none: an empty list
    };
    // 404 with or without an errcode, 405 and 501 all read as a missing route and give no groups.
    // A 200 with the wrong shape, an array or a number under groups, gives none as well, whereas
    // the sticker sets throw when they get an array. 403, 500 and 410 still throw.
    const std::vector<Case> cases = {
        {404, json::object(), std::nullopt},
        {404, {{"errcode", "M_NOT_FOUND"}}, std::nullopt},
        {405, json::object(), std::nullopt},
        {501, json::object(), std::nullopt},
        {200, json::array(), std::nullopt},
        {200, {{"groups", 3}}, std::nullopt},
        {403, json::object(), ChatError::telegramNotAllowed},
        {500, json::object(), ChatError::telegramUnavailable},
        {410, json::object(), ChatError::telegramLoginExpired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // A new rig for each row keeps the standing reply of one row from answering the next.
        Rig other;
        other.http->onJson("GET", kGroups, c.body, c.status);
        if (c.kind) {
            EXPECT_EQ(failureOf(telegramEmojiGroups(other.client)).error(), *c.kind);
        } else {
            EXPECT_TRUE(run(telegramEmojiGroups(other.client)).empty());
        }
    }
}

// ---- Instagram: the media of a message the bridge brought over without it

const QUrl kInstagram(QStringLiteral("https://chat.test/api/instagram/v3"));
const QString kResolve = QStringLiteral("/api/instagram/v3/vantor/resolve_media");

// Takes the shared pointer by value and moves it into the client. Callers pass their own copy, so
// they can still read the recorded requests afterwards.
InstagramBridgeClient instagram(std::shared_ptr<mx::test::FakeHttpClient> http) {
    return InstagramBridgeClient([] { return std::optional<QString>(QStringLiteral("tok")); },
                                 [] { return QStringLiteral("@me:hs.test"); }, std::move(http), kInstagram);
}

TEST(InstagramResolveMediaTest, PostsTheRoomAndTheEventAndEndsWhenTheBridgeTookIt) {
    // Any of these three statuses counts as accepted. The body is empty each time, so the client
    // must not try to read JSON from it.
    for (const int status : {200, 202, 204}) {
        SCOPED_TRACE(status);
        auto http = std::make_shared<mx::test::FakeHttpClient>();
        http->on("POST", kResolve, [status](const mx::HttpRequest&) { return raw(status, {}); });
        auto client = instagram(http);
        // There is no value to check: the call passes by ending without an exception.
        run(client.resolveMedia(QStringLiteral("!ig:hs.test"), QStringLiteral("$reel")));
        const auto asked = http->requestsTo("POST", kResolve);
        // One call must send one request and not repeat it after a 202.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(json::parse(asked[0].body.toStdString()),
                  (json{{"room_id", "!ig:hs.test"}, {"event_id", "$reel"}}));
        EXPECT_EQ(QUrlQuery(asked[0].url).queryItems().front().first, QStringLiteral("user_id"));
    }
}

TEST(InstagramResolveMediaTest, RefusalsNeverReadAsAnExpiredLoginUnlessTheyAreOne) {
    struct Case {
        int status;
        json body;
        ChatError kind;
    };
    // Here the errcode of a 404 does matter: with none or with M_UNRECOGNIZED the route is missing
    // and the bridge unavailable, while M_NOT_FOUND is unknown. Only 410 is an expired login. A
    // 429 becomes rateLimited, not the flood kind used for Telegram.
    const std::vector<Case> cases = {
        {404, json::object(), ChatError::instagramUnavailable},
        {404, {{"errcode", "M_UNRECOGNIZED"}}, ChatError::instagramUnavailable},
        {405, json::object(), ChatError::instagramUnavailable},
        {501, json::object(), ChatError::instagramUnavailable},
        {404, {{"errcode", "M_NOT_FOUND"}}, ChatError::unknown},
        {410, json::object(), ChatError::instagramLoginExpired},
        {429, json::object(), ChatError::rateLimited},
        {403, json::object(), ChatError::instagramNotAllowed},
        {500, json::object(), ChatError::instagramUnavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        auto http = std::make_shared<mx::test::FakeHttpClient>();
        http->onJson("POST", kResolve, c.body, c.status);
        auto client = instagram(http);
        // The body is printed on failure because three rows share the status 404 and the trace
        // above shows only the status.
        EXPECT_EQ(failureOf(client.resolveMedia(QStringLiteral("!ig:hs.test"), QStringLiteral("$reel"))).error(),
                  c.kind)
            << c.body.dump();
    }
    // A client without an HTTP client and a base address reports the same kind as a bridge that
    // lacks the route.
    InstagramBridgeClient none([] { return std::optional<QString>(QStringLiteral("tok")); },
                               [] { return QStringLiteral("@me:hs.test"); });
    EXPECT_EQ(failureOf(none.resolveMedia(QStringLiteral("!ig:hs.test"), QStringLiteral("$r"))).error(),
              ChatError::instagramUnavailable);
}

} // namespace
} // namespace tolm::test
