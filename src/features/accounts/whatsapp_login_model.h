#pragma once
// The logic of the WhatsApp pairing-code login: the phone entry sends the
// number, the bridge answers with a pairing code, and one wait loop per
// code step asks the bridge whether the code was entered (1 s after a
// still-waiting answer, 2 s after a network or bridge-unavailable failure,
// on the injectable clock) until the login completes. Failures that end
// the login go back to the phone entry or mark the code expired; others
// shake the number field. Leaving cancels the login under way at the
// bridge without waiting.

#include "base/task_scope.h"
#include "data/bridge_logins.h"
#include "data/chat_exception.h"
#include "data/group_ref.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tolm {
class ChatService;
class Clock;
} // namespace tolm

namespace tolm::accounts {

inline constexpr std::chrono::milliseconds kWaitAgain{1000};
inline constexpr std::chrono::milliseconds kWaitAfterFailure{2000};

class WhatsAppLoginModel {
public:
    // phone: the number of the login linked again as the bridge gave it, or
    // "" for a new link; reconnectId: that login's id.
    WhatsAppLoginModel(GroupRef<NetworkLoginOps> logins, std::shared_ptr<Clock> clock, WhatsAppStep first,
                       QString phone, std::optional<QString> reconnectId);
    ~WhatsAppLoginModel();
    WhatsAppLoginModel(const WhatsAppLoginModel&) = delete;
    WhatsAppLoginModel& operator=(const WhatsAppLoginModel&) = delete;

    // Shows the first step (a code step starts waiting); call once, after
    // the callbacks are set.
    void start();

    // Told after every change of what the page shows.
    void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }
    // The page closes: true once the account is linked, false when the user
    // left from the phone entry.
    void setOnFinished(std::function<void(bool linked)> onFinished) { onFinished_ = std::move(onFinished); }

    std::optional<WhatsAppStep> step() const;
    bool codeShown() const { return codeShown_; }
    const QString& code() const { return code_; }
    const QString& phoneSent() const { return phoneSent_; }
    const QString& phone() const { return phone_; }
    bool busy() const { return busy_; }
    bool expired() const { return expired_; }
    // The last failure, shown under the view.
    const std::optional<ChatError>& message() const { return message_; }
    int shakeCount() const { return shakeCount_; }
    // A step is held: the code view shows that it waits.
    bool waiting() const { return static_cast<bool>(held_); }

    // The Next button: calling code and national digits; either empty only shakes.
    void submit(const QString& callingCode, const QString& digits);
    // "Get a new code".
    void newCode();
    // The back button, the system back action and "Change number".
    void back();

private:
    using Held = std::shared_ptr<const WhatsAppStep>;
    void show(const WhatsAppStep& step);
    void refuse(ChatError kind);
    void drop();
    void finish(bool linked);
    void changed();
    QCoro::Task<void> sending(QString number);
    QCoro::Task<void> renewing();
    QCoro::Task<void> waitingFor(Held step);

    GroupRef<NetworkLoginOps> logins_;
    std::shared_ptr<Clock> clock_;
    WhatsAppStep first_;
    QString phone_;
    std::optional<QString> reconnectId_;
    std::function<void()> onChanged_;
    std::function<void(bool)> onFinished_;
    Held held_;
    bool codeShown_ = false;
    QString code_;
    QString phoneSent_;
    bool busy_ = false;
    bool expired_ = false;
    std::optional<ChatError> message_;
    int shakeCount_ = 0;
    bool finished_ = false;
    TaskScope tasks_;  // last: cancelled first
};

// Waits on the clock: resumes when a timer of that delay fires.
QCoro::Task<void> pauseOn(std::shared_ptr<Clock> clock, std::chrono::milliseconds delay);

} // namespace tolm::accounts
