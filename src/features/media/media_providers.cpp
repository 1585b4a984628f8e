/*
 * Defines the shared media objects and the policy that the rest of the program reads through
 * providers. The policy provider watches the picked settings and the network monitor, and
 * invalidates itself when a different network kind is reported. The caches, the Lottie library and
 * the animation budget depend on no other provider, while the download registry follows the chat
 * service.
 */
#include "features/media/media_providers.h"

#include "data/chat_service_core.h"
#include "data/ops/media_ops.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/connection/connection_providers.h"
#include "features/media/attachment_downloads.h"
#include "features/media/byte_cache.h"
#include "features/media/lottie_library.h"
#include "platform/network_monitor.h"

namespace tolm {
namespace {

// The settings the policy reads, so that other changes recompute nothing.
struct PolicySettings {
    AutoDownload autoDownload;
    bool autoplayGif, autoplayVideo, animateStickers, animateEmoji, animateSpoilers, chatBlur;
    int powerSaverLevel;
    bool operator==(const PolicySettings&) const = default;
};

PolicySettings policySettingsOf(const AppSettings& s) {
    // Filled by position, so the order must match the fields above; most are bool, and two swapped
    // ones would still compile.
    return {s.autoDownload,    s.autoplayGif,    s.autoplayVideo, s.animateStickers, s.animateEmoji,
            s.animateSpoilers, s.chatBlur,       s.powerSaverLevel};
}

} // namespace

const Provider<MediaPolicy> mediaPolicyProvider(QStringLiteral("mediaPolicyProvider"), [](Ref& ref) {
    const PolicySettings picked = ref.watch(select(settingsProvider, policySettingsOf));
    // Fields not copied here keep their defaults. A setting newly read by mediaPolicyOf must be
    // added to PolicySettings, to policySettingsOf and to this list, or the policy will not see
    // the user's choice.
    AppSettings settings;
    settings.autoDownload = picked.autoDownload;
    settings.autoplayGif = picked.autoplayGif;
    settings.autoplayVideo = picked.autoplayVideo;
    settings.animateStickers = picked.animateStickers;
    settings.animateEmoji = picked.animateEmoji;
    settings.animateSpoilers = picked.animateSpoilers;
    settings.chatBlur = picked.chatBlur;
    settings.powerSaverLevel = picked.powerSaverLevel;
    const std::shared_ptr<NetworkMonitor> network = ref.watch(networkMonitorProvider);
    std::optional<NetworkKind> kind = network ? network->lastKind() : std::nullopt;
    if (network) {
        // A report during this run is the kind to use; a later different
        // one makes the policy again.
        auto seen = std::make_shared<std::optional<NetworkKind>>(kind);
        // While this is true, a report made during the subscribing call is only noted in seen, so
        // the policy is not invalidated in the middle of its own computation. Both values are
        // shared pointers because the callback outlives this run.
        auto building = std::make_shared<bool>(true);
        auto watch = std::make_shared<Subscription>(network->kind([ref, seen, building](NetworkKind now) mutable {
            if (*building) {
                *seen = now;
                return;
            }
            // A repeated report of the same kind does nothing, and neither does one that comes
            // after this ref is gone.
            if (ref.mounted() && *seen != now) {
                *seen = now;
                ref.invalidateSelf();
            }
        }));
        *building = false;
        // Read again, since subscribing may have brought a newer kind than lastKind gave.
        kind = *seen;
        // Each run subscribes anew, so the old subscription must end with its run.
        ref.onDispose([watch] { watch->cancel(); });
    }
    // The desktop reports no battery, so only the levels 0 and 100 decide.
    return mediaPolicyOf(settings, kind, std::nullopt);
});

const Provider<std::shared_ptr<ByteCache>> thumbnailCacheProvider(
    QStringLiteral("thumbnailCacheProvider"),
    [](Ref&) { return std::make_shared<ByteCache>(ByteCache::kThumbnails); });

const Provider<std::shared_ptr<ByteCache>> stickerCacheProvider(
    QStringLiteral("stickerCacheProvider"), [](Ref&) { return std::make_shared<ByteCache>(ByteCache::kStickers); });

// Uses the constructor's defaults: the rlottie parser and a capacity of 48.
const Provider<std::shared_ptr<LottieLibrary>> lottieLibraryProvider(
    QStringLiteral("lottieLibraryProvider"), [](Ref&) { return std::make_shared<LottieLibrary>(); });

const Provider<std::shared_ptr<AnimationBudget>> animationBudgetProvider(
    QStringLiteral("animationBudgetProvider"), [](Ref&) { return std::make_shared<AnimationBudget>(); });

const Provider<std::shared_ptr<AttachmentDownloads>> attachmentDownloadsProvider(
    QStringLiteral("attachmentDownloadsProvider"), [](Ref& ref) {
        // Watched, so a changed service gets a new registry; whoever still holds the old registry
        // keeps the old service alive through the deleter.
        const std::shared_ptr<ChatService> service = ref.watch(chatServiceProvider);
        // The registry borrows the service's media group: it keeps the service.
        auto downloads = std::shared_ptr<AttachmentDownloads>(new AttachmentDownloads(service->media()),
                                                              [service](AttachmentDownloads* d) { delete d; });
        return downloads;
    });

} // namespace tolm
