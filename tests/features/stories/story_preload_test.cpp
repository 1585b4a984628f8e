// Which stories load in the background, and that each loads once.

#include "features/stories/story_preload.h"

#include "data/auto_download.h"
#include "features/media/media_providers.h"

#include "story_rig.h"

#include "support/settle.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tolm::test {
namespace {

using Items = std::vector<StoryPreloadItem>;

// A fixed time, so the choice of stories does not depend on the day the tests run.
const QDateTime kNow(QDate(2026, 1, 1), QTime(12, 0));

// The first unread story comes first, then the one before it, then the one after. With five
// stories read up to 2 that gives 3, 2, 4. When all are read, the start is the first story, which
// has none before it.
TEST(StoryPreload, TheStoriesAroundEachPeersFirstUnread) {
    TelegramStoryPeer mixed = peerOf(3, {1, 2, 3});
    mixed.stories[0].skipped = true;
    mixed.stories[2].media = StoryMedia::unknown;
    TelegramStoryPeer video = peerOf(4, {8}, 0, StoryMedia::video);
    const struct {
        const char* name;
        std::vector<TelegramStoryPeer> peers;
        std::set<std::int64_t> skip;
        Items want;
    } cases[] = {
        {"all read: first and second", {peerOf(1, {1, 2, 3}, 3)}, {}, {{1, 1}, {1, 2}}},
        {"third of five unread", {peerOf(1, {1, 2, 3, 4, 5}, 2)}, {}, {{1, 3}, {1, 2}, {1, 4}}},
        {"one story", {peerOf(1, {9})}, {}, {{1, 9}}},
        {"hidden peer", {peerOf(1, {1}), peerOf(2, {1})}, {1}, {{2, 1}}},
        {"short form and unknown media left out", {mixed}, {}, {{3, 2}}},
        {"video", {video}, {}, {{4, 8, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Items got = storiesToPreload(TelegramStories::of(c.peers), c.skip, kNow);
        EXPECT_EQ(got, c.want);
        // isVideo is compared on its own, so it is checked whether or not the items' equality
        // covers it. The smaller size keeps the loop inside both lists, as it also runs after a
        // failed EXPECT_EQ.
        for (std::size_t i = 0; i < std::min(got.size(), c.want.size()); ++i)
            EXPECT_EQ(got[i].isVideo, c.want[i].isVideo);
    }
}

// Stands in for disk and network: the preloader asks whether a story is cached, then loads the
// story or its thumbnail through these callbacks.
struct PreloadRig {
    std::set<std::int64_t> cached;
    std::vector<Mark> stories, thumbs;
    std::set<std::int64_t> failing;
    StoryPreloader preloader{
        [this](std::int64_t, std::int64_t id) { return cached.contains(id); },
        [this](std::int64_t peer, std::int64_t id) -> QCoro::Task<void> {
            stories.push_back({peer, id});
            // The attempt is recorded before the throw, so failed loads appear in `stories` too.
            if (failing.contains(id)) throw ChatException(ChatError::telegramFlood);
            co_return;
        },
        [this](std::int64_t peer, std::int64_t id) -> QCoro::Task<void> {
            thumbs.push_back({peer, id});
            co_return;
        }};
};

TEST(StoryPreload, EachStoryOnceWhileOnAndAgainAfterAFailure) {
    PreloadRig rig;
    const TelegramStories strip = TelegramStories::of({peerOf(1, {1, 2}), peerOf(2, {5}, 0, StoryMedia::video)});
    // Switched off, the call must not mark the stories as loaded either, or the next call would
    // skip them.
    rig.preloader.preload(strip, false, {}, kNow);
    EXPECT_TRUE(rig.stories.empty());

    rig.cached = {2};
    rig.failing = {1};
    rig.preloader.preload(strip, true, {}, kNow);
    settle();
    // Sorted so that the order in which the loads start does not matter.
    std::sort(rig.stories.begin(), rig.stories.end());
    EXPECT_EQ(rig.stories, (std::vector<Mark>{{1, 1}, {2, 5}}));  // 2 is on disk already
    EXPECT_EQ(rig.thumbs, (std::vector<Mark>{{2, 5}}));

    rig.failing.clear();
    // Story 5 loaded and story 2 is cached, so just story 1 is left to try.
    rig.preloader.preload(strip, true, {}, kNow);
    settle();
    EXPECT_EQ(rig.stories, (std::vector<Mark>{{1, 1}, {2, 5}, {1, 1}}));  // only the failed one again
    EXPECT_EQ(rig.thumbs.size(), 1u);
}

TEST(StoryPreload, OnlyWhereTheNetworksRuleTakesStories) {
    AutoDownload rules;
    rules.mobile.stories = false;
    rules.wifi.enabled = true;
    EXPECT_FALSE(canPreloadStories(rules, NetworkKind::mobile));
    EXPECT_TRUE(canPreloadStories(rules, NetworkKind::wifi));
    // Only `enabled` changes here; wifi's `stories` keeps its value, so the network's main switch
    // is enough to stop the loading.
    rules.wifi.enabled = false;
    EXPECT_FALSE(canPreloadStories(rules, NetworkKind::wifi));
}

TEST(StoryPreload, TheProviderFollowsTheAccountsStripWhileStoriesMayLoad) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        StoryRig rig;
        MediaPolicy policy;
        policy.preloadStories = on;
        ProviderContainer container(
            {clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(rig.clock)),
             chatServiceProvider.overrideWithValue(std::static_pointer_cast<ChatService>(rig.service)),
             mediaPolicyProvider.overrideWithValue(policy)});
        // The subscription has to be kept, as it keeps the provider listening while the strip
        // changes below.
        auto keep = container.listen(storyPreloadProvider(kAccount),
                                     std::function<void(const std::shared_ptr<StoryPreloader>&)>([](const auto&) {}));
        auto& strip = *container.notifier(telegramStoriesProvider(kAccount));
        strip.put(peerOf(7, {1, 2}));
        settle();
        // A second change of the strip adds story 3 of peer 8, while the two stories of peer 7
        // must not be asked for again.
        strip.put(peerOf(8, {3}));
        settle();
        std::sort(rig.ops().preloads.begin(), rig.ops().preloads.end());
        EXPECT_EQ(rig.ops().preloads, on ? (std::vector<Mark>{{7, 1}, {7, 2}, {8, 3}}) : std::vector<Mark>{});
    }
}

} // namespace
} // namespace tolm::test
