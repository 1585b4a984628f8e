// The counters of a channel's posts: shown posts are gathered for 400 ms and
// asked in batches of 50, a post on screen is asked again 30 s after each
// ask, nothing is asked while the chat is out of view, and a bridge without
// the route is never asked again. In an open channel the meta lines show
// the views; other chats show none.

#include "features/conversation/post_counters.h"

#include "data/chat_exception.h"
#include "features/chat/bubble_list_view.h"
#include "features/conversation/conversation_posts.h"
#include "support/fake_clock.h"
#include "support/not_built.h"
#include "support/posted_events.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QScrollBar>

using namespace std::chrono_literals;

namespace tolm {
namespace post_counters_cases {
namespace {

QString postId(int n) { return QStringLiteral("$post%1").arg(n); }

// Forwards stay unset here; a test that needs them sets them on the result. Views of nullopt mean
// that the post came back without a view count, which is not the same as zero.
PostCounters countersOf(const QString& id, std::optional<std::int64_t> views,
                        std::optional<std::int64_t> comments = std::nullopt) {
    PostCounters c;
    c.eventId = id;
    c.views = views;
    c.comments = comments;
    return c;
}

// The bridge: records each batch and answers views of 10 per post, or as told.
struct FakeBridge {
    // One entry per call, written before the call can fail, so refused and unsupported asks count
    // too.
    std::vector<std::vector<QString>> asked;
    bool noRoute = false;
    bool refuse = false;
    std::int64_t views = 10;

