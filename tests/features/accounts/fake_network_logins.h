#pragma once
// The login operations of a bridge played from a script: each start and
// submit takes the next answer (a step or a refusal), may be held until the
// test opens it, and every call is recorded with what it carried.

#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "support/gate.h"
#include "support/not_built.h"

#include <deque>
#include <optional>
#include <variant>
#include <vector>

namespace tolm::test {

using TelegramAnswer = std::variant<TelegramStep, ChatException>;

inline TelegramStep tgStep(TelegramStepKind kind, QString stepId = QStringLiteral("s"), QString txn = QStringLiteral("t")) {
    return TelegramStep{QStringLiteral("login-1"), std::move(stepId), std::move(txn), kind, {}};
}

class FakeNetworkLogins : public NotBuiltNetworkLogin {
public:
    std::deque<TelegramAnswer> answers;
    bool hold = false;
    std::deque<Gate> held;
    std::vector<std::optional<QString>> starts;
    std::vector<std::pair<TelegramStep, QString>> submits;
    std::vector<TelegramStep> cancels;
    std::vector<QString> disconnects;
    std::optional<ChatError> failCancel, failDisconnect;

    void release() {
        Gate g = held.front();
        held.pop_front();
        g.open();
    }

    QCoro::Task<TelegramStep> telegramStart(std::optional<QString> reconnectId) override {
        starts.push_back(reconnectId);
        auto answer = next();
        co_return co_await std::move(answer);
    }
    QCoro::Task<TelegramStep> telegramSubmit(TelegramStep step, QString value) override {
        submits.emplace_back(step, value);
        auto answer = next();
        co_return co_await std::move(answer);
    }
    QCoro::Task<void> telegramCancel(TelegramStep step) override {
        cancels.push_back(step);
        if (failCancel) throw ChatException(*failCancel);
        co_return;
    }
    QCoro::Task<void> telegramDisconnect(QString loginId) override {
        disconnects.push_back(loginId);
        if (hold) {
            Gate gate;
            held.push_back(gate);
            co_await gate;
        }
        if (failDisconnect) throw ChatException(*failDisconnect);
        co_return;
    }

private:
    QCoro::Task<TelegramStep> next() {
        if (hold) {
            Gate gate;
            held.push_back(gate);
            co_await gate;
        }
        if (answers.empty()) throw ChatException(ChatError::unknown, QStringLiteral("test: no answer scripted"));
        TelegramAnswer a = answers.front();
        answers.pop_front();
        if (auto* e = std::get_if<ChatException>(&a)) throw *e;
        co_return std::get<TelegramStep>(a);
    }
};

// A service whose only group of its own is the login operations.
class LoginService final : public NotBuiltChatService {
public:
    explicit LoginService(bool withLogins = true)
        : NotBuiltChatService(withLogins ? std::initializer_list<ChatGroup>{}
                                         : std::initializer_list<ChatGroup>{ChatGroup::networkLogins}) {
        if (withLogins) {
            Answers answers;
            answers.networkLogins = &logins;
            answerWith(answers);
        }
    }
    FakeNetworkLogins logins;
};

} // namespace tolm::test
