#pragma once
// Room-level operations every kind of chat shares: details, members, names, pictures, leaving, and
// the memory the rooms take.

#include "data/chat_service_core.h"
#include "data/models.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace tolm {

#define TOLM_GROUP_OPS(OP) \
    /* None when signed out, unknown or not joined. */ \
    OP(empty, watchChatDetails, (QString chatId), FeedPtr<std::optional<ChatDetails>>) \
    /* The new room id. */ \
    OP(fails, createGroup, (QString name, std::vector<QString> members, std::optional<OutgoingFile> picture), \
       QCoro::Task<QString>) \
    OP(fails, renameChat, (QString chatId, QString name), QCoro::Task<void>) \
    OP(fails, setChatAvatar, (QString chatId, std::optional<OutgoingFile> picture), QCoro::Task<void>) \
    OP(fails, addMember, (QString chatId, QString userId), QCoro::Task<void>) \
    OP(fails, removeMember, (QString chatId, QString userId), QCoro::Task<void>) \
    OP(fails, leaveChat, (QString chatId), QCoro::Task<void>) \
    OP(fails, deleteTelegramChat, (QString chatId, bool forEveryone), QCoro::Task<void>) \
    OP(empty, memory, () const, ServiceMemory) \
    /* Releases every room no watcher holds, at once (memory pressure). */ \
    OP(empty, trimMemory, (), QCoro::Task<void>)

TOLM_CHAT_GROUP_INTERFACE(Group, TOLM_GROUP_OPS)

} // namespace tolm
