#pragma once
// The session: start, sign-in, sign-out and the connection.

#include "base/feed.h"
#include "content/model_enums.h"
#include "data/chat_service_core.h"

#include <QCoroTask>
#include <QString>

#include <exception>

namespace tolm {

#define TOLM_SESSION_OPS(OP) \
    /* Starts the service on the stored login; does not wait for the first sync. */ \
    OP(empty, init, (), QCoro::Task<void>) \
    OP(empty, dispose, (), QCoro::Task<void>) \
    /* Fails with signInRejected when the server refuses the token. */ \
    OP(fails, loginWithToken, (QString token), QCoro::Task<void>) \
    /* Never fail. */ \
    OP(empty, logout, (), QCoro::Task<void>) \
    OP(empty, logoutEverywhere, (), QCoro::Task<void>) \
    /* Whether a user is signed in: the current state first, then every change. */ \
    OP(empty, loggedIn, (), Feed<bool>&) \
    /* The connection state: the current one first, then every change. */ \
    OP(empty, connectionStatus, (), Feed<ConnectionStatus>&) \
    /* The device's network reachability, as the root view sees it. */ \
    OP(empty, setNetworkAvailable, (bool available), void) \
    /* The local chat data turned out damaged while running: null while it */ \
    /* reads fine, then the store's error. Nothing syncs into it any more; */ \
    /* only signing in again mends it. */ \
    OP(empty, storeDamage, (), Feed<std::exception_ptr>&)

TOLM_CHAT_GROUP_INTERFACE(Session, TOLM_SESSION_OPS)

} // namespace tolm
