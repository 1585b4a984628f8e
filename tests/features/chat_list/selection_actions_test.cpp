// The chat list's selection actions on their own, over chat commands with a
// small fake service: the bar with the chosen chats' count, a chosen
// command running on them, and a row's swipe on its one chat — an archiving
// swipe lets the row leave at once and brings it back only when the step
// fails.

#include "features/chat_list/selection_actions.h"

#include "features/chat_list/selection_bar.h"
#include "support/commands_rig.h"

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace tolm::test::selection_actions {

using namespace tolm::chatlist;

QString q(const char* s) { return QString::fromUtf8(s); }

ChatSummaryPtr chat(const char* id, int unread = 0) {
    ChatSummary s;
    s.id = q(id);
    s.title = q(id);
    s.isDirect = true;
    s.unreadCount = unread;
    return std::make_shared<const ChatSummary>(s);
}

// The actions reach everything through the Uses: they ask for the chosen chats and inputs when
// they need them, so a test can change chosen between steps. Commands end up in the rig, where the
// tests read them back. actions is declared last and so is destroyed first, while all that its
// Uses refer to still exists.
class SelectionActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SelectionActions::Uses uses;
        uses.commands = &rig.commands;
        uses.chosen = [this] { return chosen; };
        uses.inputs = [this] {
            SelectionInputs in;
            in.folders = &folders;
            in.shownCount = feed.size();
            // Every chat may be archived, so an archiving swipe is not held back by this rule.
            in.canArchive = [](const ChatSummary&) { return true; };
            return in;
        };
        uses.chat = [this](const QString& id) {
            for (const ChatSummaryPtr& c : feed)
                if (c->id == id) return c;
            // An id that is not in the feed gives null; the swipe on "gone" depends on that and
            // runs nothing.
            return ChatSummaryPtr();
        };
        // The whole set is recorded at each call, so leavingTold keeps the history and not just
        // the last state.
        uses.onLeaving = [this] { leavingTold.push_back(actions->leaving()); };
        uses.onClose = [this] { ++closed; };
        actions = std::make_unique<SelectionActions>(screen, std::move(uses));
    }
    CommandsRig rig;
    ChatFolders folders;
    std::vector<ChatSummaryPtr> feed = {chat("a", 2), chat("b"), chat("c", 1)};
    std::vector<ChatSummaryPtr> chosen;
    std::vector<std::set<QString>> leavingTold;
    int closed = 0;
    QWidget screen;
    std::unique_ptr<SelectionActions> actions;
};

TEST_F(SelectionActionsTest, TheBarShowsWhileChatsAreChosenAndItsCloseEndsThem) {
    // isVisible is true only when the window is shown as well, so the bar could not pass the check
    // below without this.
    screen.show();
    actions->show(false);
    EXPECT_FALSE(actions->bar()->isVisible());
    chosen = {feed[0], feed[1]};
    actions->show(true);
    EXPECT_TRUE(actions->bar()->isVisible());
    EXPECT_EQ(actions->bar()->findChild<QLabel*>(q("selection-count"))->text(), q("2"));
    Q_EMIT actions->bar()->closeRequested();
    EXPECT_EQ(closed, 1);
}

TEST_F(SelectionActionsTest, AChosenCommandRunsOnTheChosenChats) {
    actions->run(q("menu-read"));
    EXPECT_TRUE(rig.reads.read.empty()) << "nothing chosen: nothing runs";
    chosen = {feed[2], feed[1], feed[0]};
    Q_EMIT actions->bar()->commandChosen(q("menu-read"));
    QCoreApplication::processEvents();
    // The chosen order is kept, c before a, and b is passed over because it has nothing unread.
    EXPECT_EQ(rig.reads.read, (std::vector<QString>{q("c"), q("a")}));
    actions->run(q("menu-pin"));
    QCoreApplication::processEvents();
    // Pinning skips nobody: the same three chats are still chosen, and b is pinned too.
    EXPECT_EQ(rig.folderOps.pins.size(), 3u);
}

TEST_F(SelectionActionsTest, ASwipeRunsItsCommandOnItsChat) {
    struct Case {
        const char* name;
        RowSwipe swipe;
        const char* id;
        std::size_t reads, pins;
    };
    const Case cases[] = {
        {"read", RowSwipe::read, "a", 1, 0},
        {"pin", RowSwipe::pin, "b", 0, 1},
        {"a chat not in the feed", RowSwipe::read, "gone", 0, 0},
        {"none", RowSwipe::none, "a", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rig keeps its records between cases, so they are emptied to count one swipe at a
        // time.
        rig.reads.read.clear();
        rig.folderOps.pins.clear();
        actions->swiped(q(c.id), c.swipe);
        QCoreApplication::processEvents();
        EXPECT_EQ(rig.reads.read.size(), c.reads);
        EXPECT_EQ(rig.folderOps.pins.size(), c.pins);
    }
}

TEST_F(SelectionActionsTest, AnArchivedRowLeavesAtOnceAndComesBackOnlyWhenTheStepFails) {
    actions->swiped(q("a"), RowSwipe::archive);
    // This is checked before any events are processed, so the row has left without waiting for the
    // command's result.
    ASSERT_EQ(leavingTold.size(), 1u);
    EXPECT_EQ(leavingTold[0], std::set<QString>{q("a")}) << "left before the server answered";
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.folderOps.archives, (std::vector<std::pair<QString, bool>>{{q("a"), true}}));
    // Success does not take the id out of leaving; doing so could show the row again before the
    // feed has dropped it.
    EXPECT_EQ(actions->leaving(), std::set<QString>{q("a")}) << "the feed takes it away";

    rig.folderOps.failing = {q("b")};
    actions->swiped(q("b"), RowSwipe::archive);
    QCoreApplication::processEvents();
    EXPECT_EQ(actions->leaving(), std::set<QString>{q("a")}) << "the failed one came back";
    // The three calls told {a}, then {a, b}, then {a} again when b failed. The success of a added
    // none.
    ASSERT_EQ(leavingTold.size(), 3u);
    EXPECT_EQ(leavingTold[1], (std::set<QString>{q("a"), q("b")}));
    EXPECT_EQ(rig.host.errors, std::vector<ChatError>{ChatError::network});
}

} // namespace tolm::test::selection_actions
