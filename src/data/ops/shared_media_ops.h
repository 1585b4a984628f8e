#pragma once
// The shared media of a chat.

#include "data/chat_service_core.h"
#include "data/chat_service_types.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tolm {

#define TOLM_SHARED_MEDIA_OPS(OP) \
    /* links: the links tab; else photos, videos and files together. */ \
    OP(fails, loadShared, (QString chatId, std::optional<QString> from, bool links), QCoro::Task<SharedPage>)

TOLM_CHAT_GROUP_INTERFACE(SharedMedia, TOLM_SHARED_MEDIA_OPS)

} // namespace tolm
