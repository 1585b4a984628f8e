/*
 * Brings the registered pusher in line with sign-ins, token changes and reconnects, and gives push
 * up when announced messages keep coming without theirs. Slow work is cut into steps that a queue
 * runs one after another, so a sign-out cannot overlap a registration. Registration steps do
 * nothing until the start step has found the messaging service available. Announcements and
 * deliveries bypass the queue and meet in a table of timers keyed by event id. A step that fails
 * does not stop those behind it, but cancellation ends the queue.
 */
#include "features/push/push_controller.h"

#include "data/chat_service.h"
#include "data/chat_service_core.h"
#include "data/matrix/matrix_chat_service.h"
#include "data/ops/incoming_ops.h"
#include "data/ops/pusher_ops.h"
#include "data/providers.h"
#include "matrix_client/client.h"

#include <QtDebug>

#include <stdexcept>

namespace tolm {

QCoro::Task<QString> NoPushMessaging::currentToken() {
    throw std::runtime_error("no push on this platform");
    // Not reached, but it makes the function a coroutine, so the error is kept in the task and
    // thrown where the task is awaited, not where it is called.
    co_return QString();
}

namespace {
// The text ends up in log lines through describe(), as in "Push: FCM did not start: timed out".
struct TimedOut : std::runtime_error {
    TimedOut() : std::runtime_error("timed out") {}
};
// Rethrows the stored error to get at its text. A null pointer and an error outside std::exception
// both give "unknown error".
QString describe(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}
} // namespace

// Fills in messaging, store and clock so that the steps can use them unchecked. identity, language
// and log may stay empty and are tested where they are used.
PushController::PushController(Uses uses) : uses_(std::move(uses)) {
    if (!uses_.messaging) uses_.messaging = std::make_shared<NoPushMessaging>();
    if (!uses_.store) uses_.store = std::make_shared<NoPushRecordStore>();
    if (!uses_.clock) uses_.clock = SystemClock::shared();
}

// Tasks are cancelled first, so no step goes on while the subscriptions and timers are taken down.
PushController::~PushController() {
    tasks_.cancel();
    dispose();
}

void PushController::say(const QString& line) {
    if (uses_.log) uses_.log(line);
    else qDebug().noquote() << line;
}

// Races the task against a timer; whichever reaches the shared completion first decides the
// result. A task that loses is not cancelled: a token request that takes 25 seconds fails its step
// after 20, yet runs on in tasks_ until it ends or the scope is cancelled.
template <class T>
QCoro::Task<T> PushController::limited(QCoro::Task<T> task, std::chrono::milliseconds limit) {
    using Value = typename Completion<T>::Value;
    Completion<T> first;
    auto timer = uses_.clock->startTimer(limit, [first]() mutable { first.fail(std::make_exception_ptr(TimedOut())); });
    // Task and completion are passed as parameters, not captured: the lambda is a temporary that
    // is gone after this statement, while its coroutine may still be running.
    tasks_.spawn([](QCoro::Task<T> t, Completion<T> to) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                to.complete();
            } else {
                Value v = co_await std::move(t);
                to.complete(std::move(v));
            }
        } catch (...) {
            to.fail(std::current_exception());
        }
    }(std::move(task), first));
    auto waiting = first.wait();
    if constexpr (std::is_void_v<T>) {
        co_await std::move(waiting);
    } else {
        T value = co_await std::move(waiting);
        co_return value;
    }
}

void PushController::queue(std::function<QCoro::Task<void>()> step) {
    steps_.push_back(std::move(step));
    if (running_) return;
    // Set before the spawn, so a step that queues another one only appends to steps_ and the loop
    // already running picks it up.
    running_ = true;
    tasks_.spawn(runQueue());
}

QCoro::Task<void> PushController::runQueue() {
    auto token = tasks_.token();
    while (!steps_.empty()) {
        // Moved out before it runs: the closure stays alive here for as long as its coroutine
        // needs it, and the step may add to steps_ meanwhile.
        auto step = std::move(steps_.front());
        steps_.pop_front();
        try {
            auto running = step();
            co_await token.run(std::move(running));
        } catch (const TaskCancelled&) {
            // Leaves running_ true, so nothing queued after a cancellation starts a new run.
            throw;
        } catch (...) {
        }
    }
    running_ = false;
    // The list is emptied before anyone is woken, because a waiter may call settled() again and
    // add itself while this loop runs.
    auto waiters = std::exchange(settledWaiters_, {});
    for (auto& w : waiters) w.complete();
}

