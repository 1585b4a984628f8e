/*
 * Builds the notification centre and the session's pusher, then joins them to the app's feeds
 * through subscriptions made in the constructor. Incoming messages, chat rows, settings and lock
 * changes flow into the centre, while answers from the notifier flow out through ServiceAnswers as
 * sends and read marks. A tapped room waits in pendingRoom_ until sign-in is known, and a
 * generation counter decides whether a return to the front still counts. The destructor undoes the
 * wiring in a fixed order.
 */
#include "features/notifications/notifications_host.h"

#include "data/chat_service_types.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/incoming_ops.h"
#include "data/ops/profile_ops.h"
#include "data/ops/session_ops.h"
#include "data/ops/timeline_ops.h"
#include "data/passcode/passcode_controller.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/calls/call_slots.h"
#include "features/notifications/desktop_notifier.h"
#include "widgets/chat_pane.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/app_style.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTimer>
#include <QWidget>

namespace tolm {

// The refusal check comes before anything is spawned, so a refused chat gets neither a send nor a
// read mark. Otherwise true means only that the sending was started, not that it succeeded.
QCoro::Task<bool> ServiceAnswers::reply(QString roomId, QString text, std::optional<NewestMessage> newest) {
    if (refuses_ && refuses_(roomId)) {
        // Not read either: the message the user could not answer stays unread.
        if (refused_) refused_(ChatException(ChatError::encryptedChat));
        co_return false;
    }
    std::optional<QString> replyTo;
    // An empty event id counts as unknown, and the text then goes out as a plain message instead
    // of a reply.
    if (newest && !newest->eventId.isEmpty()) replyTo = newest->eventId;
    tasks_.spawn(sendAndRead(timeline_, roomId, text, replyTo, refused_));
    co_return true;
}

// Static with parameters taken by value, so the running coroutine holds its own copies and does
// not read the members of ServiceAnswers after a suspension.
QCoro::Task<void> ServiceAnswers::sendAndRead(GroupRef<TimelineOps> timeline, QString roomId, QString text,
                                              std::optional<QString> replyTo, Refused refused) {
    if (!timeline) co_return;
    try {
        SendTextOptions options;
        options.replyToId = replyTo;
        auto sending = timeline->sendText(roomId, text, options);
        co_await std::move(sending);
    } catch (const ChatException& e) {
        // The chat became encrypted meanwhile: told, and left unread.
        if (e.error() == ChatError::encryptedChat && refused) refused(e);
        co_return;
    } catch (...) {
        // Not sent: the message the user answered stays unread.
        co_return;
    }
    // Reached only after a successful send. A failed read mark is swallowed, since the reply
    // itself has already gone out.
    try {
        auto reading = timeline->markRead(roomId);
        co_await std::move(reading);
    } catch (...) {
    }
}

QCoro::Task<void> ServiceAnswers::read(QString roomId, std::optional<NewestMessage>) {
    if (!timeline_) co_return;
    // A local copy in the coroutine frame keeps the group reference for as long as the call is
    // awaited.
    auto timeline = timeline_;
    try {
        auto reading = timeline->markRead(roomId);
        co_await std::move(reading);
    } catch (...) {
    }
}

namespace {

// Lightness runs from 0 to 255, so a window colour of 127 counts as dark and one of 128 as light.
bool isDarkSystem() { return systemPalette().color(QPalette::Window).lightness() < 128; }

MacNotificationWords wordsFor(const AppLocalizations& strings) {
    return {strings.text("notifyReply"), strings.text("notifyWriteMessage"), strings.text("notifySend"),
            strings.text("notifyMarkRead")};
}

} // namespace

NotificationsHost::NotificationsHost(NotificationsHostUses hostUses, QWidget* root)
    : QObject(root), uses_(std::move(hostUses)), root_(root) {
    // The answers may outlive the host: they reach it only while it lives.
    answers_ = std::make_shared<ServiceAnswers>(
        uses_.timeline,
        [host = QPointer<NotificationsHost>(this)](const QString& roomId) {
            // Decided from the last chat rows received. A room not listed there is not refused,
            // and an encryption error from the send is then reported by sendAndRead.
            if (!host) return false;
            for (const auto& chat : host->lastChats_)
                if (chat && chat->id == roomId) return chat->isEncrypted;
            return false;
        },
        [host = QPointer<NotificationsHost>(this)](const ChatException& e) {
            if (host && host->root_) showChatError(host->root_, e);
        });
    // Starts from the current state, so that the first visibility event counts as a change only if
    // the front state really differs.
    foreground_ = uses_.visibility->foreground();

    NotificationCenter::Uses uses;
    uses.keeper = uses_.keeper;
    // Held weakly, so the closures given to the centre and the notifier do not keep the passcode
    // controller alive. Once it is gone they answer false.
    std::weak_ptr<PasscodeController> passcode = uses_.passcode;
    uses.hides = [passcode] {
        auto p = passcode.lock();
        return p && p->hides();
    };
    uses.memory = uses_.memory;
    uses.notifier = uses_.notifier;
    uses.visibility = uses_.visibility;
    uses.clock = uses_.clock;
    uses.onPermissionAsked = [this] {
        if (uses_.markPermissionAsked) uses_.markPermissionAsked();
    };
    // The pusher of the session, where the platform has a push service.
    push_ = uses_.makePush([this] { return strings().localeName(); });
    tasks_.spawn(push_->start());

    // The pusher has to exist by now because its mode is a constructor argument. Later modes reach
    // the centre through the listener below.
    centre_ = std::make_unique<NotificationCenter>(uses, prefsNow(), push_->mode(),
                                                   uses_.snapshot, strings());
    subscriptions_.push_back(push_->modes().listen([this](const PushMode& mode) { centre_->updatePush(mode); }));
    uses_.centreSlot->attach(centre_.get());
    if (uses_.telegramCalls)
        telegramCallNotices_ = std::make_unique<TelegramCallNotices>(*uses_.telegramCalls, uses.hides, uses_.notifier,
                                                                     strings(), uses_.clock);

    // These feeds need a signed-in service. The listeners after this block are set up either way,
    // and the incoming and chat list groups are checked on their own because a service may not
    // offer them.
    if (uses_.session.offered(ChatGroup::session)) {
        if (uses_.incoming.offered(ChatGroup::incoming))
        subscriptions_.push_back(uses_.incoming->incomingMessages().listen([this](const IncomingMessage& m) {
            // An exception from one message is logged here and does not travel back into the feed
            // that delivered it.
            try {
                centre_->onIncoming(m);
            } catch (const std::exception& e) {
                qWarning("notification not taken: %s", e.what());
            }
        }));
        if (uses_.chatList.offered(ChatGroup::chatList)) chats_ = uses_.chatList->watchChats();
        if (chats_)
            subscriptions_.push_back(chats_->listen([this](const ChatRows& rows) {
                // Stored before the centre sees the rows; the refusal check and the title lookup
                // in openPending read this copy.
                lastChats_ = rows;
                centre_->onChats(rows);
            }));
        subscriptions_.push_back(uses_.session->connectionStatus().listen([this](const ConnectionStatus& status) {
            if (status == ConnectionStatus::connected) push_->onConnected();
        }));
        // Signing in opens a room tapped earlier, once control is back in the event loop. Signing
        // out drops the waiting room, so it cannot open in a later session.
        subscriptions_.push_back(uses_.session->loggedIn().listen([this](const bool& in) {
            loggedIn_ = in;
            push_->onSignedIn(in);
            tasks_.spawn(centre_->onSignedIn(in));
            if (in) QTimer::singleShot(0, this, [this] { openPending(); });
            else pendingRoom_.reset();
        }));
    }
    subscriptions_.push_back(uses_.notifier->answers().listen([this](const NotificationAnswer& answer) {
        // The lambda captures nothing and gets everything as parameters, because a coroutine's
        // parameters live in its frame while captures would die with the temporary closure. The
        // centre is a raw pointer, which is why the destructor cancels answering_ before the
        // centre goes away.
        answering_.spawn([](NotificationAnswer a, NotificationCenter* centre, std::shared_ptr<ServiceAnswers> answers)
                             -> QCoro::Task<void> {
            try {
                auto answering = answerNotification(a, *centre, *answers);
                co_await std::move(answering);
            } catch (...) {
            }
        }(answer, centre_.get(), answers_));
    }));
    subscriptions_.push_back(uses_.settings.listen([this](const AppSettings&) {
        centre_->updatePrefs(prefsNow());
        watchNotifier();
    }));
    subscriptions_.push_back(uses_.alerts.listen([this](const ChatAlerts&) { centre_->updatePrefs(prefsNow()); }));
    subscriptions_.push_back(
        uses_.passcodeState.follow([this, was = std::make_shared<bool>(false)](const PasscodeState& state) {
            // Relocks only on the step from unlocked to locked: the states false, true, true give
            // one call. The previous state sits behind a shared pointer so that the const lambda
            // can update it.
            if (state.locked && !*was) centre_->relock();
            *was = state.locked;
        }));
    subscriptions_.push_back(uses_.visibility->changes().listen([this](const int&) {
        // The same stream also tells of chats being entered or left, so events that do not change
        // the front state stop here.
        const bool now = uses_.visibility->foreground();
        if (now == foreground_) return;
        foreground_ = now;
        if (uses_.profile.offered(ChatGroup::profile)) tasks_.spawn(uses_.profile->setActive(now));
        QTimer::singleShot(0, this, [this, now] { uses_.inFront->set(now); });
    }));
    // This notifier has its own way to listen for taps. In both branches the room is stored before
    // openPending runs, so a tap that comes before sign-in is kept.
    if (auto* desktop = dynamic_cast<MacSystemNotifier*>(uses_.notifier.get())) {
        subscriptions_.push_back(desktop->listenTaps([this](const QString& room) {
            pendingRoom_ = room;
            openPending();
        }));
        desktop->setLocked([passcode] {
            auto p = passcode.lock();
            return p && p->locked();
        });
    } else {
        subscriptions_.push_back(uses_.notifier->taps().listen([this](const QString& room) {
            pendingRoom_ = room;
            openPending();
        }));
    }
    // Gives the notifier its words and switches at the start, without waiting for a settings
    // change.
    watchNotifier();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { applicationActive(state == Qt::ApplicationActive); });
}

