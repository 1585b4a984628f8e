// The Telegram story routes against the loopback fake bridge: what the fake
// answers is what the routes read, its media comes as bytes (a part of them
// for a range), a busy bridge is asked again, and a gone story or a missing
// route reaches the caller as its kind.

#include "data/bridges/telegram_story_routes.h"
#include "matrix_client/http_client.h"
#include "support/failure_of.h"
#include "telegram_client_live.h"
#include "support/fake_bridge.h"
#include "support/fake_clock.h"
#include "support/homeserver.h"
#include "support/run_task.h"

#include <QFile>

#include <algorithm>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nlohmann::json;

namespace tolm::test::telegram_story_routes_cases {
namespace {

using namespace std::chrono_literals;

// The fake also answers with these digits as a number: the account's own stories and its archive
// name peer 777000111, so the two forms must change together.
const QString kLogin = QStringLiteral("777000111");
const std::int64_t kPeer = 700000001;

class StoryRoutesLive : public TelegramClientLive {
protected:
    // The list names the logins the fake bridge starts with, so the requests below that pass
    // kLogin find an account.
    StoryRoutesLive() : TelegramClientLive(QStringLiteral("st"), {kLogin}) {}
    void SetUp() override {
        TelegramClientLive::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function. Without
        // this check the code would go on and dereference a client that may not have been made.
        if (IsSkipped() || HasFatalFailure()) return;
        // The directory is new for each test, so a picture kept by one test can't answer a request
        // in the next. No clock is given here; the test that needs to steer time builds its own
        // routes.
        routes = std::make_unique<TelegramStoryRoutes>(*client, StoryRouteSetup{folder.path(), [] { return true; }, nullptr});
    }

    // Hides the base method of the same name and puts the story prefix before the route, so "send"
    // is injected at "stories/send". The base call is written out in full because an unqualified
    // one would call this method again.
    void injectAt(const char* route, json rule) const {
        TelegramClientLive::injectAt(std::string("stories/") + route, std::move(rule));
    }

    // Declared before the routes so that it is destroyed after them: the directory is deleted from
    // disk only once nothing can write into it.
    QTemporaryDir folder;
    std::unique_ptr<TelegramStoryRoutes> routes;
};

TEST_F(StoryRoutesLive, TheFakesAnswersAreWhatTheRoutesRead) {
    // Taken before the call, so that requests(seq) holds only what was sent after this point and
    // at(0) is the can_send request.
    const qint64 seq = fake->lastRequest();
    const StoryCanSend can = run(routes->canSend(kLogin));
    EXPECT_EQ(can.remains, 3);
    EXPECT_FALSE(can.limit);
    const json sent = fake->requests(seq).at(0);
    EXPECT_EQ(sent["path"], "/api/telegram/v3/vantor/stories/can_send");
    // The query is compared as a list of pairs, so the order counts: user_id first, login_id
    // second. The raw string is closed and reopened around each value to splice it in.
    EXPECT_EQ(sent["query"], json::parse(R"([["user_id", ")" + user.userId.toStdString() + R"("], ["login_id", ")" +
                                         kLogin.toStdString() + R"("]])"));

    const TelegramStoryPeer peer = run(routes->peerStories(kPeer, kLogin));
    EXPECT_EQ(peer.name, QStringLiteral("Mikhail Orlov"));
    EXPECT_EQ(peer.stories.size(), 2u);
    // Asking for a single story still gives a peer with a list, here with story 12 as its first
    // entry.
    EXPECT_EQ(run(routes->story(kPeer, 12, kLogin)).stories.at(0).id, 12);
    EXPECT_EQ(run(routes->selfStories(kLogin)).peer, 777000111);
    EXPECT_EQ(run(routes->hiddenStories(kLogin)).storyPeers().size(), 1u);
    const TelegramStories strip = run(routes->strip(kLogin));
    ASSERT_EQ(strip.storyPeers().size(), 2u);
    EXPECT_EQ(strip.storyPeers()[1].label(), QStringLiteral("Olga"));
    run(routes->hideStories(kPeer, true, kLogin));

