#pragma once
// The replaceable HTTP client every Matrix request goes through. The app uses
// QtHttpClient (QNetworkAccessManager); tests put a fake in its place.

#include <QByteArray>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace tolm::mx {

using HttpHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

// Lets a caller stop a running request; the request then fails as a network
// error with the text "Request cancelled".
class HttpAbort {
public:
    void abort();
    bool aborted() const { return aborted_; }
    // Called once on abort (or at once when already aborted); set by the client.
    void onAbort(std::function<void()> fn);

private:
    bool aborted_ = false;
    std::function<void()> onAbort_;
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // Zero: no transfer time-out.
    std::chrono::milliseconds timeout{0};
    std::function<void(qint64 done, qint64 total)> uploadProgress;
    std::function<void(qint64 done, qint64 total)> downloadProgress;
    std::shared_ptr<HttpAbort> abort;

    QByteArray header(const QByteArray& name) const;
};

struct HttpResponse {
    // 0 never reaches a caller: a request that got no answer throws instead.
    int status = 0;
    QByteArray body;
    HttpHeaders headers;

    QByteArray header(const QByteArray& name) const;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Answers every HTTP status as a response; a request that gets no answer
    // (no connection, cut connection, time-out, abort) throws a MatrixException
    // of kind network.
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
};

// The desktop client over QNetworkAccessManager; lives on the thread that made it.
class QtHttpClient final : public HttpClient {
public:
    QtHttpClient();
    ~QtHttpClient() override;
    QCoro::Task<HttpResponse> send(HttpRequest request) override;

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
};

} // namespace tolm::mx
