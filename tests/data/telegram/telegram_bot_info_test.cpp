// The bot info a bot chat carries and the stored document of bot chats:
// every member falls back on its own, and what is written reads back equal.

#include "data/telegram/telegram_bot_info.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace tolm;
using nlohmann::json;

namespace {

// Each entry is valid by itself, so a shorter list after reading can only come from the limit on
// the number of commands.
json commandsOf(int count) {
    json list = json::array();
    for (int i = 0; i < count; ++i) list.push_back({{"command", "c" + std::to_string(i)}, {"description", "d"}});
    return list;
}

} // namespace

TEST(TelegramBotInfoOf, AnythingButAnObjectIsTheEmptyInfo) {
    for (const json& value : {json(), json::array({1}), json("bot"), json(3)}) {
        const TelegramBotInfo info = TelegramBotInfo::of(value);
        EXPECT_EQ(info, TelegramBotInfo{});
        // The empty info counts as started. Code that zeroes the struct instead of using its
        // defaults would make an unknown bot look as if it had not been started.
        EXPECT_TRUE(info.started);
        EXPECT_FALSE(info.blocked);
        EXPECT_EQ(info.menuKind, BotMenuKind::standard);
    }
}

TEST(TelegramBotInfoOf, StartedIsFalseOnlyWhenFalse) {
    struct Case {
        json started;
        bool expected;
    };
    // Only the JSON value false switches the flag off. The string "false" and the number 0 leave
    // it on, so a loose conversion to bool would break the last row.
    const Case cases[] = {{json(), true}, {json("false"), true}, {json(false), false}, {json(true), true}, {json(0), true}};
    for (const Case& c : cases) {
        json value = {{"username", "helper_bot"}};
        // A null row means that the key is left out altogether, so it covers the missing member
        // and not an explicit null.
        if (!c.started.is_null()) value["started"] = c.started;
        EXPECT_EQ(TelegramBotInfo::of(value).started, c.expected) << c.started.dump();
    }
}

