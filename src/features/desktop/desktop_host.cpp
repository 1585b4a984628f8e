#include "features/desktop/desktop_host.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/session_ops.h"
#include "features/window/interface_scale.h"

#include "base/clock.h"
#include "data/settings.h"
#include "data/settings_controller.h"
#include "widgets/chat_pane.h"
#include "features/desktop/main_menu.h"
#include "l10n/app_localizations.h"
#include "widgets/texts/chat_text.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace tolm {

namespace {

bool counts(const ChatSummary& chat) { return !chat.forumId && (chat.unreadCount > 0 || chat.markedUnread); }

const char* labelKey(const QString& key) {
    if (key == QLatin1String("hide")) return "trayHide";
    if (key == QLatin1String("open")) return "trayOpen";
    if (key == QLatin1String("notifications-off")) return "trayNotificationsOff";
    if (key == QLatin1String("notifications-on")) return "trayNotificationsOn";
    return "trayQuit";
}

} // namespace

WindowBadge unreadBadgeOf(const ChatRows& chats) {
    std::int64_t sum = 0;
    bool allMuted = true;
    for (const auto& chat : chats) {
        if (!chat || !counts(*chat)) continue;
        sum += chat->unreadCount > 0 ? chat->unreadCount : 1;
        allMuted = allMuted && chat->isMuted;
    }
    if (sum == 0) return {};
    return WindowBadge{static_cast<int>(std::min<std::int64_t>(sum, std::numeric_limits<int>::max())), allMuted};
}

WindowBadge macBadgeOf(const ChatRows& chats) {
    int count = 0;
    for (const auto& chat : chats)
        if (chat && chat->isDirect && !chat->isMuted && counts(*chat)) ++count;
    return WindowBadge{count, false};
}

QString windowTitle(const WindowBadge& badge, const QString& chatTitle) {
    QString base = QStringLiteral("Tolm by Vantor");
    if (badge.count != 0) base += QStringLiteral(" (%1)").arg(badge.count);
    if (chatTitle.isEmpty()) return base;
    return chatTitle + QStringLiteral(" \u2013 ") + base;
}

QString trayTooltip(const WindowBadge& badge) { return windowTitle(badge); }

std::vector<QString> trayMenuKeys(bool windowShown, bool notificationsOn) {
    return {windowShown ? QStringLiteral("hide") : QStringLiteral("open"),
            notificationsOn ? QStringLiteral("notifications-off") : QStringLiteral("notifications-on"),
            QStringLiteral("quit")};
}

std::vector<TrayItem> trayMenuItems(const std::vector<QString>& keys, const AppLocalizations& l10n) {
    std::vector<TrayItem> items;
    for (const QString& key : keys) items.push_back({key, l10n.text(labelKey(key))});
    return items;
}

bool trayClickHides(const std::optional<QDateTime>& lastFocusLoss, bool focused, const QDateTime& now, bool visible) {
    if (!visible) return false;
    if (focused) return true;
    return lastFocusLoss && lastFocusLoss->msecsTo(now) < DesktopHost::kFocusGrace.count();
}