    PostCountersController::Fetch fetch() {
        // The ids come by value because a coroutine keeps its parameters in its own frame. Nothing
        // is awaited inside, so the answer is ready when the call returns and a test can check it
        // right after moving the clock.
        return [this](std::vector<QString> ids) -> QCoro::Task<std::optional<std::vector<PostCounters>>> {
            asked.push_back(ids);
            // The exception is kept in the task and comes out where the task is awaited, as a
            // failed request would.
            if (refuse) throw ChatException(ChatError::network, QStringLiteral("bridge down"));
            // nullopt says that the route does not exist; an empty vector would be an answer
            // without posts.
            if (noRoute) co_return std::nullopt;
            std::vector<PostCounters> out;
            for (const QString& id : ids) out.push_back(countersOf(id, views));
            co_return out;
        };
    }
};

// The order of the members matters: the controller is built from the clock, the flag and the
// bridge, so they come before it and outlive it. The subscription comes last and is released
// first, while the counter it writes to still exists.
struct ControllerRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    FakeBridge bridge;
    bool looking = true;
    PostCountersController controller{clock, [this] { return looking; }, bridge.fetch()};
    // Counts the notifications, so tests can tell a changed answer from a repeated one.
    int told = 0;
    Subscription sub = controller.listen([this] { ++told; });
};

TEST(PostCounters, PostsShownInQuickSuccessionAreAskedInOneBatch400MsAfterTheLast) {
    ControllerRig rig;
    for (int n = 0; n < 10; ++n) {
        rig.controller.show(postId(n));
        rig.clock->advance(30ms);
    }
    // The last post was shown at 270 ms and the loop ends at 300 ms. 369 ms more makes 669 ms,
    // which is 399 ms after that post; the next millisecond completes the 400. Counting from the
    // first post would have asked much earlier.
    rig.clock->advance(369ms);
    EXPECT_TRUE(rig.bridge.asked.empty());
    rig.clock->advance(1ms);
    ASSERT_EQ(rig.bridge.asked.size(), 1u);
    EXPECT_EQ(rig.bridge.asked[0].size(), 10u);
    EXPECT_EQ(rig.bridge.asked[0].front(), postId(0));
    EXPECT_EQ(rig.controller.of(postId(3))->views, std::optional<std::int64_t>(10));
    // Ten posts arrived in one answer, and the listener hears of it once.
    EXPECT_EQ(rig.told, 1);
}

TEST(PostCounters, ManyPostsGoInBatchesOfFiftyOneAfterAnother) {
    ControllerRig rig;
    for (int n = 0; n < 120; ++n) rig.controller.show(postId(n));
    rig.clock->advance(400ms);
    // One step of the clock is enough for the three batches: the next one does not wait another
    // 400 ms. 120 posts split into 50, 50 and 20, in the order they were shown.
    ASSERT_EQ(rig.bridge.asked.size(), 3u);
    EXPECT_EQ(rig.bridge.asked[0].size(), 50u);
    EXPECT_EQ(rig.bridge.asked[1].size(), 50u);
    EXPECT_EQ(rig.bridge.asked[2].size(), 20u);
    EXPECT_EQ(rig.bridge.asked[1].front(), postId(50));
    EXPECT_EQ(rig.bridge.asked[2].back(), postId(119));
}

TEST(PostCounters, APostOnScreenIsAskedAgainEveryThirtySecondsAndOneThatCameBackSoonIsNot) {
    ControllerRig rig;
    rig.controller.show(postId(1));
    rig.controller.show(postId(2));
    rig.clock->advance(400ms);
    ASSERT_EQ(rig.bridge.asked.size(), 1u);
    // The second post leaves and comes back 10 s after it was asked.
    rig.controller.hide(postId(2));
    rig.clock->advance(10s);
    rig.controller.show(postId(2));
    rig.clock->advance(500ms);
    // The gathering time has passed again, but the answer for the second post is only 10.5 s old,
    // so showing it again causes no ask.
    EXPECT_EQ(rig.bridge.asked.size(), 1u);
    // 10 s, 0.5 s and 19.5 s add up to the 30 s. Both posts were asked together, so they expire
    // together and share the second batch.
    rig.clock->advance(19500ms);  // 30 s after the ask
    ASSERT_EQ(rig.bridge.asked.size(), 2u);
    EXPECT_EQ(rig.bridge.asked[1], (std::vector<QString>{postId(1), postId(2)}));
    // The same answer again tells nobody.
    EXPECT_EQ(rig.told, 1);
    // A changed number makes the next answer news, so told goes from 1 to 2.
    rig.bridge.views = 11;
    rig.clock->advance(30s);
    EXPECT_EQ(rig.bridge.asked.size(), 3u);
    EXPECT_EQ(rig.told, 2);
    // A post off screen when its ask expires is not asked again.
    rig.controller.hide(postId(1));
    rig.controller.hide(postId(2));
    // Two full periods pass, so a timer left running for the hidden posts would show up as a
    // fourth ask.
    rig.clock->advance(60s);
    EXPECT_EQ(rig.bridge.asked.size(), 3u);
}

TEST(PostCounters, NothingIsAskedOutOfViewAndComingBackAsksAtOnce) {
    ControllerRig rig;
    rig.looking = false;
    rig.controller.show(postId(1));
    rig.clock->advance(400ms);
    EXPECT_TRUE(rig.bridge.asked.empty());
    // The post is held back rather than dropped, which the ask after resume() shows.
    EXPECT_TRUE(rig.controller.paused());
    rig.looking = true;
    // Flipping the flag alone tells the controller nothing; this call makes it look again.
    rig.controller.resume();
    // A step of zero suffices: the held post goes out without a new 400 ms wait.
    rig.clock->advance(0ms);
    EXPECT_EQ(rig.bridge.asked.size(), 1u);
    EXPECT_FALSE(rig.controller.paused());
}

TEST(PostCounters, ABridgeWithoutTheRouteIsNeverAskedAgainAndARefusalWaitsForTheExpiry) {
    {
        ControllerRig rig;
        rig.bridge.noRoute = true;
        rig.controller.show(postId(1));
        rig.clock->advance(400ms);
        EXPECT_TRUE(rig.controller.unsupported());
        // Renewing a known post, showing a new one, resuming and letting two periods pass are each
        // a way to start an ask; after the missing route none of them may.
        rig.controller.renew(postId(1));
        rig.controller.show(postId(2));
        rig.controller.resume();
        rig.clock->advance(60s);
        EXPECT_EQ(rig.bridge.asked.size(), 1u);
        EXPECT_FALSE(rig.controller.of(postId(1)));
    }
    ControllerRig rig;
    rig.bridge.refuse = true;
    rig.controller.show(postId(1));
    rig.clock->advance(400ms);
    EXPECT_EQ(rig.bridge.asked.size(), 1u);
    // The failure must end the running ask, otherwise the later one could not start.
    EXPECT_FALSE(rig.controller.running());
    rig.bridge.refuse = false;
    // A refused ask starts the 30 s as an answered one does: at 29 s there is still one ask, at 30
    // s the second goes out and brings the views.
    rig.clock->advance(29s);
    EXPECT_EQ(rig.bridge.asked.size(), 1u);
    rig.clock->advance(1s);
    EXPECT_EQ(rig.bridge.asked.size(), 2u);
    EXPECT_EQ(rig.controller.of(postId(1))->views, std::optional<std::int64_t>(10));
}

TEST(PostCounters, AnAlbumTakesViewsFromTheFirstMemberWithThemAndCommentsFromTheFirstWithComments) {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    // The view check is left empty, and posts are still asked. The fetch ignores the ids and
    // returns both members: the first with 500 views and 4 forwards, the second with 7 comments
    // and no views.
    PostCountersController controller(clock, {}, [](std::vector<QString>) -> QCoro::Task<std::optional<std::vector<PostCounters>>> {
        PostCounters first = countersOf(postId(1), 500);
        first.forwards = 4;
        std::vector<PostCounters> out = {first, countersOf(postId(2), std::nullopt, 7)};
        co_return out;
    });
    controller.show(postId(1));
    controller.show(postId(2));
    clock->advance(400ms);
    const auto album = controller.ofAll({postId(1), postId(2)});
    ASSERT_TRUE(album);
    // The merged counters carry the id of the member that has the comments, while views and
    // forwards come from the first member.
    EXPECT_EQ(album->eventId, postId(2));
    EXPECT_EQ(album->views, std::optional<std::int64_t>(500));
    EXPECT_EQ(album->comments, std::optional<std::int64_t>(7));
    EXPECT_EQ(album->forwards, std::optional<std::int64_t>(4));
    // Without comments in the album the id stays that of the first member. A post that was never
    // answered gives no counters at all.
    EXPECT_EQ(controller.ofAll({postId(1)})->eventId, postId(1));
    EXPECT_FALSE(controller.ofAll({postId(9)}));
}

// ---- in an open chat

class FakeChannelService final : public NotBuiltTelegramGroup, public NotBuiltChatService {
public:
    FakeChannelService() {
        Answers answers;
        // Makes ChatService::telegramGroups lead to this object, so the posts under test ask here.
        answers.telegramGroups = this;
        answerWith(answers);
    }
    QCoro::Task<std::optional<std::vector<PostCounters>>> telegramPostCounters(QString chatId,
                                                                               std::vector<QString> ids) override {
        chats.push_back(chatId);
        asked.push_back(ids);
        std::vector<PostCounters> out;
        for (const QString& id : ids) out.push_back(countersOf(id, 1234));
        co_return out;
    }
    // Filled together with asked: the same index in both belongs to the same call.
    std::vector<QString> chats;
    std::vector<std::vector<QString>> asked;
};

// Makes the list's row context readable from a test, which is where the view counts reach the
// rows.
struct PeekPostList : bubble::BubbleListView {
    using bubble::BubbleListView::BubbleListView;
    bubble::RowContext rowContext() const { return context(); }
};

// The number is also the minute after nine, so posts with rising numbers are in time order; it has
// to stay below 60.
ChatMessage channelPost(int n, MessageStatus status = MessageStatus::sent) {
    ChatMessage m;
    m.id = postId(n);
    m.kind = MessageKind::text;
    m.text = QStringLiteral("Post number %1").arg(n);
    m.status = status;
    m.time = QDateTime(QDate(2026, 3, 5), QTime(9, n));
    return m;
}

// The broadcast flag decides whether the chat gets counters, and the receiver tells one login of
// the same channel from another.
ChatSummaryPtr channelChat(bool broadcast, std::optional<QString> receiver = QStringLiteral("42")) {
    auto chat = std::make_shared<ChatSummary>();
    chat->id = QStringLiteral("!news:vantor.chat");
    chat->network = ChatNetwork::telegram;
    chat->isBroadcast = broadcast;
    chat->receiver = std::move(receiver);
    return chat;
}

struct ChannelRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<FakeChannelService> service = std::make_shared<FakeChannelService>();
    ThemeScope scope{Theme::light(true)};
    PeekPostList* list = new PeekPostList(&scope);
    // Works on the list by reference, so it is declared after the scope that owns the list and is
    // destroyed before it.
    std::unique_ptr<ConversationPosts> posts;

