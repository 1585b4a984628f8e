/*
 * Drives a pairing login from phone number to linked device, talking to the bridge through
 * coroutines and reporting through onChanged_ and onFinished_. held_ is the login step in force:
 * show() installs it, drop() cancels it, and a code step gets its own waitingFor() loop. A loop
 * compares its step with held_ by pointer, so replacing or clearing held_ is what makes an older
 * loop stop. busy_ lets one sending() or renewing() run at a time, and refuse() decides what a
 * failure leaves on the page.
 */
#include "features/accounts/whatsapp_login_model.h"

#include "base/clock.h"
#include "data/chat_service_core.h"
#include "data/ops/network_login_ops.h"

#include <QTimer>

#include <coroutine>

namespace tolm::accounts {

namespace {

// The waiting frame owns the timer; when it fires, the timer is handed to
// the next turn of the loop before the frame resumes, so it is never
// destroyed inside its own call.
class ClockWait {
public:
    ClockWait(std::shared_ptr<Clock> clock, std::chrono::milliseconds delay)
        : state_(std::make_shared<State>()), clock_(std::move(clock)), delay_(delay) {}
    // Suspends even for a zero delay, so the waiting code resumes from the timer callback.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        state_->waiting = waiting;
        // The callback holds the state weakly: once the waiting frame is destroyed, a late call
        // finds nothing to resume.
        std::weak_ptr<State> weak = state_;
        state_->timer = clock_->startTimer(delay_, [weak] {
            const auto state = weak.lock();
            if (!state) return;
            std::shared_ptr<TimerHandle> fired = std::move(state->timer);
            QTimer::singleShot(0, [fired] {});
            // The handle is cleared before resuming, because resuming may end the frame and this
            // object with it. The local state pointer keeps the State alive until the callback
            // returns.
            if (auto h = std::exchange(state->waiting, {})) h.resume();
        });
    }
    void await_resume() const noexcept {}

private:
    struct State {
        std::unique_ptr<TimerHandle> timer;
        std::coroutine_handle<> waiting;
    };
    std::shared_ptr<State> state_;
    std::shared_ptr<Clock> clock_;
    std::chrono::milliseconds delay_;
};

// Runs on after the page went: it holds only the service's logins.
QCoro::Task<void> cancelAtBridge(GroupRef<NetworkLoginOps> logins, WhatsAppStep step) {
    try {
        co_await logins->whatsappCancel(std::move(step));
    } catch (const ChatException&) {
        // Leaving never shows an error.
    }
}

// Failures after which the held step is of no further use. In refuse() the expired-code cases are
// taken earlier, so whatsappLoginExpired gets here only while no code is shown.
bool endsLogin(ChatError kind) {
    switch (kind) {
    case ChatError::whatsappCodeExpired:
    case ChatError::whatsappLoginExpired:
    case ChatError::whatsappConnectedElsewhere:
    case ChatError::whatsappPairFailed:
    case ChatError::whatsappOutdated: return true;
    default: return false;
    }
}

} // namespace

// The wait is a local of this coroutine, so the timer belongs to its frame and goes away with it.
QCoro::Task<void> pauseOn(std::shared_ptr<Clock> clock, std::chrono::milliseconds delay) {
    ClockWait wait(std::move(clock), delay);
    co_await wait;
}

// phoneSent_ copies the member phone_, not the moved-from parameter, so phone_ must be declared
// before it. The two stay equal until a different number has been sent, which newCode() tests.
WhatsAppLoginModel::WhatsAppLoginModel(GroupRef<NetworkLoginOps> logins, std::shared_ptr<Clock> clock,
                                       WhatsAppStep first, QString phone, std::optional<QString> reconnectId)
    : logins_(std::move(logins)),
      clock_(std::move(clock)),
      first_(std::move(first)),
      phone_(std::move(phone)),
      reconnectId_(std::move(reconnectId)),
      phoneSent_(phone_) {}

// Callbacks must be set before this call to hear about the first step. For a code step it also
// starts the wait loop.
void WhatsAppLoginModel::start() {
    show(first_);
    changed();
}

WhatsAppLoginModel::~WhatsAppLoginModel() {
    // A closed page leaves no login open at the bridge.
    onChanged_ = nullptr;
    onFinished_ = nullptr;
    // Awaits the service directly instead of through tasks_.run() and gets copies of logins and
    // step, so it uses nothing of the model being destroyed.
    if (held_) tasks_.spawn(cancelAtBridge(logins_, *held_));
    tasks_.cancel();
}

std::optional<WhatsAppStep> WhatsAppLoginModel::step() const {
    if (!held_) return std::nullopt;
    return *held_;
}

void WhatsAppLoginModel::changed() {
    if (onChanged_) onChanged_();
}

void WhatsAppLoginModel::finish(bool linked) {
    // The flag is set before the callback runs, so a second ending, such as back() called from
    // within it, is not reported.
    if (finished_) return;
    finished_ = true;
    if (onFinished_) onFinished_(linked);
}

void WhatsAppLoginModel::drop() {
    if (held_) tasks_.spawn(cancelAtBridge(logins_, *held_));
    held_.reset();
}

// Makes a fresh pointer even for equal content, which gives each shown step its own identity.
// held_ is set before the loop is spawned, as the loop's first check compares against it.
// Listeners are not told here; callers follow up with changed().
void WhatsAppLoginModel::show(const WhatsAppStep& step) {
    auto held = std::make_shared<const WhatsAppStep>(step);
    held_ = held;
    switch (step.kind) {
    case WhatsAppStepKind::phone: codeShown_ = false; break;
    case WhatsAppStepKind::code:
        codeShown_ = true;
        expired_ = false;
        code_ = step.code;
        tasks_.spawn(waitingFor(held));
        break;
    case WhatsAppStepKind::done:
        // Held only: the wait loop is what closes the page.
        break;
    }
}

