/*
 * Checks the header's call button as the chat's state changes: it needs a call service, a known
 * partner and a direct chat at the same time. Services are overridden when the rig is built, and
 * later changes go through the chat summary. Each change or click is settled before the button or
 * the call log is read.
 */
#include "features/conversation/conversation_screen_rig.h"

#include "features/calls/driven_calls.h"

#include <QAbstractButton>

namespace tolm::conversation_screen_cases {
namespace {

TEST(ConversationCalls, TheHeaderOffersACallOnlyWithACallServiceAndStartsIt) {
    {
        Rig rig(MessageList{});
        // The partner is set here so that the missing service is the one reason left for the
        // button to stay hidden.
        rig.service->setSummary([](ChatSummary& s) { s.partnerId = QStringLiteral("@ann:vantor.chat"); });
        rig.settle();
        EXPECT_FALSE(rig.find<QWidget>("chat-call")->isVisible()) << "no call service bound";
    }
    auto calls = std::make_shared<test::DrivenCallService>();
    Rig rig(MessageList{}, true, nullptr,
            {callServiceProvider.overrideWithValue(std::shared_ptr<CallService>(calls)),
             callPermissionsProvider.overrideWithValue(
                 std::shared_ptr<CallPermissions>(std::make_shared<MacCallPermissions>()))});
    EXPECT_FALSE(rig.find<QWidget>("chat-call")->isVisible()) << "the partner is not known yet";
    rig.service->setSummary([](ChatSummary& s) { s.partnerId = QStringLiteral("@ann:vantor.chat"); });
    rig.settle();
    auto* call = rig.find<QAbstractButton>("chat-call");
    ASSERT_TRUE(call->isVisible());
    call->click();
    rig.settle();
    EXPECT_EQ(calls->log, (std::vector<std::string>{"start " + kChat.toStdString() + " voice"}));

    // The button found earlier is checked again, so the header has to hide that same widget rather
    // than replace it.
    rig.service->setSummary([](ChatSummary& s) { s.isDirect = false; });
    rig.settle();
    EXPECT_FALSE(call->isVisible()) << "a group takes no calls";
}

} // namespace
} // namespace tolm::conversation_screen_cases
