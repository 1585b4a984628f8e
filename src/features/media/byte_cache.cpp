/*
 * Keeps the entries in order_ by use and finds them through index_, whose iterators stay valid
 * while other entries come and go.
 */
#include "features/media/byte_cache.h"

namespace tolm {

std::optional<QByteArray> ByteCache::get(const QString& key) {
    const auto found = index_.constFind(key);
    if (found == index_.constEnd())
        return std::nullopt;
    // Splicing moves the node itself, so the iterator in index_ still holds.
    order_.splice(order_.end(), order_, *found);
    return order_.back().bytes;
}

void ByteCache::drop(std::list<Entry>::iterator it) {
    total_ -= it->bytes.size();
    index_.remove(it->key);
    order_.erase(it);
}

void ByteCache::put(const QString& key, QByteArray bytes) {
    if (const auto found = index_.constFind(key); found != index_.constEnd())
        drop(*found);
    if (bytes.size() > limit_)
        return;
    total_ += bytes.size();
    order_.push_back(Entry{key, std::move(bytes)});
    index_.insert(key, std::prev(order_.end()));
    // With a limit of 10 and 4 and 5 held, putting 6 drops both.
    while (total_ > limit_)
        drop(order_.begin());
}

void ByteCache::clear() {
    order_.clear();
    index_.clear();
    total_ = 0;
}

} // namespace tolm
