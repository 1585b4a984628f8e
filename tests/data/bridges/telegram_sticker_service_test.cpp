// The Telegram sticker sets through the chat service: the bridge is asked
// as the signed-in user for the named account, and its refusals reach the
// screen as ChatExceptions of their kinds.

#include "service_fixture.h"

#include "support/failure_of.h"

#include <QUrlQuery>

namespace tolm::test {
namespace sticker_service {

using nlohmann::json;

// Asks for the sticker sets through a logged-in chat service over scripted HTTP answers, then
// checks both ends of the call: the query and token that went out, and the sets or error kind that
// came back. The fixture starts the service and signs in before a test body runs, so a test has
// only to script the answer, make the call and read the recorded requests.
const QString kSets = QStringLiteral("/api/telegram/v3/vantor/sticker_sets");

class TelegramStickerServiceTest : public ServiceFixture {
protected:
    void SetUp() override {
        chatHost = QUrl(QStringLiteral("https://chat.test"));
        start();
        login();
    }
};

TEST_F(TelegramStickerServiceTest, TheSetsOfTheNamedAccountComeFromTheBridge) {
    http->onJson("GET", kSets, {{"installed", {{{"name", "cats"}, {"count", 2}}}}, {"recent", {"dogs"}}});
    auto& logins = service->networkLogins();
    const TelegramStickerSets sets = wait(logins.telegramStickerSets(QStringLiteral("42")));
    ASSERT_EQ(sets.installed.size(), 1u);
    EXPECT_EQ(sets.recent, std::vector<QString>{QStringLiteral("dogs")});
    // With no login given, login_id is left out of the query instead of being sent empty.
    wait(logins.telegramStickerSets(std::nullopt));
    const auto asked = http->requestsTo("GET", kSets);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(QUrlQuery(asked[0].url).queryItemValue(QStringLiteral("login_id")), QStringLiteral("42"));
    EXPECT_FALSE(QUrlQuery(asked[1].url).hasQueryItem(QStringLiteral("login_id"))) << "the default account";
    EXPECT_TRUE(asked[0].header("Authorization").startsWith("Bearer "));
}

TEST_F(TelegramStickerServiceTest, RefusalsKeepTheirKinds) {
    struct Case {
        int status;
        json body;
        ChatError kind;
    };
    // A good status is not enough: an array at 200 is refused as unknown, because the sets are
    // read from an object.
    const std::vector<Case> cases = {
        {404, json::object(), ChatError::telegramNoAccount},
        {500, json::object(), ChatError::telegramUnavailable},
        {200, json::array(), ChatError::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        http->onceJson("GET", kSets, c.body, c.status);
        EXPECT_EQ(failureOf(service->networkLogins().telegramStickerSets(QStringLiteral("42"))).error(), c.kind);
    }
}

} // namespace sticker_service
} // namespace tolm::test
