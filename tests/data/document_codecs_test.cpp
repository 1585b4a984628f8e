/*
 * Feeds settings documents to their JSON readers and checks what comes back. Most inputs mix good
 * parts with parts of the wrong type, so each test shows which bad part falls back to a default
 * and which is dropped. Values are then written out, parsed again and compared, so reader and
 * writer have to change together. The tests share no state and can run in any order.
 */
#include "data/auto_download.h"
#include "data/directory.h"
#include "data/hidden_pins.h"
#include "data/notify_rules.h"
#include "data/telegram/telegram_folders.h"
#include "data/telegram/telegram_stories.h"
#include "data/wallpaper.h"

#include <gtest/gtest.h>

using namespace tolm;
using Json = nlohmann::json;

TEST(NotifyRulesTest, ReadsToleratesAndFallsBack) {
    EXPECT_EQ(NotifyRules::fromJson(Json::array()), NotifyRules{});
    // The text entry in "preview" reads as true, the number 3 leaves the "always" list, and the
    // absent "channels" object copies the one for groups, including its sound switched off.
    const auto rules = NotifyRules::fromJson(Json::parse(R"({
        "private": {"enabled": false, "preview": "no"},
        "groups": {"sound": false},
        "always": ["!a", 3, "!b"]})"));
    EXPECT_FALSE(rules.privateChats.enabled);
    EXPECT_TRUE(rules.privateChats.preview) << "a non-boolean flag is on";
    EXPECT_EQ(rules.channels, rules.groups) << "missing channels take the groups settings";
    EXPECT_EQ(rules.always.list(), (std::vector<QString>{QStringLiteral("!a"), QStringLiteral("!b")}));
    EXPECT_EQ(NotifyRules::fromJson(Json::parse(rules.toJson().dump())), rules);

    EXPECT_TRUE(rules.notifies(QStringLiteral("!a"), false, true)) << "an exception notifies";
    EXPECT_FALSE(rules.notifies(QStringLiteral("!c"), false, true));
    EXPECT_TRUE(rules.notifies(QStringLiteral("!c"), true, false));
    // Addresses are compared because two settings objects can hold equal values; this needs of()
    // to return a reference into the rules.
    EXPECT_EQ(&rules.of(true, true), &rules.privateChats) << "direct wins over channel";
    EXPECT_EQ(rules.withAlways(QStringLiteral("!a"), false).always.size(), 1u);
    // Adding a chat that is already in the list must not duplicate it, or the result would differ
    // from the rules it came from.
    EXPECT_EQ(rules.withAlways(QStringLiteral("!a"), true), rules);
}

TEST(AutoDownloadTest, RulesReadTolerantlyAndPickTheLimit) {
    const auto a = AutoDownload::fromJson(Json::parse(
        R"({"mobile": {"enabled": false, "videoLimit": 2048}, "wifi": {"photos": 1, "videoLimit": 1.5}})"));
    EXPECT_FALSE(a.mobile.enabled);
    EXPECT_EQ(a.mobile.videoLimit, 2048);
    EXPECT_TRUE(a.wifi.photos);
    EXPECT_FALSE(a.wifi.videoLimit.has_value());
    // The lookup does not consult the enabled flag: mobile is switched off here and still gives
    // its 2048 bytes.
    EXPECT_EQ(a.videoLimit(NetworkKind::mobile), 2048);
    // The fraction 1.5 was read as no limit, so the default for wifi applies, which is larger than
    // the one used without a network.
    EXPECT_EQ(a.videoLimit(NetworkKind::wifi), 15 * 1024 * 1024);
    EXPECT_EQ(AutoDownload{}.videoLimit(NetworkKind::none), 10 * 1024 * 1024);
    EXPECT_EQ(AutoDownload::fromJson(Json::parse(a.toJson().dump())), a);
}

