/*
 * Answers paint requests from a cache of decoded pictures and fills the gaps in the background. A
 * miss in picture() leads to a decode if the bytes are cached, otherwise to a fetch if the policy
 * allows; both end in changed(), after which a new picture() call gets one step further. Decodes
 * pass through one queue drained by a single coroutine, and only decode() itself runs on the
 * worker, so the sets and caches need no lock.
 */
#include "features/media/message_pictures.h"

#include "data/ops/media_ops.h"
#include "platform/picture_limits.h"

#include <QBuffer>
#include <QImageReader>

namespace tolm {
namespace {

// Event "$e" at 320 by 200 gives "$e@320x200". fetch relies on the '@' right after the id to find
// the keys of one event.
QString keyOf(const QString& eventId, QSize size) {
    return eventId + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
           QString::number(size.height());
}

// Decodes at the drawn size; a broken or huge picture gives none.
std::optional<std::pair<QImage, QSize>> decode(const QByteArray& bytes, QSize size) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The size is asked for before any pixels are read, so an oversized picture is refused before
    // memory is spent on it.
    const QSize source = reader.size();
    if (!withinPixelCap(source))
        return std::nullopt;
    // Expanding makes the result cover the whole box: a 4000x3000 source for a 200x200 box is
    // decoded at 266x200, not 200x150.
    reader.setScaledSize(source.scaled(size, Qt::KeepAspectRatioByExpanding));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return std::make_pair(std::move(image), source);
}

} // namespace

MessagePictures::MessagePictures(MediaOps& media, ByteCache& thumbnails, QString chatId,
                                 std::function<MediaPolicy()> policy, QObject* parent)
    : QObject(parent), media_(media), thumbnails_(thumbnails), chatId_(std::move(chatId)), policy_(std::move(policy)) {}

MessagePictures::~MessagePictures() = default;

std::optional<QImage> MessagePictures::picture(const QString& eventId, QSize size) {
    if (size.isEmpty())
        return std::nullopt;
    const QString key = keyOf(eventId, size);
    // Must come before startDecode, since the drain loop skips events that are not in wanted_.
    wanted_.insert(eventId);
    if (const QImage* image = decoded_.object(key))
        return *image;
    // Without this check each repaint would queue the same hopeless decode again.
    if (broken_.contains(key))
        return std::nullopt;
    if (const auto bytes = thumbnails_.get(eventId)) {
        startDecode(eventId, size, *bytes);
        return std::nullopt;
    }
    // A failed event is not retried by painting; only load() clears the mark. An empty policy_
    // counts as permission.
    if (!failed_.contains(eventId) && (!policy_ || policy_().downloadPhotos))
        load(eventId);
    return std::nullopt;
}

void MessagePictures::release(const QString& eventId) {
    wanted_.remove(eventId);
    // Queued decodes are left alone here: drainDecodes skips them, unless the row has been asked
    // for again by then.
    for (const QString& key : keysOf_.take(eventId)) decoded_.remove(key);
}

bool MessagePictures::holds(const QString& eventId) const {
    const auto it = keysOf_.constFind(eventId);
    if (it == keysOf_.constEnd()) return false;
    // The cache evicts by cost without telling keysOf_, so a listed key may be gone and has to be
    // looked up.
    for (const QString& key : *it)
        if (decoded_.contains(key)) return true;
    return false;
}

bool MessagePictures::decoding(const QString& eventId, QSize size) const {
    return decoding_.contains(keyOf(eventId, size));
}

void MessagePictures::awaitDecoder() {
    if (decoder_)
        decoder_->drain();
}

void MessagePictures::startDecode(const QString& eventId, QSize size, const QByteArray& bytes) {
    const QString key = keyOf(eventId, size);
    if (decoding_.contains(key))
        return;
    decoding_.insert(key);
    queue_.push_back(Decode{eventId, key, size, bytes});
    // A loop that is already running will reach the new entry by itself; a second one would break
    // the one-at-a-time order.
    if (!draining_)
        tasks_.spawn(drainDecodes());
}

