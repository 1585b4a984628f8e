#pragma once
// The root view inside the registry's root scope. Once placed under the
// scope it builds the app shell around the auth gate and follows the
// language setting, the theme mode and the night schedule.

#include "app/root_view.h"
#include "base/feed.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace tolm {

class AppThemeMotion;
class AuthGate;
class PasscodeGate;
class EntryHost;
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

protected:
    bool event(QEvent* event) override;

private:
    void bind(ProviderContainer& container);
    void look();

    ProviderContainer* container_ = nullptr;
    AuthGate* gate_ = nullptr;
    PasscodeGate* passcodeGate_ = nullptr;
    EntryHost* entryHost_ = nullptr;  // keeps the entries current for the whole run
    WallpaperHost* wallpapers_ = nullptr;
    WallpaperScope* wallpaperScope_ = nullptr;
    ThemeMode themeMode_ = ThemeMode::system;
    bool dark_ = false;
    // The app theme follows the mode; a change after the first look blends.
    std::unique_ptr<AppThemeMotion> themeMotion_;
    std::vector<Subscription> subscriptions_;
};

} // namespace tolm
