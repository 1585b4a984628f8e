/*
 * Bundles playback, play modes, voice speed and chat lookups from the container into one value the
 * player's widgets can call and watch. Several of its callables read the container when they run,
 * so the container has to outlive the bundle.
 */
#include "features/player/player_uses.h"

#include "data/chat_service_core.h"
#include "data/ops/chat_list_ops.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "data/group_ref.h"
#include "widgets/chat_pane.h"

namespace tolm {

PlayerUses playerUsesOf(ProviderContainer& container,
                        std::function<void(const QString& chatId, const QString& eventId)> jump) {
    PlayerUses uses;
    uses.playback = container.notifier(voicePlaybackProvider);
    uses.playing = watched(container, voicePlaybackProvider);
    uses.queue = [playback = uses.playback] { return playback->tracks(); };
    uses.modes = container.notifier(playModesProvider);
    uses.playModes = watched(container, playModesProvider);
    uses.voiceSpeed = watched(container, select(settingsProvider, [](const AppSettings& s) { return s.voiceSpeed; }));
    uses.setVoiceSpeed = [settings = container.notifier(settingsProvider)](double speed) {
        settings->setVoiceSpeed(speed);
    };
    uses.jump = std::move(jump);
    // A plain pointer, copied into the two lambdas below; neither of them keeps the container
    // alive.
    ProviderContainer* const c = &container;
    uses.openChat = [c](QWidget* from, const QString& chatId, const QString& title) { openChat(from, *c, chatId, title); };
    uses.chatRow = [c](const QString& chatId) -> ChatSummaryPtr {
        // Read on each call, so a service that changed since is the one asked.
        const std::shared_ptr<ChatService> service = c->read(chatServiceOrNoneProvider);
        if (!service) return nullptr;
        const GroupRef<ChatListOps> list = groupRef(service, &ChatService::chatList);
        const std::shared_ptr<ChatRowsFeed> rows = list->watchChats();
        // The rows may not have arrived yet; the caller gets null, as for a chat that is not
        // listed.
        if (!rows || !rows->value()) return nullptr;
        for (const ChatSummaryPtr& chat : *rows->value())
            if (chat && chat->id == chatId) return chat;
        return nullptr;
    };
    return uses;
}

} // namespace tolm
