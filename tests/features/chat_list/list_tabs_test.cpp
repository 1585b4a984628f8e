// The chat list's tab strips on their own, over recording Uses: what their
// taps, drags and long presses ask for, and a tab's menu with its words.

#include "features/chat_list/list_tabs.h"

#include "features/chat_list/filter_tabs.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace tolm::test::list_tabs {

using namespace tolm::chatlist;

QString q(const char* s) { return QString::fromUtf8(s); }

// Six of the Uses append a line to log, so a test reads back what was asked for and in which
// order. The other two answer from entries and loud, which a test sets before it pops a menu.
class ListTabsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ListTabs::Uses uses;
        uses.onSelect = [this](const QString& id) { log.push_back(q("select ") + id); };
        uses.onRemove = [this](const QString& id) { log.push_back(q("remove ") + id); };
        // Logging the first id is enough to tell which tab came to the front: {"b", "a"} gives
        // "order b". The list must not be empty, because front() has no value then.
        uses.onReorder = [this](const std::vector<QString>& ids) { log.push_back(q("order ") + ids.front()); };
        uses.menu = [this](const QString&) { return entries; };
        uses.someLoud = [this](const QString&) { return loud; };
        uses.onAction = [this](const QString& tab, const QString& key) { log.push_back(tab + q(" ") + key); };
        uses.onSubSelect = [this](const QString& id) { log.push_back(q("sub ") + id); };
        uses.onSubReorder = [this](const std::vector<QString>& ids) { log.push_back(q("sub-order ") + ids.front()); };
        uses.onSubOrder = [this] { log.push_back(q("sub-edit")); };
        tabs = std::make_unique<ListTabs>(screen, std::move(uses));
    }
    // The words of the menu a tab pops, in order.
    std::vector<QString> menuOf(const QString& id) {
        FolderTab tab;
        tab.id = id;
        tabs->popMenu(tab, QRect(0, 0, 80, 30));
        // The menu is looked up among the screen's descendants, since popMenu's call here yields
        // nothing to hold it by.
        const auto menus = screen.findChildren<QMenu*>();
        if (menus.isEmpty()) return {};
        QMenu* menu = menus.back();
        // The texts are copied out first, because the actions go away with the menu below.
        std::vector<QString> texts;
        for (QAction* a : menu->actions()) texts.push_back(a->text());
        // Choosing the last entry here means menuOf also changes log, so a caller compares the
        // texts first and the log afterwards.
        if (!menu->actions().isEmpty()) menu->actions().back()->trigger();
        // A menu left alive would still be found by the next call, and the check that no entries
        // give no menu would then see the old one.
        delete menu;
        return texts;
    }
    QWidget screen;
    std::unique_ptr<ListTabs> tabs;
    std::vector<QString> log;
    std::vector<QString> entries;
    bool loud = true;
};

TEST_F(ListTabsTest, TheStripsAskForTheirActions) {
    // isVisibleTo is used because the screen is not shown in this test, so isVisible would be
    // false whatever the strip's own state.
    EXPECT_FALSE(tabs->subTabs()->isVisibleTo(&screen)) << "no account folders yet";
    EXPECT_EQ(tabs->subTabs()->objectName(), q("telegram-folder-tabs"));
    Q_EMIT tabs->tabs()->selectRequested(q("work"));
    Q_EMIT tabs->tabs()->removeRequested(q("work"));
    Q_EMIT tabs->tabs()->reorderRequested({q("b"), q("a")});
    Q_EMIT tabs->subTabs()->selectRequested(q("tg-2"));
    Q_EMIT tabs->subTabs()->reorderRequested({q("tg-3")});
    Q_EMIT tabs->subTabs()->menuRequested(FolderTab{}, QRect());
    // Comparing the whole log checks the arguments, the order and that nothing else was asked for.
    EXPECT_EQ(log, (std::vector<QString>{q("select work"), q("remove work"), q("order b"), q("sub tg-2"),
                                         q("sub-order tg-3"), q("sub-edit")}));
}

TEST_F(ListTabsTest, ATabsMenuNamesItsEntriesForTheTab) {
    struct Case {
        const char* name;
        const char* tab;
        std::vector<QString> keys;
        bool loud;
        std::vector<QString> texts;
    };
    // The same key reads differently by tab and state: tab-menu-edit is "Edit folders" on "all"
    // but "Edit folder" on "work", and tab-menu-mute turns from "Mute All" to "Unmute All" when
    // loud is false.
    const std::vector<Case> cases = {
        {"all", "all", {q("tab-menu-reorder"), q("tab-menu-edit")}, true, {q("Reorder"), q("Edit folders")}},
        {"a folder, loud",
         "work",
         {q("tab-menu-edit"), q("tab-menu-mute"), q("tab-menu-read"), q("tab-menu-delete")},
         true,
         {q("Edit folder"), q("Mute All"), q("Mark all as read"), q("Delete")}},
        {"a folder, all muted", "work", {q("tab-menu-mute")}, false, {q("Unmute All")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        entries = c.keys;
        loud = c.loud;
        EXPECT_EQ(menuOf(q(c.tab)), c.texts);
        // The last entry was chosen: it runs on the tab.
        EXPECT_EQ(log, std::vector<QString>{q(c.tab) + q(" ") + c.keys.back()});
    }
    entries.clear();
    EXPECT_TRUE(menuOf(q("work")).empty()) << "no entries: no menu";
}

} // namespace tolm::test::list_tabs
