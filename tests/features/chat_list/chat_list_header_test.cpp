// The phone header of the chat list: the own avatar (only with a profile to
// open), the More menu's entries by tab and setting, opening Saved Messages
// once at a time, and "Done" standing alone while tabs are reordered.

#include "features/chat_list/chat_list_page.h"
#include "features/chat_list/chat_list_screen.h"

#include "support/not_built.h"
#include "data/providers.h"
#include "support/fake_clock.h"
#include "support/fake_folder_ops.h"
#include "support/gate.h"
#include "widgets/provider_scope.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tolm::test::list_header {

using namespace tolm::chatlist;

QString q(const char* s) { return QString::fromUtf8(s); }

// Counts the requests and, with `hold` set, parks each one at a gate, so a test can act while the
// answer is still on its way.
struct Saved : NotBuiltChatList {
    std::shared_ptr<ChatRowsFeed> feed =
        std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
    std::shared_ptr<ChatRowsFeed> watchChats() override { return feed; }
    int opens = 0;
    bool hold = false;
    std::deque<Gate> held;
    std::optional<ChatError> fail;
    QCoro::Task<QString> openSavedMessages() override {
        ++opens;
        if (hold) {
            Gate gate;
            // The copy in `held` and the local one share their state: opening the stored gate
            // resumes the request waiting on this one.
            held.push_back(gate);
            co_await gate;
        }
        // Checked after the wait, so `hold` and `fail` together give a request that fails late,
        // once its gate is opened.
        if (fail) throw ChatException(*fail);
        co_return QStringLiteral("!saved:hs");
    }
};
struct Me : NotBuiltProfile {
    FeedPtr<UserProfile> feed =
        std::make_shared<Feed<UserProfile>>(UserProfile{q("@me:hs"), q("Mira"), std::nullopt, QString()});
    FeedPtr<UserProfile> watchOwnProfile() override { return feed; }
};
// The Telegram bridge with one login: its account may create chats.
struct TelegramLogin : NotBuiltTelegramGroup {
    QCoro::Task<BridgeStatus> bridgeStatus(ChatNetwork) override {
        co_return BridgeStatus{true, {BridgeLogin{QStringLiteral("1"), QStringLiteral("Anna")}}};
    }
};
struct Service : NotBuiltChatService {
    Service(Saved& s, FakeFolderOps& f, Me& m) {
        Answers a;
        // The address is taken in the constructor's body, when the member `telegram` is already
        // built. The other three belong to the fixture and have to outlive the service.
        a.telegramGroups = &telegram;
        a.chatList = &s;
        a.folders = &f;
        a.profile = &m;
        answerWith(a);
    }
    TelegramLogin telegram;
};

// The scope stands in for the app: it supplies the fake service and clock and holds the screen as
// its child. It is declared after the service and the stubs, so it is destroyed first and the
// screen can still reach them while it closes.
class ChatListHeaderTest : public ::testing::Test {
protected:
    // The folders are stored before the screen is built, so its first reading already finds them.
    // The width of 400 gives the phone header, and show() is needed because isVisible() is false
    // for a child of a hidden window. A later call replaces the screen, so the earlier reference
    // must not be used afterwards.
    ChatListScreen& make(ChatFolders set = {}, ChatListOptions options = {}) {
        folderOps.store(set);
        screen = new ChatListScreen(chatListUsesOf(scope.container()), std::move(options));
        scope.setChild(screen);
        scope.resize(400, 700);
        scope.show();
        return *screen;
    }
    Saved saved;
    FakeFolderOps folderOps;
    Me me;
    std::shared_ptr<Service> service = std::make_shared<Service>(saved, folderOps, me);
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<FakeClock>()))}};
    // Not an owner: the scope is. A test that removes the child has to clear this pointer itself.
    ChatListScreen* screen = nullptr;
};