    ChannelRig() {
        scope.resize(700, 500);
        list->resize(700, 500);
        list->addMessage({channelPost(1)}, bubble::RunFlags{});
        list->addMessage({channelPost(2)}, bubble::RunFlags{});
        list->addMessage({channelPost(3, MessageStatus::sending)}, bubble::RunFlags{});
        scope.show();
        posts = std::make_unique<ConversationPosts>(*list, groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups),
                                                    QStringLiteral("!news:vantor.chat"), clock,
                                                    [] { return true; });
    }
    // The context holds a function only while the chat has counters, so it is tested before the
    // call. nullopt therefore means either no counters or no number yet for this post.
    std::optional<std::int64_t> viewsOf(int n) const {
        const bubble::RowContext ctx = list->rowContext();
        return ctx.postViews ? ctx.postViews(postId(n)) : std::nullopt;
    }
};

TEST(ChannelPostViews, AChannelsPostsOnScreenShowTheirViewsInTheMetaAndOtherChatsShowNone) {
    ChannelRig rig;
    rig.posts->setChat(channelChat(false));  // a Telegram group: no counters
    rig.clock->advance(1s);
    EXPECT_FALSE(rig.posts->controller());
    EXPECT_TRUE(rig.service->asked.empty());
    EXPECT_FALSE(rig.viewsOf(1));

    // Measured while the chat has no counters, as the base for the comparison after the views
    // arrive.
    const double metaBefore = rig.list->messageRowAt(0)->layout().rect(QStringLiteral("meta")).width();
    rig.posts->setChat(channelChat(true));
    ASSERT_TRUE(rig.posts->controller());
    // A post still on its way is no post yet.
    EXPECT_EQ(rig.posts->shown(), (std::set<QString>{postId(1), postId(2)}));
    rig.clock->advance(400ms);
    ASSERT_EQ(rig.service->asked.size(), 1u);
    EXPECT_EQ(rig.service->chats[0], QStringLiteral("!news:vantor.chat"));
    EXPECT_EQ(rig.viewsOf(1), std::optional<std::int64_t>(1234));
    rig.list->contentHeight();
    const bubble::MessageRow* row = rig.list->messageRowAt(0);
    // The meta grew by the eye and "1.2K".
    EXPECT_GT(row->layout().rect(QStringLiteral("meta")).width(), metaBefore + 20);
    // A post that comes without moving the scroll range counts once painted.
    rig.list->addMessage({channelPost(4)}, bubble::RunFlags{});
    // Grabbing the widget paints it without a visible window, and the paint is what makes post 4
    // count as shown.
    static_cast<void>(rig.list->grab());
    EXPECT_TRUE(rig.posts->shown().count(postId(4)));
    rig.clock->advance(400ms);
    EXPECT_EQ(rig.service->asked.size(), 2u);
    // Only the new post is asked; the answers for posts 1 and 2 are still fresh.
    EXPECT_EQ(rig.service->asked[1], std::vector<QString>{postId(4)});

    // Another login of the same channel starts afresh; a chat that stops
    // being a channel drops its counters.
    PostCountersController* first = rig.posts->controller();
    // This is a new summary object with the same values, so keeping the controller depends on the
    // content and not on the pointer.
    rig.posts->setChat(channelChat(true, QStringLiteral("42")));
    EXPECT_EQ(rig.posts->controller(), first);
    // With another receiver the old numbers must go at once: post 1 has no views until the third
    // ask is answered.
    rig.posts->setChat(channelChat(true, QStringLiteral("77")));
    EXPECT_FALSE(rig.viewsOf(1));
    rig.clock->advance(400ms);
    EXPECT_EQ(rig.service->asked.size(), 3u);
    rig.posts->setChat(nullptr);
    EXPECT_FALSE(rig.posts->controller());
    // The function is taken out of the list as well, so rows cannot call into counters that are
    // gone.
    EXPECT_FALSE(rig.list->rowContext().postViews);
}

} // namespace
} // namespace post_counters_cases
} // namespace tolm
