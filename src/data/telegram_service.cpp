/*
 * Picks the kinds of service message that stand as a line of their own, by kind alone; the other
 * fields play no part.
 */
#include "data/telegram_service.h"

namespace tolm {

bool TelegramService::isLine() const {
    using Kind = TelegramServiceKind;
    switch (kind) {
    case Kind::groupCreated: case Kind::upgraded: case Kind::videoChatScheduled: case Kind::videoChatInvited:
    case Kind::videoChatStarted: case Kind::videoChatEnded: case Kind::videoChat: case Kind::autoDelete:
    case Kind::pinned: case Kind::unpinned: case Kind::kept: case Kind::unkept: case Kind::historySent:
    case Kind::joined: case Kind::joinedByLink: case Kind::joinedByRequest: case Kind::added: case Kind::left:
    case Kind::removed: case Kind::titleChanged: case Kind::photoChanged: case Kind::photoRemoved:
    case Kind::topicCreated: case Kind::topicEdited: case Kind::boost:
        return true;
    // A kind newly added to the enum lands here until it is listed above, as poll, call and game
    // do now.
    default:
        return false;
    }
}

} // namespace tolm
