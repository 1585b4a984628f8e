#pragma once
// The messages of an open chat: the feed, sending, changes and reading.

#include "content/text_styles.h"
#include "data/agent_command.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/chat_service_types.h"
#include "data/models.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tolm {

#define TOLM_TIMELINE_OPS(OP) \
    OP(empty, watchMessages, (QString chatId), std::shared_ptr<MessageListFeed>) \
    OP(fails, loadOlder, (QString chatId), QCoro::Task<OlderMessages>) \
    /* Completes when the send ended; a local echo shows at once. */ \
    OP(fails, sendText, (QString chatId, QString text, SendTextOptions options TOLM_DEFAULT({})), QCoro::Task<void>) \
    OP(fails, editText, (QString chatId, QString eventId, QString text, StyleRanges styles), QCoro::Task<void>) \
    OP(fails, forwardMessage, (QString fromChatId, QString eventId, QString toChatId), QCoro::Task<void>) \
    OP(fails, retrySend, (QString chatId, QString eventId), QCoro::Task<void>) \
    OP(fails, sendAgentCommand, (QString chatId, AgentCommand command), QCoro::Task<void>) \
    OP(fails, toggleReaction, (QString chatId, QString eventId, QString key), QCoro::Task<void>) \
    /* eventId may be a server event id or a local (transaction) id. */ \
    OP(fails, deleteMessage, (QString chatId, QString eventId), QCoro::Task<void>) \
    OP(fails, hideMessage, (QString chatId, QString eventId), QCoro::Task<void>) \
    OP(fails, markRead, (QString chatId), QCoro::Task<void>) \
    /* Never fails. */ \
    OP(empty, markReadUpTo, (QString chatId, QString eventId), QCoro::Task<void>) \
    /* Never fails. */ \
    OP(empty, unreadStart, (QString chatId), QCoro::Task<std::optional<UnreadStart>>) \
    OP(fails, readers, (QString chatId, QString eventId), QCoro::Task<std::vector<Person>>) \
    /* Never fails. */ \
    OP(empty, setTyping, (QString chatId, bool typing), QCoro::Task<void>)

TOLM_CHAT_GROUP_INTERFACE(Timeline, TOLM_TIMELINE_OPS)

} // namespace tolm