QCoro::Task<void> MessagePictures::drainDecodes() {
    draining_ = true;
    if (!decoder_)
        decoder_ = std::make_unique<Worker>(QStringLiteral("pictures"));
    while (!queue_.empty()) {
        Decode next = std::move(queue_.front());
        queue_.pop_front();
        // A row that scrolled away before its turn costs no decode.
        if (!wanted_.contains(next.eventId)) {
            decoding_.remove(next.key);
            continue;
        }
        // The job captures copies of the bytes and size, so the worker thread touches no member of
        // this object.
        auto decoding =
            tasks_.run(decoder_->run([bytes = next.bytes, size = next.size] { return decode(bytes, size); }));
        std::optional<Decoded> decoded;
        try {
            if (auto done = co_await std::move(decoding)) decoded = Decoded{std::move(done->first), done->second};
        } catch (const TaskCancelled&) {
            // Leaves the coroutine at once, so no member is touched after a cancel.
            throw;
        } catch (...) {
            decoded.reset();  // out of memory: drawn as the placeholder
        }
        finishDecode(next.eventId, next.key, std::move(decoded));
    }
    draining_ = false;
}

void MessagePictures::finishDecode(const QString& eventId, const QString& key, std::optional<Decoded> decoded) {
    // Cleared on every path, otherwise startDecode would ignore this key from then on.
    decoding_.remove(key);
    // A row that scrolled away meanwhile does not want it any more.
    if (!wanted_.contains(eventId))
        return;
    if (!decoded) {
        broken_.insert(key);
        return;
    }
    // Only the first decode with a usable size sets the shape; later decodes at other sizes leave
    // it unchanged.
    const bool newShape = !shapes_.contains(eventId) && !decoded->source.isEmpty();
    if (newShape) shapes_.insert(eventId, decoded->source);
    // The cost is the pixel memory: 266x200 at four bytes a pixel is 212800, so about 473 such
    // pictures fit under the cap.
    const qint64 cost = std::max<qint64>(1, decoded->image.sizeInBytes());
    // The cache owns the new image either way. If its cost exceeds the whole cap, insert deletes
    // it and returns false, and then no key is recorded and changed() is not sent.
    if (decoded_.insert(key, new QImage(std::move(decoded->image)), cost)) {
        keysOf_[eventId].insert(key);
        Q_EMIT changed(eventId);
    }
    if (newShape) Q_EMIT shapeKnown(eventId);
}

std::optional<QSize> MessagePictures::shapeOf(const QString& eventId) const {
    const auto it = shapes_.constFind(eventId);
    if (it == shapes_.constEnd()) return std::nullopt;
    return *it;
}

// The order decides: cached bytes win over an old failure, and a failure over the policy. With
// photos off, an untouched event is asking and becomes requested after load(); with photos allowed
// the answer is none even during a load.
PictureWait MessagePictures::waitOf(const QString& eventId) const {
    if (thumbnails_.has(eventId)) return PictureWait::none;
    if (failed_.contains(eventId)) return PictureWait::failed;
    if (policy_ && !policy_().downloadPhotos)
        return loading_.contains(eventId) ? PictureWait::requested : PictureWait::asking;
    return PictureWait::none;
}

void MessagePictures::load(const QString& eventId) {
    if (loading_.contains(eventId))
        return;
    loading_.insert(eventId);
    failed_.remove(eventId);
    tasks_.spawn(fetch(eventId));
}

// The id is taken by value because the coroutine outlives the caller's reference.
QCoro::Task<void> MessagePictures::fetch(QString eventId) {
    std::optional<QByteArray> bytes;
    try {
        // A link preview's picture is asked for by its own address.
        auto task = eventId.startsWith(QLatin1String("mxc://")) ? tasks_.run(media_.loadMedia(eventId))
                                                                 : tasks_.run(media_.loadImage(chatId_, eventId));
        bytes = co_await task;
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        bytes.reset();
    }
    // An exception, a missing answer and empty bytes all end here as a failure, and nothing is put
    // in the byte cache.
    loading_.remove(eventId);
    if (!bytes || bytes->isEmpty()) {
        failed_.insert(eventId);
        co_return;
    }
    thumbnails_.put(eventId, *bytes);
    // New bytes: earlier broken decodes say nothing about them.
    const QString prefix = eventId + QLatin1Char('@');
    // The prefix includes '@', so clearing "$a" leaves the keys of "$ab" in place. erase returns
    // the next iterator, hence no increment on that branch.
    for (auto it = broken_.begin(); it != broken_.end();) {
        if (it->startsWith(prefix))
            it = broken_.erase(it);
        else
            ++it;
    }
    // Sent after the bytes are stored, so a slot that calls picture() finds them and starts the
    // decode.
    Q_EMIT changed(eventId);
}

} // namespace tolm
