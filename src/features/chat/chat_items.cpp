#include "features/chat/chat_items.h"

#include "data/chat_feeds.h"
#include "widgets/texts/local_time.h"
#include "widgets/touched_rows.h"

#include <QDateTime>

#include <iterator>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace tolm {

namespace {

bool joins(const ChatMessage& older, const ChatMessage& newer, QDate olderDay, QDate newerDay, bool inlineKeys) {
    if (older.asLine || newer.asLine || keysUnder(older, inlineKeys)) return false;
    if (older.senderId != newer.senderId) return false;
    if (olderDay != newerDay) return false;
    const qint64 apart = std::abs(newer.time.msecsTo(older.time));
    return apart <= 5 * 60 * 1000;
}

} // namespace

bool keysUnder(const ChatMessage& message, bool inlineKeysShown) {
    const auto lines = [](const auto& rows) {
        return std::any_of(rows.begin(), rows.end(), [](const auto& row) { return !row.empty(); });
    };
    if (inlineKeysShown && message.markup && message.markup->inlineKeyboard && lines(message.markup->rows)) return true;
    return lines(message.buttons);
}

bool sameRun(const ChatMessage& older, const ChatMessage& newer, bool inlineKeysShown) {
    return joins(older, newer, localDate(older.time), localDate(newer.time), inlineKeysShown);
}

namespace {

// Whether two neighbours (newer at k - 1, older at k) stand in one album row.
bool sameAlbum(const MessageList& messages, std::size_t k) {
    const ChatMessage& newer = *messages[k - 1];
    const ChatMessage& older = *messages[k];
    return newer.album && older.album && older.album->id == newer.album->id && older.senderId == newer.senderId;
}

// The rows of the groups that start in [from, to) (from and to group
// starts), each followed by its day row when the next older message falls
// on another day or none is left; the flags read the neighbours outside.
void buildRows(const MessageList& messages, std::size_t from, std::size_t to, ChatItemList& out, bool inlineKeys) {
    const std::size_t n = messages.size();
    // Each message's local day, read once: the range and its two neighbours.
    const std::size_t low = from > 0 ? from - 1 : 0;
    const std::size_t high = std::min(n, to + 1);
    std::vector<QDate> dayOf(high - low);
    for (std::size_t k = low; k < high; ++k) dayOf[k - low] = localDate(messages[k]->time);
    const auto day = [&](std::size_t k) { return dayOf[k - low]; };
    const auto runs = [&](std::size_t older, std::size_t newer) {
        return joins(*messages[older], *messages[newer], day(older), day(newer), inlineKeys);
    };
    std::size_t j = from;
    while (j < to) {
        std::size_t i = j + 1;
        if (messages[j]->album)
            while (i < n && sameAlbum(messages, i)) ++i;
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
        item.firstOfRun = i == n || !runs(i, i - 1);
        item.lastOfRun = j == 0 || !runs(j, j - 1);
        out.emplace_back(std::move(item));
        if (i == n || day(i) != day(j)) out.emplace_back(DateItem{day(j)});
        j = i;
    }
}

} // namespace

QString chatItemKey(const ChatItem& item) {
    if (const auto* d = std::get_if<DateItem>(&item)) return QStringLiteral("\x01day ") + QString::number(d->day.toJulianDay());
    const auto& m = std::get<MessageItem>(item);
    if (!m.message) return {};
    if (!m.album.empty() && m.message->album) return QStringLiteral("album-") + m.message->album->id;
    return messageKey(m.message);
}

namespace {

std::size_t messagesIn(const ChatItem& item) {
    const auto* m = std::get_if<MessageItem>(&item);
    return !m ? 0 : m->album.empty() ? 1 : m->album.size();
}

bool ascendingBelow(const std::vector<std::size_t>& indices, std::size_t size) {
    for (std::size_t k = 0; k < indices.size(); ++k)
        if (indices[k] >= size || (k > 0 && indices[k] <= indices[k - 1])) return false;
    return true;
}

} // namespace

ChatItemList buildChatItems(const MessageList& messages, bool inlineKeysShown) {
    ChatItemList out;
    buildRows(messages, 0, messages.size(), out, inlineKeysShown);
    return out;
}

void ChatItems::reset(const MessageList& messages) { rebuildAll(messages); }

void ChatItems::rebuildAll(const MessageList& messages) {
    take(buildChatItems(messages, inlineKeys_));
    messages_ = messages.size();
}

void ChatItems::setInlineKeysShown(bool shown) {
    if (shown == inlineKeys_) return;
    inlineKeys_ = shown;
    // Rows assigned from elsewhere stay as they were given.
    if (messages_ == 0) return;
    // The messages the rows stand for, newest first: an album's members
    // stood together, newest (highest index) first.
    MessageList messages;
    for (const ChatItem& item : items_) {
        const auto* m = std::get_if<MessageItem>(&item);
        if (!m) continue;
        if (m->album.empty()) messages.push_back(m->message);
        else messages.insert(messages.end(), m->album.rbegin(), m->album.rend());
    }
    rebuildAll(messages);
}

