#pragma once
// The media cache of the chat service: avatars, pictures, media files and
// message attachments fetched from the home server's authenticated media
// API into the media folder, and the upkeep of that folder.
//
// Every file is written beside its place under a ".part" name and renamed
// into place once whole, so a cached file is always complete; nothing large
// is held in memory on the way. Cached files are named by a hash of their
// address (or of the event id for a message's folder); a name another user
// chose is reduced to a safe base name. The folders are private to the user
// (0700). A cached file's modification time is its last use.

#include "base/completion.h"
#include "base/task_scope.h"
#include "data/matrix/part.h"
#include "data/ops/media_ops.h"
#include "data/ops/video_stream_ops.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tolm::mx {
class Event;
class HttpAbort;
class Room;
struct MxcUri;
}

namespace tolm::media {

// The file name of a cached address: the SHA-256 of its UTF-8 form in hex.
QString cacheName(const QString& address);

// Makes the folder (and its missing parents) and keeps it to the user alone.
bool makePrivateFolder(const QString& path);

// Refreshes the file's use time when it is a day old or more; failures are ignored.
void markUsed(const QString& file, const QDateTime& now);

// Deletes every entry of the folder but the kept paths (folders with their
// contents); a failure of one entry does not stop the others.
void clearDirectory(const QString& folder, const QStringList& keep = {});

// The total size of the plain files below the folder, at any depth; 0 when
// it does not exist.
std::int64_t directorySize(const QString& folder);

// Removes files below the folder, least recently used first, while they are
// older than maxAge or the total is above maxBytes; a ".part" file younger
// than a day is a download in progress and stays. Folders emptied on the way
// go too (never the folder itself). Answers the bytes removed; 0 without
// either limit.
std::int64_t trimDirectory(const QString& folder, std::optional<std::chrono::milliseconds> maxAge,
                           std::optional<std::int64_t> maxBytes, const QDateTime& now);

// A fixed number of slots that coroutines wait for in order. A waiter is
// resumed on a later turn of the event loop, so releasing never runs the
// next one inside the releaser.
class Slots {
public:
    explicit Slots(int limit);

    // A slot held until the last copy goes; it may outlive the Slots object.
    using Hold = std::shared_ptr<void>;

    // co_await slots.take() waits for a free slot; keep the Hold while working.
    QCoro::Task<Hold> take();

    int limit() const;
    int running() const;
    int waiting() const;
    // The most slots ever held at once.
    int peak() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace tolm::media

namespace tolm::matrix_service {

class MediaSending;

// The media operations: reading here, sending handed to the sending part.
class Media final : public Part, public MediaOps, public VideoStreamOps {
public:
    // Thumbnails and avatars fetched at once; the rest wait their turn, so a
    // screen full of pictures leaves connections free for everything else.
    static constexpr int thumbnailsAtOnce = 4;
    // A streamed download with no data for this long fails.
    static constexpr std::chrono::milliseconds quietLimit{30000};

    // goesDirect: whether media may be fetched straight from the bridged network.
    Media(Core& core, std::shared_ptr<mx::Client> client, MediaSending& sending, std::function<bool()> goesDirect);
    ~Media() override;

    QCoro::Task<void> sendImage(QString chatId, OutgoingFile file, std::optional<QString> replyToId = std::nullopt) override;
    QCoro::Task<void> sendFile(QString chatId, OutgoingFile file, std::optional<QString> replyToId = std::nullopt) override;
    QCoro::Task<void> sendVoice(QString chatId, OutgoingFile file, std::chrono::milliseconds duration,
                                std::optional<QString> replyToId, std::vector<int> waveform) override;

    QCoro::Task<std::optional<QByteArray>> loadAvatar(QString mxc) override;
    QCoro::Task<std::optional<QByteArray>> loadPicture(QString mxc) override;
    QCoro::Task<std::optional<QByteArray>> loadMedia(QString mxc) override;
    QCoro::Task<QString> downloadMedia(QString mxc) override;
    QCoro::Task<QString> downloadAttachment(QString chatId, QString eventId,
                                            ProgressCallback onProgress = {}) override;
    void cancelDownload(QString eventId) override;
    // A sent, unencrypted file of the own server or the Telegram media store
    // as the media proxy's address with the bearer token; none otherwise,
    // signed out, or where the token may not go.
    QCoro::Task<std::optional<VideoStream>> videoStream(QString chatId, QString eventId) override;
    QCoro::Task<std::optional<QString>> cachedAttachment(QString chatId, QString eventId) override;
    QCoro::Task<std::optional<QByteArray>> loadImage(QString chatId, QString eventId, bool full = false,
                                                     bool onlyCached = false) override;
    QCoro::Task<void> loadInstagramVideo(QString chatId, QString eventId) override;
    QCoro::Task<std::int64_t> mediaCacheSize() override;
    QCoro::Task<std::int64_t> trimMediaCache(std::optional<std::chrono::milliseconds> maxAge,
                                             std::optional<std::int64_t> maxBytes) override;
    QCoro::Task<void> clearMediaCache() override;
    QCoro::Task<std::optional<QString>> uploadFile(OutgoingFile file, QString uploadId,
                                                   ProgressCallback onProgress = {}) override;
    void cancelUpload(QString uploadId) override;