// Waiters are woken only when the queue is empty, so steps added during the wait are waited for as
// well.
QCoro::Task<void> PushController::settled() {
    if (!running_ && steps_.empty()) co_return;
    Completion<void> done;
    settledWaiters_.push_back(done);
    auto waiting = done.wait();
    co_await std::move(waiting);
}

// Only queues the step, so the task ends before the service has answered. Await settled() to see
// the outcome.
QCoro::Task<void> PushController::start() {
    queue([this] { return startStep(); });
    co_return;
}

// A start that throws or takes longer than kStartLimit counts as notConfigured. In both
// unavailable cases started_ stays false, and registerStep then returns at once.
QCoro::Task<void> PushController::startStep() {
    PushAvailability answer = PushAvailability::notConfigured;
    try {
        auto starting = limited(uses_.messaging->start(), kStartLimit);
        answer = co_await std::move(starting);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        say(QStringLiteral("Push: FCM did not start: ") + describe(std::current_exception()));
        answer = PushAvailability::notConfigured;
    }
    if (answer == PushAvailability::noPlayServices) {
        setMode(PushMode::noPlayServices);
        co_return;
    }
    if (answer == PushAvailability::notConfigured) {
        setMode(PushMode::unavailable);
        co_return;
    }
    started_ = true;
    // The token carried by the event is ignored, since registerStep asks for the current one
    // itself. Several changes in a row thus end with the latest.
    subscriptions_.push_back(uses_.messaging->tokenChanges().listen([this](const QString&) {
        queue([this] { return registerStep(); });
    }));
    subscriptions_.push_back(uses_.messaging->deliveries().listen([this](const PushDelivery& d) { delivered(d); }));
    if (uses_.incoming.offered(ChatGroup::incoming))
        subscriptions_.push_back(
            uses_.incoming->incomingMessages().listen([this](const IncomingMessage& m) { announced(m); }));
}

// signedIn_ begins empty, so the first call counts as a change even when it says false. It then
// queues signOutStep(false), which clears a record left from an earlier run.
void PushController::onSignedIn(bool signedIn) {
    if (signedIn_ == signedIn) return;
    const bool was = signedIn_.value_or(false);
    signedIn_ = signedIn;
    if (signedIn) queue([this] { return registerStep(); });
    else queue([this, was] { return signOutStep(was); });
}

// The retry after a failed registration: failRegistration leaves registered_ false, and the next
// connection queues another attempt.
void PushController::onConnected() {
    if (signedIn_.value_or(false) && !registered_) queue([this] { return registerStep(); });
}

QCoro::Task<void> PushController::registerStep() {
    // Checked when the step runs, not when it was queued, because a sign-out may have come in
    // between.
    if (!started_ || !signedIn_.value_or(false) || !uses_.pushers.offered(ChatGroup::pushers)) co_return;
    const auto who = uses_.identity ? uses_.identity() : std::nullopt;
    if (!who || who->userId.isEmpty() || who->deviceId.isEmpty()) co_return;
    auto reading = uses_.store->read();
    const std::shared_ptr<const PushRecord> record = co_await std::move(reading);
    const bool sameSession = record && record->sameSession(who->userId, who->deviceId);
    QString pushkey;
    try {
        auto asking = limited(uses_.messaging->currentToken(), kStepLimit);
        pushkey = co_await std::move(asking);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        say(QStringLiteral("Push: FCM gave no token: ") + describe(std::current_exception()));
        // Without a token it cannot be told whether the key has changed. A record of this same
        // session is taken to mean that the pusher registered earlier still works.
        failRegistration(sameSession);
        co_return;
    }
    const std::optional<QString> oldKey = sameSession ? std::optional<QString>(record->pushkey) : std::nullopt;
    try {
        auto posting = limited(uses_.pushers->registerPusher(pushkey, !sameSession,
                                                                      uses_.language ? uses_.language() : QStringLiteral("en")),
                               kStepLimit);
        co_await std::move(posting);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        say(QStringLiteral("Push: the pusher was not registered: ") + describe(std::current_exception()));
        // Push still works only if the key that failed to post is the recorded one. With "A" on
        // record, a failed post of "A" keeps the mode at push, while a failed post of "B" makes it
        // unavailable.
        failRegistration(oldKey == pushkey);
        co_return;
    }
    // Written after the server took the new key and before the old one is dropped, so the record
    // names the new key even if the dropping fails or is cancelled.
    auto writing = uses_.store->write(PushRecord{who->userId, who->deviceId, pushkey});
    co_await std::move(writing);
    if (oldKey && *oldKey != pushkey) {
        try {
            auto dropping = limited(uses_.pushers->unregisterPusher(*oldKey), kStepLimit);
            co_await std::move(dropping);
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
        }
    }
    registered_ = true;
    // A new registration does not undo giving up; only stopWatch clears givenUp_.
    setMode(givenUp_ ? PushMode::unavailable : PushMode::push);
}

