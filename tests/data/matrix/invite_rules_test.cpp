/*
 * Checks two decisions that need no server: whether an invitation may be joined, and whether two
 * JSON documents are equal. Each row of the invitation table sets only the fields that matter to
 * it, facts() turns the row into the input of mayJoinInvite, and judges() supplies the predicates
 * that recognise bridge bots and service accounts.
 */
#include "data/matrix/session.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace {

const QString me = "@me:s";
const QString tgBot = "@telegrambot:s";
const QString official = "@vantor:s";

// Two bots are known, so that a portal made by one bridge can be offered by another. The bot
// predicate comes first, the service account second.
InviteJudges judges() {
    return {[](const QString& id) { return id == tgBot || id == QLatin1String("@whatsappbot:s"); },
            [](const QString& id) { return id == official; }};
}

struct Invite {
    std::optional<QString> inviter;
    std::optional<QString> creator;
    bool isDirect = false;
    std::optional<GroupInvites> groupInvites;
    bool inviterIsContact = false;
    bool signedIn = true;

    InviteFacts facts() const {
        InviteFacts f;
        // Left unset when signed out, which is the case in which nothing is joined.
        if (signedIn) f.ownUserId = me;
        f.inviter = inviter;
        f.creator = creator;
        f.isDirect = isDirect;
        f.groupInvites = groupInvites;
        f.inviterIsContact = inviterIsContact;
        return f;
    }
};

} // namespace

TEST(InviteRulesTest, FirstMatchingRuleDecides) {
    struct Case {
        const char* name;
        Invite invite;
        bool join;
    };
    const QString stranger = "@stranger:s";
    const QString otherBot = "@whatsappbot:s";
    const auto nobody = GroupInvites::nobody, contacts = GroupInvites::contacts, everybody = GroupInvites::everybody;
    // Rows combine facts so that the order of the rules shows. A stranger's invitation without a
    // setting is joined, as in the last row, yet the same stranger offering a portal created by
    // tgBot is refused: the creator is looked at earlier.
    const Case cases[] = {
        {"no own user id", {.inviter = stranger, .signedIn = false}, false},
        {"portal offered by its bridge", {.inviter = tgBot, .creator = tgBot}, true},
        {"portal of a bridge offered by someone else", {.inviter = stranger, .creator = tgBot}, false},
        {"portal of one bridge offered by another", {.inviter = otherBot, .creator = tgBot}, false},
        {"no inviter known", {}, true},
        {"a bridge bot invites", {.inviter = tgBot, .creator = stranger}, true},
        {"a service account invites", {.inviter = official, .groupInvites = nobody}, true},
        {"a direct chat from a stranger", {.inviter = stranger, .isDirect = true, .groupInvites = nobody}, true},
        {"a group from a stranger, invites from nobody", {.inviter = stranger, .groupInvites = nobody}, false},
        {"a group from a stranger, invites from contacts", {.inviter = stranger, .groupInvites = contacts}, false},
        {"a group from a contact, invites from contacts",
         {.inviter = stranger, .groupInvites = contacts, .inviterIsContact = true}, true},
        {"a group from a stranger, invites from everybody", {.inviter = stranger, .groupInvites = everybody}, true},
        {"a group from a stranger, no readable setting", {.inviter = stranger}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(mayJoinInvite(c.invite.facts(), judges()), c.join) << c.name;
}

TEST(ClientInfoCheckTest, EqualOnlyWithTheSameKeysAndValues) {
    using nlohmann::json;
    const json wanted = {{"version", "2.1.64"}, {"build", 112}, {"platform", "macos"}};
    EXPECT_TRUE(sameDocument(wanted, wanted));
    EXPECT_FALSE(sameDocument(json{{"version", "2.1.63"}, {"build", 112}, {"platform", "macos"}}, wanted));
    // Every wanted key is still there with its value, so a check for a mere subset would wrongly
    // pass.
    json more = wanted;
    more["extra"] = true;
    EXPECT_FALSE(sameDocument(more, wanted));
    EXPECT_FALSE(sameDocument(json::object(), wanted));
    EXPECT_FALSE(sameDocument(json(nullptr), wanted));
}
