/*
 * Keeps two process-wide tables, one from settings page to the function that makes it and one from
 * action to the function that runs it, and opens pages through them. Registrations fill the
 * tables, lookups hand back copies, and an empty function stands for an entry nobody registered. A
 * page is open to callers only after its maker is registered, since opening starts with that
 * lookup. The openers and runners given to pages wrap the container by reference, so it has to
 * outlive them.
 */
#include "features/settings/settings_pages.h"

#include "data/settings_controller.h"
#include "features/settings/settings_uses.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"

#include <QWidget>

#include <map>

namespace tolm {

namespace {

// The table is built on the first call, so a registration object in another source file can use it
// during static initialisation, whichever file is initialised first.
std::map<SettingsPage, SettingsPageMaker>& settingsPageTable() {
    static std::map<SettingsPage, SettingsPageMaker> table;
    return table;
}

std::map<SettingsAction, SettingsActionRun>& settingsActionTable() {
    static std::map<SettingsAction, SettingsActionRun> table;
    return table;
}

} // namespace

// The names are not always the enumerator's word: chatWallpaper gives "settings-wallpaper" and
// blockedUsers gives "settings-blocked". The switch has no default, which lets a compiler warn
// about a new enumerator without a case.
QString settingsPageName(SettingsPage page) {
    switch (page) {
    case SettingsPage::profile: return QStringLiteral("settings-profile");
    case SettingsPage::username: return QStringLiteral("settings-username");
    case SettingsPage::appearance: return QStringLiteral("settings-appearance");
    case SettingsPage::chatWallpaper: return QStringLiteral("settings-wallpaper");
    case SettingsPage::appBackground: return QStringLiteral("settings-app-background");
    case SettingsPage::quickReaction: return QStringLiteral("settings-quick-reaction");
    case SettingsPage::privacy: return QStringLiteral("settings-privacy");
    case SettingsPage::lastSeen: return QStringLiteral("settings-last-seen");
    case SettingsPage::groupInvites: return QStringLiteral("settings-group-invites");
    case SettingsPage::blockedUsers: return QStringLiteral("settings-blocked");
    case SettingsPage::notifications: return QStringLiteral("settings-notifications");
    case SettingsPage::notifyPrivate: return QStringLiteral("settings-notify-private");
    case SettingsPage::notifyGroups: return QStringLiteral("settings-notify-groups");
    case SettingsPage::notifyChannels: return QStringLiteral("settings-notify-channels");
    case SettingsPage::dataStorage: return QStringLiteral("settings-data");
    case SettingsPage::autoDownloadMobile: return QStringLiteral("settings-auto-mobile");
    case SettingsPage::autoDownloadWifi: return QStringLiteral("settings-auto-wifi");
    case SettingsPage::connection: return QStringLiteral("settings-connection");
    case SettingsPage::power: return QStringLiteral("settings-power");
    case SettingsPage::folders: return QStringLiteral("settings-folders");
    case SettingsPage::advanced: return QStringLiteral("settings-advanced");
    case SettingsPage::devices: return QStringLiteral("settings-devices");
    case SettingsPage::language: return QStringLiteral("settings-language");
    case SettingsPage::diagnostics: return QStringLiteral("settings-diagnostics");
    case SettingsPage::admin: return QStringLiteral("settings-admin");
    case SettingsPage::telegram: return QStringLiteral("settings-telegram");
    case SettingsPage::whatsapp: return QStringLiteral("settings-whatsapp");
    case SettingsPage::instagram: return QStringLiteral("settings-instagram");
    case SettingsPage::licenses: return QStringLiteral("settings-licenses");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("settings-page");
}

// An empty maker is ignored: it neither adds an entry nor clears one registered before.
void registerSettingsPage(SettingsPage page, SettingsPageMaker maker) {
    if (maker) settingsPageTable()[page] = std::move(maker);
}

SettingsPageMaker settingsPageMaker(SettingsPage page) {
    // Looked up with find, as operator[] would insert an empty maker for a page that was only
    // asked about.
    const auto& table = settingsPageTable();
    const auto found = table.find(page);
    return found == table.end() ? SettingsPageMaker() : found->second;
}

bool settingsPageBuilt(SettingsPage page) { return static_cast<bool>(settingsPageMaker(page)); }

// With a page stack, the stack is the new page's parent, and a maker that returns null makes the
// call fail with nothing pushed. Without one, true says only that openSection was called.
bool openSettingsPage(QWidget* from, ProviderContainer& container, SettingsPage page) {
    SettingsPageMaker maker = settingsPageMaker(page);
    if (!maker) return false;
    if (PageStack* stack = PageStack::of(from)) {
        QWidget* made = maker(container, stack);
        if (!made) return false;
        stack->push(made, settingsPageName(page));
        return true;
    }
    // The lambda has its own copy of maker and so does not depend on this call's local, but it
    // refers to container.
    openSection(from, container, [&container, maker](QWidget* parent) { return maker(container, parent); });
    return true;
}

AppSettingsUses appSettingsUses(ProviderContainer& container) {
    AppSettingsUses uses;
    uses.settings = watched(container, settingsProvider);
    uses.control = container.notifier(settingsProvider);
    return uses;
}

SettingsPageOpener settingsPageOpener(ProviderContainer& container) {
    return [&container](QWidget* from, SettingsPage page) { return openSettingsPage(from, container, page); };
}

void registerSettingsAction(SettingsAction action, SettingsActionRun run) {
    if (run) settingsActionTable()[action] = std::move(run);
}

SettingsActionRun settingsAction(SettingsAction action) {
    const auto& table = settingsActionTable();
    const auto found = table.find(action);
    return found == table.end() ? SettingsActionRun() : found->second;
}

// The action is looked up when it is run, so one registered after the runner was made still
// counts. An unregistered action does nothing.
SettingsActionRunner settingsActionRunner(ProviderContainer& container) {
    return [&container](SettingsAction action, QWidget* from) {
        if (SettingsActionRun run = settingsAction(action)) run(from, container);
    };
}

} // namespace tolm
