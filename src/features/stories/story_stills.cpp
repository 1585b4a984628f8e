/*
 * Turns the stored bytes of story stills into pictures of the exact size drawn. still() answers
 * from the cache or, on a miss, spawns decode(), which lets the worker do the decoding, files the
 * result and then calls changed so that the owner can ask again. The cache knows pictures by text
 * keys alone, so sizesOf_ records beside it which sizes a story has; decode() and release() keep
 * the two in step.
 */
#include "features/stories/story_stills.h"

#include "widgets/boxed_image.h"

#include <algorithm>

namespace tolm {

QImage decodeStoryStill(const QByteArray& bytes, QSize pixels) {
    if (bytes.isEmpty() || pixels.isEmpty()) return {};
    QImage image = decodeBoxed(bytes, pixels, true);
    if (image.isNull() || image.size() == pixels) return image;
    // Expanding makes both sides reach the target and one may exceed it: a 100x200 picture for
    // 90x90 becomes 90x180, and the copy takes the 90x90 that starts at y = 45.
    image = image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return image.copy((image.width() - pixels.width()) / 2, (image.height() - pixels.height()) / 2, pixels.width(),
                      pixels.height());
}

namespace {

// The @ keeps an account given as empty text apart from no account at all.
QString storyStillKeyOf(const StoryLoadKey& key, QSize pixels) {
    return QStringLiteral("%1:%2:%3:%4x%5")
        .arg(key.peer)
        .arg(key.id)
        .arg(key.account ? QStringLiteral("@") + *key.account : QString())
        .arg(pixels.width())
        .arg(pixels.height());
}

} // namespace

StoryStills::StoryStills(StoryLoads& loads, qint64 decodedBytes) : loads_(loads), decoded_(decodedBytes) {}

StoryStills::~StoryStills() { tasks_.cancel(); }

std::optional<QImage> StoryStills::still(const StoryLoadKey& key, QSize pixels) {
    if (pixels.isEmpty()) return std::nullopt;
    const At at{key, pixels.width(), pixels.height()};
    // object() also marks the picture as just used, so stills still being painted are the last the
    // cache drops.
    if (const QImage* done = decoded_.object(storyStillKeyOf(key, pixels))) return *done;
    // A size being decoded, or found to be no picture, is not started again, however often
    // painting asks.
    if (!decoding_.count(at) && !broken_.count(at)) {
        const auto thumb = loads_.thumb(key);
        if (thumb && thumb->value && !thumb->value->isEmpty()) {
            decoding_.insert(at);
            tasks_.spawn(decode(at, *thumb->value));
        }
    }
    // Another size of the same still stays on screen while this one is made.
    if (const auto it = sizesOf_.find(key); it != sizesOf_.end())
        for (const At& other : it->second)
            if (const QImage* image = decoded_.object(keyOf(other))) return *image;
    return std::nullopt;
}

QString StoryStills::keyOf(const At& at) {
    return storyStillKeyOf(std::get<0>(at), QSize(std::get<1>(at), std::get<2>(at)));
}

bool StoryStills::decoding(const StoryLoadKey& key, QSize pixels) const {
    return decoding_.count(At{key, pixels.width(), pixels.height()}) > 0;
}

void StoryStills::release(const StoryLoadKey& key) {
    const auto it = sizesOf_.find(key);
    if (it == sizesOf_.end()) return;
    for (const At& at : it->second) decoded_.remove(keyOf(at));
    sizesOf_.erase(it);
}

void StoryStills::awaitDecoder() {
    if (decoder_) decoder_->drain();
}

QCoro::Task<void> StoryStills::decode(At at, QByteArray bytes) {
    if (!decoder_) decoder_ = std::make_unique<Worker>(QStringLiteral("story-stills"));
    const QSize pixels(std::get<1>(at), std::get<2>(at));
    QImage image;
    try {
        // Named, not a temporary of the co_await: GCC 12 may destroy those twice.
        auto decoding = tasks_.run(decoder_->run([bytes, pixels] { return decodeStoryStill(bytes, pixels); }));
        image = co_await std::move(decoding);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        image = QImage();  // out of memory: the placeholder stays
    }
    decoding_.erase(at);
    if (image.isNull()) {
        // Remembered under this one size; release() does not clear it.
        broken_.insert(at);
        co_return;
    }
    const qint64 cost = std::max<qint64>(1, image.sizeInBytes());
    decoded_.insert(keyOf(at), new QImage(std::move(image)), cost);
    // Sizes the cache let go are forgotten with them.
    auto& sizes = sizesOf_[std::get<0>(at)];
    sizes.insert(at);
    for (auto& [key, kept] : sizesOf_) std::erase_if(kept, [this](const At& a) { return !decoded_.contains(keyOf(a)); });
    std::erase_if(sizesOf_, [](const auto& entry) { return entry.second.empty(); });
    if (changed) changed();
}

} // namespace tolm
