#pragma once
// Muting chats, for good or for a while.

#include "data/chat_service_core.h"
#include "data/mute_choice.h"

#include <QCoroTask>
#include <QString>

#include <chrono>

namespace tolm {

#define TOLM_MUTE_OPS(OP) \
    /* The server's mute alone. */ \
    OP(fails, setMuted, (QString chatId, bool muted), QCoro::Task<void>) \
    OP(fails, muteFor, (QString chatId, std::chrono::milliseconds duration), QCoro::Task<void>) \
    /* The mute the user chose for a chat, whole (data/chat_muting.h); every */ \
    /* screen mutes through it. direct: a one-to-one chat. Its own answer */ \
    /* is only the server's mute above. */ \
    OP(own, muteChat, (QString chatId, MuteChoice choice, bool direct), QCoro::Task<void>)

TOLM_CHAT_GROUP_INTERFACE(Mute, TOLM_MUTE_OPS)

} // namespace tolm
