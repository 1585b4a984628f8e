#pragma once
// The stories row as the app makes it: what it uses, from the app's
// providers.

#include "data/stories/story_uploads.h"
#include "features/stories/stories_row.h"

#include <optional>
#include <vector>

namespace tolm {

class ProviderContainer;

// The row of an account (none: the default login); hidden: the archive's
// row of the peers the user hid.
// What the own cell shows of an account's uploads.
OwnCellUploads ownCellUploadsOf(const std::vector<StoryUpload>& uploads);

// The avatar of a chat of the chat list by its room id.
ChatAvatarOf storyChatAvatarsOf(ProviderContainer& container);

StoriesRow::Uses storiesRowUsesOf(ProviderContainer& container, std::optional<QString> account, bool hidden);

} // namespace tolm
