#pragma once
// The desktop frame around the whole app: it decides what the window's close
// button does, keeps the window title (with the unread count), the frame
// brightness and the launcher badge current, runs the tray icon with its
// tooltip and menu, answers tray clicks, saves the window's bounds a second
// after the last move or resize, and offers Ctrl+W (close), Ctrl+M
// (minimise) and Ctrl+Q (quit).

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/settings.h"
#include "features/desktop/app_tray.h"
#include "features/window/desktop_window.h"
#include "platform/platform_kind.h"
#include "widgets/chat_pane.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace tolm {

class AppLocalizations;
struct AppQuit;
class Clock;
class SettingsController;
class TimerHandle;

// Over the chats that are not forum topics and have unread messages or are
// marked unread: the sum of their unread counts (a marked chat without any
// adds 1); muted when every counted chat is muted.
WindowBadge unreadBadgeOf(const ChatRows& chats);
// The number of unread one-to-one chats that are not muted and not topics.
WindowBadge macBadgeOf(const ChatRows& chats);
// "Tolm by Vantor", " (count)" when there is one; an open chat's title before
// it, joined by an en dash.
QString windowTitle(const WindowBadge& badge, const QString& chatTitle = {});
QString trayTooltip(const WindowBadge& badge);
// "hide" or "open", "notifications-off" or "notifications-on", "quit".
std::vector<QString> trayMenuKeys(bool windowShown, bool notificationsOn);
std::vector<TrayItem> trayMenuItems(const std::vector<QString>& keys, const AppLocalizations& l10n);
// A click hides a visible window that has focus or lost it less than 500 ms before.
bool trayClickHides(const std::optional<QDateTime>& lastFocusLoss, bool focused, const QDateTime& now, bool visible);

struct DesktopHostOptions {
    // The Dock's rule: the badge counts unread private chats, and the Dock
    // badge is set again with the tray. Elsewhere the launcher count is the
    // sum of unread messages.
    bool macBadge = platformIsMac;
    // Closing always quits, tray or not.
    bool closeAlwaysQuits = false;
};

class DesktopHost : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kBoundsDelay{1000};
    static constexpr std::chrono::milliseconds kFocusGrace{500};

    // root: the app's root view; its locale chooses the texts and its window
    // takes the shortcuts.
    // What the host is given by the app (a test's fakes).
    struct Uses {
        // The chat service's login and chats, whose unread count the tray
        // follows; none: nobody is signed in.
        GroupRef<SessionOps> session;
        GroupRef<ChatListOps> chatList;
        std::shared_ptr<DesktopWindow> window;  // none: a window that does nothing
        std::shared_ptr<AppTray> tray;          // none: no tray
        std::shared_ptr<Clock> clock;           // none: the system's
        Watched<AppSettings> settings;
        std::shared_ptr<SettingsController> settingsChanges;
        // The chat open in the pane, which the title names.
        Watched<std::optional<OpenChat>> pane;
        std::shared_ptr<ChatPaneController> paneChanges;
        std::shared_ptr<AppQuit> quit;  // the main menu's quit entry
    };

    DesktopHost(QWidget* root, Uses uses, DesktopHostOptions options = {});
    ~DesktopHost() override;

    // The theme's brightness, from the app root; the frame follows it.
    void setDark(bool dark);
    // Texts again (the language changed).
    void refresh();

    // The close button, the system's close command and Ctrl+W: into the tray
    // while the tray icon is on and a tray exists, else quit.
    void close();
    void quit();

    const WindowBadge& badge() const { return badge_; }
    const std::optional<QString>& lastTitle() const { return lastTitle_; }

private:
    void watchLogin(bool loggedIn);
    void update();
    void refreshTray();
    QCoro::Task<void> refreshingTray();
    QCoro::Task<void> clicked();
    void choose(const QString& key);
    void boundsChanged(const QRectF& rect);
    QCoro::Task<void> savingBounds(QRectF rect);
    QCoro::Task<void> quitting();
    QCoro::Task<void> hiding();
    QCoro::Task<void> showing();
    QString openChatTitle() const;
    void scaleWindow(int setting);
    AppLocalizations l10n() const;

    Uses uses_;
    QPointer<QWidget> root_;
    DesktopHostOptions options_;
    std::shared_ptr<DesktopWindow> window_;
    std::shared_ptr<AppTray> tray_;
    std::shared_ptr<Clock> clock_;
    bool focused_ = true;
    std::optional<QDateTime> lastFocusLoss_;
    std::optional<bool> loggedIn_;
    ChatRows chats_;
    std::shared_ptr<ChatRowsFeed> chatsFeed_;
    Subscription chatsSub_;
    std::vector<Subscription> subscriptions_;
    std::unique_ptr<TimerHandle> boundsTimer_;
    WindowBadge badge_;
    std::optional<QString> lastTitle_;
    std::optional<bool> lastDark_;
    std::optional<WindowBadge> lastBadge_;
    std::optional<std::pair<bool, bool>> lastTraySettings_;
    std::shared_ptr<AppQuit> quitAction_;
    bool quitting_ = false;
    std::optional<int> lastScale_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
