// What the chat list keeps of a room between builds (its portal reading, its
// last event's readings, the list it writes rows into) follows every change
// of the room: a row built again never shows what the room held before.

#include "service_fixture.h"

#include "data/matrix/chat_list.h"

namespace tolm::test {
namespace {

const QString kBot = QStringLiteral("@telegrambot:hs.test");
const QString kMallory = QStringLiteral("@mallory:hs.test");

nlohmann::json bridgeState(const QString& portalId, const QString& sender = kBot) {
    return stateEvent(QStringLiteral("m.bridge"), QStringLiteral("telegram"),
                      {{"protocol", {{"id", "telegram"}}}, {"channel", {{"id", portalId.toStdString()}}}}, sender);
}

nlohmann::json createdBy(const QString& creator) {
    return stateEvent(QStringLiteral("m.room.create"), {}, {{"room_version", "10"}}, creator);
}

nlohmann::json named(const QString& name) {
    return stateEvent(QStringLiteral("m.room.name"), {}, {{"name", name.toStdString()}});
}

class ChatListKeptTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
    }
    ChatSummaryPtr rowOf(const QString& id) {
        for (const auto& row : *parts().chatList.chats())
            if (row->id == id) return row;
        return nullptr;
    }
};

TEST_F(ChatListKeptTest, ARowBuiltAgainReadsThePortalTheRoomHoldsNow) {
    struct Case {
        const char* what;
        nlohmann::json state;  // besides the own member event
        nlohmann::json later;  // state a later sync brings
        ChatNetwork network;
        std::optional<QString> chatId;
    };
    const std::vector<Case> cases = {
        {"the bot's bridge state arrives after the first list", {createdBy(kBot)}, {bridgeState(QStringLiteral("chat:7"))},
         ChatNetwork::telegram, QStringLiteral("-7")},
        {"the portal moves to another chat", {createdBy(kBot), bridgeState(QStringLiteral("chat:7"))}, {bridgeState(QStringLiteral("chat:8"))},
         ChatNetwork::telegram, QStringLiteral("-8")},
        {"someone else writes the bridge state over the bot's", {createdBy(kBot), bridgeState(QStringLiteral("chat:7"))},
         {bridgeState(QStringLiteral("chat:7"), kMallory)}, ChatNetwork::vantor, std::nullopt},
        {"a room someone else made never becomes a portal", {createdBy(kMallory), bridgeState(QStringLiteral("chat:7"))},
         {bridgeState(QStringLiteral("chat:9"))}, ChatNetwork::vantor, std::nullopt},
        {"a change of name keeps the portal", {createdBy(kBot), bridgeState(QStringLiteral("chat:7"))}, {named("Renamed")},
         ChatNetwork::telegram, QStringLiteral("-7")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QStringLiteral("!r%1:hs.test").arg(++n);
        nlohmann::json state = c.state;
        state.push_back(memberEvent(kMe));
        applyRooms(rooms({joinedRoom(id, state, {message(QStringLiteral("$m%1").arg(n), kMallory, QStringLiteral("hi"))})}));
        ASSERT_TRUE(rowOf(id));
        sync(syncAnswer(rooms({joinedRoom(id, c.later)})));
        parts().chatList.noteChanged(std::nullopt);
        const auto row = rowOf(id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->network, c.network);
        EXPECT_EQ(row->telegramChatId, c.chatId);
        EXPECT_EQ(row->lastMessage ? row->lastMessage->text : QString(), QStringLiteral("hi"));
    }
}

TEST_F(ChatListKeptTest, RowsWrittenInPlaceOverSeveralListsAllShowTheirNewestBuild) {
    // The list two back is written over with the rows that changed since:
    // every row must stand as its newest build, whichever rows each step wrote.
    const std::vector<QString> ids = {QStringLiteral("!a:hs.test"), QStringLiteral("!b:hs.test"),
                                      QStringLiteral("!c:hs.test")};
    std::map<QString, QString> names;
    for (const auto& id : ids) {
        names[id] = id.mid(1, 1);
        applyRooms(rooms({joinedRoom(id, {memberEvent(kMe), named(names[id])})}));
    }
    parts().chatList.chats();
    const std::vector<std::vector<int>> steps = {{0}, {1}, {0}, {2}, {1, 2}, {0, 1, 2}, {1}, {1}};
    int round = 0;
    for (const auto& step : steps) {
        ++round;
        for (int k : step) {
            const QString& id = ids[std::size_t(k)];
            names[id] = id.mid(1, 1) + QString::number(round);
            sync(syncAnswer(rooms({joinedRoom(id, {named(names[id])})})));
        }
        const auto list = parts().chatList.chats();
        ASSERT_EQ(list->size(), ids.size());
        for (const auto& row : *list) EXPECT_EQ(row->title, names[row->id]) << "after step " << round;
    }
}

} // namespace
} // namespace tolm::test
