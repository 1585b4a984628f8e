#pragma once
// The files messages are sent from, and the tidying of their copies: a send
// copy (a file a picker, paste or drop put into the cache folder) becomes the
// cached file of the sent event once the message is delivered, and goes
// when the message is discarded. Files outside the cache folder (the user's
// own) are never moved or deleted. File-system failures are ignored.

#include <QString>

#include <map>
#include <optional>

namespace tolm::matrix_service {

class LocalCopies {
public:
    // dropOutbox deletes the library's stored file of a transaction.
    LocalCopies(QString cacheDir, QString mediaDir);

    // ---- the file each message is sent from, by transaction id
    void record(const QString& txid, const QString& path) { paths_[txid] = path; }
    std::optional<QString> pathOf(const QString& txid) const;
    std::optional<QString> take(const QString& txid);
    bool sentFrom(const QString& path) const;
    void clear() { paths_.clear(); }

    // The cached full file of an event: safeFileName(name) in the event's folder.
    QString cacheFile(const QString& eventId, const QString& name) const;
    // A path inside the cache folder and not inside the media folder.
    bool isSendCopy(const QString& path) const;
    void dropSendCopy(const QString& path) const;
    // Deletes the path's folder when it is empty and below the cache folder.
    void dropEmptyParent(const QString& path) const;
    // Deletes the picker's unscaled copy of a "scaled_" copy, unless another
    // message is still sent from it.
    void dropPickerOriginal(const QString& path) const;
    // The three above, for a copy that is no longer needed.
    void dropCopy(const QString& path) const;

    // After a message was sent: its send copy moves into the media cache.
    // The caller drops the library's outbox entry first.
    void delivered(const QString& txid, const QString& eventId, const QString& name);
    // A message deleted before it was sent, or a failed or cancelled part upload.
    void discard(const QString& txid);
    void discardPrepared(const QString& txid, const QString& path);

    const QString& cacheDir() const { return cacheDir_; }

private:
    QString cacheDir_;
    QString mediaDir_;
    std::map<QString, QString> paths_;
};

} // namespace tolm::matrix_service