DesktopHost::DesktopHost(QWidget* root, Uses uses, DesktopHostOptions options)
    : QObject(root), uses_(std::move(uses)), root_(root), options_(options) {
    window_ = uses_.window;
    tray_ = uses_.tray;
    clock_ = uses_.clock;
    if (!window_) window_ = std::make_shared<NoDesktopWindow>();
    if (!tray_) tray_ = std::make_shared<NoAppTray>();
    if (!clock_) clock_ = SystemClock::shared();

    subscriptions_.push_back(window_->closeRequests().listen([this](const CloseRequest&) { close(); }));
    subscriptions_.push_back(window_->focusChanges().listen([this](const bool& focused) {
        focused_ = focused;
        if (!focused) lastFocusLoss_ = clock_->now();
        refreshTray();
    }));
    subscriptions_.push_back(window_->boundsChanges().listen([this](const QRectF& rect) { boundsChanged(rect); }));
    subscriptions_.push_back(tray_->clicks().listen([this](const TrayClick&) { tasks_.spawn(clicked()); }));
    subscriptions_.push_back(tray_->choices().listen([this](const QString& key) { choose(key); }));
    subscriptions_.push_back(uses_.settings.listen([this](const AppSettings& settings) {
        scaleWindow(settings.interfaceScale);
        const std::pair<bool, bool> tray{settings.trayIcon, settings.desktopNotifications};
        if (tray == lastTraySettings_) return;
        lastTraySettings_ = tray;
        refreshTray();
    }));
    scaleWindow(uses_.settings().interfaceScale);
    lastTraySettings_ = std::pair(uses_.settings().trayIcon, uses_.settings().desktopNotifications);
    subscriptions_.push_back(uses_.pane.listen([this](const std::optional<OpenChat>&) { update(); }));
    if (uses_.session)
        subscriptions_.push_back(uses_.session->loggedIn().listen([this](const bool& in) { watchLogin(in); }));

    if (root_) {
        auto shortcut = [this](QKeySequence keys, auto action) {
            auto* s = new QShortcut(keys, root_, std::move(action));
            s->setContext(Qt::WindowShortcut);
        };
        shortcut(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });
        shortcut(QKeySequence(Qt::CTRL | Qt::Key_M), [this] { tasks_.spawn(window_->minimize()); });
        shortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { quit(); });
    }
    // The main menu's quit entry quits through here.
    quitAction_ = uses_.quit;
    if (quitAction_) quitAction_->quit = [this] { quit(); };
    update();
    QMetaObject::invokeMethod(this, [this] { refreshTray(); }, Qt::QueuedConnection);
}

DesktopHost::~DesktopHost() {
    if (quitAction_) quitAction_->quit = nullptr;
    tasks_.cancel();
    subscriptions_.clear();
    chatsSub_ = {};
}

AppLocalizations DesktopHost::l10n() const { return AppLocalizations::of(root_.data()); }

void DesktopHost::watchLogin(bool loggedIn) {
    if (loggedIn_ == loggedIn) return;
    loggedIn_ = loggedIn;
    chatsSub_ = {};
    chatsFeed_.reset();
    chats_.clear();
    if (loggedIn && uses_.chatList) {
        chatsFeed_ = uses_.chatList->watchChats();
        chatsSub_ = chatsFeed_->listen(
            [this](const ChatRows& rows) {
                chats_ = rows;
                update();
            },
            [](std::exception_ptr) {});
    }
    update();
}

QString DesktopHost::openChatTitle() const {
    const std::optional<OpenChat> open = uses_.pane();
    if (!open) return {};
    for (const auto& chat : chats_)
        if (chat && chat->id == open->roomId) return chatTitle(l10n(), *chat);
    return open->title.value_or(QString());
}

void DesktopHost::setDark(bool dark) {
    if (lastDark_ == dark) return;
    lastDark_ = dark;
    tasks_.spawn(window_->setDark(dark));
}

void DesktopHost::refresh() {
    lastTitle_.reset();
    lastBadge_.reset();
    update();
    refreshTray();
}

void DesktopHost::update() {
    if (quitting_) return;
    const WindowBadge badge = loggedIn_.value_or(false)
                                  ? (options_.macBadge ? macBadgeOf(chats_) : unreadBadgeOf(chats_))
                                  : WindowBadge{};
    badge_ = badge;
    const QString title = windowTitle(badge, openChatTitle());
    if (title != lastTitle_) {
        lastTitle_ = title;
        tasks_.spawn(window_->setTitle(title));
    }
    if (badge != lastBadge_) {
        lastBadge_ = badge;
        tasks_.spawn(window_->setBadge(badge, l10n().taskbarUnread(badge.count)));
        refreshTray();
    }
}

void DesktopHost::refreshTray() {
    if (quitting_) return;
    tasks_.spawn(refreshingTray());
}

