/*
 * Shows chat notifications on a phone through a service, after drawing their pictures and
 * publishing a conversation shortcut for the chat. A show suspends several times, so each one
 * takes a number and goes on only while that number is still the chat's entry in pending_. Newer
 * shows and cancels change that entry and thereby stop older work. The shortcuts side remembers
 * what was published, to avoid sending the same thing again.
 */
#include "features/notifications/phone_notifier.h"

#include "base/clock.h"
#include "base/completion.h"
#include "features/notifications/desktop_notifier.h"

#include <QVariantList>

namespace tolm {

// Optional fields that are not set leave their key out of the map altogether.
QVariantMap ConversationShortcut::toMap() const {
    QVariantMap map;
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("title"), title);
    map.insert(QStringLiteral("notificationId"), qint64(notificationId));
    map.insert(QStringLiteral("group"), group);
    if (icon) map.insert(QStringLiteral("icon"), *icon);
    if (personKey) map.insert(QStringLiteral("personKey"), *personKey);
    if (personName) map.insert(QStringLiteral("personName"), *personName);
    if (personIcon) map.insert(QStringLiteral("personIcon"), *personIcon);
    return map;
}

namespace {
// The same buffer, not merely the same bytes: unchanged pictures come from
// the avatar cache as the same buffer.
bool sameBuffer(const std::optional<QByteArray>& a, const std::optional<QByteArray>& b) {
    // Two missing pictures are equal, and a missing one never equals a present one.
    if (!a || !b) return !a && !b;
    return a->isSharedWith(*b);
}
} // namespace

bool ConversationShortcut::sameAs(const ConversationShortcut& other) const {
    return id == other.id && title == other.title && notificationId == other.notificationId && group == other.group &&
           personKey == other.personKey && personName == other.personName && sameBuffer(icon, other.icon) &&
           sameBuffer(personIcon, other.personIcon);
}

// Skips the channel only when the shortcut is unchanged and was also the last one published.
// Publishing A twice sends it once, but A, B, A sends all three.
QCoro::Task<bool> ConversationShortcuts::publish(ConversationShortcut shortcut) {
    if (const auto found = published_.find(shortcut.id);
        found != published_.end() && last_ == shortcut.id && found->second.sameAs(shortcut))
        co_return true;
    // Forgotten before asking, so a failed publish leaves no record and the next attempt is sent
    // even if nothing changed.
    published_.erase(shortcut.id);
    auto channel = channel_;
    auto asking = channel->invoke(QStringLiteral("publish"), shortcut.toMap());
    const auto answer = co_await std::move(asking);
    // No answer from the channel counts as not published.
    const bool published = answer.value_or(false);
    if (published) {
        last_ = shortcut.id;
        published_.insert_or_assign(shortcut.id, std::move(shortcut));
    }
    co_return published;
}

// Local records are pruned along with the channel's, so a chat that leaves the set and later
// returns is published anew.
QCoro::Task<void> ConversationShortcuts::retain(std::set<QString> roomIds) {
    std::erase_if(published_, [&](const auto& entry) { return !roomIds.count(entry.first); });
    if (last_ && !roomIds.count(*last_)) last_.reset();
    QVariantList ids;
    for (const auto& id : roomIds) ids.push_back(id);
    auto channel = channel_;
    auto telling = channel->invoke(QStringLiteral("retain"), QVariantMap{{QStringLiteral("ids"), ids}});
    co_await std::move(telling);
}

AndroidSystemNotifier::AndroidSystemNotifier(std::shared_ptr<PhoneNotificationService> service,
                                             std::shared_ptr<NotificationAvatars> avatars,
                                             std::shared_ptr<ShortcutChannel> shortcuts, std::shared_ptr<Clock> clock)
    : service_(std::move(service)),
      avatars_(std::move(avatars)),
      shortcuts_(std::move(shortcuts)),
      clock_(clock ? std::move(clock) : SystemClock::shared()) {}

AndroidSystemNotifier::~AndroidSystemNotifier() { tasks_.cancel(); }

// Races the drawing against a timer on one shared Completion, so a slow picture becomes no picture
// after kDrawLimit. A drawing that throws completes with none at once and does not wait for the
// limit.
QCoro::Task<std::optional<QByteArray>> AndroidSystemNotifier::drawLimited(NotificationAvatar avatar, bool dark, int size) {
    if (!avatars_) co_return std::nullopt;
    Completion<std::optional<QByteArray>> first;
    auto timer = clock_->startTimer(kDrawLimit, [first]() mutable { first.complete(std::nullopt); });
    tasks_.spawn([](std::shared_ptr<NotificationAvatars> avatars, NotificationAvatar a, bool d, int s,
                    Completion<std::optional<QByteArray>> to) -> QCoro::Task<void> {
        std::optional<QByteArray> got;
        try {
            auto drawing = avatars->png(a, d, s);
            got = co_await std::move(drawing);
        } catch (...) {
        }
        to.complete(got);
    }(avatars_, std::move(avatar), dark, size, first));
    auto token = tasks_.token();
    auto waiting = first.wait();
    co_return co_await token.run(std::move(waiting));
}

