/*
 * Lets views load a comment's media as if the comment were a chat message. Calls that carry an
 * event id first ask mediaOf: a hit is served from the comment's own addresses through inner_, a
 * miss goes to inner_ with the same arguments. Calls that carry an address, an upload or a message
 * to send are passed straight on. CommentsMediaService wraps this as a chat service and holds the
 * inner group, the adapter and the downloads together, each built on the one before.
 */
#include "features/comments/comment_media_ops.h"

#include "data/chat_exception.h"

#include <utility>

namespace tolm {

// inner is kept as a reference, so its owner must outlive this object; CommentsMediaService sees
// to that by holding the group.
CommentMediaOps::CommentMediaOps(MediaOps& inner, Find find) : inner_(inner), find_(std::move(find)) {}

std::optional<CommentMedia> CommentMediaOps::mediaOf(const QString& eventId) const {
    // The test is needed after forget(): calling an empty std::function throws.
    return find_ ? find_(eventId) : std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> CommentMediaOps::loadImage(QString chatId, QString eventId, bool full,
                                                                  bool onlyCached) {
    // The media is a copy, so it stays valid while the load is suspended, even if forget() is
    // called meanwhile.
    const std::optional<CommentMedia> media = mediaOf(eventId);
    if (!media) {
        auto loading = inner_.loadImage(std::move(chatId), std::move(eventId), full, onlyCached);
        co_return co_await std::move(loading);
    }
    const auto id = commentOfMessageId(eventId);
    // An id that commentOfMessageId can't read is treated as a plain file.
    const CommentPicture picture = id ? id->picture : CommentPicture::file;
    // A video's row draws its still; one without a still draws none.
    if (picture == CommentPicture::none) co_return std::nullopt;
    QString mxc = media->mxc;
    // The thumbnail is used when the id asks for it or when a small image will do. Without a
    // thumbnail, a thumb id ends up empty and draws nothing, while a small file image falls back
    // to the full address.
    if (picture == CommentPicture::thumb || (!full && media->thumbnail)) mxc = media->thumbnail.value_or(QString());
    if (mxc.isEmpty()) co_return std::nullopt;
    auto loading = inner_.loadPicture(std::move(mxc));
    co_return co_await std::move(loading);
}

QCoro::Task<QString> CommentMediaOps::downloadAttachment(QString chatId, QString eventId, ProgressCallback onProgress) {
    const std::optional<CommentMedia> media = mediaOf(eventId);
    if (!media) {
        auto loading = inner_.downloadAttachment(std::move(chatId), std::move(eventId), std::move(onProgress));
        co_return co_await std::move(loading);
    }
    // The result is a path and has no form for "nothing there", so a missing address is reported
    // as an exception.
    if (media->mxc.isEmpty()) throw ChatException(ChatError::unknown, QStringLiteral("No media"));
    auto loading = inner_.downloadMedia(media->mxc);
    QString path = co_await std::move(loading);
    // The load by address takes no progress callback, so the caller hears of a comment's download
    // once, at its end.
    if (onProgress) onProgress(1.0);
    co_return path;
}

QCoro::Task<std::optional<QString>> CommentMediaOps::cachedAttachment(QString chatId, QString eventId) {
    // A comment's file is not known to be held: the caller downloads it,
    // which answers from the store's cache when it is there.
    if (mediaOf(eventId)) co_return std::nullopt;
    auto asking = inner_.cachedAttachment(std::move(chatId), std::move(eventId));
    co_return co_await std::move(asking);
}

void CommentMediaOps::cancelDownload(QString eventId) {
    // A comment's download was started by address, without its event id, so a cancel for that id
    // is not passed on and the download runs on.
    if (!mediaOf(eventId)) inner_.cancelDownload(std::move(eventId));
}

QCoro::Task<std::optional<QByteArray>> CommentMediaOps::loadAvatar(QString mxc) {
    // From here on the calls need no lookup. They aren't coroutines themselves: each hands back
    // the inner task for the caller to await.
    return inner_.loadAvatar(std::move(mxc));
}
QCoro::Task<std::optional<QByteArray>> CommentMediaOps::loadPicture(QString mxc) {
    return inner_.loadPicture(std::move(mxc));
}
QCoro::Task<std::optional<QByteArray>> CommentMediaOps::loadMedia(QString mxc) {
    return inner_.loadMedia(std::move(mxc));
}
QCoro::Task<QString> CommentMediaOps::downloadMedia(QString mxc) { return inner_.downloadMedia(std::move(mxc)); }
QCoro::Task<void> CommentMediaOps::loadInstagramVideo(QString chatId, QString eventId) {
    return inner_.loadInstagramVideo(std::move(chatId), std::move(eventId));
}
QCoro::Task<std::int64_t> CommentMediaOps::mediaCacheSize() { return inner_.mediaCacheSize(); }
QCoro::Task<std::int64_t> CommentMediaOps::trimMediaCache(std::optional<std::chrono::milliseconds> maxAge,
                                                          std::optional<std::int64_t> maxBytes) {
    return inner_.trimMediaCache(maxAge, maxBytes);
}
QCoro::Task<void> CommentMediaOps::clearMediaCache() { return inner_.clearMediaCache(); }
QCoro::Task<std::optional<QString>> CommentMediaOps::uploadFile(OutgoingFile file, QString uploadId,
                                                                ProgressCallback onProgress) {
    return inner_.uploadFile(std::move(file), std::move(uploadId), std::move(onProgress));
}
void CommentMediaOps::cancelUpload(QString uploadId) { inner_.cancelUpload(std::move(uploadId)); }
QCoro::Task<void> CommentMediaOps::sendImage(QString chatId, OutgoingFile file, std::optional<QString> replyToId) {
    return inner_.sendImage(std::move(chatId), std::move(file), std::move(replyToId));
}
QCoro::Task<void> CommentMediaOps::sendFile(QString chatId, OutgoingFile file, std::optional<QString> replyToId) {
    return inner_.sendFile(std::move(chatId), std::move(file), std::move(replyToId));
}
QCoro::Task<void> CommentMediaOps::sendVoice(QString chatId, OutgoingFile file, std::chrono::milliseconds duration,
                                             std::optional<QString> replyToId, std::vector<int> waveform) {
    return inner_.sendVoice(std::move(chatId), std::move(file), duration, std::move(replyToId), std::move(waveform));
}

CommentsMediaService::CommentsMediaService(GroupRef<MediaOps> inner, CommentMediaOps::Find find)
    : inner_(std::move(inner)), ops_(*inner_, std::move(find)), downloads_(ops_) {
    Answers answers;
    // The address of a member is registered, so it is valid for as long as this service lives.
    answers.media = &ops_;
    answerWith(answers);
}

GroupRef<MediaOps> CommentsMediaService::mediaRef(const std::shared_ptr<CommentsMediaService>& self) {
    // Made from the shared pointer to the service, since the group it leads to is a member of that
    // service.
    return groupRef<MediaOps>(self, &ChatService::media);
}

std::shared_ptr<AttachmentDownloads> CommentsMediaService::downloads(const std::shared_ptr<CommentsMediaService>& self) {
    // The aliasing constructor points at the member but shares ownership of the whole service, so
    // whoever holds the downloads also keeps ops_ and the inner group alive.
    return std::shared_ptr<AttachmentDownloads>(self, &self->downloads_);
}

} // namespace tolm
