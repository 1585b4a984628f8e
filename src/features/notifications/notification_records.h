#pragma once
// The values the notification centre, the system notifier, the memory and
// the answer paths hand each other, and the small interfaces around the
// centre with their do-nothing defaults: the background keeper, which chat
// screens are open (ChatVisibility), whether the app is in front, and the
// session's pusher that tells how pushes reach the device.

#include "base/feed.h"
#include "base/registry/registry.h"
#include "content/model_enums.h"
#include "data/chat_alert.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

// The picture of a chat or a sender in a notification.
struct NotificationAvatar {
    bool saved = false;               // the saved-messages bookmark
    QString id;                       // seeds the colour and the cache key
    QString name;                     // gives the initials
    std::optional<QString> picture;   // mxc address
    ChatNetwork network = ChatNetwork::vantor;  // whose badge is drawn

    static NotificationAvatar savedAvatar() { return NotificationAvatar{true, {}, {}, std::nullopt, ChatNetwork::vantor}; }
    // "saved", or id, name and picture joined by "|".
    QString text() const;
    bool operator==(const NotificationAvatar&) const = default;
};

struct NotificationLine {
    QString senderId;
    QString sender;  // shown name
    NotificationAvatar avatar;
    QString text;
    QDateTime time;

    QString toText() const { return sender + QStringLiteral(": ") + text; }
    bool operator==(const NotificationLine&) const = default;
};

struct NotificationActions {
    std::optional<QString> replyHint;  // none: replying is not offered
    QString replyLabel;
    QString readLabel;

    bool operator==(const NotificationActions&) const = default;
};

// One request to show a chat's notification; it replaces the chat's last.
struct ChatNotification {
    QString roomId;
    ChatAlert alert;
    bool hidden = false;  // content hidden by the passcode lock
    ChatNetwork network = ChatNetwork::vantor;
    std::optional<NotificationActions> actions;
    bool attention = false;  // plays its sound and asks for attention
    QString title;
    NotificationAvatar avatar;
    bool dark = false;
    QString body;
    bool direct = false;
    std::vector<NotificationLine> lines;
    bool sound = false;
    QString channelName;
    QString ownName;
    std::optional<QString> subtitle;

    bool operator==(const ChatNotification&) const = default;
};

// A reply (with text) or a mark-as-read (without) given from a notification.
struct NotificationAnswer {
    QString chat;
    std::optional<QString> text;

    // "reply" gives a reply (empty text without input), "read" a read mark;
    // an empty payload or another action gives none.
    static std::optional<NotificationAnswer> fromAction(const QString& actionId, const QString& payload,
                                                        const std::optional<QString>& input);
    nlohmann::ordered_json toJson() const;
    QString toText() const { return (text ? QStringLiteral("reply ") : QStringLiteral("read ")) + chat; }
    bool operator==(const NotificationAnswer&) const = default;
};

// The newest message of a pile: its event and its sender.
struct NewestMessage {
    QString eventId;
    QString senderId;
    bool operator==(const NewestMessage&) const = default;
};

// Carries answers out.
class ChatAnswers {
public:
    virtual ~ChatAnswers() = default;
    // True when the reply was taken.
    virtual QCoro::Task<bool> reply(QString roomId, QString text, std::optional<NewestMessage> newest) = 0;
    virtual QCoro::Task<void> read(QString roomId, std::optional<NewestMessage> newest) = 0;
};

// How pushes reach the device; noPlayServices and unavailable mean push does not work.
enum class PushMode { unknown, push, noPlayServices, unavailable };
QString pushModeName(PushMode mode);

// The session's pusher as the notifications host drives it: it follows
// sign-in and the connection and publishes the push mode. The push
// controller is the one; the composition root makes it for the host.
class SessionPush {
public:
    virtual ~SessionPush() = default;
    virtual QCoro::Task<void> start() = 0;
    virtual void onSignedIn(bool signedIn) = 0;
    virtual void onConnected() = 0;
    virtual PushMode mode() const = 0;
    virtual EventStream<PushMode>& modes() = 0;
    virtual void dispose() = 0;
};

// Keeps the app running in the background with a notice; none on the desktop.
class BackgroundKeeper {
public:
    virtual ~BackgroundKeeper() = default;
    virtual QCoro::Task<bool> start(QString title, QString text) = 0;
    virtual QCoro::Task<bool> stop() = 0;
};

class NoBackgroundKeeper final : public BackgroundKeeper {
public:
    QCoro::Task<bool> start(QString, QString) override { co_return true; }
    QCoro::Task<bool> stop() override { co_return false; }
};

// The chat screens open now, the one on screen last, and whether the app is
// in front.
class ChatVisibility {
public:
    void enter(const QString& roomId);
    // Removes the last occurrence; tells only when one was removed.
    void leave(const QString& roomId);
    void setForeground(bool inFront);
    bool foreground() const { return foreground_; }
    std::optional<QString> openChat() const;
    // In front, with the chat on top.
    bool isWatching(const QString& roomId) const;
    const std::vector<QString>& open() const { return open_; }
    EventStream<int>& changes() { return changes_; }

private:
    std::vector<QString> open_;
    bool foreground_ = true;
    EventStream<int> changes_;
};

// Whether the app is in front; true at creation.
class AppInFront {
public:
    void set(bool inFront);
    bool value() const { return feed_.value().value_or(true); }
    Feed<bool>& feed() { return feed_; }

private:
    Feed<bool> feed_{true};
};

class NotificationCenter;

// The running app's notification centre as others reach it: the host
// attaches the centre it builds; until then (and after) calls keep only the
// hold flag, which the centre takes on attach.
class NotificationCenterSlot {
public:
    void attach(NotificationCenter* centre);
    void detach(NotificationCenter* centre);
    void holdForUpdate(bool held);
    bool heldForUpdate() const { return held_; }

private:
    NotificationCenter* centre_ = nullptr;  // borrowed from the host
    bool held_ = false;
};

extern const Provider<std::shared_ptr<NotificationCenterSlot>> notificationCenterProvider;
extern const Provider<std::shared_ptr<BackgroundKeeper>> backgroundKeeperProvider;
extern const Provider<std::shared_ptr<ChatVisibility>> chatVisibilityProvider;
extern const Provider<std::shared_ptr<AppInFront>> appInFrontProvider;

} // namespace tolm
