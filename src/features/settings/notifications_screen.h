#pragma once
// The "Notifications and sounds" page: the three chat kinds with their
// switches and exception counts, the in-app switches, the system permission
// and the reset of every notification setting; the page of one kind with
// its preview and sound switches and its exceptions (chats muted on the
// server, or notifying although their kind is off), and the picker that adds
// one. Exceptions are read from the server chat list and the settings' rules
// each time the page is built; every change goes through the settings
// controller, which writes the settings only after the server took the mute.
// Element keys: "notifications-settings", "notify-private", "notify-groups",
// "notify-channels" (switches end in "-switch"), "inapp-sound",
// "inapp-preview", "notif-permission", the phone look's "delivery",
// "stay-connected", "stay-connected-note" and "battery", "notify-reset", "notify-type",
// "notify-enabled", "notify-preview", "notify-sound", "notify-add-exception",
// "notify-exception-<room>", "notify-delete-exceptions", "exception-picker",
// "notify-pick-<room>".

#include "base/registry/watched.h"
#include "data/chat_feeds.h"
#include "data/group_ref.h"
#include "data/notify_rules.h"
#include "features/push/push_controller.h"
#include "features/settings/account_page.h"
#include "features/settings/settings_uses.h"

#include <optional>
#include <vector>

namespace tolm {

class AppLocalizations;
class ChatListOps;
class SystemNotifier;

// How notifications reach the phone look while it is in the background, as
// the page names it. This machine has no push messaging service, so the push
// controller stays unavailable and the background connection is what serves.
extern const Provider<PushMode> notifyPushModeProvider;
// The delivery caption of a push mode.
QString notifyDeliveryText(const AppLocalizations& l10n, PushMode mode);

// The server chat list with the rows' avatars, and the rules read from the
// settings: what the exception lists and the picker show.
struct NotifyChatsUses {
    GroupRef<ChatListOps> chatList;
    GroupRef<MediaOps> media;
    GroupRef<ProfileOps> profile;
    Watched<NotifyRules> rules;
};

struct NotifyTypeUses {
    NotifyChatsUses chats;
    std::shared_ptr<SettingsController> control;
    AccountSectionOpener elsewhere;
};

struct NotificationsSettingsUses {
    AppSettingsUses settings;
    NotifyTypeUses kinds;
    Watched<bool> desktop;
    Watched<PushMode> pushMode;
    std::shared_ptr<SystemNotifier> notifier;
};

NotifyTypeUses notifyTypeUsesOf(ProviderContainer& container);
NotificationsSettingsUses notificationsSettingsUsesOf(ProviderContainer& container);

class NotificationsSettingsScreen : public AccountPage {
    Q_OBJECT
public:
    explicit NotificationsSettingsScreen(NotificationsSettingsUses uses, QWidget* parent = nullptr);
    ~NotificationsSettingsScreen() override;

    // The system's answer as last read (none before it came).
    std::optional<bool> allowed() const { return allowed_; }
    // Opens the page of one kind over this one.
    void openKind(NotifyType kind);
    // What the kind's switch does: at once without exceptions, else after the notice.
    void switchKind(NotifyType kind, bool on, int exceptions);

protected:
    QString title() const override;
    void build(GroupedList& list) override;

private:
    QCoro::Task<void> askSwitch(NotifyType kind, bool on, int exceptions);
    QCoro::Task<void> reset(std::vector<ChatSummaryPtr> chats);
    QCoro::Task<void> readPermission();
    QCoro::Task<void> openSystemSettings();

    NotificationsSettingsUses uses_;
    std::vector<ChatSummaryPtr> chats_;
    std::optional<bool> allowed_;
    std::shared_ptr<ChatRowsFeed> chatFeed_;
    Subscription chatsWatch_;
    Subscription settingsWatch_;
};

class NotifyTypeScreen : public AccountPage {
    Q_OBJECT
public:
    NotifyTypeScreen(NotifyTypeUses uses, NotifyType kind, QWidget* parent = nullptr);
    ~NotifyTypeScreen() override;

    NotifyType kind() const { return kind_; }
    std::vector<NotifyException> exceptions() const;

protected:
    QString title() const override;
    void build(GroupedList& list) override;

private:
    void add();
    void added(ChatSummaryPtr chat);
    QCoro::Task<void> options(NotifyException exception);
    QCoro::Task<void> deleteAll(std::vector<NotifyException> exceptions);
    QCoro::Task<void> mute(QString roomId, bool direct, bool muted);

    NotifyTypeUses uses_;
    NotifyType kind_;
    std::vector<ChatSummaryPtr> chats_;
    std::shared_ptr<ChatRowsFeed> chatFeed_;
    Subscription chatsWatch_;
    Subscription settingsWatch_;
};

// The chats that can become exceptions of kind, in list order: not the
// saved-messages chats, of that kind, not exceptions already.
std::vector<ChatSummaryPtr> exceptionCandidates(NotifyType kind, const std::vector<ChatSummaryPtr>& chats,
                                                const NotifyRules& rules);

// The picker of a chat to add as an exception; onPicked is told the chat
// when one is tapped, after the picker left.
class ExceptionPicker : public AccountPage {
    Q_OBJECT
public:
    ExceptionPicker(NotifyChatsUses uses, NotifyType kind, std::function<void(ChatSummaryPtr)> onPicked,
                    QWidget* parent = nullptr);
    ~ExceptionPicker() override;

protected:
    QString title() const override;
    void build(GroupedList& list) override;

private:
    NotifyChatsUses uses_;
    NotifyType kind_;
    std::function<void(ChatSummaryPtr)> onPicked_;
    std::vector<ChatSummaryPtr> chats_;
    std::shared_ptr<ChatRowsFeed> chatFeed_;
    Subscription chatsWatch_;
};

// Pushes the notification settings page over from.
void openNotificationSettings(QWidget* from, ProviderContainer& container);

} // namespace tolm
