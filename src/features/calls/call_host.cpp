/*
 * Ties the call service to the window and to the platform's ringing, tones and notifications. Each
 * change of the call reaches changed() with the state before it, and follow() compares the two and
 * acts on what differs. Taps on platform notifications arrive through onAction(), including one
 * made before the app ran, which takePending() fetches. The call screen lies over the window as a
 * child, and askLockScreen() asks for lock-screen access when no call is there. The coroutines run
 * in tasks_, so the destructor can cancel them.
 */
#include "features/calls/call_host.h"

#include "data/group_ref.h"
#include "data/ops/media_ops.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/calls/call_screen.h"
#include "features/calls/call_screen_open.h"
#include "features/calls/call_visuals.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <utility>

namespace tolm {

const Provider<CallScreenMaker> callScreenMakerProvider(QStringLiteral("callScreenMakerProvider"),
                                                        [](Ref& ref) { return callScreenMakerOf(ref.container()); });

CallScreenMaker callScreenMakerOf(ProviderContainer& container) {
    // One set of video views serves every screen this maker builds. The screen gets a bare pointer
    // to it, so the maker must live at least as long as its screens.
    auto views = std::make_shared<WebRtcVideoViews>();
    return [&container, views](QWidget* parent) -> QWidget* {
        const std::shared_ptr<CallService> calls = container.read(callServiceProvider);
        if (!calls) return nullptr;
        CallScreen::Uses uses;
        // The service and the clock are lent as bare pointers, and the local shared pointer ends
        // with this lambda; the container has to keep both alive while the screen exists.
        uses.calls = calls.get();
        uses.clock = container.read(clockProvider).get();
        uses.views = views.get();
        uses.open = container.notifier(callScreenOpenProvider);
        const CallEntry entry = callEntryOf(container);
        // The screen asks its questions over itself, once it is made.
        auto self = std::make_shared<QPointer<QWidget>>();
        uses.answer = [entry, self] { return answerCall(*self, entry); };
        uses.allowCamera = [entry, self] { return callAllowed(*self, entry, true); };
        // Hides at once but deletes later, because the request can come from the screen's own
        // event handler. self clears itself when the screen is deleted, so a late call finds null.
        uses.close = [self] {
            if (QWidget* screen = *self) {
                screen->hide();
                screen->deleteLater();
            }
        };
        if (const std::shared_ptr<ChatService> service = container.read(chatServiceProvider))
            uses.media = groupRef<MediaOps>(service, &ChatService::media);
        auto* screen = new CallScreen(std::move(uses), parent);
        *self = screen;
        return screen;
    };
}

namespace {

constexpr std::chrono::milliseconds kRingLifetime{90'000};

// A null call is in no phase and is not live, so follow() can compare a missing call and an ended
// one without separate checks.
bool inPhase(const CallInfoPtr& call, CallPhase phase) { return call && call->phase == phase; }
bool isLive(const CallInfoPtr& call) { return call && call->phase != CallPhase::ended; }

// Answered and not over: the media is being set up or flows.
bool isTalking(const CallInfoPtr& call) {
    if (!call) return false;
    switch (call->phase) {
    case CallPhase::exchangingKeys:
    case CallPhase::connecting:
    case CallPhase::connected:
    case CallPhase::reconnecting: return true;
    default: return false;
    }
}

// Held at the ear: talking, neither loudspeaker nor camera on.
bool isNear(const CallInfoPtr& call) { return isTalking(call) && !call->speaker && !call->cameraOn; }

} // namespace

QString CallHost::shownName(const CallInfo& call) { return call.peerName.isEmpty() ? call.peerId : call.peerName; }

CallHost::CallHost(Uses uses, QWidget* window) : QObject(window), uses_(std::move(uses)), window_(window) {
    // From here on uses_.system is never null, which is why the methods below use it unchecked.
    if (!uses_.system) uses_.system = std::make_shared<NoCallSystem>();
    if (window_) window_->installEventFilter(this);
    if (uses_.entry.calls) {
        // Read before listening, so the first change has a state to be compared with. A call that
        // is already there counts as known and not as begun.
        last_ = uses_.entry.calls->call();
        changes_ = uses_.entry.calls->changes().listen([this](const CallInfoPtr& next) {
            // last_ moves on before changed() runs, so a further change set off from there sees
            // the right previous state.
            CallInfoPtr previous = std::exchange(last_, next);
            changed(std::move(previous), next);
        });
    }
    actions_ = uses_.system->actions().listen([this](const CallAction& action) { onAction(action); });
    // A tap made before the app ran, once the first frame is out.
    QTimer::singleShot(0, this, [this] { tasks_.spawn(takePending()); });
    // The lock-screen question comes again whenever the app is back in front.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) tasks_.spawn(askLockScreen());
    });
}

