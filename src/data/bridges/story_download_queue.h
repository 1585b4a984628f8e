#pragma once
// The one line every story download and every story video stream waits in:
// the bridge limits how fast an account may fetch, so no more than three
// transfers are busy at a time (a fourth for the story on screen), the story
// shown last goes first, the others in the order asked, and a download the
// bridge refused for flooding is tried again after a growing wait (up to
// eight starts). Entries are keyed by the file they fill; asking for a key
// already in the line shares its download.

#include "base/completion.h"
#include "base/task_scope.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace tolm {

class StoryDownloadQueue;

// One slot held by a playing stream until released (or destroyed).
class StoryStreamPlace {
public:
    StoryStreamPlace() = default;
    StoryStreamPlace(StoryStreamPlace&& other) noexcept;
    StoryStreamPlace& operator=(StoryStreamPlace&& other) noexcept;
    StoryStreamPlace(const StoryStreamPlace&) = delete;
    StoryStreamPlace& operator=(const StoryStreamPlace&) = delete;
    ~StoryStreamPlace();
    // The first call gives the slot back; later ones do nothing.
    void release();

private:
    friend class StoryDownloadQueue;
    explicit StoryStreamPlace(std::weak_ptr<StoryDownloadQueue*> queue) : queue_(std::move(queue)) {}
    std::weak_ptr<StoryDownloadQueue*> queue_;
};

class StoryDownloadQueue {
public:
    using Start = std::function<QCoro::Task<QString>()>;
    using Wait = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    static constexpr int kSlots = 3;
    static constexpr int kStarts = 8;

    // wait: the pause before a retry (a timer when none).
    explicit StoryDownloadQueue(Wait wait = nullptr);
    ~StoryDownloadQueue();
    StoryDownloadQueue(const StoryDownloadQueue&) = delete;
    StoryDownloadQueue& operator=(const StoryDownloadQueue&) = delete;

    // The key's download, started when a slot is free; a known key shares
    // its entry (marked shown first when shown).
    QCoro::Task<QString> fetch(QString key, Start start, bool shown);
    // Marks a waiting or running entry as on screen, the latest so.
    void show(const QString& key);
    // One slot for a stream, at once whatever the load.
    StoryStreamPlace reserve();
    // A waiting entry leaves the line, its callers failing with unknown
    // "story: no longer wanted"; false for one running or not there.
    bool drop(const QString& key);
    // Known and not waiting: running or waiting to retry.
    bool isRunning(const QString& key) const;

    int running() const { return running_; }
    int reserved() const { return reserved_; }
    std::size_t waiting() const { return waiting_.size(); }

private:
    friend class StoryStreamPlace;
    struct Entry {
        QString key;
        Start start;
        Completion<QString> done;
        bool shown = false;
        std::int64_t order = 0;
        int attempts = 0;
    };
    using EntryPtr = std::shared_ptr<Entry>;

    void pump();
    EntryPtr next();
    QCoro::Task<void> run(EntryPtr entry);
    QCoro::Task<void> retry(EntryPtr entry);
    void giveBack();

    Wait wait_;
    std::map<QString, EntryPtr> entries_;
    std::deque<EntryPtr> waiting_;
    int running_ = 0;
    int reserved_ = 0;
    std::int64_t counter_ = 0;
    // What the stream places hold: gone with the queue.
    std::shared_ptr<StoryDownloadQueue*> self_;
    TaskScope tasks_;
};

} // namespace tolm
