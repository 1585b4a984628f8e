/*
 * Combines the user's settings with the network kind and battery level into one plain value. The
 * network kind picks the download rule, while power saving turns off autoplay, animations and blur
 * but leaves downloads alone.
 */
#include "features/media/media_policy.h"

namespace tolm {

bool powerSavingOf(int level, std::optional<int> battery) {
    if (level >= 100)
        return true;
    if (level < 1)
        return false;
    // An unknown battery never saves here; at level 20, a battery at 20 saves and one at 21 does
    // not.
    return battery && *battery <= level;
}

MediaPolicy mediaPolicyOf(const AppSettings& s, std::optional<NetworkKind> network, std::optional<int> battery) {
    const NetworkKind kind = network.value_or(NetworkKind::mobile);
    const AutoDownloadRule& rule = s.autoDownload.rule(kind);
    const bool saving = powerSavingOf(s.powerSaverLevel, battery);
    MediaPolicy p;
    p.downloadPhotos = rule.enabled && rule.photos;
    p.downloadVideos = rule.enabled && rule.videos;
    p.videoLimit = s.autoDownload.videoLimit(kind);
    p.preloadStories = canPreloadStories(s.autoDownload, kind);
    p.autoplayGifs = s.autoplayGif && !saving;
    p.autoplayVideos = s.autoplayVideo && !saving;
    p.animateStickers = s.animateStickers && !saving;
    p.animateEmoji = s.animateEmoji && !saving;
    p.animateSpoilers = s.animateSpoilers && !saving;
    p.blur = s.chatBlur && !saving;
    p.powerSaving = saving;
    return p;
}

} // namespace tolm