TEST(WallpaperTest, ReadsOnlyTheThreeShapes) {
    struct Case {
        const char* json;
        Wallpaper expected;
    };
    // The expected fields are colours, pattern, photo and blurred. One bad colour or a fifth one
    // discards the whole list. A usable photo name beats the colours, while a name with a slash or
    // a trailing line break is refused and the colours are used. The value 4278190335 is above the
    // signed 32-bit maximum, so colours need an unsigned type.
    const Case cases[] = {
        {"null", {}},
        {"[1]", {}},
        {R"({"colors": []})", {}},
        {R"({"colors": [1,2,3,4,5]})", {}},
        {R"({"colors": [1, null]})", {}},
        {R"({"colors": [4278190335]})", {{4278190335u}, true, std::nullopt, false}},
        {R"({"colors": [1], "pattern": null})", {{1}, true, std::nullopt, false}},
        {R"({"colors": [1], "pattern": false})", {{1}, false, std::nullopt, false}},
        {R"({"photo": "1.jpg", "colors": [1]})", {{}, false, QStringLiteral("1.jpg"), false}},
        {R"({"photo": "a/b.jpg", "colors": [2]})", {{2}, true, std::nullopt, false}},
        {R"({"photo": "b.jpg\n", "colors": [3]})", {{3}, true, std::nullopt, false}},
        {R"({"photo": "x.jpg", "blurred": "yes"})", {{}, false, QStringLiteral("x.jpg"), false}},
    };
    for (const auto& c : cases) {
        const auto w = Wallpaper::fromJson(Json::parse(c.json));
        EXPECT_EQ(w, c.expected) << c.json;
        EXPECT_EQ(Wallpaper::fromJson(Json::parse(w.toJson().dump())), w) << c.json;
    }
    EXPECT_TRUE(Wallpaper{}.toJson().is_null());
}

TEST(SmallDocumentsTest, VerifiedAndHiddenPinsKeepOnlyTextEntries) {
    EXPECT_TRUE(decodeVerified(QStringLiteral("{}")).empty());
    EXPECT_TRUE(decodeVerified(QStringLiteral("nope")).empty());
    const auto ids = decodeVerified(QStringLiteral(R"(["@b:s", 1, "@a:s", null])"));
    EXPECT_EQ(ids, (std::set<QString>{QStringLiteral("@a:s"), QStringLiteral("@b:s")}));
    // The set sorts its entries, so the written order does not depend on the order that was read.
    EXPECT_EQ(encodeVerified(ids), QStringLiteral(R"(["@a:s","@b:s"])"));

    EXPECT_TRUE(decodeHiddenPins(QStringLiteral("[]")).empty());
    const auto pins = decodeHiddenPins(QStringLiteral(R"({"!a": "$1", "!b": 2, "!c": {"x": 1}})"));
    EXPECT_EQ(pins, (std::map<QString, QString>{{QStringLiteral("!a"), QStringLiteral("$1")}}));
    EXPECT_EQ(decodeHiddenPins(encodeHiddenPins(pins)), pins);
}

TEST(SmallDocumentsTest, TelegramDocumentsReadBadTextAsEmpty) {
    for (const auto& bad : {std::optional<QString>(), std::optional<QString>(QStringLiteral("[")),
                            std::optional<QString>(QStringLiteral("[1]"))}) {
        EXPECT_TRUE(decodeTelegramFolders(bad).isEmpty());
        EXPECT_TRUE(decodeTelegramStories(bad).peers.empty());
    }
    TelegramFolders f;
    f.folders = {Json{{"id", "tg-1"}, {"title", "Work"}}};
    f.allAt = 2;
    f.contacts = {QStringLiteral("!c")};
    f.missing = {{QStringLiteral("tg-1"), 3}};
    EXPECT_EQ(decodeTelegramFolders(encodeTelegramFolders(f)), f);
    // A count past int is left out, not wrapped (2^32 + 3 once read as 3).
    const auto wide = decodeTelegramFolders(QStringLiteral(R"({"missing": {"tg-1": 4294967299, "tg-2": -1, "tg-3": 2}})"));
    EXPECT_EQ(wide.missing, (std::map<QString, int>{{QStringLiteral("tg-3"), 2}}));
    TelegramStories s;
    // Peers are kept as raw JSON, so a key the program does not know survives the round trip.
    s.peers = {Json{{"peer", 42}, {"unknown", "kept"}}};
    EXPECT_EQ(decodeTelegramStories(encodeTelegramStories(s)), s);
}
