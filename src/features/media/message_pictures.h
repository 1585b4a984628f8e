#pragma once
// The pictures of one chat's image messages for the painted rows: bytes come
// from the thumbnail byte cache, else from the chat service's media group
// (once per event id, and by themselves only when the media policy lets
// photos load), and are decoded at the drawn size.

#include "base/task_scope.h"
#include "features/media/byte_cache.h"
#include "features/media/media_policy.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

namespace tolm {

class MediaOps;

class MessagePictures : public QObject {
    Q_OBJECT
public:
    MessagePictures(MediaOps& media, ByteCache& thumbnails, QString chatId, std::function<MediaPolicy()> policy,
                    QObject* parent = nullptr);
    ~MessagePictures() override;

    // The picture of the message at size, or none (the row draws its
    // placeholder); a miss starts the load when the policy allows it.
    std::optional<QImage> picture(const QString& eventId, QSize size);
    // Loads whatever the policy says (a tap on the placeholder).
    void load(const QString& eventId);
    bool loading(const QString& eventId) const { return loading_.contains(eventId); }
    // Bytes that were asked for and could not be had: drawn as the placeholder.
    bool failed(const QString& eventId) const { return failed_.contains(eventId); }

Q_SIGNALS:
    void changed(const QString& eventId);

private:
    QCoro::Task<void> fetch(QString eventId);

    MediaOps& media_;
    ByteCache& thumbnails_;
    QString chatId_;
    std::function<MediaPolicy()> policy_;
    QSet<QString> loading_;
    QSet<QString> failed_;
    QHash<QString, QImage> decoded_;  // by event id and size; dropped on the next size
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
