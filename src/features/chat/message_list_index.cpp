#include "features/chat/message_list_index.h"

namespace tolm {

void MessageListIndex::add(const ChatMessagePtr& m) {
    ++read_;
    if (!m) return;
    if (!m->id.isEmpty()) byId_.insert_or_assign(m->id, m);
    if (!m->localId.isEmpty()) byLocalId_.insert_or_assign(m->localId, m);
}

void MessageListIndex::drop(const ChatMessagePtr& m) {
    if (!m) return;
    // Only the entry that is this row: another row may have come with the key.
    if (auto it = byId_.find(m->id); it != byId_.end() && it->second == m) byId_.erase(it);
    if (auto it = byLocalId_.find(m->localId); it != byLocalId_.end() && it->second == m) byLocalId_.erase(it);
}

void MessageListIndex::rebuild(const MessageList& messages) {
    rows_ = messages;
    byId_.clear();
    byLocalId_.clear();
    // Oldest first, so that of two rows with one key the newest stays.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) add(*it);
}

void MessageListIndex::apply(const MessageList& messages, const RowChanges& changes) {
    read_ = 0;
    // Rows that moved, or changes that do not add up: the list is read whole.
    if (!changes.moved.empty() || rows_.size() + changes.inserted.size() != messages.size() + changes.removed.size()) {
        rebuild(messages);
        return;
    }
    for (auto it = changes.removed.rbegin(); it != changes.removed.rend(); ++it) {
        if (*it >= rows_.size()) return rebuild(messages);
        drop(rows_[*it]);
        rows_.erase(rows_.begin() + std::ptrdiff_t(*it));
    }
    for (std::size_t i : changes.inserted) {
        if (i > rows_.size()) return rebuild(messages);
        rows_.insert(rows_.begin() + std::ptrdiff_t(i), messages[i]);
        add(messages[i]);
    }
    for (std::size_t i : changes.updated) {
        if (i >= rows_.size()) return rebuild(messages);
        drop(rows_[i]);
        rows_[i] = messages[i];
        add(messages[i]);
    }
}

ChatMessagePtr MessageListIndex::find(const QString& id) const {
    if (id.isEmpty()) return nullptr;
    if (auto it = byId_.find(id); it != byId_.end()) return it->second;
    if (auto it = byLocalId_.find(id); it != byLocalId_.end()) return it->second;
    return nullptr;
}

} // namespace tolm