    // Setting the list answers with the two friends sent, while the read after it is expected to
    // give one. The read is therefore no check that the fake stored the new list.
    const auto friends = run(routes->setCloseFriends({700000002, 700000003}, kLogin));
    EXPECT_EQ(friends.size(), 2u);
    EXPECT_EQ(run(routes->closeFriends(kLogin)).size(), 1u);
    // Of the two ids sent only 5 comes back: the result lists the stories that were deleted, not
    // the ones asked for, and -1 is not among them.
    EXPECT_EQ(run(routes->deleteStories({5, -1}, kLogin)), (std::vector<std::int64_t>{5}));
    EXPECT_EQ(run(routes->togglePinned({5}, true, kLogin)), (std::vector<std::int64_t>{5}));
    run(routes->editPrivacy(5, StoryPrivacy{StoryPrivacyKind::contacts, {700000002}}, kLogin));

    // An empty offset asks for the first page. Its nextOffset is handed back unchanged to get the
    // second, and followedBy joins the two: both viewers are kept in order, and the missing
    // nextOffset of the last page marks the end.
    const StoryViewsPage first = run(routes->views(5, kLogin, QString()));
    // Fatal on purpose, because the offset is dereferenced in the next call.
    ASSERT_TRUE(first.nextOffset);
    const StoryViewsPage next = run(routes->views(5, kLogin, *first.nextOffset));
    const StoryViewsPage joined = first.followedBy(next);
    EXPECT_EQ(joined.views.size(), 2u);
    EXPECT_FALSE(joined.nextOffset);
    EXPECT_TRUE(joined.views.back().blocked);

    const TelegramPinnedStories pinned = run(routes->pinned(kPeer, kLogin, 0));
    EXPECT_EQ(pinned.count, 2);
    // The front of ordered() is checked rather than that of the raw list, since the order in which
    // pinned stories are shown is worked out there.
    EXPECT_EQ(pinned.ordered().front().id, 12);
    EXPECT_EQ(run(routes->archive(kLogin, 0)).peer.peer, 777000111);

    // Both answers are optional booleans, so the comparison tells a plain false from no answer at
    // all.
    EXPECT_EQ(run(routes->setMuted(kPeer, true, kLogin)), std::optional<bool>(true));
    EXPECT_EQ(run(routes->mutedAll(std::nullopt)), std::optional<bool>(false));

    run(routes->react(kPeer, 11, QStringLiteral("🔥"), kLogin));
    run(routes->read(kPeer, 12, kLogin));
    run(routes->reply(kPeer, 11, QStringLiteral("Nice"), kLogin));

    // A report is a dialogue in up to three calls. With neither option nor comment the answer is a
    // choice of two options; with the option "spam" it asks for a comment; with both it is done.
    // The comment is the argument before the option, and both are strings, so swapping them would
    // still compile.
    const auto choose = run(routes->report(kPeer, 11, kLogin, std::nullopt, std::nullopt));
    ASSERT_TRUE(choose);
    EXPECT_EQ(choose->kind, StoryReport::Kind::choose);
    EXPECT_EQ(choose->options.size(), 2u);
    const auto comment = run(routes->report(kPeer, 11, kLogin, std::nullopt, QStringLiteral("spam")));
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->kind, StoryReport::Kind::comment);
    const auto done = run(routes->report(kPeer, 11, kLogin, QStringLiteral("why"), QStringLiteral("spam")));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->kind, StoryReport::Kind::done);
}

