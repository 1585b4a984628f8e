// The call back of a call note: a tap in the conversation places the same
// call as the header's button.
#include "features/calls/call_entry.h"
#include "features/calls/call_slots.h"
#include "features/calls/driven_calls.h"
#include "features/conversation/conversation_screen_rig.h"

namespace tolm::conversation_screen_cases {
namespace {

// Copies a message of the rig and turns it into a call note, so the id and the other message
// fields stay as the conversation expects them. The network must be the own one, since a bridged
// network's call line offers no call back.
ChatMessagePtr callNote(bool video, MessageStatus status = MessageStatus::sent) {
    auto note = std::make_shared<ChatMessage>(*message(1, false, status));
    note->kind = MessageKind::telegramService;
    TelegramService line;
    line.kind = TelegramServiceKind::call;
    line.network = ChatNetwork::vantor;
    line.callEnd = TelegramCallEnd::missed;
    line.video = video;
    note->service = line;
    return note;
}

// A rig whose chat can be called, with a call service that logs what it is asked.
struct CallingRig {
    explicit CallingRig(MessageList messages)
        : rig(std::move(messages), true, nullptr,
              {callServiceProvider.overrideWithValue(std::shared_ptr<CallService>(calls)),
               callPermissionsProvider.overrideWithValue(
                   std::shared_ptr<CallPermissions>(std::make_shared<MacCallPermissions>()))}) {
        // The partner makes this a chat with one known peer, which the call back needs. It is set
        // before any tap and settled so that the screen has taken it in.
        rig.service->setSummary([](ChatSummary& s) { s.partnerId = QStringLiteral("@ann:vantor.chat"); });
        rig.settle();
    }
    // Must stay above rig: members are initialised in declaration order, and the rig's overrides
    // take a copy of this pointer.
    std::shared_ptr<test::DrivenCallService> calls = std::make_shared<test::DrivenCallService>();
    Rig rig;
};

// Builds the target that a row reports for a tap on its note. The value carries the kind of call:
// "video", or an empty string for voice.
bubble::RowTarget callBackTap(const ChatMessage& note) {
    bubble::RowTarget target;
    target.scope = bubble::RowScope::callBack;
    target.part = QStringLiteral("call-log-title");
    target.eventId = note.id;
    target.value = note.service && note.service->video ? QStringLiteral("video") : QString();
    return target;
}

TEST(CallNoteInConversation, ATapCallsTheChatBackUnlessMessagesAreBeingChosen) {
    for (const bool video : {false, true}) {
        SCOPED_TRACE(video ? "video" : "voice");
        const ChatMessagePtr note = callNote(video);
        CallingRig calling(MessageList{note, message(2)});
        Rig& rig = calling.rig;
        Q_EMIT rig.screen->list()->tapped(0, callBackTap(*note));
        rig.settle();
        EXPECT_EQ(calling.calls->log,
                  (std::vector<std::string>{"start " + kChat.toStdString() + (video ? " video" : " voice")}));

        // Choosing any message puts the conversation into selection, where a tap on a row no
        // longer acts on its content. The log is not cleared, so its size must stay at the one
        // line from the first tap.
        rig.screen->toggleChosen(QStringLiteral("$2"));
        Q_EMIT rig.screen->list()->tapped(0, callBackTap(*note));
        rig.settle();
        EXPECT_EQ(calling.calls->log.size(), 1u) << "while choosing, the tap is the selection's";
    }
}

TEST(CallNoteInConversation, ANoteThatFailedToSendDoesNotCallBack) {
    // The failed status is the only difference from the voice note that does call back above.
    const ChatMessagePtr note = callNote(false, MessageStatus::failed);
    CallingRig calling(MessageList{note});
    Q_EMIT calling.rig.screen->list()->tapped(0, callBackTap(*note));
    calling.rig.settle();
    EXPECT_TRUE(calling.calls->log.empty());
}

TEST(CallNoteInConversation, WithoutACallServiceATapDoesNothing) {
    const ChatMessagePtr note = callNote(true);
    Rig rig(MessageList{note});
    // The partner is set here too, so the missing service is the only thing that stops the call.
    // The test passes if the tap is handled without a crash.
    rig.service->setSummary([](ChatSummary& s) { s.partnerId = QStringLiteral("@ann:vantor.chat"); });
    rig.settle();
    Q_EMIT rig.screen->list()->tapped(0, callBackTap(*note));
    rig.settle();
    SUCCEED() << "no call service bound: nothing to place the call with";
}

} // namespace
} // namespace tolm::conversation_screen_cases
