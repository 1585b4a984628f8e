// The folders screen: the presets offered, the main row's subtitle, which
// switches show, reordering and presets written through the folder set.

#include "features/chat_list/chat_list_page.h"
#include "features/chat_list/folders_screen.h"
#include "features/chat_list/sections_order_screen.h"
#include "features/chat_list/folder_parts.h"

#include "data/providers.h"
#include "data/folder_changes_provider.h"
#include "support/fake_folder_ops.h"
#include "support/idle_loop.h"
#include "support/run_task.h"
#include "widgets/panels.h"
#include "widgets/provider_scope.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test::folders_screen {

using namespace tolm::chatlist;
using Ids = std::vector<QString>;

// Checks the rules for presets, subtitles and moves as plain functions, then the folders screen
// built on a fake folder store. In the screen tests the data is set first, the screen is made, and
// a click or drag starts a write. Running the loop until idle completes the write, and settle then
// removes the widgets that the rebuild replaced. The results are read both from the stored
// document and from which keyed widgets exist.
QString q(const char* s) { return QString::fromUtf8(s); }

// Uses each id as the name too, and keeps the order given.
ChatFolders withIds(std::initializer_list<const char*> ids) {
    ChatFolders set;
    for (const char* id : ids) {
        ChatFolder f;
        f.id = q(id);
        f.name = q(id);
        set.folders.push_back(f);
    }
    return set;
}

TEST(FoldersRules, RecommendedPresets) {
    using P = FolderPreset;
    struct Case {
        const char* name;
        ChatFolders set;
        bool agent;
        NetworksPresent networks;
        std::vector<P> offered;
    };
    // Telegram being present adds both its own preset and vantor. In the last case both networks
    // are present, but the ids personal and telegram are taken, so those two drop out and
    // whatsapp, groups, unread and vantor remain.
    const Case cases[] = {
        {"no bridged chats", {}, false, {}, {P::personal, P::groups, P::unread}},
        {"telegram only", {}, false, {true, false, false}, {P::telegram, P::personal, P::groups, P::unread, P::vantor}},
        {"with the agent", {}, true, {true, false, false},
         {P::telegram, P::personal, P::groups, P::unread, P::vantor, P::agent}},
        {"ids in use, whatever the name", withIds({"personal", "telegram"}), false, {true, true, false},
         {P::whatsapp, P::groups, P::unread, P::vantor}},
    };
    for (const Case& c : cases) EXPECT_EQ(recommendedPresets(c.set, c.agent, c.networks), c.offered) << c.name;
}

TEST(FoldersRules, MainRowSubtitle) {
    struct Case {
        bool tg, wa, ig;
        NetworksPresent networks;
        const char* subtitle;
    };
    // The subtitle is "All Chats" when nothing relevant is switched off. A hidden network that has
    // no chats does not count, except Telegram: with no networks present, the first case has its
    // flag on and gives "All Chats", the last has it off and gives "Tolm chats".
    const Case cases[] = {
        {true, false, false, {false, false, false}, "All Chats"},
        {true, false, false, {true, false, true}, "Tolm chats, Telegram chats"},
        {true, true, true, {true, true, true}, "All Chats"},
        {false, true, false, {true, true, false}, "Tolm chats, WhatsApp chats"},
        {false, true, true, {false, false, false}, "Tolm chats"},
    };
    for (const Case& c : cases) {
        ChatFolders f;
        f.showTelegramOnMain = c.tg;
        f.showWhatsAppOnMain = c.wa;
        f.showInstagramOnMain = c.ig;
        EXPECT_EQ(mainRowSubtitle(AppLocalizationsEn(), f, c.networks), q(c.subtitle)) << c.subtitle;
    }
    // The target is the index after the item is taken out: removing a from a, b, c leaves b, c,
    // and inserting at 2 gives b, c, a.
    EXPECT_EQ(movedIds({q("a"), q("b"), q("c")}, 0, 2), (Ids{q("b"), q("c"), q("a")}));
    EXPECT_EQ(movedIds({q("a"), q("b"), q("c")}, 2, 0), (Ids{q("c"), q("a"), q("b")}));
}

using Rows = test::FakeChatRows;
using Service = test::ChatListService;

// The fakes are declared before the service built from them and the scope that provides it, so
// they outlive both.
class FoldersScreenTest : public ::testing::Test {
protected:
    // Call it after storing folders and feeding chats when a test wants the screen built from
    // them. The folder sources come from the scope's container, so the overridden service is what
    // the screen sees.
    FoldersScreen& make() {
        screen = new FoldersScreen(foldersUsesOf(scope.container()));
        scope.setChild(screen);
        scope.resize(400, 900);
        scope.show();
        return *screen;
    }
    // Null means the widget is absent, which the tests use to check what is not offered.
    template <class W = QWidget>
    W* find(const char* key) const {
        return screen->findChild<W*>(q(key));
    }
    // Rebuilt widgets go at the next turn of the loop.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    Rows rows;
    FakeFolderOps folderOps;
    std::shared_ptr<Service> service = std::make_shared<Service>(rows, folderOps);
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))}};
    FoldersScreen* screen = nullptr;
};

