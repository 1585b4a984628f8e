/*
 * Collects read positions and passes on the latest, or "all read" in its place, through the Marks
 * callbacks. seen() stores a position, the two timers or a change of watching lead to send(), and
 * send() empties what is stored.
 */
#include "features/conversation/read_advance.h"

namespace tolm {

ReadAdvance::ReadAdvance(Marks marks, std::shared_ptr<Clock> clock, bool watching, std::chrono::milliseconds quiet,
                         std::chrono::milliseconds cap)
    : marks_(std::move(marks)), clock_(std::move(clock)), quiet_(quiet), cap_(cap), watching_(watching) {}

ReadAdvance::~ReadAdvance() = default;

void ReadAdvance::seen(const QString& eventId, bool atEnd) {
    if (disposed_) return;
    pending_ = eventId;
    if (atEnd) {
        pendingAtEnd_ = true;
        if (watching_) send();
    } else if (!pendingAtEnd_ && watching_) {
        // A position behind a pending "all read" changes nothing to send.
        startTimers();
    }
}

// Each new position restarts the quiet timer but leaves a running cap alone. With 1 s and 5 s,
// positions arriving every 0.8 s keep pushing the first back, and the cap sends at 5 s.
void ReadAdvance::startTimers() {
    quietTimer_ = clock_->startTimer(quiet_, [this] { send(); });
    if (!capTimer_ || !capTimer_->isActive()) capTimer_ = clock_->startTimer(cap_, [this] { send(); });
}

void ReadAdvance::send() {
    // Stopped, not dropped: send may run inside either timer's own call.
    if (quietTimer_) quietTimer_->cancel();
    if (capTimer_) capTimer_->cancel();
    // Emptied before the callbacks run, so a position noted from inside one stays pending for the
    // next send.
    const std::optional<QString> upTo = std::exchange(pending_, std::nullopt);
    const bool all = std::exchange(pendingAtEnd_, false);
    if (all) {
        if (marks_.all) marks_.all();
    } else if (upTo) {
        if (marks_.upTo) marks_.upTo(*upTo);
    }
}

void ReadAdvance::setWatching(bool watching) {
    if (watching == watching_ || disposed_) return;
    if (watching) {
        watching_ = true;
        if (pendingAtEnd_) send();
        else if (pending_) startTimers();
    } else {
        send();
        watching_ = false;
    }
}

void ReadAdvance::dispose() {
    if (disposed_) return;
    // Positions noted while not watched are dropped here unsent.
    if (watching_) send();
    if (quietTimer_) quietTimer_->cancel();
    if (capTimer_) capTimer_->cancel();
    disposed_ = true;
}

} // namespace tolm
