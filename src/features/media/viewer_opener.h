#pragma once
// Opens the full-screen viewer of a chat's photos and videos the same way
// wherever a picture is tapped (the conversation, the chat's info page):
// saving, the desktop's save-as and copy, video playback and offering a
// video to another application come from here; the chat's own actions
// (show in chat, reply, forward, delete) from the caller's answer.

#include "base/registry/registry.h"
#include "features/media/viewer_screen.h"

#include <memory>

class QWidget;

namespace tolm {

class ByteCache;
class Clock;
class DesktopFileActions;
class FileOpener;
class MediaSaver;
class VideoPlayback;

struct ViewerOpenerUses {
    ViewerGroups groups;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<ByteCache> thumbnails;  // none: no preview while the picture loads
    std::shared_ptr<MediaSaver> saver;
    std::shared_ptr<DesktopFileActions> fileActions;
    std::shared_ptr<VideoPlayback> playback;
    std::shared_ptr<FileOpener> opener;
};

class ViewerOpener {
public:
    explicit ViewerOpener(ViewerOpenerUses uses);

    // What every viewer is given.
    ImageViewerUses viewerUses() const;
    // Lays a viewer over window; without a preview of its own it shows the
    // cached thumbnail of the opened message first.
    ImageViewerScreen* open(ImageViewerOpen open, QWidget* window) const;

private:
    ViewerOpenerUses uses_;
};

// Over the registry's chat service, clock, caches and media slots.
extern const Provider<std::shared_ptr<ViewerOpener>> viewerOpenerProvider;

} // namespace tolm
