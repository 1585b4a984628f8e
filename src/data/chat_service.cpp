#include "data/chat_service.h"

#include "data/not_built.h"

namespace tolm {

QString chatRowKey(const ChatSummaryPtr& row) {
    return row ? row->id : QString();
}

QString messageKey(const ChatMessagePtr& message) {
    if (!message) return {};
    return message->localId.isEmpty() ? message->id : message->localId;
}

ChatService::ChatService() : groups_(notBuiltGroups()), ownSession_(std::make_unique<NotBuiltSession>()) {
    groups_.session = ownSession_.get();
}

ChatService::~ChatService() = default;

void ChatService::answerWith(const Answers& answers) {
    const auto take = [](auto*& slot, auto* part) {
        if (part) slot = part;
    };
    take(groups_.session, answers.session);
    take(groups_.pushers, answers.pushers);
    take(groups_.chatList, answers.chatList);
    take(groups_.folders, answers.folders);
    take(groups_.pinnedMessages, answers.pinnedMessages);
    take(groups_.historyMarks, answers.historyMarks);
    take(groups_.drafts, answers.drafts);
    take(groups_.leaving, answers.leaving);
    take(groups_.profile, answers.profile);
    take(groups_.groups, answers.groups);
    take(groups_.mutes, answers.mutes);
    take(groups_.ownGroups, answers.ownGroups);
    take(groups_.telegramGroups, answers.telegramGroups);
    take(groups_.contacts, answers.contacts);
    take(groups_.blocking, answers.blocking);
    take(groups_.privacy, answers.privacy);
    take(groups_.widgets, answers.widgets);
    take(groups_.directory, answers.directory);
    take(groups_.admin, answers.admin);
    take(groups_.timeline, answers.timeline);
    take(groups_.media, answers.media);
    take(groups_.incoming, answers.incoming);
    take(groups_.scheduled, answers.scheduled);
    take(groups_.search, answers.search);
    take(groups_.sharedMedia, answers.sharedMedia);
    take(groups_.stickers, answers.stickers);
}

} // namespace tolm
