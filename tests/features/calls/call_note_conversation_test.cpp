// The call back of a call note, from the tap in the conversation to the
// call flow's hook.
#include "features/calls/call_note.h"
#include "features/conversation/conversation_screen_rig.h"

namespace tolm::conversation_screen_cases {
namespace {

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
        std::vector<std::pair<QString, bool>> calls;
        const CallBack record = [&calls](QString chatId, bool isVideo) { calls.emplace_back(chatId, isVideo); };
        const ChatMessagePtr note = callNote(video);
        Rig rig(MessageList{note, message(2)}, true, nullptr, {callBackProvider.overrideWithValue(record)});
        Q_EMIT rig.screen->list()->tapped(0, callBackTap(*note));
        rig.settle();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], std::make_pair(kChat, video));

        rig.screen->toggleChosen(QStringLiteral("$2"));
        Q_EMIT rig.screen->list()->tapped(0, callBackTap(*note));
        rig.settle();
        EXPECT_EQ(calls.size(), 1u) << "while choosing, the tap is the selection's";
    }
}

TEST(CallNoteInConversation, ANoteThatFailedToSendDoesNotCallBack) {
    std::vector<QString> calls;
    const CallBack record = [&calls](QString chatId, bool) { calls.push_back(chatId); };
    const ChatMessagePtr note = callNote(false, MessageStatus::failed);
    Rig rig(MessageList{note}, true, nullptr, {callBackProvider.overrideWithValue(record)});
    Q_EMIT rig.screen->list()->tapped(0, callBackTap(*note));
    rig.settle();
    EXPECT_TRUE(calls.empty());
}

TEST(CallNoteInConversation, WithoutTheCallFlowATapDoesNothing) {
    const ChatMessagePtr note = callNote(true);
    Rig rig(MessageList{note});
    Q_EMIT rig.screen->list()->tapped(0, callBackTap(*note));
    rig.settle();
    SUCCEED();
}

} // namespace
} // namespace tolm::conversation_screen_cases
