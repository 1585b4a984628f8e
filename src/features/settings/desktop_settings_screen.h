#pragma once
// The "Advanced" settings page of the desktop build: system integration
// (tray icon, launch at login, launch minimized) and the file kinds that open
// without a question; each row reads one field of the settings and writes it
// through the settings controller, except launch at login, which asks the
// autostart service. Also the desktop notification rows and the desktop
// message rows the other settings pages take in.
// Element keys: "desktop-settings", "desktop-tray", "desktop-autostart",
// "desktop-start-minimized", "desktop-ip-warning", "desktop-allowed-<ext>",
// "desktop-forbid-<ext>", "desktop-notifications", "desktop-flash",
// "desktop-windows-notifications", "desktop-send-enter",
// "desktop-send-ctrl-enter", "desktop-double-reply", "desktop-double-react"
// (their check marks end in "-chosen").

#include "base/feed.h"
#include "features/settings/settings_uses.h"
#include "platform/platform_kind.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class AppLocalizations;
class Autostart;
class GroupedList;
class GroupedScaffold;
class ProviderContainer;

class DesktopSettingsScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        AppSettingsUses settings;
        std::shared_ptr<Autostart> autostart;  // launch at login; none: it reads off
    };
    explicit DesktopSettingsScreen(Uses uses, QWidget* parent = nullptr);
    ~DesktopSettingsScreen() override;

    // The launch-at-login answer as last read (none before the first read).
    std::optional<bool> autostartOn() const { return autostartOn_; }

private:
    void rebuild();
    void scheduleRebuild();
    void readAutostart();
    void setAutostart(bool on);

    Uses uses_;
    GroupedScaffold* scaffold_ = nullptr;
    QPointer<GroupedList> list_;
    bool rebuildPending_ = false;
    std::optional<bool> autostartOn_;
    Subscription watch_;
};

DesktopSettingsScreen::Uses desktopSettingsUses(ProviderContainer& container);

// Pushes the page over from's page stack, else opens it as a section.
void openDesktopSettings(QWidget* from, ProviderContainer& container);

// The rows whose titles name the system's own facility.
enum class FacilityRow { tray, flash, sendCtrlEnter };
// The menu bar, the Dock and Cmd on the Mac; the tray, the taskbar and Ctrl
// on the other desktops.
QString facilityRowTitle(const AppLocalizations& l10n, FacilityRow row, PlatformKind kind = platformKind);
// The Windows notifications switch stands only where Windows notifications are.
bool offersWindowsNotifications(PlatformKind kind = platformKind);

// The notification card (then a gap): desktop notifications, the taskbar
// flash (the Dock's bounce on the Mac) and, on Windows, the Windows
// notifications switch.
std::vector<QWidget*> desktopNotificationRows(const AppSettingsUses& uses, QWidget* parent);
// The "Messages" header, then the send-key card and the double-click card,
// each followed by a gap.
std::vector<QWidget*> desktopMessageRows(const AppSettingsUses& uses, QWidget* parent);

} // namespace tolm
