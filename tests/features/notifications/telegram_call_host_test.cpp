/*
 * Checks through a NotificationsHost wired from provider overrides that a ring of a Telegram call
 * becomes a notification on the desktop and not on a phone. A ring emitted by HostCallChats
 * travels through the host to HostRingNotifier, which keeps it for the test to read. The body runs
 * once per value of the desktop flag, with new fakes each time, and ends by checking that the
 * destroyed host has let go of the ring stream.
 */
#include "data/providers.h"
#include "features/calls/call_slots.h"
#include "features/notifications/notifications_host.h"
#include "support/fake_clock.h"
#include "widgets/chat_pane.h"
#include "widgets/provider_scope.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace tolm {
namespace {

class HostRingNotifier final : public SystemNotifier {
public:
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<void> show(ChatNotification n) override {
        shown.push_back(n);
        co_return;
    }
    QCoro::Task<void> cancel(QString) override { co_return; }
    QCoro::Task<void> cancelAll() override { co_return; }
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<bool> isAllowed() override { co_return true; }
    EventStream<QString>& taps() override { return taps_; }
    std::vector<ChatNotification> shown;

private:
    EventStream<QString> taps_;
};

class HostCallChats final : public TelegramCallChats {
public:
    EventStream<TelegramCallRing>& telegramCallRings() override { return rings; }
    // Answers with a peer for whatever room is asked, so a missing notice in the phone pass cannot
    // come from a failed lookup.
    std::optional<TelegramCallPeer> telegramCallPeer(const QString& roomId) const override {
        return TelegramCallPeer{roomId, QStringLiteral("@telegram_1:vantor.test"), QStringLiteral("Anna"), std::nullopt};
    }
    EventStream<TelegramCallRing> rings;
};

// Reports push as unavailable and emits nothing, which leaves the ring as the one event the test
// feeds in.
class QuietPush final : public SessionPush {
public:
    QCoro::Task<void> start() override { co_return; }
    void onSignedIn(bool) override {}
    void onConnected() override {}
    PushMode mode() const override { return PushMode::unavailable; }
    EventStream<PushMode>& modes() override { return modes_; }
    void dispose() override {}

private:
    EventStream<PushMode> modes_;
};

// Only the desktop shows the notices; phones ring Telegram calls through the push path.
TEST(TelegramCallHost, NoticesRunOnlyOnTheDesktop) {
    for (const bool desktop : {true, false}) {
        SCOPED_TRACE(desktop);
        // The test keeps its own pointers to the fakes, so they can still be read once the host is
        // gone.
        auto notifier = std::make_shared<HostRingNotifier>();
        auto chats = std::make_shared<HostCallChats>();
        std::vector<Override> overrides;
        overrides.push_back(desktopProvider.overrideWithValue(desktop));
        overrides.push_back(telegramCallChatsProvider.overrideWithValue(std::shared_ptr<TelegramCallChats>(chats)));
        overrides.push_back(systemNotifierProvider.overrideWithValue(std::shared_ptr<SystemNotifier>(notifier)));
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<test::FakeClock>())));
        ProviderScope scope(std::move(overrides));
        auto* root = new QWidget;
        scope.setChild(root);
        {
            // The inner block ends the host's life before the scope's, so the listener check after
            // it sees what destruction left behind. The chat service is null: the notices draw on
            // the overridden call chats instead.
            NotificationsHost host(notificationsHostUsesOf(scope.container(), nullptr,
                                                           [](ProviderContainer&, std::shared_ptr<ChatService>,
                                                              std::function<QString()>) -> std::unique_ptr<SessionPush> {
                                                               return std::make_unique<QuietPush>();
                                                           }),
                                   root);
            TelegramCallRing ring;
            ring.roomId = QStringLiteral("!tg:vantor.test");
            ring.callId = QStringLiteral("42");
            ring.ringing = true;
            chats->rings.emit(ring);
            // Checked straight after emit() with no event loop run in between, so the path from
            // ring to show() has to finish synchronously. The assert also guards the index below.
            ASSERT_EQ(notifier->shown.size(), desktop ? 1u : 0u);
            if (desktop) {
                EXPECT_EQ(notifier->shown[0].body, QStringLiteral("Telegram call — answer on your phone"));
            }
        }
        EXPECT_FALSE(chats->rings.hasListeners());
    }
}

} // namespace
} // namespace tolm
