/*
 * Shares a few transfer slots between story downloads and playing streams. A fetch puts an entry
 * in the map and in the waiting line, then pump starts what next allows; each run that ends gives
 * its slot back and pumps again. An entry stays in the map while it waits, runs or pauses before a
 * retry, which is how later asks for its key join it. Streams only count against the slots,
 * through a weak link that outlasts the queue harmlessly.
 */
#include "data/bridges/story_download_queue.h"

#include "base/pause.h"
#include "data/chat_exception.h"

#include <algorithm>

namespace tolm {

StoryStreamPlace::StoryStreamPlace(StoryStreamPlace&& other) noexcept : queue_(std::move(other.queue_)) {
    other.queue_.reset();
}

StoryStreamPlace& StoryStreamPlace::operator=(StoryStreamPlace&& other) noexcept {
    // Without this test a self-assignment would give back the slot it is meant to keep.
    if (this != &other) {
        release();
        queue_ = std::move(other.queue_);
        other.queue_.reset();
    }
    return *this;
}

StoryStreamPlace::~StoryStreamPlace() {
    release();
}

// The link is dropped before giveBack, so a second call finds nothing to lock. The inner pointer
// is null once the queue's destructor has begun.
void StoryStreamPlace::release() {
    const auto queue = queue_.lock();
    queue_.reset();
    if (queue && *queue) (*queue)->giveBack();
}

StoryDownloadQueue::StoryDownloadQueue(Wait wait)
    : wait_(wait ? std::move(wait) : Wait(pauseFor)), self_(std::make_shared<StoryDownloadQueue*>(this)) {}

StoryDownloadQueue::~StoryDownloadQueue() {
    *self_ = nullptr;
}

QCoro::Task<QString> StoryDownloadQueue::fetch(QString key, Start start, bool shown) {
    if (const auto known = entries_.find(key); known != entries_.end()) {
        // Copied before show, whose pump may run the entry to its end and erase it from the map,
        // leaving the iterator dangling. The start passed by this caller is not used.
        const Completion<QString> done = known->second->done;
        if (shown) show(key);
        QString path = co_await done.wait();
        co_return path;
    }
    auto entry = std::make_shared<Entry>();
    entry->key = key;
    entry->start = std::move(start);
    entry->shown = shown;
    entry->order = ++counter_;
    const Completion<QString> done = entry->done;
    entries_[key] = entry;
    waiting_.push_back(entry);
    pump();
    QString path = co_await done.wait();
    co_return path;
}

void StoryDownloadQueue::show(const QString& key) {
    const auto known = entries_.find(key);
    if (known == entries_.end()) return;
    known->second->shown = true;
    known->second->order = ++counter_;
    pump();
}

// Checks no limit, so streams can push the load past the slots: 3 downloads and 2 streams make 5,
// and nothing new starts until that falls to 3 for a shown story or 2 for another.
StoryStreamPlace StoryDownloadQueue::reserve() {
    ++reserved_;
    return StoryStreamPlace(self_);
}

void StoryDownloadQueue::giveBack() {
    reserved_ = std::max(0, reserved_ - 1);
    pump();
}

// An entry pausing before a retry is not in the line either, so it is left alone and gives false.
bool StoryDownloadQueue::drop(const QString& key) {
    const auto at = std::find_if(waiting_.begin(), waiting_.end(), [&](const EntryPtr& e) { return e->key == key; });
    if (at == waiting_.end()) return false;
    EntryPtr entry = *at;
    waiting_.erase(at);
    entries_.erase(key);
    entry->done.fail(std::make_exception_ptr(
        ChatException(ChatError::unknown, QStringLiteral("story: no longer wanted"))));
    return true;
}

bool StoryDownloadQueue::isRunning(const QString& key) const {
    const auto known = entries_.find(key);
    if (known == entries_.end()) return false;
    return std::none_of(waiting_.begin(), waiting_.end(), [&](const EntryPtr& e) { return e->key == key; });
}

StoryDownloadQueue::EntryPtr StoryDownloadQueue::next() {
    const int busy = running_ + reserved_;
    auto shown = waiting_.end();
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it)
        if ((*it)->shown && (shown == waiting_.end() || (*it)->order > (*shown)->order)) shown = it;
    auto chosen = waiting_.end();
    if (shown != waiting_.end()) {
        // One more than the usual limit: with 3 busy a shown story still starts as the fourth,
        // with 4 it waits.
        if (busy <= kSlots) chosen = shown;
    } else if (!waiting_.empty() && busy < kSlots) {
        chosen = waiting_.begin();
    }
    if (chosen == waiting_.end()) return nullptr;
    EntryPtr entry = *chosen;
    waiting_.erase(chosen);
    return entry;
}

void StoryDownloadQueue::pump() {
    while (EntryPtr entry = next()) {
        // Counted before the spawn, since a run may reach its own decrement and pump before spawn
        // returns.
        ++running_;
        ++entry->attempts;
        tasks_.spawn(run(std::move(entry)));
    }
}

QCoro::Task<void> StoryDownloadQueue::run(EntryPtr entry) {
    std::exception_ptr failure;
    bool flood = false;
    try {
        auto started = entry->start();
        QString path = co_await tasks_.run(std::move(started));
        --running_;
        // Erased before completing, so an ask made from then on starts a new download.
        entries_.erase(entry->key);
        entry->done.complete(std::move(path));
        pump();
        co_return;
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        flood = e.error() == ChatError::telegramFlood;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    --running_;
    // The attempt just refused is already counted: refusals 1 to 7 lead to a retry, the eighth
    // fails the callers. The slot is free during the pause.
    if (flood && entry->attempts < kStarts) {
        tasks_.spawn(retry(entry));
        pump();
        co_return;
    }
    entries_.erase(entry->key);
    entry->done.fail(failure);
    pump();
}

QCoro::Task<void> StoryDownloadQueue::retry(EntryPtr entry) {
    // Pauses of 800, 1600, 2400 and 3200 ms, then 4000 ms from the fifth refusal on.
    const auto delay = std::chrono::milliseconds(std::min(entry->attempts * 800, 4000));
    co_await tasks_.run(wait_(delay));
    // At the front, so it goes before the stories not shown that were asked later.
    waiting_.push_front(std::move(entry));
    pump();
}

} // namespace tolm
