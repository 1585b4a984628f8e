#pragma once
// The place of the stories strip on the chat list: it keeps the strips'
// fold states per tab and stills them on a tab change. No tab has story
// peers yet, so it shows nothing and needs nothing; the strip and what it
// reads join here once story data is kept.

#include "features/chat_list/stories_strip.h"

namespace tolm::chatlist {

class StoriesSlot {
public:
    struct Uses {};

    explicit StoriesSlot(Uses uses = {});

    // Nothing to show: no story peers.
    bool shown() const { return false; }
    StoriesCollapses& collapses() { return collapses_; }
    // The selected tab changed: the strips come to rest.
    void tabChanged();

private:
    Uses uses_;
    StoriesCollapses collapses_;
};

} // namespace tolm::chatlist
