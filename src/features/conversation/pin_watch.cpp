/*
 * Keeps one timed entry per event id in pending_. asked() makes the entry, seen() checks it
 * against each new pinned list, and expired() ends it when its timer fires. The last two report a
 * refusal through onRefused_.
 */
#include "features/conversation/pin_watch.h"

#include "base/clock.h"

#include <vector>

namespace tolm {

PinWatch::PinWatch(std::shared_ptr<Clock> clock, std::function<void()> onRefused)
    : clock_(std::move(clock)), onRefused_(std::move(onRefused)) {}

PinWatch::~PinWatch() { stop(); }

void PinWatch::asked(const QString& eventId, const PinnedMessages& pinned, bool wantPinned) {
    spent_.clear();
    pending_.erase(eventId);
    Asked entry;
    entry.wanted = wantPinned;
    // A list that already shows the wanted state counts as reached, so the timeout stays silent
    // but a later loss is still reported.
    entry.reached = pinned.isPinned(eventId) == wantPinned;
    entry.timer = clock_->startTimer(kWait, [this, eventId] { expired(eventId); });
    pending_[eventId] = std::move(entry);
}

void PinWatch::expired(const QString& eventId) {
    const auto it = pending_.find(eventId);
    if (it == pending_.end()) return;
    const bool reached = it->second.reached;
    // The timer is not destroyed from its own call: it waits for the next change.
    spent_.push_back(std::move(it->second.timer));
    pending_.erase(it);
    if (!reached && onRefused_) onRefused_();
}

void PinWatch::seen(const PinnedMessages& pinned) {
    // onRefused_ may call asked() or stop() and so change pending_; the loop walks a copy of the
    // ids and looks each one up again.
    std::vector<QString> ids;
    for (const auto& [id, entry] : pending_) ids.push_back(id);
    for (const QString& id : ids) {
        const auto it = pending_.find(id);
        if (it == pending_.end()) continue;
        const bool present = pinned.isPinned(id);
        if (present == it->second.wanted) {
            it->second.reached = true;
        } else if (it->second.reached) {
            // Shown and then lost again: refused.
            pending_.erase(it);
            if (onRefused_) onRefused_();
        }
    }
}

void PinWatch::stop() {
    pending_.clear();
    spent_.clear();
}

} // namespace tolm