TEST(TelegramBotInfoOf, UserNames) {
    struct Case {
        json value;
        QString expected;
    };
    // One leading @ is removed before the check. "@@helper" becomes "@helper", which still holds a
    // character that is not allowed, and the result is empty. A name of 33 letters is too long and
    // is refused, not cut.
    const Case cases[] = {
        {"@helper_bot", QStringLiteral("helper_bot")},
        {"helper_bot", QStringLiteral("helper_bot")},
        {"@@helper", QString()},
        {"has space", QString()},
        {"../etc", QString()},
        {std::string(33, 'a'), QString()},
        {7, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TelegramBotInfo::of({{"username", c.value}}).username, c.expected) << c.value.dump();
}

TEST(TelegramBotInfoOf, CommandsAreCheckedCutAndLowered) {
    const TelegramBotInfo many = TelegramBotInfo::of({{"commands", commandsOf(150)}});
    // All 150 entries are valid, so the 100 left are the result of the limit.
    EXPECT_EQ(many.commands.size(), 100u);

    const std::string longDescription(300, 'x');
    const TelegramBotInfo info = TelegramBotInfo::of(
        {{"commands", json::array({json{{"command", "Start"}, {"description", "  Begin  "}},
                                   json{{"command", "with-hyphen"}, {"description", "dropped"}},
                                   json{{"command", "help"}, {"description", longDescription}},
                                   json{{"command", "quiet"}, {"description", 5}}, json("not an object"),
                                   json{{"description", "no command"}}})}});
    // Three of six entries remain: the hyphen, the bare string and the object without a command
    // remove the others. The numeric description of "quiet" costs only the description.
    ASSERT_EQ(info.commands.size(), 3u);
    EXPECT_EQ(info.commands[0], (BotCommand{QStringLiteral("start"), QStringLiteral("Begin")}));
    EXPECT_EQ(info.commands[1].command, QStringLiteral("help"));
    EXPECT_EQ(info.commands[1].description.size(), 256);
    EXPECT_EQ(info.commands[2], (BotCommand{QStringLiteral("quiet"), QString()}));
}

TEST(TelegramBotInfoOf, MenuAndTexts) {
    const std::string label(80, 'm');
    const TelegramBotInfo web = TelegramBotInfo::of({{"menu", {{"kind", "web_app"}, {"text", label}}}});
    EXPECT_EQ(web.menuKind, BotMenuKind::webApp);
    ASSERT_TRUE(web.menuText);
    // The label of 80 letters is cut to 64, unlike an overlong username, which is dropped.
    EXPECT_EQ(web.menuText->size(), 64);

    const TelegramBotInfo plain = TelegramBotInfo::of({{"menu", {{"kind", "default"}, {"text", "   "}}}});
    EXPECT_EQ(plain.menuKind, BotMenuKind::standard);
    EXPECT_FALSE(plain.menuText);
    // The stored word is "default" while the enumerator is called standard. The writer has to use
    // the word that the reader knows, or stored menus would change their meaning.
    EXPECT_EQ(plain.toJson()["menu"]["kind"], "default");

    EXPECT_EQ(TelegramBotInfo::of({{"menu", {{"kind", "commands"}}}}).menuKind, BotMenuKind::commands);
    // A menu given as a plain string is not read as its kind; it falls back to the standard menu.
    EXPECT_EQ(TelegramBotInfo::of({{"menu", "commands"}}).menuKind, BotMenuKind::standard);

    const std::string description(600, 'd');
    const TelegramBotInfo described = TelegramBotInfo::of({{"description", "  " + description + " "}});
    ASSERT_TRUE(described.description);
    // Trimming comes before cutting. The other way round, the two leading blanks would use up part
    // of the 512 and only 510 letters would be left.
    EXPECT_EQ(described.description->size(), 512);
    EXPECT_FALSE(TelegramBotInfo::of({{"description", " \n "}}).description);
    // Emoji count as one character each, never cut in half.
    const TelegramBotInfo emoji =
        TelegramBotInfo::of({{"inline_placeholder", std::string(63, 'a') + "\xF0\x9F\x98\x80" + "b"}});
    ASSERT_TRUE(emoji.inlinePlaceholder);
    // The input has 65 code points and is cut to 64, namely 63 letters and the emoji. The emoji
    // takes two UTF-16 units, hence a size of 65; a cut at 64 units would leave half of it.
    EXPECT_EQ(emoji.inlinePlaceholder->size(), 65);
    EXPECT_TRUE(emoji.inlinePlaceholder->endsWith(QString::fromUtf8("\xF0\x9F\x98\x80")));
}

TEST(TelegramBotInfoOf, PrivacyAddressMustBeHttpsWithAHost) {
    struct Case {
        json value;
        bool kept;
    };
    // Plain http is refused here, while the address of a sponsored message may use it.
    const Case cases[] = {{"https://example.org/privacy", true}, {"http://example.org/privacy", false},
                          {"https:///nohost", false},            {"javascript:alert(1)", false},
                          {"file:///etc/passwd", false},          {5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(TelegramBotInfo::of({{"privacy_url", c.value}}).privacyUrl.has_value(), c.kept) << c.value.dump();
}

TEST(TelegramBotInfoOf, WrittenInfoReadsBackEqual) {
    TelegramBotInfo info;
    info.username = QStringLiteral("helper_bot");
    info.description = QStringLiteral("Helps");
    info.descriptionPhoto = true;
    info.commands = {{QStringLiteral("start"), QStringLiteral("Begin")}, {QStringLiteral("help"), QString()}};
    info.menuKind = BotMenuKind::webApp;
    info.menuText = QStringLiteral("Open");
    info.inlineMode = true;
    info.inlinePlaceholder = QStringLiteral("Search…");
    info.started = false;
    info.blocked = true;
    info.groups = true;
    info.privacyUrl = QStringLiteral("https://example.org/p");
    // Reading trims, cuts and lowers, so equality holds only for values already in that form, as
    // these are. With started at false and blocked at true, the reverse of the defaults, a member
    // that is not written or not read shows up as a difference.
    EXPECT_EQ(TelegramBotInfo::of(info.toJson()), info);
    EXPECT_EQ(TelegramBotInfo::of(TelegramBotInfo{}.toJson()), TelegramBotInfo{});
    // An absent optional is left out of the document and not stored as null.
    EXPECT_FALSE(TelegramBotInfo{}.toJson().contains("description"));
}

TEST(TelegramBotInfoOf, WithStateKeepsWhatIsLeftOut) {
    TelegramBotInfo info;
    info.started = false;
    // The first argument is the blocked state and the second the started state; std::nullopt keeps
    // the current one. The call returns a new info, so the steps go from started false, to blocked
    // true with started false, to both true.
    const TelegramBotInfo blocked = info.withState(true, std::nullopt);
    EXPECT_TRUE(blocked.blocked);
    EXPECT_FALSE(blocked.started);
    const TelegramBotInfo started = blocked.withState(std::nullopt, true);
    EXPECT_TRUE(started.blocked);
    EXPECT_TRUE(started.started);
}

TEST(BotChatsDocument, UnreadableDocumentsGiveAnEmptyStore) {
    // No document, a valid array, broken JSON, a JSON string and an empty text all end in an empty
    // map. A parse error must not escape as an exception.
    for (const std::optional<QString>& text :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("[1,2]")),
          std::optional<QString>(QStringLiteral("{broken")), std::optional<QString>(QStringLiteral("\"text\"")),
          std::optional<QString>(QString())})
        EXPECT_TRUE(decodeBotChats(text).empty());
}

TEST(BotChatsDocument, KeepsOrderNullsAndReadsValuesTolerantly) {
    // The keys are deliberately out of alphabetical order. The default object of nlohmann::json
    // sorts its keys and would put "!a:x" first, so the order has to be preserved while parsing.
    const BotChatMap map = decodeBotChats(
        QStringLiteral(R"({"!b:x":{"username":"b_bot"},"!a:x":null,"!c:x":[1],"!d:x":{"started":false}})"));
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(map[0].first, QStringLiteral("!b:x"));
    ASSERT_TRUE(map[0].second);
    EXPECT_EQ(map[0].second->username, QStringLiteral("b_bot"));
    EXPECT_EQ(map[1].first, QStringLiteral("!a:x"));
    EXPECT_FALSE(map[1].second);
    // An array as the value keeps the room but gives it no info, just like null.
    // TelegramBotInfo::of would have turned the same array into the empty info, so the decoder
    // tells the two apart.
    EXPECT_FALSE(map[2].second);
    ASSERT_TRUE(map[3].second);
    EXPECT_FALSE(map[3].second->started);
    EXPECT_EQ(decodeBotChats(encodeBotChats(map)), map);
}

TEST(BotChatsDocument, WritesTheNewest2000) {
    BotChatMap map;
    // Index 0 is the oldest entry, since new rooms are added at the end. Of 2001 rooms, "!r0:x"
    // must go, leaving r1 to r2000.
    for (int i = 0; i < 2001; ++i) map.emplace_back(QStringLiteral("!r%1:x").arg(i), std::nullopt);
    const BotChatMap back = decodeBotChats(encodeBotChats(map));
    ASSERT_EQ(back.size(), 2000u);
    EXPECT_EQ(back.front().first, QStringLiteral("!r1:x"));
    EXPECT_EQ(back.back().first, QStringLiteral("!r2000:x"));
}

TEST(BotPeerOf, DigitsOfABridgedTelegramUser) {
    struct Case {
        std::optional<QString> id;
        std::optional<QString> peer;
    };
    // Twenty nines are more than an unsigned 64-bit number can hold and are still accepted,
    // because the digits are counted as text and not converted. The 21st digit is too many. An id
    // without ":" and a server is refused, as is a letter after the digits.
    const Case cases[] = {
        {QStringLiteral("@telegram=_123456:example.org"), QStringLiteral("123456")},
        {QStringLiteral("@telegram=_") + QString(20, QLatin1Char('9')) + QStringLiteral(":x"), QString(20, QLatin1Char('9'))},
        {QStringLiteral("@telegram=_") + QString(21, QLatin1Char('9')) + QStringLiteral(":x"), std::nullopt},
        {QStringLiteral("@telegram=_123x:example.org"), std::nullopt},
        {QStringLiteral("@telegram=_123"), std::nullopt},
        {QStringLiteral("@anna:example.org"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    // The replacement word only labels a failure; the missing id itself is passed to botPeerOf and
    // gives no peer.
    for (const Case& c : cases) EXPECT_EQ(botPeerOf(c.id), c.peer) << c.id.value_or(QStringLiteral("none")).toStdString();
}