void WhatsAppLoginModel::submit(const QString& callingCode, const QString& digits) {
    // An incomplete number only shakes the field and sends nothing. Otherwise the parts are
    // joined: "49" and "123" become "+49123".
    if (digits.isEmpty() || callingCode.isEmpty()) {
        ++shakeCount_;
        changed();
        return;
    }
    tasks_.spawn(sending(QStringLiteral("+") + callingCode + digits));
}

// Takes the number by value, since the coroutine outlives the call that spawned it.
QCoro::Task<void> WhatsAppLoginModel::sending(QString number) {
    if (busy_) co_return;
    busy_ = true;
    message_.reset();
    changed();
    try {
        GroupRef<NetworkLoginOps> logins = logins_;
        Held s = held_;
        // Without a phone step in hand, after drop() or an ended login, a new login is started
        // first. nullopt asks for one not tied to an existing login.
        if (!s || s->kind != WhatsAppStepKind::phone) {
            const WhatsAppStep started = co_await tasks_.run(logins->whatsappStart(std::nullopt));
            s = std::make_shared<const WhatsAppStep>(started);
            held_ = s;
        }
        WhatsAppStep next = *s;
        // A start that answers with something other than a phone step skips the submission, and
        // that step is shown as it is.
        if (s->kind == WhatsAppStepKind::phone)
            next = co_await tasks_.run(logins->whatsappSubmitPhone(*s, number));
        // Recorded only when the requests succeeded, so newCode() does not repeat a refused
        // number.
        phoneSent_ = number;
        show(next);
    } catch (const ChatException& e) {
        refuse(e.error());
    }
    // Reached after a refusal too. refuse() has already notified while busy_ was still set, so the
    // changed() that follows is what reports the end of the work.
    busy_ = false;
    changed();
}

void WhatsAppLoginModel::refuse(ChatError kind) {
    message_ = kind;
    // An expired code stays on screen, greyed, with codeShown_ untouched. Other ending failures
    // lead back to phone entry. Anything else, such as a rejected number, keeps held_ and shakes,
    // so the next try reuses the same step.
    if (kind == ChatError::whatsappCodeExpired || (kind == ChatError::whatsappLoginExpired && codeShown_)) {
        held_.reset();
        expired_ = true;
    } else if (endsLogin(kind)) {
        held_.reset();
        codeShown_ = false;
    } else {
        ++shakeCount_;
    }
    changed();
}

QCoro::Task<void> WhatsAppLoginModel::waitingFor(Held s) {
    GroupRef<NetworkLoginOps> logins = logins_;
    std::shared_ptr<Clock> clock = clock_;
    while (held_ == s) {
        std::optional<WhatsAppStep> next;
        // Stored rather than handled in place, because co_await is not allowed inside a catch
        // block and the retry below needs it.
        std::optional<ChatError> failure;
        try {
            next = co_await tasks_.run(logins->whatsappWaitForCode(*s));
        } catch (const ChatException& e) {
            failure = e.error();
        }
        // held_ may have changed while the request was under way, through drop() or a newer step.
        // The answer then belongs to an old login and must not touch the page.
        if (held_ != s) co_return;
        if (failure) {
            if (*failure != ChatError::network && *failure != ChatError::whatsappUnavailable) {
                refuse(*failure);
                co_return;
            }
            // Trouble on the way is not shown: asked again shortly.
            co_await tasks_.run(pauseOn(clock, kWaitAfterFailure));
            continue;
        }
        if (!next) {
            // The bridge is still waiting for the code to be entered.
            co_await tasks_.run(pauseOn(clock, kWaitAgain));
            continue;
        }
        if (next->kind == WhatsAppStepKind::done) {
            // Cleared before finishing, so that closing the page does not send a cancel for the
            // login that was just linked.
            held_.reset();
            changed();
            finish(true);
            co_return;
        }
        // A new code gets its own loop from show(), so this one ends here.
        show(*next);
        changed();
        co_return;
    }
}

// A reconnect whose number is unchanged renews under its own id. If another number was sent
// meanwhile, phoneSent_ differs from phone_ and a fresh login is made with it. The busy check
// comes before drop(), so a running request does not lose its step.
void WhatsAppLoginModel::newCode() {
    if (busy_) return;
    if (reconnectId_ && phoneSent_ == phone_) {
        tasks_.spawn(renewing());
        return;
    }
    drop();
    tasks_.spawn(sending(phoneSent_));
}

QCoro::Task<void> WhatsAppLoginModel::renewing() {
    if (busy_) co_return;
    busy_ = true;
    message_.reset();
    changed();
    try {
        GroupRef<NetworkLoginOps> logins = logins_;
        // Passes the reconnect id and submits no phone number; whichever step comes back is shown.
        const WhatsAppStep s = co_await tasks_.run(logins->whatsappStart(reconnectId_));
        show(s);
    } catch (const ChatException& e) {
        refuse(e.error());
    }
    busy_ = false;
    changed();
}

void WhatsAppLoginModel::back() {
    drop();
    // From the code view, expired or not, this returns to phone entry and the page stays open;
    // from phone entry it ends the run as not linked. After an expiry held_ is already empty, so
    // drop() sends nothing.
    if (codeShown_) {
        codeShown_ = false;
        expired_ = false;
        message_.reset();
        changed();
        return;
    }
    finish(false);
}

} // namespace tolm::accounts
