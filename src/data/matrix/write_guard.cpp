/*
 * Reduces a room's encryption state to a yes or no by the mere presence of the event, and turns a
 * yes into an exception.
 */
#include "data/matrix/write_guard.h"

#include "base/event_types.h"
#include "data/chat_exception.h"
#include "matrix_client/room.h"

namespace tolm::matrix_service {

bool isEncryptedRoom(const mx::Room& room) {
    return room.getState(mx::event_text::roomEncryption) != nullptr;
}

void refuseEncryptedWrite(const mx::Room& room) {
    if (isEncryptedRoom(room))
        throw ChatException(ChatError::encryptedChat, QStringLiteral("send: the chat is encrypted"));
}

} // namespace tolm::matrix_service
