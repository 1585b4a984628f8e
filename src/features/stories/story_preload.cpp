/*
 * Picks which stories to fetch ahead and runs the fetches in the background. storiesToPreload
 * flattens the strip into a list, preload drops what is cached or already begun and spawns a fetch
 * for the rest, and a failed fetch takes its item back out of the set it was marked in. The
 * provider joins this to the app through one step closure, which reads the present policy, the
 * hidden peers and the time on each call. That closure runs once at creation, then on strip
 * changes and when the policy turns preloading on.
 */
#include "features/stories/story_preload.h"

#include "base/clock.h"
#include "data/chat_service.h"
#include "data/providers.h"
#include "data/stories/telegram_stories_state.h"
#include "features/media/media_providers.h"

namespace tolm {

std::vector<StoryPreloadItem> storiesToPreload(const TelegramStories& stories, const std::set<std::int64_t>& skip,
                                               const QDateTime& now) {
    std::vector<StoryPreloadItem> items;
    for (const TelegramStoryPeer& peer : stories.shown(now)) {
        if (skip.contains(peer.peer) || peer.stories.empty()) continue;
        const int last = int(peer.stories.size()) - 1;
        // Stays 0 when nothing is unread. With five stories and the first unread at index 2, the
        // order added is 2, 1, 3; a peer with a single story gives index 0 alone.
        int j = 0;
        for (int i = 0; i <= last; ++i)
            if (peer.isUnread(peer.stories[std::size_t(i)])) {
                j = i;
                break;
            }
        auto add = [&](int i) {
            const TelegramStory& s = peer.stories[std::size_t(i)];
            // A story left out here is not replaced by one further away, so a peer may give fewer
            // than three items.
            if (s.skipped || (s.media != StoryMedia::photo && s.media != StoryMedia::video)) return;
            items.push_back({peer.peer, s.id, s.media == StoryMedia::video});
        };
        add(j);
        if (j > 0) add(j - 1);
        if (j < last) add(j + 1);
    }
    return items;
}

StoryPreloader::StoryPreloader(IsCached isCached, Download preloadStory, Download preloadThumb)
    : isCached_(std::move(isCached)), preloadStory_(std::move(preloadStory)), preloadThumb_(std::move(preloadThumb)) {}

void StoryPreloader::preload(const TelegramStories& stories, bool enabled, const std::set<std::int64_t>& skip,
                             const QDateTime& now) {
    if (!enabled) return;
    for (const StoryPreloadItem& item : storiesToPreload(stories, skip, now)) {
        if (started_.contains(item) || (isCached_ && isCached_(item.peer, item.id))) continue;
        // Marked before the spawn, because the task starts running at once: a fetch that fails
        // without waiting erases the mark, and marking afterwards would bring it back.
        started_.insert(item);
        tasks_.spawn(fetch(item, false));
        if (item.isVideo && !thumbs_.contains(item)) {
            thumbs_.insert(item);
            tasks_.spawn(fetch(item, true));
        }
    }
}

QCoro::Task<void> StoryPreloader::fetch(StoryPreloadItem item, bool thumb) {
    try {
        const Download& download = thumb ? preloadThumb_ : preloadStory_;
        // Thrown into the catch below, so a missing function removes the mark just as a failed
        // download does.
        if (!download) throw std::runtime_error("story: no download");
        auto running = download(item.peer, item.id);
        co_await tasks_.run(std::move(running));
    } catch (const TaskCancelled&) {
        // Cancelling is not a failure: it passes on and the sets stay as they are.
        throw;
    } catch (...) {
        // Tried again on the next run.
        (thumb ? thumbs_ : started_).erase(item);
    }
}

const StoryPreloadFamily storyPreloadProvider(
    QStringLiteral("storyPreloadProvider"),
    [](Ref& ref, const std::optional<QString>& account) -> std::shared_ptr<StoryPreloader> {
        const std::shared_ptr<ChatService> service = ref.watch(chatServiceProvider);
        const std::shared_ptr<Clock> clock = ref.read(clockProvider);
        // The preloader's callbacks hold the service weakly, so background work does not keep it
        // alive.
        std::weak_ptr<ChatService> weak = service;
        auto preloader = std::make_shared<StoryPreloader>(
            [weak](std::int64_t peer, std::int64_t id) {
                auto s = weak.lock();
                return s && s->telegramStories().telegramStoryCached(peer, id);
            },
            [weak, account](std::int64_t peer, std::int64_t id) -> QCoro::Task<void> {
                auto s = weak.lock();
                // A service that is gone ends the task normally, so the item stays marked as
                // started.
                if (!s) co_return;
                auto t = s->telegramStories().telegramPreloadStory(peer, id, account);
                co_await std::move(t);
            },
            [weak, account](std::int64_t peer, std::int64_t id) -> QCoro::Task<void> {
                auto s = weak.lock();
                if (!s) co_return;
                auto t = s->telegramStories().telegramPreloadStoryThumb(peer, id, account);
                co_await std::move(t);
            });
        ProviderContainer& container = ref.container();
        // Weak, because the listeners below keep copies of step.
        std::weak_ptr<StoryPreloader> held = preloader;
        auto step = [&container, held, clock, account](const TelegramStories& stories) {
            auto p = held.lock();
            if (!p) return;
            std::set<std::int64_t> skip;
            // The hidden list counts only once something else has loaded it.
            if (container.exists(telegramHiddenStoriesProvider(account)))
                for (const TelegramStoryPeer& peer : container.read(telegramHiddenStoriesProvider(account)).storyPeers())
                    skip.insert(peer.peer);
            p->preload(stories, container.read(mediaPolicyProvider).preloadStories, skip, clock->now());
        };
        ref.listen(telegramStoriesProvider(account), std::function<void(const TelegramStories&)>(step));
        // Shared by the copies of the listener. It holds the last seen setting, so step runs when
        // that goes from off to on, not on other policy changes.
        auto on = std::make_shared<bool>(ref.read(mediaPolicyProvider).preloadStories);
        ref.listen(mediaPolicyProvider, std::function<void(const MediaPolicy&)>(
                                            [&container, step, account, on](
                                                const MediaPolicy& policy) {
                                                if (policy.preloadStories && !*on)
                                                    step(container.read(telegramStoriesProvider(account)));
                                                *on = policy.preloadStories;
                                            }));
        // Covers the strip as it is now; the listeners handle later changes.
        step(ref.read(telegramStoriesProvider(account)));
        return preloader;
    },
    Lifetime::autoDispose);

} // namespace tolm
