// Connecting network accounts through the chat service, as the account
// screens do, against the loopback fake bridges on the real home server: the
// service's Matrix client gives the bridge its device, the login runs step
// by step, and the new account's chats arrive through real syncs.

#include "data/bridge_integration/bridge_account_live.h"
#include "data/chat_service_core.h"
#include "data/ops/network_login_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/shown_folders.h"
#include "support/fake_bridge.h"
#include "support/homeserver.h"
#include "support/run_task.h"
#include "support/service_rig.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace tolm::test {
namespace {

class NetworkLoginsLive : public BridgeAccountLive {
protected:
    NetworkLoginsLive() : BridgeAccountLive(QStringLiteral("nl")) {}

    NetworkLoginOps& logins() { return rig->service->networkLogins(); }

    // The rows of the list that belong to the account.
    std::vector<ChatSummaryPtr> chatsOf(ChatNetwork network, const QString& loginId) const {
        std::vector<ChatSummaryPtr> out;
        for (const auto& r : last)
            if (r->network == network && r->receiver == loginId) out.push_back(r);
        return out;
    }

};

TEST_F(NetworkLoginsLive, ATelegramAccountConnectedStepByStepBringsItsChats) {
    ASSERT_TRUE(rig->service->offers(ChatGroup::networkLogins));
    TelegramStep step = rig->finish(logins().telegramStart(std::nullopt));
    EXPECT_EQ(step.kind, TelegramStepKind::phone);
    // The bridge has the user's device now, made from the service's own session.
    EXPECT_TRUE(fake->logins(QStringLiteral("telegram"), userId)["double_puppet"].get<bool>());

    for (const char* value : {"+49 151 2345678", "12345", "demo"}) step = rig->finish(logins().telegramSubmit(step, QString::fromUtf8(value)));
    ASSERT_EQ(step.kind, TelegramStepKind::done);
    const QString account = step.userLoginId;

    const json portals = fake->portalsOf(userId);
    ASSERT_EQ(portals.size(), 3u);
    ASSERT_TRUE(rig->until([&] { return chatsOf(ChatNetwork::telegram, account).size() == 3; }))
        << "the new account's chats never arrived";
    std::set<QString> titles;
    for (const auto& chat : chatsOf(ChatNetwork::telegram, account)) titles.insert(chat->title);
    EXPECT_EQ(titles, (std::set<QString>{QStringLiteral("Mikhail Orlov"), QStringLiteral("Book club"),
                                         QStringLiteral("Tech Digest")}));

    // Disconnecting ends the account at the bridge, which keeps its rooms a
    // while; its chats leave the list at once.
    rig->finish(logins().telegramDisconnect(account));
    EXPECT_TRUE(fake->logins(QStringLiteral("telegram"), userId)["logins"].empty());
    EXPECT_EQ(fake->portalsOf(userId).size(), 3u);
    EXPECT_TRUE(rig->until([&] { return chatsOf(ChatNetwork::telegram, account).empty(); }))
        << "the disconnected account's chats stayed";
}

TEST_F(NetworkLoginsLive, WhatsAppAndInstagramAccountsConnectToo) {
    fake->configure({{"whatsapp_holds", 1}});
    WhatsAppStep wa = rig->finish(logins().whatsappStart(std::nullopt));
    wa = rig->finish(logins().whatsappSubmitPhone(wa, QStringLiteral("+447700900555")));
    ASSERT_EQ(wa.kind, WhatsAppStepKind::code);
    EXPECT_FALSE(wa.code.isEmpty());
    std::optional<WhatsAppStep> done = rig->finish(logins().whatsappWaitForCode(wa));
    EXPECT_FALSE(done) << "the first wait holds";
    done = rig->finish(logins().whatsappWaitForCode(wa));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->kind, WhatsAppStepKind::done);

