#pragma once
// The one failure type of the Matrix client layer.

#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace tolm::mx {

// The longest wait a server can ask for: a larger one (2^31 ms and more
// would not even fit a timer) is held to it, so a loop that honours it
// always wakes again.
inline constexpr std::chrono::hours kMaxServerDelay{1};

// A delay the server gave in milliseconds, held within kMaxServerDelay;
// none when absent or negative.
std::optional<std::chrono::milliseconds> serverDelay(std::optional<std::int64_t> ms);

class MatrixException : public std::exception {
public:
    enum class Kind {
        server,     // the home server answered with an error (errcode, error, raw JSON)
        network,    // no answer: no connection, cut connection, time-out, cancelled
        malformed,  // an answer that is not what the API promises (broken JSON, ...)
        local,      // a failure inside the client layer (store, refused input)
    };

    MatrixException(Kind kind, QString message, int httpStatus = 0, QString errcode = {},
                    nlohmann::json raw = nullptr);

    // An error answer of the home server, read tolerantly from its body.
    static MatrixException fromResponse(int httpStatus, const QByteArray& body);
    static MatrixException network(QString message) { return {Kind::network, std::move(message)}; }
    static MatrixException malformed(QString message, int httpStatus = 0) {
        return {Kind::malformed, std::move(message), httpStatus};
    }
    static MatrixException local(QString message) { return {Kind::local, std::move(message)}; }
    // The local database is damaged (its pages no longer read as a database).
    static MatrixException storeDamaged(QString message) {
        return {Kind::local, std::move(message), 0, QString::fromLatin1(kStoreDamaged)};
    }
    static constexpr const char* kStoreDamaged = "TOLM_STORE_DAMAGED";

    Kind kind() const { return kind_; }
    int httpStatus() const { return httpStatus_; }
    // "M_FORBIDDEN", ...; empty when the answer had none or it is not a server error.
    const QString& errcode() const { return errcode_; }
    // The answer's "error" text, or the layer's own text; never holds a token.
    const QString& message() const { return message_; }
    // The parsed error answer (null when there was none).
    const nlohmann::json& raw() const { return raw_; }
    // "retry_after_ms" of the answer when it is a non-negative integer, at
    // most kMaxServerDelay.
    std::optional<std::chrono::milliseconds> retryAfter() const { return retryAfter_; }
    // The answer's "soft_logout" flag (with M_UNKNOWN_TOKEN).
    bool softLogout() const { return softLogout_; }
    bool isUnknownToken() const { return errcode_ == QLatin1String("M_UNKNOWN_TOKEN"); }
    bool isStoreDamaged() const { return kind_ == Kind::local && errcode_ == QLatin1String(kStoreDamaged); }
    bool isRateLimited() const {
        return errcode_ == QLatin1String("M_LIMIT_EXCEEDED") || httpStatus_ == 429;
    }
    // A user-interactive authentication answer (401 with "flows").
    bool needsAuthentication() const;
    // Worth retrying later: network failures, 5xx, rate limits.
    bool isTransient() const;

    const char* what() const noexcept override { return what_.c_str(); }

private:
    Kind kind_;
    int httpStatus_;
    QString errcode_;
    QString message_;
    nlohmann::json raw_;
    std::optional<std::chrono::milliseconds> retryAfter_;
    bool softLogout_ = false;
    std::string what_;
};

} // namespace tolm::mx
