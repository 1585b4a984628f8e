#pragma once
// Message search through the home server's full-text search: in one chat,
// in all chats, all messages of one sender in a chat, and the first message
// at or after a date. Found events become messages with the timeline's
// mapping: an edit stands for the message it edits, and the chat's veil
// (hidden, cleared, sponsored) applies.

#include "base/task_scope.h"
#include "data/matrix/part.h"
#include "data/ops/search_ops.h"
#include "matrix_client/event.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tolm::mx {
class Room;
}

namespace tolm::matrix_service {

class Search final : public Part, public SearchOps {
public:
    static constexpr int pageLimit = 20;
    static constexpr int senderPageSize = 30;
    static constexpr int senderRequests = 5;
    static constexpr int contextLimit = 20;

    explicit Search(Core& shared, std::shared_ptr<mx::Client> client) : Part(shared, std::move(client)) {}

    QCoro::Task<FoundMessages> searchMessages(QString chatId, QString query, std::optional<QString> senderId,
                                              std::optional<QString> next) override;
    QCoro::Task<FoundInChats> searchAllMessages(QString query, std::optional<QString> next) override;
    QCoro::Task<std::optional<QString>> messageSince(QString chatId, QDateTime time) override;

    // The messages of found events, newest first (see the file comment).
    QCoro::Task<std::vector<ChatMessagePtr>> foundMessages(std::shared_ptr<mx::Room> room,
                                                           std::vector<mx::EventPtr> events);

private:
    QCoro::Task<FoundMessages> searchIn(QString chatId, QString query, std::optional<QString> senderId,
                                        std::optional<QString> next);
    QCoro::Task<FoundMessages> messagesOf(std::shared_ptr<mx::Room> room, QString sender, std::optional<QString> from);
    QCoro::Task<FoundInChats> searchAll(QString query, std::optional<QString> next);
    QCoro::Task<std::optional<QString>> since(QString chatId, QDateTime time);
    QCoro::Task<mx::EventPtr> originalOf(std::shared_ptr<mx::Room> room, QString eventId);

    TaskScope tasks_;
};

} // namespace tolm::matrix_service
