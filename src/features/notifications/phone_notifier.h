#pragma once
// The phone build's system notifier and its conversation shortcuts, kept as
// decisions without a system binding: no phone system runs this build, so
// the notification service and the shortcuts channel are interfaces that
// tests answer. Per request the notifier draws the chat's icon and the
// senders' icons, publishes the chat as a conversation shortcut, picks the
// alert's channel and shows the notification.

#include "base/feed.h"
#include "base/task_scope.h"
#include "features/notifications/chat_alert_store.h"
#include "features/notifications/notification_avatars.h"
#include "features/notifications/system_notifier.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

class Clock;

struct ConversationShortcut {
    QString id;
    QString title;
    quint32 notificationId = 0;
    bool group = false;
    std::optional<QByteArray> icon;
    std::optional<QString> personKey;
    std::optional<QString> personName;
    std::optional<QByteArray> personIcon;

    // "id", "title", "notificationId", "group", then what is present.
    QVariantMap toMap() const;
    // Equal fields, and icons that are the very same buffers.
    bool sameAs(const ConversationShortcut& other) const;
};

// The method channel "com.vantor.chat/shortcuts".
class ShortcutChannel {
public:
    virtual ~ShortcutChannel() = default;
    // The answer of "publish" or "retain"; none when there is none.
    virtual QCoro::Task<std::optional<bool>> invoke(QString method, QVariantMap argument) = 0;
};

class ConversationShortcuts {
public:
    explicit ConversationShortcuts(std::shared_ptr<ShortcutChannel> channel) : channel_(std::move(channel)) {}
    QCoro::Task<bool> publish(ConversationShortcut shortcut);
    QCoro::Task<void> retain(std::set<QString> roomIds);
    const std::optional<QString>& lastPublished() const { return last_; }

private:
    std::shared_ptr<ShortcutChannel> channel_;
    std::map<QString, ConversationShortcut> published_;
    std::optional<QString> last_;
};

// What the phone system is asked to show.
struct PhoneNotice {
    quint32 id = 0;
    QString title;
    QString body;
    QString payload;
    QString channelId;  // "" for the standard alert
    bool vibrates = true;
    struct Entry {
        QString sender;
        QString text;
        std::optional<QByteArray> picture;
    };
    std::vector<Entry> entries;
    bool replyButton = false;
    bool readButton = false;
    std::optional<QByteArray> icon;
};

class PhoneNotificationService {
public:
    virtual ~PhoneNotificationService() = default;
    virtual QCoro::Task<void> show(PhoneNotice notice) = 0;
    virtual QCoro::Task<void> cancel(quint32 id) = 0;
};

class AndroidSystemNotifier final : public SystemNotifier {
public:
    static constexpr std::chrono::milliseconds kDrawLimit{2500};

    AndroidSystemNotifier(std::shared_ptr<PhoneNotificationService> service, std::shared_ptr<NotificationAvatars> avatars,
                          std::shared_ptr<ShortcutChannel> shortcuts, std::shared_ptr<Clock> clock = nullptr);
    ~AndroidSystemNotifier() override;

    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<void> show(ChatNotification notification) override;
    QCoro::Task<void> cancel(QString roomId) override;
    QCoro::Task<void> cancelAll() override;
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<bool> isAllowed() override { co_return true; }
    EventStream<QString>& taps() override { return taps_; }
    EventStream<NotificationAnswer>& answers() override { return answers_; }
    QCoro::Task<void> keepConversations(std::set<QString> roomIds) override;
    void keepAlertChannels(std::set<QString> channelIds) { channels_ = std::move(channelIds); }

    const std::set<QString>& attention() const { return attention_; }
    ConversationShortcuts& shortcuts() { return shortcuts_; }

private:
    QCoro::Task<std::optional<QByteArray>> drawLimited(NotificationAvatar avatar, bool dark, int size);

    std::shared_ptr<PhoneNotificationService> service_;
    std::shared_ptr<NotificationAvatars> avatars_;
    ConversationShortcuts shortcuts_;
    std::shared_ptr<Clock> clock_;
    std::map<QString, std::uint64_t> pending_;
    std::uint64_t counter_ = 0;
    std::set<QString> attention_;
    std::set<QString> channels_;
    EventStream<QString> taps_;
    EventStream<NotificationAnswer> answers_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
