// The chat list's controls in the signed-in desktop home, as the root view
// composes it: the desktop row's new-chat button opens the new message screen
// in the chat pane and a picked person's chat replaces it there; the lock
// leads to the passcode's page while none is set and locks once one is; the
// archive opens its settings over itself and closes when its last chat left.
#include "app/auth_gate.h"
#include "app/section_openers.h"
#include "support/settle.h"
#include "support/named_chat_page.h"
#include "support/not_built.h"
#include "data/passcode/passcode_controller.h"
#include "data/passcode/passcode_store.h"
#include "data/providers.h"
#include "features/chat_list/archive_screen.h"
#include "features/chat_list/new_message_screen.h"
#include "features/connection/connection_providers.h"
#include "widgets/chat_pane.h"
#include "features/desktop/desktop_home.h"
#include "features/passcode/passcode_entry.h"
#include "features/passcode/passcode_gate.h"
#include "features/passcode/passcode_screens.h"
#include "platform/network_monitor.h"
#include "support/fake_clock.h"
#include "support/fake_folder_ops.h"
#include "widgets/provider_scope.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tolm::list_controls_rig {

using namespace std::chrono_literals;
using test::namedChatPage;

QString q(const char* s) { return QString::fromUtf8(s); }

// Signed in, with the rows the test emits (each watcher gets a feed of its
// own, held only weakly, as the service does), one contact and direct
// chats that start at once.
class ListService final : public NotBuiltSession, public NotBuiltChatList, public NotBuiltContact, public NotBuiltChatService {
public:
    // Names who answers each part of the service: this object for the session, chat list and
    // contacts, and the fake for folders. An empty folder set is stored up front, so the home
    // starts with no folders of its own.
    ListService() {
        Answers answers;
        answers.session = this;
        answers.chatList = this;
        answers.contacts = this;
        answers.folders = &folderOps;
        answerWith(answers);
        folderOps.store(ChatFolders{});
    }
    Feed<bool>& loggedIn() override { return loggedIn_; }
    // The returned feed belongs to the watcher alone. The forwarding callback holds it weakly, so
    // once the watcher lets go the lock fails and later rows are skipped; a strong capture would
    // keep every feed alive as long as the service.
    std::shared_ptr<ChatRowsFeed> watchChats() override {
        auto own = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
        std::weak_ptr<ChatRowsFeed> weak = own;
        forwards_.push_back(rows.listen([weak](const std::vector<ChatSummaryPtr>& list) {
            if (auto f = weak.lock()) f->emit(list);
        }));
        return own;
    }
    // Records who was asked for and answers with a fixed room, so a test can check both the person
    // picked and the room the pane then shows.
    QCoro::Task<QString> startDirectChat(QString userId) override {
        started.push_back(userId);
        co_return QStringLiteral("!dm:x");
    }
    FeedPtr<std::map<QString, ContactName>> watchContactNames() override { return names; }

    // Has no value until the rig emits true, which lets the widgets be built before the sign-in
    // reaches them.
    Feed<bool> loggedIn_;
    ChatRowsFeed rows{[](const ChatSummaryPtr& c) { return c->id; }};
    test::FakeFolderOps folderOps;
    std::vector<QString> started;
    FeedPtr<std::map<QString, ContactName>> names = std::make_shared<Feed<std::map<QString, ContactName>>>(
        std::map<QString, ContactName>{{q("@anna:x"), {q("Anna"), q("Petrova")}}});

private:
    // Keeps the subscriptions behind watchChats() for the service's lifetime. Declared after the
    // rows feed, it is destroyed before it.
    std::vector<Subscription> forwards_;
};

// The id doubles as the title. Emitting the same id again with another archived flag stands for
// that chat moving in or out of the archive.
ChatSummaryPtr chat(const char* id, bool archived = false) {
    auto c = std::make_shared<ChatSummary>();
    c->id = q(id);
    c->title = q(id);
    c->isDirect = true;
    c->isArchived = archived;
    c->lastActivity = QDateTime(QDate(2026, 1, 1), QTime(10, 0));
    return c;
}

