/*
 * Defines the provider's default value, an opener that ignores both its arguments.
 */
#include "features/stories/story_viewer_entry.h"

namespace tolm {

const Provider<StoryViewerOpener> storyViewerOpenerProvider(QStringLiteral("storyViewerOpenerProvider"), [](Ref&) {
    return StoryViewerOpener([](QWidget*, StoryViewerOpen) {});
});

} // namespace tolm
