// The player bar in the signed-in desktop home, as the root view composes
// it: a voice note that plays puts the bar under the chat list's top bar, a
// click on its title opens the note's chat in the pane with a jump to the
// note, and its close ends the sound and the bar.
#include "app/auth_gate.h"
#include "app/section_openers.h"
#include "base/completion.h"
#include "data/providers.h"
#include "features/connection/connection_providers.h"
#include "features/conversation/chat_jumps.h"
#include "features/media/attachment_downloads.h"
#include "features/media/media_providers.h"
#include "features/media/media_slots.h"
#include "features/media/voice_playback.h"
#include "features/player/player_bar.h"
#include "platform/network_monitor.h"
#include "support/fake_clock.h"
#include "support/fake_voice_player.h"
#include "support/named_chat_page.h"
#include "support/not_built.h"
#include "support/run_task.h"
#include "support/settle.h"
#include "widgets/chat_pane.h"
#include "widgets/provider_scope.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::player_wiring_rig {

const QString kWiredRoom = QStringLiteral("!trip:x");

// Answers as session, chat list and media at once, so signing in, listing the chat and fetching
// the note all go through one object.
class WiredService final : public NotBuiltSession, public NotBuiltChatList, public NotBuiltMedia, public NotBuiltChatService {
public:
    WiredService() {
        Answers answers;
        answers.session = this;
        answers.chatList = this;
        answers.media = this;
        answerWith(answers);
    }
    Feed<bool>& loggedIn() override { return loggedIn_; }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return rows; }
    // Names a path without writing a file: the event $note gives /tmp/player-wiring/$note.ogg.
    // Progress is never reported. This is enough because the fake player takes the place of real
    // sound.
    QCoro::Task<QString> downloadAttachment(QString, QString eventId, ProgressCallback) override {
        co_return QStringLiteral("/tmp/player-wiring/") + eventId + QStringLiteral(".ogg");
    }

    Feed<bool> loggedIn_;
    std::shared_ptr<ChatRowsFeed> rows = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
};

struct WiredRig {
    std::shared_ptr<WiredService> service = std::make_shared<WiredService>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    // Built from clock, so it has to stay declared after it; members are initialised in the order
    // of their declaration.
    std::shared_ptr<test::FakeVoicePlayer> player = std::make_shared<test::FakeVoicePlayer>(clock);
    std::unique_ptr<ProviderScope> scope;

    WiredRig() {
        std::vector<Override> overrides;
        overrides.push_back(chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)));
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)));
        overrides.push_back(networkMonitorProvider.overrideWithValue(std::shared_ptr<NetworkMonitor>(
            std::make_shared<AssumedNetwork>())));
        overrides.push_back(desktopProvider.overrideWithValue(true));
        overrides.push_back(chatScreenFactoryProvider.overrideWithValue(test::namedChatPage()));
        overrides.push_back(sectionOpenersOverride());
        overrides.push_back(voicePlayerProvider.overrideWithValue(std::shared_ptr<VoicePlayer>(player)));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        scope->setChild(new AuthGate(scope->container(), AuthGate::Uses{service}));
        scope->resize(1100, 700);
        scope->show();
        // The gate is already under the scope when the sign-in comes, so the home is built by the
        // change of state. The chat row follows, and settle lets both reach the widgets.
        service->loggedIn_.emit(true);
        auto trip = std::make_shared<ChatSummary>();
        trip->id = kWiredRoom;
        trip->title = QStringLiteral("Weekend trip");
        trip->lastActivity = QDateTime(QDate(2026, 1, 1), QTime(10, 0));
        service->rows->emit({trip});
        test::settle(5);
    }
    // More than one bar can carry this name, so the docked one is picked. Null means that no
    // docked bar exists, not that nothing plays: the bar is there, hidden, before the first note.
    PlayerBar* bar() const {
        for (auto* b : scope->findChildren<PlayerBar*>(QStringLiteral("player-bar")))
            if (b->docked()) return b;
        return nullptr;
    }
    // Reads a fresh snapshot on each call; it is empty when no note is loaded.
    std::optional<VoicePlayback> playback() const { return scope->container().read(voicePlaybackProvider); }
};

TEST(PlayerWiring, AVoiceNoteDocksTheBarUnderTheListAndItsTitleOpensTheNotesChat) {
    WiredRig rig;
    ASSERT_NE(rig.scope->findChild<QWidget*>(QStringLiteral("desktop-home")), nullptr);
    PlayerBar* bar = rig.bar();
    ASSERT_NE(bar, nullptr) << "the chat list holds the docked bar";
    EXPECT_FALSE(bar->isVisible());
    // The toggle runs to its end here, with the download's path inside it, and settle then lets
    // the bar follow the new playback state.
    test::run(rig.scope->container().notifier(voicePlaybackProvider)->toggle(kWiredRoom, QStringLiteral("$note")));
    test::settle(5);
    ASSERT_TRUE(rig.playback() && rig.playback()->playing);
    EXPECT_TRUE(bar->isVisible());

    bar->tapTitle();
    test::settle(5);
    const auto open = rig.scope->container().read(chatPaneProvider);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->roomId, kWiredRoom);
    // The pane's state is checked for the room only; the place within the chat travels separately
    // through chatJumps, so both have to be checked. A lost jump would open the chat without going
    // to the note.
    EXPECT_TRUE(rig.scope->container().read(chatJumpsProvider)->has(kWiredRoom)) << "the chat opens at the note";

    auto* close = bar->findChild<QAbstractButton*>(QStringLiteral("player-bar-close"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    test::settle(5);
    // Three things have to end together: the shared playback state, the sound in the player and
    // the visible bar. The bar is hidden and not deleted, so the pointer taken at the start still
    // serves.
    EXPECT_FALSE(rig.playback());
    EXPECT_FALSE(rig.player->playing);
    EXPECT_FALSE(bar->isVisible());
}

} // namespace tolm::player_wiring_rig
