// What the chat list keeps of a room between builds (its portal reading, its
// last event's readings, the list it writes rows into) follows every change
// of the room: a row built again never shows what the room held before.

#include "service_fixture.h"

#include "data/matrix/chat_list.h"

#include <functional>

namespace tolm::test {
namespace {

// Checks that a row the chat list has already built does not keep stale data once the room
// changes. Each test feeds rooms to the service through sync answers, reads the list once so that
// there is something to keep, then brings a change and reads again. The changes cover the portal a
// room belongs to, the names of people in its last event, and the titles of rows across several
// successive lists. Cases in a loop share one signed-in service, so each uses room ids of its own.
const QString kBot = QStringLiteral("@telegrambot:hs.test");
const QString kMallory = QStringLiteral("@mallory:hs.test");

// The type and the key "telegram" are fixed, so a later event replaces the earlier one whoever
// sent it. The sender argument is what separates the bot's own state from a stranger's.
nlohmann::json bridgeState(const QString& portalId, const QString& sender = kBot) {
    return stateEvent(QStringLiteral("m.bridge"), QStringLiteral("telegram"),
                      {{"protocol", {{"id", "telegram"}}}, {"channel", {{"id", portalId.toStdString()}}}}, sender);
}

// The creator is carried as the sender of the event; the content holds only the room version.
nlohmann::json createdBy(const QString& creator) {
    return stateEvent(QStringLiteral("m.room.create"), {}, {{"room_version", "10"}}, creator);
}

nlohmann::json named(const QString& name) {
    return stateEvent(QStringLiteral("m.room.name"), {}, {{"name", name.toStdString()}});
}

// A sync answer whose account data saves one name.
nlohmann::json contactsData(const QString& userId, const char* firstName) {
    // The rooms object is empty, so a name changes without any room event to point at the affected
    // rows. The contacts hold just this one user, so applying it also drops a name saved by an
    // earlier call.
    return syncAnswer(nlohmann::json::object(),
                      {{"account_data",
                        {{"events",
                          {{{"type", "com.vantor.contacts"},
                            {"content", {{"v", 1}, {"contacts", {{userId.toStdString(), {{"first_name", firstName}}}}}}}}}}}}});
}

// A Telegram "joined" line of the bridge's ghost naming actor.
nlohmann::json joinedLine(const QString& id, const QString& sender, const QString& actor) {
    // The sender is the ghost while the person named is the actor, so the row has to look up a
    // name for someone other than the sender.
    return {{"type", "m.room.message"},
            {"event_id", id.toStdString()},
            {"sender", sender.toStdString()},
            {"origin_server_ts", 2000},
            {"content",
             {{"msgtype", "m.notice"},
              {"body", "joined"},
              {"com.vantor.tg_service", {{"kind", "joined"}, {"actor", actor.toStdString()}}}}}};
}

class ChatListKeptTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
    }
    // Asks the list anew on each call, so the row is the one held now; null if the room has no
    // row.
    ChatSummaryPtr rowOf(const QString& id) {
        for (const auto& row : *parts().chatList.chats())
            if (row->id == id) return row;
        return nullptr;
    }
};

