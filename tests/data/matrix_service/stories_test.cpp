// The chat service's story group against a scripted bridge: requests go
// under the account given, a story is shared only into a Telegram chat (as
// its own login unless told another), and numbers that name no story ask
// nothing.

#include "service_fixture.h"

#include "support/failure_of.h"

#include <QUrlQuery>

namespace tolm::test {
namespace stories_cases {

using nlohmann::json;

const QString kPortal = QStringLiteral("!tg:hs.test");
const QString kPlain = QStringLiteral("!plain:hs.test");
const QString kStories = QStringLiteral("/api/telegram/v3/vantor/stories/");

class StoriesTest : public ServiceFixture {
protected:
    void SetUp() override {
        chatHost = QUrl(QStringLiteral("https://chat.test"));
        start();
        login();
        applyRooms(rooms({joinedRoom(kPortal, telegramPortalState()), joinedRoom(kPlain, json::array({memberEvent(kMe)}))}));
        http->onJson("POST", kStories + QStringLiteral("*"), json::object());
    }
    TelegramStoryOps& stories() { return service->telegramStories(); }
    std::size_t calls() {
        return http->requestsTo("POST", kStories + QStringLiteral("*")).size() +
               http->requestsTo("GET", kStories + QStringLiteral("*")).size();
    }
    static QString loginOf(const mx::HttpRequest& r) {
        return QUrlQuery(r.url).queryItemValue(QStringLiteral("login_id"));
    }
};

TEST_F(StoriesTest, TheStripComesFromTheBridgeUnderTheAccount) {
    ASSERT_TRUE(service->offers(ChatGroup::telegramStories));
    http->onJson("GET", kStories + QStringLiteral("strip"),
                 {{"peers", json::array({{{"peer", 5}, {"name", "Ann"}, {"stories", json::array()}}})}});
    run(stories().telegramStoryStrip(QStringLiteral("42")));
    const auto asked = http->requestsTo("GET", kStories + QStringLiteral("strip"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(loginOf(asked.front()), QStringLiteral("42"));
}

TEST_F(StoriesTest, AStoryIsSharedOnlyIntoATelegramChatAsItsOwnLogin) {
    EXPECT_EQ(failureOf(stories().telegramShareStory(kPlain, 5, 9, std::nullopt, QString())).error(),
              ChatError::telegramNoRoute);
    EXPECT_EQ(calls(), 0u);
    run(stories().telegramShareStory(kPortal, 5, 9, std::nullopt, QStringLiteral("look")));
    const auto asked = http->requestsTo("POST", kStories + QStringLiteral("share"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(loginOf(asked.front()), QStringLiteral("42"));
    EXPECT_EQ(json::parse(asked.front().body.toStdString()).value("room_id", ""), kPortal.toStdString());
}

TEST_F(StoriesTest, NumbersThatNameNoStoryAskNothing) {
    EXPECT_EQ(failureOf(stories().telegramStoryFile(0, 9, std::nullopt)).error(), ChatError::unknown);
    EXPECT_EQ(failureOf(stories().telegramStoryThumb(5, -1, std::nullopt)).error(), ChatError::unknown);
    EXPECT_FALSE(stories().telegramStoryCached(0, 0));
    EXPECT_EQ(stories().telegramStoryStream(5, 0, std::nullopt), std::nullopt);
    stories().telegramStoryStreamDone(0, 0);
    run(stories().telegramPreloadStory(0, 1, std::nullopt));
    EXPECT_EQ(calls(), 0u);
}

} // namespace stories_cases
} // namespace tolm::test
