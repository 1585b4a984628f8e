// Closing an own group's invite link against a scripted server: the right
// it needs, the join rule set back to invite, and a revoke that cannot
// fail the call; and a link token checked before anything is asked.

#include "service_fixture.h"

#include "data/matrix/own_groups.h"

namespace tolm::test {
namespace {

using nlohmann::json;

const QString kOther = QStringLiteral("@b:hs.test");
// Matches writes to each room; ruleWrites() picks out one room's join rule.
const QString kJoinRules = QStringLiteral("/_matrix/client/v3/rooms/*");

// Power levels with the own level as the only variable. Changing the join rule takes 50, so 100 is
// enough and 0 is not. The other member has 100 throughout.
json levels(int mine) {
    return {{"users", {{kMe.toStdString(), mine}, {kOther.toStdString(), 100}}},
            {"users_default", 0},
            {"events_default", 0},
            {"state_default", 50},
            {"invite", 0},
            {"kick", 50},
            {"ban", 50},
            {"redact", 50},
            {"events", {{"m.room.join_rules", 50}, {"m.room.power_levels", 90}}}};
}

// The state of a named group with both users joined. The power levels event decides what the own
// account may do, so the creator and the own level can be set separately.
json group(const QString& creator, int mine, const char* joinRule) {
    return json::array({stateEvent(QStringLiteral("m.room.create"), {}, {{"room_version", "10"}}, creator),
                        stateEvent(QStringLiteral("m.room.name"), {}, {{"name", "Team"}}, creator),
                        stateEvent(QStringLiteral("m.room.power_levels"), {}, levels(mine), creator),
                        stateEvent(QStringLiteral("m.room.join_rules"), {}, {{"join_rule", joinRule}}, creator),
                        memberEvent(kMe), memberEvent(kOther)});
}

class GroupLinksTest : public ServiceFixture {
protected:
    // Three groups: an own public one, an own one that is already invite only, and a public one
    // made by the other user, where the own level is 0. They are applied before any call, because
    // the rights are judged from the state the client holds.
    void SetUp() override {
        start();
        login();
        applyRooms(rooms({joinedRoom(QStringLiteral("!public:hs.test"), group(kMe, 100, "public")),
                          joinedRoom(QStringLiteral("!closed:hs.test"), group(kMe, 100, "invite")),
                          joinedRoom(QStringLiteral("!member:hs.test"), group(kOther, 0, "public"))}));
        http->onJson("PUT", kJoinRules, {{"event_id", "$rule"}});
    }
    ChatService& contract() { return *service; }
    // Keeps only one room's writes, so the count for a case is not raised by the cases before it.
    // The path ends in a slash because the state key of m.room.join_rules is empty.
    std::vector<json> ruleWrites(const QString& roomId) {
        std::vector<json> out;
        for (const auto& r : http->requestsTo("PUT", kJoinRules))
            if (r.url.path(QUrl::FullyDecoded) == QStringLiteral("/_matrix/client/v3/rooms/") + roomId + QStringLiteral("/state/m.room.join_rules/"))
                out.push_back(json::parse(r.body.toStdString()));
        return out;
    }
};

TEST_F(GroupLinksTest, ClosingALinkSetsTheJoinRuleBackAndNeedsTheRight) {
    struct Case {
        const char* name;
        QString roomId;
        std::optional<ChatError> error;
        std::size_t writes;
    };
    // A closed group succeeds without a write, since its rule is already "invite". A missing right
    // and an unknown room both give notAllowed, and neither may reach the server.
    const std::vector<Case> cases = {
        {"an admin of a public group", QStringLiteral("!public:hs.test"), std::nullopt, 1},
        {"already invite only", QStringLiteral("!closed:hs.test"), std::nullopt, 0},
        {"a member without the link right", QStringLiteral("!member:hs.test"), ChatError::notAllowed, 0},
        {"a chat the client does not have", QStringLiteral("!none:hs.test"), ChatError::notAllowed, 0},
    };
    // Both outcomes are checked against the same field: a call that returns needs an empty error,
    // and a call that throws needs the matching one. An exception in a case that expects none
    // fails too, as an optional with a value never equals an empty one. The writes are counted
    // after either outcome.
    for (const auto& c : cases) {
        try {
            wait(contract().ownGroups().closeGroupLink(c.roomId));
            EXPECT_FALSE(c.error.has_value()) << c.name << ": closed";
        } catch (const ChatException& e) {
            EXPECT_EQ(std::optional<ChatError>(e.error()), c.error) << c.name;
        }
        const auto writes = ruleWrites(c.roomId);
        ASSERT_EQ(writes.size(), c.writes) << c.name;
        if (!writes.empty()) {
            // The body must hold the join rule alone, since a state event replaces the earlier
            // content as a whole.
            EXPECT_EQ(writes[0], (json{{"join_rule", "invite"}})) << c.name;
        }
    }
}

TEST_F(GroupLinksTest, ATokenOfTheWrongFormIsGoneWithoutAsking) {
    // SetUp has already made requests, so the count is compared with this one and not with zero.
    const auto before = http->requests.size();
    try {
        // The form is judged locally, and a wrong one gives the same error as a link that no
        // longer exists, so callers need no separate case for it.
        wait(contract().ownGroups().checkGroupLink(QStringLiteral("not-a-token")));
        FAIL() << "checked a token of the wrong form";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::telegramLinkGone);
    }
    EXPECT_EQ(http->requests.size(), before);
}

} // namespace
} // namespace tolm::test
