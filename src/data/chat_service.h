#pragma once
// The one interface through which the screens reach the chat back end. Its
// operations are the public operations of the chat service's feature parts;
// each part adds its group here as it is built. Every operation that talks to
// a server completes with its result or fails with a ChatException.

#include "app/feed.h"
#include "data/model_enums.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace tolm {

class ChatService {
public:
    virtual ~ChatService() = default;

    // ---- session
    // Starts the service on the stored login; does not wait for the first sync.
    virtual QCoro::Task<void> init() = 0;
    virtual QCoro::Task<void> dispose() = 0;
    // Whether a user is signed in: the current state first, then every change.
    virtual Feed<bool>& loggedIn() = 0;
    // The connection state: the current one first, then every change.
    virtual Feed<ConnectionStatus>& connectionStatus() = 0;
    // The device's network reachability, as the root view sees it.
    virtual void setNetworkAvailable(bool available) = 0;

    // ---- profile
    // Whether the own online state is shared with others.
    virtual QCoro::Task<void> setPresenceSharing(bool share) = 0;
};

// Told when the head of a chat's sending queue waited too long and was let
// go; the process entry points it at the error log.
using SendQueueStallHook = std::function<void(std::exception_ptr error, const QString& stack)>;
SendQueueStallHook& sendQueueStallHook();

} // namespace tolm
