#pragma once
// Media: receiving (bytes or none for an unusable or missing mxc address) and sending.

#include "data/chat_service_core.h"
#include "data/chat_service_types.h"
#include "data/models.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace tolm {

#define TOLM_MEDIA_OPS(OP) \
    OP(fails, loadAvatar, (QString mxc), QCoro::Task<std::optional<QByteArray>>) \
    OP(fails, loadPicture, (QString mxc), QCoro::Task<std::optional<QByteArray>>) \
    OP(fails, loadMedia, (QString mxc), QCoro::Task<std::optional<QByteArray>>) \
    /* The local path of the media file. */ \
    OP(fails, downloadMedia, (QString mxc), QCoro::Task<QString>) \
    /* The local path of the message's full file. */ \
    OP(fails, downloadAttachment, (QString chatId, QString eventId, ProgressCallback onProgress TOLM_DEFAULT({})), \
       QCoro::Task<QString>) \
    /* Stops that event's streamed download; it fails with cancelled. */ \
    OP(empty, cancelDownload, (QString eventId), void) \
    OP(fails, cachedAttachment, (QString chatId, QString eventId), QCoro::Task<std::optional<QString>>) \
    OP(fails, loadImage, (QString chatId, QString eventId, bool full TOLM_DEFAULT(false), bool onlyCached TOLM_DEFAULT(false)), \
       QCoro::Task<std::optional<QByteArray>>) \
    /* Asks the Instagram bridge to fetch the media of a message it brought over without it \
       (a reel); ends when the bridge took the request, the media comes later as an edit. */ \
    OP(fails, loadInstagramVideo, (QString chatId, QString eventId), QCoro::Task<void>) \
    OP(empty, mediaCacheSize, (), QCoro::Task<std::int64_t>) \
    /* The bytes removed. */ \
    OP(empty, trimMediaCache, (std::optional<std::chrono::milliseconds> maxAge, \
        std::optional<std::int64_t> maxBytes), \
       QCoro::Task<std::int64_t>) \
    OP(empty, clearMediaCache, (), QCoro::Task<void>) \
    /* Uploads a file to the home server's media store, not as a message: its \
       mxc address, or none when cancelUpload stopped it (or nothing stores \
       files). Progress reports the fraction sent. */ \
    OP(empty, uploadFile, (OutgoingFile file, QString uploadId, ProgressCallback onProgress TOLM_DEFAULT({})), \
       QCoro::Task<std::optional<QString>>) \
    /* Stops that upload; nothing when none runs under the id. */ \
    OP(empty, cancelUpload, (QString uploadId), void) \
    OP(fails, sendImage, (QString chatId, OutgoingFile file, std::optional<QString> replyToId TOLM_DEFAULT(std::nullopt)), \
       QCoro::Task<void>) \
    /* A video file goes as a video (with the round mark when file.round), others as files. */ \
    OP(fails, sendFile, (QString chatId, OutgoingFile file, std::optional<QString> replyToId TOLM_DEFAULT(std::nullopt)), \
       QCoro::Task<void>) \
    OP(fails, sendVoice, (QString chatId, OutgoingFile file, std::chrono::milliseconds duration, \
        std::optional<QString> replyToId, std::vector<int> waveform), \
       QCoro::Task<void>)

TOLM_CHAT_GROUP_INTERFACE(Media, TOLM_MEDIA_OPS)

} // namespace tolm
