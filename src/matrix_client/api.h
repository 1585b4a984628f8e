#pragma once
// The request layer: every call of the client-server API goes through
// MatrixApi::request, which adds the access token (Authorization header only),
// encodes the path and query, and turns error answers into MatrixException.

#include "base/task_scope.h"
#include "matrix_client/http_client.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolm::mx {

class MatrixException;

// A request path. The prefix is trusted literal text; every segment appended
// with / is percent-encoded, so outside text (room ids, event types, state
// keys, transaction ids) can never change which endpoint is asked.
class ApiPath {
public:
    explicit ApiPath(const char* trustedPrefix) : encoded_(QString::fromLatin1(trustedPrefix)) {}

    // "/_matrix/client/v3", "/_matrix/client/v1", "/_matrix/media/v3",
    // "/_matrix/client/v1/media"
    static ApiPath v3() { return ApiPath("/_matrix/client/v3"); }
    static ApiPath v1() { return ApiPath("/_matrix/client/v1"); }
    static ApiPath media() { return ApiPath("/_matrix/client/v1/media"); }

    // Appends one percent-encoded segment.
    ApiPath operator/(const QString& segment) const;
    ApiPath operator/(const char* segment) const { return *this / QString::fromUtf8(segment); }

    // A path given whole by the app (raw requests): accepted only when it is
    // under "/_matrix/", holds no "." or ".." segment, no query or fragment,
    // no control characters, and only valid percent escapes.
    static std::optional<ApiPath> fromEncoded(const QString& path);

    const QString& encoded() const { return encoded_; }
    bool operator==(const ApiPath&) const = default;

private:
    struct Raw {};
    ApiPath(Raw, QString encoded) : encoded_(std::move(encoded)) {}
    QString encoded_;
};

// Percent-encodes one path segment (every byte outside the unreserved set;
// "." and ".." are encoded too).
QString encodeSegment(const QString& segment);

using Query = std::vector<std::pair<QString, QString>>;

// The encoded base (scheme and authority, as its caller cut it) with the
// path and the percent-encoded query after it.
QUrl joinedApiUrl(QByteArray base, const ApiPath& path, const Query& query);

struct RequestOptions {
    bool authenticated = true;
    // Transfer time-out; zero means none.
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
    // The whole request ends within this, however slowly its answer comes;
    // zero means none.
    std::chrono::milliseconds deadline{std::chrono::minutes(5)};
    // The largest answer body taken (see HttpRequest).
    qint64 maxBodySize = kMaxJsonBody;
    // When set, the answer body is written to this file (see HttpRequest).
    QString saveTo;
    // The length a whole answer must have (see HttpRequest); negative: any.
    qint64 expectedSize = -1;
    HttpHeaders headers;
    std::function<void(qint64 done, qint64 total)> uploadProgress;
    std::function<void(qint64 done, qint64 total)> downloadProgress;
    std::shared_ptr<HttpAbort> abort;
};

class MatrixApi {
public:
    explicit MatrixApi(std::shared_ptr<HttpClient> http);
    ~MatrixApi();

    // The home server's base address, e.g. https://matrix.example.org
    void setHomeServer(const QUrl& base) { homeServer_ = base; }
    const QUrl& homeServer() const { return homeServer_; }
    // The access token sent with authenticated requests; none when signed out.
    void setAccessToken(std::optional<QString> token) { token_ = std::move(token); }
    bool hasAccessToken() const { return token_.has_value(); }
    const std::optional<QString>& accessToken() const { return token_; }

    // Called (on the calling thread) whenever an authenticated request is
    // answered with M_UNKNOWN_TOKEN, before the exception is thrown.
    void setUnknownTokenHandler(std::function<void(const MatrixException&)> handler) {
        unknownToken_ = std::move(handler);
    }

    // Sends a JSON request and answers the parsed JSON body (an empty body
    // gives an empty object). Throws MatrixException: server for an error
    // answer, network when no answer came, malformed for a body that is not JSON.
    QCoro::Task<nlohmann::json> request(QByteArray method, ApiPath path, Query query = {},
                                        std::optional<nlohmann::json> body = std::nullopt,
                                        RequestOptions options = {});

    // As request, with raw bytes both ways (media upload and download, sync
    // answers parsed elsewhere). Error answers still throw.
    QCoro::Task<HttpResponse> requestRaw(QByteArray method, ApiPath path, Query query = {},
                                         QByteArray body = {}, QByteArray contentType = {},
                                         RequestOptions options = {});

    // The full address of a path and query (no token in it, ever).
    QUrl urlFor(const ApiPath& path, const Query& query = {}) const;

    HttpClient& http() { return *http_; }
    // Replaces the HTTP client (requests already running keep theirs).
    void setHttpClient(std::shared_ptr<HttpClient> http) { http_ = std::move(http); }
    std::shared_ptr<HttpClient> httpShared() const { return http_; }

private:
    QString scrub(QString text) const;

    std::shared_ptr<HttpClient> http_;
    QUrl homeServer_;
    std::optional<QString> token_;
    std::function<void(const MatrixException&)> unknownToken_;
    TaskScope tasks_;
};

} // namespace tolm::mx
