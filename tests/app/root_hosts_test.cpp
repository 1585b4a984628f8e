// The hosts the root view keeps: the memory host, bound to the system's
// pressure signal, the settings' power saving and the chat service's room
// release, and the bridges' status controllers over the service's session.

#include "app/vantor_chat_app.h"

#include "base/clock.h"
#include "data/bridges/bridge_providers.h"
#include "support/not_built.h"
#include "data/preference_stores.h"
#include "data/providers.h"
#include "data/settings.h"
#include "support/fake_clock.h"
#include "data/settings_controller.h"
#include "widgets/memory_host.h"
#include "app/auth_gate.h"
#include "features/passcode/passcode_gate.h"
#include "widgets/power_saving.h"
#include "widgets/provider_scope.h"
#include "support/idle_loop.h"

#include <QCoreApplication>
#include <QPixmapCache>

#include <gtest/gtest.h>

namespace tolm {
namespace {

// Session and groups in one object. No bridge call is answered here, which is what makes the
// controllers in the last test end in an error.
class HostService final : public NotBuiltSession, public NotBuiltGroup, public NotBuiltChatService {
public:
    HostService() {
        Answers answers;
        answers.session = this;
        answers.groups = this;
        answerWith(answers);
    }
    Feed<bool>& loggedIn() override { return loggedIn_; }
    Feed<ConnectionStatus>& connectionStatus() override { return status_; }
    // Only counts the calls, so a test can tell that memory pressure went as far as the chat
    // service.
    QCoro::Task<void> trimMemory() override {
        ++trims;
        co_return;
    }

    Feed<bool> loggedIn_{true};
    Feed<ConnectionStatus> status_{ConnectionStatus::connecting};
    int trims = 0;
};

// Takes the place of the system's signal: a test emits on stream, and whoever listens through
// pressures() hears it.
class SignalledPressure final : public MemoryPressure {
public:
    EventStream<bool>& pressures() override { return stream; }
    EventStream<bool> stream;
};

// Expects the loop to become idle. A loop that does not is recorded as a failure, but the test
// goes on.
void settleHosts() { EXPECT_TRUE(test::runUntilIdle()); }

struct HostsRig {
    std::shared_ptr<HostService> service = std::make_shared<HostService>();
    std::shared_ptr<SignalledPressure> pressure = std::make_shared<SignalledPressure>();
    std::shared_ptr<MemoryLog> log = std::make_shared<MemoryLog>();
    std::shared_ptr<MemorySettingsStore> settings;
    std::unique_ptr<ProviderScope> scope;
    VantorChatApp* app = nullptr;

