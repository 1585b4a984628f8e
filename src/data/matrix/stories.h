/*
 * Declares the service part that answers the story operations of TelegramStoryOps, from lists and
 * privacy to posting, viewers and media. Most operations are coroutines that give their result
 * later; the cache check and the two stream calls answer at once. The operations share one route
 * object, reached through routes(), and one task scope that ties running calls to the life of the
 * part. Stories are named by a peer and an id, which keyOf turns into a StoryKey.
 */
#pragma once
// Telegram stories through the Telegram bridge's story routes
// (data/bridges/telegram_story_routes.h), made when first asked. Story
// files are kept under the cache folder's "stories". Each request runs
// inside the service's guard and ends quietly with the part.

#include "base/task_scope.h"
#include "data/matrix/part.h"
#include "data/ops/telegram_story_ops.h"

#include <functional>
#include <memory>

namespace tolm {
class TelegramStoryRoutes;
// Being only declared is enough for keyOf's declaration to return it by value, but code that calls
// keyOf needs the full definition.
struct StoryKey;
}

namespace tolm::matrix_service {

class Stories final : public Part, public TelegramStoryOps {
public:
    // goesDirect: whether the client reaches the service directly (a stream needs it).
    Stories(Core& shared, std::shared_ptr<mx::Client> client, std::function<bool()> goesDirect);
    // Has no body here because routes_ points to a type that is only declared in this header, and
    // a unique_ptr needs the complete type to delete it.
    ~Stories() override;

    // Arguments come by value here and in the other coroutines: a coroutine can suspend and go on
    // after the caller's own variables are gone, when a reference would dangle.
    QCoro::Task<TelegramStories> telegramStoryStrip(std::optional<QString> account) override;
    QCoro::Task<TelegramStories> telegramHiddenStories(std::optional<QString> account) override;
    QCoro::Task<void> telegramHideStories(std::int64_t peer, bool hidden, std::optional<QString> account) override;
    QCoro::Task<StoryCanSend> telegramCanSendStory(std::optional<QString> account) override;
    QCoro::Task<std::vector<StoryPerson>> telegramCloseFriends(std::optional<QString> account) override;
    QCoro::Task<std::vector<StoryPerson>> telegramSetCloseFriends(std::vector<std::int64_t> peers,
                                                                  std::optional<QString> account) override;
    QCoro::Task<std::vector<std::int64_t>> telegramDeleteStories(std::vector<std::int64_t> ids,
                                                                 std::optional<QString> account) override;
    QCoro::Task<void> telegramEditStoryPrivacy(std::int64_t id, StoryPrivacy privacy,
                                               std::optional<QString> account) override;
    // onProgress may be called long after this returns its task, so whatever it captures must
    // outlive the upload or be held weakly.
    QCoro::Task<std::int64_t> telegramPostStory(StoryDraft draft, std::optional<QString> account,
                                                std::function<void(double)> onProgress) override;
    QCoro::Task<TelegramStoryPeer> telegramSelfStories(std::optional<QString> account) override;
    QCoro::Task<TelegramPinnedStories> telegramStoriesArchive(std::optional<QString> account,
                                                              std::int64_t offsetId) override;
    // The offset is text here, while the archive and the pinned list page by a number, so an
    // offset of one kind does not fit the other.
    QCoro::Task<StoryViewsPage> telegramStoryViews(std::int64_t id, std::optional<QString> account,
                                                   QString offset) override;
    QCoro::Task<std::vector<std::int64_t>> telegramToggleStoriesPinned(std::vector<std::int64_t> ids, bool pinned,
                                                                       std::optional<QString> account) override;
    // Both the argument and the answer have three states. An optional that holds false still
    // counts as true in a plain condition, so test the value inside and not just the optional.
    QCoro::Task<std::optional<bool>> telegramStoriesMutedAll(std::optional<bool> muted) override;
    QCoro::Task<std::optional<bool>> telegramSetStoryMuted(std::int64_t peer, bool muted,
                                                           std::optional<QString> account) override;
    QCoro::Task<std::optional<bool>> telegramStoryMuted(std::int64_t peer, std::optional<QString> account) override;
    QCoro::Task<TelegramStoryPeer> telegramPeerStories(std::int64_t peer, std::optional<QString> account) override;
    QCoro::Task<TelegramPinnedStories> telegramPinnedStories(std::int64_t peer, std::optional<QString> account,
                                                             std::int64_t offsetId) override;
    QCoro::Task<void> telegramReactStory(std::int64_t peer, std::int64_t id, std::optional<QString> emoji,
                                         std::optional<QString> account) override;
    QCoro::Task<void> telegramReadStories(std::int64_t peer, std::int64_t maxId,
                                          std::optional<QString> account) override;
    QCoro::Task<void> telegramReplyStory(std::int64_t peer, std::int64_t id, QString text,
                                         std::optional<QString> account) override;
    QCoro::Task<std::optional<StoryReport>> telegramReportStory(std::int64_t peer, std::int64_t id,
                                                                std::optional<QString> account,
                                                                std::optional<QString> comment,
                                                                std::optional<QString> option) override;
    QCoro::Task<void> telegramShareStory(QString chatId, std::int64_t peer, std::int64_t id,
                                         std::optional<QString> account, QString comment) override;
    QCoro::Task<TelegramStoryPeer> telegramStory(std::int64_t peer, std::int64_t id,
                                                 std::optional<QString> account) override;
    QCoro::Task<QString> telegramStoryFile(std::int64_t peer, std::int64_t id,
                                           std::optional<QString> account) override;
    // Takes no account, so the answer for a peer and id cannot depend on which account is asking.
    // It is no task either, so it can be called where nothing may be awaited.
    bool telegramStoryCached(std::int64_t peer, std::int64_t id) override;
    QCoro::Task<QByteArray> telegramStoryPhoto(std::int64_t peer, std::int64_t id,
                                               std::optional<QString> account) override;
    QCoro::Task<QByteArray> telegramStoryThumb(std::int64_t peer, std::int64_t id,
                                               std::optional<QString> account) override;
    // Having no stream is an ordinary answer, so test the optional before using it.
    std::optional<VideoStream> telegramStoryStream(std::int64_t peer, std::int64_t id,
                                                   std::optional<QString> account) override;
    // Names the stream by peer and id alone: two streams of the same story cannot be told apart
    // here, even when they were opened for different accounts.
    void telegramStoryStreamDone(std::int64_t peer, std::int64_t id) override;
    QCoro::Task<void> telegramPreloadStory(std::int64_t peer, std::int64_t id,
                                           std::optional<QString> account) override;
    QCoro::Task<void> telegramPreloadStoryThumb(std::int64_t peer, std::int64_t id,
                                                std::optional<QString> account) override;

private:
    // The reference points into routes_, so it must not be kept beyond the part. Go through this
    // method, since routes_ itself is null until the first use.
    TelegramStoryRoutes& routes();
    // The story's key; unknown "telegram: not a story" for numbers that name none.
    static StoryKey keyOf(std::int64_t peer, std::int64_t id);
    // Runs a route call inside the guard and the part's scope.
    template <class T, class Call>
    QCoro::Task<T> guarded(Call call);

    // The function is fixed at construction but its answer is not: a result kept from an earlier
    // call may no longer hold.
    const std::function<bool()> goesDirect_;
    // Must stay declared before tasks_. Members are destroyed in reverse order, so running calls
    // are cancelled while the routes they use still exist.
    std::unique_ptr<TelegramStoryRoutes> routes_;  // made when first asked
    TaskScope tasks_;                              // last: cancelled first
};

} // namespace tolm::matrix_service
