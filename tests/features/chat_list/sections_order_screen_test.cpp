// "Order of networks": the sections as the main list shows them, a move
// stored at once, a failed write bringing the stored order back.

#include "features/chat_list/sections_order_screen.h"

#include "support/not_built.h"
#include "data/folder_changes_provider.h"
#include "data/providers.h"
#include "support/fake_folder_ops.h"
#include "widgets/provider_scope.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tolm::test::sections_order {

using namespace tolm::chatlist;

QString q(const char* s) { return QString::fromUtf8(s); }

// A section needs a chat of its network, so the test makes one chat for each of the three
// networks.
ChatSummaryPtr chat(const char* id, ChatNetwork network) {
    ChatSummary s;
    s.id = q(id);
    s.title = q(id);
    s.network = network;
    s.lastActivity = QDateTime(QDate(2026, 1, 1), QTime(11, 0));
    return std::make_shared<const ChatSummary>(s);
}

using Rows = test::FakeChatRows;
using Service = test::ChatListService;

TEST(SectionsOrderScreen, AMoveIsStoredAtOnceAndAFailureBringsTheStoredOrderBack) {
    Rows rows;
    FakeFolderOps folders;
    ChatFolders set;
    set.divideMainByNetwork = true;
    set.showTelegramOnMain = set.showWhatsAppOnMain = true;
    // The set and the chats are in place before the screen is built, so its first order already
    // comes from them.
    folders.store(set);
    rows.feed->emit({chat("v", ChatNetwork::vantor), chat("t", ChatNetwork::telegram), chat("w", ChatNetwork::whatsapp)});
    auto service = std::make_shared<Service>(rows, folders);
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))}};
    auto* screen = new MainSectionsOrderScreen(
        {groupRef<ChatListOps>(service, &ChatService::chatList), scope.container().read(folderChangesProvider)});
    scope.setChild(screen);
    scope.show();
    // No order has been stored yet, so this is the default one.
    const std::vector<QString> built = {q("vantor"), q("telegram"), q("whatsapp")};
    EXPECT_EQ(screen->shownIds(), built);

    // The section at index 2 is taken out and put in at 0: vantor, telegram, whatsapp becomes
    // whatsapp, vantor, telegram.
    screen->moveSection(2, 0);
    QCoreApplication::processEvents();
    const std::vector<QString> moved = {q("whatsapp"), q("vantor"), q("telegram")};
    EXPECT_EQ(screen->shownIds(), moved);
    ASSERT_TRUE(folders.document.has_value());
    // The whole order is written, not just the section that moved.
    EXPECT_EQ((*folders.document)["main_sections_order"], nlohmann::json::array({"whatsapp", "vantor", "telegram"}));

    folders.failWrites = ChatError::network;
    // Had this move stuck, the order would be vantor, telegram, whatsapp. That differs from moved,
    // so the check below can tell a restored order from a kept one.
    screen->moveSection(0, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->shownIds(), moved);
}

} // namespace tolm::test::sections_order
