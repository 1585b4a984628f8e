// The chat list's header on its own, over recording Uses: the phone bar and
// its search bar, "Done" standing alone while an order is edited, the More
// menu's entries and the desktop row narrowing to its menu button.

#include "features/chat_list/list_header.h"

#include "widgets/search_pill.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tolm::test::list_header_parts {

using namespace tolm::chatlist;

QString q(const char* s) { return QString::fromUtf8(s); }

// The screen's side: what the header asked for, in order.
struct Calls {
    // Both kinds of record keep their order. Button presses, menu choices and the lock go to log,
    // while search text goes to texts, so typing does not disturb a check of the last entry in
    // log.
    std::vector<QString> log;
    std::vector<QString> texts;
    std::vector<QString> menu = {q("menu-new-group"), q("menu-saved"), q("menu-theme")};
    // Read through a callback when the header asks, so a test can change it after the header is
    // built.
    bool savedOpening = false;
};

// The callbacks hold a reference to calls, which must therefore outlive the header. They record
// and do nothing else, so any change in what the header shows comes from a direct call by the
// test.
ListHeader::Uses usesFor(Calls& calls, bool desktop) {
    ListHeader::Uses uses;
    uses.desktop = desktop;
    uses.makeTitle = [](QWidget* parent) -> QWidget* {
        auto* title = new QLabel(q("Title"), parent);
        // The name is what lets a test find this title among the screen's children.
        title->setObjectName(q("title"));
        return title;
    };
    uses.addLock = [&calls](QBoxLayout* row, QWidget* parent) {
        auto* lock = new QWidget(parent);
        lock->setObjectName(q("header-lock"));
        row->addWidget(lock);
        // Logged when the header asks for its lock while being built, so on the phone the log
        // already holds "lock" before any button is pressed.
        calls.log.push_back(q("lock"));
    };
    // Makes a callback that logs one fixed word. The word is kept as a pointer, which holds
    // because string literals live as long as the program.
    const auto note = [&calls](const char* what) { return [&calls, what] { calls.log.push_back(q(what)); }; };
    uses.onMainMenu = note("main-menu");
    uses.onNewChat = note("new-chat");
    uses.onOpenSearch = note("open-search");
    uses.onCloseSearch = note("close-search");
    uses.onDone = note("done");
    uses.onProfile = note("profile");
    uses.onSearchText = [&calls](const QString& text) { calls.texts.push_back(text); };
    uses.moreMenu = [&calls] { return calls.menu; };
    uses.savedOpening = [&calls] { return calls.savedOpening; };
    uses.onAction = [&calls](const QString& key) { calls.log.push_back(key); };
    return uses;
}

// The header's widget sits under screen, and screen is declared before the header, so the header
// object is destroyed while its parent still exists.
class ListHeaderTest : public ::testing::Test {
protected:
    // May be called again within one test. A reference from an earlier call is no longer valid
    // after that, because the old header is replaced.
    ListHeader& make(bool desktop, bool profile = false) {
        auto uses = usesFor(calls, desktop);
        if (profile)
            uses.ownProfile =
                std::make_shared<Feed<UserProfile>>(UserProfile{q("@me:hs"), q("Mira"), std::nullopt, QString()});
        // The old widget is removed from the screen first; otherwise a search by name could find a
        // button of the previous header.
        if (header) delete header->widget();
        header = std::make_unique<ListHeader>(screen, std::move(uses));
        screen.resize(400, 60);
        header->widget()->resize(400, header->widget()->height());
        // The screen has to be shown, since isVisible() is false for any child of a hidden window.
        screen.show();
        return *header;
    }
    template <typename T = QWidget>
    T* child(const char* key) const {
        // Looks through the whole tree under the screen and gives null when no child has both the
        // name and the type. That is how a test checks that a part was not made.
        return screen.findChild<T*>(q(key));
    }
    Calls calls;
    QWidget screen;
    std::unique_ptr<ListHeader> header;
};

TEST_F(ListHeaderTest, ThePhoneBarGivesWayToTheSearchBarAndBack) {
    auto& h = make(false);
    ASSERT_NE(child("title"), nullptr);
    EXPECT_EQ(calls.log, std::vector<QString>{q("lock")});
    EXPECT_TRUE(h.phoneBar()->isVisible());
    EXPECT_FALSE(h.searchBar()->isVisible());
    EXPECT_EQ(h.desktopSearch(), nullptr);
    child<QAbstractButton>("header-search")->click();
    // The click only asks. The bars change places when the screen answers with showSearchBar(),
    // and closing works the same way with hideSearchBar().
    EXPECT_EQ(calls.log.back(), q("open-search"));

    h.showSearchBar();
    EXPECT_FALSE(h.phoneBar()->isVisible());
    EXPECT_TRUE(h.searchBar()->isVisible());
    QTest::keyClicks(h.search()->field(), q("ann"));
    // Text is passed on at each key, whole and without a pause; any waiting is left to the
    // receiver.
    EXPECT_EQ(calls.texts, (std::vector<QString>{q("a"), q("an"), q("ann")}));
    child<QAbstractButton>("chat-search-close")->click();
    EXPECT_EQ(calls.log.back(), q("close-search"));
    h.hideSearchBar();
    EXPECT_TRUE(h.phoneBar()->isVisible());
    EXPECT_FALSE(h.searchBar()->isVisible());
}

