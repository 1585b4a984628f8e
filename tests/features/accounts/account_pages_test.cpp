#include "features/accounts/account_pages.h"

#include "data/bridges/bridge_status.h"

#include <gtest/gtest.h>

namespace tolm::account_pages_test {

BridgeLogin loginOf(QString id, BridgeLoginState state) {
    BridgeLogin l;
    l.id = std::move(id);
    l.state = state;
    return l;
}

TEST(AccountPagesTest, AChatFollowsTheLoginItBelongsTo) {
    BridgeStatus status;
    status.reachable = true;
    status.logins = {loginOf("1", BridgeLoginState::connected), loginOf("2", BridgeLoginState::ended)};
    const BridgeView view{status, std::nullopt};
    EXPECT_EQ(chatLoginState(view, QStringLiteral("2")), BridgeLoginState::ended) << "its receiver, not the current one";
    EXPECT_EQ(chatLoginState(view, QStringLiteral("1")), BridgeLoginState::connected);
    EXPECT_EQ(chatLoginState(view, std::nullopt), BridgeLoginState::connected) << "no receiver: the current login";
    EXPECT_EQ(chatLoginState(view, QStringLiteral("9")), std::nullopt) << "a login the bridge no longer has";
    EXPECT_EQ(chatLoginState(BridgeView{}, QStringLiteral("1")), std::nullopt) << "nothing known yet";
    const BridgeView failed{status, ChatError::network};
    EXPECT_EQ(chatLoginState(failed, QStringLiteral("2")), BridgeLoginState::ended) << "the kept status counts";
}

TEST(AccountPagesTest, EachBridgedNetworkHasAPageAndTheOwnNetworkNone) {
    EXPECT_FALSE(accountPageOf(ChatNetwork::vantor));
    EXPECT_TRUE(accountPageOf(ChatNetwork::telegram));
    EXPECT_TRUE(accountPageOf(ChatNetwork::whatsapp));
    EXPECT_TRUE(accountPageOf(ChatNetwork::instagram));
}

} // namespace tolm::account_pages_test
