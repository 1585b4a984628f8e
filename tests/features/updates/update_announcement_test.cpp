/*
 * Checks how an update offer in a chat message becomes an UpdateAnnouncement, and how
 * announcements are then ranked. The helpers build one valid offer as JSON, wrap it in message
 * content and pass it to trustedUpdate, so a test changes one key and sees whether the result is
 * filled or empty. The later tests skip the JSON: withBuild makes announcements directly for
 * newestUpdate and isNewerThanInstalled, and versions are compared as plain strings.
 */
#include "data/update_offer.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tolm::update_announcement_test {

using Json = nlohmann::json;

const UpdateSource kSource{QStringLiteral("@vantor=update:vantor.chat"), QStringLiteral("chat.vantor.chat")};
const std::string kSha(64, 'a');

// The version carries blanks on purpose: the first test expects 2.2.0 without them. Each call
// returns a fresh object, so a test may overwrite or erase a key without touching the next one.
Json offer() {
    return Json{{"version", " 2.2.0 "},
                {"build", 120},
                {"url", "https://chat.vantor.chat/d/tolm.apk"},
                {"sha256", kSha},
                {"size", 1024}};
}

Json content(const Json& update) { return Json{{"msgtype", "m.text"}, {"body", "new"}, {"com.vantor.update", update}}; }

std::optional<UpdateAnnouncement> read(const Json& update, const QString& sender = kSource.botUserId) {
    return trustedUpdate(sender, content(update), kSource);
}

TEST(UpdateAnnouncementTest, ASoundOfferFromTheBotIsRead) {
    const auto a = read(offer());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->version, QStringLiteral("2.2.0"));
    EXPECT_EQ(a->build, 120);
    EXPECT_EQ(a->url, QStringLiteral("https://chat.vantor.chat/d/tolm.apk"));
    EXPECT_EQ(a->size, 1024);
    EXPECT_EQ(apkOf(*a), (UpdateFile{a->url, a->sha256, 1024}));
    EXPECT_EQ(fileFor(*a, UpdatePlatform::android), apkOf(*a));
    EXPECT_FALSE(fileFor(*a, UpdatePlatform::macos));
}

TEST(UpdateAnnouncementTest, OnlyTheOwnServersBotIsTrusted) {
    // The match is on the whole id, exactly: the same name on another server fails, and so does
    // the right id with one trailing blank.
    for (const char* sender : {"@vantor=update:other.server", "@telegram_1:vantor.chat", "@ann:vantor.chat",
                               "@vantor=update:vantor.chat ", ""})
        EXPECT_FALSE(read(offer(), QString::fromUtf8(sender))) << sender;
    EXPECT_EQ(updateBotOf(QStringLiteral("vantor.chat")), QStringLiteral("@vantor=update:vantor.chat"));
    EXPECT_EQ(updateBotOf(QString()), QString());
    // Here the sender and the bot id are both empty and so compare equal; equality alone must not
    // be enough to accept the offer.
    EXPECT_FALSE(trustedUpdate(QString(), content(offer()), UpdateSource{QString(), kSource.chatHost}))
        << "no server, no bot";
}

