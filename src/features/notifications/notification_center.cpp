/*
 * Collects incoming messages into one pile per chat and turns each pile into a notification. A
 * message passes from onIncoming() through accept(), which filters it and adds it to its pile, to
 * show(), which applies the preferences of the moment. Piles leave when a chat is opened, read,
 * answered or switched off, and the changed state is saved so that a later centre can restore it.
 * Calls to the notifier and the memory run through track(), and idle() waits until they are done.
 * A separate loop starts and stops the background keeper.
 */
#include "features/notifications/notification_center.h"

#include "data/bridges/bridge.h"
#include "data/settings.h"
#include "data/telegram/telegram_text.h"
#include "widgets/texts/chat_text.h"
#include "widgets/texts/group_text.h"

#include <algorithm>

namespace tolm {

// Copies the settings as they are at this moment. The dark value is settled for the given time
// too, so a later change needs new prefs through updatePrefs().
NotificationPrefs NotificationPrefs::of(const AppSettings& settings, const ChatAlerts& alerts, bool systemDark,
                                        const QDateTime& now) {
    NotificationPrefs prefs;
    prefs.notify = settings.notify;
    prefs.alerts = alerts;
    prefs.stayConnected = settings.stayConnected;
    prefs.notificationPermissionAsked = settings.notificationPermissionAsked;
    prefs.telegramNotifications = settings.telegramNotifications;
    prefs.whatsappNotifications = settings.whatsappNotifications;
    prefs.instagramNotifications = settings.instagramNotifications;
    prefs.inAppSound = settings.inAppSound;
    prefs.inAppPreview = settings.inAppPreview;
    prefs.dark = settings.darkAt(now).value_or(systemDark);
    return prefs;
}

NotificationCenter::NotificationCenter(Uses uses, NotificationPrefs prefs, PushMode mode,
                                       std::shared_ptr<const NotificationSnapshot> snapshot, AppLocalizations strings)
    : uses_(std::move(uses)), prefs_(std::move(prefs)), mode_(mode), strings_(strings) {
    // These five are filled in here and used below without a check; bridges, hides and
    // onPermissionAsked may stay empty and are tested at each use.
    if (!uses_.keeper) uses_.keeper = std::make_shared<NoBackgroundKeeper>();
    if (!uses_.memory) uses_.memory = std::make_shared<NoNotificationMemory>();
    if (!uses_.notifier) uses_.notifier = std::make_shared<NoSystemNotifier>();
    if (!uses_.visibility) uses_.visibility = std::make_shared<ChatVisibility>();
    if (!uses_.clock) uses_.clock = SystemClock::shared();
    // Restored before listening, so the first visibility change already finds the old piles.
    if (snapshot) restore(*snapshot);
    visibility_ = uses_.visibility->changes().listen([this](const int&) { onVisibility(); });
}

NotificationCenter::~NotificationCenter() { visibility_.cancel(); }

void NotificationCenter::dispose() { visibility_.cancel(); }

QDateTime NotificationCenter::now() const { return uses_.clock->now(); }

const NotificationCenter::Pile* NotificationCenter::pile(const QString& roomId) const {
    for (const auto& [id, pile] : piles_)
        if (id == roomId) return &pile;
    return nullptr;
}

// Creates the pile when there is none, so it is called only once a message is sure to be kept.
NotificationCenter::Pile& NotificationCenter::pileFor(const QString& roomId) {
    for (auto& [id, pile] : piles_)
        if (id == roomId) return pile;
    piles_.emplace_back(roomId, Pile{});
    return piles_.back().second;
}

// Takes each event id once. The id is recorded before any filter, so a message that was muted or
// failed is not tried again when it is delivered a second time.
void NotificationCenter::onIncoming(const IncomingMessage& message) {
    if (!handledSet_.insert(message.eventId).second) return;
    handled_.push_back(message.eventId);
    // The queue gives the order of age and the set the quick lookup; both drop the oldest id
    // together.
    while (handled_.size() > kHandled) {
        handledSet_.erase(handled_.front());
        handled_.pop_front();
    }
    std::exception_ptr failed;
    try {
        accept(message);
    } catch (...) {
        failed = std::current_exception();
    }
    // Saved even after a failure, so the handled id is not lost; the error goes on to the caller
    // afterwards.
    save();
    if (failed) std::rethrow_exception(failed);
}

// All checks that can refuse a message come before pileFor(), so a refused one leaves no empty
// pile behind.
void NotificationCenter::accept(const IncomingMessage& message) {
    const QString& roomId = message.chatId;
    if (!prefs_.notify.notifies(roomId, message.isBroadcast, message.isDirect)) return;
    switch (message.network) {
    case ChatNetwork::vantor: break;
    case ChatNetwork::telegram:
        if (!prefs_.telegramNotifications) return;
        break;
    case ChatNetwork::whatsapp:
        if (!prefs_.whatsappNotifications) return;
        break;
    case ChatNetwork::instagram:
        if (!prefs_.instagramNotifications) return;
        break;
    }
    if (uses_.visibility->isWatching(roomId)) return;
    Pile& pile = pileFor(roomId);
    // A second guard against duplicates: handled_ forgets its oldest ids, while a pile keeps all
    // of its own.
    if (!pile.idSet.insert(message.eventId).second) return;
    pile.ids.push_back(message.eventId);

    const QString chatTitleText = message.title.value_or(QString());
    if (message.isSaved) {
        pile.title = strings_.text("notifySavedMessages");
    } else if (message.forumTitle) {
        // A topic "Builds" in the forum "Team" gives "Team › Builds".
        const QString topic = message.inGeneralTopic ? strings_.text("notifyGeneral") : chatTitleText;
        pile.title = *message.forumTitle + QStringLiteral(" › ") + topic;
    } else if (message.network == ChatNetwork::vantor || !looksLikeVantor(chatTitleText)) {
        pile.title = chatTitleText;
    } else {
        pile.title = networkNameSuffix(strings_, message.network, chatTitleText);
    }
    // The pile's traits follow its newest message, so a renamed chat or a lost right to reply
    // shows with the next one.
    pile.direct = message.isDirect;
    pile.channel = message.isBroadcast;
    pile.network = message.network;
    pile.avatar = chatAvatar(message);
    pile.reply = message.canReply && !message.isSaved;

    NotificationLine line;
    line.senderId = message.senderId;
    line.sender = uses_.bridges ? personName(*uses_.bridges, message.senderId, message.senderName) : message.senderName;
    // In a group the sender's picture is given the app's own network, for which
    // NotificationAvatars draws no badge; only direct chats carry theirs here.
    line.avatar = NotificationAvatar{false, message.senderId, message.senderName, message.senderAvatar,
                                     message.isDirect ? message.network : ChatNetwork::vantor};
    line.text = lineText(message);
    line.time = message.time;
    // Only the lines are trimmed. The ids stay, so the count of new messages goes on rising past
    // kLines.
    pile.lines.push_back(std::move(line));
    while (pile.lines.size() > kLines) pile.lines.pop_front();
    show(roomId, pile, false, message.silent);
}

NotificationAvatar NotificationCenter::chatAvatar(const IncomingMessage& message) const {
    if (message.isSaved) return NotificationAvatar::savedAvatar();
    NotificationAvatar avatar;
    // A direct chat uses the other person's id, so its placeholder gets the same colour as that
    // person's line.
    avatar.id = message.isDirect && !message.senderId.isEmpty() ? message.senderId : message.chatId;
    avatar.name = message.title.value_or(QString());
    avatar.picture = message.chatAvatar;
    avatar.network = message.network;
    return avatar;
}

// The options only point into the message and the bridges, so they must not be kept beyond this
// call.
QString NotificationCenter::lineText(const IncomingMessage& message) const {
    if (message.kind == MessageKind::other && message.text.isEmpty()) return strings_.text("notifyNewMessage");
    PreviewOptions options;
    options.sender = message.senderName;
    options.service = message.service ? &*message.service : nullptr;
    options.bridges = uses_.bridges.get();
    return messagePreview(strings_, message.kind, message.text, options);
}

// Builds the whole notification anew from the pile and the present preferences. With quiet set it
// redraws without asking for attention; silent, taken from the message, also removes the sound.
void NotificationCenter::show(const QString& roomId, const Pile& pile, bool quiet, bool silent) {
    const QDateTime at = now();
    const auto last = alertedAt_.find(roomId);
    // A chat asks for attention again only after kAlertGap. Messages inside the gap do not move
    // the stored time, so a steady stream still alerts once per gap instead of never.
    const bool attention = !quiet && !silent &&
                           (last == alertedAt_.end() || last->second.msecsTo(at) >= kAlertGap.count());
    if (attention) alertedAt_[roomId] = at;
    const NotifyTypeSettings typeSettings = prefs_.notify.of(pile.channel, pile.direct);
    const bool inFront = uses_.visibility->foreground();
    const bool hidden = uses_.hides ? uses_.hides() : false;
    // The preview needs the chat type's switch and no hiding; while the app is in front it needs
    // the in-app switch as well.
    const bool preview = typeSettings.preview && (!inFront || prefs_.inAppPreview) && !hidden;
    const bool muted = silent || (inFront && !prefs_.inAppSound);
    ChatAlert alert = prefs_.alerts.of(roomId);
    const bool standardSound = !alert.sound.silent && !alert.sound.address;
    // A chat with settings of its own but the standard sound still obeys the type's sound switch:
    // it loses that sound and keeps the rest of its settings.
    if (standardSound && !typeSettings.sound && !alert.isStandard()) alert.sound = ChatSound::none();
    // A chat with its own alert counts as sounding even when its type is switched off; the line
    // above has then already taken out the standard sound.
    const bool sound = !muted && (!alert.isStandard() || typeSettings.sound);
    // Without sound the chat's own alert is dropped whole, so the notification goes out on the
    // soundless channel with standard values.
    if (!sound) alert = ChatAlert{};

    const QString newMessage = strings_.text("notifyNewMessage");
    ChatNotification n;
    n.roomId = roomId;
    n.alert = alert;
    n.hidden = hidden;
    n.attention = attention;
    n.sound = sound;
    if (hidden) {
        n.body = newMessage;
    } else if (preview && !pile.lines.empty()) {
        const auto& lastLine = pile.lines.back();
        // A direct chat shows just the text, since its title already names the sender; elsewhere
        // the sender is put before it.
        n.body = pile.direct ? lastLine.text : lastLine.sender + QStringLiteral(": ") + lastLine.text;
    } else {
        // Counts ids, not lines: one message gives the plain wording, three give newMessages(3).
        n.body = pile.ids.size() <= 1 ? newMessage : strings_.newMessages(std::int64_t(pile.ids.size()));
    }
    n.title = hidden ? QStringLiteral("Tolm by Vantor") : pile.title;
    if (preview) n.lines.assign(pile.lines.begin(), pile.lines.end());
    if (sound)
        n.channelName = alert.isStandard() ? strings_.text("notifyMessages") : ownChannelName(strings_, alert);
    else
        n.channelName = strings_.text("notifyMessagesWithoutSound");
    // While hidden, the title, picture, network and actions are all neutral; a new field that
    // tells something of the chat must be guarded by hidden as well.
    n.avatar = hidden ? NotificationAvatar{false, {}, QStringLiteral("Tolm by Vantor"), std::nullopt, ChatNetwork::vantor}
                      : pile.avatar;
    n.subtitle = hidden ? std::nullopt : networkLabel(pile.network);
    n.network = hidden ? ChatNetwork::vantor : pile.network;
    if (!hidden) {
        NotificationActions actions;
        // Reply has a hint only where the chat accepts one; the labels are set in either case.
        if (pile.reply) {
            // Only the English hint goes on to name the chat.
            const QString replyTo = strings_.text("notifyReplyTo");
            actions.replyHint = strings_.language() == TextLanguage::english ? replyTo + pile.title : replyTo;
        }
        actions.replyLabel = strings_.text("notifyReply");
        actions.readLabel = strings_.text("notifyMarkAsRead");
        n.actions = actions;
    }
    n.dark = prefs_.dark;
    n.direct = pile.direct;
    n.ownName = strings_.text("notifyYou");
    track(uses_.notifier->show(std::move(n)));
}

// The room id must not refer into piles_, because it is used after the entry is erased. The
// notifier is asked even when there is no pile, while the save happens only if one was removed.
void NotificationCenter::cancel(const QString& roomId) {
    const auto before = piles_.size();
    std::erase_if(piles_, [&](const auto& entry) { return entry.first == roomId; });
    alertedAt_.erase(roomId);
    track(uses_.notifier->cancel(roomId));
    if (piles_.size() != before) save();
}

// Leaves handled_ alone, so messages dismissed here do not come back when they are delivered
// again.
void NotificationCenter::cancelAll() {
    piles_.clear();
    alertedAt_.clear();
    unread_.clear();
    track(uses_.notifier->cancelAll());
    save();
}

// Removes the notifications of chats that are no longer unread, for instance because they were
// read on another device. A chat missing from the list counts as read.
void NotificationCenter::onChats(const std::vector<ChatSummaryPtr>& chats) {
    std::set<QString> unread;
    std::set<QString> all;
    for (const auto& chat : chats) {
        if (!chat) continue;
        all.insert(chat->id);
        if (chat->unreadCount > 0) unread.insert(chat->id);
    }
    // Collected first because cancel() erases from piles_. If a and b were unread, only b still
    // is, and c has a pile, then a and c are cancelled.
    std::vector<QString> gone;
    for (const auto& id : unread_)
        if (!unread.count(id)) gone.push_back(id);
    for (const auto& [id, pile] : piles_)
        if (!unread.count(id) && std::find(gone.begin(), gone.end(), id) == gone.end()) gone.push_back(id);
    for (const auto& id : gone) cancel(id);
    unread_ = std::move(unread);
    // Before sign-in the list may not be complete, so the kept conversations are left as they are.
    if (!signedIn_) return;
    if (kept_ != all) {
        kept_ = all;
        track(uses_.notifier->keepConversations(all));
    }
}

// Acts only on a change. Signing out clears all state; signing in starts the keeper if it is due
// and asks for permission if that has not been done.
QCoro::Task<void> NotificationCenter::onSignedIn(bool signedIn) {
    if (signedIn == signedIn_) co_return;
    signedIn_ = signedIn;
    auto token = tasks_.token();
    if (!signedIn) {
        kept_.reset();
        // Cleared before cancelAll(), whose save then writes an empty state.
        handled_.clear();
        handledSet_.clear();
        track(uses_.notifier->keepConversations({}));
        cancelAll();
        syncKeeper();
        co_return;
    }
    syncKeeper();
    if (prefs_.notificationPermissionAsked) co_return;
    // Called before the waits, so the asking is noted even if it fails or is cancelled.
    if (uses_.onPermissionAsked) uses_.onPermissionAsked();
    // A copy of the pointer keeps the notifier alive across both waits.
    auto notifier = uses_.notifier;
    try {
        auto asking = notifier->isAllowed();
        const bool allowed = co_await token.run(std::move(asking));
        auto requesting = notifier->requestPermission();
        const bool granted = co_await token.run(std::move(requesting));
        if (granted && !allowed) {
            // Forgetting the text makes applyKeeper() call start() again although the text is the
            // same, now that permission is there.
            keeperText_.reset();
            syncKeeper();
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
}

// Takes down the piles of chat types just switched off, except chats listed in always. Other
// changes, such as dark or preview, reach a notification only when it is shown next.
void NotificationCenter::updatePrefs(NotificationPrefs prefs) {
    const NotificationPrefs old = std::exchange(prefs_, std::move(prefs));
    if (!(old.notify == prefs_.notify)) {
        bool removed = false;
        for (auto it = piles_.begin(); it != piles_.end();) {
            const auto& [id, pile] = *it;
            if (!prefs_.notify.of(pile.channel, pile.direct).enabled && !prefs_.notify.always.count(id)) {
                // Copied because id is a reference into the entry that is erased two lines on.
                const QString roomId = id;
                alertedAt_.erase(roomId);
                it = piles_.erase(it);
                track(uses_.notifier->cancel(roomId));
                removed = true;
            } else {
                ++it;
            }
        }
        if (removed) save();
    }
    if (old.stayConnected != prefs_.stayConnected) syncKeeper();
}

// The keeper's text is made of these strings, so a new language starts it again; notifications
// already up keep their wording until shown again.
void NotificationCenter::updateStrings(AppLocalizations strings) {
    strings_ = strings;
    syncKeeper();
}

namespace {
// An unknown mode counts as working, so the keeper is not started before the mode is known.
bool pushWorks(PushMode mode) { return mode == PushMode::unknown || mode == PushMode::push; }
} // namespace

// Going from unknown to push changes nothing for the keeper; going from push to a mode that does
// not deliver does.
void NotificationCenter::updatePush(PushMode mode) {
    if (mode == mode_) return;
    const bool changedClass = pushWorks(mode) != pushWorks(mode_);
    mode_ = mode;
    if (changedClass) syncKeeper();
}

void NotificationCenter::holdForUpdate(bool held) {
    if (held == heldForUpdate_) return;
    heldForUpdate_ = held;
    syncKeeper();
}

// Shows each pile again so that hides() is asked anew, quietly, since no message has come.
void NotificationCenter::relock() {
    for (const auto& [id, pile] : piles_)
        if (!pile.lines.empty()) show(id, pile, true, false);
}

// With nothing left to show, the notification is withdrawn instead.
void NotificationCenter::showAgain(const QString& roomId) {
    if (const Pile* p = pile(roomId); p && !p->lines.empty()) show(roomId, *p, true, false);
    else track(uses_.notifier->cancel(roomId));
}

// The last id and the last line belong to the same message: accept() appends to both, and lines
// are trimmed only at the front.
std::optional<NewestMessage> NotificationCenter::newest(const QString& roomId) const {
    const Pile* p = pile(roomId);
    if (!p || p->ids.empty() || p->lines.empty()) return std::nullopt;
    return NewestMessage{p->ids.back(), p->lines.back().senderId};
}

// The set of ids is left out, as restore() rebuilds it from the list.
NotificationSnapshot NotificationCenter::snapshot() const {
    NotificationSnapshot snapshot;
    for (const auto& [id, pile] : piles_) {
        PileSnapshot saved;
        saved.title = pile.title;
        saved.direct = pile.direct;
        saved.channel = pile.channel;
        saved.network = pile.network;
        saved.avatar = pile.avatar;
        saved.lines.assign(pile.lines.begin(), pile.lines.end());
        saved.ids = pile.ids;
        if (auto at = alertedAt_.find(id); at != alertedAt_.end()) saved.alertedAt = at->second;
        saved.reply = pile.reply;
        snapshot.piles.emplace_back(id, std::move(saved));
    }
    snapshot.handled.assign(handled_.begin(), handled_.end());
    return snapshot;
}

// The snapshot is a full copy taken now, so changes made while the memory is writing do not mix
// into it.
void NotificationCenter::save() { track(uses_.memory->save(snapshot())); }

// Fills the state without showing anything. Both limits are applied again, since the saved lists
// may be longer than they allow.
void NotificationCenter::restore(const NotificationSnapshot& snapshot) {
    for (const auto& id : snapshot.handled)
        if (handledSet_.insert(id).second) handled_.push_back(id);
    while (handled_.size() > kHandled) {
        handledSet_.erase(handled_.front());
        handled_.pop_front();
    }
    for (const auto& [id, saved] : snapshot.piles) {
        Pile& pile = pileFor(id);
        pile.title = saved.title;
        pile.direct = saved.direct;
        pile.channel = saved.channel;
        pile.network = saved.network;
        pile.avatar = saved.avatar;
        pile.reply = saved.reply;
        pile.lines.assign(saved.lines.begin(), saved.lines.end());
        while (pile.lines.size() > kLines) pile.lines.pop_front();
        pile.ids = saved.ids;
        pile.idSet = {saved.ids.begin(), saved.ids.end()};
        if (saved.alertedAt) alertedAt_[id] = *saved.alertedAt;
    }
}

// Runs an operation in the scope and swallows its errors, so a failing notifier or memory does not
// disturb the centre.
void NotificationCenter::track(QCoro::Task<void> operation) {
    // Raised before the task starts, as it may finish at once and lower the count again.
    ++pending_;
    // The centre, operation and token are parameters, not captures: a coroutine keeps its
    // parameters in its frame, while the lambda and its captures are gone after this statement.
    tasks_.spawn([](NotificationCenter* self, QCoro::Task<void> op, CancelToken token) -> QCoro::Task<void> {
        try {
            co_await token.run(std::move(op));
        } catch (const TaskCancelled&) {
            // Leaves without touching self, which may be on its way out when the scope is
            // cancelled.
            throw;
        } catch (...) {
        }
        if (--self->pending_ == 0) {
            // The list is emptied before anyone is woken, because a woken waiter may add itself
            // again.
            auto waiters = std::exchange(self->idleWaiters_, {});
            for (auto& w : waiters) w.complete();
        }
    }(this, std::move(operation), tasks_.token()));
}

QCoro::Task<void> NotificationCenter::idle() {
    auto token = tasks_.token();
    // Checked again after each wake, as new operations may have begun in the meantime.
    while (pending_ > 0) {
        Completion<void> done;
        idleWaiters_.push_back(done);
        auto waiting = done.wait();
        co_await token.run(std::move(waiting));
    }
}

// Coming to the front clears the open chat's notification and gives a keeper that failed to start
// another try.
void NotificationCenter::onVisibility() {
    const auto& visibility = *uses_.visibility;
    if (visibility.foreground()) {
        if (auto open = visibility.openChat()) cancel(*open);
        syncKeeper();
    }
}

// Lets one loop run at a time; a call during a run only asks for one more round, so start and stop
// never overlap.
void NotificationCenter::syncKeeper() {
    if (keeperRunning_) {
        keeperAgain_ = true;
        return;
    }
    // Set before the spawn, since the loop may end at once and clear it.
    keeperRunning_ = true;
    tasks_.spawn(keeperLoop());
}

QCoro::Task<void> NotificationCenter::keeperLoop() {
    auto token = tasks_.token();
    do {
        // Cleared before the state is read, so a change that comes during the wait leads to
        // another round.
        keeperAgain_ = false;
        auto applying = applyKeeper();
        co_await token.run(std::move(applying));
    } while (keeperAgain_);
    keeperRunning_ = false;
}

QCoro::Task<void> NotificationCenter::applyKeeper() {
    // The keeper is needed when signed in and either an update holds it, or the user wants to stay
    // connected and push does not deliver.
    const bool keep = signedIn_ && (heldForUpdate_ || (prefs_.stayConnected && !pushWorks(mode_)));
    const QString title = strings_.text("notifyTolmByVantorIs");
    const QString body = strings_.text("notifyMessagesArriveWhileThe");
    const QString text = title + QLatin1Char('\n') + body;
    auto keeper = uses_.keeper;
    try {
        if (keep && keeperText_ != text) {
            auto starting = keeper->start(title, body);
            co_await std::move(starting);
            // Remembered only after start() succeeded, so a failed start is tried again by the
            // next sync.
            keeperText_ = text;
        } else if (!keep && keeperText_) {
            keeperText_.reset();
            auto stopping = keeper->stop();
            co_await std::move(stopping);
        }
    } catch (...) {
    }
}

// An answer without text means mark as read, and one with text is a reply; a reply of blanks is
// not sent and just brings the notification back.
QCoro::Task<void> answerNotification(NotificationAnswer answer, NotificationCenter& centre, ChatAnswers& answers) {
    // The server may answer after the centre went (signed out, window
    // closed): every wait is guarded by the centre's scope.
    const CancelToken centreAlive = centre.tasks_.token();
    // Read first, because cancel() below removes the pile it comes from.
    const auto newest = centre.newest(answer.chat);
    std::optional<QString> text;
    if (answer.text) text = answer.text->trimmed();
    std::exception_ptr failed;
    try {
        if (!text) {
            centre.cancel(answer.chat);
            auto reading = answers.read(answer.chat, newest);
            co_await centreAlive.run(std::move(reading));
        } else if (!text->isEmpty()) {
            auto replying = answers.reply(answer.chat, *text, newest);
            const bool taken = co_await centreAlive.run(std::move(replying));
            // The pile stays until the reply is taken; if it is refused, the messages are shown
            // again.
            if (taken) centre.cancel(answer.chat);
            else centre.showAgain(answer.chat);
        } else {
            centre.showAgain(answer.chat);
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        failed = std::current_exception();
    }
    // Waits for the notifier and the memory before reporting, so when this task ends, with or
    // without an error, their work is finished.
    auto waiting = centre.idle();
    co_await std::move(waiting);
    if (failed) std::rethrow_exception(failed);
}

} // namespace tolm
