#pragma once
// Requests to show one message of a chat: a caller puts the chat and the
// event here and opens the chat; the chat's screen takes the request when
// it is ready, whether it was open already or opens now. Each change is a
// new map, so listeners see every one.

#include "base/feed.h"
#include "base/registry/registry.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace tolm {

class ChatJumps {
public:
    using Requests = std::map<QString, QString>;  // chat id -> event id

    ChatJumps() { requests_.emit(Requests{}); }

    // Replaces an older request of the same chat.
    void put(const QString& chatId, const QString& eventId);
    // The chat's request, taken away; none when there is none (another
    // taker came first).
    std::optional<QString> take(const QString& chatId);
    bool has(const QString& chatId) const { return requests_.value()->count(chatId) > 0; }
    Feed<Requests>& requests() { return requests_; }

private:
    Feed<Requests> requests_;
};

extern const Provider<std::shared_ptr<ChatJumps>> chatJumpsProvider;

} // namespace tolm
