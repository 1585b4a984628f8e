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

namespace mx {
class HttpClient;
}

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

    const QString& name() const { return name_; }
    ChatError unavailable() const { return unavailable_; }

private:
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
