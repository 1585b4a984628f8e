/*
 * Collects the viewer's services from the registry and opens viewers with them. open() first looks
 * up a thumbnail here, then hands the screen a copy of the remaining services through
 * viewerUses(), so the screen itself never sees the thumbnail cache.
 */
#include "features/media/viewer_opener.h"

#include "data/providers.h"
#include "features/media/byte_cache.h"
#include "features/media/desktop_file_actions.h"
#include "features/media/media_providers.h"
#include "features/media/media_slots.h"

namespace tolm {

ViewerOpener::ViewerOpener(ViewerOpenerUses uses) : uses_(std::move(uses)) {}

ImageViewerUses ViewerOpener::viewerUses() const {
    ImageViewerUses uses;
    uses.groups = uses_.groups;
    uses.clock = uses_.clock;
    uses.saver = uses_.saver;
    uses.fileActions = uses_.fileActions;
    uses.playback = uses_.playback;
    uses.opener = uses_.opener;
    return uses;
}

ImageViewerScreen* ViewerOpener::open(ImageViewerOpen open, QWidget* window) const {
    // A preview given by the caller wins. The lookup must come before open is moved into the
    // screen.
    if (!open.preview && uses_.thumbnails) open.preview = uses_.thumbnails->get(open.eventId);
    // The screen becomes a child of window and deletes itself once its closing fade ends.
    return new ImageViewerScreen(viewerUses(), std::move(open), window);
}

const Provider<std::shared_ptr<ViewerOpener>> viewerOpenerProvider(
    QStringLiteral("viewerOpenerProvider"), [](Ref& ref) {
        ViewerOpenerUses uses;
        uses.groups = ViewerGroups::of(ref.watch(chatServiceProvider));
        uses.clock = ref.watch(clockProvider);
        uses.thumbnails = ref.watch(thumbnailCacheProvider);
        uses.saver = ref.watch(mediaSaverProvider);
        uses.fileActions = ref.watch(desktopFileActionsProvider);
        uses.playback = ref.watch(videoPlaybackProvider);
        uses.opener = ref.watch(fileOpenerProvider);
        return std::make_shared<ViewerOpener>(std::move(uses));
    });

} // namespace tolm