TEST_F(ListHeaderTest, TheAvatarComesOnlyWithAProfile) {
    make(false);
    // Without a profile the avatar is not merely hidden but never made.
    EXPECT_EQ(child("header-avatar"), nullptr);
    make(false, true);
    auto* avatar = child<QAbstractButton>("header-avatar");
    ASSERT_NE(avatar, nullptr);
    avatar->click();
    EXPECT_EQ(calls.log.back(), q("profile"));
}

TEST_F(ListHeaderTest, DoneStandsAloneWhileAnOrderIsEdited) {
    auto& h = make(false);
    EXPECT_FALSE(child("tabs-done")->isVisible());
    // Swaps the buttons in both directions: "Done" appears as More and search go, and the later
    // call with false brings those two back. Pressing "Done" only logs, so the header waits to be
    // told.
    h.showOrdering(true);
    EXPECT_TRUE(child("tabs-done")->isVisible());
    EXPECT_FALSE(child("header-more")->isVisible());
    EXPECT_FALSE(child("header-search")->isVisible());
    child<QAbstractButton>("tabs-done")->click();
    EXPECT_EQ(calls.log.back(), q("done"));
    h.showOrdering(false);
    EXPECT_FALSE(child("tabs-done")->isVisible());
    EXPECT_TRUE(child("header-more")->isVisible());
    EXPECT_TRUE(child("header-search")->isVisible());
}

TEST_F(ListHeaderTest, TheMoreMenuNamesItsEntriesAndSavedWaitsWhileOpening) {
    struct Case {
        const char* name;
        bool opening;
    };
    for (const Case& c : {Case{"idle", false}, Case{"opening", true}}) {
        SCOPED_TRACE(c.name);
        auto& h = make(false);
        // Set after the header is built but before the menu opens, so the entry's state must be
        // read at opening time.
        calls.savedOpening = c.opening;
        h.popMoreMenu();
        // Takes the last menu found, as the one just opened. The test can go on because
        // popMoreMenu() returns while the menu is still open.
        QMenu* menu = screen.findChildren<QMenu*>().back();
        std::vector<QString> keys, texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) keys.push_back(a->objectName()), texts.push_back(a->text());
        EXPECT_EQ(keys, calls.menu);
        // The callback supplied keys alone, so these texts come from the header, which has to know
        // a label for each key.
        EXPECT_EQ(texts, (std::vector<QString>{q("New group"), q("Saved Messages"), q("Dark theme")}));
        QAction* saved = menu->findChild<QAction*>(q("menu-saved"));
        ASSERT_NE(saved, nullptr);
        // The entry stays listed in both rounds; while the saved chat is opening it is disabled,
        // not removed.
        EXPECT_EQ(saved->isEnabled(), !c.opening);
        menu->findChild<QAction*>(q("menu-theme"))->trigger();
        EXPECT_EQ(calls.log.back(), q("menu-theme"));
        // Removed by hand, so that the next round does not find this menu again.
        delete menu;
    }
}

TEST_F(ListHeaderTest, TheDesktopRowNarrowsToItsMenuButton) {
    auto& h = make(true);
    ASSERT_NE(h.desktopSearch(), nullptr);
    // The two forms exclude each other: a desktop header has no phone bar, and a phone header has
    // no desktop search field.
    EXPECT_EQ(h.phoneBar(), nullptr);
    child<QAbstractButton>("desktop-menu")->click();
    EXPECT_EQ(calls.log.back(), q("main-menu"));
    child<QAbstractButton>("new-chat")->click();
    EXPECT_EQ(calls.log.back(), q("new-chat"));
    QTest::keyClicks(h.desktopSearch(), q("x"));
    EXPECT_EQ(calls.texts, std::vector<QString>{q("x")});
    // Narrowing hides the search and the new chat button but keeps both, so widening shows the
    // same widgets again.
    h.setNarrow(true);
    EXPECT_FALSE(h.search()->isVisible());
    EXPECT_FALSE(child("new-chat")->isVisible());
    EXPECT_TRUE(child("desktop-menu")->isVisible());
    h.setNarrow(false);
    EXPECT_TRUE(h.search()->isVisible());
    EXPECT_TRUE(child("new-chat")->isVisible());
}

} // namespace tolm::test::list_header_parts
