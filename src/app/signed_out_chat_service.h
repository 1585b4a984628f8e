#pragma once
// The chat service of a build without the Matrix back end: nobody is ever
// signed in and nothing connects. The composition root binds it until the
// Matrix chat service takes its place.

#include "data/null_chat_service.h"

#include <memory>

namespace tolm {

class SignedOutChatService final : public NullChatService {
public:
    SignedOutChatService() : loggedIn_(false), status_(ConnectionStatus::connecting) {}

    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<void> dispose() override { co_return; }
    Feed<bool>& loggedIn() override { return loggedIn_; }
    Feed<ConnectionStatus>& connectionStatus() override { return status_; }
    void setNetworkAvailable(bool) override {}
    QCoro::Task<void> setPresenceSharing(bool) override { co_return; }

private:
    Feed<bool> loggedIn_;
    Feed<ConnectionStatus> status_;
};

} // namespace tolm
