// Each bridge's status controller asks the chat service for its own
// bridge's whoami and keeps the answer.

#include "base/registry/registry.h"
#include "data/bridges/bridge_providers.h"
#include "data/bridges/bridge_status.h"
#include "data/chat_service_core.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "support/idle_loop.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace bridge_providers {

// Notes the network before it answers, so a call that fails is recorded too. As a coroutine it
// stores the exception in the task, and the controller meets it when it awaits the task.
struct Whoami final : NotBuiltTelegramGroup {
    std::vector<ChatNetwork> asked;
    QCoro::Task<BridgeStatus> bridgeStatus(ChatNetwork network) override {
        asked.push_back(network);
        if (network == ChatNetwork::instagram) throw ChatException(ChatError::instagramUnavailable);
        co_return BridgeStatus{true, {{chatNetworkName(network), QString()}}};
    }
};

// The answers hold a plain pointer to this object's own member, so the service must outlive the
// calls made through them.
struct WhoamiService final : NotBuiltChatService {
    Whoami whoami;
    WhoamiService() {
        Answers a;
        a.telegramGroups = &whoami;
        answerWith(a);
    }
};

TEST(BridgeProviders, EachControllerAsksItsOwnBridge) {
    struct Case {
        ChatNetwork network;
        std::optional<BridgeStatus> status;
        std::optional<ChatError> error;
    };
    const std::vector<Case> cases = {
        {ChatNetwork::telegram, BridgeStatus{true, {{chatNetworkName(ChatNetwork::telegram), QString()}}}, std::nullopt},
        {ChatNetwork::whatsapp, BridgeStatus{true, {{chatNetworkName(ChatNetwork::whatsapp), QString()}}}, std::nullopt},
        {ChatNetwork::instagram, std::nullopt, ChatError::instagramUnavailable},
    };
    for (const auto& c : cases) {
        // A new service and container for each case keep earlier calls out of the asked list.
        auto service = std::make_shared<WhoamiService>();
        ProviderContainer container({chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))});
        auto controller = container.read(*bridgeProviderOf(c.network));
        ASSERT_TRUE(controller);
        // The answer arrives through a coroutine, so the event loop must run before the view is
        // read.
        EXPECT_TRUE(test::runUntilIdle());
        EXPECT_TRUE(controller->view().status || controller->view().error);
        EXPECT_EQ(controller->view().status, c.status) << chatNetworkName(c.network).toStdString();
        EXPECT_EQ(controller->view().error, c.error) << chatNetworkName(c.network).toStdString();
        // Comparing the whole list also fails on a second call or on a call for another bridge.
        EXPECT_EQ(service->whoami.asked, std::vector<ChatNetwork>{c.network});
    }
}

} // namespace bridge_providers
} // namespace tolm::test
