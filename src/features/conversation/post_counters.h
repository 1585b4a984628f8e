#pragma once
// The counters of a Telegram channel's posts (views, forwards, comments),
// asked of the bridge only for the posts on screen: shown posts are
// gathered for 400 ms, asked in batches of no more than 50, and each answer
// counts as fresh for 30 s before a post still on screen is asked again.
// Nothing is asked while the chat is out of view; a bridge without the
// route is never asked again by this controller.

#include "base/clock.h"
#include "base/feed.h"
#include "data/telegram/telegram_comments.h"
#include "features/chat/batched_freshness.h"

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class PostCountersController {
public:
    static constexpr std::chrono::milliseconds kDebounce{400};
    static constexpr std::chrono::milliseconds kFresh{30000};
    static constexpr std::size_t kBatch = 50;

    // One bridge call for a batch of ids; none: the bridge has no counters.
    using Fetch = BatchedFreshness<PostCounters>::Fetch;

    // looking: whether the chat is in view now, asked at every run.
    PostCountersController(std::shared_ptr<Clock> clock, std::function<bool()> looking, Fetch fetch);
    ~PostCountersController();
    PostCountersController(const PostCountersController&) = delete;
    PostCountersController& operator=(const PostCountersController&) = delete;

    // A view shows the post (counted), or stops showing it.
    void show(const QString& eventId) { counters_.show(eventId); }
    void hide(const QString& eventId) { counters_.hide(eventId); }
    // Asks about the post again at once.
    void renew(const QString& eventId) { counters_.renew(eventId); }
    // After a run found the chat out of view: runs at once.
    void resume() { counters_.resume(); }

    std::optional<PostCounters> of(const QString& eventId) const { return counters_.of(eventId); }
    // Counters for an album: views from the first member that has them,
    // comments (and the event id they open under) from the first that has
    // comments.
    std::optional<PostCounters> ofAll(const std::vector<QString>& eventIds) const;

    // Told after a fetch stored at least one changed entry.
    [[nodiscard]] Subscription listen(std::function<void()> changed) { return counters_.listen(std::move(changed)); }

    bool paused() const { return counters_.missed(); }
    bool unsupported() const { return counters_.off(); }
    bool running() const { return counters_.busy(); }
    std::size_t shownCount() const { return counters_.shownCount(); }

private:
    BatchedFreshness<PostCounters> counters_;
};

} // namespace tolm
