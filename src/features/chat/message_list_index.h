#pragma once
// The messages of an open chat by event id and by local id, kept from one
// list to the next from what changed, so that finding the message being
// answered, edited or chosen does not read the whole list.

#include "base/row_changes.h"
#include "data/models.h"

#include <QString>

#include <cstddef>
#include <deque>
#include <unordered_map>

namespace tolm {

class MessageListIndex {
public:
    // The messages, newest first, with what changed since the last ones.
    void apply(const MessageList& messages, const RowChanges& changes);
    // The message with this event id, else with this local id; null when none.
    ChatMessagePtr find(const QString& id) const;
    // The messages the last apply read.
    std::size_t rowsRead() const { return read_; }

private:
    void rebuild(const MessageList& messages);
    void add(const ChatMessagePtr& m);
    void drop(const ChatMessagePtr& m);

    MessageList rows_;  // the last list, for the keys of rows that go
    std::unordered_map<QString, ChatMessagePtr> byId_, byLocalId_;
    std::size_t read_ = 0;
};

} // namespace tolm
