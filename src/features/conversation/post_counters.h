#pragma once
// The counters of a Telegram channel's posts (views, forwards, comments),
// asked of the bridge only for the posts on screen: shown posts are
// gathered for 400 ms, asked in batches of no more than 50, and each answer
// counts as fresh for 30 s before a post still on screen is asked again.
// Nothing is asked while the chat is out of view; a bridge without the
// route is never asked again by this controller.

#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "data/telegram/telegram_comments.h"

#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

class PostCountersController {
public:
    static constexpr std::chrono::milliseconds kDebounce{400};
    static constexpr std::chrono::milliseconds kFresh{30000};
    static constexpr std::size_t kBatch = 50;

    // One bridge call for a batch of ids; none: the bridge has no counters.
    using Fetch = std::function<QCoro::Task<std::optional<std::vector<PostCounters>>>(std::vector<QString> eventIds)>;

    // looking: whether the chat is in view now, asked at every run.
    PostCountersController(std::shared_ptr<Clock> clock, std::function<bool()> looking, Fetch fetch);
    ~PostCountersController();
    PostCountersController(const PostCountersController&) = delete;
    PostCountersController& operator=(const PostCountersController&) = delete;

    // A view shows the post (counted), or stops showing it.
    void show(const QString& eventId);
    void hide(const QString& eventId);
    // Asks about the post again at once.
    void renew(const QString& eventId);
    // After a run found the chat out of view: runs at once.
    void resume();

    std::optional<PostCounters> of(const QString& eventId) const;
    // Counters for an album: views from the first member that has them,
    // comments (and the event id they open under) from the first that has
    // comments.
    std::optional<PostCounters> ofAll(const std::vector<QString>& eventIds) const;

    // Told after a fetch stored at least one changed entry.
    [[nodiscard]] Subscription listen(std::function<void()> changed) {
        return changed_.listen([changed = std::move(changed)](const bool&) { changed(); });
    }

    bool paused() const { return paused_; }
    bool unsupported() const { return unsupported_; }
    bool running() const { return running_; }
    std::size_t shownCount() const { return shown_.size(); }

private:
    void arm(std::chrono::milliseconds delay);
    QCoro::Task<void> run();
    void markAsked(const std::vector<QString>& ids);
    QCoro::Task<void> askAbout(std::vector<QString> ids);
    bool anyShownNotAsked() const;

    std::shared_ptr<Clock> clock_;
    std::function<bool()> looking_;
    Fetch fetch_;
    // Shown posts in the order they came, with how many views show each.
    std::vector<QString> shownOrder_;
    std::map<QString, int> shown_;
    std::map<QString, PostCounters> stored_;
    std::map<QString, std::uint64_t> asked_;  // id -> batch token
    std::uint64_t nextToken_ = 0;
    std::map<std::uint64_t, std::unique_ptr<TimerHandle>> expiries_;
    std::unique_ptr<TimerHandle> pending_;
    std::unique_ptr<TimerHandle> spent_;  // the one that fired last
    bool running_ = false;
    bool paused_ = false;
    bool unsupported_ = false;
    EventStream<bool> changed_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
