#pragma once
// The root of all settings: the own profile header, the card of rows that
// open the settings pages (each only while its page is built), the
// interface scale card outside macOS on the desktop, the card of connected
// networks (each while its bridge answers), the licences row and the
// version line. The top bar has the search button and the "more" menu with
// the log-out item. The phone home shows it as its settings tab; the desktop
// main menu opens it as a section of the chat pane.
// Element keys: "settings-screen", "settings-search", "settings-more",
// "settings-logout", "settings-camera", "settings-version", "settings-scale-card",
// the rows "settings-account", "settings-appearance", "settings-privacy",
// "settings-notifications", "settings-data", "settings-connection",
// "settings-power", "settings-folders", "settings-advanced", "settings-devices",
// "settings-language", "settings-diagnostics", "settings-admin",
// "settings-telegram", "settings-whatsapp", "settings-instagram",
// "settings-licenses".

#include "base/feed.h"
#include "base/registry/async_value.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/chat_service_core.h"
#include "data/countries.h"
#include "data/directory.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "data/settings.h"
#include "features/settings/settings_networks.h"
#include "features/settings/settings_pages.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

class AppLocalizations;
class BridgeController;
class GroupedList;
class GroupedScaffold;
class ProfileOps;
class ProviderContainer;
class SessionOps;
enum class AppLanguage;

// The language row's subtitle: "System default", "Русский", "English".
QString settingsLanguageName(const AppLocalizations& l10n, AppLanguage language);

struct SettingsScreenUses {
    Watched<bool> desktop;  // the desktop layout, else the phone's
    Watched<AppSettings> settings;
    Watched<ServiceAccountIds> accounts;
    Watched<AsyncValue<Countries>> countries;
    // The header's handle line and verified badge; empty without a service.
    Watched<AsyncValue<std::optional<UserIdentity>>> identity;
    Watched<AsyncValue<std::set<QString>>> verified;
    GroupRef<ProfileOps> profile;  // the header's own profile
    GroupRef<SessionOps> session;  // the log-out
    GroupRef<MediaOps> pictures;  // what the header's avatar loads through; none: initials
    SettingsBridges bridges;  // the card of connected networks
    SettingsPageOpener openPage;
    SettingsActionRunner runAction;
    std::function<void(QWidget* from)> openSearch;
    std::function<void(QWidget* from, ChatNetwork network)> openAccount;
    // The interface scale card of the desktop outside macOS.
    std::function<QWidget*(QWidget* parent)> makeScaleCard;
};

// What the screen uses, from container (none of the service's where it binds none).
SettingsScreenUses settingsScreenUses(ProviderContainer& container);

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Opens the own profile; none: the profile page is pushed.
        std::function<void()> onOpenProfile;
    };
    explicit SettingsScreen(SettingsScreenUses uses, QWidget* parent = nullptr);
    SettingsScreen(SettingsScreenUses uses, Options options, QWidget* parent = nullptr);
    ~SettingsScreen() override;

    GroupedScaffold* scaffold() const { return scaffold_; }
    // The log-out steps of the "more" menu's item: ask, then sign out.
    void logOut();

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void scheduleRebuild();
    void openProfile();
    void openMore();
    QCoro::Task<void> loggingOut();

    SettingsScreenUses uses_;
    Options options_;
    GroupedScaffold* scaffold_ = nullptr;
    QPointer<GroupedList> list_;
    bool rebuildPending_ = false;
    std::optional<UserProfile> profile_;
    FeedPtr<UserProfile> profileFeed_;
    Subscription profileWatch_;
    std::vector<std::shared_ptr<BridgeController>> bridges_;
    std::vector<Subscription> bridgeWatches_;
    Countries countries_;
    Subscription countriesWatch_;
    Subscription settingsWatch_;
    // The handle line and the verified badge of the header.
    std::optional<UserIdentity> identity_;
    Subscription identityWatch_;
    std::set<QString> verified_;
    Subscription verifiedWatch_;
    TaskScope tasks_;
};

// Opens the settings screen as a section from a screen.
void openSettingsScreen(QWidget* from, ProviderContainer& container);

} // namespace tolm
