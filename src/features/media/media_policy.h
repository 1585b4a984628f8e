#pragma once
// Which media load and move by themselves on this network and battery: one
// value computed from the settings, the network kind and the battery level.

#include "data/settings.h"
#include "platform/network_kind.h"

#include <cstdint>
#include <optional>

namespace tolm {

struct MediaPolicy {
    bool downloadPhotos = true;
    bool downloadVideos = true;
    std::int64_t videoLimit = 10 * 1024 * 1024;
    bool preloadStories = true;
    bool autoplayGifs = true;
    bool autoplayVideos = true;
    bool animateStickers = true;
    bool animateEmoji = true;
    bool animateSpoilers = true;
    bool blur = true;
    bool powerSaving = false;

    bool operator==(const MediaPolicy&) const = default;

    // A video of size bytes loads by itself (unknown sizes count as too big).
    bool loadsVideo(std::optional<std::int64_t> size) const {
        return downloadVideos && size && *size >= 0 && *size <= videoLimit;
    }
};

// network: none until the first report, which follows the mobile rule.
// battery: percent, none where no monitor reports one (the desktop).
MediaPolicy mediaPolicyOf(const AppSettings& settings, std::optional<NetworkKind> network,
                          std::optional<int> battery);

// Power saving: level 100 or more always; 1..99 when the battery is known
// and not above the level; 0 never.
bool powerSavingOf(int powerSaverLevel, std::optional<int> battery);

} // namespace tolm
