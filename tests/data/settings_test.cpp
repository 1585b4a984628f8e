/*
 * Checks the settings record as stored text and as a value. A single key is put through decode to
 * see which values are taken, clamped or replaced by the default; whole records then go through
 * encode and back to show that nothing is lost and that the key order is fixed. Decoding never
 * fails as a whole: damaged text gives the defaults, and a bad field costs only itself. The tests
 * share no state, and the last one leaves the JSON aside and checks the night hours that decide
 * the dark theme.
 */
#include "base/json_read.h"
#include "data/settings.h"

#include <gtest/gtest.h>

using namespace tolm;
using Json = nlohmann::json;

namespace {

// Builds a document with one key, so all other fields stand at their defaults and a wrong result
// can be traced to that key.
AppSettings decodeWith(const char* key, const Json& value) {
    Json doc = Json::object();
    doc[key] = value;
    return AppSettings::decode(QString::fromStdString(doc.dump()));
}

} // namespace

TEST(AppSettingsTest, DocumentsThatAreNoObjectGiveTheDefaults) {
    const AppSettings defaults;
    // Three kinds of damage: no text at all, text that is not JSON, and valid JSON that is no
    // object. The last entry is cut off after a good field, and that field must not be picked up.
    const std::optional<QString> docs[] = {
        std::nullopt,
        QStringLiteral(""),
        QStringLiteral("not json {"),
        QStringLiteral("[1, 2, 3]"),
        QStringLiteral("42"),
        QStringLiteral("\"text\""),
        QStringLiteral("null"),
        QStringLiteral("{\"themeMode\": \"light\""),  // cut off
    };
    for (const auto& doc : docs)
        EXPECT_EQ(AppSettings::decode(doc), defaults) << doc.value_or(QStringLiteral("<none>")).toStdString();
}

