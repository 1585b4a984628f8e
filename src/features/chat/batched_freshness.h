#pragma once
// What the bridge says of the items on screen (a post's counters, a poll's
// results), asked only for those: shown items are gathered for a quiet
// spell, asked in batches of a fixed size one after another, and each
// answer counts as fresh for a while before an item still on screen is
// asked again. Nothing is asked while the chat is out of view; a bridge
// that has no route for it (the fetch answers none) turns it off for good.
// A failed batch stores nothing and is asked again once it expires.

#include "base/clock.h"
#include "base/feed.h"
#include "base/running_count.h"
#include "base/task_scope.h"
#include "data/chat_exception.h"

#include <QString>

#include <QCoroTask>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

// Value: a plain record with its item's id in eventId and operator==.
template <class Value>
class BatchedFreshness {
public:
    struct Timing {
        std::chrono::milliseconds quiet;
        std::chrono::milliseconds fresh;
        std::size_t batch;
    };
    // One bridge call for a batch of ids; none: the bridge has no route.
    using Fetch = std::function<QCoro::Task<std::optional<std::vector<Value>>>(std::vector<QString> eventIds)>;
    // Ids whose answers in a batch are not stored (they decide otherwise).
    using Held = std::function<bool(const QString& eventId)>;

    // looking: whether the chat is in view now, asked at every run.
    BatchedFreshness(std::shared_ptr<Clock> clock, std::function<bool()> looking, Fetch fetch, Timing timing,
                     Held held = {})
        : clock_(std::move(clock)), looking_(std::move(looking)), fetch_(std::move(fetch)), timing_(timing),
          held_(std::move(held)) {}
    BatchedFreshness(const BatchedFreshness&) = delete;
    BatchedFreshness& operator=(const BatchedFreshness&) = delete;

    // A view shows the item (counted), or stops showing it.
    void show(const QString& eventId) {
        if (eventId.isEmpty()) return;
        if (shown_[eventId]++ == 0) shownOrder_.push_back(eventId);
        arm(timing_.quiet);
    }
    void hide(const QString& eventId) {
        const auto it = shown_.find(eventId);
        if (it == shown_.end()) return;
        if (--it->second > 0) return;
        shown_.erase(it);
        std::erase(shownOrder_, eventId);
    }
    // Asks about the item again at once.
    void renew(const QString& eventId) {
        asked_.erase(eventId);
        arm(std::chrono::milliseconds(0));
    }
    // After a run found the chat out of view: runs at once.
    void resume() {
        if (!missed_) return;
        missed_ = false;
        arm(std::chrono::milliseconds(0));
    }
    // Stores an answer got otherwise (as to a vote); it counts as fresh.
    // Tells nobody: the caller does.
    void put(Value value) {
        const QString id = value.eventId;
        stored_.insert_or_assign(id, std::move(value));
        markAsked({id});
    }

    std::optional<Value> of(const QString& eventId) const {
        const auto it = stored_.find(eventId);
        if (it == stored_.end()) return std::nullopt;
        return it->second;
    }
    const std::map<QString, Value>& stored() const { return stored_; }

    // Told after a fetch stored at least one changed entry, and when it
    // turned off.
    [[nodiscard]] Subscription listen(std::function<void()> changed) {
        return changed_.listen([changed = std::move(changed)](const bool&) { changed(); });
    }

    bool missed() const { return missed_; }
    bool off() const { return off_; }
    bool busy() const { return busy_; }
    std::size_t shownCount() const { return shown_.size(); }

private:
    void arm(std::chrono::milliseconds delay) {
        if (off_) return;
        if (pending_) pending_->cancel();
        // A timer is never destroyed from inside its own call: the one that
        // fired last is kept until the next one replaces it.
        static_cast<void>(std::exchange(spent_, std::move(pending_)));
        pending_ = clock_->startTimer(delay, [this] { tasks_.spawn(run()); });
    }

    bool anyShownNotAsked() const {
        return std::any_of(shownOrder_.begin(), shownOrder_.end(),
                           [this](const QString& id) { return asked_.count(id) == 0; });
    }

    QCoro::Task<void> run() {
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
            for (std::size_t from = 0; from < wanted.size(); from += timing_.batch) {
                if (off_) break;
                std::vector<QString> slice(
                    wanted.begin() + std::ptrdiff_t(from),
                    wanted.begin() + std::ptrdiff_t(std::min(wanted.size(), from + timing_.batch)));
                markAsked(slice);
                auto asking = askAbout(std::move(slice));
                co_await std::move(asking);
            }
        }
        // Items that came into view meanwhile.
        if (anyShownNotAsked()) arm(timing_.quiet);
    }

    void markAsked(const std::vector<QString>& ids) {
        // Spent expiry timers go here, never from inside their own call.
        std::erase_if(expiries_, [](const auto& entry) { return !entry.second || !entry.second->isActive(); });
        const std::uint64_t token = ++nextToken_;
        for (const QString& id : ids) asked_[id] = token;
        expiries_[token] = clock_->startTimer(timing_.fresh, [this, token, ids] {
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

    QCoro::Task<void> askAbout(std::vector<QString> ids) {
        std::optional<std::vector<Value>> answer;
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
        for (Value& value : *answer) {
            if (held_ && held_(value.eventId)) continue;
            const auto it = stored_.find(value.eventId);
            if (it != stored_.end() && it->second == value) continue;
            const QString id = value.eventId;
            stored_.insert_or_assign(id, std::move(value));
            changed = true;
        }
        if (changed) changed_.emit(true);
    }

    std::shared_ptr<Clock> clock_;
    std::function<bool()> looking_;
    Fetch fetch_;
    Timing timing_;
    Held held_;
    // Shown items in the order they came, with how many views show each.
    std::vector<QString> shownOrder_;
    std::map<QString, int> shown_;
    std::map<QString, Value> stored_;
    std::map<QString, std::uint64_t> asked_;  // id -> batch token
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
