/*
 * Checks how settings, network kind and battery level combine into one MediaPolicy. powerSavingOf
 * decides whether motion and blur are on, while the rule for the current network decides what
 * downloads by itself. The two halves are kept apart: saving power leaves downloads as they were,
 * and loadsVideo then applies the video limit to a single file.
 */
#include "features/media/media_policy.h"

#include <gtest/gtest.h>

namespace tolm {
namespace {

TEST(MediaPolicy, PowerSavingByLevelAndBattery) {
    struct Case {
        int level;
        std::optional<int> battery;
        bool saving;
    };
    // Level 0 or below turns saving off whatever the battery, and 100 or above turns it on even
    // without a reading. In between, saving starts when the battery is at or below the level: at
    // level 20, 20 saves and 21 doesn't. An unknown battery then counts as not saving.
    const Case cases[] = {
        {0, 5, false},   {0, std::nullopt, false}, {100, std::nullopt, true}, {100, 100, true},
        {20, 20, true},  {20, 21, false},          {20, std::nullopt, false}, {1, 1, true},
        {99, 99, true},  {10, 0, true},            {-4, 0, false},            {250, std::nullopt, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(powerSavingOf(c.level, c.battery), c.saving) << c.level << " " << c.battery.value_or(-1);
}

TEST(MediaPolicy, AutoDownloadRulesByNetwork) {
    AppSettings settings;
    AutoDownloadRule mobile;
    mobile.photos = false;
    mobile.videoLimit = 1000;
    AutoDownloadRule wifi;
    wifi.stories = false;
    // The mobile rule comes first and the wifi rule second; swapping them would exchange the
    // limits and switches.
    settings.autoDownload = AutoDownload{mobile, wifi};

    struct Case {
        const char* name;
        std::optional<NetworkKind> network;
        bool photos, videos, stories;
        std::int64_t limit;
    };
    // With no report or no connection the mobile rule applies. The wifi rule sets no limit of its
    // own, so it shows the default of 15 * 1024 * 1024 bytes.
    const Case cases[] = {
        {"mobile", NetworkKind::mobile, false, true, true, 1000},
        {"no report yet follows mobile", std::nullopt, false, true, true, 1000},
        {"offline follows mobile", NetworkKind::none, false, true, true, 1000},
        {"wifi with the built-in limit", NetworkKind::wifi, true, true, false, 15 * 1024 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MediaPolicy p = mediaPolicyOf(settings, c.network, std::nullopt);
        EXPECT_EQ(p.downloadPhotos, c.photos);
        EXPECT_EQ(p.downloadVideos, c.videos);
        EXPECT_EQ(p.preloadStories, c.stories);
        EXPECT_EQ(p.videoLimit, c.limit);
    }

    // A rule switched off loads nothing but still reports its limit.
    AutoDownloadRule off = mobile;
    off.enabled = false;
    settings.autoDownload = AutoDownload{off, wifi};
    const MediaPolicy p = mediaPolicyOf(settings, NetworkKind::mobile, std::nullopt);
    EXPECT_FALSE(p.downloadPhotos);
    EXPECT_FALSE(p.downloadVideos);
    EXPECT_FALSE(p.preloadStories);
    EXPECT_EQ(p.videoLimit, 1000);
    // 10 bytes is well under the limit of 1000, so only the switched-off rule can refuse it.
    EXPECT_FALSE(p.loadsVideo(10));
}

TEST(MediaPolicy, PowerSavingStopsMotionNotDownloads) {
    AppSettings settings;
    settings.powerSaverLevel = 30;
    // With the level at 30, a battery of 80 gives the full policy and one of exactly 30 the saving
    // one.
    const MediaPolicy full = mediaPolicyOf(settings, NetworkKind::wifi, 80);
    const MediaPolicy saving = mediaPolicyOf(settings, NetworkKind::wifi, 30);
    EXPECT_FALSE(full.powerSaving);
    EXPECT_TRUE(full.autoplayGifs && full.autoplayVideos && full.animateStickers && full.animateEmoji &&
                full.animateSpoilers && full.blur);
    EXPECT_TRUE(saving.powerSaving);
    EXPECT_FALSE(saving.autoplayGifs || saving.autoplayVideos || saving.animateStickers || saving.animateEmoji ||
                 saving.animateSpoilers || saving.blur);
    EXPECT_EQ(saving.downloadPhotos, full.downloadPhotos);
    EXPECT_EQ(saving.downloadVideos, full.downloadVideos);
    EXPECT_EQ(saving.videoLimit, full.videoLimit);

    settings.animateStickers = false;
    // Read at battery 80, so the sticker setting alone stops the stickers, and emoji keep moving.
    EXPECT_FALSE(mediaPolicyOf(settings, NetworkKind::wifi, 80).animateStickers);
    EXPECT_TRUE(mediaPolicyOf(settings, NetworkKind::wifi, 80).animateEmoji);
}

TEST(MediaPolicy, VideosLoadOnlyWithinTheLimit) {
    MediaPolicy p;
    p.videoLimit = 100;
    // The limit is inclusive, and a negative size is refused like a missing one.
    EXPECT_TRUE(p.loadsVideo(100));
    EXPECT_FALSE(p.loadsVideo(101));
    EXPECT_FALSE(p.loadsVideo(std::nullopt));  // a missing size is not taken as small
    EXPECT_FALSE(p.loadsVideo(-1));
}

} // namespace
} // namespace tolm
