#pragma once
// The notification centre: turns each new message of the chat service's
// incoming-message feed into one system notification per chat. Each chat
// has a pile of its newest 7 lines and the event ids it took; every show
// replaces the chat's notification. It applies the notify rules, the
// network switches and the chat on screen, takes each event once (1000
// handled ids that survive restarts), alerts a chat no more than once per
// 5 s, hides all content while the passcode lock says so, cancels a chat's
// notification once it has no unread messages, carries out replies and
// read marks, and saves its piles after every change.

#include "base/clock.h"
#include "base/completion.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "data/models.h"
#include "data/notify_rules.h"
#include "features/notifications/chat_alert_store.h"
#include "features/notifications/notification_memory.h"
#include "features/notifications/notification_records.h"
#include "features/notifications/system_notifier.h"
#include "l10n/app_localizations.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

struct AppSettings;
class BridgeTable;

// The settings the centre reads.
struct NotificationPrefs {
    NotifyRules notify;
    ChatAlerts alerts;
    bool stayConnected = true;
    bool notificationPermissionAsked = false;
    bool telegramNotifications = true;
    bool whatsappNotifications = true;
    bool instagramNotifications = true;
    bool inAppSound = true;
    bool inAppPreview = true;
    bool dark = false;

    // dark: the settings' night rule at now, else the system's brightness.
    static NotificationPrefs of(const AppSettings& settings, const ChatAlerts& alerts, bool systemDark,
                                const QDateTime& now);
    bool operator==(const NotificationPrefs&) const = default;
};

class NotificationCenter {
public:
    static constexpr std::size_t kLines = 7;
    static constexpr std::size_t kHandled = 1000;
    static constexpr std::chrono::milliseconds kAlertGap{5000};

    struct Uses {
        std::shared_ptr<BackgroundKeeper> keeper;
        // Whether private content must be hidden (the passcode lock), asked on every show.
        std::function<bool()> hides;
        std::shared_ptr<NotificationMemory> memory;
        std::shared_ptr<SystemNotifier> notifier;
        std::shared_ptr<ChatVisibility> visibility;
        std::function<void()> onPermissionAsked;
        // None: the system clock.
        std::shared_ptr<Clock> clock;
        // Marks bridge ghosts in the senders' names; none keeps names as given.
        std::shared_ptr<const BridgeTable> bridges;
    };

    NotificationCenter(Uses uses, NotificationPrefs prefs, PushMode mode,
                       std::shared_ptr<const NotificationSnapshot> snapshot, AppLocalizations strings);
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    void onIncoming(const IncomingMessage& message);
    QCoro::Task<void> onSignedIn(bool signedIn);
    void onChats(const std::vector<ChatSummaryPtr>& chats);
    void updatePrefs(NotificationPrefs prefs);
    void updateStrings(AppLocalizations strings);
    void updatePush(PushMode mode);
    void holdForUpdate(bool held);
    // Re-shows every pile quietly (the passcode locked).
    void relock();
    void showAgain(const QString& roomId);
    std::optional<NewestMessage> newest(const QString& roomId) const;
    // Completes once every notifier call and save in flight is over.
    QCoro::Task<void> idle();
    void dispose();

    // For answers and tests.
    void cancel(const QString& roomId);
    struct Pile {
        QString title;
        bool direct = false;
        bool channel = false;
        ChatNetwork network = ChatNetwork::vantor;
        NotificationAvatar avatar;
        bool reply = false;
        std::deque<NotificationLine> lines;
        std::vector<QString> ids;
        std::set<QString> idSet;
    };
    const Pile* pile(const QString& roomId) const;
    const std::deque<QString>& handled() const { return handled_; }
    std::size_t pileCount() const { return piles_.size(); }
    const NotificationPrefs& prefs() const { return prefs_; }
    NotificationSnapshot snapshot() const;

private:
    Pile& pileFor(const QString& roomId);
    void accept(const IncomingMessage& message);
    void show(const QString& roomId, const Pile& pile, bool quiet, bool silent);
    void cancelAll();
    void save();
    void restore(const NotificationSnapshot& snapshot);
    void track(QCoro::Task<void> operation);
    void syncKeeper();
    QCoro::Task<void> applyKeeper();
    QCoro::Task<void> keeperLoop();
    void onVisibility();
    QString lineText(const IncomingMessage& message) const;
    NotificationAvatar chatAvatar(const IncomingMessage& message) const;
    QDateTime now() const;

    Uses uses_;
    NotificationPrefs prefs_;
    PushMode mode_;
    AppLocalizations strings_;
    std::vector<std::pair<QString, Pile>> piles_;
    std::map<QString, QDateTime> alertedAt_;
    std::deque<QString> handled_;
    std::set<QString> handledSet_;
    std::set<QString> unread_;
    std::optional<std::set<QString>> kept_;
    bool signedIn_ = false;
    bool heldForUpdate_ = false;
    std::optional<QString> keeperText_;
    int pending_ = 0;
    std::vector<Completion<void>> idleWaiters_;
    // Keeper updates run one after another; a change while one runs asks
    // for one more.
    bool keeperRunning_ = false;
    bool keeperAgain_ = false;
    Subscription visibility_;
    TaskScope tasks_;  // last: cancelled first

    friend QCoro::Task<void> answerNotification(NotificationAnswer, NotificationCenter&, ChatAnswers&);
};

// Carries one answer out: a read mark cancels the pile and marks the chat
// read; a reply sends, then cancels the pile or, when refused or empty,
// shows it again. Completes after the centre is idle; ends with
// TaskCancelled, touching nothing, when the centre goes meanwhile.
QCoro::Task<void> answerNotification(NotificationAnswer answer, NotificationCenter& centre, ChatAnswers& answers);

} // namespace tolm
