#pragma once
// Recently used media bytes by key, least recently used first out, bounded
// by the total number of bytes held. It loads nothing itself: a caller that
// misses loads the bytes its own way and puts them in. UI thread only.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <list>
#include <optional>

namespace tolm {

class ByteCache {
public:
    explicit ByteCache(std::int64_t limit) : limit_(limit) {}

    // A hit makes the entry the newest.
    std::optional<QByteArray> get(const QString& key);
    // A buffer longer than the limit is not kept (and drops the key's old one).
    void put(const QString& key, QByteArray bytes);
    // Whether the key is held, without making it the newest.
    bool has(const QString& key) const { return index_.contains(key); }
    void clear();

    std::int64_t limit() const { return limit_; }
    std::int64_t total() const { return total_; }
    std::size_t size() const { return order_.size(); }

    static constexpr std::int64_t kThumbnails = 24 * 1024 * 1024;
    static constexpr std::int64_t kStickers = 24 * 1024 * 1024;
    static constexpr std::int64_t kAvatars = 16 * 1024 * 1024;

private:
    struct Entry {
        QString key;
        QByteArray bytes;  // implicitly shared: stored without a copy
    };
    void drop(std::list<Entry>::iterator it);

    std::int64_t limit_;
    std::int64_t total_ = 0;
    std::list<Entry> order_;  // oldest first
    QHash<QString, std::list<Entry>::iterator> index_;
};

} // namespace tolm
