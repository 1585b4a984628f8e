#pragma once
// The settings pages by name: each page's own file registers how it is made,
// and the settings tab, its search and the pages that open one another ask
// here. A page nobody registered is not built yet: its rows and search
// entries stay hidden.

#include <QString>

#include <functional>

class QWidget;

namespace tolm {

class ProviderContainer;

enum class SettingsPage {
    profile,
    username,
    appearance,
    chatWallpaper,
    appBackground,
    quickReaction,
    privacy,
    lastSeen,
    groupInvites,
    blockedUsers,
    notifications,
    notifyPrivate,
    notifyGroups,
    notifyChannels,
    dataStorage,
    autoDownloadMobile,
    autoDownloadWifi,
    connection,
    power,
    folders,
    advanced,
    devices,
    language,
    diagnostics,
    admin,
    telegram,
    whatsapp,
    instagram,
    licenses,
};

// The page's name on the page stack ("settings-" and the page's own word).
QString settingsPageName(SettingsPage page);

// Makes the page, to be pushed over the page that opened it.
using SettingsPageMaker = std::function<QWidget*(ProviderContainer& container, QWidget* parent)>;

// Registers the maker of page (a later one replaces an earlier one).
void registerSettingsPage(SettingsPage page, SettingsPageMaker maker);
// For a page's file: `const SettingsPageRegistration kMyPage{SettingsPage::x, maker};`
struct SettingsPageRegistration {
    SettingsPageRegistration(SettingsPage of, SettingsPageMaker maker) { registerSettingsPage(of, std::move(maker)); }
};

// The registered maker, or none.
SettingsPageMaker settingsPageMaker(SettingsPage page);
bool settingsPageBuilt(SettingsPage page);

// Pushes page onto the page stack that holds from (a section of its own
// where there is none). False when the page is not built.
bool openSettingsPage(QWidget* from, ProviderContainer& container, SettingsPage page);
// openSettingsPage over container, for a page's Uses: the maker that has the
// container makes it, so the page itself holds none.
using SettingsPageOpener = std::function<bool(QWidget* from, SettingsPage page)>;
SettingsPageOpener settingsPageOpener(ProviderContainer& container);

// Actions of the settings tab that other pages provide.
enum class SettingsAction {
    changeOwnAvatar,  // the own photo chooser of the camera button
};
using SettingsActionRun = std::function<void(QWidget* from, ProviderContainer& container)>;
void registerSettingsAction(SettingsAction action, SettingsActionRun run);
struct SettingsActionRegistration {
    SettingsActionRegistration(SettingsAction action, SettingsActionRun run) {
        registerSettingsAction(action, std::move(run));
    }
};
// The registered action, or none.
SettingsActionRun settingsAction(SettingsAction action);
// Runs the registered action over container, for a page's Uses (as
// SettingsPageOpener).
using SettingsActionRunner = std::function<void(SettingsAction action, QWidget* from)>;
SettingsActionRunner settingsActionRunner(ProviderContainer& container);

} // namespace tolm
