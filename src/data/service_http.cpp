/*
 * Checks that a request may carry the user's token, sends it, and sorts the outcome into a reply
 * or an exception. call() refuses before sending when the login, the address or the transport
 * security is lacking; after that it reports whatever status arrives. json() sits on top and turns
 * unsuccessful replies into exceptions through failure() and badAnswer(). The token is asked for
 * anew in each call, so a changed login takes effect with the next request.
 */
#include "data/service_http.h"

#include "base/json_read.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"

#include <algorithm>

namespace tolm {

ServiceHttp::ServiceHttp(QString name, std::shared_ptr<mx::HttpClient> http, QUrl base, AccessTokenSource token,
                         std::chrono::milliseconds limit)
    : name_(std::move(name)), http_(std::move(http)), base_(std::move(base)), token_(std::move(token)), limit_(limit) {}

// The first matching header decides, whatever its letter case. "120" gives two minutes, "100000"
// is cut to 86400 seconds, and text that is not a whole number gives none.
std::optional<std::chrono::milliseconds> ServiceReply::retryAfter() const {
    for (const auto& [name, value] : headers) {
        if (name.compare("Retry-After", Qt::CaseInsensitive) != 0) continue;
        bool ok = false;
        const qlonglong seconds = value.trimmed().toLongLong(&ok);
        if (!ok || seconds < 1) return std::nullopt;
        // A day at most: a larger wait is not one a person waits for.
        return std::chrono::seconds(std::min<qlonglong>(seconds, 86400));
    }
    return std::nullopt;
}

bool carriesTokenSafely(const QUrl& url) {
    // An address with a user name or password in it is refused even over https.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    if (url.scheme() != QLatin1String("http")) return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

// Encoding also covers "/", so outside text stays one segment: "a/b" becomes "a%2Fb" and cannot
// add a path level.
QString ServiceHttp::segment(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QCoro::Task<ServiceReply> ServiceHttp::call(QByteArray method, QString path, QUrlQuery query,
                                            std::optional<nlohmann::json> body) const {
    const auto token = token_ ? token_() : std::nullopt;
    if (!token || token->isEmpty()) throw ChatException(ChatError::signInRejected, name_ + QStringLiteral(": signed out"));
    if (!http_ || base_.isEmpty()) throw ChatException(ChatError::network, name_ + QStringLiteral(": no address"));
    // The token never crosses a network in the clear.
    if (!carriesTokenSafely(base_))
        throw ChatException(ChatError::network, name_ + QStringLiteral(": not a secure address"));
    mx::HttpRequest request;
    request.method = method;
    // Trailing slashes go because one is added below: a base ending in "/api/v1/" and the path
    // "users" give "/api/v1/users". The path must therefore come without a leading slash and
    // already encoded, as segment() returns it.
    QString base = base_.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    request.url = QUrl(base + QLatin1Char('/') + path, QUrl::StrictMode);
    if (!query.isEmpty()) request.url.setQuery(query);
    request.headers = {{"Authorization", "Bearer " + token->toUtf8()}, {"Accept", "application/json"}};
    if (body) {
        request.headers.push_back({"Content-Type", contentType_});
        request.body = QByteArray::fromStdString(body->dump());
    }
    request.deadline = limit_;
    mx::HttpResponse response;
    try {
        // The frame keeps the client it waits on.
        const std::shared_ptr<mx::HttpClient> http = http_;
        auto send = http->send(std::move(request));
        response = co_await tasks_.run(std::move(send));
    } catch (const mx::MatrixException& e) {
        // The token is never part of the message: the layer's texts hold none.
        if (!tellNoAnswer_) throw ChatException(ChatError::network, name_ + QStringLiteral(": no answer"));
        // The timeout is recognised by the transport's exact text; if that wording changes,
        // timeouts fall through to the general message below.
        if (e.message() == QLatin1String("Request timed out"))
            throw ChatException(ChatError::network, name_ + QStringLiteral(": timeout"));
        throw ChatException(ChatError::network, name_ + QStringLiteral(": ") + e.message());
    }
    ServiceReply reply;
    reply.status = response.status;
    // A body that is not JSON is no error here; it leaves the field empty, and the caller decides
    // whether that matters.
    reply.body = json::parse(response.body);
    reply.headers = std::move(response.headers);
    co_return reply;
}

QCoro::Task<nlohmann::json> ServiceHttp::json(QByteArray method, QString path, QUrlQuery query,
                                              std::optional<nlohmann::json> body) const {
    auto send = call(std::move(method), std::move(path), std::move(query), std::move(body));
    const ServiceReply reply = co_await std::move(send);
    // The status is checked before the body, so a 502 with an HTML page is reported as a network
    // failure and not as a bad answer.
    if (!reply.ok()) throw failure(reply);
    if (!reply.body) throw badAnswer();
    nlohmann::json out = *reply.body;
    co_return out;
}

ChatException ServiceHttp::failure(const ServiceReply& reply) const {
    ChatError error = ChatError::unknown;
    if (reply.status == 401 || reply.status == 403) error = ChatError::notAllowed;
    else if (reply.status == 404) error = ChatError::userNotFound;
    else if (reply.status == 429) error = ChatError::rateLimited;
    else if (reply.status >= 500) error = ChatError::network;
    // With the name "admin", status 403 and {"error":"no"} the message is "admin: HTTP 403 no".
    // The server's text is cut to 200 characters.
    QString message = name_ + QStringLiteral(": HTTP ") + QString::number(reply.status);
    if (reply.body)
        if (auto text = json::text(*reply.body, "error")) message += QLatin1Char(' ') + text->left(200);
    return ChatException(error, message);
}

ChatException ServiceHttp::badAnswer() const {
    return ChatException(ChatError::unknown, name_ + QStringLiteral(": bad answer"));
}

} // namespace tolm
