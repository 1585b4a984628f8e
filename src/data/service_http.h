#pragma once
// One JSON request to the service's own APIs (/api/v1 on the chat host):
// the bearer token, a time limit, the answer read tolerantly, and failures
// as ChatExceptions whose messages begin with the client's name.

#include "base/task_scope.h"
#include "data/chat_exception.h"
#include "data/service_auth.h"
#include "matrix_client/http_client.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace tolm {

// What came back: the status, the body when it is JSON, and the headers.
struct ServiceReply {
    int status = 0;
    std::optional<nlohmann::json> body;
    mx::HttpHeaders headers;

    bool ok() const { return status >= 200 && status < 300; }
    // "Retry-After" as whole seconds when it is 1 or more; none for a date or 0.
    std::optional<std::chrono::milliseconds> retryAfter() const;
};

// Whether a bearer token may go to this address: https, or plain http to a
// loopback host only (the demo's and the tests' servers).
bool carriesTokenSafely(const QUrl& url);

class ServiceHttp {
public:
    // name: "directory", "admin", ...; base: the API's base address.
    ServiceHttp(QString name, std::shared_ptr<mx::HttpClient> http, QUrl base, AccessTokenSource token,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

    // A path segment from outside text, percent-encoded.
    static QString segment(const QString& text);

    // Signed out: signInRejected. No answer: network. Every status is answered.
    QCoro::Task<ServiceReply> call(QByteArray method, QString path, QUrlQuery query = {},
                                   std::optional<nlohmann::json> body = std::nullopt) const;
    // The JSON body of a success; any other status fails as failure() maps it.
    QCoro::Task<nlohmann::json> json(QByteArray method, QString path, QUrlQuery query = {},
                                     std::optional<nlohmann::json> body = std::nullopt) const;

    // A failed answer: 401 and 403 notAllowed, 404 userNotFound, 429
    // rateLimited, 500 and above network, else unknown; "<name>: bad answer"
    // for a success that is not JSON.
    ChatException failure(const ServiceReply& reply) const;
    ChatException badAnswer() const;

    const QString& name() const { return name_; }
    // How a request without an answer fails: "<name>: no answer", or (told)
    // "<name>: timeout" and "<name>: " + the transport's own text.
    void tellNoAnswer(bool told) { tellNoAnswer_ = told; }
    // The Content-Type of JSON bodies; "application/json" unless set.
    void setContentType(QByteArray type) { contentType_ = std::move(type); }
    // False without an HTTP client or an address: the service is not deployed.
    bool hasAddress() const { return http_ && !base_.isEmpty(); }

private:
    QString name_;
    std::shared_ptr<mx::HttpClient> http_;
    QUrl base_;
    AccessTokenSource token_;
    std::chrono::milliseconds limit_;
    bool tellNoAnswer_ = false;
    QByteArray contentType_ = "application/json";
    // A request may answer after its client is gone: the wait then ends in
    // TaskCancelled, so neither this nor the client's code after it runs.
    TaskScope tasks_;
};

} // namespace tolm