CallHost::~CallHost() {
    // Cancelled before the screen is closed, so no pending task goes on with a host that is being
    // taken down.
    tasks_.cancel();
    closeScreen();
}

// Does nothing while a screen is open, so repeated calls are harmless. No layout holds the screen:
// it gets the window's rectangle here, and eventFilter() keeps it in step when the window is
// resized.
void CallHost::openScreen() {
    if (screenOpen() || !window_ || !uses_.makeCallScreen) return;
    QWidget* made = uses_.makeCallScreen(window_);
    if (!made) return;
    screen_ = made;
    screen_->setGeometry(window_->rect());
    screen_->show();
    screen_->raise();
}

void CallHost::closeScreen() {
    if (!screen_) return;
    QWidget* gone = screen_;
    // screen_ is cleared before the widget is hidden, so code that runs because of the hiding
    // already sees the screen as closed.
    screen_.clear();
    gone->hide();
    gone->deleteLater();
}

bool CallHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize && screen_) screen_->setGeometry(window_->rect());
    // The resize is only watched; the base class result lets the window handle it as usual.
    return QObject::eventFilter(watched, event);
}

void CallHost::changed(CallInfoPtr previous, CallInfoPtr next) {
    // Once the call is gone its screen goes with it.
    if (!next) closeScreen();
    tasks_.spawn(follow(std::move(previous), std::move(next)));
}

// Works on its own pair of states, as another change can arrive while this one waits for an avatar
// or an answer. Each step acts on a transition, so a change that leaves a phase as it was does not
// repeat a ring or a tone.
QCoro::Task<void> CallHost::follow(CallInfoPtr previous, CallInfoPtr next) {
    CallSystem& system = *uses_.system;
    // A copy, because the texts are still needed after the awaits below.
    const AppLocalizations l10n = AppLocalizations::of(window_);
    try {
        // A call begins.
        if (isLive(next) && !isLive(previous)) {
            openScreen();
            system.overLockScreen(true);
        }
        // Ringing here starts or ends.
        const bool ringsNow = inPhase(next, CallPhase::incoming);
        const bool rang = inPhase(previous, CallPhase::incoming);
        if (ringsNow && !rang) {
            // The answer was tapped before the service knew this call. It is answered now and not
            // announced as ringing; the id is dropped first so that it serves once.
            if (pendingAnswer_ == next->callId) {
                pendingAnswer_.reset();
                co_await tasks_.run(answerCall(window_, uses_.entry));
            } else {
                // The ring waits for the picture, and a failed load gives none and lets it go on.
                const std::optional<QByteArray> avatar = co_await tasks_.run(avatarOf(next));
                RingRequest request;
                request.callId = next->callId;
                request.roomId = next->chatId;
                request.name = shownName(*next);
                request.video = next->video;
                request.lifetime = kRingLifetime;
                request.title = l10n.text(next->video ? "callRingTitleVideo" : "callRingTitle");
                request.channel = l10n.text("callRingChannel");
                request.missedText = l10n.text("callRingMissed");
                request.missedChannel = l10n.text("callRingMissedChannel");
                request.acceptText = l10n.text("callRingAccept");
                request.declineText = l10n.text("callRingDecline");
                request.avatar = avatar;
                system.ring(request);
            }
        } else if (rang && !ringsNow) {
            // The flag is true only when the call ended as missed; an answer, a decline or a
            // vanished call gives false.
            system.stopRinging(next && next->end == CallEnd::missed);
        }
        // The ringback plays while the other side rings.
        const bool ringingThere = inPhase(next, CallPhase::ringing);
        const bool rangThere = inPhase(previous, CallPhase::ringing);
        // Comes before the end handling below, so the ringback is stopped first and cannot cut off
        // the busy or end tone.
        if (rangThere && !ringingThere) system.tone(CallTone::stop);
        else if (ringingThere && !rangThere) system.tone(CallTone::ringback);
        if (!next) co_return;

        if (isTalking(next) && ongoing_ != next->callId) {
            // Stored before the avatar is awaited. A call going from connecting to connected
            // brings a second change, perhaps during the load, and the stored id keeps that one
            // from announcing the call again.
            ongoing_ = next->callId;
            const std::optional<QByteArray> avatar = co_await tasks_.run(avatarOf(next));
            system.ongoing(avatar, next->callId, l10n.text("callOngoingChannel"), shownName(*next),
                           l10n.text("callOngoingTitle"), next->video || next->cameraOn);
        }
        // Needs a live previous state, so a second change of a call already ended plays no second
        // tone.
        if (next->phase == CallPhase::ended && isLive(previous)) {
            // A call that ends before it was answered plays no end tone.
            if (next->end == CallEnd::busy) system.tone(CallTone::busy);
            else if (isTalking(previous)) system.tone(CallTone::end);
            if (ongoing_) {
                ongoing_.reset();
                system.stopOngoing();
            }
            system.proximity(false);
            system.overLockScreen(false);
            co_return;
        }
        // Sent only when the value flips. Turning the loudspeaker on in a connected call takes it
        // from true to false and releases the sensor; a change of only the name sends nothing.
        if (isNear(next) != isNear(previous)) system.proximity(isNear(next));
    } catch (const TaskCancelled&) {
        // Cancellation has to pass through, or the handler below could swallow it and the task
        // would look finished.
        throw;
    } catch (const std::exception&) {
        // A failed platform request ends the handling of this change only.
    }
}

