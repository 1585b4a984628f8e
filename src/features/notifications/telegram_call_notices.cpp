/*
 * Turns Telegram call rings into system notices and takes them down again. Each ring reaches
 * onRing, which records the call, arms a timer and posts; the ring's end and the timer both lead
 * to gone, which cancels the notice by its room. The map keyed by call id is the shared record of
 * what is up. It is written before the post starts, so a post that fails changes nothing in it.
 */
#include "features/notifications/telegram_call_notices.h"

#include <algorithm>
#include <utility>

namespace tolm {

ChatNotification telegramCallNotification(const TelegramCallPeer& peer, bool hidden, const AppLocalizations& strings) {
    const QString shownName = peer.name.isEmpty() ? peer.ghostId : peer.name;
    const QString appName = strings.text("appTitle");
    ChatNotification n;
    n.roomId = peer.roomId;
    n.alert = ChatAlert{};
    n.hidden = hidden;
    // When hidden, the network, title and avatar all switch to the app's own, so neither the
    // caller's name nor picture enters the notice.
    n.network = hidden ? ChatNetwork::vantor : ChatNetwork::telegram;
    n.attention = true;
    n.title = hidden ? appName : shownName;
    n.avatar = hidden ? NotificationAvatar{false, {}, appName, std::nullopt, ChatNetwork::vantor}
                      : NotificationAvatar{false, peer.ghostId, shownName, peer.avatar, ChatNetwork::telegram};
    n.dark = true;
    n.body = strings.text("telegramCallAnswerOnPhone");
    n.direct = true;
    n.sound = true;
    n.channelName = strings.callIncomingChannel();
    n.ownName = strings.text("notifyYou");
    return n;
}

TelegramCallNotices::TelegramCallNotices(TelegramCallChats& chats, std::function<bool()> hides,
                                         std::shared_ptr<SystemNotifier> notifier, AppLocalizations strings,
                                         std::shared_ptr<Clock> clock)
    : chats_(chats), hides_(std::move(hides)), notifier_(std::move(notifier)), strings_(std::move(strings)),
      clock_(std::move(clock)) {
    rings_ = chats_.telegramCallRings().listen([this](const TelegramCallRing& ring) { onRing(ring); });
}

TelegramCallNotices::~TelegramCallNotices() { dispose(); }

void TelegramCallNotices::dispose() {
    rings_.cancel();
    for (auto& entry : shown_)
        if (entry.second.timer) entry.second.timer->cancel();
    shown_.clear();
}

void TelegramCallNotices::onRing(const TelegramCallRing& ring) {
    if (!ring.ringing) {
        gone(ring.callId);
        return;
    }
    // A repeated ring for a tracked call neither posts again nor restarts its timer.
    if (shown_.contains(ring.callId)) return;
    // A missing or future date counts as age 0. A ring dated 30 s ago gets a 60 s timer, and one
    // 90 s old or more gets no notice.
    const qint64 ageMs = ring.date ? std::max<qint64>(0, ring.date->msecsTo(clock_->now())) : 0;
    const auto age = std::chrono::milliseconds(ageMs);
    if (age >= kTelegramCallNoticeLife) return;
    const std::optional<TelegramCallPeer> peer = chats_.telegramCallPeer(ring.roomId);
    if (!peer) return;
    const bool hidden = hides_ && hides_();

    ChatNotification n = telegramCallNotification(*peer, hidden, strings_);
    n.roomId = ring.roomId;
    const QString callId = ring.callId;
    auto timer = clock_->startTimer(std::chrono::duration_cast<std::chrono::milliseconds>(kTelegramCallNoticeLife) - age,
                                    [this, callId] { gone(callId); });
    shown_[callId] = Shown{ring.roomId, std::move(timer)};
    quietly(notifier_->show(std::move(n)));
}

void TelegramCallNotices::gone(const QString& callId) {
    const auto it = shown_.find(callId);
    if (it == shown_.end()) return;
    // Copied first, because the erase below destroys the entry and the cancel still needs the
    // room.
    const QString roomId = it->second.roomId;
    if (it->second.timer) it->second.timer->cancel();
    // The handle may belong to the timer firing right now, which must not be
    // destroyed from inside its own call; it is dropped on the next one.
    spent_ = std::move(it->second.timer);
    shown_.erase(it);
    quietly(notifier_->cancel(roomId));
}

void TelegramCallNotices::quietly(QCoro::Task<void> operation) {
    // The lambda captures nothing and takes the task as a parameter, which the coroutine frame
    // keeps; a capture would die with the temporary lambda at the first suspension.
    tasks_.spawn([](QCoro::Task<void> op) -> QCoro::Task<void> {
        try {
            co_await std::move(op);
        } catch (...) {
            // The platform refused; the call is tracked as planned all the same.
        }
    }(std::move(operation)));
}

} // namespace tolm