TEST_F(ChatListKeptTest, ARowBuiltAgainReadsThePortalTheRoomHoldsNow) {
    struct Case {
        const char* what;
        // Must be a JSON array, since the test appends the own member event to it.
        nlohmann::json state;  // besides the own member event
        nlohmann::json later;  // state a later sync brings
        ChatNetwork network;
        // Empty when the room is not a portal. Otherwise the portal id with its prefix turned into
        // a minus: "chat:7" gives "-7".
        std::optional<QString> chatId;
    };
    // One-element lists are spelled json::array because a single JSON value in braces may be taken
    // as a copy of that value instead of an array around it.
    const std::vector<Case> cases = {
        {"the bot's bridge state arrives after the first list", nlohmann::json::array({createdBy(kBot)}), nlohmann::json::array({bridgeState(QStringLiteral("chat:7"))}),
         ChatNetwork::telegram, QStringLiteral("-7")},
        {"the portal moves to another chat", {createdBy(kBot), bridgeState(QStringLiteral("chat:7"))}, nlohmann::json::array({bridgeState(QStringLiteral("chat:8"))}),
         ChatNetwork::telegram, QStringLiteral("-8")},
        {"someone else writes the bridge state over the bot's", {createdBy(kBot), bridgeState(QStringLiteral("chat:7"))},
         nlohmann::json::array({bridgeState(QStringLiteral("chat:7"), kMallory)}), ChatNetwork::vantor, std::nullopt},
        {"a room someone else made never becomes a portal", {createdBy(kMallory), bridgeState(QStringLiteral("chat:7"))},
         nlohmann::json::array({bridgeState(QStringLiteral("chat:9"))}), ChatNetwork::vantor, std::nullopt},
        {"a change of name keeps the portal", {createdBy(kBot), bridgeState(QStringLiteral("chat:7"))}, nlohmann::json::array({named("Renamed")}),
         ChatNetwork::telegram, QStringLiteral("-7")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QStringLiteral("!r%1:hs.test").arg(++n);
        nlohmann::json state = c.state;
        state.push_back(memberEvent(kMe));
        applyRooms(rooms({joinedRoom(id, state, nlohmann::json::array({message(QStringLiteral("$m%1").arg(n), kMallory, QStringLiteral("hi"))}))}));
        // This read builds the row from the first state. Without it the check below would see a
        // first build, and nothing kept could show.
        ASSERT_TRUE(rowOf(id));
        // Brings state only and no new message, so the last message must still be "hi" afterwards.
        sync(syncAnswer(rooms({joinedRoom(id, c.later)})));
        // No room id means every row is built again, not just those the sync touched.
        parts().chatList.noteChanged(std::nullopt);
        const auto row = rowOf(id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->network, c.network);
        EXPECT_EQ(row->telegramChatId, c.chatId);
        // A missing message is compared as empty text, so it fails the check instead of
        // dereferencing null.
        EXPECT_EQ(row->lastMessage ? row->lastMessage->text : QString(), QStringLiteral("hi"));
    }
}

TEST_F(ChatListKeptTest, ARowBuiltAgainNamesPeopleAsTheyAreNamedNow) {
    // In each case a portal whose last event is a service line naming Carol,
    // and a group whose last message is Carol's.
    const QString ghost = QStringLiteral("@telegram_5:hs.test");
    const QString carol = QStringLiteral("@carol:hs.test");
    struct Case {
        const char* what;
        std::function<nlohmann::json(const QString& portal, const QString& group)> later;  // the last events stay
        // every row built again, or only the rows the change names
        bool everyRow;
        // The name both rows must show after the change.
        QString name;
    };
    // The new member event goes to both rooms, as a display name belongs to a membership in one
    // room.
    const auto renamedIn = [&](const QString& portal, const QString& group) {
        const auto renamed = memberEvent(carol, QStringLiteral("join"), {{"displayname", "Caroline"}});
        return syncAnswer(rooms({joinedRoom(portal, nlohmann::json::array({renamed})), joinedRoom(group, nlohmann::json::array({renamed}))}));
    };
    const std::vector<Case> cases = {
        {"Carol takes a new name in the rooms", renamedIn, false, QStringLiteral("Caroline")},
        {"the same, with every row built again", renamedIn, true, QStringLiteral("Caroline")},
        {"the user saves a name for Carol", [&](const QString&, const QString&) { return contactsData(carol, "Cara"); },
         true, QStringLiteral("Cara")},
        {"a saved name reaches rows built again before it",
         [&](const QString&, const QString&) { return contactsData(carol, "Carrie"); }, false, QStringLiteral("Carrie")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Raises n before the group id and the event ids below use it, so all ids of a case share
        // one number.
        const QString portal = QStringLiteral("!p%1:hs.test").arg(++n);
        const QString group = QStringLiteral("!g%1:hs.test").arg(n);
        // Each case starts with no saved name for Carol.
        sync(contactsData(QStringLiteral("@nobody:hs.test"), "Nobody"));
        const auto carolJoined = memberEvent(carol, QStringLiteral("join"), {{"displayname", "Carol"}});
        // The portal has the bot as creator and as writer of the bridge state; the group has
        // neither, so the two rows take their names by different ways: one from the actor of a
        // service line, one from the sender of a message.
        applyRooms(rooms({joinedRoom(portal,
                                     {createdBy(kBot), bridgeState(QStringLiteral("chat:%1").arg(n)), memberEvent(kMe),
                                      carolJoined},
                                     nlohmann::json::array({joinedLine(QStringLiteral("$j%1").arg(n), ghost, carol)})),
                          joinedRoom(group, {memberEvent(kMe), carolJoined, named(QStringLiteral("Group"))},
                                     nlohmann::json::array({message(QStringLiteral("$m%1").arg(n), carol, QStringLiteral("hi"))}))}));
        // A failed ASSERT leaves only this lambda, so the rest of the case still runs.
        const auto expectNamed = [&](const QString& name) {
            const auto line = rowOf(portal);
            ASSERT_TRUE(line && line->lastMessage && line->lastMessage->service && line->lastMessage->service->actor);
            EXPECT_EQ(line->lastMessage->service->actor->name, name);
            const auto said = rowOf(group);
            ASSERT_TRUE(said && said->lastMessage);
            EXPECT_EQ(said->lastMessage->senderName, name);
        };
        expectNamed(QStringLiteral("Carol"));
        // Built again with nothing changed: the rows name her as before.
        parts().chatList.noteChanged(std::nullopt);
        expectNamed(QStringLiteral("Carol"));

        sync(c.later(portal, group));
        // Without this call the sync alone must have refreshed both rows.
        if (c.everyRow) parts().chatList.noteChanged(std::nullopt);
        expectNamed(c.name);
    }
}

TEST_F(ChatListKeptTest, RowsWrittenInPlaceOverSeveralListsAllShowTheirNewestBuild) {
    // The list two back is written over with the rows that changed since:
    // every row must stand as its newest build, whichever rows each step wrote.
    const std::vector<QString> ids = {QStringLiteral("!a:hs.test"), QStringLiteral("!b:hs.test"),
                                      QStringLiteral("!c:hs.test")};
    // The newest title given to each room, which is what its row must show.
    std::map<QString, QString> names;
    for (const auto& id : ids) {
        names[id] = id.mid(1, 1);
        applyRooms(rooms({joinedRoom(id, {memberEvent(kMe), named(names[id])})}));
    }
    // Builds the first list before any step, so step 1 already changes an existing one.
    parts().chatList.chats();
    // Each step lists indexes into ids. After steps 1 to 3 the titles are a3, b2, c. Step 3
    // changes only row 0, yet the list from step 1 still has "b", so writing over that one must
    // also bring b2. The last titles are a6, b8, c6.
    const std::vector<std::vector<int>> steps = {{0}, {1}, {0}, {2}, {1, 2}, {0, 1, 2}, {1}, {1}};
    int round = 0;
    for (const auto& step : steps) {
        ++round;
        for (int k : step) {
            const QString& id = ids[std::size_t(k)];
            names[id] = id.mid(1, 1) + QString::number(round);
            // Each room gets its own sync, so step {0, 1, 2} is three changes before one read.
            sync(syncAnswer(rooms({joinedRoom(id, nlohmann::json::array({named(names[id])}))})));
        }
        const auto list = parts().chatList.chats();
        ASSERT_EQ(list->size(), ids.size());
        // Titles are looked up by room id, so the order of the rows does not matter here.
        for (const auto& row : *list) EXPECT_EQ(row->title, names[row->id]) << "after step " << round;
    }
}

} // namespace
} // namespace tolm::test
