#include "features/desktop/desktop_pages.h"

#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/desktop/main_menu.h"
#include "features/connection/connection_providers.h"
#include "features/connection/connection_screen.h"
#include "features/panels/tabbed_section.h"
#include "widgets/chat_pane.h"

namespace tolm {

DesktopConnecting::Uses connectingUsesOf(ProviderContainer& container) {
    DesktopConnecting::Uses uses;
    uses.clock = container.read(clockProvider);
    uses.router = container.read(entryRouterProvider);
    uses.status = watched(container, connectionStatusProvider);
    uses.openConnection = [&container](QWidget* from) {
        openSection(from, container,
                    [&container](QWidget* parentPage) { return new ConnectionScreen(connectionScreenUses(container), parentPage); });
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

DesktopHost::Uses desktopHostUsesOf(ProviderContainer& container, const std::shared_ptr<ChatService>& service) {
    DesktopHost::Uses uses;
    if (service) {
        uses.session = groupRef(service, &ChatService::session);
        uses.chatList = groupRef(service, &ChatService::chatList);
    }
    uses.window = container.read(desktopWindowProvider);
    uses.tray = container.read(appTrayProvider);
    uses.clock = container.read(clockProvider);
    uses.settings = watched(container, settingsProvider);
    uses.settingsChanges = container.notifier(settingsProvider);
    uses.pane = watched(container, chatPaneProvider);
    uses.paneChanges = container.notifier(chatPaneProvider);
    uses.quit = container.read(appQuitProvider);
    return uses;
}

MainMenuUses mainMenuUsesOf(ProviderContainer& container, const std::shared_ptr<ChatService>& service) {
    MainMenuUses uses;
    if (service) {
        uses.profile = groupRef(service, &ChatService::profile);
        uses.chatList = groupRef(service, &ChatService::chatList);
        uses.media = groupRef(service, &ChatService::media);
        uses.directory = groupRef(service, &ChatService::directory);
    }
    uses.telegramTab = watched(container, chatlist::telegramTabProvider);
    uses.quit = container.read(appQuitProvider);
    uses.settingsChanges = container.notifier(settingsProvider);
    uses.open = paneOpenersOf(container);
    return uses;
}

DesktopHome::Uses desktopHomeUsesOf(ProviderContainer& container, const std::shared_ptr<ChatService>& service) {
    DesktopHome::Uses uses;
    if (service) {
        uses.session = groupRef(service, &ChatService::session);
        uses.chatList = groupRef(service, &ChatService::chatList);
        uses.folders = groupRef(service, &ChatService::folders);
    }
    uses.settings = watched(container, settingsProvider);
    uses.settingsChanges = container.notifier(settingsProvider);
    uses.pane = watched(container, chatPaneProvider);
    uses.composeTarget = watched(container, panels::composeTargetProvider);
    uses.paneActive = container.notifier(chatPaneActiveProvider);
    uses.paneColumn = chatPaneColumnUsesOf(container);
    uses.connecting = connectingUsesOf(container);
    uses.makeList = chatListMakerOf(container);
    uses.makeThirdColumn = [&container](QWidget* parent) -> QWidget* {
        return new panels::TabbedSection(panels::tabbedSectionUsesOf(container), parent);
    };
    uses.showMenu = [&container, service](QWidget* from) { showMainMenu(from, mainMenuUsesOf(container, service)); };
    uses.open = paneOpenersOf(container);
    return uses;
}

} // namespace tolm
