/*
 * Keeps at most one pending message request per chat in a map held by a feed: put overwrites it,
 * take reads and removes it, so a request is served once.
 */
#include "features/conversation/chat_jumps.h"

namespace tolm {

void ChatJumps::put(const QString& chatId, const QString& eventId) {
    Requests next = *requests_.value();
    next[chatId] = eventId;
    requests_.emit(next);
}

std::optional<QString> ChatJumps::take(const QString& chatId) {
    const Requests& now = *requests_.value();
    const auto it = now.find(chatId);
    if (it == now.end()) return std::nullopt;
    // Copied before the emit below, which may release the map this iterator points into.
    QString eventId = it->second;
    Requests next = now;
    next.erase(chatId);
    requests_.emit(next);
    return eventId;
}

const Provider<std::shared_ptr<ChatJumps>> chatJumpsProvider(QStringLiteral("chatJumpsProvider"),
                                                             [](Ref&) { return std::make_shared<ChatJumps>(); });

} // namespace tolm
