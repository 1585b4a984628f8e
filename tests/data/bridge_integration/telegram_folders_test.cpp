// An account's Telegram folders through the chat service against the
// loopback fake bridge on the real home server: the folders name the
// account's portal rooms, a pull brings the missing chats of a folder over
// as new portal rooms that arrive through real syncs, and the next folder
// list holds them.

#include "data/bridge_integration/bridge_account_live.h"
#include "data/chat_service_core.h"
#include "data/ops/network_login_ops.h"
#include "data/ops/telegram_folder_ops.h"
#include "support/fake_bridge.h"
#include "support/homeserver.h"
#include "support/run_task.h"
#include "support/service_rig.h"

#include <gtest/gtest.h>

#include <set>

using nlohmann::json;

namespace tolm::test {
namespace {

class TelegramFoldersLive : public BridgeAccountLive {
protected:
    TelegramFoldersLive() : BridgeAccountLive(QStringLiteral("tf")) {}

    TelegramFolderOps& folders() { return rig->service->telegramFolderLists(); }

    // Connects a Telegram account step by step; its login id.
    QString connect() {
        auto& logins = rig->service->networkLogins();
        TelegramStep step = rig->finish(logins.telegramStart(std::nullopt));
        for (const char* value : {"+49 151 7654321", "12345", "demo"})
            step = rig->finish(logins.telegramSubmit(step, QString::fromUtf8(value)));
        EXPECT_EQ(step.kind, TelegramStepKind::done);
        return step.userLoginId;
    }
    std::set<QString> titlesOf(const QString& account) const {
        std::set<QString> out;
        for (const auto& r : last)
            if (r->network == ChatNetwork::telegram && r->receiver == account) out.insert(r->title);
        return out;
    }
    static std::set<std::string> chatsIn(const json& entry) {
        std::set<std::string> out;
        for (const json& id : entry.value("chats", json::array())) out.insert(id.get<std::string>());
        return out;
    }

};

TEST_F(TelegramFoldersLive, AFoldersMissingChatsArePulledInAndTheFolderHoldsThem) {
    ASSERT_TRUE(rig->service->offers(ChatGroup::telegramFolderLists));
    const QString account = connect();
    ASSERT_FALSE(account.isEmpty());
    const json portals = fake->portalsOf(userId);
    ASSERT_EQ(portals.size(), 3u);
    std::string direct;
    std::set<std::string> others;
    for (const json& p : portals) {
        if (p["kind"] == "dm") direct = p["room_id"].get<std::string>();
        else others.insert(p["room_id"].get<std::string>());
    }

    const TelegramFolders before = rig->finish(folders().telegramFolders(account));
    ASSERT_EQ(before.folders.size(), 2u);
    EXPECT_EQ(before.folders[0]["id"], "tg-2");
    EXPECT_EQ(before.folders[0]["title"], "Work");
    EXPECT_EQ(chatsIn(before.folders[0]), others) << "Work holds the account's group and channel";
    EXPECT_EQ(before.folders[1]["title"], "Family");
    EXPECT_EQ(before.folders[1]["include"], json::array({"contacts"}));
    EXPECT_EQ(before.contacts, std::vector<QString>{QString::fromStdString(direct)});
    EXPECT_EQ(before.allAt, 0);
    EXPECT_EQ(before.missing, (std::map<QString, int>{{QStringLiteral("tg-2"), 2}}));

    // A folder that misses nothing starts nothing; Work starts its two, once.
    EXPECT_EQ(rig->finish(folders().telegramPullFolder(QStringLiteral("tg-3"), account)).started, 0);
    EXPECT_EQ(rig->finish(folders().telegramPullFolder(QStringLiteral("tg-2"), account)).started, 2);
    EXPECT_EQ(rig->finish(folders().telegramPullFolder(QStringLiteral("tg-2"), account)).started, 0)
        << "the chats already on their way are not started again";

    ASSERT_EQ(fake->portalsOf(userId).size(), 5u);
    ASSERT_TRUE(rig->until([&] { return titlesOf(account).size() == 5; })) << "the pulled chats never arrived";
    EXPECT_EQ(titlesOf(account), (std::set<QString>{QStringLiteral("Mikhail Orlov"), QStringLiteral("Book club"),
                                                    QStringLiteral("Tech Digest"), QStringLiteral("Design team"),
                                                    QStringLiteral("Release notes")}));

    // The fake files a pulled chat under its folder once its room is made,
    // which may come after the chat reached the list: asked again meanwhile.
    TelegramFolders after = rig->finish(folders().telegramFolders(account));
    for (int tries = 0; tries < 40 && !(after.folders.size() == 2 && after.missing.empty()); ++tries) {
        rig->until([] { return false; }, std::chrono::milliseconds(50), 250);
        after = rig->finish(folders().telegramFolders(account));
    }
    ASSERT_EQ(after.folders.size(), 2u);
    EXPECT_EQ(chatsIn(after.folders[0]).size(), 4u);
    for (const std::string& room : others) EXPECT_TRUE(chatsIn(after.folders[0]).count(room)) << room;
    EXPECT_TRUE(after.missing.empty()) << "nothing is missing once the chats are in";

    // The default login is the account too: the only one the user has.
    EXPECT_EQ(rig->finish(folders().telegramFolders(QString())), after);
}

TEST_F(TelegramFoldersLive, AnAccountTheBridgeDoesNotKnowHasNoFolders) {
    fake->setLogins(QStringLiteral("telegram"), userId, json::array({{{"id", "777"}}}), true);
    const struct {
        const char* what;
        QString account;
        QString folder;
        ChatError kind;
    } cases[] = {
        {"another login id", QStringLiteral("778"), QStringLiteral("tg-2"), ChatError::telegramNoAccount},
        {"a folder the account does not have", QStringLiteral("777"), QStringLiteral("tg-9"), ChatError::unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            rig->finish(folders().telegramPullFolder(c.folder, c.account));
            ADD_FAILURE() << "did not fail";
        } catch (const ChatException& e) {
            EXPECT_EQ(e.error(), c.kind) << e.toString().toStdString();
        }
    }
    try {
        rig->finish(folders().telegramFolders(QStringLiteral("778")));
        ADD_FAILURE() << "did not fail";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::telegramNoAccount);
    }
    // The known login without portal rooms: its folders name no chats, and
    // Work still misses its two.
    const TelegramFolders known = rig->finish(folders().telegramFolders(QStringLiteral("777")));
    ASSERT_EQ(known.folders.size(), 2u);
    EXPECT_TRUE(chatsIn(known.folders[0]).empty());
    EXPECT_TRUE(known.contacts.empty());
    EXPECT_EQ(known.missing, (std::map<QString, int>{{QStringLiteral("tg-2"), 2}}));
}

} // namespace
} // namespace tolm::test
