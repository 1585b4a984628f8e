#pragma once
// Links of the own network's groups.

#include "data/chat_service_core.h"
#include "data/directory.h"

#include <QCoroTask>
#include <QString>

namespace tolm {

#define TOLM_OWN_GROUP_OPS(OP) \
    OP(fails, checkGroupLink, (QString token), QCoro::Task<GroupLinkInfo>) \
    OP(fails, closeGroupLink, (QString chatId), QCoro::Task<void>) \
    /* The joined room id. */ \
    OP(fails, joinGroup, (GroupLinkInfo info), QCoro::Task<QString>)

TOLM_CHAT_GROUP_INTERFACE(OwnGroup, TOLM_OWN_GROUP_OPS)

} // namespace tolm
