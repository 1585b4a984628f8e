#pragma once
// What the Telegram login screen knows and does, apart from its widgets: the
// bridge runs the login as a chain of steps (phone number, code, cloud
// password); the flow sends what the current step asks for, takes the next
// step and turns to the page it needs, until the bridge says done. Wrong
// codes and passwords arrive as steps; refusals as ChatException kinds, shown
// under the field. One request at a time: a submit while one is in flight is
// ignored.

#include "base/task_scope.h"
#include "data/bridge_logins.h"
#include "data/chat_exception.h"

#include <QString>

#include <functional>
#include <optional>

namespace tolm {

class AppLocalizations;
class NetworkLoginOps;

enum class TelegramLoginPage { phone, code, password };

// code and codeWrong: the code page; password and passwordWrong: the
// password page; phone and done: the phone page.
TelegramLoginPage telegramPageOf(TelegramStepKind kind);

// The line under the current page's field: a wrong code or password, or a
// refusal of the bridge.
struct TelegramLoginRefusal {
    enum class Kind { wrongCode, wrongPassword, refused };
    Kind kind = Kind::refused;
    ChatError error = ChatError::unknown;

    bool operator==(const TelegramLoginRefusal&) const = default;
};

// The refusal's words; a refusal is worded without its wait, as the login
// starts no timer of its own.
QString telegramRefusalText(const AppLocalizations& l10n, const TelegramLoginRefusal& refusal);

struct TelegramLoginState {
    std::optional<TelegramStep> step;  // none: the next submit starts a new login
    TelegramLoginPage page = TelegramLoginPage::phone;
    QString callingCode = QStringLiteral("7");
    QString national;  // as shown (grouped)
    QString code;
    QString password;
    bool prefilled = false;
    bool busy = false;
    std::optional<TelegramLoginRefusal> refusal;
    int shakes = 0;  // raised to shake the current page's field

    bool operator==(const TelegramLoginState&) const = default;
};

class TelegramLoginFlow {
public:
    // step: the first step the account screen got from telegramStart.
    TelegramLoginFlow(NetworkLoginOps& ops, TelegramStep step);
    ~TelegramLoginFlow();
    TelegramLoginFlow(const TelegramLoginFlow&) = delete;
    TelegramLoginFlow& operator=(const TelegramLoginFlow&) = delete;

    const TelegramLoginState& state() const { return state_; }
    // Told after every change of the state.
    std::function<void()> onChanged;
    // Told once: true when the bridge said done, false when the user backed
    // out of the phone page.
    std::function<void(bool done)> onClosed;

    // The fields as the user edits them (no change is told back).
    void setCallingCode(const QString& code) { state_.callingCode = code; }
    void setNational(const QString& national) { state_.national = national; }
    void setCode(const QString& code) { state_.code = code; }
    void setPassword(const QString& password) { state_.password = password; }
    // Fills the phone fields once (later calls do nothing).
    void prefill(const std::optional<QString>& callingCode, const QString& national);

    // "+", the calling code and the national digits; an empty number or code shakes.
    void submitPhone();
    // The code page submits itself at five digits.
    void submitCode();
    // An empty password shakes.
    void submitPassword();
    // Cancels a started login at the bridge; on the phone page closes, on the
    // others returns to the phone page, keeping the phone fields.
    void back();

    bool closed() const { return closed_; }

private:
    QCoro::Task<void> send(QString value);
    void apply(const TelegramStep& step);
    void refuse(ChatError error);
    void changed();
    void close(bool done);

    NetworkLoginOps& ops_;
    TelegramLoginState state_;
    bool closed_ = false;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
