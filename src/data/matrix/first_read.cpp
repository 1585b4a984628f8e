/*
 * Finds where the read part of a window begins and remembers it between calls. A call to apply
 * either walks the window from the newest event or only corrects the remembered place. Both ways
 * end in keep, which stores the event and its distance from each end, so that growth at one end
 * leaves the other distance valid.
 */
#include "data/matrix/first_read.h"

#include "base/event_types.h"

#include <algorithm>

namespace tolm::matrix_service {

bool startsRead(const mx::Event& e, const std::set<QString>& me, const std::set<QString>& readEventIds) {
    // Receipts are tested before the sender, so even the user's own event starts the read part
    // once it is named in readEventIds.
    if (!e.eventId().isEmpty() && readEventIds.count(e.eventId())) return true;
    if (me.count(e.senderId())) return false;
    const QString& type = e.type();
    return type == QLatin1String(mx::event_type::roomMessage) || type == QLatin1String(mx::event_type::roomEncrypted)
           || type == QLatin1String(mx::event_type::sticker) || type == QLatin1String(mx::event_type::reaction);
}

std::size_t FirstReadWatch::keep(const mx::TimelineEvents& events, std::size_t index) {
    known_ = true;
    index_ = std::min(index, events.size());
    // Example: index 3 of 10 events stores 7. After two newer events arrive, 12 - 7 = 5 is the
    // event's new index.
    fromOldest_ = events.size() - index_;
    found_ = index_ < events.size() ? events[index_] : nullptr;
    return index_;
}

std::size_t FirstReadWatch::walk(const mx::TimelineEvents& events) {
    std::size_t i = 0;
    for (; i < events.size(); ++i) {
        ++read_;
        if (events[i] && startsRead(*events[i], me_, readIds_)) break;
    }
    return keep(events, i);
}

std::size_t FirstReadWatch::apply(const mx::TimelineEvents& events, const std::vector<mx::EventPtr>& came,
                                  const std::vector<mx::EventPtr>& went, bool anew, const std::set<QString>& me,
                                  const std::set<QString>& readEventIds) {
    read_ = 0;
    if (anew || !known_ || me != me_ || readEventIds != readIds_) {
        // Stored before the walk, because walk tests events against these members and not against
        // the arguments.
        me_ = me;
        readIds_ = readEventIds;
        return walk(events);
    }
    // The event found last, at its place counted from either end (new
    // events come at the newest, paged history at the oldest).
    std::size_t at = events.size();
    if (found_) {
        // With the found event removed, the next candidate is unknown and only a walk can find it.
        if (std::find(went.begin(), went.end(), found_) != went.end()) return walk(events);
        const std::size_t size = events.size();
        if (index_ < size && events[index_] == found_) at = index_;
        else if (fromOldest_ >= 1 && fromOldest_ <= size && events[size - fromOldest_] == found_) at = size - fromOldest_;
        else return walk(events);
    }
    // Of the events that came, one that starts the read part and stands
    // newer than the best so far takes its place.
    for (const auto& e : came) {
        if (!e || !startsRead(*e, me_, readIds_)) continue;
        // Only places newer than the best are searched, so at can only shrink; an arrival that is
        // older or absent from the window changes nothing.
        for (std::size_t i = 0; i < at; ++i) {
            ++read_;
            if (events[i] == e) {
                at = i;
                break;
            }
        }
    }
    return keep(events, at);
}

} // namespace tolm::matrix_service
