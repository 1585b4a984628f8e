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
#include "features/chat/batched_freshness.h"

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
    using Fetch = BatchedFreshness<PollResults>::Fetch;
    // A vote: the poll's new results.
    using SendVote = std::function<QCoro::Task<PollResults>(QString eventId, std::vector<QString> options)>;

    // looking: whether the chat is in view now, asked at every run.
    PollResultsController(std::shared_ptr<Clock> clock, std::function<bool()> looking, Fetch fetch, SendVote sendVote);
    ~PollResultsController();
    PollResultsController(const PollResultsController&) = delete;
    PollResultsController& operator=(const PollResultsController&) = delete;

    // A body shows the poll (counted), or stops showing it.
    void show(const QString& eventId) { results_.show(eventId); }
    void hide(const QString& eventId) { results_.hide(eventId); }
    // After a run found the chat out of view: runs at once.
    void resume() { results_.resume(); }

    std::optional<PollResults> of(const QString& eventId) const { return results_.of(eventId); }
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

    bool off() const { return results_.off(); }
    bool missed() const { return results_.missed(); }
    bool busy() const { return results_.busy(); }

private:
    SendVote sendVote_;
    std::map<QString, std::vector<QString>> voting_;
    // A vote in flight decides by its own answer.
    BatchedFreshness<PollResults> results_;
    EventStream<bool> changed_;
    Subscription resultsChanged_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
