/*
 * Decides by kind alone which service entries count as a line: the kinds listed in the switch give
 * true, and the rest, including a kind added to the enum later, give false until they are listed
 * too.
 */
#include "data/telegram/telegram_service.h"

namespace tolm {

bool TelegramService::isLine() const {
    using K = TelegramServiceKind;
    switch (kind) {
    case K::groupCreated: case K::upgraded: case K::videoChatScheduled: case K::videoChatInvited:
    case K::videoChatStarted: case K::videoChatEnded: case K::videoChat: case K::autoDelete:
    case K::pinned: case K::unpinned: case K::kept: case K::unkept: case K::historySent:
    case K::joined: case K::joinedByLink: case K::joinedByRequest: case K::added: case K::left:
    case K::removed: case K::titleChanged: case K::photoChanged: case K::photoRemoved:
    case K::topicCreated: case K::topicEdited: case K::boost:
        return true;
    default:
        return false;
    }
}

} // namespace tolm
