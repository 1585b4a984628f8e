/*
 * Finds a pinned message by its event id, passing over null entries, and joins a contact's names
 * without a stray blank.
 */
#include "data/chat_service_types.h"

#include <algorithm>

namespace tolm {

bool PinnedMessages::isPinned(const QString& eventId) const {
    return std::any_of(messages.begin(), messages.end(),
                       [&](const ChatMessagePtr& m) { return m && m->id == eventId; });
}

QString ContactName::full() const {
    return lastName.isEmpty() ? firstName : firstName + QLatin1Char(' ') + lastName;
}

} // namespace tolm
