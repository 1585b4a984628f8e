/*
 * Checks which chats offer a call and what a press passes to the call service. Small helpers build
 * a direct or group chat and the button's dependencies around a given service. The first test asks
 * offered() alone, while the second presses through call() and reads the driven service's log once
 * the event loop has settled.
 */
#include "features/conversation/conversation_call_button.h"

#include "features/calls/driven_calls.h"
#include "support/settle.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tolm {
namespace {

ChatSummary callButtonChat(bool direct) {
    ChatSummary s;
    s.id = QStringLiteral("!dm:x");
    s.isDirect = direct;
    s.partnerId = QStringLiteral("@anna:x");
    return s;
}

ConversationCallButton::Uses callButtonUses(std::shared_ptr<CallService> calls) {
    ConversationCallButton::Uses uses;
    uses.entry.calls = std::move(calls);
    uses.entry.permissions = std::make_shared<MacCallPermissions>();
    uses.entry.serverName = QStringLiteral("x");
    return uses;
}

TEST(ConversationCallButtonTest, HiddenWithoutACallServiceAndForChatsThatCannotCall) {
    const ChatSummary direct = callButtonChat(true);
    const ChatSummary group = callButtonChat(false);
    // A service object that cannot call and a null service are both valid ways to have no calls,
    // and both must hide the button.
    EXPECT_FALSE(ConversationCallButton(callButtonUses(std::make_shared<NoCallService>())).offered(&direct));
    EXPECT_FALSE(ConversationCallButton(callButtonUses(nullptr)).offered(&direct));
    const ConversationCallButton button(callButtonUses(std::make_shared<test::DrivenCallService>()));
    EXPECT_TRUE(button.offered(&direct));
    EXPECT_FALSE(button.offered(&group));
    EXPECT_FALSE(button.offered(nullptr)) << "the chat's row is not known yet";
}

TEST(ConversationCallButtonTest, APressStartsTheCallOfThatChat) {
    auto calls = std::make_shared<test::DrivenCallService>();
    ConversationCallButton::Uses uses = callButtonUses(calls);
    // The helper leaves isBotChat empty, which is enough for offered() above. A press needs it, so
    // it is set here before the uses are moved into the button.
    uses.isBotChat = [](const QString&) { return false; };
    ConversationCallButton button(std::move(uses));
    QWidget screen;
    screen.show();
    button.call(&screen, callButtonChat(true), QStringLiteral("Anna"), false);
    button.call(&screen, callButtonChat(true), QStringLiteral("Anna"), true);
    // call() is made for a group although its button would be hidden, so the refusal must sit in
    // call() as well.
    button.call(&screen, callButtonChat(false), QStringLiteral("Group"), false);
    test::settle();
    EXPECT_EQ(calls->log, (std::vector<std::string>{"start !dm:x voice", "start !dm:x video"}))
        << "a chat that offers no call starts none";
}

} // namespace
} // namespace tolm
