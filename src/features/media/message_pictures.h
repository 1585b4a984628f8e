#pragma once
// The pictures of one chat's image messages for the painted rows: bytes come
// from the thumbnail byte cache, else from the chat service's media group
// (once per event id, and by themselves only when the media policy lets
// photos load), and are decoded at the drawn size on a worker thread, one at
// a time and only while their row is in view, into a memory-capped cache; the
// UI thread only draws finished pictures.

#include "base/task_scope.h"
#include "base/worker.h"
#include "features/media/byte_cache.h"
#include "features/media/media_policy.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class MediaOps;

enum class PictureWait { none, asking, requested, failed };

class MessagePictures : public QObject {
    Q_OBJECT
public:
    MessagePictures(MediaOps& media, ByteCache& thumbnails, QString chatId, std::function<MediaPolicy()> policy,
                    QObject* parent = nullptr);
    ~MessagePictures() override;

    // The picture of the message at size, or none (the row draws its
    // placeholder); a miss starts the decode, or the load when the policy
    // allows it. changed() tells when it is ready.
    std::optional<QImage> picture(const QString& eventId, QSize size);
    // The message's row went well out of view: its decoded pictures are let
    // go (the bytes stay in the byte cache, so a return decodes again), and
    // a decode still running for it is dropped when it ends.
    void release(const QString& eventId);
    // Whether a decoded picture of the message is held now, at any size.
    bool holds(const QString& eventId) const;
    bool decoding(const QString& eventId, QSize size) const;
    // The size of the message's picture as its bytes give it, once one was
    // decoded: the shape of a picture whose message names no size.
    std::optional<QSize> shapeOf(const QString& eventId) const;
    // Blocks until the decode on the worker, if any, has ended; its answer
    // then waits on this thread's event loop.
    void awaitDecoder();

    static constexpr qint64 kDecodedBytes = 96LL * 1024 * 1024;
    // Loads whatever the policy says (a tap on the placeholder).
    void load(const QString& eventId);
    bool loading(const QString& eventId) const { return loading_.contains(eventId); }
    // Bytes that were asked for and could not be had: drawn as the placeholder.
    bool failed(const QString& eventId) const { return failed_.contains(eventId); }
    // Where the message's picture stands when the policy keeps photos from
    // loading by themselves: waiting for a tap, or loading after one.
    PictureWait waitOf(const QString& eventId) const;

Q_SIGNALS:
    void changed(const QString& eventId);
    // The first decode of the message's picture told its shape.
    void shapeKnown(const QString& eventId);

private:
    QCoro::Task<void> fetch(QString eventId);
    void startDecode(const QString& eventId, QSize size, const QByteArray& bytes);
    QCoro::Task<void> drainDecodes();
    struct Decoded {
        QImage image;
        QSize source;  // the picture's own size
    };
    void finishDecode(const QString& eventId, const QString& key, std::optional<Decoded> decoded);

    MediaOps& media_;
    ByteCache& thumbnails_;
    QString chatId_;
    std::function<MediaPolicy()> policy_;
    QSet<QString> loading_;
    QSet<QString> failed_;
    QCache<QString, QImage> decoded_{kDecodedBytes};  // by event id and size, cost in bytes
    QHash<QString, QSet<QString>> keysOf_;           // decoded_'s keys by event id
    struct Decode {
        QString eventId;
        QString key;
        QSize size;
        QByteArray bytes;
    };
    std::deque<Decode> queue_;  // waiting for the worker, oldest first
    bool draining_ = false;
    QSet<QString> decoding_;  // keys queued or on the worker
    QSet<QString> broken_;    // keys whose bytes are no picture
    QSet<QString> wanted_;    // event ids whose rows are in view
    QHash<QString, QSize> shapes_;  // the pictures' own sizes by event id
    std::unique_ptr<Worker> decoder_;  // made at the first decode
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