// Each row: a key, a stored value, and what the field must read as.
TEST(AppSettingsTest, BadFieldsTakeTheirDefaultsAndRangesClamp) {
    struct Case {
        // A key may occur in several rows; each row is decoded on its own.
        const char* key;
        // The JSON type matters as much as the value: 20 is a number where "20" is not, and
        // neither 0 nor "false" stands for false.
        Json value;
        // Looks at the decoded record, so a row can test one field or compare it with a neighbour
        // that must not change.
        std::function<bool(const AppSettings&)> check;
    };
    // Range errors are treated per field. Text size and bubble radius are clamped, so 99 gives 30
    // and 40.2 gives 17, while nightFrom 1440, power saver 101 or voice speed 2.6 fall back to the
    // default. Reading doesn't round: 14.5 stays. Mute periods are cut to the first two before bad
    // ones are dropped, so 0, 3600, 7200 leaves one hour and not two periods. Window bounds are
    // taken whole or not at all.
    const Case cases[] = {
        {"themeMode", "light", [](auto& s) { return s.themeMode == AppThemeMode::light; }},
        {"themeMode", "Light", [](auto& s) { return s.themeMode == AppThemeMode::dark; }},
        {"themeMode", 1, [](auto& s) { return s.themeMode == AppThemeMode::dark; }},
        {"language", "ru", [](auto& s) { return s.language == AppLanguage::ru; }},
        {"language", "de", [](auto& s) { return s.language == AppLanguage::system; }},
        {"chatSwipe", "delete", [](auto& s) { return s.chatSwipe == ChatSwipe::delete_; }},
        {"keepMedia", "week", [](auto& s) { return s.keepMedia == KeepMedia::week; }},
        {"cacheLimit", "gb20", [](auto& s) { return s.cacheLimit == CacheLimit::gb20; }},
        {"cacheLimit", nullptr, [](auto& s) { return s.cacheLimit == CacheLimit::none; }},
        {"ratesPeriod", "year", [](auto& s) { return s.ratesPeriod == RatePeriod::year; }},
        {"ratesPeriod", "decade", [](auto& s) { return s.ratesPeriod == RatePeriod::day; }},
        {"messageTextSize", 99, [](auto& s) { return s.messageTextSize == 30.0; }},
        {"messageTextSize", 1.5, [](auto& s) { return s.messageTextSize == 12.0; }},
        {"messageTextSize", 14.5, [](auto& s) { return s.messageTextSize == 14.5; }},
        {"messageTextSize", "20", [](auto& s) { return s.messageTextSize == 16.0; }},
        {"bubbleRadius", -3, [](auto& s) { return s.bubbleRadius == 0.0; }},
        {"bubbleRadius", 40.2, [](auto& s) { return s.bubbleRadius == 17.0; }},
        {"nightFrom", 1440, [](auto& s) { return s.nightFrom == 1320; }},
        {"nightFrom", 0, [](auto& s) { return s.nightFrom == 0; }},
        {"nightFrom", 600.5, [](auto& s) { return s.nightFrom == 1320; }},
        {"nightTo", -1, [](auto& s) { return s.nightTo == 480; }},
        {"nightTo", 1439, [](auto& s) { return s.nightTo == 1439; }},
        {"powerSaverLevel", 101, [](auto& s) { return s.powerSaverLevel == 10; }},
        {"powerSaverLevel", 100, [](auto& s) { return s.powerSaverLevel == 100; }},
        {"powerSaverLevel", true, [](auto& s) { return s.powerSaverLevel == 10; }},
        {"interfaceScale", 40, [](auto& s) { return s.interfaceScale == 0; }},
        {"interfaceScale", 125, [](auto& s) { return s.interfaceScale == 125; }},
        {"interfaceScale", 301, [](auto& s) { return s.interfaceScale == 0; }},
        {"translateHintsShown", -2, [](auto& s) { return s.translateHintsShown == 0; }},
        {"translateHintsShown", 3, [](auto& s) { return s.translateHintsShown == 3; }},
        {"showOnline", false, [](auto& s) { return !s.showOnline; }},
        {"showOnline", "false", [](auto& s) { return s.showOnline; }},
        {"showOnline", 0, [](auto& s) { return s.showOnline; }},
        {"startMinimized", true, [](auto& s) { return s.startMinimized; }},
        {"appBackgroundDarkOn", "true", [](auto& s) { return !s.appBackgroundDarkOn; }},
        {"appBackgroundLightOn", true, [](auto& s) { return s.appBackgroundLightOn; }},
        {"desktopListRatio", 1, [](auto& s) { return s.desktopListRatio == 5.0 / 14.0; }},
        {"desktopListRatio", 0, [](auto& s) { return s.desktopListRatio == 0.0; }},
        {"desktopListRatio", 0.5, [](auto& s) { return s.desktopListRatio == 0.5; }},
        {"desktopListRatio", -0.1, [](auto& s) { return s.desktopListRatio == 5.0 / 14.0; }},
        {"thirdColumnWidth", -1, [](auto& s) { return s.thirdColumnWidth == 0.0; }},
        {"thirdColumnWidth", 320, [](auto& s) { return s.thirdColumnWidth == 320.0; }},
        {"thirdExtendedBy", -1.5, [](auto& s) { return s.thirdExtendedBy == -1.0; }},
        {"thirdExtendedBy", 40, [](auto& s) { return s.thirdExtendedBy == 40.0; }},
        {"voiceSpeed", 0.1, [](auto& s) { return s.voiceSpeed == 1.0; }},
        {"voiceSpeed", 2.5, [](auto& s) { return s.voiceSpeed == 2.5; }},
        {"voiceSpeed", 2.6, [](auto& s) { return s.voiceSpeed == 1.0; }},
        {"quickReaction", "", [](auto& s) { return s.quickReaction == QStringLiteral("\U0001F44D"); }},
        {"quickReaction", std::string(17, 'x'),
         [](auto& s) { return s.quickReaction == QStringLiteral("\U0001F44D"); }},
        {"quickReaction", std::string(16, 'x'), [](auto& s) { return s.quickReaction.size() == 16; }},
        {"quickReaction", "\xE2\x9D\xA4", [](auto& s) { return s.quickReaction == QStringLiteral("\u2764"); }},
        {"translateTo", "pt-BR", [](auto& s) { return s.translateTo == QStringLiteral("pt-BR"); }},
        {"translateTo", "EN", [](auto& s) { return s.translateTo == QStringLiteral("en"); }},
        {"translateTo", "de-", [](auto& s) { return s.translateTo == QStringLiteral("en"); }},
        {"mutePeriods", Json::array({0, 3600, 7200}),
         [](auto& s) { return s.mutePeriods == std::vector<std::chrono::milliseconds>{std::chrono::hours(1)}; }},
        {"mutePeriods", Json::array({60, "x", 120}),
         [](auto& s) { return s.mutePeriods == std::vector<std::chrono::milliseconds>{std::chrono::minutes(1)}; }},
        {"mutePeriods", 3600, [](auto& s) { return s.mutePeriods.empty(); }},
        {"noWarningExtensions", Json::array({"PDF", "", 3}),
         [](auto& s) { return s.noWarningExtensions == std::set<QString>{QStringLiteral("pdf")}; }},
        {"noWarningExtensions", "pdf", [](auto& s) { return s.noWarningExtensions.empty(); }},
        {"windowBounds", Json::array({10, 20, 800, 600, true}),
         [](auto& s) { return s.windowBounds == WindowBounds{10, 20, 800, 600, true}; }},
        {"windowBounds", Json::array({10, 20, 0, 600, false}), [](auto& s) { return !s.windowBounds; }},
        {"windowBounds", Json::array({10, 20, 800, 600}), [](auto& s) { return !s.windowBounds; }},
        {"windowBounds", Json::array({10, 20, 800, 600, 1}), [](auto& s) { return !s.windowBounds; }},
        {"windowBounds", Json::array({10, "20", 800, 600, false}), [](auto& s) { return !s.windowBounds; }},
        {"wallpaperDark", Json{{"colors", {1, 2}}, {"pattern", false}},
         [](auto& s) { return s.wallpaperDark == Wallpaper{{1, 2}, false, std::nullopt, false}; }},
        {"wallpaperDark", Json{{"colors", {1, 2.5}}}, [](auto& s) { return s.wallpaperDark.isVantor(); }},
        {"wallpaperLight", Json{{"photo", "../x.jpg"}}, [](auto& s) { return s.wallpaperLight.isVantor(); }},
        {"wallpaperLight", Json{{"photo", "123.jpg"}, {"blurred", true}},
         [](auto& s) { return s.wallpaperLight.photo == QStringLiteral("123.jpg") && s.wallpaperLight.blurred; }},
        {"autoDownload", Json{{"wifi", {{"videos", false}, {"videoLimit", 0}}}},
         [](auto& s) {
             // The stored object names the wifi rule alone, so the mobile rule has to stay at its
             // default.
             return !s.autoDownload.wifi.videos && !s.autoDownload.wifi.videoLimit
                 && s.autoDownload.mobile == AutoDownloadRule{};
         }},
        {"autoDownload", "off", [](auto& s) { return s.autoDownload == AutoDownload{}; }},
        {"notify", Json{{"groups", {{"sound", false}}}},
         [](auto& s) { return !s.notify.groups.sound && !s.notify.channels.sound && s.notify.privateChats.sound; }},
        {"notify", 5, [](auto& s) { return s.notify == NotifyRules{}; }},
    };
    for (const auto& c : cases) {
        // Goes through text and not straight from the JSON value, so the parser is part of what is
        // tested.
        const auto s = decodeWith(c.key, c.value);
        EXPECT_TRUE(c.check(s)) << c.key << " = " << c.value.dump();
    }
}