TEST_F(FoldersScreenTest, SwitchesFollowTheNetworksAndWriteTheirFlag) {
    folderOps.store(ChatFolders{});
    ChatSummary ig;
    ig.id = q("ig");
    ig.network = ChatNetwork::instagram;
    // Only an Instagram chat exists, so the Instagram switch shows and the WhatsApp one does not.
    rows.feed->emit({std::make_shared<const ChatSummary>(ig)});
    make();
    EXPECT_NE(find("folders-show-telegram"), nullptr) << "shown without Telegram chats";
    EXPECT_EQ(find("folders-show-whatsapp"), nullptr);
    ASSERT_NE(find("folders-show-instagram"), nullptr);
    ASSERT_NE(find("folders-divide"), nullptr);
    EXPECT_EQ(find("folders-network-order"), nullptr);

    QTest::mouseClick(find("folders-divide"), Qt::LeftButton);
    // The click only starts the write; the count and the document are valid once the loop is idle.
    ASSERT_TRUE(test::runUntilIdle());
    EXPECT_EQ(folderOps.writes, 1);
    settle();
    // Parsed back from the stored document, so the flag is checked as saved, not just as shown.
    EXPECT_TRUE(ChatFolders::fromJson(*folderOps.document).divideMainByNetwork);
    EXPECT_NE(find("folders-network-order"), nullptr) << "the order row shows while dividing";
    EXPECT_EQ(find<FolderRowButton>("folders-main")->subtitle(), q("Tolm chats"));

    // The order row opens the order of networks (a window of its own without a page stack).
    QTest::mouseClick(find("folders-network-order"), Qt::LeftButton);
    MainSectionsOrderScreen* order = nullptr;
    // Found among the top-level widgets rather than under the screen, and deleted below by the
    // test itself.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* o = qobject_cast<MainSectionsOrderScreen*>(w)) order = o;
    ASSERT_NE(order, nullptr);
    delete order;
}

// Builds the screen without make() because one of its sources has to be replaced before
// construction.
TEST_F(FoldersScreenTest, TheAgentFolderIsOfferedOnceTheAgentAnswersForTheAccount) {
    folderOps.store(ChatFolders{});
    auto available = std::make_shared<Feed<bool>>(false);
    FoldersUses uses = foldersUsesOf(scope.container());
    // Replaces only the agent's availability with a feed the test controls; the other sources stay
    // those of the scope.
    uses.agentAvailable = Watched<bool>::of(available);
    screen = new FoldersScreen(std::move(uses));
    scope.setChild(screen);
    scope.resize(400, 900);
    scope.show();
    EXPECT_EQ(find("folders-add-agent"), nullptr);
    // The same screen must react to the change, without being made again.
    available->emit(true);
    settle();
    ASSERT_NE(find("folders-add-agent"), nullptr);
    QTest::mouseClick(find("folders-add-agent"), Qt::LeftButton);
    ASSERT_TRUE(test::runUntilIdle());
    settle();
    EXPECT_EQ(ChatFolders::fromJson(*folderOps.document).folders.back().id, q("agent"));
    // Once the folder exists its id is in use, so the preset is no longer offered.
    EXPECT_EQ(find("folders-add-agent"), nullptr);
}

// One screen goes through all the steps, so the write counts add up: one for the preset, a second
// for the whole drag.
TEST_F(FoldersScreenTest, PresetsReorderingAndTheLimitRows) {
    folderOps.store(withIds({"f1", "f2", "f3"}));
    make();
    QTest::mouseClick(find("folders-add-personal"), Qt::LeftButton);
    ASSERT_TRUE(test::runUntilIdle());
    EXPECT_EQ(folderOps.writes, 1);
    settle();
    EXPECT_EQ(ChatFolders::fromJson(*folderOps.document).folders.back().id, q("personal"));
    EXPECT_EQ(find("folders-add-personal"), nullptr);

    // Dragging the first row by its handle below the third.
    FolderRowsList* list = screen->rows();
    ASSERT_NE(list, nullptr);
    const QPoint handle = list->handleRect(0).center();
    QTest::mousePress(list, Qt::LeftButton, {}, handle);
    // The handle lifts the row at once, so no hold is needed before the move.
    QTest::mouseMove(list, handle + QPoint(0, 130));
    QTest::mouseRelease(list, Qt::LeftButton, {}, handle + QPoint(0, 130));
    ASSERT_TRUE(test::runUntilIdle());
    EXPECT_EQ(folderOps.writes, 2);
    settle();
    Ids order;
    for (const ChatFolder& f : ChatFolders::fromJson(*folderOps.document).folders) order.push_back(f.id);
    // f1 goes from index 0 to index 2, and personal, appended by the preset above, keeps its place
    // at the end.
    EXPECT_EQ(order, (Ids{q("f2"), q("f3"), q("f1"), q("personal")}));

    ChatFolders full;
    for (int i = 0; i < kMaxFolders; ++i) {
        full.folders.push_back(withIds({"x"}).folders[0]);
        // Each copy gets its own id, x0, x1 and so on, so that the set holds kMaxFolders distinct
        // folders.
        full.folders.back().id = q("x") + QString::number(i);
    }
    // Stored directly in the fake, so the screen has to follow a change it did not make itself.
    folderOps.store(full);
    settle();
    EXPECT_EQ(find("folders-create"), nullptr);
    EXPECT_EQ(find("folders-add-groups"), nullptr) << "no presets offered with 10 folders or more";
}

} // namespace tolm::test::folders_screen
