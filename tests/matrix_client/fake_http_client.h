#pragma once
// A scripted HTTP client for the Matrix layer's tests. Answers come from
// one-shot answers queued per route (first), then standing handlers. Every
// answer is delivered on a later turn of the event loop, like a real one; a
// held answer waits until the test releases it.

#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"

#include <QEventLoop>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace tolm::mx::test {

class FakeHttpClient final : public HttpClient {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    // A path pattern is the URL path (percent-encoded as sent); a trailing "*"
    // matches any rest.
    void on(QByteArray method, QString pathPattern, Handler handler);
    void onJson(QByteArray method, QString pathPattern, nlohmann::json body, int status = 200);
    // One-shot answers, used in order before the standing handlers.
    void once(QByteArray method, QString pathPattern, Handler handler);
    void onceJson(QByteArray method, QString pathPattern, nlohmann::json body, int status = 200);
    void onceError(QByteArray method, QString pathPattern, MatrixException error);

    // A standing answer whose body of length bytes (head, then filler) is
    // made as it is taken, as from a server that names no length: like the
    // real client it stops once past the request's cap, and goes to saveTo
    // as it comes, so a test serves far more than it holds. Used before the
    // other routes.
    void onStream(QByteArray method, QString pathPattern, qint64 length, QByteArray head = {}, int status = 200);
    // The bytes of streamed bodies made so far.
    qint64 streamed() const { return streamed_; }

    // Holds the next requests matching the route until release() is called.
    void hold(QByteArray method, QString pathPattern);
    // Stops holding new requests of that route (held ones stay held).
    void unhold(const QByteArray& method, const QString& pathPattern) {
        std::erase(holds_, std::make_pair(method, pathPattern));
    }
    // Lets every held request go on (they are then answered normally) and
    // holds nothing more.
    void release();
    // Lets the held requests of one route go on; the route stays held.
    void release(const QByteArray& method, const QString& pathPattern);
    // Lets only the latest held request of the route go on (answers out of order).
    void releaseNewest(const QByteArray& method, const QString& pathPattern);
    std::size_t heldCount() const { return held_.size(); }
    std::size_t heldCount(const QByteArray& method, const QString& pathPattern) const;
    // Forgets the held requests without answering them (their client went away).
    void abandon() { held_.clear(); }

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

    std::vector<HttpRequest> requests;
    // Called for every request as it is sent (before any hold).
    std::function<void(const HttpRequest&)> onRequest;
    // Requests to the path pattern, in order.
    std::vector<HttpRequest> requestsTo(QByteArray method, const QString& pathPattern) const;
    // True when every request sent has had its answer: counting requests
    // alone races with answers still on their way.
    bool idle() const { return inFlight_ == 0; }
    // Waits until reached holds, waking as each request is sent (and held,
    // if it is): for counts of requests and of held ones. Real time only
    // guards against a request that never comes.
    bool waitForRequests(const std::function<bool()>& reached, int guardMs = 5000);

    static HttpResponse json(nlohmann::json body, int status = 200);
    static bool matches(const QString& pattern, const QString& path);

private:
    struct Route {
        QByteArray method;
        QString pattern;
        Handler handler;
    };
    HttpResponse answer(const HttpRequest& request);
    struct Stream {
        QByteArray method;
        QString pattern;
        qint64 length = 0;
        QByteArray head;
        int status = 200;
    };
    const Stream* streamFor(const HttpRequest& request, const QString& path) const;
    HttpResponse streamAnswer(const HttpRequest& request, const Stream& stream);

    std::vector<Stream> streams_;
    qint64 streamed_ = 0;

    std::vector<Route> standing_;
    std::deque<Route> onceRoutes_;
    std::vector<std::pair<QByteArray, QString>> holds_;
    struct Held {
        QByteArray method;
        QString path;
        std::shared_ptr<QObject> gate;
    };
    std::vector<Held> held_;
    int inFlight_ = 0;
    QEventLoop* waiting_ = nullptr;  // a waitForRequests, woken by each request
};

} // namespace tolm::mx::test
