#pragma once
// The pusher through which the home server pushes to this device.

#include "data/chat_service_core.h"

#include <QCoroTask>
#include <QString>

namespace tolm {

#define TOLM_PUSHER_OPS(OP) \
    OP(fails, registerPusher, (QString pushkey, bool replace, QString lang), QCoro::Task<void>) \
    OP(fails, unregisterPusher, (QString pushkey), QCoro::Task<void>)

TOLM_CHAT_GROUP_INTERFACE(Pusher, TOLM_PUSHER_OPS)

} // namespace tolm
