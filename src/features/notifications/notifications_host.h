#pragma once
// Wires the notification centre into the running app: builds it from the
// registry's notifier, keeper, visibility, memory and snapshot, feeds it the
// chat service's incoming messages, chat list and login, the settings, the
// chat alerts and the passcode lock; carries the notifier's answers out
// through the chat service; opens the chat of a clicked notification; and
// moves the app-in-front flag with the application's state (on the desktop
// losing focus counts as leaving the front). The session's pusher comes
// from the maker the composition root hands it.

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/passcode/passcode_controller.h"
#include "data/settings.h"
#include "features/notifications/notification_center.h"
#include "features/notifications/telegram_call_notices.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace tolm {

// The live app's answers: through the chat service.
class ServiceAnswers final : public ChatAnswers {
public:
    // The chat service's refusal of a reply (an encrypted chat), told to the user.
    using Refused = std::function<void(const ChatException&)>;
    // refuses: whether the chat takes nothing from this app (none: every chat takes replies).
    explicit ServiceAnswers(GroupRef<TimelineOps> timeline, std::function<bool(const QString&)> refuses = {},
                            Refused refused = {})
        : timeline_(std::move(timeline)), refuses_(std::move(refuses)), refused_(std::move(refused)) {}
    // Sends (as a reply to the newest message when known), then marks the
    // chat read, without waiting; answers true at once. A send that fails
    // leaves the chat unread. A chat that refuses replies gets neither: the
    // refusal is told and the answer is false.
    QCoro::Task<bool> reply(QString roomId, QString text, std::optional<NewestMessage> newest) override;
    QCoro::Task<void> read(QString roomId, std::optional<NewestMessage> newest) override;

private:
    static QCoro::Task<void> sendAndRead(GroupRef<TimelineOps> timeline, QString roomId, QString text,
                                         std::optional<QString> replyTo, Refused refused);
    GroupRef<TimelineOps> timeline_;
    std::function<bool(const QString&)> refuses_;
    Refused refused_;
    TaskScope tasks_;
};

// Makes the session's pusher for the chat service; language gives the app's
// language at the time it asks.
using SessionPushMaker = std::function<std::unique_ptr<SessionPush>(
    ProviderContainer& container, std::shared_ptr<ChatService> service, std::function<QString()> language)>;

// What the host is given by whoever makes it (notificationsHostUsesOf).
struct NotificationsHostUses {
    // Empty: nobody is signed in.
    GroupRef<SessionOps> session;
    GroupRef<IncomingOps> incoming;
    GroupRef<ChatListOps> chatList;
    GroupRef<ProfileOps> profile;
    GroupRef<TimelineOps> timeline;
    std::shared_ptr<SystemNotifier> notifier;
    std::shared_ptr<ChatVisibility> visibility;
    std::shared_ptr<AppInFront> inFront;
    std::shared_ptr<BackgroundKeeper> keeper;
    std::shared_ptr<NotificationMemory> memory;
    std::shared_ptr<const NotificationSnapshot> snapshot;
    std::shared_ptr<NotificationCenterSlot> centreSlot;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<PasscodeController> passcode;
    Watched<PasscodeState> passcodeState;
    Watched<AppSettings> settings;
    Watched<ChatAlerts> alerts;
    std::function<void()> markPermissionAsked;
    // The session's pusher; language gives the app's language at the time it asks.
    std::function<std::unique_ptr<SessionPush>(std::function<QString()> language)> makePush;
    std::function<void(QWidget* from, const QString& roomId, const std::optional<QString>& title)> openChat;
    // Where Telegram calls ring; none off the desktop, where the push path rings them.
    std::shared_ptr<TelegramCallChats> telegramCalls;
};

// The host as the app makes it; service: none when nobody is signed in.
NotificationsHostUses notificationsHostUsesOf(ProviderContainer& container, std::shared_ptr<ChatService> service,
                                              SessionPushMaker makePush);

class NotificationsHost final : public QObject {
    Q_OBJECT
public:
    // root: where a clicked chat opens from, and whose language the texts take.
    NotificationsHost(NotificationsHostUses uses, QWidget* root);
    ~NotificationsHost() override;

    NotificationCenter* centre() const { return centre_.get(); }
    SessionPush* push() const { return push_.get(); }
    // The application's state: in front when active.
    void applicationActive(bool active);
    // Texts again (the language changed).
    void refresh();

private:
    void watchNotifier();
    void openPending();
    QCoro::Task<void> comeToFront();
    NotificationPrefs prefsNow() const;
    AppLocalizations strings() const;

    NotificationsHostUses uses_;
    QPointer<QWidget> root_;
    std::shared_ptr<ServiceAnswers> answers_;
    std::unique_ptr<NotificationCenter> centre_;
    std::unique_ptr<SessionPush> push_;
    std::unique_ptr<TelegramCallNotices> telegramCallNotices_;
    std::shared_ptr<ChatRowsFeed> chats_;
    ChatRows lastChats_;
    std::optional<QString> pendingRoom_;
    bool loggedIn_ = false;
    bool foreground_ = true;
    int generation_ = 0;
    std::vector<Subscription> subscriptions_;
    TaskScope answering_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