void PushController::failRegistration(bool stillWorks) {
    registered_ = false;
    setMode(stillWorks ? PushMode::push : PushMode::unavailable);
}

QCoro::Task<void> PushController::signOutStep(bool wasSignedIn) {
    registered_ = false;
    stopWatch();
    if (started_) setMode(PushMode::unknown);
    auto reading = uses_.store->read();
    const std::shared_ptr<const PushRecord> record = co_await std::move(reading);
    // Someone who was signed out already and has no record left has nothing to undo, so the
    // device's token is left alone.
    if (!wasSignedIn && !record) co_return;
    auto clearing = uses_.store->clear();
    co_await std::move(clearing);
    if (!started_) co_return;
    try {
        auto dropping = limited(uses_.messaging->deleteToken(), kStepLimit);
        co_await std::move(dropping);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
}

void PushController::setMode(PushMode mode) {
    if (mode == mode_) return;
    say(QStringLiteral("Push: ") + pushModeName(mode));
    // Stored before the event goes out, so a listener that reads mode() sees the new value. After
    // dispose() the value still changes, but nothing is emitted.
    mode_ = mode;
    if (!closed_) modes_.emit(mode);
}

Subscription PushController::watchMode(std::function<void(const PushMode&)> onMode) {
    // Must come first: the next line moves onMode away.
    onMode(mode_);
    return modes_.listen(std::move(onMode));
}

void PushController::announced(const IncomingMessage& message) {
    spent_.clear();
    if (!message.expectsPush || !registered_ || givenUp_) return;
    const QString id = message.eventId;
    // A push can arrive before the live sync announces its message; its id is then in arrived_ and
    // no timer is started. A repeated announcement keeps the timer it has.
    if (arrived_.count(id) || waits_.count(id)) return;
    waits_[id] = uses_.clock->startTimer(kPushWait, [this, id] {
        const auto found = waits_.find(id);
        if (found == waits_.end()) return;
        auto timer = std::move(found->second);
        waits_.erase(found);
        ++misses_;
        // Counts timeouts with no delivery in between. After two timeouts, a delivery and two more
        // timeouts misses_ is 2, and push is not given up.
        if (misses_ >= kMisses && !givenUp_ && registered_) {
            say(QStringLiteral("Push: 3 messages in a row came without their push"));
            givenUp_ = true;
            setMode(PushMode::unavailable);
        }
        // The handle goes after its callback has returned.
        spent_.push_back(std::move(timer));
    });
}

// A push for any event sets the count back, even one for an event that was not being waited for.
void PushController::delivered(const PushDelivery& delivery) {
    arrived_.insert(delivery.eventId);
    waits_.erase(delivery.eventId);
    misses_ = 0;
}

void PushController::stopWatch() {
    // A callback that still fired would not find its id in waits_ and would return without
    // counting a miss.
    waits_.clear();
    misses_ = 0;
    givenUp_ = false;
}

void PushController::dispose() {
    // Subscriptions go first, so no announcement can start a new timer after stopWatch. A second
    // call changes nothing.
    subscriptions_.clear();
    stopWatch();
    closed_ = true;
}

const Provider<std::shared_ptr<PushMessaging>> pushMessagingProvider(
    QStringLiteral("pushMessagingProvider"), [](Ref&) -> std::shared_ptr<PushMessaging> { return std::make_shared<NoPushMessaging>(); });

std::unique_ptr<SessionPush> makeSessionPush(ProviderContainer& container, std::shared_ptr<ChatService> service,
                                             std::function<QString()> language) {
    PushController::Uses pushUses;
    pushUses.messaging = container.read(pushMessagingProvider);
    pushUses.incoming = groupRef(service, &ChatService::incoming);
    pushUses.pushers = groupRef(service, &ChatService::pushers);
    pushUses.store = container.read(pushRecordStoreProvider);
    pushUses.clock = container.read(clockProvider);
    pushUses.language = std::move(language);
    // Another kind of service leaves identity empty, and registerStep then registers nothing. The
    // lambda holds a plain pointer and does not itself keep the service alive.
    if (auto* matrix = dynamic_cast<MatrixChatService*>(service.get()))
        pushUses.identity = [matrix]() -> std::optional<PusherIdentity> {
            // Read at each registration, so ids that become known after this call are picked up.
            // Until then they are empty and the step returns.
            const auto& client = matrix->client();
            return PusherIdentity{client.userId(), client.deviceId()};
        };
    return std::make_unique<PushController>(pushUses);
}

} // namespace tolm
