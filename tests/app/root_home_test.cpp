/*
 * Checks which home the auth gate shows after a sign-in, how a chat opens from it, and what a
 * sign-out leaves behind. Each test builds a Rig, whose HomeService is chat service, session and
 * chat list in one, and whose constructor signs in and settles, so a test begins on a ready home.
 * Tests then push rows through the service's feed, click, or change loggedIn_, and read the
 * outcome from the gate, from widgets found by name and from the pane's providers. A change of
 * sign-in needs a settle before widgets are looked at; rows and row clicks are checked at once.
 */
#include "app/auth_gate.h"
#include "support/settle.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "features/connection/connection_providers.h"
#include "widgets/chat_pane.h"
#include "features/desktop/desktop_home.h"
#include "features/desktop/plain_chat_list.h"
#include "features/home/home_screen.h"
#include "platform/network_monitor.h"
#include "support/fake_clock.h"
#include "widgets/provider_scope.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::root_home_rig {

class HomeService final : public NotBuiltSession, public NotBuiltChatList, public NotBuiltChatService {
public:
    HomeService() {
        Answers answers;
        answers.session = this;
        answers.chatList = this;
        answerWith(answers);
    }
    Feed<bool>& loggedIn() override { return loggedIn_; }
    // Emitting false on the feed is what moves the gate to the login page; the count shows that
    // the home asked the session and did not just leave.
    QCoro::Task<void> logout() override {
        ++logouts;
        loggedIn_.emit(false);
        co_return;
    }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return feed; }

    Feed<bool> loggedIn_;
    int logouts = 0;
    std::shared_ptr<ChatRowsFeed> feed = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
};

// The time is a fixed one and the same for each row, so nothing here depends on the day the test
// runs.
ChatSummaryPtr chat(const char* id, const char* title) {
    auto c = std::make_shared<ChatSummary>();
    c->id = QString::fromLatin1(id);
    c->title = QString::fromLatin1(title);
    c->lastActivity = QDateTime(QDate(2026, 1, 1), QTime(10, 0));
    return c;
}

using test::settle;

struct Rig {
    std::shared_ptr<HomeService> service = std::make_shared<HomeService>();
    std::unique_ptr<ProviderScope> scope;
    AuthGate* gate = nullptr;

    // The gate is set under the scope before the feed says signed in, so the home is built by the
    // sign-in itself. The desktop flag is fixed for the life of the rig; the other home needs a
    // new rig.
    explicit Rig(bool desktop) {
        std::vector<Override> overrides;
        overrides.push_back(chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)));
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<test::FakeClock>())));
        overrides.push_back(networkMonitorProvider.overrideWithValue(std::shared_ptr<NetworkMonitor>(
            std::make_shared<AssumedNetwork>())));
        overrides.push_back(desktopProvider.overrideWithValue(desktop));
        // The home's own behaviour, over the light list.
        overrides.push_back(chatListFactoryProvider.overrideWithValue(plainChatListFactory()));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        gate = new AuthGate(scope->container(), AuthGate::Uses{service});
        scope->setChild(gate);
        scope->resize(1000, 700);
        scope->show();
        service->loggedIn_.emit(true);
        settle(5);
    }
    // Gives null when no widget of that type has the name. The default type lets a test ask for
    // mere presence or absence without knowing the class.
    template <class W = QWidget>
    W* find(const char* key) const {
        return scope->findChild<W*>(QString::fromLatin1(key));
    }
};