TEST_F(StoryRoutesLive, MediaComesAsBytesAndIsKeptOnDisk) {
    const StoryKey key = *StoryKey::of(kPeer, 11);
    const QByteArray still = run(routes->storyThumb(key, kLogin));
    // The escape ends after 89 because P is not a hexadecimal digit, so this is the byte 0x89
    // followed by the letters PNG.
    EXPECT_TRUE(still.startsWith("\x89PNG"));
    const QString path = run(routes->storyFile(key, kLogin));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    EXPECT_TRUE(whole.startsWith("\x89PNG"));
    // Both files start as a PNG does, so the greater size is what shows that the full picture was
    // fetched and not the thumbnail again.
    EXPECT_GT(whole.size(), still.size());

    // Asked again: from the files, nothing more of the bridge.
    const qint64 seq = fake->lastRequest();
    EXPECT_EQ(run(routes->storyThumb(key, kLogin)), still);
    // storyFile above gave a path and this gives bytes, but both rest on the same kept file, so
    // the picture needs no second download.
    EXPECT_EQ(run(routes->storyPhoto(key, kLogin)), whole);
    EXPECT_TRUE(fake->requests(seq).empty());

    // A range of the stream's address, as a player asks for it.
    const auto stream = routes->storyStream(*StoryKey::of(kPeer, 12), kLogin);
    ASSERT_TRUE(stream);
    // The request goes out directly and not through the routes, so it has to carry the stream's
    // own headers; the copy lets the test add a range to them.
    auto headers = stream->headers;
    // Both ends of a byte range are included, so 0-7 is eight bytes and has to equal left(8).
    headers.push_back({"Range", "bytes=0-7"});
    const RawReply part = plainRequest(stream->url, "GET", std::nullopt, headers);
    EXPECT_EQ(part.status, 206);
    // The stream is story 12's while whole is story 11's. The comparison holds because the first
    // eight bytes of a PNG are its fixed signature; a longer range would need the same story on
    // both sides.
    EXPECT_EQ(part.body, whole.left(8));
    routes->streamDone(*StoryKey::of(kPeer, 12));

    // A gone story: its kind, and no file left behind.
    injectAt("700000001/13/thumb", {{"status", 404}, {"errcode", "VANTOR.STORY_NOT_FOUND"}});
    EXPECT_EQ(failureOf(routes->storyThumb(*StoryKey::of(kPeer, 13), kLogin)).error(), ChatError::storyGone);
    // Asks for the path without fetching, to see that the refused answer was not written where a
    // later call would take it for a picture.
    EXPECT_FALSE(QFile::exists(routes->thumbPath(*StoryKey::of(kPeer, 13))));
}

