// Who-am-I read into the bridge status: each login's fields, its state from
// the state error first and then the state event, the device and export
// flags, and the order that makes the first login the current one.

#include "data/bridges/bridge_status.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tolm::test {
namespace {

using nlohmann::json;

TEST(BridgeWhoamiTest, TheLoginStateComesFromTheErrorThenTheEvent) {
    using S = BridgeLoginState;
    struct Case {
        json state;
        S expected;
    };
    const std::vector<Case> cases = {
        {{{"state_event", "CONNECTED"}}, S::connected},
        {{{"state_event", "BACKFILLING"}}, S::connected},
        {{{"state_event", "TRANSIENT_DISCONNECT"}}, S::offline},
        {{{"state_event", "BRIDGE_UNREACHABLE"}}, S::offline},
        {{{"state_event", "BAD_CREDENTIALS"}}, S::ended},
        {{{"state_event", "LOGGED_OUT"}}, S::ended},
        {{{"state_event", "UNKNOWN_ERROR"}}, S::error},
        {{{"state_event", "CONNECTING"}}, S::connecting},
        {{{"state_event", "SOMETHING_NEW"}}, S::connecting},
        {{{"state_event", 5}}, S::connecting},
        {json::object(), S::connecting},
        // The error wins over the event.
        {{{"state_event", "CONNECTED"}, {"error", "wa-phone-offline"}}, S::phoneOffline},
        {{{"state_event", "TRANSIENT_DISCONNECT"}, {"error", "ig-challenge-required"}}, S::confirm},
        {{{"state_event", "CONNECTED"}, {"error", "fb-checkpoint-required"}}, S::confirm},
        {{{"state_event", "CONNECTED"}, {"error", "ig-consent-required"}}, S::confirm},
        {{{"state_event", "CONNECTED"}, {"error", "ig-account-suspended"}}, S::ended},
        {{{"state_event", "CONNECTED"}, {"error", "meta-not-logged-in"}}, S::ended},
        {{{"state_event", "CONNECTED"}, {"error", "meta-redirected-to-login"}}, S::ended},
        {{{"state_event", "CONNECTED"}, {"error", "meta-cookie-removed"}}, S::ended},
        // An error of no list: the event decides.
        {{{"state_event", "BAD_CREDENTIALS"}, {"error", "wa-other"}}, S::ended},
        {{{"state_event", "CONNECTED"}, {"error", "WA-PHONE-OFFLINE"}}, S::connected},
        // No state at all: nothing amiss was reported.
        {json(), S::connected},
        {json("CONNECTED"), S::connected},
    };
    for (const auto& c : cases) EXPECT_EQ(loginStateOf(c.state), c.expected) << c.state.dump();
}

TEST(BridgeWhoamiTest, LoginsAreReadWithTheirProfiles) {
    const json answer = json::parse(R"({
        "vantor_double_puppet": true,
        "vantor_export": true,
        "logins": [
            {"id": "10", "name": "", "profile": {"name": "Ten", "phone": "+1555", "username": "ten",
                                                  "avatar": "mxc://hs.test/a"},
             "state": {"state_event": "CONNECTED"}},
            {"id": "9", "name": "Nine", "profile": {"name": "no", "avatar": "https://x/a.png", "phone": 5},
             "state": {"state_event": "TRANSIENT_DISCONNECT", "error": "wa-phone-offline"}},
            {"id": "", "name": "skipped"},
            {"name": "no id"},
            "x"
        ]})");
    const BridgeStatus status = bridgeStatusOf(answer);
    EXPECT_TRUE(status.reachable);
    EXPECT_TRUE(status.doublePuppet);
    EXPECT_TRUE(status.exportAvailable);
    ASSERT_EQ(status.logins.size(), 2u);
    const BridgeLogin nine{QStringLiteral("9"), QStringLiteral("Nine"), QString(), QString(), std::nullopt,
                           BridgeLoginState::phoneOffline};
    const BridgeLogin ten{QStringLiteral("10"), QStringLiteral("Ten"), QStringLiteral("+1555"), QStringLiteral("ten"),
                          QStringLiteral("mxc://hs.test/a"), BridgeLoginState::connected};
    EXPECT_EQ(status.logins[0], nine) << "number order: 9 before 10";
    EXPECT_EQ(status.logins[1], ten);
    EXPECT_EQ(status.current(), &status.logins[0]);
    EXPECT_EQ(status.loginOf(QStringLiteral("10")), &status.logins[1]);
    EXPECT_EQ(status.loginOf(QStringLiteral("11")), nullptr);

    // Flags only when exactly true.
    for (const json& flags : {json::parse(R"({"vantor_double_puppet": "true", "vantor_export": 1})"), json::object(),
                              json::parse(R"({"vantor_double_puppet": false, "vantor_export": null})")}) {
        const BridgeStatus plain = bridgeStatusOf(flags);
        EXPECT_TRUE(plain.reachable);
        EXPECT_FALSE(plain.doublePuppet) << flags.dump();
        EXPECT_FALSE(plain.exportAvailable) << flags.dump();
        EXPECT_TRUE(plain.logins.empty());
    }
    const BridgeStatus odd = bridgeStatusOf(json::array({1}));
    EXPECT_TRUE(odd.reachable) << "it answered";
    EXPECT_EQ(odd.current(), nullptr);
}

// Only a list whose every entry has an id tells which logins exist; the
// chat list leaves out the portals of logins missing from it.
TEST(BridgeWhoamiTest, OnlyAFullyReadLoginListCountsAsRead) {
    const struct {
        const char* answer;
        bool unread;
    } cases[] = {
        {R"({"logins": [{"id": "1"}, {"id": "2"}]})", false},
        {R"({"logins": []})", false},
        {R"({})", true},
        {R"({"logins": "1"})", true},
        {R"([1])", true},
        {R"({"logins": [{"id": "1"}, {"name": "no id"}]})", true},
        {R"({"logins": [{"id": ""}]})", true},
        {R"({"logins": [{"id": "1"}, "x"]})", true},
    };
    for (const auto& c : cases) EXPECT_EQ(bridgeStatusOf(json::parse(c.answer)).loginsUnread, c.unread) << c.answer;
}

} // namespace
} // namespace tolm::test
