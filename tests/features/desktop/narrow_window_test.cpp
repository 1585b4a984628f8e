// A window narrower than two columns shows the list or the open chat; the
// chat's back button and Escape lead back to the list.

#include "features/conversation/conversation_page.h"
#include "features/conversation/conversation_screen.h"
#include "widgets/chat_pane.h"
#include "features/window/desktop_columns.h"
#include "features/desktop/desktop_home.h"
#include "features/desktop/desktop_pages.h"

#include "features/desktop/home_fakes.h"
#include "support/settle.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "support/fake_clock.h"
#include "widgets/provider_scope.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::narrow_window_test {

using test::HomeService;

using test::settle;

// A home whose width the test picks: 600 leaves room for one column, 1200 for two. As the scope is
// declared after the service and the clock, it is destroyed before them.
struct Rig {
    std::shared_ptr<HomeService> service = std::make_shared<HomeService>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         chatListFactoryProvider.overrideWithValue(plainChatListFactory()),
                         conversationScreenOverride()}};
    DesktopHome* home = nullptr;
    explicit Rig(int width) {
        // The fake's folder feed starts without a value. An empty set is emitted before the home
        // is built, so the list has its answer from the start.
        service->folders->emit(ChatFolders{});
        home = new DesktopHome(desktopHomeUsesOf(scope.container(), service));
        scope.setChild(home);
        scope.resize(width, 700);
        scope.show();
        settle();
    }
    ProviderContainer& container() { return scope.container(); }
    ConversationScreen* openChat() {
        // The qualified name is needed, because this method hides the free function of the same
        // name and would otherwise be found first.
        tolm::openChat(home, container(), QStringLiteral("!a:x"), QStringLiteral("Anna"));
        settle();
        // Null when the page on top is no conversation, which is why each test checks the result
        // before using it.
        return qobject_cast<ConversationScreen*>(home->chatPane()->pages()->top());
    }
    // Finds the button even while it is hidden, so tests ask isVisible() and not whether it
    // exists.
    QAbstractButton* back(ConversationScreen* screen) { return screen->findChild<QAbstractButton*>(QStringLiteral("chat-back")); }
};

TEST(NarrowWindowTest, TheBackButtonLeadsToTheList) {
    Rig rig(600);
    ConversationScreen* screen = rig.openChat();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(rig.home->listColumn()->isVisible()) << "only the chat";
    QAbstractButton* back = rig.back(screen);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isVisible());
    QTest::mouseClick(back, Qt::LeftButton);
    settle();
    // The provider and the widgets are checked apart: the open chat must be cleared as state, not
    // just hidden from view.
    EXPECT_FALSE(rig.container().read(chatPaneProvider));
    EXPECT_TRUE(rig.home->listColumn()->isVisible()) << "the list again";
    EXPECT_EQ(rig.home->chatPane()->pages()->count(), 1) << "the placeholder only";
}

TEST(NarrowWindowTest, EscapeLeadsToTheList) {
    Rig rig(600);
    ConversationScreen* screen = rig.openChat();
    ASSERT_NE(screen, nullptr);
    QTest::keyClick(screen, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(rig.container().read(chatPaneProvider));
    EXPECT_TRUE(rig.home->listColumn()->isVisible());
}

TEST(NarrowWindowTest, TheBackButtonFollowsTheWidth) {
    Rig rig(1200);
    ConversationScreen* screen = rig.openChat();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(rig.back(screen)->isVisible()) << "two columns: the list is beside the chat";
    // The chat stays open over both resizes, so its button has to follow the width while shown and
    // not just when the screen is made.
    rig.scope.resize(600, 700);
    settle();
    EXPECT_TRUE(rig.back(screen)->isVisible());
    rig.scope.resize(1200, 700);
    settle();
    EXPECT_FALSE(rig.back(screen)->isVisible());
}

TEST(NarrowWindowTest, EscapeInTwoColumnsClosesTheChatToo) {
    Rig rig(1200);
    ConversationScreen* screen = rig.openChat();
    ASSERT_NE(screen, nullptr);
    // Calls the handler directly, so the result does not hang on where the key focus is.
    screen->escape();
    settle();
    EXPECT_FALSE(rig.container().read(chatPaneProvider));
}

// A section (the archive, the folders screen) opened from the list in a narrow
// window shows in front of the list, as a chat does, and leaves it again.
TEST(NarrowWindowTest, ASectionShowsInFrontOfTheListAndLeaves) {
    Rig rig(600);
    QWidget* section = nullptr;
    // The builder gets the parent the page must live under. The plain widget it makes ignores key
    // presses, so Qt passes Escape on to its parents, and that is what brings the list back.
    openSection(rig.home, rig.container(), [&](QWidget* parent) {
        section = new QWidget(parent);
        section->setObjectName(QStringLiteral("some-section"));
        return section;
    });
    settle();
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->isVisible()) << "not opened out of sight";
    EXPECT_FALSE(rig.home->listColumn()->isVisible());
    // Escape that the section leaves alone leads back to the list.
    QTest::keyClick(section, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(rig.home->listColumn()->isVisible());
    EXPECT_FALSE(rig.home->chatPane()->isVisible());

    // A chat opened from a section replaces it; closing the chat shows the list.
    openSection(rig.home, rig.container(), [](QWidget* parent) { return new QWidget(parent); });
    // Opened while a second section is showing. One escape must then reach the list; had the chat
    // been stacked on the section, the section would come back and the list would stay hidden.
    ConversationScreen* screen = rig.openChat();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(rig.home->listColumn()->isVisible());
    screen->escape();
    settle();
    EXPECT_TRUE(rig.home->listColumn()->isVisible());
}

} // namespace tolm::narrow_window_test
