#pragma once
// Messages pinned in a chat: the room's m.room.pinned_events state, changed
// by a read-modify-write against the server so that a pin written by
// another device meanwhile is kept, and a live list of the pinned messages
// of an open chat.

#include "base/task_scope.h"
#include "data/chat_service_core.h"
#include "data/matrix/part.h"
#include "data/ops/pinned_message_ops.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace tolm::mx {
class Room;
}

namespace tolm::matrix_service {

// The text entries of a pinned-events content's "pinned"; none when it is
// not a list.
std::vector<QString> pinnedIdsOf(const nlohmann::json& content);

class Pinned final : public Part, public PinnedMessageOps {
public:
    explicit Pinned(Core& shared, std::shared_ptr<mx::Client> client);
    ~Pinned();

    // Newest message first; messages the user hid or cleared are left out.
    FeedPtr<PinnedMessages> watchPinnedMessages(QString chatId) override;
    // Pinning puts the message last (the newest pin); nothing is written
    // when nothing would change. Guarded for the chat.
    QCoro::Task<void> setMessagePinned(QString chatId, QString eventId, bool pinned) override;
    QCoro::Task<void> unpinAllMessages(QString chatId) override;

    struct Watch;

private:
    QCoro::Task<void> pin(QString chatId, QString eventId, bool pinned);
    QCoro::Task<void> unpinAll(QString chatId);

    TaskScope tasks_;
};

// The pins as the server has them now; M_NOT_FOUND is none.
QCoro::Task<std::vector<QString>> serverPins(std::shared_ptr<mx::Room> room);

} // namespace tolm::matrix_service