// Runs through the table itself, so a flag added there is covered without a row of its own.
TEST(AppSettingsTest, FlagTableDrivesEveryBooleanKey) {
    // Fails when a flag is added or removed. The key order test further down counts on the same
    // number.
    ASSERT_EQ(AppSettings::flagTable().size(), 32u);
    const AppSettings defaults;
    for (const auto& flag : AppSettings::flagTable()) {
        // The opposite of the default, since a key that was ignored would otherwise give the
        // expected value by chance.
        const bool flipped = !(defaults.*flag.field);
        const auto s = decodeWith(flag.key, flipped);
        EXPECT_EQ(s.*flag.field, flipped) << flag.key;
        // A flag left out of the comparison would make two different records equal, and a change
        // to it would then be neither published nor saved.
        EXPECT_NE(s, defaults) << flag.key << " takes part in equality";
        // If encode left the flag out, decode would bring back the default, which is the opposite
        // of what is expected here.
        const auto back = AppSettings::decode(s.encode());
        EXPECT_EQ(back.*flag.field, flipped) << flag.key << " is written";
        // A string is no boolean, not even a suggestive one, so the default stands.
        EXPECT_EQ(decodeWith(flag.key, "yes").*flag.field, defaults.*flag.field) << flag.key;
    }
}

TEST(AppSettingsTest, LegacyNotificationKeysApplyToAllKinds) {
    const auto s = AppSettings::decode(QStringLiteral(R"({"notifications": false, "notificationSound": false})"));
    // The two older keys set the first and third value for all kinds; the second stays true
    // because neither key speaks of it.
    EXPECT_EQ(s.notify, NotifyRules::uniform(false, true, false));
    EXPECT_TRUE(s.notify.always.empty());
    // A present notify wins over the legacy keys.
    const auto t = AppSettings::decode(QStringLiteral(R"({"notifications": false, "notify": {}})"));
    // An empty notify object is enough to win: the result is the plain default rules, and the
    // false beside it has no effect.
    EXPECT_EQ(t.notify, NotifyRules{});
}

