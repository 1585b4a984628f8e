#pragma once
// Own stories on their way to the Telegram bridge: one list of uploads per
// account (none: the bridge's default login), in posting order, for the whole
// run and only in memory. A post runs in the background; a failure stays in
// the list with its kind until the user retries or drops it; a success leaves
// the list and reloads the account's own stories.

#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/chat_exception.h"
#include "data/telegram/telegram_story_posts.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class ChatService;
struct BridgeStatus;

// The Telegram bridge's status; none where the container has no bridge.
std::optional<BridgeStatus> telegramStatusOf(ProviderContainer& container);
// The account a story is posted from: the one given; for none, while the
// bridge has several logins, its current login by id (the stories rows of
// several accounts each name theirs, so the post and its upload are met on
// that login's row); else none.
std::optional<QString> storyPostingAccount(const std::optional<BridgeStatus>& status,
                                           const std::optional<QString>& account);
// The own-stories entries a post of account reloads: that account's, and the
// other name of the same login (none and its id, while none stands for it).
std::vector<std::optional<QString>> ownStoriesOfPost(const std::optional<BridgeStatus>& status,
                                                     const std::optional<QString>& account);

struct StoryUpload {
    std::int64_t id = 0;  // unique within its account's list
    StoryDraft draft;
    double progress = 0;  // 0 .. 1
    std::optional<ChatError> error;  // set when the post failed
    std::optional<std::chrono::milliseconds> retryAfter;

    bool operator==(const StoryUpload&) const = default;
    StoryUpload at(double p) const { return StoryUpload{id, draft, p, std::nullopt, std::nullopt}; }
};

// Reloads the own stories of an account after a story was posted there.
using OwnStoriesRefresh = std::function<void(const std::optional<QString>& account)>;

class StoryUploadsNotifier final : public Notifier<std::vector<StoryUpload>> {
public:
    StoryUploadsNotifier(std::shared_ptr<ChatService> service, std::optional<QString> account,
                         OwnStoriesRefresh refresh);
    ~StoryUploadsNotifier() override;

    const std::optional<QString>& account() const { return account_; }
    // Appends the draft with the next id of this list and starts it; the id.
    std::int64_t post(StoryDraft draft);
    // Starts a failed upload again from 0; anything else is left alone.
    void retry(std::int64_t id);
    // Removes the upload. One still running goes on, unseen: only its
    // success is heard (the own stories are reloaded).
    void drop(std::int64_t id);
    std::optional<StoryUpload> of(std::int64_t id) const;

private:
    QCoro::Task<void> go(StoryUpload upload);
    void put(const StoryUpload& upload);
    void progressed(std::int64_t id, double p);

    std::shared_ptr<ChatService> service_;
    const std::optional<QString> account_;
    OwnStoriesRefresh refresh_;
    std::int64_t lastId_ = 0;
    // Progress may be reported by the service after this list is gone: its
    // callbacks reach the list only through this.
    std::shared_ptr<StoryUploadsNotifier*> self_;
    TaskScope tasks_;  // last: cancelled first
};

// By default the own stories of ownStoriesOfPost are asked again with force.
extern const Provider<OwnStoriesRefresh> ownStoriesRefreshProvider;

using StoryUploadsFamily = Family<NotifierProvider<StoryUploadsNotifier>, std::optional<QString>>;
// Kept for the run even when nobody watches.
extern const StoryUploadsFamily storyUploadsProvider;

} // namespace tolm