// Gives none when the call has no picture, no loader is set or the load fails in whatever way.
// Only cancellation leaves as an exception.
QCoro::Task<std::optional<QByteArray>> CallHost::avatarOf(CallInfoPtr call) {
    if (!call || !call->peerAvatar || !uses_.loadAvatar) co_return std::nullopt;
    const QString mxc = *call->peerAvatar;
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await uses_.loadAvatar(mxc);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // Without a picture the ring goes on.
        bytes.reset();
    }
    co_return bytes;
}

void CallHost::onAction(const CallAction& action) {
    const CallInfoPtr call = uses_.entry.calls ? uses_.entry.calls->call() : nullptr;
    const bool current = isLive(call) && call->callId == action.callId;
    // For the current call, only one still ringing is answered. For an unknown call, a tap with a
    // room goes to answerUnheard(), and one without is kept in pendingAnswer_ until follow() sees
    // that id ring.
    if (action.action == QStringLiteral("answer")) {
        if (current) {
            if (call->phase == CallPhase::incoming) tasks_.spawn(answerCall(window_, uses_.entry));
        } else if (action.roomId) {
            tasks_.spawn(answerUnheard(action));
        } else {
            pendingAnswer_ = action.callId;
        }
        return;
    }
    // The other actions need the live call with the same id, so a tap on an old notification
    // cannot end a newer call. This also proves that uses_.entry.calls is set for the lines below.
    if (!current) return;
    if (action.action == QStringLiteral("decline")) tasks_.spawn(uses_.entry.calls->decline(true));
    else if (action.action == QStringLiteral("hangUp")) tasks_.spawn(uses_.entry.calls->hangUp());
    else if (action.action == QStringLiteral("show")) openScreen();
}

