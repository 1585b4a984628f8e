#pragma once
// The pieces a story page shows over its story, as the app makes them: the
// caption, the live areas, the reply bar, the viewer menu and sharing.

#include "features/stories/story_page.h"

namespace tolm {

class ProviderContainer;

StoryPageParts storyPagePartsOf(ProviderContainer& container);

} // namespace tolm