QCoro::Task<void> AndroidSystemNotifier::show(ChatNotification r) {
    const QString room = r.roomId;
    // A newer show for the same chat overwrites this entry. If this one holds 5 and the next takes
    // 6, this one ends at its next check.
    const std::uint64_t number = ++counter_;
    pending_[room] = number;
    if (r.attention) attention_.insert(room);
    auto token = tasks_.token();

    // The art: the chat's icon and one picture per distinct line avatar, all asked at once.
    auto iconDrawing = drawLimited(r.avatar, r.dark, 168);
    std::vector<std::pair<NotificationAvatar, QCoro::Task<std::optional<QByteArray>>>> lineDrawings;
    for (const auto& line : r.lines) {
        // Lines with equal avatars share one drawing: three lines from one sender with the same
        // avatar ask for one picture.
        const bool seen = std::any_of(lineDrawings.begin(), lineDrawings.end(),
                                      [&](const auto& d) { return d.first == line.avatar; });
        if (!seen) lineDrawings.emplace_back(line.avatar, drawLimited(line.avatar, r.dark, 108));
    }
    // The tasks started when they were created, so awaiting them in turn takes about as long as
    // the slowest, not the sum.
    const std::optional<QByteArray> icon = co_await std::move(iconDrawing);
    std::vector<std::pair<NotificationAvatar, std::optional<QByteArray>>> pictures;
    for (auto& [avatar, drawing] : lineDrawings) {
        auto picture = co_await std::move(drawing);
        pictures.emplace_back(avatar, std::move(picture));
    }
    // The count test comes first because indexing a map with a missing key would insert an entry
    // for a cancelled chat.
    if (pending_.count(room) == 0 || pending_[room] != number) co_return;

    // With hidden content no shortcut is published, so the title and the person do not go out that
    // way.
    if (!r.hidden) {
        ConversationShortcut shortcut;
        shortcut.id = room;
        shortcut.title = r.title;
        shortcut.notificationId = notificationId(room);
        shortcut.group = !r.direct;
        shortcut.icon = icon;
        // In a direct chat the sender of the last line becomes the shortcut's person.
        if (r.direct && !r.lines.empty()) {
            const auto& last = r.lines.back();
            shortcut.personKey = last.senderId;
            shortcut.personName = last.sender;
            for (const auto& [avatar, picture] : pictures)
                if (avatar == last.avatar) shortcut.personIcon = picture;
        }
        // The shortcut is an extra: if publishing fails, the notice is still shown. Cancellation
        // is passed on and ends the show.
        try {
            auto publishing = shortcuts_.publish(std::move(shortcut));
            co_await token.run(std::move(publishing));
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
        }
    }
    // Publishing suspended as well, so a newer show or a cancel may have come in meanwhile.
    if (pending_.count(room) == 0 || pending_[room] != number) co_return;
    attention_.erase(room);
    // A silent request uses the default alert, so the chat's own alert affects neither the channel
    // nor the vibration.
    const ChatAlert alert = r.sound ? r.alert : ChatAlert{};
    PhoneNotice notice;
    notice.id = notificationId(room);
    notice.title = r.title;
    notice.body = r.body;
    notice.payload = room;
    notice.channelId = alertChannelId(alert).value_or(QString());
    notice.vibrates = alert.vibration != ChatVibration::off;
    for (const auto& line : r.lines) {
        PhoneNotice::Entry entry{line.sender, line.text, std::nullopt};
        for (const auto& [avatar, picture] : pictures)
            if (avatar == line.avatar) entry.picture = picture;
        notice.entries.push_back(std::move(entry));
    }
    // Given actions always bring the read button, but the reply button needs a hint.
    if (r.actions) {
        notice.replyButton = r.actions->replyHint.has_value();
        notice.readButton = true;
    }
    notice.icon = icon;
    auto showing = service_->show(std::move(notice));
    co_await token.run(std::move(showing));
}

// The pending entry goes before the service is asked, so a show still drawing cannot bring the
// notification back afterwards.
QCoro::Task<void> AndroidSystemNotifier::cancel(QString roomId) {
    pending_.erase(roomId);
    attention_.erase(roomId);
    auto service = service_;
    auto cancelling = service->cancel(notificationId(roomId));
    co_await std::move(cancelling);
}

// Stops shows still being prepared at their next check; it makes no call to the service itself.
QCoro::Task<void> AndroidSystemNotifier::cancelAll() {
    pending_.clear();
    attention_.clear();
    co_return;
}

QCoro::Task<void> AndroidSystemNotifier::keepConversations(std::set<QString> roomIds) {
    auto retaining = shortcuts_.retain(std::move(roomIds));
    co_await std::move(retaining);
}

} // namespace tolm
