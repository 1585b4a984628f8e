#include "features/polls/poll_results.h"

#include "base/running_count.h"
#include "data/chat_exception.h"

#include <algorithm>

namespace tolm {

PollResultsController::PollResultsController(std::shared_ptr<Clock> clock, std::function<bool()> looking, Fetch fetch,
                                             SendVote sendVote)
    : clock_(std::move(clock)), looking_(std::move(looking)), fetch_(std::move(fetch)),
      sendVote_(std::move(sendVote)) {}

PollResultsController::~PollResultsController() = default;

void PollResultsController::show(const QString& eventId) {
    if (eventId.isEmpty()) return;
    if (shown_[eventId]++ == 0) shownOrder_.push_back(eventId);
    arm(kQuiet);
}

void PollResultsController::hide(const QString& eventId) {
    const auto it = shown_.find(eventId);
    if (it == shown_.end()) return;
    if (--it->second > 0) return;
    shown_.erase(it);
    std::erase(shownOrder_, eventId);
}

void PollResultsController::resume() {
    if (!missed_) return;
    missed_ = false;
    arm(std::chrono::milliseconds(0));
}

std::optional<PollResults> PollResultsController::of(const QString& eventId) const {
    const auto it = results_.find(eventId);
    if (it == results_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::vector<QString>> PollResultsController::votingFor(const QString& eventId) const {
    const auto it = voting_.find(eventId);
    if (it == voting_.end()) return std::nullopt;
    return it->second;
}

void PollResultsController::arm(std::chrono::milliseconds delay) {
    if (off_) return;
    if (pending_) pending_->cancel();
    // A timer is never destroyed from inside its own call: the one that
    // fired last is kept until the next one replaces it.
    static_cast<void>(std::exchange(spent_, std::move(pending_)));
    pending_ = clock_->startTimer(delay, [this] { tasks_.spawn(run()); });
}

bool PollResultsController::anyShownNotAsked() const {
    return std::any_of(shownOrder_.begin(), shownOrder_.end(),
                       [this](const QString& id) { return asked_.count(id) == 0; });
}

QCoro::Task<void> PollResultsController::run() {
    if (pending_) pending_->cancel();
    if (busy_ || off_) co_return;
    if (looking_ && !looking_()) {
        // Nothing is asked while the chat is out of view.
        missed_ = true;
        co_return;
    }
    std::vector<QString> wanted;
    for (const QString& id : shownOrder_)
        if (asked_.count(id) == 0) wanted.push_back(id);
    if (!wanted.empty()) {
        const RunningFlag busyNow(tasks_, busy_);
        for (std::size_t from = 0; from < wanted.size(); from += kBatch) {
            if (off_) break;
            std::vector<QString> slice(wanted.begin() + std::ptrdiff_t(from),
                                       wanted.begin() + std::ptrdiff_t(std::min(wanted.size(), from + kBatch)));
            markAsked(slice);
            auto asking = askAbout(std::move(slice));
            co_await std::move(asking);
        }
    }
    // Polls that came into view meanwhile.
    if (anyShownNotAsked()) arm(kQuiet);
}

void PollResultsController::markAsked(const std::vector<QString>& ids) {
    // Spent expiry timers go here, never from inside their own call.
    std::erase_if(expiries_, [](const auto& entry) { return !entry.second || !entry.second->isActive(); });
    const std::uint64_t token = ++nextToken_;
    for (const QString& id : ids) asked_[id] = token;
    expiries_[token] = clock_->startTimer(kFresh, [this, token, ids] {
        bool again = false;
        for (const QString& id : ids) {
            const auto it = asked_.find(id);
            if (it == asked_.end() || it->second != token) continue;  // asked again since
            asked_.erase(it);
            again = again || shown_.count(id) > 0;
        }
        if (again && !(pending_ && pending_->isActive()) && !busy_) arm(std::chrono::milliseconds(0));
    });
}

QCoro::Task<void> PollResultsController::askAbout(std::vector<QString> ids) {
    std::optional<std::vector<PollResults>> answer;
    try {
        auto fetching = tasks_.run(fetch_(std::move(ids)));
        answer = co_await std::move(fetching);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException&) {
        // Nothing is stored; the batch is asked again once it expires.
        co_return;
    }
    if (!answer) {
        off_ = true;
        if (pending_) pending_->cancel();
        changed_.emit(true);
        co_return;
    }
    bool changed = false;
    for (PollResults& results : *answer) {
        // A vote in flight decides by its own answer.
        if (voting_.count(results.eventId) > 0) continue;
        const auto it = results_.find(results.eventId);
        if (it != results_.end() && it->second == results) continue;
        const QString id = results.eventId;
        results_.insert_or_assign(id, std::move(results));
        changed = true;
    }
    if (changed) changed_.emit(true);
}

QCoro::Task<void> PollResultsController::vote(QString eventId, std::vector<QString> options) {
    if (voting_.count(eventId) > 0) co_return;
    const CancelToken token = tasks_.token();
    voting_[eventId] = options;
    changed_.emit(true);
    std::exception_ptr failure;
    try {
        auto sending = token.run(sendVote_(eventId, std::move(options)));
        PollResults results = co_await std::move(sending);
        const QString id = results.eventId;
        results_.insert_or_assign(id, std::move(results));
        markAsked({eventId});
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
