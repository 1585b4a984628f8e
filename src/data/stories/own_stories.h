#pragma once
// The user's own live stories of each linked Telegram account as the
// bridge reports them, and whether own stories exist for that account at
// all. Local edits (a delete, a pin, an audience) land here at once so
// every screen that shows own stories agrees before the bridge answers.
// One notifier per account (none: the bridge's default login); its last
// value and its last ask outlive a rebuild, so a minute between asks holds
// for the whole run.

#include "base/feed.h"
#include "base/registry/async_value.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/bridge_logins.h"
#include "data/telegram/telegram_stories.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class ChatService;
class Clock;

struct OwnStories {
    std::optional<TelegramStoryPeer> peer;
    bool enabled = false;

    bool operator==(const OwnStories&) const = default;
    // The stories whose expiry lies after now, in the peer's order.
    std::vector<TelegramStory> active(const QDateTime& now) const;
};

// What an account's own stories keep across rebuilds of their notifier.
struct OwnStoriesMemory {
    std::optional<OwnStories> last;
    std::optional<QDateTime> askedAt;
};

// Calls the function each time the application comes back to the
// foreground, while the subscription lives.
using AppResumes = std::function<Subscription(std::function<void()>)>;

class OwnStoriesNotifier final : public Notifier<OwnStories> {
public:
    static constexpr std::int64_t kAgainSeconds = 60;

    // telegram: whether the chat list holds a Telegram chat; without one the
    // notifier stays disabled and never asks.
    OwnStoriesNotifier(std::shared_ptr<ChatService> service, std::shared_ptr<Clock> clock,
                       std::optional<QString> account, std::shared_ptr<OwnStoriesMemory> memory, bool telegram,
                       const AppResumes& resumes);
    ~OwnStoriesNotifier() override;

    const std::optional<QString>& account() const { return account_; }
    // Asks the bridge unless an ask started less than a minute ago (a failed
    // one counts); force skips the pause.
    void refresh(bool force = false);
    QCoro::Task<void> refreshed(bool force = false);
    // A local delete: the story leaves the peer.
    void drop(std::int64_t id);
    // A local pin or audience change: the loaded story of that id is replaced.
    void replace(const TelegramStory& story);

private:
    QCoro::Task<void> refreshSoon();
    void set(OwnStories value);

    std::shared_ptr<ChatService> service_;
    std::shared_ptr<Clock> clock_;
    const std::optional<QString> account_;
    std::shared_ptr<OwnStoriesMemory> memory_;
    Subscription resumed_;
    TaskScope tasks_;  // last: cancelled first
};

using OwnStoriesFamily = Family<NotifierProvider<OwnStoriesNotifier>, std::optional<QString>>;
extern const OwnStoriesFamily ownStoriesProvider;

// The application's returns to the foreground; tests override it.
extern const Provider<AppResumes> appResumesProvider;

// The own stories as the viewer and the own cell show them: the login's id,
// name, avatar and user name over the peer's, the live stories at now, and
// nothing read (the viewer marks nothing seen in own stories).
TelegramStoryPeer ownStoryPeer(const std::optional<BridgeLogin>& login, const OwnStories& own, const QDateTime& now);

// Whether story notifications of every peer are muted for the default
// account; none when the bridge does not tell. Asked once per listening
// period.
extern const FutureProvider<std::optional<bool>> storiesMutedAllProvider;

} // namespace tolm
