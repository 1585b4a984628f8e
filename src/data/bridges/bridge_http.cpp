#include "data/bridges/bridge_http.h"

#include "base/json_read.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"

#include <QRegularExpression>

namespace tolm {

bool isSafeSegment(const QString& segment) {
    return !segment.isEmpty() && segment != QLatin1String(".") && segment != QLatin1String("..");
}

namespace {

// A transport failure's text without any address in it: an address carries
// the user's id and the ids of a login under way.
QString withoutAddresses(QString text) {
    static const QRegularExpression address(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://\\S+"));
    return text.replace(address, QStringLiteral("<address>"));
}

bool blank(const QByteArray& body) {
    for (char c : body)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

} // namespace

BridgeHttp::BridgeHttp(QString name, QUrl base, AccessTokenSource token, UserIdSource userId, ChatError unavailable,
                       std::chrono::milliseconds timeout, std::shared_ptr<mx::HttpClient> http)
    : name_(std::move(name)), base_(std::move(base)), token_(std::move(token)), userId_(std::move(userId)),
      unavailable_(unavailable), timeout_(timeout), http_(std::move(http)) {}

bool BridgeHttp::reachable() const {
    return http_ && !base_.isEmpty();
}

QCoro::Task<nlohmann::json> BridgeHttp::send(QByteArray method, QStringList segments, QUrlQuery query,
                                             std::optional<nlohmann::json> body, BridgeRequestOptions options) const {
    const auto token = token_ ? token_() : std::nullopt;
    const QString userId = userId_ ? userId_() : QString();
    if (!token || token->isEmpty() || userId.isEmpty())
        throw ChatException(ChatError::signInRejected, name_ + QStringLiteral(": signed out"));
    if (!reachable()) throw ChatException(ChatError::network, name_ + QStringLiteral(": no address"));
    for (const QString& segment : segments)
        if (!isSafeSegment(segment)) throw ChatException(ChatError::unknown, name_ + QStringLiteral(": bad path"));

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
    for (auto& header : options.headers) request.headers.push_back(std::move(header));
    request.deadline = options.timeout.value_or(timeout_);

    mx::HttpResponse response;
    try {
        // The frame keeps the client it waits on.
        const std::shared_ptr<mx::HttpClient> http = http_;
        auto sent = http->send(std::move(request));
        response = co_await tasks_.run(std::move(sent));
    } catch (const mx::MatrixException& e) {
        // The client's texts never hold the token; addresses are dropped.
        if (e.message().contains(QLatin1String("timed out"), Qt::CaseInsensitive))
            throw ChatException(unavailable_, name_ + QStringLiteral(": timeout"));
        throw ChatException(ChatError::network, name_ + QStringLiteral(": ") + withoutAddresses(e.message()));
    }
    const bool success = response.status >= 200 && response.status < 300;
    if (success && blank(response.body)) co_return nlohmann::json::object();
    auto decoded = json::parse(response.body);
    if (!success) {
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
