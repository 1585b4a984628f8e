#pragma once
// Story stills as the painted lists draw them: the bytes come from the
// run-long story lookups, and each is decoded at the size drawn, cropped to
// cover it, on a worker thread into a memory-capped cache; the UI thread
// only draws finished pictures. While a still of a new size is made, one of
// another size of the same story stands in.

#include "base/task_scope.h"
#include "base/worker.h"
#include "data/stories/story_lookups.h"

#include <QCache>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

namespace tolm {

// The bytes decoded at pixels (covering them, centred, never larger than
// stored, within the picture cap); null when they are no picture.
QImage decodeStoryStill(const QByteArray& bytes, QSize pixels);

class StoryStills {
public:
    static constexpr qint64 kDecodedBytes = 32LL * 1024 * 1024;

    // loads: borrowed, outlives this; decodedBytes: what the decoded stills
    // may hold, least recently drawn out first.
    explicit StoryStills(StoryLoads& loads, qint64 decodedBytes = kDecodedBytes);
    ~StoryStills();
    StoryStills(const StoryStills&) = delete;
    StoryStills& operator=(const StoryStills&) = delete;

    // The decoded still, or one of another size meanwhile, or none; a miss
    // asks for the bytes or starts the decode. changed tells when one is done.
    std::optional<QImage> still(const StoryLoadKey& key, QSize pixels);
    bool decoding(const StoryLoadKey& key, QSize pixels) const;
    // Lets the decoded stills of the story go (its cell left the view).
    void release(const StoryLoadKey& key);
    // Blocks until the worker ran what it was given (tests); the answers
    // then wait on this thread's event loop.
    void awaitDecoder();

    std::function<void()> changed;

private:
    using At = std::tuple<StoryLoadKey, int, int>;
    QCoro::Task<void> decode(At at, QByteArray bytes);
    static QString keyOf(const At& at);

    StoryLoads& loads_;
    QCache<QString, QImage> decoded_;  // by keyOf, cost in bytes
    std::map<StoryLoadKey, std::set<At>> sizesOf_;
    std::set<At> decoding_;
    std::set<At> broken_;  // bytes that are no picture
    std::unique_ptr<Worker> decoder_;  // made at the first decode
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
