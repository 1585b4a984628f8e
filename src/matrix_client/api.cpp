/*
 * Builds encoded request addresses, sends them through the shared HttpClient and turns each
 * outcome into an answer or a MatrixException. request writes the JSON body as bytes and hands it
 * to requestRaw, which checks the home server and the token, fills an HttpRequest, waits for it
 * inside tasks_ and sorts the answer by size and status; request then parses the body. The home
 * server must be set before a call, and so must the token unless the request is unauthenticated.
 */
#include "matrix_client/api.h"

#include "base/json_read.h"
#include "matrix_client/matrix_error.h"

namespace tolm::mx {

QString encodeSegment(const QString& segment) {
    // Dots are unreserved, so toPercentEncoding would leave these two segments as they are, and
    // resolving the path would read them as the current or the parent level.
    if (segment == QLatin1String(".")) return QStringLiteral("%2E");
    if (segment == QLatin1String("..")) return QStringLiteral("%2E%2E");
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

ApiPath ApiPath::operator/(const QString& segment) const {
    // The Raw tag selects the constructor for text that is already encoded. A slash inside the
    // segment cannot split it: "a/b" is appended as "/a%2Fb".
    return ApiPath(Raw{}, encoded_ + QLatin1Char('/') + encodeSegment(segment));
}

std::optional<ApiPath> ApiPath::fromEncoded(const QString& path) {
    if (!path.startsWith(QLatin1String("/_matrix/"))) return std::nullopt;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        // This range also shuts out spaces and everything beyond ASCII, so the toLatin1 call in
        // the loop over the parts loses nothing.
        if (c.unicode() < 0x21 || c.unicode() > 0x7e) return std::nullopt;
        if (c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('\\'))
            return std::nullopt;
        if (c == QLatin1Char('%')) {
            if (i + 2 >= path.size() || !isxdigit(path[i + 1].toLatin1())
                || !isxdigit(path[i + 2].toLatin1()))
                return std::nullopt;
        }
    }
    const auto parts = path.split(QLatin1Char('/'));
    // Starts at 1 because the leading slash makes parts[0] empty. Any later empty part, from a
    // double or a trailing slash, is refused. Decoding comes before the comparison so that
    // "%2e%2E" is caught like "..".
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString decoded = QUrl::fromPercentEncoding(parts[i].toLatin1());
        if (parts[i].isEmpty() || decoded == QLatin1String(".") || decoded == QLatin1String(".."))
            return std::nullopt;
    }
    return ApiPath(Raw{}, path);
}

MatrixApi::MatrixApi(std::shared_ptr<HttpClient> http) : http_(std::move(http)) {}
MatrixApi::~MatrixApi() = default;

QUrl joinedApiUrl(QByteArray base, const ApiPath& path, const Query& query) {
    base += path.encoded().toLatin1();
    // The first pair follows "?" and the later ones "&": a=1 and b="x y" give "?a=1&b=x%20y". An
    // empty query adds nothing, not even the "?".
    char sep = '?';
    for (const auto& [key, value] : query) {
        base += sep;
        base += QUrl::toPercentEncoding(key);
        base += '=';
        base += QUrl::toPercentEncoding(value);
        sep = '&';
    }
    // The bytes are encoded already. Strict parsing gives an invalid QUrl for malformed text,
    // where the tolerant mode would try to repair it.
    return QUrl::fromEncoded(base, QUrl::StrictMode);
}

QUrl MatrixApi::urlFor(const ApiPath& path, const Query& query) const {
    // The path is appended as plain bytes, so a query or fragment left on the base would swallow
    // it.
    return joinedApiUrl(homeServer_.toEncoded(QUrl::StripTrailingSlash | QUrl::RemoveQuery | QUrl::RemoveFragment),
                        path, query);
}

QString MatrixApi::scrub(QString text) const {
    if (token_ && !token_->isEmpty()) text.replace(*token_, QStringLiteral("<redacted>"));
    return text;
}