    // The home server hands out one login token a minute: a second bridge
    // without the user's device cannot make one at once.
    try {
        rig->finish(logins().instagramStart(std::nullopt));
        ADD_FAILURE() << "a second login token within the minute";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::rateLimited) << e.toString().toStdString();
    }
    // With the device there already, the start needs none.
    fake->setLogins(QStringLiteral("instagram"), userId, json::array(), true);
    const InstagramStep ig = rig->finish(logins().instagramStart(std::nullopt));
    ASSERT_EQ(ig.kind, InstagramStepKind::cookies);
    InstagramSession session;
    session.userAgent = QStringLiteral("TolmTest/1");
    session.cookies = {{QStringLiteral("sessionid"), QStringLiteral("s")},
                       {QStringLiteral("csrftoken"), QStringLiteral("c")},
                       {QStringLiteral("ds_user_id"), QStringLiteral("31337")}};
    const InstagramStep finished = rig->finish(logins().instagramSubmit(ig, session));
    EXPECT_EQ(finished.userLoginId, QStringLiteral("31337"));

    ASSERT_TRUE(rig->until([&] {
        return chatsOf(ChatNetwork::whatsapp, QStringLiteral("447700900555")).size() == 2 &&
               chatsOf(ChatNetwork::instagram, QStringLiteral("31337")).size() == 2;
    })) << "the new accounts' chats never arrived";
}

// Disconnecting one WhatsApp account and linking another: the first one's
// rooms stay on the server, but neither the list nor the folder tabs keep
// it as an account of its own.
TEST_F(NetworkLoginsLive, AWhatsAppAccountLinkedAfterADisconnectIsTheOnlyOne) {
    fake->configure({{"whatsapp_holds", 0}});
    const auto link = [&](const QString& phone) {
        WhatsAppStep step = rig->finish(logins().whatsappStart(std::nullopt));
        step = rig->finish(logins().whatsappSubmitPhone(step, phone));
        std::optional<WhatsAppStep> done = rig->finish(logins().whatsappWaitForCode(step));
        EXPECT_TRUE(done && done->kind == WhatsAppStepKind::done);
        return done ? done->userLoginId : QString();
    };
    const QString first = link(QStringLiteral("+15550100200"));
    ASSERT_TRUE(rig->until([&] { return chatsOf(ChatNetwork::whatsapp, first).size() == 2; }));
    rig->finish(logins().whatsappDisconnect(first));
    ASSERT_TRUE(rig->until([&] { return chatsOf(ChatNetwork::whatsapp, first).empty(); }))
        << "the disconnected account's chats stayed";

    // The same number linked again brings its chats back, each once.
    ASSERT_EQ(link(QStringLiteral("+15550100200")), first);
    EXPECT_EQ(fake->portalsOf(userId).size(), 2u) << "the bridge made the same chats twice";
    rig->finish(rig->service->telegramGroups().bridgeStatus(ChatNetwork::whatsapp));
    ASSERT_TRUE(rig->until([&] { return chatsOf(ChatNetwork::whatsapp, first).size() == 2; }));
    rig->finish(logins().whatsappDisconnect(first));

    const QString second = link(QStringLiteral("+447700900555"));
    ASSERT_NE(second, first);
    ASSERT_TRUE(rig->until([&] { return chatsOf(ChatNetwork::whatsapp, second).size() == 2; }))
        << "the new account's chats: " << chatsOf(ChatNetwork::whatsapp, second).size() << " of "
        << fake->portalsOf(userId).size() << " portals";
    const BridgeStatus status = rig->finish(rig->service->telegramGroups().bridgeStatus(ChatNetwork::whatsapp));
    ASSERT_EQ(status.logins.size(), 1u);
    EXPECT_TRUE(chatsOf(ChatNetwork::whatsapp, first).empty()) << "the bridge's answer brought them back";

    const ShownFolderInputs inputs = shownFolderInputs(&last, [&](ChatNetwork network) {
        std::vector<NetworkAccount> out;
        if (network == ChatNetwork::whatsapp)
            for (const BridgeLogin& login : status.logins) out.push_back(NetworkAccount{login.id, login.name});
        return out;
    });
    ASSERT_TRUE(inputs.whatsapp);
    ASSERT_EQ(inputs.whatsapp->size(), 1u);
    EXPECT_EQ(inputs.whatsapp->front().id, second);
    for (const ChatFolder& folder : shownFolders(std::nullopt, inputs).folders)
        EXPECT_FALSE(folder.id.startsWith(QStringLiteral("whatsapp:"))) << "a second WhatsApp tab: " << folder.id.toStdString();
}

} // namespace
} // namespace tolm::test
