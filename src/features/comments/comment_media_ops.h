#pragma once
// The media of a post's comments for the views that load a message's media
// by (chat, event): a comment is no Matrix event, so its picture, file and
// sound come from the comment's own mxc addresses through the address
// loaders; every other id goes on to the service's media unchanged.

#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/ops/media_ops.h"
#include "data/telegram/telegram_comments.h"
#include "features/media/attachment_downloads.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class CommentMediaOps final : public MediaOps {
public:
    // The media of a comment's message id; none: not a comment's.
    using Find = std::function<std::optional<CommentMedia>(const QString& messageId)>;
    CommentMediaOps(MediaOps& inner, Find find);
    // From now on no id is a comment's (the page that knew them is gone).
    void forget() { find_ = {}; }
    // Whether the id is a known comment's with media.
    bool answers(const QString& eventId) const { return mediaOf(eventId).has_value(); }

    QCoro::Task<std::optional<QByteArray>> loadImage(QString chatId, QString eventId, bool full,
                                                     bool onlyCached) override;
    QCoro::Task<QString> downloadAttachment(QString chatId, QString eventId, ProgressCallback onProgress) override;
    QCoro::Task<std::optional<QString>> cachedAttachment(QString chatId, QString eventId) override;
    void cancelDownload(QString eventId) override;

    QCoro::Task<std::optional<QByteArray>> loadAvatar(QString mxc) override;
    QCoro::Task<std::optional<QByteArray>> loadPicture(QString mxc) override;
    QCoro::Task<std::optional<QByteArray>> loadMedia(QString mxc) override;
    QCoro::Task<QString> downloadMedia(QString mxc) override;
    QCoro::Task<void> loadInstagramVideo(QString chatId, QString eventId) override;
    QCoro::Task<std::int64_t> mediaCacheSize() override;
    QCoro::Task<std::int64_t> trimMediaCache(std::optional<std::chrono::milliseconds> maxAge,
                                             std::optional<std::int64_t> maxBytes) override;
    QCoro::Task<void> clearMediaCache() override;
    QCoro::Task<std::optional<QString>> uploadFile(OutgoingFile file, QString uploadId,
                                                   ProgressCallback onProgress) override;
    void cancelUpload(QString uploadId) override;
    QCoro::Task<void> sendImage(QString chatId, OutgoingFile file, std::optional<QString> replyToId) override;
    QCoro::Task<void> sendFile(QString chatId, OutgoingFile file, std::optional<QString> replyToId) override;
    QCoro::Task<void> sendVoice(QString chatId, OutgoingFile file, std::chrono::milliseconds duration,
                                std::optional<QString> replyToId, std::vector<int> waveform) override;

private:
    std::optional<CommentMedia> mediaOf(const QString& eventId) const;

    MediaOps& inner_;
    Find find_;
};

// A chat service whose only group is the comments' media, for the views
// that take the media as a group (the viewer, file opening), with the
// downloads the page's voice notes play from. It keeps the real service.
class CommentsMediaService final : public ChatService {
public:
    CommentsMediaService(GroupRef<MediaOps> inner, CommentMediaOps::Find find);

    CommentMediaOps& ops() { return ops_; }
    static GroupRef<MediaOps> mediaRef(const std::shared_ptr<CommentsMediaService>& self);
    static std::shared_ptr<AttachmentDownloads> downloads(const std::shared_ptr<CommentsMediaService>& self);

private:
    GroupRef<MediaOps> inner_;
    CommentMediaOps ops_;
    AttachmentDownloads downloads_;
};

} // namespace tolm
