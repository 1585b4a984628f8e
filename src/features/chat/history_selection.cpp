/*
 * Keeps one text selection among a chat's messages and the registry of texts it draws on. Texts
 * enter through attach and leave through detach; select() reads the copied and plain forms from
 * the registered text at once and stores them, so they outlast a later detach. Listeners learn of
 * a new or cleared range through changed().
 */
#include "features/chat/history_selection.h"

#include <algorithm>

namespace tolm {

HistorySelection::HistorySelection() = default;
HistorySelection::~HistorySelection() = default;

void HistorySelection::attach(std::shared_ptr<SelectableMessageText> text) {
    if (!text) return;
    const QString key = text->messageKey().value_or(QString());
    // The replaced text must leave order_ as well, or linkAt would go on asking it.
    if (auto it = texts_.find(key); it != texts_.end()) std::erase(order_, it->second);
    texts_[key] = text;
    order_.push_back(std::move(text));
}

void HistorySelection::detach(const SelectableMessageText* text) {
    if (!text) return;
    // The key is read anew, so the text must still give the key it was attached under.
    const QString key = text->messageKey().value_or(QString());
    const auto it = texts_.find(key);
    // A newer text under the same key stays.
    if (it == texts_.end() || it->second.get() != text) return;
    std::erase(order_, it->second);
    texts_.erase(it);
}

std::shared_ptr<SelectableMessageText> HistorySelection::textOf(const QString& key) const {
    const auto it = texts_.find(key);
    return it == texts_.end() ? nullptr : it->second;
}

std::optional<TextRange> HistorySelection::rangeOf(const QString& key) const {
    if (!key_ || *key_ != key) return std::nullopt;
    return range_;
}

void HistorySelection::select(const QString& key, TextRange range) {
    if (range.start > range.end) std::swap(range.start, range.end);
    key_ = key;
    range_ = range;
    copy_.clear();
    words_.clear();
    // Without a registered text the range is still kept, but both forms stay empty.
    if (const auto text = textOf(key); text && !range.empty()) {
        copy_ = text->copy(range.start, range.end);
        words_ = text->plain(range.start, range.end);
    }
    Q_EMIT changed();
}

bool HistorySelection::selectAll() {
    if (!key_) return false;
    const auto text = textOf(*key_);
    if (!text) return false;
    select(*key_, {0, int(text->text().size())});
    return true;
}

void HistorySelection::clear() {
    if (!key_) return;
    key_.reset();
    range_.reset();
    copy_.clear();
    words_.clear();
    Q_EMIT changed();
}

std::optional<QUrl> HistorySelection::linkAt(QPointF position) const {
    for (const auto& text : order_)
        if (auto link = text->linkAt(position)) return link;
    return std::nullopt;
}

bool HistorySelection::isOverSelection(QPointF position) const {
    if (!key_ || !hasText()) return false;
    const auto text = textOf(*key_);
    // offsetAt gives the nearest offset even for a point off the text, so overText has to rule
    // those out first.
    if (!text || !text->overText(position)) return false;
    const auto offset = text->offsetAt(position);
    return offset && range_->contains(*offset);
}

void HistorySelection::setSelectionMode(bool on) {
    selectionMode_ = on;
}

} // namespace tolm