using test::settle;

// Builds the signed-in desktop home on fakes and drives it with real mouse and key events. The
// scope is declared last and so destroyed first, which takes the widgets down while the service,
// clock and passcode store are still held here.
struct Rig {
    std::shared_ptr<ListService> service = std::make_shared<ListService>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<MemoryPasscodeStore> passcodes = std::make_shared<MemoryPasscodeStore>(emptyPasscode());
    std::unique_ptr<ProviderScope> scope;

    Rig() {
        std::vector<Override> overrides;
        overrides.push_back(chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)));
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)));
        overrides.push_back(networkMonitorProvider.overrideWithValue(std::shared_ptr<NetworkMonitor>(
            std::make_shared<AssumedNetwork>())));
        overrides.push_back(desktopProvider.overrideWithValue(true));
        overrides.push_back(chatScreenFactoryProvider.overrideWithValue(namedChatPage()));
        overrides.push_back(sectionOpenersOverride());
        // Light key strength: the tests make passcodes.
        overrides.push_back(passcodeProvider.overrideWith([store = passcodes, c = clock](Ref&) {
            return std::make_shared<PasscodeController>(store, c, false, 10);
        }));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        scope->setChild(new AuthGate(scope->container(), AuthGate::Uses{service}));
        // The window is sized and shown before the sign-in because the tests click real positions
        // and click() insists on visible buttons.
        scope->resize(1100, 700);
        scope->show();
        service->loggedIn_.emit(true);
        settle(5);
    }
    template <class W = QWidget>
    W* find(const char* key) const {
        return scope->findChild<W*>(q(key));
    }
    // Dereferences the lookup unchecked, so it may be called only while the desktop home, with its
    // chat pane, exists.
    PageStack& pane() const { return *find<ChatPaneColumn>("chat-pane")->pages(); }
    std::string paneTop() const { return pane().top() ? pane().top()->objectName().toStdString() : std::string(); }
    PasscodeController& passcode() const { return *scope->container().notifier(passcodeProvider); }
    // The ASSERTs leave only this helper, not the test that called it. After a failed click the
    // test goes on, so its own check of the pane follows.
    void click(const char* key) {
        auto* button = find<QWidget>(key);
        ASSERT_NE(button, nullptr) << key;
        ASSERT_TRUE(button->isVisible()) << key;
        QTest::mouseClick(button, Qt::LeftButton);
        settle(5);
    }
};

TEST(ListControls, TheNewChatButtonOpensTheNewMessageScreenAndAPickOpensTheChatInThePane) {
    Rig rig;
    ASSERT_NE(rig.find("desktop-home"), nullptr);
    rig.click("new-chat");
    ASSERT_EQ(rig.paneTop(), "new-message");
    auto* page = qobject_cast<chatlist::NewMessageScreen*>(rig.pane().top());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->rows()->showsNewGroup()) << "a new group comes first";
    // The single contact the service names. The "New group" row is not counted among the people.
    ASSERT_EQ(page->rows()->people().size(), 1u);

    rig.click("new-message-back");
    EXPECT_EQ(rig.pane().count(), 1) << "back to the placeholder";
    EXPECT_EQ(rig.paneTop(), "no-chat");

    rig.click("new-chat");
    page = qobject_cast<chatlist::NewMessageScreen*>(rig.pane().top());
    ASSERT_NE(page, nullptr);
    // Row 0 is "New group", so the first person is row 1. The click goes to the viewport, the
    // widget that receives mouse events in a scrolling list.
    QTest::mouseClick(page->rows()->viewport(), Qt::LeftButton, {}, page->rows()->rowRect(1).center().toPoint());
    settle(5);
    EXPECT_EQ(rig.service->started, std::vector<QString>{q("@anna:x")});
    const auto open = rig.scope->container().read(chatPaneProvider);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->roomId, q("!dm:x"));
    EXPECT_EQ(rig.paneTop(), "chat-screen");
    // Two pages are the placeholder and the chat. Had the chat been pushed on top of the new
    // message screen, the count would be 3.
    EXPECT_EQ(rig.pane().count(), 2) << "the chat took the new message screen's place";

    // "New group" opens the new group's member picker in the pane.
    rig.click("new-chat");
    page = qobject_cast<chatlist::NewMessageScreen*>(rig.pane().top());
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->rows()->viewport(), Qt::LeftButton, {}, page->rows()->rowRect(0).center().toPoint());
    settle(5);
    EXPECT_EQ(rig.paneTop(), "new-group-members");
}

