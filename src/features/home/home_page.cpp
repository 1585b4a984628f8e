/*
 * Fills in what the home screen works with: data handles taken from the signed-in account's
 * service, and factories that make the tab pages on demand from the app's container.
 */
#include "features/home/home_page.h"

#include "features/contacts/contacts_screen.h"
#include "features/desktop/desktop_home.h"
#include "features/settings/settings_screen.h"

namespace tolm {

HomeScreen::Uses homeUsesOf(ProviderContainer& container, const std::shared_ptr<ChatService>& service) {
    HomeScreen::Uses uses;
    // Without a service the four handles stay empty; HomeScreen checks chatList before it
    // subscribes to anything.
    if (service) {
        uses.chatList = groupRef(service, &ChatService::chatList);
        uses.profile = groupRef(service, &ChatService::profile);
        uses.session = groupRef(service, &ChatService::session);
        uses.folders = groupRef(service, &ChatService::folders);
    }
    uses.makeList = chatListMakerOf(container);
    // This factory and the contacts one keep a reference to the container, so it must outlive
    // them.
    uses.makeSettings = [&container](std::function<void()> onOpenProfile, QWidget* parent) -> QWidget* {
        SettingsScreen::Options options;
        options.onOpenProfile = std::move(onOpenProfile);
        return new SettingsScreen(settingsScreenUses(container), std::move(options), parent);
    };
    uses.makeContacts = [&container](QWidget* parent) -> QWidget* {
        return new contacts::ContactsScreen(contacts::contactsUses(container), false, parent);
    };
    return uses;
}

} // namespace tolm
