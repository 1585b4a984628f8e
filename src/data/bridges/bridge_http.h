#pragma once
// One request to a bridge's provisioning API: the bearer token, the user the
// bridge acts for as the first query key "user_id", a time limit, and an
// answer of any 2xx status decoded as JSON (an empty body reads as {}). Any
// other status is a BridgeRefused the bridge's client reads by its error
// tables (bridge_errors.h); a time-out fails with the client's "unavailable"
// kind, no answer with network. Bodies, headers and tokens never reach an
// error text: login routes carry codes, passwords and cookies.

#include "base/task_scope.h"
#include "data/chat_exception.h"
#include "data/service_auth.h"
#include "matrix_client/http_client.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

// A bridge route's answer outside 2xx.
struct BridgeRefused : std::exception {
    int status = 0;
    QString errcode;       // empty when the answer had none
    QString error;         // empty when none
    nlohmann::json body = nlohmann::json::object();  // the answer when it was an object

    const char* what() const noexcept override { return "bridge refused"; }
};

// What one request may add or change.
struct BridgeRequestOptions {
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // none: the client's own time limit.
    std::optional<std::chrono::milliseconds> timeout;
};

// What a bytes request may add: its headers (a "Range" among them), its time
// limit, the most it takes, and a file the bytes go to as they arrive.
struct BridgeBytesOptions {
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    std::optional<std::chrono::milliseconds> timeout;
    // The largest answer taken; a longer one fails. Zero: kMaxBytes, or
    // kMaxBytesFile with saveTo.
    qint64 maxSize = 0;
    // Empty: the bytes come back in memory. Otherwise they are written to
    // this file (beside it while they come, renamed when whole) and the
    // answer's body stays empty; a failed request leaves no file.
    QString saveTo;
};

// Where a reader that asks by itself (a video player) finds a route: the
// address with the user first, and the headers with the token.
struct BridgeAddress {
    QUrl url;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
};

// A media answer (any 2xx: 206 for a range).
struct BridgeBytes {
    int status = 0;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    // The first header of that name, any case; empty when none.
    QByteArray header(const QByteArray& name) const;
};

class BridgeHttp {
public:
    BridgeHttp(QString name, QUrl base, AccessTokenSource token, UserIdSource userId, ChatError unavailable,
               std::chrono::milliseconds timeout, std::shared_ptr<mx::HttpClient> http);

    // False without an HTTP client or an address: the bridge is not deployed.
    bool reachable() const;
    // segments are percent-encoded one by one and appended to the base
    // path; an empty one, "." or ".." fails with unknown "<name>: bad path"
    // before anything is sent.
    QCoro::Task<nlohmann::json> send(QByteArray method, QStringList segments, QUrlQuery query = {},
                                     std::optional<nlohmann::json> body = std::nullopt,
                                     BridgeRequestOptions options = {}) const;

    // GET of a route that answers bytes (a picture, a video, a part of one).
    // The same address, user, token, time limit and refusals as send; a
    // longer answer than the cap fails with fileTooLarge "<name>: answer too
    // large", a file that cannot be written with unknown "<name>: cannot
    // write the download".
    QCoro::Task<BridgeBytes> fetch(QStringList segments, QUrlQuery query = {}, BridgeBytesOptions options = {}) const;

    // The address and headers of a GET of the route; none when signed out,
    // without an address or with an unsafe segment.
    std::optional<BridgeAddress> address(const QStringList& segments, const QUrlQuery& query = {}) const;

    static constexpr qint64 kMaxBytes = qint64(100) << 20;
    static constexpr qint64 kMaxBytesFile = qint64(4) << 30;

    const QString& name() const { return name_; }
    ChatError unavailable() const { return unavailable_; }

private:
    // The request to the route, or a ChatException before anything is sent.
    mx::HttpRequest request(QByteArray method, const QStringList& segments, const QUrlQuery& query,
                            QByteArray accept) const;
    QCoro::Task<mx::HttpResponse> transmit(mx::HttpRequest request) const;

    QString name_;
    QUrl base_;
    AccessTokenSource token_;
    UserIdSource userId_;
    ChatError unavailable_;
    std::chrono::milliseconds timeout_;
    std::shared_ptr<mx::HttpClient> http_;
    // A request still out when the bridge's client goes ends in TaskCancelled.
    TaskScope tasks_;
};

// A path segment that may be sent as it is: not empty, not "." or "..".
bool isSafeSegment(const QString& segment);

} // namespace tolm
