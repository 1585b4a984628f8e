#pragma once
// Speech to text of voice and video messages.

#include "data/chat_service_core.h"
#include "data/directory.h"

#include <QCoroTask>
#include <QString>

namespace tolm {

#define TOLM_TRANSCRIPTION_OPS(OP) \
    OP(fails, transcribeMedia, (QString mxc), QCoro::Task<Transcription>) \
    OP(fails, transcribe, (QString chatId, QString eventId), QCoro::Task<Transcription>)

TOLM_CHAT_GROUP_INTERFACE(Transcription, TOLM_TRANSCRIPTION_OPS)

} // namespace tolm
