#include "features/accounts/telegram_login_flow.h"

#include "data/ops/network_login_ops.h"
#include "l10n/app_localizations.h"
#include "widgets/texts/error_text.h"

namespace tolm {

TelegramLoginPage telegramPageOf(TelegramStepKind kind) {
    switch (kind) {
    case TelegramStepKind::code:
    case TelegramStepKind::codeWrong: return TelegramLoginPage::code;
    case TelegramStepKind::password:
    case TelegramStepKind::passwordWrong: return TelegramLoginPage::password;
    case TelegramStepKind::phone:
    case TelegramStepKind::done: break;
    }
    return TelegramLoginPage::phone;
}

QString telegramRefusalText(const AppLocalizations& l10n, const TelegramLoginRefusal& refusal) {
    switch (refusal.kind) {
    case TelegramLoginRefusal::Kind::wrongCode: return l10n.text("telegramLoginWrongCode");
    case TelegramLoginRefusal::Kind::wrongPassword: return l10n.text("telegramLoginWrongPassword");
    case TelegramLoginRefusal::Kind::refused: break;
    }
    return chatErrorText(l10n, refusal.error);
}

namespace {

QString digitsOf(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
    return out;
}

// Refusals after which the bridge's login cannot go on: a new one starts.
bool resets(ChatError error) {
    return error == ChatError::telegramLoginExpired || error == ChatError::telegramConnectedElsewhere ||
           error == ChatError::telegramCodeExpired;
}

} // namespace

TelegramLoginFlow::TelegramLoginFlow(NetworkLoginOps& ops, TelegramStep step) : ops_(ops) {
    state_.page = telegramPageOf(step.kind);
    state_.step = std::move(step);
}

TelegramLoginFlow::~TelegramLoginFlow() = default;

void TelegramLoginFlow::prefill(const std::optional<QString>& callingCode, const QString& national) {
    if (state_.prefilled) return;
    state_.prefilled = true;
    if (callingCode) state_.callingCode = *callingCode;
    state_.national = national;
    changed();
}

void TelegramLoginFlow::submitPhone() {
    const QString digits = digitsOf(state_.national);
    if (digits.isEmpty() || state_.callingCode.isEmpty()) {
        ++state_.shakes;
        changed();
        return;
    }
    tasks_.spawn(send(QStringLiteral("+") + state_.callingCode + digits));
}

void TelegramLoginFlow::submitCode() {
    if (state_.busy) return;
    tasks_.spawn(send(state_.code));
}

void TelegramLoginFlow::submitPassword() {
    if (state_.password.isEmpty()) {
        ++state_.shakes;
        changed();
        return;
    }
    tasks_.spawn(send(state_.password));
}

QCoro::Task<void> TelegramLoginFlow::send(QString value) {
    if (state_.busy || closed_) co_return;
    state_.busy = true;
    state_.refusal.reset();
    changed();
    try {
        bool sendValue = true;
        if (!state_.step) {
            auto starting = tasks_.run(ops_.telegramStart(std::nullopt));
            const TelegramStep first = co_await std::move(starting);
            state_.step = first;
            if (first.kind != TelegramStepKind::phone) {
                apply(first);
                sendValue = false;
            }
        }
        if (sendValue && !closed_) {
            auto sending = tasks_.run(ops_.telegramSubmit(*state_.step, value));
            const TelegramStep next = co_await std::move(sending);
            apply(next);
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& error) {
        state_.busy = false;
        refuse(error.error());
        co_return;
    } catch (...) {
        state_.busy = false;
        changed();
        throw;
    }
    if (closed_) co_return;
    state_.busy = false;
    changed();
}

void TelegramLoginFlow::apply(const TelegramStep& step) {
    if (step.kind == TelegramStepKind::done) {
        close(true);
        return;
    }
    state_.step = step;
    state_.page = telegramPageOf(step.kind);
    switch (step.kind) {
    case TelegramStepKind::codeWrong:
        state_.refusal = TelegramLoginRefusal{TelegramLoginRefusal::Kind::wrongCode};
        state_.code.clear();
        ++state_.shakes;
        break;
    case TelegramStepKind::passwordWrong:
        state_.refusal = TelegramLoginRefusal{TelegramLoginRefusal::Kind::wrongPassword};
        state_.password.clear();
        ++state_.shakes;
        break;
    case TelegramStepKind::code: state_.code.clear(); break;
    case TelegramStepKind::password: state_.password.clear(); break;
    case TelegramStepKind::phone:
    case TelegramStepKind::done: break;
    }
    changed();
}

void TelegramLoginFlow::refuse(ChatError error) {
    if (closed_) return;
    if (resets(error)) {
        state_.step.reset();
        state_.page = TelegramLoginPage::phone;
        state_.code.clear();
        state_.password.clear();
    } else {
        if (state_.page == TelegramLoginPage::code) state_.code.clear();
        ++state_.shakes;
    }
    state_.refusal = TelegramLoginRefusal{TelegramLoginRefusal::Kind::refused, error};
    changed();
}

void TelegramLoginFlow::back() {
    if (closed_) return;
    if (state_.step) {
        // Sent whatever becomes of the screen; a refusal changes nothing here.
        tasks_.spawn([](NetworkLoginOps& ops, TelegramStep step) -> QCoro::Task<void> {
            try {
                auto cancelling = ops.telegramCancel(std::move(step));
                co_await std::move(cancelling);
            } catch (const ChatException&) {
            }
        }(ops_, *state_.step));
    }
    if (state_.page == TelegramLoginPage::phone) {
        close(false);
        return;
    }
    state_.step.reset();
    state_.page = TelegramLoginPage::phone;
    state_.refusal.reset();
    state_.code.clear();
    state_.password.clear();
    changed();
}

void TelegramLoginFlow::changed() {
    if (onChanged) onChanged();
}

void TelegramLoginFlow::close(bool done) {
    if (closed_) return;
    closed_ = true;
    if (onClosed) onClosed(done);
}

} // namespace tolm