// A story posted through the fake: its first send refused for flooding is
// sent again once the named wait has passed on the routes' clock, and the
// account's own stories then list it with the audience sent.
TEST_F(StoryRoutesLive, APostedStoryIsSentAgainAfterItsWaitAndListedAmongTheOwnStories) {
    // Shared between the test and the routes, so that advancing it here moves the time on which
    // the routes wait.
    auto clock = std::make_shared<FakeClock>();
    // A second set of routes over the fixture's client and directory, differing only in the clock.
    TelegramStoryRoutes timed(*client, StoryRouteSetup{folder.path(), [] { return true; }, clock});
    injectAt("send", {{"status", 429}, {"errcode", "M_LIMIT_EXCEEDED"}, {"retry_after_ms", 60000}, {"times", 1}});
    // Each row pairs the audience given with the JSON expected on the wire. User ids go out only
    // where the kind uses them: closeFriends with {5} is sent with an empty list, selected with
    // its two ids as they are.
    const struct {
        StoryPrivacy privacy;
        json sent;
    } audiences[] = {
        {{StoryPrivacyKind::closeFriends, {5}}, {{"kind", "close_friends"}, {"users", json::array()}}},
        {{StoryPrivacyKind::selected, {700000001, 700000002}},
         {{"kind", "selected"}, {"users", json::array({700000001, 700000002})}}},
    };
    std::vector<std::int64_t> posted;
    for (const auto& a : audiences) {
        StoryDraft draft;
        // No picture is ever written at this path; the upload below ignores it and answers with a
        // fixed address.
        draft.path = folder.filePath(QStringLiteral("frame.jpg"));
        draft.name = QStringLiteral("story.jpg");
        draft.width = 1080;
        draft.height = 1920;
        draft.caption = QStringLiteral("From the harbour");
        draft.privacy = a.privacy;
        const qint64 seq = fake->lastRequest();
        std::vector<double> progress;
        std::optional<std::int64_t> id;
        // The lambda captures nothing and takes what it needs as parameters. Parameters live in
        // the coroutine's frame, while captures would live in the lambda object, which is gone
        // once this statement ends although the coroutine is still suspended. The pointers lead to
        // locals of this loop turn, so the turn has to wait for the id.
        auto posting = [](TelegramStoryRoutes& r, StoryDraft d, std::vector<double>* p,
                          std::optional<std::int64_t>* out) -> QCoro::Task<void> {
            StoryFileUpload upload = [](QString, QString, std::function<void(double)> progressed) -> QCoro::Task<QString> {
                progressed(1.0);
                co_return QStringLiteral("mxc://localhost/posted");
            };
            auto call = r.postStory(std::move(d), kLogin, upload, [p](double x) { p->push_back(x); });
            *out = co_await std::move(call);
        }(timed, draft, &progress, &id);
        // Nothing more is sent until the fake minute has passed.
        ASSERT_TRUE(spinUntil([&] { return id.has_value() || fake->requests(seq).size() >= 1; }, 20000));
        // Only the first turn meets the injected refusal. For 300 ms of real time the posting must
        // stay unfinished, which shows that it waits on the fake clock; then advancing by 60 s
        // covers the 60000 ms named. Advancing before the refusal had arrived would leave the wait
        // still to run.
        if (posted.empty()) {
            EXPECT_FALSE(spinUntil([&] { return id.has_value(); }, 300));
            clock->advance(60s);
        }
        ASSERT_TRUE(spinUntil([&] { return id.has_value(); }, 20000));
        posted.push_back(*id);
        const json sends = fake->requests(seq);
        // The id was added just above, so size 1 means the first turn: the refused send and the
        // repeated one make two requests. The second turn needs one.
        ASSERT_EQ(sends.size(), posted.size() == 1 ? 2u : 1u);
        // The last request is the accepted one, so in the first turn this also shows that the
        // repeat carries the full body.
        EXPECT_EQ(sends.back()["body"]["privacy"], a.sent);
        EXPECT_EQ(sends.back()["body"]["media"], "mxc://localhost/posted");
        EXPECT_EQ(progress.back(), 1.0);
    }
    const TelegramStoryPeer self = run(timed.selfStories(kLogin));
    std::vector<std::int64_t> listed;
    for (const auto& story : self.stories) listed.push_back(story.id);
    for (const auto id : posted) EXPECT_NE(std::find(listed.begin(), listed.end(), id), listed.end()) << id;
    // Looks for the last post, the one sent to selected users, because its ids have to survive the
    // way to the bridge and back.
    const auto last = std::find_if(self.stories.begin(), self.stories.end(),
                                   [&](const TelegramStory& s) { return s.id == posted.back(); });
    // Has to be fatal, since an iterator at the end must not be dereferenced below.
    ASSERT_NE(last, self.stories.end());
    EXPECT_EQ(last->caption, QStringLiteral("From the harbour"));
    EXPECT_EQ(last->privacy, (StoryPrivacy{StoryPrivacyKind::selected, {700000001, 700000002}}));
}

TEST_F(StoryRoutesLive, ABusyBridgeIsAskedAgainAndRefusalsKeepTheirKinds) {
    // Two floods with a short wait, then the story is posted.
    injectAt("send", {{"status", 429}, {"errcode", "M_LIMIT_EXCEEDED"}, {"retry_after_ms", 50}, {"times", 2}});
    StoryDraft draft;
    // sendStory gets the address of media already uploaded, so a path that leads nowhere does no
    // harm here.
    draft.path = QStringLiteral("/nowhere/story.jpg");
    draft.name = QStringLiteral("story.jpg");
    const qint64 seq = fake->lastRequest();
    const std::int64_t id = run(routes->sendStory(draft, QStringLiteral("mxc://localhost/story"), kLogin));
    EXPECT_GT(id, 0);
    const json sends = fake->requests(seq);
    // Two refusals and the send that is accepted. The caller saw none of this: run returned the id
    // as if it were the first attempt.
    ASSERT_EQ(sends.size(), 3u);
    EXPECT_EQ(sends[2]["body"]["media"], "mxc://localhost/story");
    EXPECT_EQ(sends[2]["body"]["kind"], "photo");

    injectAt("reply", {{"status", 403}, {"errcode", "VANTOR.REPLIES_LOCKED"}});
    EXPECT_EQ(failureOf(routes->reply(kPeer, 11, QStringLiteral("hi"), kLogin)).error(), ChatError::storyRepliesLocked);
    injectAt("can_send", {{"status", 403}, {"errcode", "VANTOR.STORIES_LIMIT"}, {"until", 4102444800}});
    // The reply has no retry_after_ms, only "until", so the retry time checked below can come only
    // from that key.
    const ChatException limit = failureOf(routes->canSend(kLogin));
    EXPECT_EQ(limit.error(), ChatError::storiesLimit);
    EXPECT_TRUE(limit.retryAfter().has_value());
    injectAt("hidden", {{"status", 404}, {"errcode", "M_UNRECOGNIZED"}});
    // For the hidden list a bridge without the route counts as one that hides nothing, so the
    // caller gets an empty list and no exception.
    EXPECT_TRUE(run(routes->hiddenStories(kLogin)).isEmpty());
    injectAt("views", {{"status", 501}});
    // Here the missing route is reported, unlike for the hidden list above.
    EXPECT_EQ(failureOf(routes->views(5, kLogin, QString())).error(), ChatError::telegramNoRoute);
    injectAt("archive", {{"status", 200}, {"raw", "not json"}});
    // A success status with an unreadable body still ends as a ChatException, not as an error of
    // the JSON parser.
    EXPECT_EQ(failureOf(routes->archive(kLogin, 0)).error(), ChatError::unknown);

    // A login the bridge does not know.
    const ChatException unknown = failureOf(routes->peerStories(kPeer, QStringLiteral("123")));
    EXPECT_EQ(unknown.error(), ChatError::telegramNoAccount);
}

