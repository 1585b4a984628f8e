#include "features/conversation/post_counters.h"

#include "data/chat_exception.h"
#include "base/running_count.h"

#include <algorithm>

namespace tolm {

PostCountersController::PostCountersController(std::shared_ptr<Clock> clock, std::function<bool()> looking,
                                               Fetch fetch)
    : clock_(std::move(clock)), looking_(std::move(looking)), fetch_(std::move(fetch)) {}

PostCountersController::~PostCountersController() = default;

void PostCountersController::show(const QString& eventId) {
    if (eventId.isEmpty()) return;
    if (shown_[eventId]++ == 0) shownOrder_.push_back(eventId);
    arm(kDebounce);
}

void PostCountersController::hide(const QString& eventId) {
    const auto it = shown_.find(eventId);
    if (it == shown_.end()) return;
    if (--it->second > 0) return;
    shown_.erase(it);
    std::erase(shownOrder_, eventId);
}

void PostCountersController::renew(const QString& eventId) {
    asked_.erase(eventId);
    arm(std::chrono::milliseconds(0));
}

void PostCountersController::resume() {
    if (!paused_) return;
    paused_ = false;
    arm(std::chrono::milliseconds(0));
}

std::optional<PostCounters> PostCountersController::of(const QString& eventId) const {
    const auto it = stored_.find(eventId);
    if (it == stored_.end()) return std::nullopt;
    return it->second;
}

std::optional<PostCounters> PostCountersController::ofAll(const std::vector<QString>& eventIds) const {
    const PostCounters* views = nullptr;
    const PostCounters* comments = nullptr;
    for (const QString& id : eventIds) {
        const auto it = stored_.find(id);
        if (it == stored_.end()) continue;
        if (!views && it->second.views) views = &it->second;
        if (!comments && it->second.comments) comments = &it->second;
    }
    if (!comments) return views ? std::optional<PostCounters>(*views) : std::nullopt;
    if (!views || views == comments) return *comments;
    PostCounters out = *comments;
    out.views = views->views;
    if (!out.forwards) out.forwards = views->forwards;
    return out;
}

void PostCountersController::arm(std::chrono::milliseconds delay) {
    if (unsupported_) return;
    if (pending_) pending_->cancel();
    // A timer is never destroyed from inside its own call: the one that
    // fired last is kept until the next one replaces it.
    static_cast<void>(std::exchange(spent_, std::move(pending_)));
    pending_ = clock_->startTimer(delay, [this] { tasks_.spawn(run()); });
}

bool PostCountersController::anyShownNotAsked() const {
    return std::any_of(shownOrder_.begin(), shownOrder_.end(),
                       [this](const QString& id) { return asked_.count(id) == 0; });
}

QCoro::Task<void> PostCountersController::run() {
    if (pending_) pending_->cancel();
    if (running_ || unsupported_) co_return;
    if (looking_ && !looking_()) {
        // Nothing is asked while the chat is out of view.
        paused_ = true;
        co_return;
    }
    std::vector<QString> wanted;
    for (const QString& id : shownOrder_)
        if (asked_.count(id) == 0) wanted.push_back(id);
    if (!wanted.empty()) {
        const RunningFlag runningNow(tasks_, running_);
        for (std::size_t from = 0; from < wanted.size(); from += kBatch) {
            if (unsupported_) break;
            std::vector<QString> slice(wanted.begin() + std::ptrdiff_t(from),
                                       wanted.begin() + std::ptrdiff_t(std::min(wanted.size(), from + kBatch)));
            markAsked(slice);
            auto asking = askAbout(std::move(slice));
            co_await std::move(asking);
        }
    }
    // Posts that came meanwhile.
    if (anyShownNotAsked()) arm(kDebounce);
}

void PostCountersController::markAsked(const std::vector<QString>& ids) {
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
        if (again && !(pending_ && pending_->isActive()) && !running_) arm(std::chrono::milliseconds(0));
    });
}

QCoro::Task<void> PostCountersController::askAbout(std::vector<QString> ids) {
    std::optional<std::vector<PostCounters>> answer;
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
        unsupported_ = true;
        if (pending_) pending_->cancel();
        co_return;
    }
    bool changed = false;
    for (PostCounters& counters : *answer) {
        const auto it = stored_.find(counters.eventId);
        if (it != stored_.end() && it->second == counters) continue;
        const QString id = counters.eventId;
        stored_.insert_or_assign(id, std::move(counters));
        changed = true;
    }
    if (changed) changed_.emit(true);
}

} // namespace tolm
