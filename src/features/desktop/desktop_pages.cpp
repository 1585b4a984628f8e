#include "features/desktop/desktop_pages.h"

#include "data/providers.h"
#include "features/connection/connection_providers.h"
#include "features/connection/connection_screen.h"
#include "widgets/chat_pane.h"

namespace tolm {

DesktopConnecting::Uses connectingUsesOf(ProviderContainer& container) {
    DesktopConnecting::Uses uses;
    uses.clock = container.read(clockProvider);
    uses.router = container.read(entryRouterProvider);
    uses.status = watched(container, connectionStatusProvider);
    uses.openConnection = [&container](QWidget* from) {
        openSection(from, container,
                    [&container](QWidget* parentPage) { return new ConnectionScreen(container, parentPage); });
    };
    return uses;
}

PlainChatList::Uses plainChatListUsesOf(ProviderContainer& container) {
    PlainChatList::Uses uses;
    uses.openChat = watched(container, chatPaneProvider);
    uses.open = [&container](QWidget* from, const QString& id, const QString& title) {
        openChat(from, container, id, title);
    };
    return uses;
}

} // namespace tolm
