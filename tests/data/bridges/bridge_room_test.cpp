/*
 * Checks how a Matrix room is recognised as a bridge's portal and what is then read from it. The
 * tests build rooms as in-memory state, pass them with a BridgeTable to bridgeRoomOf, and hand the
 * resulting BridgeRoom, or its absence, to the functions for service members and broadcast
 * channels. The table for one server supplies the bot and ghost ids that everything else is
 * compared with. Parsing of portal ids is tested on BridgeRoom values filled in by hand, without
 * any room state.
 */
#include "data/bridges/bridge_room.h"

#include <gtest/gtest.h>

#include <map>

using namespace tolm;
using json = nlohmann::json;

namespace {

const QString kServer = QStringLiteral("chat.example.org");

// A room given as plain state.
class MapRoom final : public RoomStateView {
public:
    // Setting the same type and key again replaces the earlier event, sender included. The
    // broadcast test relies on this to swap the create event of a finished portal.
    MapRoom& set(const QString& type, const QString& key, const QString& sender, json content) {
        state_[{type, key}] = {sender, std::move(content)};
        return *this;
    }
    std::optional<RoomStateEvent> stateEvent(const QString& type,
                                             const QString& stateKey) const override {
        auto it = state_.find({type, stateKey});
        if (it == state_.end()) return std::nullopt;
        // The event points at the content inside the map, so it is valid while this room lives and
        // that entry stays.
        return RoomStateEvent{it->second.first, &it->second.second};
    }

private:
    std::map<std::pair<QString, QString>, std::pair<QString, json>> state_;
};

// Channel goes in as given, so a caller can pass an id or receiver of the wrong type. Without a
// room type the key is left out altogether rather than set to null.
json bridgeContent(const char* protocol, json channel, const char* roomType = nullptr) {
    json c = {{"bridgebot", "ignored"}, {"protocol", {{"id", protocol}}}, {"channel", channel}};
    if (roomType) c["com.beeper.room_type"] = roomType;
    return c;
}

// A portal of the bridge as its bot makes it.
MapRoom portal(const Bridge& bridge, json content) {
    // Both events carry the bot as sender, which is what makes the room pass as a portal. Tests
    // that need a room to fail override one of them afterwards.
    MapRoom room;
    room.set(QStringLiteral("m.room.create"), {}, bridge.botUserId, json{{"room_version", "10"}});
    room.set(QStringLiteral("m.bridge"), bridge.stateKey, bridge.botUserId, std::move(content));
    return room;
}

class BridgeRoomTest : public ::testing::Test {
protected:
    // The table must be declared before the bridges, because members are initialised in order and
    // each bridge is copied out of it. The dereference relies on the table having a row for that
    // network.
    BridgeTable table{kServer};
    Bridge telegram = *table.of(ChatNetwork::telegram);
    Bridge whatsapp = *table.of(ChatNetwork::whatsapp);
    Bridge instagram = *table.of(ChatNetwork::instagram);
};

TEST_F(BridgeRoomTest, TableHasThreeRowsInOrder) {
    ASSERT_EQ(table.rows().size(), 3u);
    EXPECT_EQ(table.rows()[0].network, ChatNetwork::telegram);
    EXPECT_EQ(table.rows()[1].network, ChatNetwork::whatsapp);
    EXPECT_EQ(table.rows()[2].network, ChatNetwork::instagram);
    EXPECT_EQ(table.rows()[0].label, QStringLiteral("Telegram"));
    EXPECT_EQ(table.rows()[1].label, QStringLiteral("WhatsApp"));
    EXPECT_EQ(table.rows()[2].label, QStringLiteral("Instagram"));
    EXPECT_EQ(telegram.ghostPrefix, QStringLiteral("@telegram=_"));
    // A network without a row gives an empty result, so callers must test it before they
    // dereference.
    EXPECT_FALSE(table.of(ChatNetwork::vantor));
    for (const Bridge& b : table.rows()) {
        // For each row the bot id ends in the table's server, leads back to the same row, and is
        // not taken for one of the bridge's own ghosts.
        EXPECT_TRUE(b.botUserId.endsWith(QLatin1Char(':') + kServer));
        EXPECT_EQ(table.ofBot(b.botUserId), b);
        EXPECT_FALSE(b.isGhost(b.botUserId));
    }
}

// Case, a trailing space, a missing last letter and a foreign server each break the match. A
// looser comparison would let another account pass as the bot.
TEST_F(BridgeRoomTest, BotMatchIsExact) {
    EXPECT_FALSE(table.ofBot(telegram.botUserId.toUpper()));
    EXPECT_FALSE(table.ofBot(telegram.botUserId + QLatin1Char(' ')));
    EXPECT_FALSE(table.ofBot(telegram.botUserId.chopped(1)));
    EXPECT_FALSE(table.ofBot(QStringLiteral("@telegrambot:other.org")));
}

TEST_F(BridgeRoomTest, GhostShapes) {
    struct Row {
        const char* id;
        std::optional<ChatNetwork> bridge;
    };
    // The part after the prefix must be 1 to 20 digits, and the rest must be exactly the table's
    // server. Telegram also takes channel- before the digits and WhatsApp takes lid-, but
    // Instagram refuses channel-. So 12345678901234567890 with 20 digits is a ghost, one digit
    // more is not, and lid- with no digits is not either.
    const Row rows[] = {
        {"@telegram=_12345:chat.example.org", ChatNetwork::telegram},
        {"@telegram=_channel-100200:chat.example.org", ChatNetwork::telegram},
        {"@telegram=_12345678901234567890:chat.example.org", ChatNetwork::telegram},
        {"@telegram=_123456789012345678901:chat.example.org", std::nullopt},  // 21 digits
        {"@telegram=_:chat.example.org", std::nullopt},
        {"@telegram=_12a:chat.example.org", std::nullopt},
        {"@telegram=_12:other.org", std::nullopt},             // a foreign server
        {"@telegram=_12:chat.example.org.evil", std::nullopt},
        {"@telegram=_12:evil:chat.example.org", std::nullopt},
        {"@telegram_12:chat.example.org", std::nullopt},
        {"@whatsapp=_4915112345678:chat.example.org", ChatNetwork::whatsapp},
        {"@whatsapp=_lid-998877:chat.example.org", ChatNetwork::whatsapp},
        {"@whatsapp=_lid-:chat.example.org", std::nullopt},
        {"@instagram=_17841400000000000:chat.example.org", ChatNetwork::instagram},
        {"@instagram=_channel-1:chat.example.org", std::nullopt},
        {"@alice:chat.example.org", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        const QString id = QString::fromLatin1(row.id);
        const auto found = table.ofGhost(id);
        // Reduces the found bridge to its network, so that a miss and a hit can be compared with
        // the row in one step.
        EXPECT_EQ(found ? std::optional(found->network) : std::nullopt, row.bridge) << row.id;
    }
    // The way back: from the bare id 42 to the full ghost id, with prefix and server added.
    EXPECT_EQ(telegram.ghostOf(QStringLiteral("42")), QStringLiteral("@telegram=_42:chat.example.org"));
}

TEST_F(BridgeRoomTest, UnboundTableKnowsNoBotAndNoGhost) {
    // The rows exist even without a server, so a bridge can still be taken from the table. Its ids
    // must match nothing, though, not even the bot id that the table itself made.
    const BridgeTable unbound{QString()};
    const Bridge t = *unbound.of(ChatNetwork::telegram);
    EXPECT_FALSE(unbound.ofBot(t.botUserId));
    // This id ends in a bare colon, just what joining prefix, number and a missing server would
    // give.
    EXPECT_FALSE(unbound.ofGhost(QStringLiteral("@telegram=_1:")));
    MapRoom room = portal(t, bridgeContent("telegram", {{"id", "chat:1"}}));
    EXPECT_FALSE(bridgeRoomOf(room, unbound));
}

TEST_F(BridgeRoomTest, ABoundTableAnswersTheLookUps) {
    const BridgeTable bound{kServer};
    EXPECT_EQ(bound.of(ChatNetwork::whatsapp), whatsapp);
    EXPECT_FALSE(bound.of(ChatNetwork::vantor));
    EXPECT_EQ(bound.ofBot(instagram.botUserId), instagram);
    EXPECT_TRUE(bound.ofGhost(QStringLiteral("@telegram=_5:chat.example.org")));
    EXPECT_FALSE(bound.ofGhost(QStringLiteral("@bob:chat.example.org")));
    MapRoom room = portal(telegram, bridgeContent("telegram", {{"id", "chat:1"}}));
    EXPECT_TRUE(bridgeRoomOf(room, bound));
    // The same room is no portal for a table of another server, since the server is part of the
    // bot id.
    EXPECT_FALSE(bridgeRoomOf(room, BridgeTable{QStringLiteral("elsewhere.example.org")}));
}

// Safety: only a room that the bridge's bot made, with m.bridge state the
// bot wrote for the bridge's protocol, is a portal.
TEST_F(BridgeRoomTest, PortalOnlyWhenCreatorAndSenderAreTheBot) {
    const QString bot = telegram.botUserId;
    const QString mallory = QStringLiteral("@mallory:chat.example.org");
    const QString otherBot = whatsapp.botUserId;
    const json good = bridgeContent("telegram", {{"id", "chat:77"}, {"fi.mau.receiver", "555"}});
    struct Row {
        const char* what;
        QString creator;
        QString sender;
        QString stateKey;
        json content;
        bool portal;
    };
    // Starting from the good row, the creator, the sender, the state key or the content is
    // changed. One wrong creator or sender is enough to refuse the room, and a bot of another
    // bridge counts as wrong here. Content of an unexpected shape must give a plain no rather than
    // an exception, as with a protocol that is text or a content that is an array.
    const Row rows[] = {
        {"bot made it and wrote it", bot, bot, telegram.stateKey, good, true},
        {"someone else wrote the state", bot, mallory, telegram.stateKey, good, false},
        {"someone else made the room", mallory, bot, telegram.stateKey, good, false},
        {"someone else did both", mallory, mallory, telegram.stateKey, good, false},
        {"another bridge's bot wrote it", bot, otherBot, telegram.stateKey, good, false},
        {"another bridge's bot made it", otherBot, bot, telegram.stateKey, good, false},
        {"wrong protocol", bot, bot, telegram.stateKey, bridgeContent("whatsapp", {{"id", "1"}}),
         false},
        {"no protocol", bot, bot, telegram.stateKey, json{{"channel", {{"id", "chat:1"}}}}, false},
        {"protocol not an object", bot, bot, telegram.stateKey,
         json{{"protocol", "telegram"}, {"channel", {{"id", "chat:1"}}}}, false},
        {"protocol id not text", bot, bot, telegram.stateKey, json{{"protocol", {{"id", 1}}}},
         false},
        {"content not an object", bot, bot, telegram.stateKey, json::array(), false},
        {"state under another key", bot, bot, QStringLiteral("other"), good, false},
    };
    for (const auto& row : rows) {
        MapRoom room;
        // The create content is empty, so the creator can be known only from the sender of the
        // event.
        room.set(QStringLiteral("m.room.create"), {}, row.creator, json::object());
        room.set(QStringLiteral("m.bridge"), row.stateKey, row.sender, row.content);
        EXPECT_EQ(bridgeRoomOf(room, table).has_value(), row.portal) << row.what;
    }

    MapRoom noCreate;
    noCreate.set(QStringLiteral("m.bridge"), telegram.stateKey, bot, good);
    // Without a create event nobody is known to have made the room, so good bridge state alone
    // does not suffice.
    EXPECT_FALSE(bridgeRoomOf(noCreate, table));

    // The direct check says the same.
    EXPECT_FALSE(trustedBridgeRoom(telegram, good, mallory, bot));
    // Together with the line above, this shows that each of the two ids is checked by itself.
    EXPECT_FALSE(trustedBridgeRoom(telegram, good, bot, mallory));
    EXPECT_TRUE(trustedBridgeRoom(telegram, good, bot, bot));
}

TEST_F(BridgeRoomTest, ReadsPortalIdReceiverAndDirectFlag) {
    struct Row {
        const char* what;
        json content;
        QString portalId;
        std::optional<QString> receiver;
        bool direct;
    };
    // Past the protocol, missing or mistyped fields do not refuse the room, they just fall back. A
    // bad id gives an empty portal id, a receiver that is empty or a number counts as none, and
    // only the room type dm sets the direct flag.
    const Row rows[] = {
        {"full", bridgeContent("telegram", {{"id", "user:42"}, {"fi.mau.receiver", "555"}}, "dm"),
         QStringLiteral("user:42"), QStringLiteral("555"), true},
        {"no channel", json{{"protocol", {{"id", "telegram"}}}}, QString(), std::nullopt, false},
        {"empty receiver", bridgeContent("telegram", {{"id", "chat:1"}, {"fi.mau.receiver", ""}}),
         QStringLiteral("chat:1"), std::nullopt, false},
        {"receiver not text", bridgeContent("telegram", {{"id", "chat:1"}, {"fi.mau.receiver", 5}}),
         QStringLiteral("chat:1"), std::nullopt, false},
        {"group room type", bridgeContent("telegram", {{"id", "chat:1"}}, "group"),
         QStringLiteral("chat:1"), std::nullopt, false},
        {"id not text", bridgeContent("telegram", {{"id", 12}}), QString(), std::nullopt, false},
    };
    for (const auto& row : rows) {
        // Passes the bot for both ids, so that the content is all that differs between rows.
        const auto r = trustedBridgeRoom(telegram, row.content, telegram.botUserId,
                                         telegram.botUserId);
        ASSERT_TRUE(r) << row.what;
        EXPECT_EQ(r->network, ChatNetwork::telegram) << row.what;
        EXPECT_EQ(r->portalId, row.portalId) << row.what;
        EXPECT_EQ(r->receiver, row.receiver) << row.what;
        EXPECT_EQ(r->direct, row.direct) << row.what;
    }
}

// Fills in a BridgeRoom directly and skips the check of creator and sender, so a test can try any
// portal id. The direct flag is not set here.
BridgeRoom roomOf(const Bridge& bridge, const char* portalId,
                  std::optional<QString> receiver = std::nullopt) {
    BridgeRoom r;
    r.bridge = bridge;
    r.network = bridge.network;
    // Decoded as UTF-8 because one row of the forum test holds bytes outside ASCII, which must not
    // pass as a number.
    r.portalId = QString::fromUtf8(portalId);
    r.receiver = std::move(receiver);
    return r;
}

// A forum key is the channel number and the topic number, and the topic is 0 when the portal id
// names none. Thus channel:1234 gives 1234 and 0, while channel:1234:5 gives 1234 and 5.
TEST_F(BridgeRoomTest, ForumKeysAndTelegramChatIds) {
    using Key = std::optional<std::pair<qint64, qint64>>;
    struct Row {
        const char* portalId;
        Key key;
        std::optional<QString> chatId;
    };
    // The topic may be negative, the channel may not. Chat ids are built as text: -100 before the
    // digits of a channel, a minus before those of a chat, with the topic dropped. That is why
    // 99999999999999999999 still has a chat id although it overflows qint64 and so has no key. A
    // malformed tail such as 1234: or 1:2x spoils both results.
    const Row rows[] = {
        {"channel:1234", Key{{1234, 0}}, QStringLiteral("-1001234")},
        {"channel:1234:5", Key{{1234, 5}}, QStringLiteral("-1001234")},
        {"channel:1234:-1", Key{{1234, -1}}, QStringLiteral("-1001234")},
        {"channel:1234:", std::nullopt, std::nullopt},
        {"channel:", std::nullopt, std::nullopt},
        {"channel:12a", std::nullopt, std::nullopt},
        {"channel:-5", std::nullopt, std::nullopt},
        {"channel:99999999999999999999", std::nullopt, QStringLiteral("-10099999999999999999999")},
        {"chat:777", std::nullopt, QStringLiteral("-777")},
        {"chat:123456789012345678901", std::nullopt, std::nullopt},
        {"chat:1:2", std::nullopt, std::nullopt},
        {"channel:1:-", std::nullopt, std::nullopt},
        {"channel:1:2x", std::nullopt, std::nullopt},
        {"channel:1::2", std::nullopt, std::nullopt},
        {"channel:\xd9\xa3", std::nullopt, std::nullopt},
        {"user:42", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        const BridgeRoom r = roomOf(telegram, row.portalId);
        EXPECT_EQ(r.forumKey(), row.key) << row.portalId;
        // The topic is the second half of the key. A channel without a topic therefore gives 0,
        // which differs from no value at all.
        EXPECT_EQ(r.topicId(), row.key ? std::optional(row.key->second) : std::nullopt)
            << row.portalId;
        EXPECT_EQ(r.telegramChatId(), row.chatId) << row.portalId;
        // The free function sees only the text of the portal id and must agree with the method for
        // a Telegram room.
        EXPECT_EQ(telegramChatIdOf(QString::fromUtf8(row.portalId)), row.chatId) << row.portalId;
    }
    // Other networks have no forums and no Telegram chat ids.
    EXPECT_FALSE(roomOf(whatsapp, "channel:1234").forumKey());
    // The text would parse, but the network of the room rules it out.
    EXPECT_FALSE(roomOf(whatsapp, "chat:1").telegramChatId());
}

TEST_F(BridgeRoomTest, SavedMessagesOwnGhostAndDirectPartner) {
    // Saved messages are the chat with oneself: the user in the portal id equals the receiver,
    // here 555 in both.
    const auto saved = roomOf(telegram, "user:555", QStringLiteral("555"));
    EXPECT_TRUE(saved.isSaved());
    EXPECT_FALSE(roomOf(telegram, "user:556", QStringLiteral("555")).isSaved());
    // With an empty receiver, a bare comparison of user: plus receiver would match, so this case
    // must be refused explicitly.
    EXPECT_FALSE(roomOf(telegram, "user:", QString()).isSaved());
    EXPECT_FALSE(roomOf(telegram, "user:555").isSaved());
    EXPECT_FALSE(roomOf(whatsapp, "user:555", QStringLiteral("555")).isSaved());

    // The own ghost is made from the receiver, not from the portal id. That is why the WhatsApp
    // room below gets one although its portal id is just x.
    EXPECT_EQ(saved.ownGhost(), QStringLiteral("@telegram=_555:chat.example.org"));
    EXPECT_FALSE(roomOf(telegram, "user:1").ownGhost());
    EXPECT_EQ(roomOf(whatsapp, "x", QStringLiteral("4917")).ownGhost(),
              QStringLiteral("@whatsapp=_4917:chat.example.org"));

    struct Row {
        const Bridge* bridge;
        const char* portalId;
        std::optional<QString> partner;
    };
    // Each network has its own form for a direct chat. Telegram uses user: and digits, and
    // WhatsApp uses digits before @s.whatsapp.net or @lid, where 998877@lid becomes the ghost
    // lid-998877. Groups, channels and every Instagram row give no partner. The line break rows
    // matter because a $ in a regular expression also matches just before a final line break.
    const Row rows[] = {
        {&telegram, "user:42", QStringLiteral("@telegram=_42:chat.example.org")},
        {&telegram, "user:4a", std::nullopt},
        {&telegram, "chat:42", std::nullopt},
        {&telegram, "channel:42", std::nullopt},
        {&whatsapp, "4915112345678@s.whatsapp.net",
         QStringLiteral("@whatsapp=_4915112345678:chat.example.org")},
        {&whatsapp, "998877@lid", QStringLiteral("@whatsapp=_lid-998877:chat.example.org")},
        {&whatsapp, "12036302@g.us", std::nullopt},
        {&whatsapp, "user:42", std::nullopt},
        {&instagram, "user:42", std::nullopt},
        // A line break after the id names no ghost.
        {&telegram, "user:42\n", std::nullopt},
        {&whatsapp, "998877@lid\n", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(roomOf(*row.bridge, row.portalId).dmPartner(), row.partner) << row.portalId;
}

TEST_F(BridgeRoomTest, ServiceMembersOnlyInPortals) {
    MapRoom room = portal(telegram, bridgeContent("telegram", {{"id", "chat:1"}}));
    // The number and the null stand between valid names to show that entries which are not text
    // are skipped and the rest of the list is still read.
    room.set(QStringLiteral("io.element.functional_members"), {}, telegram.botUserId,
             json{{"service_members", {telegram.botUserId.toStdString(), 7, nullptr,
                                       "@telegram=_1:chat.example.org"}}});
    const auto bridgeRoom = bridgeRoomOf(room, table);
    ASSERT_TRUE(bridgeRoom);
    EXPECT_EQ(serviceMembersOf(room, bridgeRoom),
              (std::set<QString>{telegram.botUserId, QStringLiteral("@telegram=_1:chat.example.org")}));
    // The room still holds the list, but without a bridge room it is not to be believed.
    EXPECT_TRUE(serviceMembersOf(room, std::nullopt).empty());

    // Text in place of the list and a null content both count as no members.
    const json notAList = {{"service_members", "@x:y"}};
    EXPECT_TRUE(functionalMembers(&notAList).empty());
    EXPECT_TRUE(functionalMembers(nullptr).empty());
}

TEST_F(BridgeRoomTest, BroadcastChannels) {
    // Takes levels by value, so the shared readOnly content stays intact for the next row.
    auto channel = [&](const char* portalId, json levels, bool space = false) {
        MapRoom room = portal(telegram, bridgeContent("telegram", {{"id", portalId}}));
        // Replaces the create event but keeps the bot as sender, so the room remains a portal and
        // only its type can change the result.
        if (space)
            room.set(QStringLiteral("m.room.create"), {}, telegram.botUserId,
                     json{{"type", "m.space"}});
        room.set(QStringLiteral("m.room.power_levels"), {}, telegram.botUserId, std::move(levels));
        return room;
    };
    const json readOnly = {{"events_default", 50}};
    struct Row {
        const char* what;
        MapRoom room;
        bool inForum;
        bool broadcast;
    };
    // A broadcast channel needs all of these at once: a channel portal id without a topic, a
    // numeric events_default of 50, no surrounding forum and no space type. Each later row breaks
    // one condition. The text "50" does not count as a level, and a missing level does not either.
    const Row rows[] = {
        {"channel with events_default 50", channel("channel:9", readOnly), false, true},
        {"topic part", channel("channel:9:3", readOnly), false, false},
        {"open channel", channel("channel:9", json{{"events_default", 0}}), false, false},
        {"text level", channel("channel:9", json{{"events_default", "50"}}), false, false},
        {"no levels", channel("channel:9", json::object()), false, false},
        {"inside a forum", channel("channel:9", readOnly), true, false},
        {"a space", channel("channel:9", readOnly, true), false, false},
        {"a group", channel("chat:9", readOnly), false, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(isBroadcast(row.room, bridgeRoomOf(row.room, table), row.inForum), row.broadcast)
            << row.what;

    // Not a portal at all.
    MapRoom fake = channel("channel:9", readOnly);
    // Levels and portal id equal those of the first row, but with a foreign creator bridgeRoomOf
    // finds no portal, and isBroadcast must then say no.
    fake.set(QStringLiteral("m.room.create"), {}, QStringLiteral("@mallory:chat.example.org"),
             json::object());
    EXPECT_FALSE(isBroadcast(fake, bridgeRoomOf(fake, table), false));
}

} // namespace
