// The uploads of own stories: ids per account, several at once, progress
// that never moves back, failures kept with their kind until retried or
// dropped, and the own stories reloaded after each story posted.

#include "data/stories/story_uploads.h"

#include "base/completion.h"
#include "data/chat_exception.h"
#include "data/providers.h"

#include "support/not_built.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// Runs what the event loop has queued, and what that queued in turn.
void settleEvents() {
    // Later passes pick up work that earlier ones queued. The count is fixed, so work that keeps
    // queueing more cannot hang a test. No pass waits, so a timer that is not yet due does not
    // fire here.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Each post waits until the test ends it.
class PostOps final : public NotBuiltTelegramStory {
public:
    // Shared by the waiting coroutine and the test. Whoever still holds the pointer can report
    // progress or end the post, even after PostOps is gone.
    struct Call {
        StoryDraft draft;
        std::optional<QString> account;
        std::function<void(double)> progress;
        Completion<std::int64_t> end;
    };
    QCoro::Task<std::int64_t> telegramPostStory(StoryDraft draft, std::optional<QString> account,
                                                std::function<void(double)> onProgress) override {
        auto call = std::make_shared<Call>(Call{std::move(draft), std::move(account), std::move(onProgress), {}});
        // Recorded before the coroutine suspends, so a post can be found in calls while it is
        // still running.
        calls.push_back(call);
        auto waiting = call->end.wait();
        // The local pointer in the coroutine keeps the completion alive while it waits. After the
        // wait only locals are used, so the task does not need PostOps any more.
        const std::int64_t id = co_await std::move(waiting);
        co_return id;
    }
    // Grows by one for each post begun, retries included, so its size shows whether a retry really
    // reached the service.
    std::vector<std::shared_ptr<Call>> calls;
};

class PostService final : public NotBuiltChatService {
public:
    // The service hands out the address of its own member, so it must stay where it was built. The
    // rig holds it by shared pointer for its whole life.
    PostService() {
        Answers answers = notBuiltGroups();
        answers.telegramStories = &ops;
        answerWith(answers);
    }
    PostOps ops;
};

// Order matters: the container comes last, so it is destroyed first, while the service and the
// list its callback writes to still exist. The callback captures this, so a rig must not be copied
// or moved.
struct UploadsRig {
    std::shared_ptr<PostService> service = std::make_shared<PostService>();
    std::vector<std::optional<QString>> refreshed;
    ProviderContainer container{{
        chatServiceProvider.overrideWithValue(std::static_pointer_cast<ChatService>(service)),
        ownStoriesRefreshProvider.overrideWithValue(
            OwnStoriesRefresh([this](const std::optional<QString>& account) { refreshed.push_back(account); })),
    }};

    // The account is the key of the provider: "42" and no account give two separate notifiers. The
    // container owns them, so the reference is good only while the rig lives.
    StoryUploadsNotifier& uploads(std::optional<QString> account = QStringLiteral("42")) {
        return *container.notifier(storyUploadsProvider(account));
    }
    static void settle() { settleEvents(); }
};

StoryDraft draftOf(const QString& path) {
    StoryDraft d;
    d.path = path;
    d.name = QStringLiteral("story.jpg");
    return d;
}

// Keeps the order of the state, so comparing with {1, 2} checks the order as well as the members.
std::vector<std::int64_t> idsOf(const StoryUploadsNotifier& n) {
    std::vector<std::int64_t> ids;
    for (const auto& u : n.state()) ids.push_back(u.id);
    return ids;
}

TEST(StoryUploads, TwoPostsRunSideBySideAndTheFirstSuccessRemovesOnlyItsEntry) {
    UploadsRig rig;
    auto& uploads = rig.uploads();
    // The id comes back from post() itself, before the event loop has run, and counting starts at
    // 1.
    EXPECT_EQ(uploads.post(draftOf(QStringLiteral("/a.jpg"))), 1);
    EXPECT_EQ(uploads.post(draftOf(QStringLiteral("/b.jpg"))), 2);
    rig.settle();
    ASSERT_EQ(rig.service->ops.calls.size(), 2u);
    EXPECT_EQ(rig.service->ops.calls[0]->account, std::optional<QString>(QStringLiteral("42")));
    EXPECT_EQ(idsOf(uploads), (std::vector<std::int64_t>{1, 2}));

    // 500 is the id of the posted story and has nothing to do with the upload ids. Upload 1 leaves
    // the list, upload 2 stays, and the reload names account 42.
    rig.service->ops.calls[0]->end.complete(500);
    rig.settle();
    EXPECT_EQ(idsOf(uploads), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(rig.refreshed, (std::vector<std::optional<QString>>{QStringLiteral("42")}));

    // Another account keeps a list and numbers of its own.
    EXPECT_EQ(rig.uploads(std::nullopt).post(draftOf(QStringLiteral("/c.jpg"))), 1);
    EXPECT_EQ(idsOf(uploads), (std::vector<std::int64_t>{2}));
}

TEST(StoryUploads, ProgressNeverMovesBackAndIsClamped) {
    UploadsRig rig;
    auto& uploads = rig.uploads();
    uploads.post(draftOf(QStringLiteral("/a.jpg")));
    rig.settle();
    auto& progress = rig.service->ops.calls[0]->progress;
    // The steps build on each other, so their order counts. After 0.3 a report of 0.2 changes
    // nothing, -1 leaves 0.5 standing, and 7 is cut to 1.0.
    const struct {
        double reported;
        double shown;
    } steps[] = {{0.3, 0.3}, {0.2, 0.3}, {0.5, 0.5}, {-1, 0.5}, {7, 1.0}};
    for (const auto& step : steps) {
        progress(step.reported);
        EXPECT_DOUBLE_EQ(uploads.of(1)->progress, step.shown) << step.reported;
    }
}

TEST(StoryUploads, AFailureStaysUntilRetriedAndARetryStartsFromZero) {
    UploadsRig rig;
    auto& uploads = rig.uploads();
    uploads.post(draftOf(QStringLiteral("/a.jpg")));
    rig.settle();
    rig.service->ops.calls[0]->progress(0.6);

    uploads.retry(1);  // still running: nothing happens
    rig.settle();
    // Still one call and still 0.6: retrying a running upload neither posts twice nor resets what
    // is shown.
    EXPECT_EQ(rig.service->ops.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(uploads.of(1)->progress, 0.6);

    rig.service->ops.calls[0]->end.fail(
        std::make_exception_ptr(ChatException(ChatError::storiesLimit, QStringLiteral("limit"), 90s)));
    rig.settle();
    ASSERT_TRUE(uploads.of(1));
    EXPECT_EQ(uploads.of(1)->error, ChatError::storiesLimit);
    EXPECT_EQ(uploads.of(1)->retryAfter, std::optional<std::chrono::milliseconds>(90s));
    // A failure is the one case here where progress falls, from 0.6 to 0. The entry keeps its id,
    // so retry(1) can find it.
    EXPECT_DOUBLE_EQ(uploads.of(1)->progress, 0);
    // Progress after a failure is not shown.
    rig.service->ops.calls[0]->progress(0.8);
    EXPECT_DOUBLE_EQ(uploads.of(1)->progress, 0);
    EXPECT_TRUE(rig.refreshed.empty());

    uploads.retry(1);
    rig.settle();
    ASSERT_EQ(rig.service->ops.calls.size(), 2u);
    EXPECT_EQ(uploads.of(1)->error, std::nullopt);
    EXPECT_DOUBLE_EQ(uploads.of(1)->progress, 0);
    // The retry posts the kept draft, so the caller does not pass it again. This equality ignores
    // name, size and duration, as the StoryDraft test below shows.
    EXPECT_EQ(rig.service->ops.calls[1]->draft, rig.service->ops.calls[0]->draft);
    rig.service->ops.calls[1]->end.complete(9);
    rig.settle();
    EXPECT_TRUE(uploads.state().empty());
    // Two attempts but one reload, since the failed one asked for none.
    EXPECT_EQ(rig.refreshed.size(), 1u);
}

TEST(StoryUploads, ADroppedUploadIsNotShownAgainButItsSuccessStillReloads) {
    UploadsRig rig;
    auto& uploads = rig.uploads();
    uploads.post(draftOf(QStringLiteral("/a.jpg")));
    uploads.post(draftOf(QStringLiteral("/b.jpg")));
    rig.settle();
    uploads.drop(1);
    uploads.drop(7);  // no such id
    EXPECT_EQ(idsOf(uploads), (std::vector<std::int64_t>{2}));
    // Progress for a dropped id must not bring its entry back.
    rig.service->ops.calls[0]->progress(0.5);
    rig.service->ops.calls[1]->end.fail(std::make_exception_ptr(ChatException(ChatError::network)));
    rig.settle();
    uploads.drop(2);
    // Dropping did not stop the post, so the story can still go up. The own stories have to be
    // reloaded although no entry is left, and the failed upload 2 adds no reload.
    rig.service->ops.calls[0]->end.complete(3);
    rig.settle();
    EXPECT_TRUE(uploads.state().empty());
    EXPECT_EQ(rig.refreshed.size(), 1u);
}

TEST(StoryUploads, AListGoneBeforeItsPostEndsHearsNothing) {
    // Declared outside the block so that the call outlives the rig, its container and its service.
    std::shared_ptr<PostOps::Call> call;
    {
        UploadsRig rig;
        rig.uploads().post(draftOf(QStringLiteral("/a.jpg")));
        rig.settle();
        call = rig.service->ops.calls[0];
    }
    // The service may report after the list went: ignored, no crash.
    call->progress(0.4);
    call->end.complete(1);
    settleEvents();
    // Nothing is left to compare; reaching this line without a crash is the check.
    SUCCEED();
}

TEST(StoryDraft, TwoDraftsThatDifferOnlyInNameOrSizeAreEqual) {
    StoryDraft a = draftOf(QStringLiteral("/a.jpg"));
    StoryDraft b = a;
    b.name = QStringLiteral("other.jpg");
    b.width = 1080;
    b.height = 1920;
    b.duration = std::chrono::milliseconds(5);
    // Path and options are the same here, so the four changed fields do not count. One differing
    // option, noForwards, is enough to make the drafts unequal.
    EXPECT_EQ(a, b);
    b.noForwards = true;
    EXPECT_NE(a, b);
}

} // namespace
} // namespace tolm::test