// Order matters: running tasks stop first, then the feeds, so that nothing calls into the centre
// while it is taken down. The slot lets go of its borrowed pointer before the centre is disposed.
NotificationsHost::~NotificationsHost() {
    tasks_.cancel();
    answering_.cancel();
    subscriptions_.clear();
    uses_.centreSlot->detach(centre_.get());
    if (centre_) centre_->dispose();
    if (push_) push_->dispose();
}

// The root pointer turns null when the widget is destroyed; the default locale then supplies the
// language.
AppLocalizations NotificationsHost::strings() const {
    return root_ ? AppLocalizations::of(root_) : AppLocalizations::forLocale(QLocale());
}

// Reads settings, alerts, palette and clock afresh at each call, so the result is a snapshot and
// must be taken again after a change.
NotificationPrefs NotificationsHost::prefsNow() const {
    const AppSettings settings = uses_.settings();
    const ChatAlerts alerts = uses_.alerts();
    return NotificationPrefs::of(settings, alerts, isDarkSystem(), uses_.clock->now());
}

void NotificationsHost::refresh() {
    centre_->updateStrings(strings());
    if (telegramCallNotices_) telegramCallNotices_->setStrings(strings());
    watchNotifier();
}

// Does nothing for other kinds of notifier.
void NotificationsHost::watchNotifier() {
    auto* desktop = dynamic_cast<MacSystemNotifier*>(uses_.notifier.get());
    if (!desktop) return;
    const AppSettings settings = uses_.settings();
    desktop->setWords(wordsFor(strings()));
    desktop->setShows(settings.desktopNotifications);
    desktop->setFlashes(settings.flashTaskbar);
}

