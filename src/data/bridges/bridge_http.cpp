#include "data/bridges/bridge_http.h"

#include "base/json_read.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"

namespace tolm {

BridgeHttp::BridgeHttp(QString name, QUrl base, AccessTokenSource token, UserIdSource userId, ChatError unavailable,
                       std::chrono::milliseconds timeout, std::shared_ptr<mx::HttpClient> http)
    : name_(std::move(name)), base_(std::move(base)), token_(std::move(token)), userId_(std::move(userId)),
      unavailable_(unavailable), timeout_(timeout), http_(std::move(http)) {}

bool BridgeHttp::reachable() const {
    return http_ && !base_.isEmpty();
}

QCoro::Task<nlohmann::json> BridgeHttp::send(QByteArray method, QStringList segments, QUrlQuery query,
                                             std::optional<nlohmann::json> body) const {
    const auto token = token_ ? token_() : std::nullopt;
    const QString userId = userId_ ? userId_() : QString();
    if (!token || token->isEmpty() || userId.isEmpty())
        throw ChatException(ChatError::signInRejected, name_ + QStringLiteral(": signed out"));
    if (!reachable()) throw ChatException(ChatError::network, name_ + QStringLiteral(": no address"));

    QString path = base_.toString(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    for (const QString& segment : segments) path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    // Built by hand so that "+", "&" and "=" in a value always arrive as written.
    QByteArray encoded = "user_id=" + QUrl::toPercentEncoding(userId);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        encoded += '&' + QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    mx::HttpRequest request;
    request.method = std::move(method);
    request.url = QUrl(path, QUrl::StrictMode);
    request.url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    request.headers = {{"Authorization", "Bearer " + token->toUtf8()}, {"Accept", "application/json"}};
    if (body) {
        request.headers.push_back({"Content-Type", "application/json; charset=utf-8"});
        request.body = QByteArray::fromStdString(body->dump());
    }
    request.deadline = timeout_;

    mx::HttpResponse response;
    try {
        // The frame keeps the client it waits on.
        const std::shared_ptr<mx::HttpClient> http = http_;
        auto sent = http->send(std::move(request));
        response = co_await tasks_.run(std::move(sent));
    } catch (const mx::MatrixException& e) {
        // The client's texts never hold the token.
        if (e.message().contains(QLatin1String("timed out"), Qt::CaseInsensitive))
            throw ChatException(unavailable_, name_ + QStringLiteral(": timeout"));
        throw ChatException(ChatError::network, name_ + QStringLiteral(": ") + e.message());
    }
    auto decoded = json::parse(response.body);
    if (response.status != 200) {
        BridgeRefused refused;
        refused.status = response.status;
        if (decoded && decoded->is_object()) {
            refused.errcode = json::text(*decoded, "errcode").value_or(QString());
            refused.error = json::text(*decoded, "error").value_or(QString());
            refused.body = *decoded;
        }
        throw refused;
    }
    if (!decoded) throw ChatException(ChatError::unknown, name_ + QStringLiteral(": not JSON"));
    nlohmann::json out = std::move(*decoded);
    co_return out;
}

} // namespace tolm