TEST(ListControls, TheLockLeadsToThePasscodePageAndLocksOnceOneIsSet) {
    Rig rig;
    auto* lock = rig.find<PasscodeLockButton>("header-lock");
    ASSERT_NE(lock, nullptr);
    rig.click("header-lock");
    ASSERT_EQ(rig.paneTop(), "passcode-screen");
    rig.click("passcode-enable");
    auto* create = rig.find<PasscodeCreateScreen>("passcode-create");
    ASSERT_NE(create, nullptr);
    // The first round enters the new code and the second repeats it to confirm; "1234" both times,
    // so they match and the passcode is set.
    for (int round = 0; round < 2; ++round) {
        for (const char* c = "1234"; *c; ++c) QTest::keyClick(create->entry(), *c);
        // Typing the last digit does not submit at once. The fake clock stands still by itself, so
        // it has to be moved on by the submit delay in each round.
        rig.clock->advance(PasscodeEntry::kSubmitDelay);
        settle(5);
    }
    EXPECT_TRUE(rig.passcode().state().isSet());
    // The passcode page is on top again with its settings shown, so the create screen has gone
    // from the top and one step back leads to the placeholder.
    auto* screen = qobject_cast<PasscodeScreen*>(rig.pane().top());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->page(), PasscodeScreen::Page::settings);
    rig.click("passcode-back");
    EXPECT_EQ(rig.paneTop(), "no-chat");

    // The same button as before, now with a passcode set: it must lock and leave the pane as it
    // was, not open the page again.
    rig.click("header-lock");
    EXPECT_TRUE(rig.passcode().locked()) << "with a passcode the lock locks";
    EXPECT_EQ(rig.paneTop(), "no-chat");
}

TEST(ListControls, TheArchiveOpensItsSettingsOverItselfAndClosesWhenItEmpties) {
    Rig rig;
    // One plain chat and one archived one; the archived chat is what gives the list an archive to
    // open.
    rig.service->rows.emit({chat("!a:x"), chat("!z:x", true)});
    settle(5);
    rig.click("archive-row");
    ASSERT_EQ(rig.paneTop(), "archive-screen");
    auto* more = rig.find<QToolButton>("archive-more");
    ASSERT_NE(more, nullptr);
    ASSERT_NE(more->menu(), nullptr);
    QAction* settings = more->menu()->findChild<QAction*>(q("archive-settings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_NE(more->menu()->findChild<QAction*>(q("archive-help")), nullptr);
    // Triggering the action directly runs it without popping up the menu.
    settings->trigger();
    settle(5);
    EXPECT_EQ(rig.paneTop(), "archive-settings-screen");
    rig.click("archive-settings-back");
    EXPECT_EQ(rig.paneTop(), "archive-screen");

    // Its last chat left the archive: the archive closes.
    rig.service->rows.emit({chat("!a:x"), chat("!z:x")});
    // The second emission carries both chats with neither archived. The pane must drop to the
    // placeholder with no click, driven by the rows alone.
    settle(5);
    EXPECT_EQ(rig.paneTop(), "no-chat");
}

} // namespace tolm::list_controls_rig
