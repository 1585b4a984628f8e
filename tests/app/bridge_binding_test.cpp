// The root view keeps the three bridges' status controllers, made at the
// first sign-in: a signed-out start asks no bridge (each would only be
// refused for want of an account), a start already signed in asks each at
// once, and a later sign-out and sign-in are followed by the controllers.

#include "app/vantor_chat_app.h"

#include "base/clock.h"
#include "data/bridges/bridge_providers.h"
#include "data/bridges/bridge_status.h"
#include "data/providers.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"
#include "support/not_built.h"
#include "widgets/provider_scope.h"

#include <gtest/gtest.h>

#include <map>

namespace tolm::bridge_binding_cases {
namespace {

using test::runUntilIdle;

class CountingBridges final : public NotBuiltTelegramGroup {
public:
    QCoro::Task<BridgeStatus> bridgeStatus(ChatNetwork network) override {
        ++asked[network];
        co_return BridgeStatus{};
    }
    int total() const {
        int n = 0;
        for (const auto& [network, count] : asked) n += count;
        return n;
    }
    std::map<ChatNetwork, int> asked;
};

class BridgedService final : public NotBuiltSession, public NotBuiltChatService {
public:
    explicit BridgedService(bool signedIn) : loggedIn_(signedIn) {
        Answers answers = notBuiltGroups();
        answers.session = this;
        answers.telegramGroups = &bridges;
        answerWith(answers);
    }
    Feed<bool>& loggedIn() override { return loggedIn_; }
    Feed<ConnectionStatus>& connectionStatus() override { return status_; }

    CountingBridges bridges;
    Feed<bool> loggedIn_;
    Feed<ConnectionStatus> status_{ConnectionStatus::connected};
};

struct Rig {
    explicit Rig(bool signedIn) : service(std::make_shared<BridgedService>(signedIn)) {
        std::vector<Override> overrides;
        overrides.push_back(chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)));
        overrides.push_back(clockProvider.overrideWithValue(std::make_shared<test::FakeClock>()));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        scope->setChild(new VantorChatApp);
    }
    std::shared_ptr<BridgedService> service;
    std::unique_ptr<ProviderScope> scope;
};

TEST(BridgeBinding, ASignedOutStartAsksNoBridgeUntilTheSignIn) {
    Rig rig(false);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(rig.service->bridges.total(), 0) << "signed out: no bridge is asked";

    rig.service->loggedIn_.emit(true);
    ASSERT_TRUE(runUntilIdle());
    for (const ChatNetwork network : {ChatNetwork::telegram, ChatNetwork::whatsapp, ChatNetwork::instagram})
        EXPECT_EQ(rig.service->bridges.asked[network], 1) << "each bridge once at the sign-in";
    EXPECT_EQ(rig.service->bridges.total(), 3);
}

TEST(BridgeBinding, AStartSignedInAsksEachBridgeAtOnceAndFollowsTheLogin) {
    Rig rig(true);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(rig.service->bridges.total(), 3);

    // Out and in again: the controllers made at the start follow each change.
    rig.service->loggedIn_.emit(false);
    ASSERT_TRUE(runUntilIdle());
    const int afterSignOut = rig.service->bridges.total();
    rig.service->loggedIn_.emit(true);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(rig.service->bridges.total(), afterSignOut + 3) << "one new ask each, not a second set of controllers";
}

} // namespace
} // namespace tolm::bridge_binding_cases