// Two Telegram logins: a story sent without a login is the first login's
// (the bridge's default), one sent for the second login is the second's;
// each login's own stories list its posts and not the other's.
class StoryTwoLoginsLive : public TelegramClientLive {
protected:
    StoryTwoLoginsLive() : TelegramClientLive(QStringLiteral("s2"), {kLogin, kOther}) {}
    void SetUp() override {
        TelegramClientLive::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        routes = std::make_unique<TelegramStoryRoutes>(*client, StoryRouteSetup{folder.path(), [] { return true; }, nullptr});
    }
    // Static because the constructor hands it to the base class, which happens before any ordinary
    // member of this class is initialised.
    static inline const QString kOther = QStringLiteral("777000222");
    QTemporaryDir folder;
    std::unique_ptr<TelegramStoryRoutes> routes;
};

// Keeps the order and any duplicates of the list, so the size can be used to count posts.
std::vector<std::int64_t> ownIdsOf(const TelegramStoryPeer& self) {
    std::vector<std::int64_t> ids;
    for (const auto& story : self.stories) ids.push_back(story.id);
    return ids;
}

TEST_F(StoryTwoLoginsLive, EachLoginListsTheStoriesPostedForIt) {
    StoryDraft draft;
    draft.path = QStringLiteral("/nowhere/story.jpg");
    draft.name = QStringLiteral("story.jpg");
    // sentAs is what the request names and listedBy the login whose list must then hold the story.
    // They differ only in the first row, where no login is named.
    const struct {
        const char* name;
        std::optional<QString> sentAs;
        QString listedBy;
    } posts[] = {
        {"no login: the default one", std::nullopt, kLogin},
        {"the second login", kOther, kOther},
        {"the first login by name", kLogin, kLogin},
    };
    for (const auto& post : posts) {
        SCOPED_TRACE(post.name);
        const std::int64_t id = run(routes->sendStory(draft, QStringLiteral("mxc://localhost/story"), post.sentAs));
        const auto listed = ownIdsOf(run(routes->selfStories(post.listedBy)));
        // Shows that the post arrived, but not that it stayed out of the other login's list; the
        // counts after the loop do that.
        EXPECT_NE(std::find(listed.begin(), listed.end(), id), listed.end());
    }
    // Besides the fixture's own story: the default login's two posts, the
    // second login's one.
    EXPECT_EQ(ownIdsOf(run(routes->selfStories(kLogin))).size(), 1u + 2u);
    // One fixture story and one post make two. A post credited to both logins would pass every
    // check in the loop but raise this count or the one before it.
    EXPECT_EQ(ownIdsOf(run(routes->selfStories(kOther))).size(), 1u + 1u);
}

} // namespace
} // namespace tolm::test::telegram_story_routes_cases
