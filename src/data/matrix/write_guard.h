#pragma once
// Rooms this program may not write into. The library has no encryption, so
// a room whose m.room.encryption state is set never gets a message, a file,
// a forward, an edit or a reaction from here: each of them would reach it as
// plaintext.

namespace tolm::mx {
class Room;
} // namespace tolm::mx

namespace tolm::matrix_service {

// Whether the room holds m.room.encryption state (any content: encryption
// cannot be switched off once on).
bool isEncryptedRoom(const mx::Room& room);

// Throws ChatException(encryptedChat) for an encrypted room.
void refuseEncryptedWrite(const mx::Room& room);

} // namespace tolm::matrix_service
