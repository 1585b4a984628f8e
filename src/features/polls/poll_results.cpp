/*
 * Joins two sources of change into one stream: results fetched in batches, and votes in flight
 * held in voting_. A vote is entered there before it is sent and taken out once answered or
 * failed, and listeners hear both moments.
 */
#include "features/polls/poll_results.h"

namespace tolm {

PollResultsController::PollResultsController(std::shared_ptr<Clock> clock, std::function<bool()> looking, Fetch fetch,
                                             SendVote sendVote)
    : sendVote_(std::move(sendVote)),
      results_(std::move(clock), std::move(looking), std::move(fetch), {kQuiet, kFresh, kBatch},
               [this](const QString& eventId) { return voting_.count(eventId) > 0; }) {
    resultsChanged_ = results_.listen([this] { changed_.emit(true); });
}

PollResultsController::~PollResultsController() = default;

std::optional<std::vector<QString>> PollResultsController::votingFor(const QString& eventId) const {
    const auto it = voting_.find(eventId);
    if (it == voting_.end()) return std::nullopt;
    return it->second;
}

QCoro::Task<void> PollResultsController::vote(QString eventId, std::vector<QString> options) {
    if (voting_.count(eventId) > 0) co_return;
    const CancelToken token = tasks_.token();
    // Copied, because options is moved into the request below; entered before the emit so
    // listeners already find it through votingFor.
    voting_[eventId] = options;
    changed_.emit(true);
    std::exception_ptr failure;
    try {
        auto sending = token.run(sendVote_(eventId, std::move(options)));
        PollResults results = co_await std::move(sending);
        // Stored before the entry goes, so a listener told of the vote's end finds the new
        // results.
        results_.put(std::move(results));
    } catch (const TaskCancelled&) {
        throw;  // gone with the controller: nothing of it is touched
    } catch (...) {
        failure = std::current_exception();
    }
    voting_.erase(eventId);
    changed_.emit(true);
    if (failure) std::rethrow_exception(failure);
}

} // namespace tolm