    // Where things lie below the media folder.
    QString avatarPath(const QString& mxc) const;
    QString picturePath(const QString& mxc) const;
    QString mediaPath(const QString& mxc) const;
    QString eventFolder(const QString& eventId) const;
    // The full file of a message: the safe base name of its "filename", else of its "body".
    QString attachmentPath(const QString& eventId, const nlohmann::json& content) const;
    // A message's thumbnail, in a folder of its own.
    QString thumbnailPath(const QString& eventId) const;

    // Downloads running now, by target path (one per target however many wait).
    std::size_t downloadsRunning() const { return downloads_.size(); }
    const media::Slots& thumbnailSlots() const { return thumbnails_; }

private:
    QCoro::Task<std::optional<VideoStream>> streamAddress(QString chatId, QString eventId);
    MediaSending& sending_;
    const std::function<bool()> goesDirect_;
    using Fetch = std::function<QCoro::Task<void>()>;
    // The target when it is on disk (marked used), else the one fetch that
    // writes it, shared by everyone asking meanwhile. capped: the fetch is
    // held to an in-memory cap, so an ask that takes any size does not share
    // its refusal and fetches anew. True when this ask's own fetch wrote it.
    QCoro::Task<bool> shared(QString target, Fetch fetch, bool capped = false);
    QCoro::Task<std::optional<QByteArray>> cachedBytes(QString folder, QString mxc, bool avatar, bool wrapDisk);
    // cachedBytes in its turn among the picture asks, under the error guard.
    QCoro::Task<std::optional<QByteArray>> pacedBytes(QString folder, QString mxc, bool avatar, bool wrapDisk);
    // maxSize: a cap below the file cap (a picture); 0: none.
    QCoro::Task<void> fetchWhole(mx::MxcUri uri, QString target, qint64 maxSize);
    QCoro::Task<void> fetchAvatar(mx::MxcUri uri, QString target);
    QCoro::Task<void> fetchThumbnail(nlohmann::json content, QString target);
    QCoro::Task<void> stream(mx::MxcUri uri, QString target, QString eventId, ProgressCallback onProgress,
                             qint64 expected, qint64 maxSize);
    // The thumbnail's path, with one an earlier version kept in the event
    // folder moved there when that is sound.
    QString thumbnailFile(const QString& eventId, const nlohmann::json& content);
    // Removes what an earlier version's thumbnail may have left at the
    // attachment's place.
    void dropOldThumbnail(const QString& target, const nlohmann::json& content);
    QCoro::Task<QString> attachment(QString chatId, QString eventId, ProgressCallback onProgress);
    QCoro::Task<std::optional<QString>> cachedFile(QString chatId, QString eventId);
    QCoro::Task<std::optional<QByteArray>> image(QString chatId, QString eventId, bool full, bool onlyCached);
    // The event of a message with a file; ChatException(unknown) when there is none.
    QCoro::Task<std::shared_ptr<const mx::Event>> fileEvent(QString chatId, QString eventId, bool* hasFile);

    // Made private once per run (until the cache is cleared or trimmed).
    void ensureFolder(const QString& folder);
    // Lets the event loop turn when the asks of this turn took their share:
    // a screen asking for a thousand pictures at once must not freeze.
    QCoro::Task<void> pace();

    // Asks started in the current turn of the event loop, and since when;
    // the asks over the turn's share wait in order for later turns.
    static constexpr qint64 turnShareNs = 3'000'000;
    void openTurn();
    // Resumes the line on a later turn when someone waits in it.
    void resumeWaiting();
    // Resumes the line on a later turn, however many wait in it now.
    void scheduleResume();
    bool turnOpen_ = false;
    QElapsedTimer turn_;
    std::deque<std::coroutine_handle<>> waitingTurn_;
    bool resumeScheduled_ = false;
    std::set<QString> privateFolders_;
    struct Download {
        Completion<void> done;
        bool capped = false;
    };
    std::map<QString, Download> downloads_;
    std::map<QString, std::shared_ptr<mx::HttpAbort>> cancels_;
    media::Slots thumbnails_{thumbnailsAtOnce};
    // The turns' waits and their resumes end with this part.
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm::matrix_service