QCoro::Task<HttpResponse> MatrixApi::requestRaw(QByteArray method, ApiPath path, Query query,
                                                QByteArray body, QByteArray contentType,
                                                RequestOptions options) {
    if (!homeServer_.isValid() || homeServer_.isEmpty())
        throw MatrixException::local(QStringLiteral("No home server is set"));
    HttpRequest req;
    req.method = method;
    req.url = urlFor(path, query);
    req.body = std::move(body);
    req.timeout = options.timeout;
    req.deadline = options.deadline;
    req.maxBodySize = options.maxBodySize;
    req.saveTo = std::move(options.saveTo);
    req.expectedSize = options.expectedSize;
    // A limit of zero or less falls back to kMaxJsonBody for the size check made after the answer
    // has arrived.
    const qint64 maxBody = options.maxBodySize > 0 ? options.maxBodySize : kMaxJsonBody;
    req.uploadProgress = std::move(options.uploadProgress);
    req.downloadProgress = std::move(options.downloadProgress);
    req.abort = std::move(options.abort);
    // The caller's headers go in first, because this assignment would discard any header added
    // before it.
    req.headers = std::move(options.headers);
    if (!contentType.isEmpty()) req.headers.emplace_back("Content-Type", contentType);
    const bool authenticated = options.authenticated;
    if (authenticated) {
        if (!token_) throw MatrixException::local(QStringLiteral("Not signed in"));
        req.headers.emplace_back("Authorization", "Bearer " + token_->toUtf8());
    }

    // The request may outlive this object (a quit while it runs): the guarded
    // wait ends the coroutine then, and the error path touches only locals.
    const std::optional<QString> token = token_;
    // Uses the token copied before the wait, so the text is cleaned of the token this request
    // carried even if setAccessToken has changed token_ since. An empty token is skipped because
    // QString::replace with an empty search text inserts the replacement around every character.
    auto scrubbed = [token](QString text) {
        if (token && !token->isEmpty()) text.replace(*token, QStringLiteral("<redacted>"));
        return text;
    };
    HttpResponse response;
    try {
        auto http = http_; // stays alive while its request runs
        response = co_await tasks_.run(http->send(std::move(req)));
    } catch (const MatrixException& e) {
        throw MatrixException(e.kind(), scrubbed(e.message()), e.httpStatus(), e.errcode(), e.raw());
    }
    // Held here too, whatever client carried the request.
    if (response.body.size() > maxBody) throw MatrixException::network(QStringLiteral("The answer is too large"));
    if (response.status >= 200 && response.status < 300) co_return response;

    auto error = MatrixException::fromResponse(response.status, response.body);
    if (token && error.message().contains(*token))
        error = MatrixException(error.kind(), scrubbed(error.message()), error.httpStatus(),
                                error.errcode(), error.raw());
    // Only a request that carried the token may report it as unknown. Without a handler the error
    // is simply thrown.
    if (authenticated && error.isUnknownToken() && unknownToken_) unknownToken_(error);
    throw error;
}

QCoro::Task<nlohmann::json> MatrixApi::request(QByteArray method, ApiPath path, Query query,
                                               std::optional<nlohmann::json> body,
                                               RequestOptions options) {
    QByteArray bytes;
    QByteArray contentType;
    if (body) {
        // Invalid UTF-8 in a string becomes the replacement character; with the default handler
        // dump would throw instead.
        bytes = QByteArray::fromStdString(body->dump(-1, ' ', false,
                                                     nlohmann::json::error_handler_t::replace));
        contentType = "application/json";
    }
    const HttpResponse response = co_await requestRaw(std::move(method), std::move(path),
                                                      std::move(query), std::move(bytes),
                                                      std::move(contentType), std::move(options));
    // A body of nothing but white space counts as empty too, and would otherwise fail to parse.
    if (response.body.trimmed().isEmpty()) co_return nlohmann::json::object();
    // Nesting past any real answer's is refused with the text that is not JSON.
    auto parsed = json::parse(response.body);
    if (!parsed)
        throw MatrixException::malformed(QStringLiteral("The server's answer is not valid JSON"),
                                         response.status);
    nlohmann::json answer = std::move(*parsed);
    co_return answer;
}

} // namespace tolm::mx
