/*
 * Builds the client layer's exception from an error answer or a local failure, and classifies it
 * for callers that retry or authenticate. The constructor reads the optional fields out of the raw
 * JSON once, so the later queries work on stored values alone.
 */
#include "matrix_client/matrix_error.h"

#include "base/json_read.h"

#include <QByteArray>

namespace tolm::mx {

std::optional<std::chrono::milliseconds> serverDelay(std::optional<std::int64_t> ms) {
    if (!ms || *ms < 0) return std::nullopt;
    // The cap is converted to milliseconds because std::min needs both sides in one type. 5000
    // stays 5 s; 7200000 is held to 3600000, one hour.
    return std::min(std::chrono::milliseconds(*ms), std::chrono::milliseconds(kMaxServerDelay));
}

MatrixException::MatrixException(Kind kind, QString message, int httpStatus, QString errcode,
                                 nlohmann::json raw)
    : kind_(kind),
      httpStatus_(httpStatus),
      errcode_(std::move(errcode)),
      message_(std::move(message)),
      raw_(std::move(raw)) {
    if (raw_.is_object()) {
        if (auto it = raw_.find("retry_after_ms"); it != raw_.end() && it->is_number_integer())
            retryAfter_ = serverDelay(json::clamped<std::int64_t>(*it));
        if (auto it = raw_.find("soft_logout"); it != raw_.end() && it->is_boolean())
            softLogout_ = it->get<bool>();
    }
    // Indexed by the enum's value, so the order must follow Kind.
    static const char* const names[] = {"server", "network", "malformed", "local"};
    what_ = "MatrixException(" + std::string(names[int(kind_)]);
    if (!errcode_.isEmpty()) what_ += ", " + errcode_.toStdString();
    if (httpStatus_) what_ += ", " + std::to_string(httpStatus_);
    what_ += "): " + message_.toStdString();
}

MatrixException MatrixException::fromResponse(int httpStatus, const QByteArray& body) {
    // A body that is not a JSON object, such as a proxy's HTML page, counts as an empty object:
    // the result is still a server error with its status, an empty errcode and "Unknown error".
    auto raw = json::parse(body).value_or(nlohmann::json::object());
    if (!raw.is_object()) raw = nlohmann::json::object();
    QString errcode;
    QString message;
    if (auto it = raw.find("errcode"); it != raw.end() && it->is_string())
        errcode = QString::fromStdString(it->get<std::string>());
    if (auto it = raw.find("error"); it != raw.end() && it->is_string())
        message = QString::fromStdString(it->get<std::string>());
    const bool uia = httpStatus == 401 && raw.contains("flows");
    if (message.isEmpty())
        message = uia ? QStringLiteral("Require additional authentication")
                      : QStringLiteral("Unknown error");
    return MatrixException(Kind::server, message, httpStatus, errcode, std::move(raw));
}

bool MatrixException::needsAuthentication() const {
    return kind_ == Kind::server && httpStatus_ == 401 && raw_.is_object() && raw_.contains("flows");
}

bool MatrixException::isTransient() const {
    switch (kind_) {
    case Kind::network: return true;
    case Kind::server: return httpStatus_ >= 500 || isRateLimited();
    // A broken answer is worth a retry only if its status was 5xx; with 200 or the default 0 it is
    // final.
    case Kind::malformed: return httpStatus_ >= 500;
    case Kind::local: return false;
    }
    return false;
}

} // namespace tolm::mx
