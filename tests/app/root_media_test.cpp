// The gate's hosts of the platform's media and share services: the media
// mirror for the gate's whole life, signed in or not; the share intake only
// around the phone home.

#include "app/auth_gate.h"
#include "data/providers.h"
#include "features/connection/connection_providers.h"
#include "features/desktop/desktop_home.h"
#include "features/desktop/plain_chat_list.h"
#include "features/player/system_media_host.h"
#include "features/share/share_host.h"
#include "platform/network_monitor.h"
#include "support/fake_clock.h"
#include "support/not_built.h"
#include "support/settle.h"
#include "widgets/provider_scope.h"

#include <gtest/gtest.h>

namespace tolm {
namespace {

class MediaGateService final : public NotBuiltSession, public NotBuiltChatList, public NotBuiltChatService {
public:
    // Registers this one object as both the session and the chat list. Signing in builds a home
    // from it, so the chat list is answered here too.
    MediaGateService() {
        Answers answers;
        answers.session = this;
        answers.chatList = this;
        answerWith(answers);
    }
    Feed<bool>& loggedIn() override { return loggedIn_; }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return feed; }

    // Holds no value until a test emits one, so the login state is unknown while the gate is being
    // built.
    Feed<bool> loggedIn_;
    // Rows are keyed by chat id. No test here emits rows, so the home is built over a list that
    // has not answered yet.
    std::shared_ptr<ChatRowsFeed> feed = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
};

struct MediaGateRig {
    std::shared_ptr<MediaGateService> service = std::make_shared<MediaGateService>();
    std::unique_ptr<ProviderScope> scope;
    AuthGate* gate = nullptr;

    // Builds the gate directly in the scope, without the app's root view around it. `desktop`
    // picks the kind of home that signing in brings up, and it is fixed for the rig's life.
    explicit MediaGateRig(bool desktop) {
        std::vector<Override> overrides;
        overrides.push_back(chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)));
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<test::FakeClock>())));
        overrides.push_back(networkMonitorProvider.overrideWithValue(std::shared_ptr<NetworkMonitor>(
            std::make_shared<AssumedNetwork>())));
        overrides.push_back(desktopProvider.overrideWithValue(desktop));
        overrides.push_back(chatListFactoryProvider.overrideWithValue(plainChatListFactory()));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        gate = new AuthGate(scope->container(), AuthGate::Uses{service});
        scope->setChild(gate);
        scope->resize(1000, 700);
        scope->show();
    }
};

TEST(RootMediaTest, TheMirrorLivesWithTheGateAndTheShareIntakeWithThePhoneHome) {
    // Each kind of home gets a fresh rig, so no mirror or intake found in the second round can be
    // left from the first.
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        MediaGateRig rig(desktop);
        rig.service->loggedIn_.emit(false);
        test::settle(5);
        // The pointer is kept and compared after signing in: a mirror destroyed and rebuilt under
        // the same name would most likely show as a different address.
        auto* mirror = rig.gate->findChild<SystemMediaHost*>(QStringLiteral("system-media-host"));
        ASSERT_NE(mirror, nullptr) << "signed out too";
        EXPECT_EQ(rig.gate->findChild<ShareHost*>(), nullptr);
        rig.service->loggedIn_.emit(true);
        test::settle(5);
        EXPECT_EQ(rig.gate->findChild<SystemMediaHost*>(QStringLiteral("system-media-host")), mirror)
            << "the same one for the gate's life";
        // The exact count also catches a second intake on the phone, which a plain lookup would
        // miss.
        EXPECT_EQ(rig.gate->findChildren<ShareHost*>().size(), desktop ? 0 : 1);
        // Signing out drops the home and its intake with it.
        rig.service->loggedIn_.emit(false);
        test::settle(5);
        EXPECT_EQ(rig.gate->findChild<ShareHost*>(), nullptr);
    }
}

} // namespace
} // namespace tolm
