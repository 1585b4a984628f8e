// The sticker routes of the Telegram client and the Instagram client's
// media request against the loopback fake: what the fake answers is what
// the clients read, an unknown account is telegramNoAccount, and the
// refusals the fake injects keep their kinds.

#include "data/bridges/instagram_bridge_client.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/bridges/telegram_sticker_routes.h"
#include "matrix_client/http_client.h"
#include "support/failure_of.h"
#include "telegram_client_live.h"
#include "support/fake_bridge.h"
#include "support/homeserver.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// Two accounts of one user are set up at the fake, which lets the tests show how a route picks an
// account by its login id and how the answers of two accounts merge. To check a request, a test
// notes the number of the fake's last request, makes its calls and reads only the entries after
// that number. Refusals are played by injecting a rule for a path just before the call that should
// meet it.
const QString kFirst = QStringLiteral("777000111");
const QString kSecond = QStringLiteral("777000222");

class StickerRoutesLive : public TelegramClientLive {
protected:
    // The order counts: the first login is the one the bridge falls back on when a request names
    // none.
    StickerRoutesLive() : TelegramClientLive(QStringLiteral("st"), {kFirst, kSecond}) {}
};

TEST_F(StickerRoutesLive, EachAccountsSetsMergeIntoTheOfferedList) {
    const qint64 seq = fake->lastRequest();
    const TelegramStickerSets first = run(telegramStickerSets(*client, kFirst));
    const TelegramStickerSets second = run(telegramStickerSets(*client, kSecond));
    // The first entry after the noted number belongs to the call for the first account, although
    // the second call has been made by now. If nothing was sent, at() throws and the test fails
    // here.
    const json sent = fake->requests(seq).at(0);
    EXPECT_EQ(sent["method"], "GET");
    EXPECT_EQ(sent["path"], "/api/telegram/v3/vantor/sticker_sets");
    // The query is compared as a list of pairs, so the order is checked too: the user, then the
    // login.
    EXPECT_EQ(sent["query"], json::parse(R"([["user_id", ")" + user.userId.toStdString() + R"("], ["login_id", ")" +
                                         kFirst.toStdString() + R"("]])"));
    EXPECT_EQ(first.emojiSets(), 1);
    EXPECT_TRUE(second.premium);
    // Choices come out as one list over both accounts. The flag is not combined: the second
    // account has premium, yet the merged value is false.
    const TelegramStickerSets merged = TelegramStickerSets::merged({first, second});
    std::vector<QString> offered;
    for (const auto& set : merged.choices()) offered.push_back(set.name);
    EXPECT_EQ(offered, (std::vector<QString>{QStringLiteral("UtyaDuck"), QStringLiteral("SpaceDogs"),
                                             QStringLiteral("MrCat"), QStringLiteral("HotCherry"),
                                             QStringLiteral("PixelCats")}));
    EXPECT_FALSE(merged.premium) << "the first account's flag";

    const TelegramStickerSets byDefault = run(telegramStickerSets(*client, std::nullopt));
    EXPECT_EQ(byDefault, first) << "no account named: the first login";
    // Emoji groups belong to no account, so the call takes no login.
    EXPECT_EQ(run(telegramEmojiGroups(*client)).size(), 2u);
}

TEST_F(StickerRoutesLive, RefusalsOfTheStickerRoutes) {
    // No rule is injected here; the fake itself refuses a login it was not given.
    EXPECT_EQ(failureOf(telegramStickerSets(*client, QStringLiteral("999"))).error(), ChatError::telegramNoAccount)
        << "an account the bridge does not know";
    // The last two rules set no error status: the answer arrives but cannot be read, once as an
    // array and once as plain text, and both end as unknown. A 404 here means a missing account
    // even with M_UNRECOGNIZED.
    const struct {
        json rule;
        ChatError kind;
    } cases[] = {
        {{{"status", 404}, {"errcode", "M_UNRECOGNIZED"}}, ChatError::telegramNoAccount},
        {{{"status", 500}}, ChatError::telegramUnavailable},
        {{{"status", 429}, {"errcode", "M_LIMIT_EXCEEDED"}, {"retry_after_ms", 2000}}, ChatError::telegramFlood},
        {{{"body", json::array({1, 2})}}, ChatError::unknown},
        {{{"raw", "not json"}, {"content_type", "text/plain"}}, ChatError::unknown},
    };
    for (const auto& c : cases) {
        // The table is const, so the path goes into a copy. Each rule has to be spent by its one
        // call, or it would still answer in the next round.
        json rule = c.rule;
        rule["path"] = "/api/telegram/v3/vantor/sticker_sets";
        fake->inject(rule);
        EXPECT_EQ(failureOf(telegramStickerSets(*client, kFirst)).error(), c.kind) << c.rule.dump();
    }
    // Here a missing route is no error: the caller gets an empty list, where the sticker sets
    // above would throw.
    fake->inject({{"path", "/api/telegram/v3/vantor/emoji_groups"}, {"status", 501}});
    EXPECT_TRUE(run(telegramEmojiGroups(*client)).empty()) << "a bridge without the route";
}

TEST_F(StickerRoutesLive, TheInstagramBridgeTakesAMediaRequest) {
    // Both lambdas own copies of what they return, so the client does not depend on the fixture's
    // user.
    InstagramBridgeClient instagram([t = user.login.accessToken] { return std::optional<QString>(t); },
                                    [u = user.userId] { return u; }, std::make_shared<mx::QtHttpClient>(),
                                    fake->bridgeBase(QStringLiteral("instagram")), 20s);
    // This must run before the login is set below, since it is the missing login that makes the
    // same request fail.
    EXPECT_EQ(failureOf(instagram.resolveMedia(QStringLiteral("!ig:localhost"), QStringLiteral("$reel"))).error(),
              ChatError::unknown)
        << "no Instagram login: the bridge knows no such message";
    fake->setLogins(QStringLiteral("instagram"), user.userId, json::array({{{"id", "1234567"}}}), true);
    const qint64 seq = fake->lastRequest();
    // The call returns nothing to compare. Finishing without an exception is the result, and the
    // log below shows that the bridge accepted the request with 202.
    run(instagram.resolveMedia(QStringLiteral("!ig:localhost"), QStringLiteral("$reel")));
    const json sent = fake->requests(seq).at(0);
    EXPECT_EQ(sent["path"], "/api/instagram/v3/vantor/resolve_media");
    EXPECT_EQ(sent["body"], json({{"room_id", "!ig:localhost"}, {"event_id", "$reel"}}));
    EXPECT_EQ(sent["status"], 202);
}

} // namespace
} // namespace tolm::test
