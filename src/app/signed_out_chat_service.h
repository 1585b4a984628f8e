#pragma once
// The chat service of a build without the Matrix back end: only its session
// is there, and nobody is ever signed in through it, so nothing connects;
// every other group is absent. The composition root binds it until the
// Matrix chat service takes its place.

#include "data/chat_service_core.h"
#include "data/ops/session_ops.h"

namespace tolm {

// Signed out for good: starting and signing out do nothing, and signing in
// fails with NotBuiltYet.
class SignedOutSession final : public SessionOps {
public:
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<void> dispose() override { co_return; }
    QCoro::Task<void> loginWithToken(QString) override {
        throw NotBuiltYet("loginWithToken");
        co_return;
    }
    QCoro::Task<void> logout() override { co_return; }
    QCoro::Task<void> logoutEverywhere() override { co_return; }
    Feed<bool>& loggedIn() override { return loggedIn_; }
    Feed<ConnectionStatus>& connectionStatus() override { return status_; }
    void setNetworkAvailable(bool) override {}
    Feed<std::exception_ptr>& storeDamage() override { return damage_; }

private:
    Feed<bool> loggedIn_{false};
    Feed<ConnectionStatus> status_{ConnectionStatus::connecting};
    Feed<std::exception_ptr> damage_{nullptr};
};

class SignedOutChatService final : public ChatService {
public:
    SignedOutChatService() {
        Answers answers;
        answers.session = &session_;
        answerWith(answers);
    }

private:
    SignedOutSession session_;
};

} // namespace tolm