    // The settings are in the store before the app is built, so the first budget already follows
    // them. The scope is never shown; these tests need the hosts, not a window.
    explicit HostsRig(AppSettings initial = {}) : settings(std::make_shared<MemorySettingsStore>(initial)) {
        std::vector<Override> overrides;
        overrides.push_back(chatServiceProvider.overrideWithValue(service));
        overrides.push_back(memoryPressureProvider.overrideWithValue(pressure));
        overrides.push_back(memoryLogProvider.overrideWithValue(log));
        overrides.push_back(clockProvider.overrideWithValue(std::make_shared<test::FakeClock>()));
        overrides.push_back(settingsStoreProvider.overrideWithValue(settings));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        app = new VantorChatApp;
        scope->setChild(app);
    }
};

TEST(RootHostsTest, MemoryPressureShrinksTheBudgetsAndReleasesRooms) {
    HostsRig rig;
    ASSERT_NE(rig.app->memoryHost(), nullptr) << "the root view keeps a memory host";
    EXPECT_EQ(rig.log->budget, MemoryBudget::roomy());
    // QPixmapCache counts its limit in kilobytes and the budget in bytes, hence the division by
    // 1024.
    EXPECT_EQ(QPixmapCache::cacheLimit(), int(MemoryBudget::roomy().imageBytes / 1024));

    rig.pressure->stream.emit(true);
    settleHosts();
    EXPECT_EQ(rig.log->pressures, 1);
    EXPECT_EQ(rig.log->budget, MemoryBudget::small());
    EXPECT_TRUE(AnimationMemory::tight());
    EXPECT_EQ(rig.service->trims, 1) << "the chat service let its idle rooms go";

    // The view gone, a later signal reaches nobody.
    rig.scope.reset();
    // The rig still holds the pressure source and the log after the scope is gone, so the signal
    // can be sent and the count read. It stays at 1 because the host stopped listening when it was
    // destroyed.
    rig.pressure->stream.emit(true);
    EXPECT_EQ(rig.log->pressures, 1);
    // A budget changes process-wide state such as the pixmap cache's limit. The roomy one is put
    // back so that later tests do not start with the small one.
    MemoryBudget::roomy().apply();
}

TEST(RootHostsTest, PowerSavingFromTheSettingsTightensTheBudget) {
    struct Case {
        const char* name;
        int level;
        MemoryBudget budget;
    };
    // The desktop reads no battery: only "always" saves power.
    const std::vector<Case> cases = {
        {"always", 100, MemoryBudget::small()},
        {"below a battery level", 50, MemoryBudget::roomy()},
        {"never", 0, MemoryBudget::roomy()},
    };
    for (const auto& c : cases) {
        AppSettings settings;
        settings.powerSaverLevel = c.level;
        HostsRig rig(settings);
        // No settle is needed: the budget is applied while the app is being built.
        EXPECT_EQ(rig.log->budget, c.budget) << c.name;
    }
    MemoryBudget::roomy().apply();
}

TEST(RootHostsTest, PowerSavingsSwitchesReachEveryRoute) {
    struct Case {
        const char* name;
        int level;
        bool blur;
        bool spoilers;
        // The fields stand in the order blur, spoilers, motion, and true means allowed. Blur
        // switched off at level 10 gives false, true, true; level 100 turns all three off although
        // both switches are on.
        PowerSaving seen;
    };
    const Case cases[] = {
        {"all on, never saving", 0, true, true, {true, true, true}},
        {"blur switched off", 10, false, true, {false, true, true}},
        {"spoilers switched off", 10, true, false, {true, false, true}},
        // Saving always: everything costly stops, motion too.
        {"saving always", 100, true, true, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings settings;
        settings.powerSaverLevel = c.level;
        settings.chatBlur = c.blur;
        settings.animateSpoilers = c.spoilers;
        HostsRig rig(settings);
        ASSERT_NE(rig.app->gate(), nullptr);
        // The app's gate and the passcode gate are asked separately, so the lock screen is held to
        // the same switches as the screens below it.
        EXPECT_EQ(PowerSavingScope::of(rig.app->gate()), c.seen);
        EXPECT_EQ(PowerSavingScope::of(rig.app->passcodeGate()), c.seen);
    }
    // A change on the settings page reaches the screens at once.
    HostsRig rig;
    EXPECT_TRUE(PowerSavingScope::chatMotionOf(rig.app->gate()));
    // Goes through the settings controller, as a change by the user does, and then back to 0, so
    // saving has to be lifted again and not only switched on.
    rig.scope->container().notifier(settingsProvider)->setPowerSaverLevel(100);
    settleHosts();
    EXPECT_FALSE(PowerSavingScope::chatMotionOf(rig.app->gate()));
    rig.scope->container().notifier(settingsProvider)->setPowerSaverLevel(0);
    settleHosts();
    EXPECT_TRUE(PowerSavingScope::chatMotionOf(rig.app->gate()));
    MemoryBudget::roomy().apply();
}

TEST(RootHostsTest, TheBridgesControllersAreReachableAndFollowTheSession) {
    HostsRig rig;
    ProviderContainer& c = rig.scope->container();
    for (auto network : {ChatNetwork::telegram, ChatNetwork::whatsapp, ChatNetwork::instagram}) {
        const auto* provider = bridgeProviderOf(network);
        ASSERT_NE(provider, nullptr);
        // The first read builds the controller, and settling lets its status request run and fail.
        // The failure ends as ChatError::unknown in the view, with no status.
        auto controller = c.read(*provider);
        ASSERT_TRUE(controller);
        settleHosts();
        EXPECT_EQ(controller->view().error, std::optional<ChatError>(ChatError::unknown))
            << "a bridge without a status route is noted, not thrown";
        EXPECT_EQ(controller->view().status, std::nullopt);
        EXPECT_EQ(c.read(*provider), controller) << "one controller per network";
    }
    // Null is the answer for a network that has no bridge, so callers have to check the pointer
    // before using it.
    EXPECT_EQ(bridgeProviderOf(ChatNetwork::vantor), nullptr);

    // A sign-out builds the controllers again.
    auto telegram = c.read(telegramProvider);
    // The controller is held from before the sign-out, and its own generation goes up by one as
    // soon as the feed emits. The rebuild happens inside the same object, so holders keep a valid
    // controller.
    const int before = telegram->generation();
    rig.service->loggedIn_.emit(false);
    EXPECT_EQ(telegram->generation(), before + 1);
}

} // namespace
} // namespace tolm