TEST(AppSettingsTest, RoundTripsDefaultsAndChangedRecords) {
    const AppSettings defaults;
    EXPECT_EQ(AppSettings::decode(defaults.encode()), defaults);

    // Nearly every value here differs from its default, because a field that is not written or
    // read would otherwise pass unnoticed.
    const auto changed = defaults.copyWith([](AppSettings& s) {
        s.themeMode = AppThemeMode::scheduled;
        s.language = AppLanguage::en;
        s.messageTextSize = 18.5;
        // Midnight is minute 0, a valid value that must not be taken for a missing one.
        s.nightFrom = 0;
        s.notify = NotifyRules{}.withAlways(QStringLiteral("!room:s"), true)
                       .withType(NotifyType::channels, {false, false, true});
        s.autoDownload = AutoDownload{}.withRule(NetworkKind::mobile, {true, false, true, false, 1000});
        // Longest first on purpose: the list keeps the order of use, so a sort on writing or
        // reading would show.
        s.mutePeriods = {std::chrono::seconds(7200), std::chrono::seconds(60)};
        s.wallpaperLight = Wallpaper{{0xff112233u}, true, std::nullopt, false};
        s.appBackgroundDark = Wallpaper{{}, false, QStringLiteral("17.png"), true};
        s.appBackgroundDarkOn = true;
        s.noWarningExtensions = {QStringLiteral("zip"), QStringLiteral("app")};
        // A window may lie partly to the left of the screen, so a negative and fractional position
        // has to survive.
        s.windowBounds = WindowBounds{-10.5, 0, 1200, 800, false};
        s.interfaceScale = 150;
        s.quickReaction = QStringLiteral("\U0001F525");
        s.translateTo = QStringLiteral("ru");
        s.ratesPeriod = RatePeriod::month;
        s.voiceSpeed = 1.5;
        s.trayIcon = false;
        s.translateHintsShown = 2;
        s.adaptiveWide = false;  // never changed through copyWith
    });
    // copyWith undoes the edit made to this one field in the function above, so the copy still has
    // the value of the original.
    EXPECT_TRUE(changed.adaptiveWide);
    const auto back = AppSettings::decode(changed.encode());
    EXPECT_EQ(back, changed);
    // Equal records must have equal hashes, also when one of them has been through text.
    EXPECT_EQ(back.hash(), changed.hash());
    // Unequal records may in principle share a hash; this just asks that the many changes above
    // have an effect on it.
    EXPECT_NE(changed.hash(), defaults.hash());
}

TEST(AppSettingsTest, EncodesKeysInTheirFixedOrderAndDropsUnknownKeys) {
    const auto text = AppSettings::decode(QStringLiteral(R"({"futureKey": 1, "trayIcon": false})")).encode();
    // The ordered type keeps the keys as they stand in the text. The plain JSON type sorts them by
    // name and would hide a wrong order.
    const auto doc = nlohmann::ordered_json::parse(text.toStdString());
    std::vector<std::string> keys;
    for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
    // The keys that come before the flags. The two appBackground switches are booleans but stand
    // here, beside their wallpapers, and not in the flag table.
    const std::vector<std::string> head = {
        "themeMode", "language", "messageTextSize", "bubbleRadius", "nightFrom", "nightTo",
        "chatSwipe", "keepMedia", "cacheLimit", "autoDownload", "powerSaverLevel", "mutePeriods",
        "notify", "wallpaperLight", "wallpaperDark", "appBackgroundLight", "appBackgroundDark",
        "appBackgroundLightOn", "appBackgroundDarkOn", "desktopListRatio", "noWarningExtensions",
        "thirdColumnWidth", "thirdExtendedBy", "interfaceScale", "quickReaction", "translateTo",
        "translateHintsShown", "ratesPeriod", "voiceSpeed"};
    // 29 keys here and 32 flags make 61. It is an assertion because the lines below index into
    // keys by these numbers.
    ASSERT_EQ(keys.size(), head.size() + 32) << "no windowBounds when unset, no unknown keys";
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + head.size()), head);
    // The flags follow in the order of their table, so reordering the table changes the written
    // text.
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_EQ(keys[head.size() + i], AppSettings::flagTable()[i].key);
    EXPECT_TRUE(doc["wallpaperLight"].is_null()) << "the built-in wallpaper is written as null";
    // Compared as text, because as JSON numbers 16 and 16.0 are equal and the check would pass for
    // both.
    EXPECT_EQ(doc["messageTextSize"].dump(), "16.0");
    EXPECT_EQ(doc["themeMode"], "dark");
    EXPECT_EQ(doc["trayIcon"], false);
}

