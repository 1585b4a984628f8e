#pragma once
// The chat list, the saved-messages chat, direct chats and people search.

#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/models.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <vector>

namespace tolm {

#define TOLM_CHAT_LIST_OPS(OP) \
    OP(empty, watchChats, (), std::shared_ptr<ChatRowsFeed>) \
    /* The saved-messages room id, made when missing. */ \
    OP(fails, openSavedMessages, (), QCoro::Task<QString>) \
    /* The room id of the direct chat with the user of that directory name. */ \
    OP(fails, startDirectChat, (QString username), QCoro::Task<QString>) \
    OP(fails, searchPeople, (QString query), QCoro::Task<std::vector<Person>>) \
    /* The chats whose rows the user sees now, in order; each call replaces */ \
    /* the last. Their last messages are kept at hand, so they open at once. */ \
    OP(empty, chatsInView, (std::vector<QString> chatIds), void)

TOLM_CHAT_GROUP_INTERFACE(ChatList, TOLM_CHAT_LIST_OPS)

} // namespace tolm
