#pragma once
// The stories row as the app makes it: what it uses, from the app's
// providers.

#include "features/stories/stories_row.h"

#include <optional>

namespace tolm {

class ProviderContainer;

// The row of an account (none: the default login); hidden: the archive's
// row of the peers the user hid.
// The avatar of a chat of the chat list by its room id.
ChatAvatarOf storyChatAvatarsOf(ProviderContainer& container);

StoriesRow::Uses storiesRowUsesOf(ProviderContainer& container, std::optional<QString> account, bool hidden);

} // namespace tolm
