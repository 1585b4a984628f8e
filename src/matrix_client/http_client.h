#pragma once
// The replaceable HTTP client every Matrix request goes through. The app uses
// QtHttpClient (QNetworkAccessManager); tests put a fake in its place.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QIODevice;
class QNetworkAccessManager;

namespace tolm::mx {

using HttpHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

// The largest answer bodies taken by kind; a longer one fails the request,
// so a server cannot make the process grow without end.
inline constexpr qint64 kMaxJsonBody = qint64(32) << 20;
inline constexpr qint64 kMaxSyncBody = qint64(512) << 20;
inline constexpr qint64 kMaxMediaBody = qint64(100) << 20;
// A media download written to a file as it comes.
inline constexpr qint64 kMaxMediaFile = qint64(4) << 30;
// The most of an answer held between the connection and its reader: the
// connection is read no faster than the answer is taken, so a server sending
// faster than the client's thread takes costs no memory beyond the body's cap.
inline constexpr qint64 kReadBuffer = qint64(2) << 20;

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
    // When set, the body is read from the device this makes (anew for each
    // send, so a retry can send it again) instead of body: a large body then
    // never sits in memory whole. The device's size() is its length.
    std::function<std::unique_ptr<QIODevice>()> bodyFrom;
    // Zero: no transfer time-out. It measures inactivity only.
    std::chrono::milliseconds timeout{0};
    // The whole request, however slowly its answer drips, ends within this
    // (a network error "Request timed out"); zero: no deadline.
    std::chrono::milliseconds deadline{0};
    // The largest body taken; a longer answer fails as a network error
    // "The answer is too large". Zero: kMaxJsonBody.
    qint64 maxBodySize = 0;
    // When set, the body goes to this file as it arrives and is not kept in
    // memory; the file is removed when the request fails. The body is asked
    // for uncompressed, and a whole answer in another encoding fails as a
    // network error.
    QString saveTo;
    // When not negative, a whole answer (2xx) of another length fails as a
    // network error, and a saved answer then keeps no file: a body longer
    // than announced stops as soon as it passes the length.
    qint64 expectedSize = -1;
    std::function<void(qint64 done, qint64 total)> uploadProgress;
    std::function<void(qint64 done, qint64 total)> downloadProgress;
    std::shared_ptr<HttpAbort> abort;
    // Called once when the answer's head arrives, before any of its body.
    std::function<void(int status, const HttpHeaders& headers)> onHead;
    // When set, a success's (2xx) body is handed here piece by piece as it
    // arrives, neither kept in the response nor held to maxBodySize: the
    // reader keeps what it needs. Another status's body is collected as usual.
    std::function<void(const QByteArray& chunk)> onChunk;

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