TEST(AppSettingsTest, WritesExtensionsSortedAndMutePeriodsInWholeSeconds) {
    const auto s = AppSettings{}.copyWith([](AppSettings& x) {
        x.noWarningExtensions = {QStringLiteral("zip"), QStringLiteral("app"), QStringLiteral("dmg")};
        // 90.5 seconds: the half second is cut off and not rounded up, so 90 is written.
        x.mutePeriods = {std::chrono::milliseconds(90'500)};
        x.windowBounds = WindowBounds{1, 2, 3, 4, true};
    });
    const auto doc = Json::parse(s.encode().toStdString());
    // Given as zip, app, dmg above; the set holds them in sorted order, so equal sets give equal
    // text.
    EXPECT_EQ(doc["noWarningExtensions"], Json::array({"app", "dmg", "zip"}));
    EXPECT_EQ(doc["mutePeriods"], Json::array({90}));
    // The position in the array is the meaning: x, y, width and height as numbers, then the
    // boolean, the same five entries that decode asks for.
    EXPECT_EQ(doc["windowBounds"], Json::array({1.0, 2.0, 3.0, 4.0, true}));
}

// The bounds are minutes since midnight. The first belongs to the night and the second does not.
TEST(AppSettingsTest, NightSpansMidnightAndEqualBoundsMeanNoNight) {
    struct Case {
        int hour, minute, from, to;
        bool night;
    };
    // 1320 is 22:00 and 480 is 8:00, so the night runs over midnight: 22:00 and 7:59 are in it,
    // 21:59 and 8:00 are not. 600 to 900 lies within one day, from 10:00 to 15:00. Equal bounds
    // such as 600 and 600 are an empty night and not a full day.
    const Case cases[] = {
        {23, 0, 1320, 480, true},  {7, 59, 1320, 480, true},  {8, 0, 1320, 480, false},
        {21, 59, 1320, 480, false}, {22, 0, 1320, 480, true}, {0, 0, 1320, 480, true},
        {12, 0, 600, 600, false},   {10, 0, 600, 900, true},  {15, 0, 600, 900, false},
        {9, 59, 600, 900, false},
    };
    for (const auto& c : cases) {
        const QDateTime t(QDate(2024, 1, 1), QTime(c.hour, c.minute));
        EXPECT_EQ(isNightAt(t, c.from, c.to), c.night) << c.hour << ":" << c.minute << " " << c.from << ".." << c.to;
    }
    const QDateTime noon(QDate(2024, 1, 1), QTime(12, 0));
    // The default theme is dark whatever the hour, so noon changes nothing.
    EXPECT_EQ(AppSettings{}.darkAt(noon), true);
    // A default record with just the theme mode changed, so the night stays at 22:00 to 8:00 in
    // the checks below.
    auto mode = [&](AppThemeMode m) { return AppSettings{}.copyWith([m](AppSettings& s) { s.themeMode = m; }); };
    EXPECT_EQ(mode(AppThemeMode::light).darkAt(noon), false);
    // With the system theme the record alone can't decide, so the answer is none and the caller
    // has to ask the platform.
    EXPECT_EQ(mode(AppThemeMode::system).darkAt(noon), std::nullopt);
    EXPECT_EQ(mode(AppThemeMode::scheduled).darkAt(noon), false);
    // Noon plus eleven hours is 23:00, which lies in the default night.
    EXPECT_EQ(mode(AppThemeMode::scheduled).darkAt(noon.addSecs(11 * 3600)), true);
}
