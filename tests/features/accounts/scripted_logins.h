#pragma once
// The network login operations over scripted replies: each call takes the
// next reply of its operation (a value or a failure kind), optionally held
// until the test opens its gate, and is recorded with its arguments. A
// call with no reply left fails with kind unknown.

#include "data/bridges/bridge_status.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "support/gate.h"
#include "support/not_built.h"

#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tolm::test::scripted {

struct None {};

template <class T>
struct Reply {
    std::variant<T, ChatError> outcome;
    std::optional<Gate> gate;
};

template <class T>
class Script {
public:
    void then(T value) { replies_.push_back({std::move(value), std::nullopt}); }
    void fail(ChatError kind) { replies_.push_back({kind, std::nullopt}); }
    // The next reply waits for the gate.
    Gate hold(T value) {
        Gate g;
        replies_.push_back({std::move(value), g});
        return g;
    }
    Gate holdFailure(ChatError kind) {
        Gate g;
        replies_.push_back({kind, g});
        return g;
    }
    std::size_t left() const { return replies_.size(); }

    QCoro::Task<T> next() {
        if (replies_.empty()) throw ChatException(ChatError::unknown, QStringLiteral("test: no reply scripted"));
        Reply<T> r = std::move(replies_.front());
        replies_.pop_front();
        if (r.gate) co_await *r.gate;
        if (const auto* kind = std::get_if<ChatError>(&r.outcome)) throw ChatException(*kind);
        co_return std::get<T>(std::move(r.outcome));
    }

private:
    std::deque<Reply<T>> replies_;
};

// A proxy that only notes that it was closed, and how often.
struct Proxy final : InstagramProxy {
    std::shared_ptr<int> closes = std::make_shared<int>(0);
    std::uint16_t port() const override { return 4242; }
    QString user() const override { return QStringLiteral("u"); }
    QString password() const override { return QStringLiteral("p"); }
    void close() override { ++*closes; }
};

struct Logins final : tolm::NotBuiltNetworkLogin {
    Script<WhatsAppStep> whatsappStarts;
    Script<WhatsAppStep> whatsappSubmits;
    Script<std::optional<WhatsAppStep>> whatsappWaits;
    Script<None> whatsappCancels;
    Script<None> whatsappDisconnects;
    Script<None> whatsappEnsures;
    Script<InstagramStep> instagramStarts;
    Script<InstagramStep> instagramSubmits;
    Script<None> instagramCancels;
    Script<None> instagramDisconnects;
    Script<None> instagramEnsures;
    // Each proxy asked for: none fails with the kind given.
    std::deque<std::optional<ChatError>> proxies;
    std::shared_ptr<int> proxyCloses = std::make_shared<int>(0);
    int proxiesOpened = 0;

    std::vector<std::optional<QString>> whatsappStarted;
    std::vector<std::pair<WhatsAppStep, QString>> whatsappSubmitted;
    std::vector<WhatsAppStep> whatsappWaited;
    std::vector<WhatsAppStep> whatsappCancelled;
    std::vector<QString> whatsappDisconnected;
    int whatsappEnsured = 0;
    std::vector<std::optional<QString>> instagramStarted;
    std::vector<std::pair<InstagramStep, InstagramSession>> instagramSubmitted;
    std::vector<InstagramStep> instagramCancelled;
    std::vector<QString> instagramDisconnected;
    int instagramEnsured = 0;

    QCoro::Task<WhatsAppStep> whatsappStart(std::optional<QString> reconnectId) override {
        whatsappStarted.push_back(reconnectId);
        co_return co_await whatsappStarts.next();
    }
    QCoro::Task<WhatsAppStep> whatsappSubmitPhone(WhatsAppStep step, QString phone) override {
        whatsappSubmitted.emplace_back(step, phone);
        co_return co_await whatsappSubmits.next();
    }
    QCoro::Task<std::optional<WhatsAppStep>> whatsappWaitForCode(WhatsAppStep step) override {
        whatsappWaited.push_back(step);
        co_return co_await whatsappWaits.next();
    }
    QCoro::Task<void> whatsappCancel(WhatsAppStep step) override {
        whatsappCancelled.push_back(step);
        co_await whatsappCancels.next();
    }
    QCoro::Task<void> whatsappDisconnect(QString loginId) override {
        whatsappDisconnected.push_back(loginId);
        co_await whatsappDisconnects.next();
    }
    QCoro::Task<void> whatsappEnsureBridgeDevice() override {
        ++whatsappEnsured;
        co_await whatsappEnsures.next();
    }
    QCoro::Task<InstagramStep> instagramStart(std::optional<QString> reconnectId) override {
        instagramStarted.push_back(reconnectId);
        co_return co_await instagramStarts.next();
    }
    QCoro::Task<InstagramStep> instagramSubmit(InstagramStep step, InstagramSession session) override {
        instagramSubmitted.emplace_back(step, session);
        co_return co_await instagramSubmits.next();
    }
    QCoro::Task<void> instagramCancel(InstagramStep step) override {
        instagramCancelled.push_back(step);
        co_await instagramCancels.next();
    }
    QCoro::Task<void> instagramDisconnect(QString loginId) override {
        instagramDisconnected.push_back(loginId);
        co_await instagramDisconnects.next();
    }
    QCoro::Task<void> instagramEnsureBridgeDevice() override {
        ++instagramEnsured;
        co_await instagramEnsures.next();
    }
    QCoro::Task<std::unique_ptr<InstagramProxy>> instagramProxy() override {
        ++proxiesOpened;
        std::optional<ChatError> failure;
        if (!proxies.empty()) {
            failure = proxies.front();
            proxies.pop_front();
        }
        if (failure) throw ChatException(*failure);
        auto proxy = std::make_unique<Proxy>();
        proxy->closes = proxyCloses;
        co_return std::unique_ptr<InstagramProxy>(std::move(proxy));
    }
};

// A service whose network logins are the scripted ones above.
struct Service final : tolm::NotBuiltChatService {
    Logins logins;
    Service() {
        Answers a;
        a.networkLogins = &logins;
        answerWith(a);
    }
};

// A bridge status controller, signed in and connected, over scripted
// answers: each query takes the front answer; the last one stays.
struct Bridge {
    std::deque<std::variant<BridgeStatus, ChatError>> answers;
    int asked = 0;
    Feed<bool> loggedIn{true};
    Feed<bool> connected{true};
    std::shared_ptr<BridgeController> controller =
        std::make_shared<BridgeController>([this] { return answer(); }, loggedIn, connected);

    void then(BridgeStatus status) { answers.push_back(std::move(status)); }
    void fail(ChatError kind) { answers.push_back(kind); }
    // From now on every query answers this.
    void always(BridgeStatus status) { answers = {std::move(status)}; }

    QCoro::Task<BridgeStatus> answer() {
        ++asked;
        if (answers.empty()) throw ChatException(ChatError::unknown, QStringLiteral("test: no status scripted"));
        auto a = answers.front();
        if (answers.size() > 1) answers.pop_front();
        if (const auto* kind = std::get_if<ChatError>(&a)) throw ChatException(*kind);
        co_return std::get<BridgeStatus>(a);
    }
};

} // namespace tolm::test::scripted
