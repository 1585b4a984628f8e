/*
 * Turns a route, a query and an optional body into one authorised call to a bridge and sorts the
 * outcome into an answer or an exception. send, fetch and address share request, which checks the
 * session and the path before anything leaves; send and fetch then go through transmit, where the
 * client's failures become ChatExceptions. A status outside 2xx leaves as BridgeRefused, so that
 * the caller reads it by its own tables. The token and the user id are asked for anew on each
 * call, so the next request follows a changed session.
 */
#include "data/bridges/bridge_http.h"

#include "base/json_read.h"
#include "matrix_client/matrix_error.h"

#include <QRegularExpression>

namespace tolm {

// Percent-encoding leaves dots as they are, so ".." would survive it and could be resolved to the
// parent path; an empty segment would leave "//" in the address.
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

mx::HttpRequest BridgeHttp::request(QByteArray method, const QStringList& segments, const QUrlQuery& query,
                                    QByteArray accept) const {
    // An unset source counts as signed out, just like an empty token or user id. This test comes
    // before the one for the address, so a signed-out user of a bridge without an address gets
    // signInRejected, not network.
    const auto token = token_ ? token_() : std::nullopt;
    const QString userId = userId_ ? userId_() : QString();
    if (!token || token->isEmpty() || userId.isEmpty())
        throw ChatException(ChatError::signInRejected, name_ + QStringLiteral(": signed out"));
    if (!reachable()) throw ChatException(ChatError::network, name_ + QStringLiteral(": no address"));
    for (const QString& segment : segments)
        if (!isSafeSegment(segment)) throw ChatException(ChatError::unknown, name_ + QStringLiteral(": bad path"));

    // The base loses its trailing slashes because each segment brings its own. With a base path
    // "/v1/" and the segments "login" and "a/b" the path is "/v1/login/a%2Fb": a slash inside a
    // value adds no level.
    QString path = base_.toString(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    for (const QString& segment : segments) path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    // Built by hand so that "+", "&" and "=" in a value always arrive as written.
    QByteArray encoded = "user_id=" + QUrl::toPercentEncoding(userId);
    // Keys and values are taken decoded and encoded once here; encoding an already encoded form
    // would turn "%20" into "%2520".
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        encoded += '&' + QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    mx::HttpRequest out;
    out.method = std::move(method);
    out.url = QUrl(path, QUrl::StrictMode);
    out.url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    out.headers = {{"Authorization", "Bearer " + token->toUtf8()}, {"Accept", std::move(accept)}};
    out.deadline = timeout_;
    return out;
}

QCoro::Task<mx::HttpResponse> BridgeHttp::transmit(mx::HttpRequest request) const {
    try {
        // The frame keeps the client it waits on.
        const std::shared_ptr<mx::HttpClient> http = http_;
        auto sent = http->send(std::move(request));
        co_return co_await tasks_.run(std::move(sent));
    } catch (const mx::MatrixException& e) {
        // The client's texts never hold the token; addresses are dropped.
        if (e.message().contains(QLatin1String("timed out"), Qt::CaseInsensitive))
            throw ChatException(unavailable_, name_ + QStringLiteral(": timeout"));
        // The time-out and the size limit are recognised by the client's wording alone, so these
        // texts must change together with the client's. The ": timeout" text thrown above is
        // compared in full by BridgeLoginRoutes::stepOrHold.
        if (e.message() == QLatin1String("The answer is too large"))
            throw ChatException(ChatError::fileTooLarge, name_ + QStringLiteral(": answer too large"));
        if (e.kind() == mx::MatrixException::Kind::local)
            throw ChatException(ChatError::unknown, name_ + QStringLiteral(": cannot write the download"));
        throw ChatException(ChatError::network, name_ + QStringLiteral(": ") + withoutAddresses(e.message()));
    }
}

namespace {

[[noreturn]] void throwRefused(const mx::HttpResponse& response) {
    BridgeRefused refused;
    refused.status = response.status;
    const auto decoded = json::parse(response.body);
    // A body that is no JSON object, such as an HTML error page, leaves errcode and error empty
    // and body as {}; the status alone is then left for the rules to match.
    if (decoded && decoded->is_object()) {
        refused.errcode = json::text(*decoded, "errcode").value_or(QString());
        refused.error = json::text(*decoded, "error").value_or(QString());
        refused.body = *decoded;
    }
    throw refused;
}

bool success(const mx::HttpResponse& response) {
    return response.status >= 200 && response.status < 300;
}

} // namespace

QCoro::Task<nlohmann::json> BridgeHttp::send(QByteArray method, QStringList segments, QUrlQuery query,
                                             std::optional<nlohmann::json> body, BridgeRequestOptions options) const {
    mx::HttpRequest out = request(std::move(method), segments, query, "application/json");
    if (body) {
        out.headers.push_back({"Content-Type", "application/json; charset=utf-8"});
        out.body = QByteArray::fromStdString(body->dump());
    }
    for (auto& header : options.headers) out.headers.push_back(std::move(header));
    if (options.timeout) out.deadline = *options.timeout;

    const mx::HttpResponse response = co_await transmit(std::move(out));
    if (!success(response)) throwRefused(response);
    // Tested before parsing, since an empty text is not valid JSON and would end as "not JSON".
    if (blank(response.body)) co_return nlohmann::json::object();
    auto decoded = json::parse(response.body);
    if (!decoded) throw ChatException(ChatError::unknown, name_ + QStringLiteral(": not JSON"));
    nlohmann::json answer = std::move(*decoded);
    co_return answer;
}

QCoro::Task<BridgeBytes> BridgeHttp::fetch(QStringList segments, QUrlQuery query, BridgeBytesOptions options) const {
    mx::HttpRequest out = request("GET", segments, query, "*/*");
    for (auto& header : options.headers) out.headers.push_back(std::move(header));
    if (options.timeout) out.deadline = *options.timeout;
    // An explicit maxSize wins in both modes; with zero the cap is 100 MiB in memory and 4 GiB
    // into a file. saveTo has to be read here, before it is moved into the request.
    const qint64 cap = options.maxSize > 0 ? options.maxSize : options.saveTo.isEmpty() ? kMaxBytes : kMaxBytesFile;
    out.maxBodySize = cap;
    out.saveTo = std::move(options.saveTo);

    mx::HttpResponse response = co_await transmit(std::move(out));
    // The status is judged before the size, so a long error page that arrives is still a refusal
    // and not fileTooLarge.
    if (!success(response)) throwRefused(response);
    // A client that does not keep to the cap is held to it here.
    if (response.body.size() > cap)
        throw ChatException(ChatError::fileTooLarge, name_ + QStringLiteral(": answer too large"));
    BridgeBytes answer;
    answer.status = response.status;
    answer.body = std::move(response.body);
    answer.headers = std::move(response.headers);
    co_return answer;
}

// The headers hold the token as it was at this call; after the token changes the caller has to ask
// for the address again.
std::optional<BridgeAddress> BridgeHttp::address(const QStringList& segments, const QUrlQuery& query) const {
    try {
        mx::HttpRequest out = request("GET", segments, query, "*/*");
        return BridgeAddress{std::move(out.url), std::move(out.headers)};
    } catch (const ChatException&) {
        return std::nullopt;
    }
}

QByteArray BridgeBytes::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

} // namespace tolm
