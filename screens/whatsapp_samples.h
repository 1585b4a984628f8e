#pragma once
// The WhatsApp and Instagram account pages and the pairing-code login for
// the screen pictures: each page over a bridge whose status is fixed, on a
// still clock, with a login held at the step the picture shows.

#include "chat_list_samples.h"

#include "data/chat_exception.h"

#include "base/registry/registry.h"
#include "data/bridges/bridge_providers.h"
#include "data/bridges/bridge_status.h"
#include "data/chat_service_core.h"
#include "data/providers.h"
#include "features/accounts/instagram_account_screen.h"
#include "features/accounts/instagram_web_login.h"
#include "features/accounts/whatsapp_account_screen.h"
#include "features/accounts/whatsapp_login_screen.h"
#include "support/not_built.h"

#include <QCoroTask>

#include <coroutine>

#include <memory>
#include <optional>

namespace tolm::screens {

// The login operations the pictures reach: waits that never end (the code
// view keeps waiting), nothing else.
class HeldLogins final : public NotBuiltNetworkLogin {
public:
    // The code expired: the wait answers so at once.
    bool expired = false;
    QCoro::Task<std::optional<WhatsAppStep>> whatsappWaitForCode(WhatsAppStep) override {
        if (expired) throw ChatException(ChatError::whatsappCodeExpired);
        co_await std::suspend_always{};
        co_return std::nullopt;
    }
    QCoro::Task<WhatsAppStep> whatsappSubmitPhone(WhatsAppStep step, QString) override {
        step.kind = WhatsAppStepKind::code;
        co_return step;
    }
};

class AccountService final : public NotBuiltChatService {
public:
    AccountService() {
        Answers a;
        a.networkLogins = &logins;
        answerWith(a);
    }
    HeldLogins logins;
};

// A web login that is bound (so Connect shows) but never asked here.
class NoWebLogin final : public InstagramWebLogin {
public:
    QCoro::Task<std::optional<InstagramSession>> signIn(QWidget*, InstagramStep, InstagramProxy&) override {
        co_return std::nullopt;
    }
};

struct AccountFixture {
    std::shared_ptr<AccountService> service = std::make_shared<AccountService>();
    Feed<bool> loggedIn{true};
    Feed<bool> connected{true};
    std::unique_ptr<ProviderContainer> container;
};

inline BridgeStatus sampleStatus(std::optional<BridgeLoginState> state) {
    BridgeStatus s;
    s.reachable = true;
    s.doublePuppet = true;
    if (!state) return s;
    BridgeLogin l;
    l.id = QStringLiteral("79161234567");
    l.name = QStringLiteral("Anna Petrova");
    l.phone = QStringLiteral("+79161234567");
    l.username = QStringLiteral("anna.petrova");
    l.state = *state;
    s.logins = {l};
    return s;
}

// A container whose bridge of the network answers the status given.
inline ProviderContainer& accountContainer(ChatNetwork network, std::optional<BridgeLoginState> state,
                                           bool codeExpired = false) {
    static std::vector<std::unique_ptr<AccountFixture>> kept;
    auto fixture = std::make_unique<AccountFixture>();
    fixture->service->logins.expired = codeExpired;
    const BridgeStatus status = sampleStatus(state);
    auto controller = std::make_shared<BridgeController>(
        [status]() -> QCoro::Task<BridgeStatus> { co_return status; }, fixture->loggedIn, fixture->connected);
    QCoro::waitFor(controller->refresh());
    const auto& provider = network == ChatNetwork::whatsapp ? whatsappProvider : instagramProvider;
    fixture->container = std::make_unique<ProviderContainer>(std::vector<Override>{
        chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(fixture->service)),
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<StillClock>())),
        provider.overrideWithValue(controller),
        instagramWebLoginProvider.overrideWithValue(std::shared_ptr<InstagramWebLogin>(std::make_shared<NoWebLogin>())),
    });
    kept.push_back(std::move(fixture));
    return *kept.back()->container;
}

inline ProviderContainer& loginContainer(bool codeExpired = false) {
    return accountContainer(ChatNetwork::whatsapp, std::nullopt, codeExpired);
}

inline WhatsAppStep samplePhoneStep() {
    return {QStringLiteral("L1"), QStringLiteral("fi.mau.whatsapp.login.phone"), QStringLiteral("t1"),
            WhatsAppStepKind::phone};
}

inline WhatsAppStep sampleCodeStep() {
    return {QStringLiteral("L1"), QStringLiteral("fi.mau.whatsapp.login.code"), QStringLiteral("t2"),
            WhatsAppStepKind::code, QStringLiteral("4KX9-T2LM")};
}

} // namespace tolm::screens
