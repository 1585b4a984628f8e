#include "features/conversation/conversation_page.h"

#include "data/providers.h"
#include "features/conversation/chat_jumps.h"
#include "features/media/desktop_file_actions.h"
#include "features/media/media_providers.h"
#include "features/media/media_slots.h"

namespace tolm {

ConversationUses conversationUsesOf(ProviderContainer& container) {
    ConversationUses uses;
    uses.service = container.read(chatServiceProvider);
    uses.clock = container.read(clockProvider);
    uses.jumps = container.read(chatJumpsProvider);
    uses.linkOpener = container.read(linkOpenerProvider);
    uses.drafts = container.read(draftsControllerProvider);
    uses.forwards = container.read(forwardDraftsProvider);
    uses.downloads = container.read(attachmentDownloadsProvider);
    uses.thumbnails = container.read(thumbnailCacheProvider);
    uses.composerMemory = container.read(composerMemoryProvider);
    uses.fileActions = container.read(desktopFileActionsProvider);
    uses.fileOpener = container.read(fileOpenerProvider);
    uses.mediaSaver = container.read(mediaSaverProvider);
    return uses;
}

ChatScreenFactory conversationScreenFactory() {
    return [](ProviderContainer& container, const QString& roomId, const std::optional<QString>& title,
              QWidget* parent) -> QWidget* {
        auto* screen = new ConversationScreen(container, conversationUsesOf(container), roomId, parent, title);
        screen->setProperty("roomId", roomId);
        // A chat that is gone closes its page; the pane forgets it then.
        QObject::connect(screen, &ConversationScreen::closed, screen, [screen] {
            if (!PageStack::popPageOf(screen)) screen->close();
        });
        return screen;
    };
}

} // namespace tolm
