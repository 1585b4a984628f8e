#include "matrix_client/http_client.h"

#include "matrix_client/matrix_error.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QCoroNetworkReply>

namespace tolm::mx {

namespace {

QByteArray findHeader(const HttpHeaders& headers, const QByteArray& name) {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

} // namespace

void HttpAbort::abort() {
    if (aborted_) return;
    aborted_ = true;
    if (auto fn = std::exchange(onAbort_, nullptr)) fn();
}

void HttpAbort::onAbort(std::function<void()> fn) {
    if (aborted_) {
        if (fn) fn();
        return;
    }
    onAbort_ = std::move(fn);
}

QByteArray HttpRequest::header(const QByteArray& name) const { return findHeader(headers, name); }
QByteArray HttpResponse::header(const QByteArray& name) const { return findHeader(headers, name); }

QtHttpClient::QtHttpClient() : manager_(std::make_unique<QNetworkAccessManager>()) {
    // Never carry the Authorization header to another host.
    manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

QtHttpClient::~QtHttpClient() = default;

QCoro::Task<HttpResponse> QtHttpClient::send(HttpRequest request) {
    if (request.abort && request.abort->aborted())
        throw MatrixException::network(QStringLiteral("Request cancelled"));

    QNetworkRequest qr(request.url);
    for (const auto& [name, value] : request.headers) qr.setRawHeader(name, value);
    if (request.timeout.count() > 0) qr.setTransferTimeout(int(request.timeout.count()));
    qr.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    QPointer<QNetworkReply> reply;
    if (request.body.isEmpty() && (request.method == "GET" || request.method == "DELETE"))
        reply = manager_->sendCustomRequest(qr, request.method);
    else
        reply = manager_->sendCustomRequest(qr, request.method, request.body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        reply.data(), [](QNetworkReply* r) { r->deleteLater(); });

    if (request.uploadProgress)
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                         [fn = request.uploadProgress](qint64 done, qint64 total) { fn(done, total); });
    if (request.downloadProgress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [fn = request.downloadProgress](qint64 done, qint64 total) { fn(done, total); });
    if (request.abort)
        request.abort->onAbort([reply] {
            if (reply) reply->abort();
        });

    co_await reply.data();
    if (!reply) throw MatrixException::network(QStringLiteral("Request cancelled"));
    if (request.abort) request.abort->onAbort(nullptr);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || reply->error() == QNetworkReply::OperationCanceledError
        || reply->error() == QNetworkReply::TimeoutError) {
        if (request.abort && request.abort->aborted())
            throw MatrixException::network(QStringLiteral("Request cancelled"));
        if (reply->error() == QNetworkReply::OperationCanceledError
            || reply->error() == QNetworkReply::TimeoutError)
            throw MatrixException::network(QStringLiteral("Request timed out"));
        // errorString() names the host and the failure, never the headers.
        throw MatrixException::network(reply->errorString());
    }
    // A connection cut in the middle of the body: the status came but the body did not.
    if (reply->error() == QNetworkReply::RemoteHostClosedError
        || reply->error() == QNetworkReply::NetworkSessionFailedError
        || reply->error() == QNetworkReply::TemporaryNetworkFailureError
        || reply->error() == QNetworkReply::UnknownNetworkError)
        throw MatrixException::network(reply->errorString());

    HttpResponse response;
    response.status = status.toInt();
    response.body = reply->readAll();
    for (const auto& pair : reply->rawHeaderPairs()) response.headers.push_back(pair);
    co_return response;
}

} // namespace tolm::mx
