#include "features/media/message_pictures.h"

#include "data/chat_service.h"

#include <QBuffer>
#include <QImageReader>

namespace tolm {
namespace {

QString keyOf(const QString& eventId, QSize size) {
    return eventId + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
           QString::number(size.height());
}

// Decodes at the drawn size; a broken or huge picture gives none.
std::optional<QImage> decode(const QByteArray& bytes, QSize size) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize source = reader.size();
    if (!source.isValid() || source.isEmpty() || qint64(source.width()) * source.height() > 64LL * 1024 * 1024)
        return std::nullopt;
    reader.setScaledSize(source.scaled(size, Qt::KeepAspectRatioByExpanding));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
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
    if (const auto it = decoded_.constFind(key); it != decoded_.constEnd())
        return *it;
    if (const auto bytes = thumbnails_.get(eventId)) {
        auto image = decode(*bytes, size);
        if (!image)
            return std::nullopt;
        decoded_.insert(key, *image);
        return image;
    }
    if (!failed_.contains(eventId) && (!policy_ || policy_().downloadPhotos))
        load(eventId);
    return std::nullopt;
}

void MessagePictures::load(const QString& eventId) {
    if (loading_.contains(eventId))
        return;
    loading_.insert(eventId);
    failed_.remove(eventId);
    tasks_.spawn(fetch(eventId));
}

QCoro::Task<void> MessagePictures::fetch(QString eventId) {
    std::optional<QByteArray> bytes;
    try {
        auto task = tasks_.run(media_.loadImage(chatId_, eventId));
        bytes = co_await task;
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        bytes.reset();
    }
    loading_.remove(eventId);
    if (!bytes || bytes->isEmpty()) {
        failed_.insert(eventId);
        co_return;
    }
    thumbnails_.put(eventId, *bytes);
    Q_EMIT changed(eventId);
}

} // namespace tolm
