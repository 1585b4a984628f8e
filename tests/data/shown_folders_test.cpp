// The shown folder set made from the chat-list rows: each bridged network
// the user has chats on gets its tab, first, with its own pins; networks
// with several accounts get account folders named after the logins.

#include "data/shown_folders.h"

#include <gtest/gtest.h>

namespace tolm {
namespace {

using Ids = std::vector<QString>;

// The row is always a direct chat. Without an account the receiver stays unset, and a pin sets
// isPinned and pinOrder together, so even a pin of 0.0 would count as pinned: the test is for
// presence, not for the value.
ChatSummaryPtr row(const char* id, ChatNetwork network, const char* account = nullptr,
                   std::optional<double> pin = std::nullopt) {
    auto s = std::make_shared<ChatSummary>();
    s->id = QString::fromUtf8(id);
    s->isDirect = true;
    s->network = network;
    if (account) s->receiver = QString::fromUtf8(account);
    if (pin) s->isPinned = true, s->pinOrder = pin;
    return s;
}

// Keeps the folders' order, so comparing the result checks the order of the tabs as well as which
// ones are there.
Ids tabIds(const ChatFolders& set) {
    Ids out;
    for (const auto& f : set.folders) out.push_back(f.id);
    return out;
}

TEST(ShownFolders, EachBridgedNetworkWithChatsGetsItsTabFirst) {
    using N = ChatNetwork;
    struct Case {
        const char* name;
        std::vector<ChatSummaryPtr> chats;
        std::optional<ChatFolders> stored;
        Ids tabs;
    };
    // The defaults hold no Telegram folder, while presets records that the tab was already
    // offered. That record is what keeps it away although a Telegram chat is in the list.
    ChatFolders offeredOnce = ChatFolders::defaults();
    offeredOnce.presets.push_back(QStringLiteral("telegram"));  // the user deleted the tab
    // The three-network case lists its rows as Instagram, WhatsApp, Telegram, the reverse of the
    // expected tabs, so the order cannot come from the rows.
    const std::vector<Case> cases = {
        {"own chats only", {row("!a", N::vantor)}, std::nullopt, {"personal", "groups", "unread"}},
        {"all three networks, in network order",
         {row("!i", N::instagram), row("!w", N::whatsapp), row("!t", N::telegram), row("!a", N::vantor)},
         std::nullopt,
         {"telegram", "whatsapp", "instagram", "personal", "groups", "unread"}},
        {"WhatsApp alone", {row("!w", N::whatsapp)}, std::nullopt, {"whatsapp", "personal", "groups", "unread"}},
        {"a deleted network tab is not made again", {row("!t", N::telegram), row("!w", N::whatsapp)}, offeredOnce,
         {"whatsapp", "personal", "groups", "unread"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChatFolders shown = shownFolders(c.stored, shownFolderInputs(&c.chats));
        EXPECT_EQ(tabIds(shown), c.tabs);
    }
}

TEST(ShownFolders, NothingIsAddedWhileTheChatListIsUnknown) {
    // A null list means not loaded yet, which differs from an empty one: the accounts stay an
    // empty optional instead of an empty vector.
    const ShownFolderInputs inputs = shownFolderInputs(nullptr);
    EXPECT_FALSE(inputs.presets.telegram.hasChats);
    EXPECT_FALSE(inputs.telegram.has_value()) << "accounts unknown, not none";
    EXPECT_EQ(tabIds(shownFolders(std::nullopt, inputs)), (Ids{"personal", "groups", "unread"}));
}

TEST(ShownFolders, TheNetworkTabStartsWithTheNetworksOwnPins) {
    // Pins sort by ascending pinOrder: 0.25 puts !t2 before !t1 at 0.5. The unpinned !t3 stays
    // out, and !a at 0.1 would lead the list if pins of other networks got in.
    const std::vector<ChatSummaryPtr> chats = {row("!t1", ChatNetwork::telegram, "42", 0.5),
                                               row("!t2", ChatNetwork::telegram, "42", 0.25),
                                               row("!t3", ChatNetwork::telegram, "42"),
                                               row("!a", ChatNetwork::vantor, nullptr, 0.1)};
    const ShownFolderInputs inputs = shownFolderInputs(&chats);
    EXPECT_EQ(inputs.presets.telegram.pinned, (Ids{"!t2", "!t1"}));
    const ChatFolders shown = shownFolders(std::nullopt, inputs);
    const ChatFolder* telegram = shown.folder(QStringLiteral("telegram"));
    ASSERT_TRUE(telegram);
    EXPECT_EQ(telegram->pinned, (Ids{"!t2", "!t1"}));
}

TEST(ShownFolders, SeveralAccountsGetFoldersNamedAfterTheLogins) {
    const std::vector<ChatSummaryPtr> chats = {row("!t1", ChatNetwork::telegram, "7"),
                                               row("!t2", ChatNetwork::telegram, "9"),
                                               row("!w", ChatNetwork::whatsapp, "555")};
    // The logins name accounts 9 and 3 while the Telegram chats carry 7 and 9. So 9 comes first
    // with its name, 3 is dropped for want of a chat, and 7 follows with an empty name.
    const NetworkLogins logins = [](ChatNetwork network) {
        if (network != ChatNetwork::telegram) return std::vector<NetworkAccount>{};
        return std::vector<NetworkAccount>{{QStringLiteral("9"), QStringLiteral("Work account")},
                                           {QStringLiteral("3"), QStringLiteral("No chats")}};
    };
    const ShownFolderInputs inputs = shownFolderInputs(&chats, logins);
    ASSERT_TRUE(inputs.telegram);
    ASSERT_EQ(inputs.telegram->size(), 2u) << "only accounts that chats carry";
    EXPECT_EQ(inputs.telegram->front(), (NetworkAccount{QStringLiteral("9"), QStringLiteral("Work account")}))
        << "the bridge's order and names first";
    EXPECT_EQ(inputs.telegram->back(), (NetworkAccount{QStringLiteral("7"), QString()}));
    const ChatFolders shown = shownFolders(std::nullopt, inputs);
    // The first account takes over the plain "telegram" folder and only the second gets an id with
    // the account in it. WhatsApp has a single account and keeps a single tab.
    EXPECT_EQ(tabIds(shown), (Ids{"telegram", "telegram:7", "whatsapp", "personal", "groups", "unread"}));
    EXPECT_EQ(shown.folder(QStringLiteral("telegram"))->account, QStringLiteral("9"));
    // Account 7 has no login name to show, so its folder is called after the network and its
    // place, the second.
    EXPECT_EQ(shown.folder(QStringLiteral("telegram:7"))->name, QStringLiteral("Telegram 2"));
}

} // namespace
} // namespace tolm
