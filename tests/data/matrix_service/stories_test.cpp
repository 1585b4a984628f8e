// The chat service's story group against a scripted bridge: requests go
// under the account given, a story is shared only into a Telegram chat (as
// its own login unless told another), and numbers that name no story ask
// nothing.

#include "service_fixture.h"

#include "support/failure_of.h"

#include <QFile>
#include <QUrlQuery>

#include <algorithm>

namespace tolm::test {
namespace stories_cases {

using nlohmann::json;

const QString kPortal = QStringLiteral("!tg:hs.test");
const QString kPlain = QStringLiteral("!plain:hs.test");
// Ends in a slash, as the tests append either a single route, such as "strip", or the wildcard.
const QString kStories = QStringLiteral("/api/telegram/v3/vantor/stories/");

class StoriesTest : public ServiceFixture {
protected:
    void SetUp() override {
        chatHost = QUrl(QStringLiteral("https://chat.test"));
        start();
        login();
        applyRooms(rooms({joinedRoom(kPortal, telegramPortalState()), joinedRoom(kPlain, json::array({memberEvent(kMe)}))}));
        // Answers any story POST with an empty object. A test that needs more registers its own
        // route afterwards, and the answers for "send" below do take precedence over this one.
        http->onJson("POST", kStories + QStringLiteral("*"), json::object());
    }
    TelegramStoryOps& stories() { return service->telegramStories(); }
    // Counts both methods under the story routes, so zero means the bridge was asked nothing.
    // Media uploads go to other paths and are not counted.
    std::size_t calls() {
        return http->requestsTo("POST", kStories + QStringLiteral("*")).size() +
               http->requestsTo("GET", kStories + QStringLiteral("*")).size();
    }
    // Requests name the account in the query, not in the body, so every check of who is asking
    // goes through here.
    static QString loginOf(const mx::HttpRequest& r) {
        return QUrlQuery(r.url).queryItemValue(QStringLiteral("login_id"));
    }
};

TEST_F(StoriesTest, TheStripComesFromTheBridgeUnderTheAccount) {
    ASSERT_TRUE(service->offers(ChatGroup::telegramStories));
    // SetUp only answers POST, so this GET needs an answer of its own. The strip's content is not
    // checked here, just the account it was asked under.
    http->onJson("GET", kStories + QStringLiteral("strip"),
                 {{"peers", json::array({{{"peer", 5}, {"name", "Ann"}, {"stories", json::array()}}})}});
    run(stories().telegramStoryStrip(QStringLiteral("42")));
    const auto asked = http->requestsTo("GET", kStories + QStringLiteral("strip"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(loginOf(asked.front()), QStringLiteral("42"));
}

TEST_F(StoriesTest, AStoryIsSharedOnlyIntoATelegramChatAsItsOwnLogin) {
    // The plain room is refused with its own error and no request, so the bridge is never asked
    // about a chat it does not carry.
    EXPECT_EQ(failureOf(stories().telegramShareStory(kPlain, 5, 9, std::nullopt, QString())).error(),
              ChatError::telegramNoRoute);
    EXPECT_EQ(calls(), 0u);
    // No login is passed, yet the request carries 42: it is taken from the portal chat itself.
    run(stories().telegramShareStory(kPortal, 5, 9, std::nullopt, QStringLiteral("look")));
    const auto asked = http->requestsTo("POST", kStories + QStringLiteral("share"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(loginOf(asked.front()), QStringLiteral("42"));
    EXPECT_EQ(json::parse(asked.front().body.toStdString()).value("room_id", ""), kPortal.toStdString());
}

// A peer or story number of zero or below is turned away before any request. How depends on the
// call: file and thumbnail fail with an error, the cache and stream lookups answer that there is
// nothing, and ending a stream or preloading does nothing and does not fail.
TEST_F(StoriesTest, NumbersThatNameNoStoryAskNothing) {
    EXPECT_EQ(failureOf(stories().telegramStoryFile(0, 9, std::nullopt)).error(), ChatError::unknown);
    EXPECT_EQ(failureOf(stories().telegramStoryThumb(5, -1, std::nullopt)).error(), ChatError::unknown);
    EXPECT_FALSE(stories().telegramStoryCached(0, 0));
    EXPECT_EQ(stories().telegramStoryStream(5, 0, std::nullopt), std::nullopt);
    stories().telegramStoryStreamDone(0, 0);
    run(stories().telegramPreloadStory(0, 1, std::nullopt));
    EXPECT_EQ(calls(), 0u);
}

// A story goes up as a file to the media store, then its send; a send
// refused for flooding is sent again after the wait the bridge named, on
// the service's clock, and the audience goes as chosen.
TEST_F(StoriesTest, APostedStoryUploadsItsFileAndSendsAgainAfterAFloodWait) {
    const QString file = dir.file(QStringLiteral("frame.jpg"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(2048, 'x'));
    }
    http->onJson("GET", QStringLiteral("/_matrix/client/v1/media/config"), {{"m.upload.size", 1000000}});
    http->onJson("POST", QStringLiteral("/_matrix/media/v3/upload"), {{"content_uri", "mxc://hs.test/frame"}});
    // The first send gets this refusal with its wait of 5000 ms; every later one gets the lasting
    // answer below with id 77.
    http->onceJson("POST", kStories + QStringLiteral("send"),
                   {{"errcode", "M_LIMIT_EXCEEDED"}, {"retry_after_ms", 5000}}, 429);
    http->onJson("POST", kStories + QStringLiteral("send"), {{"id", 77}});

    StoryDraft draft;
    draft.path = file;
    draft.name = QStringLiteral("story.jpg");
    draft.width = 1080;
    draft.height = 1920;
    draft.caption = QStringLiteral("  hello  ");
    draft.privacy = StoryPrivacy{StoryPrivacyKind::selected, {5, 6}};
    std::vector<double> progress;
    std::optional<std::int64_t> posted;
    std::optional<ChatError> failed;
    // Started by hand and not through run(), because the clock has to move while the post is still
    // waiting. The lambda captures nothing and takes all it needs as parameters: the closure is
    // gone after this statement, while parameters live in the coroutine. The pointers lead to
    // locals that last until the test ends.
    auto posting = [](TelegramStoryOps& ops, StoryDraft d, std::vector<double>* p, std::optional<std::int64_t>* out,
                      std::optional<ChatError>* error) -> QCoro::Task<void> {
        try {
            auto call = ops.telegramPostStory(std::move(d), QStringLiteral("42"), [p](double x) { p->push_back(x); });
            *out = co_await std::move(call);
        } catch (const ChatException& e) {
            *error = e.error();
        }
    }(stories(), draft, &progress, &posted, &failed);

    // The post has to reach its wait before the clock moves. Then 4900 ms is still short of 5000,
    // so there is one send and no id; another 200 ms makes 5100 and the second send goes out.
    ASSERT_TRUE(settle());
    clock->advance(std::chrono::milliseconds(4900));
    ASSERT_TRUE(settle());
    EXPECT_EQ(http->requestsTo("POST", kStories + QStringLiteral("send")).size(), 1u);
    EXPECT_FALSE(posted);
    clock->advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(settle());

    EXPECT_EQ(failed, std::nullopt);
    EXPECT_EQ(posted, std::optional<std::int64_t>(77));
    const auto sends = http->requestsTo("POST", kStories + QStringLiteral("send"));
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(loginOf(sends.back()), QStringLiteral("42"));
    const json body = json::parse(sends.back().body.toStdString());
    // The second send names the media uploaded before the first; the upload count below stays at
    // one, so a flood wait does not cost another upload.
    EXPECT_EQ(body["media"], "mxc://hs.test/frame");
    EXPECT_EQ(body["kind"], "photo");
    // The draft's "  hello  " arrives without its surrounding spaces.
    EXPECT_EQ(body["caption"], "hello");
    EXPECT_EQ(body["privacy"], json({{"kind", "selected"}, {"users", json::array({5, 6})}}));
    EXPECT_EQ(body["w"], 1080);
    EXPECT_FALSE(body.contains("duration"));
    EXPECT_EQ(http->requestsTo("POST", QStringLiteral("/_matrix/media/v3/upload")).size(), 1u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0.0);
    EXPECT_EQ(progress.back(), 1.0);
    // Progress runs from exactly 0.0 through 0.9 to 1.0. Being sorted, it does not fall back when
    // the send is repeated, though the same value may come twice.
    EXPECT_NE(std::find(progress.begin(), progress.end(), 0.9), progress.end());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(StoriesTest, APostRefusedAtTheLimitCarriesItsWaitAndAMissingFileSendsNothing) {
    const QString file = dir.file(QStringLiteral("clip.mp4"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(64, 'v'));
    }
    http->onJson("GET", QStringLiteral("/_matrix/client/v1/media/config"), {{"m.upload.size", 1000000}});
    http->onJson("POST", QStringLiteral("/_matrix/media/v3/upload"), {{"content_uri", "mxc://hs.test/clip"}});
    // The bridge names the end of the limit in whole seconds, while retryAfter() is a duration in
    // milliseconds: 3600 s becomes about 3600000. Cutting the current time to seconds loses up to
    // 999 ms, which the tolerance of 1000 below allows for.
    const qint64 until = clock->now().toSecsSinceEpoch() + 3600;
    http->onJson("POST", kStories + QStringLiteral("send"), {{"errcode", "VANTOR.STORIES_LIMIT"}, {"until", until}}, 403);
    StoryDraft video;
    video.path = file;
    video.name = QStringLiteral("clip.mp4");
    video.isVideo = true;
    // The draft lists user 9, but the request carries an empty list: users are sent along for the
    // "selected" audience above, not for close friends.
    video.privacy = StoryPrivacy{StoryPrivacyKind::closeFriends, {9}};
    const ChatException limit = failureOf(stories().telegramPostStory(video, std::nullopt, {}));
    EXPECT_EQ(limit.error(), ChatError::storiesLimit);
    ASSERT_TRUE(limit.retryAfter());
    EXPECT_NEAR(double(limit.retryAfter()->count()), 3600000.0, 1000.0);
    const auto sends = http->requestsTo("POST", kStories + QStringLiteral("send"));
    ASSERT_EQ(sends.size(), 1u);  // a limit is not tried again
    const json body = json::parse(sends.front().body.toStdString());
    EXPECT_EQ(body["privacy"], json({{"kind", "close_friends"}, {"users", json::array()}}));
    // The draft sets no width, so the key is left out instead of being sent as zero.
    EXPECT_FALSE(body.contains("w"));

    // Differs from the draft above only in its path, which names no file. The error is unknown and
    // not the limit the bridge would still answer with, and the send count stays at the one from
    // before.
    StoryDraft gone = video;
    gone.path = dir.file(QStringLiteral("nothing.mp4"));
    EXPECT_EQ(failureOf(stories().telegramPostStory(gone, std::nullopt, {})).error(), ChatError::unknown);
    EXPECT_EQ(http->requestsTo("POST", kStories + QStringLiteral("send")).size(), 1u);
}

} // namespace stories_cases
} // namespace tolm::test
