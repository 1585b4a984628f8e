#include "features/chat/chat_items.h"

#include <algorithm>

namespace tolm {

namespace {

QDate localDay(const QDateTime& time) { return time.toLocalTime().date(); }

} // namespace

bool keysUnder(const ChatMessage& message) {
    const bool buttons = std::any_of(message.buttons.begin(), message.buttons.end(),
                                     [](const auto& row) { return !row.empty(); });
    return buttons || (message.markup && message.markup->inlineKeyboard && !message.markup->rows.empty());
}

bool sameRun(const ChatMessage& older, const ChatMessage& newer) {
    if (older.asLine || newer.asLine || keysUnder(older)) return false;
    if (older.senderId != newer.senderId) return false;
    if (localDay(older.time) != localDay(newer.time)) return false;
    const qint64 apart = std::abs(newer.time.msecsTo(older.time));
    return apart <= 5 * 60 * 1000;
}

std::vector<ChatItem> buildChatItems(const MessageList& messages) {
    std::vector<ChatItem> out;
    out.reserve(messages.size() + messages.size() / 8 + 1);
    std::optional<QDate> newerDay;
    const std::size_t n = messages.size();
    std::size_t j = 0;
    while (j < n) {
        const ChatMessage& head = *messages[j];
        std::size_t i = j + 1;
        if (head.album)
            while (i < n && messages[i]->album && messages[i]->album->id == head.album->id &&
                   messages[i]->senderId == head.senderId)
                ++i;
        MessageItem item;
        if (i - j == 1) {
            item.message = messages[j];
        } else {
            item.album.assign(messages.begin() + static_cast<std::ptrdiff_t>(j),
                              messages.begin() + static_cast<std::ptrdiff_t>(i));
            std::stable_sort(item.album.begin(), item.album.end(), [](const ChatMessagePtr& a, const ChatMessagePtr& b) {
                return a->album->index < b->album->index;
            });
            item.message = item.album.back();
        }
        const QDate day = localDay(head.time);
        if (newerDay && *newerDay != day) out.emplace_back(DateItem{*newerDay});
        item.firstOfRun = i == n || !sameRun(*messages[i], *messages[i - 1]);
        item.lastOfRun = j == 0 || !sameRun(*messages[j], *messages[j - 1]);
        out.emplace_back(std::move(item));
        newerDay = day;
        j = i;
    }
    if (newerDay) out.emplace_back(DateItem{*newerDay});
    return out;
}

} // namespace tolm
