// The settings pages that other features already have, registered by name
// so the settings tab and its search open them.

#include "data/providers.h"
#include "features/accounts/account_pages.h"
#include "features/connection/connection_screen.h"
#include "features/settings/desktop_settings_screen.h"
#include "features/settings/settings_pages.h"
#include "widgets/chat_pane.h"

namespace tolm {

namespace {

QWidget* makeConnectionPage(ProviderContainer& container, QWidget* parent) {
    auto* page = new ConnectionScreen(connectionScreenUses(container), parent);
    QObject::connect(page, &ConnectionScreen::closed, page, [page] { PageStack::popPageOf(page); });
    return page;
}

QWidget* makeAccountPage(ChatNetwork network, ProviderContainer& container, QWidget* parent) {
    const AccountPageMaker maker = accountPageOf(network);
    return maker ? maker(container, parent) : nullptr;
}

const SettingsPageRegistration kSettingsConnectionPage{SettingsPage::connection, makeConnectionPage};
const SettingsPageRegistration kSettingsAdvancedPage{
    SettingsPage::advanced,
    [](ProviderContainer& container, QWidget* parent) -> QWidget* { return new DesktopSettingsScreen(desktopSettingsUses(container), parent); }};
const SettingsPageRegistration kSettingsTelegramPage{SettingsPage::telegram,
                                                     [](ProviderContainer& c, QWidget* p) {
                                                         return makeAccountPage(ChatNetwork::telegram, c, p);
                                                     }};
const SettingsPageRegistration kSettingsWhatsappPage{SettingsPage::whatsapp,
                                                     [](ProviderContainer& c, QWidget* p) {
                                                         return makeAccountPage(ChatNetwork::whatsapp, c, p);
                                                     }};
const SettingsPageRegistration kSettingsInstagramPage{SettingsPage::instagram,
                                                      [](ProviderContainer& c, QWidget* p) {
                                                          return makeAccountPage(ChatNetwork::instagram, c, p);
                                                      }};

} // namespace

} // namespace tolm