QCoro::Task<void> DesktopHost::refreshingTray() {
    const AppSettings settings = uses_.settings();
    std::shared_ptr<AppTray> tray = tray_;
    try {
        if (!settings.trayIcon) {
            co_await tasks_.run(tray->remove());
            co_return;
        }
        const WindowBadge badge = badge_;
        if (options_.macBadge) co_await tasks_.run(window_->setBadge(badge, l10n().taskbarUnread(badge.count)));
        co_await tasks_.run(tray->show(badge, trayTooltip(badge)));
        // Not focused: not shown, without asking.
        const bool shown = focused_ && co_await tasks_.run(window_->isVisible());
        if (quitting_) co_return;
        co_await tasks_.run(tray->setMenu(trayMenuItems(trayMenuKeys(shown, settings.desktopNotifications), l10n())));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // The next refresh tries again.
    }
}

QCoro::Task<void> DesktopHost::clicked() {
    const bool visible = co_await tasks_.run(window_->isVisible());
    if (trayClickHides(lastFocusLoss_, focused_, clock_->now(), visible)) co_await tasks_.run(window_->hide());
    else co_await tasks_.run(window_->show());
    refreshTray();
}

void DesktopHost::choose(const QString& key) {
    if (key == QLatin1String("hide")) {
        tasks_.spawn(hiding());
    } else if (key == QLatin1String("open")) {
        tasks_.spawn(showing());
    } else if (key == QLatin1String("notifications-off")) {
        uses_.settingsChanges->setDesktopNotifications(false);
    } else if (key == QLatin1String("notifications-on")) {
        uses_.settingsChanges->setDesktopNotifications(true);
    } else if (key == QLatin1String("quit")) {
        quit();
    }
}

QCoro::Task<void> DesktopHost::hiding() {
    co_await tasks_.run(window_->hide());
    refreshTray();
}

QCoro::Task<void> DesktopHost::showing() {
    co_await tasks_.run(window_->show());
    refreshTray();
}

void DesktopHost::close() {
    if (quitting_) return;
    const AppSettings settings = uses_.settings();
    if (options_.closeAlwaysQuits || !settings.trayIcon || !tray_->available()) {
        quit();
        return;
    }
    // The app keeps running in the tray.
    if (uses_.pane()) uses_.paneChanges->close();
    tasks_.spawn(hiding());
}

void DesktopHost::quit() {
    if (quitting_) return;
    quitting_ = true;
    boundsTimer_.reset();
    tasks_.spawn(quitting());
}

QCoro::Task<void> DesktopHost::quitting() {
    // Held here: the window's end takes the app's views, and this host, with it.
    std::shared_ptr<DesktopWindow> window = window_;
    std::shared_ptr<AppTray> tray = tray_;
    try {
        co_await tray->remove();
    } catch (...) {
        // A tray that cannot go must not keep the app running.
    }
    co_await window->quit();
}

void DesktopHost::boundsChanged(const QRectF& rect) {
    if (quitting_) return;
    boundsTimer_ = clock_->startTimer(kBoundsDelay, [this, rect] {
        if (rect.width() > 0 && rect.height() > 0) tasks_.spawn(savingBounds(rect));
    });
}

QCoro::Task<void> DesktopHost::savingBounds(QRectF rect) {
    const bool maximized = co_await tasks_.run(window_->isMaximized());
    std::shared_ptr<SettingsController> settings = uses_.settingsChanges;
    const std::optional<WindowBounds> stored = settings->state().windowBounds;
    if (maximized && stored) {
        // The normal frame outlives maximising.
        WindowBounds kept = *stored;
        kept.maximized = true;
        settings->setWindowBounds(kept);
        co_return;
    }
    settings->setWindowBounds(WindowBounds{rect.x(), rect.y(), rect.width(), rect.height(), maximized});
}

void DesktopHost::scaleWindow(int setting) {
    if (setting == lastScale_) return;
    lastScale_ = setting;
    // The window's least size is 380 × 480 app pixels under the scale.
    tasks_.spawn(window_->setMinimumSize(scaledMinimumWindowSize(setting, realDeviceRatio(root_))));
}

} // namespace tolm
