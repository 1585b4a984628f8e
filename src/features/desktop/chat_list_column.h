#pragma once
// The list column's content: the chat list screen (logging out lives in the
// settings). Rows open their chat in the pane (or over the phone home), the
// archive opens as a section.

#include "features/desktop/desktop_home.h"

namespace tolm {

ChatListFactory chatListScreenFactory();

} // namespace tolm