TEST(UpdateAnnouncementTest, InvalidOffersAreRefused) {
    struct Case {
        const char* what;
        const char* key;
        Json value;
        bool accepted;
    };
    // Numbers count by value, so 112.0 passes as 112 while 112.5 and the text 112 do not. Blanks
    // around the url are dropped, but one after the digest makes it invalid. Port 443 is the https
    // default, so writing it changes nothing. The cast to 64 bits keeps 2 << 30, which is
    // 2147483648, from overflowing an int.
    const std::vector<Case> cases = {
        {"build 112.0", "build", 112.0, true},
        {"build 112.5", "build", 112.5, false},
        {"build as text", "build", "112", false},
        {"build 0", "build", 0, false},
        {"blank version", "version", "   ", false},
        {"version not text", "version", 2, false},
        {"upper-case digest", "sha256", std::string(64, 'A'), true},
        {"63 digits", "sha256", std::string(63, 'a'), false},
        {"65 digits", "sha256", std::string(65, 'a'), false},
        {"a trailing blank", "sha256", kSha + " ", false},
        {"not hex", "sha256", std::string(63, 'a') + "g", false},
        {"http", "url", "http://chat.vantor.chat/d/tolm.apk", false},
        {"another host", "url", "https://evil.example/d/tolm.apk", false},
        {"user info", "url", "https://me@chat.vantor.chat/d/tolm.apk", false},
        {"port 8443", "url", "https://chat.vantor.chat:8443/d/tolm.apk", false},
        {"port 443 written", "url", "https://chat.vantor.chat:443/d/tolm.apk", true},
        {"blank-padded url", "url", "  https://chat.vantor.chat/d/tolm.apk ", true},
        {"size 0", "size", 0, false},
        {"size over the cap", "size", std::int64_t(2) << 30, false},
        {"size as text", "size", "1024", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json o = offer();
        o[c.key] = c.value;
        EXPECT_EQ(read(o).has_value(), c.accepted);
    }
    // The arrow needs a filled optional, so this relies on the upper-case digest being accepted,
    // as in the table. One spelling per digest lets digests be compared as plain strings.
    EXPECT_EQ(read([] {
                  Json o = offer();
                  o["sha256"] = std::string(64, 'A');
                  return o;
              }())->sha256,
              QString(64, u'a'))
        << "stored lower-case";
    EXPECT_FALSE(read(Json::array({1, 2}))) << "not an object";
    EXPECT_FALSE(read(Json("text")));
    Json missing = offer();
    missing.erase("size");
    EXPECT_FALSE(read(missing));
    EXPECT_FALSE(trustedUpdate(kSource.botUserId, Json::array(), kSource)) << "content that is not an object";
}

TEST(UpdateAnnouncementTest, OptionalPartsAreReadTolerantly) {
    Json o = offer();
    o["intro"] = "   ";
    // Of these four entries two remain: the first is trimmed, the empty one and the number are
    // skipped.
    o["notes"] = Json::array({"  first  ", "", 5, "second"});
    o["date"] = "  2026-12-20 ";
    o["macos"] = Json{{"url", "https://chat.vantor.chat/d/tolm.dmg"}, {"sha256", "xyz"}, {"size", 5}};
    // A desktop file follows the rules of the main one: 64 capital B become lower-case, and 7.0 is
    // read as 7.
    o["windows"] = Json{{"url", "https://chat.vantor.chat/d/tolm.exe"}, {"sha256", std::string(64, 'B')}, {"size", 7.0}};
    const auto a = read(o);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->intro) << "blanks only: no intro";
    EXPECT_EQ(a->notes, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(a->date, QStringLiteral("  2026-12-20 ")) << "kept as sent";
    EXPECT_FALSE(a->macos) << "a bad digest drops only that file";
    ASSERT_TRUE(a->windows);
    EXPECT_EQ(a->windows->sha256, QString(64, u'b'));
    EXPECT_EQ(a->windows->size, 7);
    o["notes"] = "one";
    EXPECT_TRUE(read(o)->notes.empty()) << "a single string is no list";
}

UpdateAnnouncement withBuild(std::int64_t build, bool mac, const char* version = "x") {
    UpdateAnnouncement a;
    a.version = QString::fromUtf8(version);
    a.build = build;
    a.sha256 = QString::number(build) + QString::fromUtf8(version);
    if (mac) a.macos = UpdateFile{QStringLiteral("https://h/x.dmg"), QString(64, u'c'), 5};
    return a;
}

TEST(UpdateAnnouncementTest, TheNewestByBuildForThePlatform) {
    const auto b110 = withBuild(110, true);
    const auto b112 = withBuild(112, true, "first");
    const auto b112b = withBuild(112, true, "second");
    const auto b130 = withBuild(130, false);
    EXPECT_EQ(newestUpdate({b110, b112, b112b}, UpdatePlatform::macos), b112) << "the first of equal builds";
    EXPECT_EQ(newestUpdate({b112, b110}, UpdatePlatform::macos), b112);
    // Build 130 is higher but has no Mac file, so it does not take part and 110 wins.
    EXPECT_EQ(newestUpdate({b110, b130}, UpdatePlatform::macos), b110) << "no Mac file: never the newest";
    EXPECT_EQ(newestUpdate({b110, b130}, UpdatePlatform::android), b130);
    EXPECT_FALSE(newestUpdate({}, UpdatePlatform::android));
    // Announcements carry no Linux file: none is ever the newest there.
    auto both = withBuild(140, true);
    both.windows = UpdateFile{QStringLiteral("https://h/x.exe"), QString(64, u'd'), 6};
    EXPECT_FALSE(fileFor(both, UpdatePlatform::linuxDesktop));
    EXPECT_FALSE(newestUpdate({b110, b130, both}, UpdatePlatform::linuxDesktop));
}

TEST(UpdateAnnouncementTest, VersionsAndTheRunningRelease) {
    struct Case { const char* a; const char* b; int result; };
    // Parts are compared as numbers from the left, so 9 is below 10, and a missing part counts as
    // 0, which makes 2.1 equal 2.1.0. Letters after the digits of a part are ignored; v2 does not
    // begin with a digit and ranks below 2.
    const Case cases[] = {{"2.2", "2.1.64", 1}, {"v2", "2.1.64", -1}, {"", "", 0}, {"2.1", "2.1.0", 0},
                          {"2.1.64beta", "2.1.64", 0}, {"2.1.9", "2.1.10", -1}, {"3", "", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.result) << c.a << " vs " << c.b;
    const InstalledApp running = InstalledApp::current();
    // Pins the release this build reports, so raising the version or the build means changing this
    // line too.
    EXPECT_EQ(running, (InstalledApp{QStringLiteral("2.1.64"), 112}));
    EXPECT_FALSE(isNewerThanInstalled(withBuild(112, true, "9.9"), running)) << "the build alone decides";
    EXPECT_TRUE(isNewerThanInstalled(withBuild(113, true, "1.0"), running));
    // An installed build of 0 gives nothing to compare, so versions decide: 2.2 beats 2.1.64,
    // while build 999 loses with version 2.1.
    EXPECT_TRUE(isNewerThanInstalled(withBuild(1, true, "2.2"), InstalledApp{QStringLiteral("2.1.64"), 0}));
    EXPECT_FALSE(isNewerThanInstalled(withBuild(999, true, "2.1"), InstalledApp{QStringLiteral("2.1.64"), 0}));
}

} // namespace tolm::update_announcement_test
