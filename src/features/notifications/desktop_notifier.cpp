/*
 * Shows desktop notifications by room and turns clicks, replies and closings back into room ids.
 * show numbers each request in pending_ and, before posting, stops if a newer request or a cancel
 * has changed that number; posting_ keeps two Notify calls of one room apart. The server's ids are
 * kept in shown_, which show fills, cancel and cancelAll empty, and the signal handlers search. A
 * picture is drawn and written on the way, and the notification goes out without one when that
 * fails.
 */
#include "features/notifications/desktop_notifier.h"

#include "base/clock.h"
#include "platform/desktop_notifications.h"
#include "platform/files.h"
#include "widgets/theme/desktop_metrics.h"

#include <QDir>
#include <QFile>

namespace tolm {

quint32 notificationId(const QString& roomId) {
    quint32 h = 0x811C9DC5u;
    for (const QChar unit : roomId) {
        h ^= quint32(unit.unicode());
        h *= 0x01000193u;
    }
    // Keeps the id within 31 bits and moves 0 and 1 to 2 and 3, so a result lies between 2 and
    // 0x7FFFFFFF; an empty room id gives 0x011C9DC5.
    h &= 0x7FFFFFFFu;
    if (h == 0 || h == 1) h += 2;
    return h;
}

MacSystemNotifier::MacSystemNotifier(std::shared_ptr<DesktopNotifications> service,
                                     std::shared_ptr<NotificationAvatars> avatars, Handlers handlers,
                                     QString pictureFolder, std::shared_ptr<Clock> clock)
    : service_(std::move(service)),
      avatars_(std::move(avatars)),
      handlers_(std::move(handlers)),
      pictureFolder_(std::move(pictureFolder)),
      clock_(clock ? std::move(clock) : SystemClock::shared()) {
    QObject::connect(service_.get(), &DesktopNotifications::actionInvoked, service_.get(),
                     [this](quint32 id, const QString& action) { onAction(id, action); });
    QObject::connect(service_.get(), &DesktopNotifications::replied, service_.get(),
                     [this](quint32 id, const QString& text) { onReplied(id, text); });
    QObject::connect(service_.get(), &DesktopNotifications::closed, service_.get(),
                     [this](quint32 id, quint32) { onClosed(id); });
}

// Running tasks and the three connected lambdas reach the members through this. The connections
// have the service as their context and would last as long as it does, so they must be cut here.
MacSystemNotifier::~MacSystemNotifier() {
    tasks_.cancel();
    QObject::disconnect(service_.get(), nullptr, service_.get(), nullptr);
}

// Nothing here talks to the bus: it runs before the first frame. The bus is
// reached on the first notification.
QCoro::Task<void> MacSystemNotifier::init() { co_return; }

Subscription MacSystemNotifier::listenTaps(std::function<void(const QString&)> onTap) {
    // Emptied before the calls, so each held tap is delivered once even if onTap comes back here.
    auto held = std::exchange(heldTaps_, {});
    for (const auto& room : held) onTap(room);
    return taps_.listen(std::move(onTap));
}

QCoro::Task<std::optional<QString>> MacSystemNotifier::drawPicture(const ChatNotification& n, std::uint64_t number) {
    if (!avatars_) co_return std::nullopt;
    auto token = tasks_.token();
    Completion<std::optional<QByteArray>> first;
    // The timer and the drawing complete the same Completion, so a slow picture holds the
    // notification up for about kPictureLimit at most, while the drawing goes on in tasks_.
    auto timer = clock_->startTimer(kPictureLimit, [first]() mutable { first.complete(std::nullopt); });
    tasks_.spawn([](std::shared_ptr<NotificationAvatars> avatars, NotificationAvatar avatar, bool dark,
                    Completion<std::optional<QByteArray>> to) -> QCoro::Task<void> {
        std::optional<QByteArray> got;
        try {
            auto drawing = avatars->png(avatar, dark, kDesktopMetrics.notificationPicture);
            got = co_await std::move(drawing);
        } catch (...) {
        }
        to.complete(got);
    }(avatars_, n.avatar, n.dark, first));
    auto waiting = first.wait();
    const auto bytes = co_await token.run(std::move(waiting));
    if (!bytes) co_return std::nullopt;
    const QString room = n.roomId;
    // Unchanged bytes reuse the file last written for the room. Otherwise the request's own number
    // names a new file, so a picture still on screen is not overwritten.
    if (const auto last = pictures_.find(room); last != pictures_.end() && last->second.first == *bytes) {
        QString same = last->second.second;
        co_return same;
    }
    const QString folder = pictureFolder_;
    const QString path = QDir(folder).filePath(QStringLiteral("picture-%1.png").arg(number));
    const QByteArray data = *bytes;
    auto writing = files_.run([folder, path, data] {
        if (!makeFolder(folder, FileAccess::owner)) return false;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        // Set before the write, not after it, or the picture would lie there for a moment under
        // the default permissions.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return file.write(data) == data.size();
    });
    const bool written = co_await token.run(std::move(writing));
    if (!written) co_return std::nullopt;
    pictures_[room] = {data, path};
    co_return path;
}

QCoro::Task<void> MacSystemNotifier::show(ChatNotification n) {
    // Comes before the shows_ test, so the flash happens even when notifications are not shown.
    if (n.attention && flashes_ && handlers_.flash) handlers_.flash();
    if (!shows_) co_return;
    const QString room = n.roomId;
    const std::uint64_t number = ++counter_;
    // If request 7 is still drawing when 8 arrives for the same room, this holds 8, and request 7
    // ends at its next check without posting.
    pending_[room] = number;
    if (n.attention) owedAlerts_.insert(room);
    auto token = tasks_.token();
    std::optional<QString> picture;
    try {
        auto drawing = drawPicture(n, number);
        picture = co_await token.run(std::move(drawing));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
    if (pending_.count(room) == 0 || pending_[room] != number) co_return;
    auto asking = service_->capabilities();
    const QStringList caps = co_await token.run(std::move(asking));
    if (pending_.count(room) == 0 || pending_[room] != number) co_return;

    DesktopNotice notice;
    notice.appName = QStringLiteral("Tolm by Vantor");
    notice.summary = n.title;
    if (n.subtitle) notice.summary += QStringLiteral(" · ") + *n.subtitle;
    // A server that reads markup would take the message's own text as markup.
    notice.body = caps.contains(QStringLiteral("body-markup")) ? n.body.toHtmlEscaped() : n.body;
    const bool category = words_ && !n.hidden && !n.lines.empty();
    if (caps.contains(QStringLiteral("actions"))) {
        // The list alternates key and label; "default" is the plain click on the notification.
        notice.actions << QStringLiteral("default") << QString();
        if (category) {
            const bool canReply = !(n.actions && !n.actions->replyHint);
            if (canReply && caps.contains(QStringLiteral("inline-reply")))
                notice.actions << QStringLiteral("inline-reply") << words_->replyTitle;
            notice.actions << QStringLiteral("read") << words_->readTitle;
        }
    }
    if (category) {
        notice.hints.insert(QStringLiteral("x-kde-reply-placeholder-text"), words_->placeholder);
        notice.hints.insert(QStringLiteral("x-kde-reply-submit-button-text"), words_->sendTitle);
    }
    // An alert a newer message overtook still sounds, once.
    const bool attention = n.attention || owedAlerts_.count(room) > 0;
    // The notification specification types urgency as a byte, so a plain int would go out with the
    // wrong D-Bus type; 1 is normal, 0 low.
    notice.hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(attention ? 1 : 0));
    notice.hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    if (n.sound && attention) notice.hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else notice.hints.insert(QStringLiteral("suppress-sound"), true);
    if (picture) notice.hints.insert(QStringLiteral("image-path"), *picture);
    notice.hints.insert(QStringLiteral("x-tolm-notification-id"), notificationId(room));
    // One Notify of a room at a time: the next takes the id of the last.
    while (posting_.count(room)) {
        auto waiting = posting_.at(room).wait();
        co_await token.run(std::move(waiting));
        if (pending_.count(room) == 0 || pending_[room] != number) co_return;
    }
    if (const auto old = shown_.find(room); old != shown_.end()) notice.replaces = old->second;
    owedAlerts_.erase(room);
    Completion<void> mine;
    // Later requests of the room wait on this. It is erased and completed on success and on
    // failure alike, since an entry left behind would keep them in the loop above for good.
    posting_.emplace(room, mine);
    std::optional<quint32> id;
    try {
        auto posting = service_->notify(notice);
        id = co_await token.run(std::move(posting));
    } catch (...) {
        posting_.erase(room);
        mine.complete();
        throw;
    }
    posting_.erase(room);
    mine.complete();
    if (!id) co_return;
    // The new id was not yet in shown_ when cancel ran, so it has to be closed here. Only a
    // missing entry counts: with a newer number the id is still kept.
    if (pending_.count(room) == 0) {
        // Cancelled while it was being posted.
        auto closing = service_->close(*id);
        co_await token.run(std::move(closing));
        service_->forget(*id);
        co_return;
    }
    shown_[room] = *id;
}

QCoro::Task<void> MacSystemNotifier::cancel(QString roomId) {
    pending_.erase(roomId);
    owedAlerts_.erase(roomId);
    const auto found = shown_.find(roomId);
    if (found == shown_.end()) co_return;
    const quint32 id = found->second;
    // Taken out before the wait, so a second cancel does not close it again and a show that
    // follows does not try to replace it.
    shown_.erase(found);
    auto token = tasks_.token();
    auto closing = service_->close(id);
    co_await token.run(std::move(closing));
    service_->forget(id);
}

QCoro::Task<void> MacSystemNotifier::cancelAll() {
    pending_.clear();
    owedAlerts_.clear();
    // The map is moved out because the loop suspends, and a show or onClosed in between may change
    // shown_.
    auto all = std::exchange(shown_, {});
    auto token = tasks_.token();
    for (const auto& [room, id] : all) {
        auto closing = service_->close(id);
        co_await token.run(std::move(closing));
        service_->forget(id);
    }
}

std::optional<QString> MacSystemNotifier::roomOf(quint32 serverId) const {
    for (const auto& [room, id] : shown_)
        if (id == serverId) return room;
    return std::nullopt;
}

void MacSystemNotifier::onAction(quint32 serverId, const QString& action) {
    const auto room = roomOf(serverId);
    if (action == QLatin1String("read")) {
        if (!room || locked()) return;
        if (handlers_.read) handlers_.read(*room);
        else answers_.emit(NotificationAnswer{*room, std::nullopt});
        return;
    }
    if (action == QLatin1String("inline-reply")) return;  // the text comes with NotificationReplied
    // A plain click brings the window forward; while locked it opens no chat.
    if (handlers_.open) handlers_.open();
    if (!room || locked()) return;
    // With nobody listening yet the tap is kept, and listenTaps delivers it to the next listener.
    if (taps_.hasListeners()) taps_.emit(*room);
    else heldTaps_.push_back(*room);
}

void MacSystemNotifier::onReplied(quint32 serverId, const QString& text) {
    const auto room = roomOf(serverId);
    const QString trimmed = text.trimmed();
    if (!room || trimmed.isEmpty() || locked()) return;
    if (handlers_.reply) handlers_.reply(*room, trimmed);
    else answers_.emit(NotificationAnswer{*room, trimmed});
}

// Drops the id, so the room's next notification is posted as new instead of replacing one that is
// gone. An id that cancel has already removed matches nothing.
void MacSystemNotifier::onClosed(quint32 serverId) {
    for (auto it = shown_.begin(); it != shown_.end(); ++it)
        if (it->second == serverId) {
            shown_.erase(it);
            return;
        }
}

} // namespace tolm
