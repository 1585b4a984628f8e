#include "features/chat_list/stories_slot.h"

namespace tolm::chatlist {

StoriesSlot::StoriesSlot(Uses uses) : uses_(uses) {}

void StoriesSlot::tabChanged() { stillStories(collapses_); }

} // namespace tolm::chatlist
