#pragma once
// The chat service's groups the composer bar and its flows use: typing and
// texts, voice and files, the scheduled messages and the chats (saved
// messages take reminders). Empty: no service.

#include "data/group_ref.h"

#include <memory>

namespace tolm {

struct ComposerGroups {
    GroupRef<TimelineOps> timeline;
    GroupRef<MediaOps> media;
    GroupRef<ScheduledOps> scheduled;
    GroupRef<ChatListOps> chatList;
};

// The four groups of one service.
inline ComposerGroups composerGroupsOf(const std::shared_ptr<ChatService>& service) {
    return ComposerGroups{groupRef<TimelineOps>(service, &ChatService::timeline),
                          groupRef<MediaOps>(service, &ChatService::media),
                          groupRef<ScheduledOps>(service, &ChatService::scheduled),
                          groupRef<ChatListOps>(service, &ChatService::chatList)};
}

} // namespace tolm