void ChatItems::assign(ChatItemList items) {
    take(std::move(items));
    messages_ = 0;
}

void ChatItems::take(ChatItemList next) {
    changes_ = items_.empty() ? RowChanges::everything(next.size()) : diffRows(items_, next, chatItemKey);
    if (items_.size() - changes_.removed.size() != next.size() - changes_.inserted.size()) {
        // Two rows of one key (day rows of messages out of time order): all replaced.
        changes_ = RowChanges::everything(next.size());
        for (std::size_t i = 0; i < items_.size(); ++i) changes_.removed.push_back(i);
    }
    removed_.clear();
    for (std::size_t i : changes_.removed) removed_.push_back(items_[i]);
    items_ = std::move(next);
}

void ChatItems::apply(const MessageList& messages, const RowChanges& changes) {
    const std::size_t n = messages.size();
    // Changes that do not fit the rows held, a move or a first list: built whole.
    if (!changes.moved.empty() || messages_ == 0 || items_.empty()
        || messages_ + changes.inserted.size() != n + changes.removed.size()
        || !ascendingBelow(changes.inserted, n) || !ascendingBelow(changes.updated, n)
        || !ascendingBelow(changes.removed, messages_)) {
        rebuildAll(messages);
        return;
    }
    if (changes.empty()) {
        changes_ = {};
        removed_.clear();
        return;
    }
    // The touched span: the same messages before lo in both lists, and the
    // same from its end on.
    const std::ptrdiff_t delta = std::ptrdiff_t(changes.inserted.size()) - std::ptrdiff_t(changes.removed.size());
    const TouchedSpan span = touchedSpan(changes);
    const std::size_t lo = span.lowest, hiNew = span.fresh;
    // Rows read their neighbours: start at the group of the message before
    // the span, end past the message after it, both at group starts.
    std::size_t from = lo > 0 ? lo - 1 : 0;
    while (from > 0 && sameAlbum(messages, from)) --from;
    std::size_t to = std::min(n, hiNew + 1);
    while (to < n && to > 0 && sameAlbum(messages, to)) ++to;
    const std::size_t toOld = std::size_t(std::ptrdiff_t(to) - delta);

    // The rows standing for the old messages [from, toOld).
    std::size_t first = 0, count = 0, seen = 0;
    while (first < items_.size() && seen < from) seen += messagesIn(items_[first++]);
    // (a day row after a group belongs to the group)
    while (first < items_.size() && !messagesIn(items_[first]) && seen == from && from > 0) ++first;
    const bool startsThere = seen == from;
    std::size_t last = first;
    while (last < items_.size() && seen < toOld) seen += messagesIn(items_[last++]);
    while (last < items_.size() && !messagesIn(items_[last])) ++last;
    if (!startsThere || seen != toOld) {  // the rows do not add up: built whole
        rebuildAll(messages);
        return;
    }
    count = last - first;

    ChatItemList rows;
    buildRows(messages, from, to, rows, inlineKeys_);
    const ChatItemList before(items_.begin() + std::ptrdiff_t(first),
                                       items_.begin() + std::ptrdiff_t(first + count));
    RowChanges local = diffRows(before, rows, chatItemKey);
    if (before.size() - local.removed.size() != rows.size() - local.inserted.size()) {
        // Two day rows of one day (messages out of time order): the span
        // is told replaced as a whole.
        local = {};
        for (std::size_t i = 0; i < before.size(); ++i) local.removed.push_back(i);
        for (std::size_t j = 0; j < rows.size(); ++j) local.inserted.push_back(j);
    }
    removed_.clear();
    for (std::size_t i : local.removed) removed_.push_back(before[i]);
    const auto shift = [first](std::vector<std::size_t>& v) {
        for (std::size_t& i : v) i += first;
    };
    shift(local.removed);
    shift(local.inserted);
    shift(local.updated);
    for (auto& m : local.moved) {
        m.from += first;
        m.to += first;
    }
    changes_ = std::move(local);
    // The rows in place, then the ones that came or went.
    const std::size_t common = std::min(count, rows.size());
    for (std::size_t k = 0; k < common; ++k) items_[first + k] = std::move(rows[k]);
    if (rows.size() > count)
        items_.insert(items_.begin() + std::ptrdiff_t(first + common), std::make_move_iterator(rows.begin() + std::ptrdiff_t(common)),
                      std::make_move_iterator(rows.end()));
    else if (count > rows.size())
        items_.erase(items_.begin() + std::ptrdiff_t(first + common), items_.begin() + std::ptrdiff_t(first + count));
    messages_ = n;
}

} // namespace tolm
