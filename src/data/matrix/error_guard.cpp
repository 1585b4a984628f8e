/*
 * Turns whatever a Matrix call threw into the one exception type the screens understand. A caught
 * failure is first sorted without waiting: either its final ChatException is already clear, or it
 * is a server answer, copied into a MatrixErrorAnswer. Only such an answer goes on to the
 * asynchronous step, where the gone-check may overrule the errcode table. Cancellation stands
 * outside these rules: TaskCancelled leaves each step unconverted.
 */
#include "data/matrix/error_guard.h"

#include "base/task_scope.h"
#include "base/json_read.h"
#include "matrix_client/matrix_error.h"

#include <limits>
#include <variant>

namespace tolm {

ChatError mapMatrixErrcode(const QString& errcode, bool signingIn) {
    // The same refusal means rejected credentials during login and a missing right afterwards:
    // M_FORBIDDEN gives signInRejected with signingIn set and notAllowed without it.
    if (errcode == QLatin1String("M_FORBIDDEN") || errcode == QLatin1String("M_UNAUTHORIZED"))
        return signingIn ? ChatError::signInRejected : ChatError::notAllowed;
    if (errcode == QLatin1String("M_NOT_FOUND")) return ChatError::userNotFound;
    if (errcode == QLatin1String("M_LIMIT_EXCEEDED")) return ChatError::rateLimited;
    if (errcode == QLatin1String("M_TOO_LARGE")) return ChatError::fileTooLarge;
    return ChatError::unknown;
}

bool mayMeanNotInRoom(const QString& errcode) {
    // M_UNKNOWN is also what effectiveErrcode gives for an answer without a code, so such an
    // answer triggers the gone-check too.
    return errcode == QLatin1String("M_FORBIDDEN") || errcode == QLatin1String("M_NOT_FOUND") ||
           errcode == QLatin1String("M_UNKNOWN");
}

QString MatrixErrorAnswer::effectiveErrcode() const {
    if (errcode) return *errcode;
    return needsAuthentication ? QStringLiteral("M_FORBIDDEN") : QStringLiteral("M_UNKNOWN");
}

QString MatrixErrorAnswer::errorText() const {
    if (raw.is_object()) {
        if (auto it = raw.find("error"); it != raw.end() && it->is_string())
            return QString::fromStdString(it->get_ref<const std::string&>());
    }
    return needsAuthentication ? QStringLiteral("Require additional authentication")
                               : QStringLiteral("Unknown error");
}

std::optional<std::chrono::milliseconds> MatrixErrorAnswer::retryAfter() const {
    if (!raw.is_object()) return std::nullopt;
    auto it = raw.find("retry_after_ms");
    // A string or a fraction such as 1500.5 gives no delay at all instead of a rounded one.
    if (it == raw.end() || !it->is_number_integer()) return std::nullopt;
    return mx::serverDelay(json::clamped<std::int64_t>(*it));
}

MatrixErrorAnswer MatrixErrorAnswer::of(const mx::MatrixException& error) {
    MatrixErrorAnswer answer;
    // An empty code is left unset, since effectiveErrcode would otherwise return the empty text
    // and skip its fallbacks.
    if (!error.errcode().isEmpty()) answer.errcode = error.errcode();
    answer.raw = error.raw();
    answer.needsAuthentication = error.needsAuthentication();
    return answer;
}

QCoro::Task<ChatException> chatExceptionOfAnswer(MatrixErrorAnswer answer, GuardOptions options,
                                                 GoneCheck isGone) {
    const QString errcode = answer.effectiveErrcode();
    const QString text = answer.errorText();
    // An empty std::function throws when called, so isGone itself is tested before use.
    if (options.chatId && isGone && mayMeanNotInRoom(errcode)) {
        bool gone = false;
        try {
            gone = co_await isGone(*options.chatId);
        } catch (const TaskCancelled&) {
            // Cancellation must not be swallowed by the handler below, which would let a stopped
            // task go on as "not gone".
            throw;
        } catch (...) {
            gone = false;  // an unanswered check leaves the errcode to decide
        }
        if (gone) co_return ChatException(ChatError::chatGone, text);
    }
    co_return ChatException(mapMatrixErrcode(errcode, options.signingIn), text, answer.retryAfter());
}

bool isChatException(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ChatException&) {
        return true;
    } catch (...) {
    }
    return false;
}

namespace {

// A failure sorted by the guard's rules; a server answer still needs the
// (asynchronous) gone-check.
std::variant<ChatException, MatrixErrorAnswer> sort(const std::exception_ptr& failure) {
    // Rethrowing is the way to learn the type behind an exception_ptr. Handlers are tried in
    // order, so the specific types must stay above std::exception.
    try {
        std::rethrow_exception(failure);
    } catch (const TaskCancelled&) {
        throw;  // the owner is gone: nobody is left to tell
    } catch (const ChatException& e) {
        return e;
    } catch (const mx::MatrixException& e) {
        using Kind = mx::MatrixException::Kind;
        if (e.kind() == Kind::server) return MatrixErrorAnswer::of(e);
        if (e.kind() == Kind::local && e.errcode() == QLatin1String("M_TOO_LARGE"))
            return ChatException(ChatError::fileTooLarge, e.message());
        return ChatException(ChatError::network, e.message());
    } catch (const std::exception& e) {
        return ChatException(ChatError::network, QString::fromUtf8(e.what()));
    } catch (...) {
        return ChatException(ChatError::network);
    }
}

} // namespace

QCoro::Task<ChatException> chatExceptionOf(std::exception_ptr failure, GuardOptions options,
                                           GoneCheck isGone) {
    // Rethrowing a null exception_ptr is undefined behaviour, so a missing failure is answered
    // before sort sees it.
    if (!failure) co_return ChatException(ChatError::network);
    auto sorted = sort(failure);
    if (auto* ready = std::get_if<ChatException>(&sorted)) co_return *ready;
    co_return co_await chatExceptionOfAnswer(std::get<MatrixErrorAnswer>(std::move(sorted)),
                                             std::move(options), std::move(isGone));
}

} // namespace tolm
