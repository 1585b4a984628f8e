/*
 * Holds the group pointers behind ChatService and the keys that identify chat rows and messages. A
 * derived service fills the pointers through answerWith; offers and the accessors then read them.
 */
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"

namespace tolm {

NotBuiltYet::NotBuiltYet(const char* operation)
    : ChatException(ChatError::unknown, QStringLiteral("not built yet: ") + QLatin1String(operation)),
      operation_(QLatin1String(operation)) {}

QString chatRowKey(const ChatSummaryPtr& row) {
    return row ? row->id : QString();
}

QString messageKey(const ChatMessagePtr& message) {
    if (!message) return {};
    return message->localId.isEmpty() ? message->id : message->localId;
}

ChatService::ChatService() = default;

ChatService::~ChatService() = default;

void ChatService::absent(const char* name) {
    throw NotBuiltYet(name);
}

bool ChatService::offers(ChatGroup group) const {
    switch (group) {
#define TOLM_GROUP_PRESENT(Stem, accessor, OPS) \
    case ChatGroup::accessor: return groups_.accessor != nullptr;
        TOLM_CHAT_GROUPS(TOLM_GROUP_PRESENT)
#undef TOLM_GROUP_PRESENT
    }
    // The cases cover each enumerator, so only a value outside the enum gets here.
    return false;
}

void ChatService::answerWith(const Answers& answers) {
// A null slot is skipped, so a later call can add or replace a group but not withdraw one.
#define TOLM_TAKE_GROUP(Stem, accessor, OPS) \
    if (answers.accessor) groups_.accessor = answers.accessor;
    TOLM_CHAT_GROUPS(TOLM_TAKE_GROUP)
#undef TOLM_TAKE_GROUP
}

} // namespace tolm
