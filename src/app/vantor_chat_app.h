#pragma once
// The root view inside the registry's root scope. Once placed under the
// scope it builds the app shell around the auth gate and follows the
// language setting, the theme mode and the night schedule.

#include "app/root_view.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "data/models.h"

#include <QLocale>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class AppThemeMotion;
class AuthGate;
class BridgeController;
class ChatService;
class DesktopHost;
class EntryHost;
class MemoryHost;
class RunWatch;
class NotificationsHost;
class CallHost;
class PasscodeGate;
class PowerSavingScope;
class ProviderContainer;
class WallpaperHost;
class WallpaperScope;

class VantorChatApp : public QWidget {
    Q_OBJECT
public:
    explicit VantorChatApp(QWidget* parent = nullptr);
    ~VantorChatApp() override;

    // None until the view sits under a provider scope.
    AuthGate* gate() const { return gate_; }
    PasscodeGate* passcodeGate() const { return passcodeGate_; }
    // The settings' wallpapers for the theme in force; none until bound.
    WallpaperHost* wallpapers() const { return wallpapers_; }
    ThemeMode themeMode() const { return themeMode_; }
    bool darkTheme() const { return dark_; }
    // Keeps the caches in step with power saving and memory pressure while
    // the view lives; none until it sits under a provider scope.
    MemoryHost* memoryHost() const { return memoryHost_.get(); }
    // The desktop frame: close rules, title, tray and bounds; none until bound.
    DesktopHost* desktopHost() const { return desktopHost_; }
    NotificationsHost* notificationsHost() const { return notificationsHost_; }
    CallHost* callHost() const { return callHost_; }

protected:
    bool event(QEvent* event) override;

private:
    void bind(ProviderContainer& container);
    void bindMemory(ProviderContainer& container);
    void bindDrafts(ProviderContainer& container);
    void bindBridges(ProviderContainer& container, const std::shared_ptr<ChatService>& service);
    void look();
    void speak(const AppSettings& settings);

    ProviderContainer* container_ = nullptr;
    AuthGate* gate_ = nullptr;
    PasscodeGate* passcodeGate_ = nullptr;
    EntryHost* entryHost_ = nullptr;  // keeps the entries current for the whole run
    DesktopHost* desktopHost_ = nullptr;
    NotificationsHost* notificationsHost_ = nullptr;
    CallHost* callHost_ = nullptr;
    WallpaperHost* wallpapers_ = nullptr;
    WallpaperScope* wallpaperScope_ = nullptr;
    // Carries power saving's blur, spoiler and motion switches to every route.
    PowerSavingScope* powerScope_ = nullptr;
    // The default locale found before the view chose the run's one.
    std::optional<QLocale> localeBefore_;
    ThemeMode themeMode_ = ThemeMode::system;
    bool dark_ = false;
    // The app theme follows the mode; a change after the first look blends.
    std::unique_ptr<AppThemeMotion> themeMotion_;
    // What the memory host borrows, kept for its life.
    std::vector<std::shared_ptr<void>> held_;
    std::unique_ptr<MemoryHost> memoryHost_;
    std::shared_ptr<RunWatch> runWatch_;  // given the memory report while this view lives
    // The bridges' status controllers, kept made for the screens that read them.
    std::vector<std::shared_ptr<BridgeController>> bridges_;
    std::vector<Subscription> subscriptions_;
    // The signed-in account the drafts were started for, and its profile.
    std::optional<QString> draftsAccount_;
    std::shared_ptr<Feed<UserProfile>> ownProfile_;
    Subscription ownProfileSub_;
    // Work started for the view (memory trims); cancelled when it goes.
    TaskScope tasks_;
};

} // namespace tolm
