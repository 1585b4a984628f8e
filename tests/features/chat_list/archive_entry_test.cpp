// The archive's entry on the chat list on its own, over recording Uses and
// chat commands with a small fake service: when its row shows, its menu by
// the archive and the hidden setting, reading all archived chats, and the
// toast that tells where the row went.

#include "features/chat_list/archive_entry.h"

#include "features/chat_list/archive_row.h"
#include "support/commands_rig.h"
#include "widgets/snack_bar.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

namespace tolm::test::archive_entry {

using namespace tolm::chatlist;

// Each test builds an archive entry over a plain widget, feeds it chats through setArchive and
// drives it by direct calls or by emitting its row's signals. The two settings are fixture fields
// read through lambdas, so a test can change them after the entry exists. What the entry does
// comes back as stored values, an open count, the ids marked read and the text of the current
// toast.
QString q(const char* s) { return QString::fromUtf8(s); }

// The id doubles as the title, and the unread count defaults to 0, which makes a chat that "read
// all" has nothing to do for.
ChatSummaryPtr archived(const char* id, int unread = 0) {
    ChatSummary s;
    s.id = q(id);
    s.title = q(id);
    s.isDirect = true;
    s.isArchived = true;
    s.unreadCount = unread;
    return std::make_shared<const ChatSummary>(s);
}

// The entry is declared after the widgets it was given references to, so it is destroyed before
// them.
class ArchiveEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        pages = new QWidget(&screen);
        ArchiveEntry::Uses uses;
        uses.commands = &rig.commands;
        uses.hidden = [this] { return hidden; };
        // Records the write and also changes the field that the hidden lambda reads, so the entry
        // sees its own change on the next read.
        uses.storeHidden = [this](bool h) { stored.push_back(h), hidden = h; };
        uses.noFolders = [this] { return noFolders; };
        uses.onOpen = [this] { ++opened; };
        entry = std::make_unique<ArchiveEntry>(screen, *pages, std::move(uses));
        screen.resize(400, 600);
        pages->resize(400, 600);
        screen.show();
    }
    QString snack() { return SnackHost::of(&screen)->current().value_or(QString()); }
    CommandsRig rig;
    bool hidden = false;
    bool noFolders = true;
    std::vector<bool> stored;
    int opened = 0;
    QWidget screen;
    QWidget* pages = nullptr;
    std::unique_ptr<ArchiveEntry> entry;
};

TEST_F(ArchiveEntryTest, TheRowShowsAnArchiveUnlessHiddenOrTheListShowsOtherThings) {
    EXPECT_FALSE(entry->show(true)) << "no archived chats";
    EXPECT_FALSE(entry->row()->isVisible());
    entry->setArchive(TabChats{{}, {archived("x")}});
    EXPECT_TRUE(entry->show(true));
    EXPECT_TRUE(entry->row()->isVisible());
    EXPECT_EQ(entry->row()->archive(), entry->archive());
    EXPECT_FALSE(entry->show(false)) << "a search or a failure";
    hidden = true;
    EXPECT_FALSE(entry->show(true));
    EXPECT_FALSE(entry->row()->isVisible());
}

TEST_F(ArchiveEntryTest, ItsMenuFollowsTheArchiveAndTheSetting) {
    entry->setArchive(TabChats{{}, {archived("x"), archived("y", 3)}});
    EXPECT_EQ(entry->menu(), (std::vector<QString>{q("archive-menu-read"), q("archive-menu-hide")}));
    hidden = true;
    EXPECT_EQ(entry->menu(), (std::vector<QString>{q("archive-menu-read"), q("archive-menu-pin")}));
    entry->setArchive(TabChats{{}, {archived("x")}});
    // Chat x has an unread count of 0, so the read item goes and the pin item is left alone.
    EXPECT_EQ(entry->menu(), std::vector<QString>{q("archive-menu-pin")}) << "nothing unread";

    Q_EMIT entry->row()->menuRequested(QPoint(10, 10));
    QMenu* menu = screen.findChildren<QMenu*>().back();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), q("Pin in the list"));
    menu->actions().front()->trigger();
    // The setting was true when the menu opened, so triggering the pin item stores false, once.
    EXPECT_EQ(stored, std::vector<bool>{false});
}

TEST_F(ArchiveEntryTest, ReadingAllReadsTheUnreadArchivedChats) {
    entry->setArchive(TabChats{{archived("p", 1)}, {archived("x"), archived("y", 3)}});
    entry->run(q("archive-menu-read"));
    QCoreApplication::processEvents();
    // Chats p and y, with 1 and 3 unread, are read in archive order across both lists; x with 0 is
    // skipped.
    EXPECT_EQ(rig.reads.read, (std::vector<QString>{q("p"), q("y")}));
}

TEST_F(ArchiveEntryTest, HidingAndPinningTellWhereTheRowWent) {
    struct Case {
        const char* name;
        bool hide;
        bool noFolders;
        const char* toast;
    };
    const Case cases[] = {
        {"hidden", true, true, "Archive hidden.\nSwipe down to see the archive."},
        {"pinned, no folders", false, true, "Archive pinned.\nSwipe left on the archive to hide it."},
        {"pinned, with folders", false, false, "Archive pinned."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stored.clear();
        noFolders = c.noFolders;
        // Moves the host past the previous case's toast, so the text compared below belongs to
        // this case.
        SnackHost::of(&screen)->next();
        entry->setHidden(c.hide);
        EXPECT_EQ(stored, std::vector<bool>{c.hide});
        EXPECT_EQ(snack(), q(c.toast));
    }
    // A swipe flips the setting; a tap opens the archive.
    hidden = false;
    // Drops the value left by the last table case, so the swipe's own write stands alone.
    stored.clear();
    Q_EMIT entry->row()->swiped();
    EXPECT_EQ(stored, std::vector<bool>{true});
    Q_EMIT entry->row()->tapped();
    EXPECT_EQ(opened, 1);
}

} // namespace tolm::test::archive_entry
