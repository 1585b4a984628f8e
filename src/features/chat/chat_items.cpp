#include "features/chat/chat_items.h"

#include <QDateTime>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace tolm {

namespace {

// The local calendar day of instants, remembering the bounds of the last day
// found: a conversion to local time asks the C library for the zone (a stat
// of the zone file each time), and a list's messages fall on few days.
class LocalDays {
public:
    QDate of(const QDateTime& time) {
        if (!time.isValid()) return time.toLocalTime().date();
        const qint64 at = time.toMSecsSinceEpoch();
        if (day_.isValid() && at >= from_ && at < to_) return day_;
        day_ = time.toLocalTime().date();
        from_ = day_.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
        to_ = day_.addDays(1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
        return day_;
    }

private:
    QDate day_;
    qint64 from_ = 0;
    qint64 to_ = 0;
};

bool joins(const ChatMessage& older, const ChatMessage& newer, QDate olderDay, QDate newerDay) {
    if (older.asLine || newer.asLine || keysUnder(older)) return false;
    if (older.senderId != newer.senderId) return false;
    if (olderDay != newerDay) return false;
    const qint64 apart = std::abs(newer.time.msecsTo(older.time));
    return apart <= 5 * 60 * 1000;
}

} // namespace

bool keysUnder(const ChatMessage& message) {
    const bool buttons = std::any_of(message.buttons.begin(), message.buttons.end(),
                                     [](const auto& row) { return !row.empty(); });
    return buttons || (message.markup && message.markup->inlineKeyboard && !message.markup->rows.empty());
}

bool sameRun(const ChatMessage& older, const ChatMessage& newer) {
    return joins(older, newer, older.time.toLocalTime().date(), newer.time.toLocalTime().date());
}

std::vector<ChatItem> buildChatItems(const MessageList& messages) {
    std::vector<ChatItem> out;
    out.reserve(messages.size() + messages.size() / 8 + 1);
    std::optional<QDate> newerDay;
    const std::size_t n = messages.size();
    // Each message's local day, read once.
    LocalDays days;
    std::vector<QDate> dayOf(n);
    for (std::size_t k = 0; k < n; ++k) dayOf[k] = days.of(messages[k]->time);
    const auto runs = [&](std::size_t older, std::size_t newer) {
        return joins(*messages[older], *messages[newer], dayOf[older], dayOf[newer]);
    };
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
        const QDate day = dayOf[j];
        if (newerDay && *newerDay != day) out.emplace_back(DateItem{*newerDay});
        item.firstOfRun = i == n || !runs(i, i - 1);
        item.lastOfRun = j == 0 || !runs(j, j - 1);
        out.emplace_back(std::move(item));
        newerDay = day;
        j = i;
    }
    if (newerDay) out.emplace_back(DateItem{*newerDay});
    return out;
}

} // namespace tolm