TEST(RootHomeTest, TheDesktopFlagPicksTheHome) {
    struct Case {
        bool desktop;
        const char* shown;
        const char* absent;
    };
    // Each case looks for the wanted home and for the other one, so a gate that built both would
    // fail.
    for (const Case& c : {Case{true, "desktop-home", "phone-home"}, Case{false, "phone-home", "desktop-home"}}) {
        Rig rig(c.desktop);
        EXPECT_EQ(rig.gate->page(), AuthGate::Page::home);
        EXPECT_NE(rig.find("home-screen"), nullptr) << "the home's page stack";
        EXPECT_NE(rig.find(c.shown), nullptr) << c.shown;
        EXPECT_EQ(rig.find(c.absent), nullptr) << c.absent;
        EXPECT_EQ(rig.scope->container().notifier(chatPaneActiveProvider)->state(), c.desktop)
            << "chats open in the pane only on the desktop home";
    }
}

TEST(RootHomeTest, ARowOpensItsChatInThePaneOrOverThePhoneHome) {
    {
        Rig rig(true);
        rig.service->feed->emit({chat("!a:x", "Anna"), chat("!b:x", "Boris")});
        auto* rows = rig.find<ChatRowsView>("chat-rows");
        ASSERT_NE(rows, nullptr);
        ASSERT_EQ(rows->rows().size(), 2u);
        // The signal is raised directly, without a mouse click. The second row is used, so a home
        // that just opened the first chat would fail.
        Q_EMIT rows->rowClicked(QStringLiteral("!b:x"), QStringLiteral("Boris"));
        const auto open = rig.scope->container().read(chatPaneProvider);
        ASSERT_TRUE(open);
        EXPECT_EQ(open->roomId, QStringLiteral("!b:x"));
        EXPECT_EQ(open->title, QStringLiteral("Boris"));
    }
    {
        Rig rig(false);
        rig.service->feed->emit({chat("!a:x", "Anna")});
        auto* rows = rig.find<ChatRowsView>("chat-rows");
        ASSERT_NE(rows, nullptr);
        Q_EMIT rows->rowClicked(QStringLiteral("!a:x"), QStringLiteral("Anna"));
        auto* stack = rig.find<PageStack>("home-screen");
        ASSERT_NE(stack, nullptr);
        // Index 0 is the home itself and index 1 the pushed chat, whose argument is the room id.
        // The pane's state has to stay empty, or the chat would count as open in two places.
        EXPECT_EQ(stack->count(), 2) << "the chat is pushed over the phone home";
        EXPECT_EQ(stack->argumentAt(1), QStringLiteral("!a:x"));
        EXPECT_FALSE(rig.scope->container().read(chatPaneProvider));
    }
}

TEST(RootHomeTest, ANewSignInStartsWithNoChatOpen) {
    Rig rig(true);
    rig.scope->container().notifier(chatPaneProvider)->open(QStringLiteral("!a:x"), std::nullopt);
    // Settling between the two changes lets the old home go before the new one is built. Without
    // it the chat could seem closed or stay open merely because the gate never saw the sign-out.
    rig.service->loggedIn_.emit(false);
    settle(5);
    rig.service->loggedIn_.emit(true);
    settle(5);
    EXPECT_FALSE(rig.scope->container().read(chatPaneProvider));
    // Looked up after the second sign-in, as the pane column of the first home went with it.
    auto* pane = rig.find<ChatPaneColumn>("chat-pane");
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->pages()->count(), 1) << "the placeholder only";
}

TEST(RootHomeTest, SigningOutFromTheHomeDropsIt) {
    Rig rig(true);
    auto* signOut = rig.find<QPushButton>("home-sign-out");
    ASSERT_NE(signOut, nullptr);
    // A real click runs the whole path: button, logout(), the feed's false, and the gate's change
    // to the login page.
    QTest::mouseClick(signOut, Qt::LeftButton);
    settle(5);
    EXPECT_EQ(rig.service->logouts, 1);
    EXPECT_EQ(rig.gate->page(), AuthGate::Page::login);
    EXPECT_EQ(rig.find("desktop-home"), nullptr);
    EXPECT_FALSE(rig.scope->container().notifier(chatPaneActiveProvider)->state())
        << "a home that went leaves the pane inactive";
}

} // namespace tolm::root_home_rig
