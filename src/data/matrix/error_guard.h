#pragma once
// The chat service's error guard: every call into the Matrix layer runs
// inside it, so a screen only ever sees a ChatException.
//
// Rules, first match wins:
//  1. a ChatException passes unchanged;
//  2. the Matrix layer's refusal of an upload over the server's limit (a
//     local MatrixException with errcode M_TOO_LARGE) -> fileTooLarge;
//  3. an error answer of the home server -> its errcode mapped to a kind,
//     or chatGone when a chat was named, the errcode may mean "not in the
//     room" and the gone-check says the chat is gone;
//  4. anything else -> network with the failure's own text.

#include "data/chat_exception.h"

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace tolm {

namespace mx {
class MatrixException;
}

// The kind of a Matrix errcode. Codes compare exactly; no HTTP status is
// looked at.
ChatError mapMatrixErrcode(const QString& errcode, bool signingIn);
// The codes a server answers when the user is no longer in the room.
bool mayMeanNotInRoom(const QString& errcode);

// What the guard reads of a home server's error answer.
struct MatrixErrorAnswer {
    std::optional<QString> errcode;    // none when the answer had none
    nlohmann::json raw;                // the parsed answer (an object, or null)
    bool needsAuthentication = false;  // a user-interactive authentication answer

    // The errcode, or what an answer without one counts as: M_FORBIDDEN for a
    // user-interactive authentication answer, else M_UNKNOWN.
    QString effectiveErrcode() const;
    // The answer's "error" text, else "Require additional authentication" or
    // "Unknown error".
    QString errorText() const;
    // "retry_after_ms" when it is a non-negative integer, at most an hour.
    std::optional<std::chrono::milliseconds> retryAfter() const;

    static MatrixErrorAnswer of(const mx::MatrixException& error);
};

// Answers whether a chat is gone for the user (no longer joined).
using GoneCheck = std::function<QCoro::Task<bool>(QString chatId)>;

struct GuardOptions {
    std::optional<QString> chatId;  // the chat the operation works on
    bool signingIn = false;         // true only for the login itself
};

// Rule 3 for one server answer; the gone-check runs only when a chat id is
// given and the errcode may mean "not in the room". A failing gone-check
// counts as "not gone".
QCoro::Task<ChatException> chatExceptionOfAnswer(MatrixErrorAnswer answer, GuardOptions options,
                                                 GoneCheck isGone);

// Rules 2 to 4 for any failure but a ChatException (which is returned as a
// copy; the guard itself rethrows the original).
QCoro::Task<ChatException> chatExceptionOf(std::exception_ptr failure, GuardOptions options,
                                           GoneCheck isGone);

bool isChatException(const std::exception_ptr& failure);

// Runs action; every failure leaves as a ChatException.
template <class T, class Action>
QCoro::Task<T> guarded(Action action, GuardOptions options = {}, GoneCheck isGone = {}) {
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await action();
            co_return;
        } else {
            co_return co_await action();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (isChatException(failure)) std::rethrow_exception(failure);
    // Awaited into a local first: a co_await inside a throw expression
    // miscompiles with GCC 12.
    ChatException error = co_await chatExceptionOf(failure, std::move(options), std::move(isGone));
    throw error;
}

} // namespace tolm
