#pragma once
// The story strip of each linked Telegram account as the screens show it:
// the visible peers (telegramStoriesProvider) and those the user hid from
// the row (telegramHiddenStoriesProvider), one notifier per account (none:
// the bridge's default login). A story seen here is marked read at once, so
// rows and rings turn read before the bridge hears of it; the marks survive
// a refresh. The default account's visible strip is kept in the stories
// store, so the row shows at start before the bridge answers.

#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/telegram/telegram_stories.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace tolm {

class ChatService;
class Clock;
class TelegramStoriesStore;

class TelegramStoriesNotifier final : public Notifier<TelegramStories> {
public:
    static constexpr std::int64_t kAgainSeconds = 60;
    enum class Kind { visible, hidden };

    // store: where the strip is kept (none: in memory only).
    TelegramStoriesNotifier(std::shared_ptr<ChatService> service, std::shared_ptr<Clock> clock,
                            std::optional<QString> account, Kind kind,
                            std::shared_ptr<TelegramStoriesStore> store = nullptr);
    ~TelegramStoriesNotifier() override;

    const std::optional<QString>& account() const { return account_; }
    // Adds the peer at the end when the strip has none with its id.
    void put(TelegramStoryPeer peer);
    // Replaces the peer of that id, or adds it, keeping the stories seen.
    void putPeer(TelegramStoryPeer peer);
    // The story was shown: the peer's last read id rises to it.
    void read(std::int64_t peer, std::int64_t id);
    // Removes the peer and hands it over; none when absent.
    std::optional<TelegramStoryPeer> take(std::int64_t peer);
    // Asks the bridge again, at most once a minute unless forced (a failed ask
    // counts). An account the bridge no longer knows empties the strip; other
    // failures keep it.
    void refresh(bool force = false);
    QCoro::Task<void> refreshed(bool force = false);

private:
    TelegramStoryPeer withMarks(TelegramStoryPeer peer) const;
    void set(TelegramStories next);

    std::shared_ptr<ChatService> service_;
    std::shared_ptr<Clock> clock_;
    const std::optional<QString> account_;
    const Kind kind_;
    std::shared_ptr<TelegramStoriesStore> store_;
    std::map<std::int64_t, std::int64_t> seen_;  // peer -> highest story id shown
    std::optional<QDateTime> askedAt_;
    TaskScope tasks_;  // last: cancelled first
};

using TelegramStoriesFamily = Family<NotifierProvider<TelegramStoriesNotifier>, std::optional<QString>>;
extern const TelegramStoriesFamily telegramStoriesProvider;
extern const TelegramStoriesFamily telegramHiddenStoriesProvider;

} // namespace tolm
