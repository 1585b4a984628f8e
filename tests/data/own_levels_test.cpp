// Rights of the own network's groups read from and written to power levels,
// including power levels of the wrong shape.

#include "data/own_levels.h"

#include <gtest/gtest.h>

namespace tolm {
namespace {

using nlohmann::json;
using M = TelegramMemberRight;
using AdminRight = TelegramAdminRight;

// A value counts only if it is a JSON integer; a text, a real, a boolean or null acts as if the
// key were missing. So "10" for users_default reads as 0, and 2.0 for the name level falls back to
// 50.
TEST(OwnLevels, LevelsReadOnlyIntegers) {
    struct Case {
        const char* name;
        // No power levels and an empty object differ: without any, changing the name and promoting
        // need 0, while an empty object makes both 50.
        json content;  // null: no power levels
        std::int64_t usersDefault, send, invite, kick, name_, promote;
    };
    // The message level prefers its own entry, so 30 wins over an events_default of 20. If events
    // is no map, the levels it would hold come from state_default, here 40. The last case is above
    // the signed 64-bit range and is held at INT64_MAX, where a plain cast would give -1.
    const std::vector<Case> cases = {
        {"none", nullptr, 0, 0, 0, 50, 0, 0},
        {"empty", json::object(), 0, 0, 0, 50, 50, 50},
        {"new group", newGroupLevels(), 0, 0, 0, 50, 50, 90},
        {"texts are absent", json{{"users_default", "10"}, {"events_default", "5"}, {"invite", "1"}, {"kick", "0"},
                                  {"state_default", "0"}, {"events", {{"m.room.name", "0"}}}}, 0, 0, 0, 50, 50, 50},
        {"negatives count", json{{"users_default", -10}, {"events_default", -5}, {"invite", -1}, {"kick", -2},
                                 {"events", {{"m.room.name", -3}, {"m.room.power_levels", -4}}}}, -10, -5, -1, -2, -3, -4},
        {"reals and nulls are absent", json{{"users_default", 1.5}, {"invite", nullptr}, {"kick", true},
                                            {"events", {{"m.room.name", 2.0}}}}, 0, 0, 0, 50, 50, 50},
        {"message level over events default", json{{"events_default", 20}, {"events", {{"m.room.message", 30}}}}, 0, 30, 0, 50, 50, 50},
        {"events not a map", json{{"events", "m.room.name"}, {"state_default", 40}}, 0, 0, 0, 50, 40, 40},
        {"huge", json{{"users_default", 18446744073709551615ULL}}, INT64_MAX, 0, 0, 50, 50, 50},
    };
    for (const auto& c : cases) {
        // Turns the null of the table into a null pointer, which is how a group without power
        // levels is given.
        const OwnLevels levels(c.content.is_null() ? nullptr : &c.content);
        EXPECT_EQ(levels.usersDefault(), c.usersDefault) << c.name;
        EXPECT_EQ(levels.sendLevel(), c.send) << c.name;
        EXPECT_EQ(levels.inviteLevel(), c.invite) << c.name;
        EXPECT_EQ(levels.kickLevel(), c.kick) << c.name;
        EXPECT_EQ(levels.stateLevel(QStringLiteral("m.room.name")), c.name_) << c.name;
        EXPECT_EQ(levels.promoteLevel(), c.promote) << c.name;
    }
}

TEST(OwnLevels, RightsOfANewGroup) {
    const json content = newGroupLevels();
    const OwnLevels levels(&content);
    EXPECT_EQ(levels.memberRights(), (TelegramMemberRights{M::send, M::invite}));
    // At 50 an admin has everything but promote, because changing the power levels of a new group
    // needs 90.
    EXPECT_EQ(levels.adminRights(50), (TelegramAdminRights{AdminRight::changeInfo, AdminRight::deleteMessages, AdminRight::ban,
                                                           AdminRight::invite, AdminRight::pin}));
    EXPECT_EQ(levels.adminRights(90).count(AdminRight::promote), 1u);
    const auto mine = levels.myRights(50);
    EXPECT_TRUE(mine.inviteLink);
    EXPECT_TRUE(mine.send && mine.media);
    EXPECT_FALSE(mine.promote || mine.topics || mine.createTopics || mine.polls);
    // Inviting and the invite link are separate rights: an invitation needs 0 in a new group,
    // while the link depends on the level for the join rules.
    EXPECT_FALSE(levels.myRights(0).inviteLink) << "the join rules need 50";
    EXPECT_TRUE(levels.myRights(0).invite);
}

// Granted rights are written as level 0, denied ones as a level that ordinary members do not
// reach. The second argument is the level of the writer.
TEST(OwnLevels, MemberRightsAreWrittenAsLevels) {
    const json content = newGroupLevels();
    const json out = OwnLevels(&content).withMemberRights({M::send, M::pin, M::media}, 100);
    EXPECT_EQ(out["events_default"], 0);
    // Sending is expressed by events_default alone, so no entry for messages is left that could
    // override it.
    EXPECT_FALSE(out["events"].contains("m.room.message"));
    EXPECT_EQ(out["invite"], 50);
    EXPECT_EQ(out["events"]["m.room.pinned_events"], 0);
    for (const char* type : {"m.room.name", "m.room.avatar", "m.room.topic"}) EXPECT_EQ(out["events"][type], 50) << type;
    // The media right is gone after reading back, because the levels have no separate place for
    // it.
    EXPECT_EQ(OwnLevels(&out).memberRights(), (TelegramMemberRights{M::send, M::pin}));

    const json high = {{"users_default", 60}};
    // A denied right gets the higher of 50 and the users default plus one: 60 gives 61, and -7
    // gives -6, which is raised to 50.
    EXPECT_EQ(OwnLevels(&high).withMemberRights({}, 100)["invite"], 61) << "denied is one above the default";
    const json negative = {{"users_default", -7}};
    EXPECT_EQ(OwnLevels(&negative).withMemberRights({}, 100)["invite"], 50) << "but never below 50";
    const json broken = {{"events", "not a map"}, {"users", 3}};
    const json fixed = OwnLevels(&broken).withMemberRights({M::send}, 100);
    EXPECT_TRUE(fixed["events"].is_object()) << "a broken map is replaced, not written into";
    EXPECT_EQ(fixed["users"], 3) << "keys the rights do not touch stay";
}

TEST(OwnLevels, AdminsGetTheirLevelAndTheWriterTidiesThePowerLevelsLevel) {
    const json content = newGroupLevels();
    const OwnLevels levels(&content);
    // The last argument says whether the admin may promote others: without it the level is 50,
    // with it 90, the level needed for writing the power levels.
    EXPECT_EQ(levels.withAdmin(QStringLiteral("@a:x"), true, 100, false)["users"]["@a:x"], 50);
    EXPECT_EQ(levels.withAdmin(QStringLiteral("@a:x"), true, 100, true)["users"]["@a:x"], 90);
    const json withUser = levels.withAdmin(QStringLiteral("@a:x"), true, 100, false);
    // Taking the rights away removes the user's entry, so the users default applies to them again.
    EXPECT_FALSE(OwnLevels(&withUser).withAdmin(QStringLiteral("@a:x"), false, 100, false)["users"].contains("@a:x"));

    // Two things are out of line here: the power levels need 100, and removing people needs 70
    // instead of the usual 50.
    const json strict = {{"events", {{"m.room.power_levels", 100}}}, {"kick", 70}};
    const json tidy = OwnLevels(&strict).withAdmin(QStringLiteral("@a:x"), true, 100, false);
    EXPECT_EQ(tidy["events"]["m.room.power_levels"], 90);
    EXPECT_EQ(tidy["events"][kAdminTitleType], 90);
    // The admin gets 70 and not 50, as 50 would not be enough to remove people in this group.
    EXPECT_EQ(tidy["users"]["@a:x"], 70);
    const json untouched = OwnLevels(&strict).withAdmin(QStringLiteral("@a:x"), true, 95, false);
    EXPECT_EQ(untouched["events"]["m.room.power_levels"], 100) << "a writer below it cannot lower it";
}

// Runs of blanks and tabs become one space, the ends are trimmed, and the result is cut to 16
// UTF-16 units. "Chief of the whole department" thus ends after "who". A title that is blank, no
// text or missing gives none, not an empty string.
TEST(OwnLevels, AdminTitlesAreFoldedAndCut) {
    struct Case {
        json content;
        std::optional<QString> title;
    };
    const std::vector<Case> cases = {
        {json{{"title", "  Chief \t  of   the  whole department"}}, QStringLiteral("Chief of the who")},
        {json{{"title", "   \t "}}, std::nullopt},
        {json{{"title", 5}}, std::nullopt},
        {json::object(), std::nullopt},
        {json::array(), std::nullopt},
        {json{{"title", "Boss"}}, QStringLiteral("Boss")},
        // 15 letters and an emoji: cutting at 16 would split the pair.
        {json{{"title", "abcdefghijklmno\xF0\x9F\x98\x80"}}, QStringLiteral("abcdefghijklmno")},
    };
    // Prints the JSON of the case on a failure, as the cases have no names.
    for (const auto& c : cases) EXPECT_EQ(adminTitleOf(c.content), c.title) << c.content.dump();
}

} // namespace
} // namespace tolm