// A new group is offered on every tab: an own-network one, or on a Telegram
// tab whose account may make chats one of that account, beside a new channel.
TEST_F(ChatListHeaderTest, TheMoreMenuOffersANewGroupAndOnATelegramTabANewChannel) {
    ChatFolders set;
    set.folders = {presetFolder(FolderPreset::telegram), presetFolder(FolderPreset::personal)};
    auto& s = make(set);
    // The login's answer arrives through the event loop. Without this turn the tab's account would
    // not yet be known as one that may create chats.
    QCoreApplication::processEvents();  // the bridge's logins
    const std::vector<QString> own = {q("menu-new-group"), q("menu-saved"), q("menu-theme")};
    const std::vector<QString> telegram = {q("menu-new-group"), q("menu-new-channel"), q("menu-saved"),
                                           q("menu-theme")};
    EXPECT_EQ(s.moreMenu(), own);
    s.selectTab(q("telegram"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.telegramTab().has_value()) << "the tab's account may create chats";
    // The channel entry appears with the Telegram tab and goes again on the personal tab, so the
    // menu has to be worked out from the current tab at each request.
    EXPECT_EQ(s.moreMenu(), telegram);
    s.selectTab(q("personal"));
    EXPECT_EQ(s.moreMenu(), own);
}

TEST_F(ChatListHeaderTest, SavedMessagesOpenOnceAtATime) {
    auto& s = make();
    QSignalSpy opened(&s, &ChatListScreen::openChatRequested);
    saved.hold = true;
    s.runHeaderAction(q("menu-saved"));
    // The second tap comes while the first request is parked at its gate, so it must be dropped:
    // one request, and later one opened chat instead of two.
    s.runHeaderAction(q("menu-saved"));
    EXPECT_EQ(saved.opens, 1);
    EXPECT_TRUE(s.savedOpening());
    // Opening the gate resumes the waiting code at once, so the checks below need no turn of the
    // event loop.
    saved.held.front().open();
    EXPECT_FALSE(s.savedOpening());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), q("!saved:hs"));
    EXPECT_EQ(opened.at(0).at(1).toString(), q("Saved Messages"));

    saved.hold = false;
    saved.fail = ChatError::network;
    s.openSaved();
    // A failure has to release the "opening" state too, or the menu entry would stay dead from
    // then on. The spy still holds the one chat opened before.
    EXPECT_FALSE(s.savedOpening());
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ChatListHeaderTest, SavedMessagesAnsweredAfterTheScreenWentTouchNothing) {
    struct Case {
        const char* name;
        std::optional<ChatError> fail;
    };
    for (const Case& c : {Case{"opened", std::nullopt}, Case{"failed", ChatError::network}}) {
        SCOPED_TRACE(c.name);
        auto& s = make();
        int opened = 0;
        QObject::connect(&s, &ChatListScreen::openChatRequested, [&opened] { ++opened; });
        // Both settings go in before the request: `hold` keeps it waiting, and `fail` is read
        // after the gate, so the second round tests the error path on a screen that is gone.
        saved.hold = true;
        saved.fail = c.fail;
        s.runHeaderAction(q("menu-saved"));
        ASSERT_EQ(saved.held.size(), 1u);
        scope.setChild(nullptr);  // the screen goes while the answer is on its way
        screen = nullptr;
        // Copied out and removed before it is opened, so the queue is empty again and the next
        // round finds exactly one held request.
        Gate answer = saved.held.front();
        saved.held.pop_front();
        answer.open();  // ASan reports any use of the freed screen
        QCoreApplication::processEvents();
        EXPECT_EQ(opened, 0);
    }
}

TEST_F(ChatListHeaderTest, TheAvatarIsTheOwnProfileAndDoneStandsAloneWhileReordering) {
    ChatFolders set;
    set.folders = {presetFolder(FolderPreset::personal), presetFolder(FolderPreset::groups)};
    int profiles = 0;
    ChatListOptions withProfile;
    withProfile.onProfile = [&profiles] { ++profiles; };
    auto& s = make(set, withProfile);
    auto* avatar = s.findChild<QAbstractButton*>(q("header-avatar"));
    // Stops here if the avatar is missing, as the click below would go through a null pointer.
    ASSERT_NE(avatar, nullptr);
    avatar->click();
    EXPECT_EQ(profiles, 1);
    EXPECT_TRUE(s.findChild<QWidget*>(q("header-more"))->isVisible());
    // Reordering hides the other header buttons and shows "Done" alone. endTabOrder has to bring
    // them back, which the last look at the More button checks.
    s.runTabAction(q("personal"), q("tab-menu-reorder"));
    EXPECT_FALSE(s.findChild<QWidget*>(q("header-more"))->isVisible());
    EXPECT_FALSE(s.findChild<QWidget*>(q("header-search"))->isVisible());
    EXPECT_TRUE(s.findChild<QWidget*>(q("tabs-done"))->isVisible());
    s.endTabOrder();
    EXPECT_TRUE(s.findChild<QWidget*>(q("header-more"))->isVisible());
    // No profile to open: no avatar.
    EXPECT_EQ(make(set).findChild<QAbstractButton*>(q("header-avatar")), nullptr);
}

} // namespace tolm::test::list_header
