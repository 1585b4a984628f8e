#pragma once
// The stories a person or channel keeps on its profile (pinned), and the
// user's own archive of every story posted, loaded from the Telegram bridge
// a page at a time and joined. One request per list at a time; callers that
// ask while one runs share it. The own-story actions edit the lists that are
// open at once, without asking the bridge again.

#include "base/completion.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/stories/story_author_key.h"
#include "data/telegram/telegram_stories.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class ChatService;

struct PinnedStories {
    std::optional<TelegramPinnedStories> page;  // all pages so far; none before the first answer
    bool loading = true;
    bool done = false;

    bool operator==(const PinnedStories&) const = default;
    // The pinned-to-top stories first, then the rest by id, newest first.
    std::vector<TelegramStory> stories() const { return page ? page->ordered() : std::vector<TelegramStory>{}; }
    // Nothing more will come and nothing was loaded.
    bool empty() const { return done && (!page || page->peer.stories.empty()); }
};

class PinnedStoriesNotifier : public Notifier<PinnedStories> {
public:
    static constexpr int kPageSize = 30;  // the bridge's page

    // The providers ask for the first page as soon as the list is made.
    PinnedStoriesNotifier(std::shared_ptr<ChatService> service, StoryAuthorKey key);
    ~PinnedStoriesNotifier() override;

    const StoryAuthorKey& key() const { return key_; }
    // The next page, unless the list is done; while a page is on its way,
    // waits for that one instead of asking again.
    QCoro::Task<void> more();
    // Asks for the next page without waiting for it.
    void askMore();
    // After the page under way, starts again from the first page.
    QCoro::Task<void> reload();
    void askReload();
    // Puts the story in place of the loaded one with its id; nothing else.
    void replace(const TelegramStory& story);
    // Removes the story and lowers the total (never below 0).
    void drop(std::int64_t id);

protected:
    virtual QCoro::Task<TelegramPinnedStories> ask(std::int64_t offsetId);
    std::shared_ptr<ChatService> service_;

private:
    QCoro::Task<void> next();

    const StoryAuthorKey key_;
    std::optional<Completion<void>> running_;
    TaskScope tasks_;  // last: cancelled first
};

// The own archive of the key's account; the key's peer is not sent (screens
// pass the own user id).
class StoriesArchiveNotifier final : public PinnedStoriesNotifier {
public:
    using PinnedStoriesNotifier::PinnedStoriesNotifier;

protected:
    QCoro::Task<TelegramPinnedStories> ask(std::int64_t offsetId) override;
};

// Dropped when nothing watches: a list opened again loads from its first page.
extern const Family<NotifierProvider<PinnedStoriesNotifier>, StoryAuthorKey> pinnedStoriesProvider;
extern const Family<NotifierProvider<StoriesArchiveNotifier>, StoryAuthorKey> storiesArchiveProvider;

} // namespace tolm
