#pragma once
// The system notifier of the desktop: one notification per chat on the
// desktop's notification server, replaced by the next request of that chat,
// with the chat's round avatar, Mark as read and, where the server offers
// inline replies, Reply. The ids the app keeps per chat are notificationId
// of the room; the server's own ids are mapped to them. A reply or a read
// mark goes to the handlers the composition root gives; it is taken only from
// the server that showed that notification, and never while the passcode
// lock is on.

#include "base/completion.h"
#include "base/feed.h"
#include "base/worker.h"
#include "base/task_scope.h"
#include "features/notifications/notification_avatars.h"
#include "features/notifications/system_notifier.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class Clock;
class DesktopNotifications;

// FNV-1a over the room id's UTF-16 units, low 31 bits; 0 and 1 become 2 and 3.
quint32 notificationId(const QString& roomId);

struct MacNotificationWords {
    QString replyTitle;
    QString placeholder;
    QString sendTitle;
    QString readTitle;
    bool operator==(const MacNotificationWords&) const = default;
};

class MacSystemNotifier final : public SystemNotifier {
public:
    static constexpr std::chrono::milliseconds kPictureLimit{2500};

    struct Handlers {
        std::function<void()> open;   // bring the window forward
        std::function<void()> flash;  // ask for attention once
        // None: the answer goes out on answers().
        std::function<void(QString roomId)> read;
        std::function<void(QString roomId, QString text)> reply;
    };

    MacSystemNotifier(std::shared_ptr<DesktopNotifications> service, std::shared_ptr<NotificationAvatars> avatars,
                      Handlers handlers, QString pictureFolder, std::shared_ptr<Clock> clock = nullptr);
    ~MacSystemNotifier() override;

    QCoro::Task<void> init() override;
    QCoro::Task<void> show(ChatNotification notification) override;
    QCoro::Task<void> cancel(QString roomId) override;
    QCoro::Task<void> cancelAll() override;
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<bool> isAllowed() override { co_return true; }
    EventStream<QString>& taps() override { return taps_; }
    EventStream<NotificationAnswer>& answers() override { return answers_; }

    void setWords(const MacNotificationWords& words) { words_ = words; }
    const std::optional<MacNotificationWords>& words() const { return words_; }
    void setShows(bool on) { shows_ = on; }
    void setFlashes(bool on) { flashes_ = on; }
    // Whether the passcode lock is on; until given, answers are refused.
    void setLocked(std::function<bool()> locked) { locked_ = std::move(locked); }
    // Whether a chat's notification stands under the server's id (its Notify
    // answer has come); an answer for an id not known yet is dropped.
    bool isPosted(quint32 serverId) const { return roomOf(serverId).has_value(); }
    // A click that arrives before anyone listens is held for the first listener.
    Subscription listenTaps(std::function<void(const QString&)> onTap);

private:
    void onAction(quint32 serverId, const QString& action);
    void onReplied(quint32 serverId, const QString& text);
    void onClosed(quint32 serverId);
    std::optional<QString> roomOf(quint32 serverId) const;
    bool locked() const { return !locked_ || locked_(); }
    QCoro::Task<std::optional<QString>> drawPicture(const ChatNotification& n, std::uint64_t number);

    std::shared_ptr<DesktopNotifications> service_;
    std::shared_ptr<NotificationAvatars> avatars_;
    Handlers handlers_;
    QString pictureFolder_;
    std::shared_ptr<Clock> clock_;
    std::optional<MacNotificationWords> words_;
    bool shows_ = true;
    bool flashes_ = true;
    std::function<bool()> locked_;
    EventStream<QString> taps_;
    EventStream<NotificationAnswer> answers_;
    std::vector<QString> heldTaps_;
    std::map<QString, std::uint64_t> pending_;
    std::uint64_t counter_ = 0;
    // Rooms whose alerting show was overtaken by a newer one before it was
    // posted: the newer one alerts in its place.
    std::set<QString> owedAlerts_;
    // The server's id of each room's notification.
    std::map<QString, quint32> shown_;
    // A room's Notify call in flight: the next one waits for its id, so it
    // replaces rather than adds.
    std::map<QString, Completion<void>> posting_;
    // The picture file last written for a room: the same picture is not
    // written again for each of the room's messages.
    std::map<QString, std::pair<QByteArray, QString>> pictures_;
    // Pictures are written off the UI thread.
    Worker files_{QStringLiteral("notification-pictures")};
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