// Leaving the front takes effect at once, while coming back goes through comeToFront and may be
// called off.
void NotificationsHost::applicationActive(bool active) {
    if (active) {
        tasks_.spawn(comeToFront());
        return;
    }
    // Outdates a comeToFront still under way, so it cannot set the flag to true after this.
    ++generation_;
    uses_.visibility->setForeground(false);
}

// Each run remembers its own number. If activation makes it 1 and a loss of focus then makes it 2,
// the run holding 1 fails its next check and the app is not marked as in front.
QCoro::Task<void> NotificationsHost::comeToFront() {
    const int mine = ++generation_;
    auto token = tasks_.token();
    try {
        // A failing hook is ignored and the return goes on. Cancellation is rethrown, so the
        // coroutine ends together with the host's tasks.
        auto hook = uses_.notifier->backInFront();
        co_await token.run(std::move(hook));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
    if (mine != generation_) co_return;
    // After the next frame: a brief trip to the front never counts.
    QTimer::singleShot(0, this, [this, mine] {
        // Checked again because focus may be lost between posting the timer and its firing.
        if (mine == generation_) uses_.visibility->setForeground(true);
    });
}

// Until login is known the room stays pending, and the login listener calls this again.
void NotificationsHost::openPending() {
    if (!pendingRoom_ || !root_) return;
    if (!loggedIn_) return;
    // Cleared before the chat is opened, so a nested call finds nothing and the chat is not opened
    // twice.
    const QString room = *std::exchange(pendingRoom_, std::nullopt);
    // A chat already on top uses up the tap without being opened again.
    if (uses_.visibility->openChat() == room) return;
    std::optional<QString> title;
    for (const auto& chat : lastChats_)
        if (chat && chat->id == room) title = chatTitle(strings(), *chat);
    uses_.openChat(root_, room, title.value_or(QString()));
}

NotificationsHostUses notificationsHostUsesOf(ProviderContainer& container, std::shared_ptr<ChatService> service,
                                              SessionPushMaker makePush) {
    NotificationsHostUses uses;
    // Without a service the group references stay empty, and the host then skips its service
    // feeds.
    if (service) {
        uses.session = groupRef(service, &ChatService::session);
        uses.incoming = groupRef(service, &ChatService::incoming);
        uses.chatList = groupRef(service, &ChatService::chatList);
        uses.profile = groupRef(service, &ChatService::profile);
        uses.timeline = groupRef(service, &ChatService::timeline);
    }
    uses.notifier = container.read(systemNotifierProvider);
    uses.visibility = container.read(chatVisibilityProvider);
    uses.inFront = container.read(appInFrontProvider);
    uses.keeper = container.read(backgroundKeeperProvider);
    uses.memory = container.read(notificationMemoryProvider);
    uses.snapshot = container.read(notificationSnapshotProvider);
    uses.centreSlot = container.read(notificationCenterProvider);
    uses.clock = container.read(clockProvider);
    uses.passcode = container.notifier(passcodeProvider);
    uses.passcodeState = watched(container, passcodeProvider);
    uses.settings = watched(container, settingsProvider);
    uses.alerts = watched(container, chatAlertsProvider);
    // Captures the container by reference, as does makePush below, so the container must outlive
    // the host that uses these functions.
    uses.markPermissionAsked = [&container] {
        if (auto settings = container.notifier(settingsProvider)) settings->markNotificationPermissionAsked();
    };
    uses.makePush = [&container, service, makePush = std::move(makePush)](std::function<QString()> language) {
        return makePush(container, service, std::move(language));
    };
    uses.openChat = paneOpenersOf(container).chat;
    // Off the desktop this stays null and the host makes no call notices.
    if (container.read(desktopProvider)) uses.telegramCalls = container.read(telegramCallChatsProvider);
    return uses;
}

} // namespace tolm
