#pragma once
// Background downloads of the stories around each followed peer's first
// unread story, so a story opens without waiting. One preloader per
// Telegram account (storyPreloadProvider); the chat list keeps it alive
// while it shows that account. It runs when the account's strip changes and
// when stories may preload again on this network, and goes through the
// chat service's story downloads (the download queue sets the pace, as
// background entries). Each story's media is asked for once per preloader;
// a failed one is tried again on the next run.

#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/telegram/telegram_stories.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

struct StoryPreloadItem {
    std::int64_t peer = 0;
    std::int64_t id = 0;
    bool isVideo = false;
    // Peer and id only.
    bool operator==(const StoryPreloadItem& o) const { return peer == o.peer && id == o.id; }
    bool operator<(const StoryPreloadItem& o) const { return peer != o.peer ? peer < o.peer : id < o.id; }
};

// For each live peer of the strip at now, in strip order, not in skip: its
// first unread story (its first when all are read), then the one before and
// the one after; stories only in short form or of unknown media are left out.
std::vector<StoryPreloadItem> storiesToPreload(const TelegramStories& stories, const std::set<std::int64_t>& skip,
                                               const QDateTime& now);

class StoryPreloader {
public:
    using IsCached = std::function<bool(std::int64_t peer, std::int64_t id)>;
    using Download = std::function<QCoro::Task<void>(std::int64_t peer, std::int64_t id)>;

    StoryPreloader(IsCached isCached, Download preloadStory, Download preloadThumb);

    // Starts the downloads and returns; nothing when not enabled.
    void preload(const TelegramStories& stories, bool enabled, const std::set<std::int64_t>& skip,
                 const QDateTime& now);

    const std::set<StoryPreloadItem>& started() const { return started_; }
    const std::set<StoryPreloadItem>& thumbs() const { return thumbs_; }

private:
    QCoro::Task<void> fetch(StoryPreloadItem item, bool thumb);

    IsCached isCached_;
    Download preloadStory_;
    Download preloadThumb_;
    std::set<StoryPreloadItem> started_;
    std::set<StoryPreloadItem> thumbs_;
    TaskScope tasks_;  // last: cancelled first
};

using StoryPreloadFamily = ProviderFamily<std::shared_ptr<StoryPreloader>, std::optional<QString>>;
extern const StoryPreloadFamily storyPreloadProvider;

} // namespace tolm
