#pragma once
// The results of the Telegram polls an open chat shows, asked of the bridge
// only for the polls on screen: shown polls are gathered for 400 ms, asked
// in batches of no more than 20, and each answer counts as fresh for 30 s
// before a poll still on screen is asked again. Nothing is asked while the
// chat is out of view; a bridge without poll routes turns the controller
// off for good. Votes (and retractions, with no options) go one at a time
// per poll, and nothing moves before the bridge's answer.

#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "data/telegram/telegram_poll.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class PollResultsController {
public:
    static constexpr std::chrono::milliseconds kQuiet{400};
    static constexpr std::chrono::milliseconds kFresh{30000};
    static constexpr std::size_t kBatch = 20;

    // One bridge call for a batch of ids; none: the bridge has no poll routes.
    using Fetch = std::function<QCoro::Task<std::optional<std::vector<PollResults>>>(std::vector<QString> eventIds)>;
    // A vote: the poll's new results.
    using SendVote = std::function<QCoro::Task<PollResults>(QString eventId, std::vector<QString> options)>;

    // looking: whether the chat is in view now, asked at every run.
    PollResultsController(std::shared_ptr<Clock> clock, std::function<bool()> looking, Fetch fetch, SendVote sendVote);
    ~PollResultsController();
    PollResultsController(const PollResultsController&) = delete;
    PollResultsController& operator=(const PollResultsController&) = delete;

    // A body shows the poll (counted), or stops showing it.
    void show(const QString& eventId);
    void hide(const QString& eventId);
    // After a run found the chat out of view: runs at once.
    void resume();

    std::optional<PollResults> of(const QString& eventId) const;
    // The options of the vote in flight; none without one.
    std::optional<std::vector<QString>> votingFor(const QString& eventId) const;
    // Ends when the vote ended; a second vote for a poll while one is in
    // flight does nothing. A failure reaches the caller after the clean-up,
    // the stored results as they were.
    QCoro::Task<void> vote(QString eventId, std::vector<QString> options);

    // Told when results or votes in flight changed, and when it turned off.
    [[nodiscard]] Subscription listen(std::function<void()> changed) {
        return changed_.listen([changed = std::move(changed)](const bool&) { changed(); });
    }

    bool off() const { return off_; }
    bool missed() const { return missed_; }
    bool busy() const { return busy_; }

private:
    void arm(std::chrono::milliseconds delay);
    QCoro::Task<void> run();
    void markAsked(const std::vector<QString>& ids);
    QCoro::Task<void> askAbout(std::vector<QString> ids);
    bool anyShownNotAsked() const;

    std::shared_ptr<Clock> clock_;
    std::function<bool()> looking_;
    Fetch fetch_;
    SendVote sendVote_;
    // Shown polls in the order they came, with how many bodies show each.
    std::vector<QString> shownOrder_;
    std::map<QString, int> shown_;
    std::map<QString, PollResults> results_;
    std::map<QString, std::uint64_t> asked_;  // id -> batch token
    std::map<QString, std::vector<QString>> voting_;
    std::uint64_t nextToken_ = 0;
    std::map<std::uint64_t, std::unique_ptr<TimerHandle>> expiries_;
    std::unique_ptr<TimerHandle> pending_;
    std::unique_ptr<TimerHandle> spent_;  // the one that fired last
    bool busy_ = false;
    bool missed_ = false;
    bool off_ = false;
    EventStream<bool> changed_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
