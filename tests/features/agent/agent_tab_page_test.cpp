// The agent tab page: what it shows before, after and without a load, its
// project tabs, and where new conversations go.

#include "features/agent/agent_tab_page.h"
#include "features/chat_list/filter_tabs.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"
#include "widgets/theme/theme.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tolm {
namespace {

// Drives the agent tab page through a feed of states and records what the page asks of the app.
// The rig emits a first state, builds the page on that feed and shows it; a test then puts a whole
// new state and reads the page's texts, tabs and rows. Refreshes, new chats and opened chats are
// noted in lists by the callbacks. Making a chat is a coroutine, so tests that start one run the
// event loop until idle before they look.
AgentChat agentTabChat(const QString& id, const QString& project, bool pinned = false,
                       std::optional<QDateTime> at = std::nullopt) {
    AgentChat c;
    c.id = id;
    c.name = QStringLiteral("Chat ") + id;
    c.projectId = project;
    c.pinned = pinned;
    c.lastAt = at;
    return c;
}

// The callbacks write into this rig through a captured this, so it must not move once it is built.
struct AgentTabRig {
    AgentTabRig() {
        theme = std::make_unique<ThemeScope>(Theme::light(true));
        theme->setLocale(QLocale(QLocale::English));
        theme->setAttribute(Qt::WA_DontShowOnScreen);
        feed = std::make_shared<Feed<AgentTabState>>();
        // Comes before the page is built, so the page finds a state in the feed from the start.
        feed->emit(AgentTabState{});
        AgentTabPage::Uses uses;
        uses.tab = Watched<AgentTabState>::of(feed);
        uses.refresh = [this](bool force) { refreshes.push_back(force); };
        // Notes the project before it answers and finishes without suspending. The id it returns,
        // "new", is the one that should reach openChat.
        uses.createChat = [this](std::optional<QString> project) -> QCoro::Task<AgentChat> {
            created.push_back(project);
            co_return agentTabChat(QStringLiteral("new"), project.value_or(QStringLiteral("default")));
        };
        uses.openChat = [this](QWidget*, const QString& id, const QString&) { opened.push_back(id); };
        uses.clock = clock;
        page = new AgentTabPage(std::move(uses), 0, 0, theme.get());
        theme->resize(400, 600);
        // Shown so that isVisible() on the page's parts tells what the page decided and not merely
        // that the window is hidden.
        theme->show();
    }
    // Replaces the whole state: a test that wants to change one thing edits its own copy and puts
    // all of it again.
    void put(AgentTabState s) { feed->emit(std::move(s)); }

    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::unique_ptr<ThemeScope> theme;
    std::shared_ptr<Feed<AgentTabState>> feed;
    AgentTabPage* page = nullptr;
    std::vector<bool> refreshes;
    // An entry without a value is a chat made with no project chosen, which differs from one made
    // for the project "default".
    std::vector<std::optional<QString>> created;
    std::vector<QString> opened;
};

// Before the first load ends the text stays empty, so the page does not say that there are no
// chats before it knows. Only a finished load brings that text and the invitation, and the list
// stays hidden in all three cases.
TEST(AgentTabPage, TheEmptyListTellsTheLoadsState) {
    struct Case {
        const char* name;
        bool loaded;
        bool failed;
        QString text;
        bool invite;
    };
    for (const Case& c : {Case{"first load", false, false, QString(), false},
                          Case{"failed", false, true, QStringLiteral("Could not load. Tap to try again"), false},
                          Case{"loaded", true, false, QStringLiteral("No chats here yet"), true}}) {
        AgentTabRig rig;
        AgentTabState s;
        s.loaded = c.loaded;
        s.hasAccount = c.loaded;
        s.failed = c.failed;
        rig.put(s);
        EXPECT_EQ(rig.page->emptyText()->text(), c.text) << c.name;
        EXPECT_EQ(rig.page->inviteText()->isVisible(), c.invite) << c.name;
        EXPECT_FALSE(rig.page->list()->isVisible()) << c.name;
    }
}

TEST(AgentTabPage, ProjectTabsFilterTheRowsAndAGoneProjectFallsBackToAll) {
    AgentTabRig rig;
    AgentTabState s;
    s.loaded = s.hasAccount = true;
    s.projects = {AgentProject{QStringLiteral("default"), QStringLiteral("Общий"), {}, {}, 1},
                  AgentProject{QStringLiteral("p2"), QStringLiteral("Work"), {}, {}, 1}};
    // The times come from the page's own fake clock, so the order does not hang on when the test
    // runs.
    const QDateTime t = rig.clock->now();
    s.chats = {agentTabChat(QStringLiteral("a"), QStringLiteral("default"), false, t),
               agentTabChat(QStringLiteral("b"), QStringLiteral("p2"), false, t.addSecs(-60)),
               agentTabChat(QStringLiteral("c"), QStringLiteral("p2"), true)};
    rig.put(s);
    // One tab for all chats and one for each of the two projects; it is asserted because the next
    // lines index into it.
    ASSERT_EQ(rig.page->tabs()->tabs().size(), 3u);
    EXPECT_EQ(rig.page->tabs()->tabs()[0].id, QStringLiteral("agent-all"));
    EXPECT_EQ(rig.page->tabs()->tabs()[0].title, QStringLiteral("All"));
    // Reads the rows anew at each call, so the same helper serves after the tab or the state has
    // changed.
    const auto ids = [&] {
        std::vector<QString> out;
        for (const AgentChatRowView& r : rig.page->list()->rows()) out.push_back(r.chat.id);
        return out;
    };
    // Pinned first even without a time, then newest first.
    EXPECT_EQ(ids(), (std::vector<QString>{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(rig.page->list()->rows()[0].time.isEmpty());
    EXPECT_FALSE(rig.page->list()->rows()[1].time.isEmpty());
    rig.page->selectTab(QStringLiteral("p2"));
    EXPECT_EQ(ids(), (std::vector<QString>{QStringLiteral("c"), QStringLiteral("b")}));
    // Takes away the selected project and, by keeping only the first chat, both chats in it. The
    // selection has to move to "agent-all", or the page would go on filtering by a project without
    // a tab.
    s.projects.pop_back();
    s.chats.resize(1);
    rig.put(s);
    EXPECT_EQ(rig.page->selectedTab(), QStringLiteral("agent-all"));
    EXPECT_EQ(ids(), (std::vector<QString>{QStringLiteral("a")}));
}

TEST(AgentTabPage, NewChatsGoToTheSelectedProjectAndOpen) {
    AgentTabRig rig;
    AgentTabState s;
    s.loaded = s.hasAccount = true;
    s.projects = {AgentProject{QStringLiteral("p2"), QStringLiteral("Work"), {}, {}, 0}};
    rig.put(s);
    // The tab for all chats is selected here, so this chat is asked for without a project.
    rig.page->newChat();
    // Lets the creation finish, since the chat is opened only once its id is known, and before the
    // second chat is started.
    EXPECT_TRUE(test::runUntilIdle());
    rig.page->selectTab(QStringLiteral("p2"));
    rig.page->newChat();
    EXPECT_TRUE(test::runUntilIdle());
    ASSERT_EQ(rig.created.size(), 2u);
    EXPECT_FALSE(rig.created[0]);
    EXPECT_EQ(rig.created[1], QStringLiteral("p2"));
    EXPECT_EQ(rig.opened, (std::vector<QString>{QStringLiteral("new"), QStringLiteral("new")}));
}

TEST(AgentTabPage, TappingTheFailureTextRetries) {
    AgentTabRig rig;
    AgentTabState s;
    s.failed = true;
    rig.put(s);
    // The text answers to the release alone, with no press sent before it. At a release the button
    // is no longer held, hence NoButton among the buttons.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(rig.page->emptyText(), &release);
    // Exactly one refresh, and a forced one, counted from the moment the page was built.
    EXPECT_EQ(rig.refreshes, std::vector<bool>{true});
}

} // namespace
} // namespace tolm