// Answers a call the service has not seen yet: permission comes first, then the service is told
// which call to expect. Missing caller details are passed as empty strings.
QCoro::Task<void> CallHost::answerUnheard(CallAction action) {
    const bool allowed = co_await tasks_.run(callAllowed(window_, uses_.entry, action.video));
    // Refused: the call rings on and nothing is sent.
    if (!allowed || !uses_.entry.calls) co_return;
    // Named first: GCC 12 destroys temporaries inside a co_await twice.
    const QString roomId = action.roomId.value_or(QString());
    const QString callerId = action.callerId.value_or(QString());
    const QString name = action.name.value_or(QString());
    co_await tasks_.run(uses_.entry.calls->expectAnswer(action.callId, roomId, callerId, name, action.video));
}

QCoro::Task<void> CallHost::takePending() {
    const std::optional<CallAction> pending = co_await tasks_.run(uses_.system->takePending());
    if (pending) onAction(*pending);
    // Runs after the pending tap was handed on, whether or not there was one.
    co_await tasks_.run(askLockScreen());
}

QCoro::Task<void> CallHost::askLockScreen() {
    // questionOpen_ keeps a second question from opening when the app comes to the front while the
    // first still shows.
    if (questionOpen_ || !uses_.lockScreenAsked || !uses_.entry.ask) co_return;
    const LockScreenAsked asked = uses_.lockScreenAsked();
    // It follows the notification question, and never interrupts a call.
    if (!asked.notificationPermissionAsked) co_return;
    if (uses_.entry.calls && uses_.entry.calls->call()) co_return;
    const LockScreenAccess access = co_await tasks_.run(uses_.system->lockScreenAccess());
    // Tested again because another run may have opened the question, or the window may have gone,
    // while the access was being read.
    if (questionOpen_ || !window_) co_return;
    if (access == LockScreenAccess::granted) co_return;
    // Each kind of access has its own mark, so having been asked about one does not suppress the
    // question about the other.
    if (access == LockScreenAccess::miui && asked.miuiAsked) co_return;
    if (access == LockScreenAccess::fullScreen && asked.fullScreenAsked) co_return;
    const AppLocalizations l10n = AppLocalizations::of(window_);
    CallQuestion question{QString(), l10n.text("callLockScreenText"), l10n.text("callPermissionNotNow"),
                          l10n.text("callPermissionSettings"), QStringLiteral("call-lock-screen-settings")};
    questionOpen_ = true;
    bool yes = false;
    try {
        yes = co_await tasks_.run(uses_.entry.ask(window_, std::move(question)));
    } catch (...) {
        // The flag must be cleared on failure and cancellation too, or the question would never
        // come again for this host.
        questionOpen_ = false;
        throw;
    }
    questionOpen_ = false;
    if (!window_) co_return;
    // A yes leaves no mark, so the question returns at the next activation if access is still
    // missing. A no is marked and ends the asking for that kind.
    if (yes) uses_.system->openLockScreenSettings(access);
    else if (uses_.markLockScreenAsked) uses_.markLockScreenAsked(access);
}

// Pieces the container lacks stay unset and switch off their part: without settings the
// lock-screen question is never asked, and without a chat service the ring has no picture.
CallHost::Uses callHostUsesOf(ProviderContainer& container) {
    CallHost::Uses uses;
    uses.entry = callEntryOf(container);
    uses.system = container.read(callSystemProvider);
    uses.makeCallScreen = container.read(callScreenMakerProvider);
    if (std::shared_ptr<SettingsController> settings = container.notifier(settingsProvider)) {
        // Reads the settings at each call, so marks made since then count. The captured pointer
        // keeps the controller alive as long as the host holds this function.
        uses.lockScreenAsked = [settings] {
            const AppSettings& s = settings->state();
            return LockScreenAsked{s.notificationPermissionAsked, s.miuiLockScreenAsked, s.fullScreenCallsAsked};
        };
        uses.markLockScreenAsked = [settings](LockScreenAccess access) {
            if (access == LockScreenAccess::miui) settings->markMiuiLockScreenAsked();
            else settings->markFullScreenCallsAsked();
        };
    }
    if (const std::shared_ptr<ChatService> service = container.read(chatServiceProvider)) {
        GroupRef<MediaOps> media = groupRef<MediaOps>(service, &ChatService::media);
        uses.loadAvatar = [media](QString mxc) { return media->loadAvatar(std::move(mxc)); };
    }
    return uses;
}

} // namespace tolm
