#pragma once
// Playing a video while it downloads.

#include "data/chat_service_core.h"
#include "data/models.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tolm {

#define TOLM_VIDEO_STREAM_OPS(OP) \
    OP(fails, videoStream, (QString chatId, QString eventId), QCoro::Task<std::optional<VideoStream>>)

TOLM_CHAT_GROUP_INTERFACE(VideoStream, TOLM_VIDEO_STREAM_OPS)

} // namespace tolm
