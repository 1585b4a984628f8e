#pragma once
// Where a window's read part begins (newest first): the first event another
// member's receipt names, or the first message-like event by someone who is
// not the user or one of the room's bots. Kept from one list build to the
// next, so that a chat where only the user and bots write does not walk its
// whole window for every new message.

#include "matrix_client/event.h"

#include <QString>

#include <cstddef>
#include <set>
#include <vector>

namespace tolm::matrix_service {

// Whether the read part may begin at this event.
bool startsRead(const mx::Event& event, const std::set<QString>& me, const std::set<QString>& readEventIds);

class FirstReadWatch {
public:
    // The index into events of the first read event (events.size() when
    // none), after the window changed by came and went (anew: it cannot
    // say). Walks the window only when the people, the receipts or the
    // event found last changed, or that event cannot be found at its place.
    std::size_t apply(const mx::TimelineEvents& events, const std::vector<mx::EventPtr>& came,
                      const std::vector<mx::EventPtr>& went, bool anew, const std::set<QString>& me,
                      const std::set<QString>& readEventIds);
    // The window's events looked at by the last apply.
    std::size_t eventsRead() const { return read_; }

private:
    std::size_t walk(const mx::TimelineEvents& events);
    std::size_t keep(const mx::TimelineEvents& events, std::size_t index);

    bool known_ = false;
    std::set<QString> me_, readIds_;
    mx::EventPtr found_;  // null: none is read
    std::size_t index_ = 0;       // its place from the newest end
    std::size_t fromOldest_ = 0;  // and from the oldest
    std::size_t read_ = 0;
};

} // namespace tolm::matrix_service
