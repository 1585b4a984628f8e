/*
 * Answers HTTP requests from routes scripted by a test, without a network. Each request is logged
 * and counted, then waits on a gate if its route is held, or on a zero timer if not. After the
 * wait the abort flag is checked and the answer is looked up: streams first, then one-shot routes,
 * then standing ones, then a 404. Because the lookup comes after the wait, routes added while a
 * request is held still decide its answer. Size limits and saveTo are applied to streamed and
 * plain bodies alike, and a nested event loop lets a test wait for requests that send reports.
 */
#include "fake_http_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QCoroSignal>
#include <QCoroTimer>
#include <QObject>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace tolm::mx::test {

namespace {

// Fires once released.
class Gate : public QObject {
    Q_OBJECT
public:
    // The gate keeps no open state: the signal resumes a coroutine that is already awaiting it,
    // and an emit before that would be lost.
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

} // namespace

bool FakeHttpClient::matches(const QString& pattern, const QString& path) {
    if (pattern.endsWith(QLatin1Char('*'))) return path.startsWith(pattern.chopped(1));
    return path == pattern;
}

void FakeHttpClient::on(QByteArray method, QString pathPattern, Handler handler) {
    // New routes go to the front and answer() takes the first match, so a later registration
    // overrides an earlier one.
    standing_.insert(standing_.begin(), {std::move(method), std::move(pathPattern), std::move(handler)});
}

void FakeHttpClient::onJson(QByteArray method, QString pathPattern, nlohmann::json body, int status) {
    on(std::move(method), std::move(pathPattern),
       [body = std::move(body), status](const HttpRequest&) { return json(body, status); });
}

void FakeHttpClient::once(QByteArray method, QString pathPattern, Handler handler) {
    onceRoutes_.push_back({std::move(method), std::move(pathPattern), std::move(handler)});
}

void FakeHttpClient::onceJson(QByteArray method, QString pathPattern, nlohmann::json body, int status) {
    once(std::move(method), std::move(pathPattern),
         [body = std::move(body), status](const HttpRequest&) { return json(body, status); });
}

void FakeHttpClient::onceError(QByteArray method, QString pathPattern, MatrixException error) {
    // The return type is spelled out because a body that just throws would be deduced as void and
    // not fit Handler.
    once(std::move(method), std::move(pathPattern),
         [error](const HttpRequest&) -> HttpResponse { throw error; });
}

void FakeHttpClient::onStream(QByteArray method, QString pathPattern, qint64 length, QByteArray head, int status) {
    streams_.insert(streams_.begin(), {std::move(method), std::move(pathPattern), length, std::move(head), status});
}

const FakeHttpClient::Stream* FakeHttpClient::streamFor(const HttpRequest& request, const QString& path) const {
    for (const auto& s : streams_)
        if (s.method == request.method && matches(s.pattern, path)) return &s;
    return nullptr;
}

HttpResponse FakeHttpClient::streamAnswer(const HttpRequest& request, const Stream& stream) {
    // With no cap in the request a stream still stops at kMaxJsonBody, whereas a plain answer in
    // send() is then not capped.
    const qint64 max = request.maxBodySize > 0 ? request.maxBodySize : kMaxJsonBody;
    HttpResponse response;
    response.status = stream.status;
    const bool whole = response.status >= 200 && response.status < 300;
    const bool toFile = whole && !request.saveTo.isEmpty();
    QFile part(request.saveTo + QStringLiteral(".part"));
    if (toFile) {
        QDir().mkpath(QFileInfo(request.saveTo).absolutePath());
        if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw MatrixException::local(QStringLiteral("Cannot write the download"));
    }
    const auto fail = [&](const QString& text) {
        if (toFile) part.remove();
        throw MatrixException::network(text);
    };
    const QByteArray filler(1 << 20, 'x');
    qint64 taken = 0;
    while (taken < stream.length) {
        // The first chunk is the whole head, later ones are filler, each cut to what is left. A
        // head of 3 bytes and a length of 5 give chunks of 3 and 2.
        QByteArray chunk = taken < stream.head.size() ? stream.head.mid(qsizetype(taken)) : filler;
        chunk.truncate(qsizetype(std::min<qint64>(chunk.size(), stream.length - taken)));
        taken += chunk.size();
        streamed_ += chunk.size();
        // Checked before the chunk is stored, so an endless-looking stream makes at most one chunk
        // beyond the cap; streamed_ counts that chunk too.
        if (taken > max) fail(QStringLiteral("The answer is too large"));
        if (whole && request.expectedSize >= 0 && taken > request.expectedSize)
            fail(QStringLiteral("The answer is longer than announced"));
        if (!toFile) response.body.append(chunk);
        else if (part.write(chunk) != chunk.size()) fail(QStringLiteral("Cannot write the download"));
    }
    if (whole && request.expectedSize >= 0 && taken < request.expectedSize)
        fail(QStringLiteral("The answer was cut short"));
    if (toFile) {
        part.close();
        // QFile::rename does not overwrite, so an older file at the target has to go first.
        QFile::remove(request.saveTo);
        if (!part.rename(request.saveTo)) throw MatrixException::local(QStringLiteral("Cannot write the download"));
    }
    return response;
}

void FakeHttpClient::hold(QByteArray method, QString pathPattern) {
    holds_.emplace_back(std::move(method), std::move(pathPattern));
}

void FakeHttpClient::release() {
    holds_.clear();
    // The list is moved out before any gate opens, since a resumed request may lead to new sends
    // that change held_ during the loop.
    auto gates = std::exchange(held_, {});
    for (auto& g : gates) static_cast<Gate*>(g.gate.get())->open();
}

void FakeHttpClient::release(const QByteArray& method, const QString& pathPattern) {
    std::vector<Held> open;
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->method == method && matches(pathPattern, it->path)) {
            open.push_back(*it);
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& g : open) static_cast<Gate*>(g.gate.get())->open();
}

void FakeHttpClient::releaseNewest(const QByteArray& method, const QString& pathPattern) {
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
        if (it->method != method || !matches(pathPattern, it->path)) continue;
        auto gate = it->gate;
        // A reverse iterator's base() is one element further on, so next(it).base() names the
        // element that *it shows. With a, b, c held and it at c, it.base() is end().
        held_.erase(std::next(it).base());
        static_cast<Gate*>(gate.get())->open();
        return;
    }
}

std::size_t FakeHttpClient::heldCount(const QByteArray& method, const QString& pathPattern) const {
    return std::size_t(std::count_if(held_.begin(), held_.end(), [&](const Held& h) {
        return h.method == method && matches(pathPattern, h.path);
    }));
}

HttpResponse FakeHttpClient::json(nlohmann::json body, int status) {
    HttpResponse r;
    r.status = status;
    r.body = QByteArray::fromStdString(body.dump());
    r.headers.emplace_back("Content-Type", "application/json");
    return r;
}

std::vector<HttpRequest> FakeHttpClient::requestsTo(QByteArray method, const QString& pattern) const {
    std::vector<HttpRequest> out;
    for (const auto& r : requests)
        if (r.method == method && matches(pattern, r.url.path(QUrl::FullyEncoded))) out.push_back(r);
    return out;
}

HttpResponse FakeHttpClient::answer(const HttpRequest& request) {
    const QString path = request.url.path(QUrl::FullyEncoded);
    for (auto it = onceRoutes_.begin(); it != onceRoutes_.end(); ++it) {
        if (it->method == request.method && matches(it->pattern, path)) {
            // Moved out first, because erase destroys the route that owns the handler.
            auto handler = std::move(it->handler);
            onceRoutes_.erase(it);
            return handler(request);
        }
    }
    for (const auto& route : standing_)
        if (route.method == request.method && matches(route.pattern, path))
            return route.handler(request);
    return json({{"errcode", "M_UNRECOGNIZED"}, {"error", "No fake route"}}, 404);
}

bool FakeHttpClient::waitForRequests(const std::function<bool()>& reached, int guardMs) {
    QElapsedTimer waited;
    waited.start();
    while (!reached()) {
        // Recomputed on each pass, so wake-ups don't extend the total: with a guard of 5000 and a
        // wake after 1200, the next loop gets 3800.
        const qint64 left = guardMs - waited.elapsed();
        if (left <= 0) return false;
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(int(left));
        // The previous loop is put back afterwards, so nested waits work and waiting_ never points
        // at a loop that has gone out of scope.
        QEventLoop* outer = std::exchange(waiting_, &loop);
        loop.exec();
        waiting_ = outer;
    }
    return true;
}

QCoro::Task<HttpResponse> FakeHttpClient::send(HttpRequest request) {
    requests.push_back(request);
    ++inFlight_;
    // A destructor does the counting down, so idle() becomes true again whether the coroutine
    // returns, throws or is destroyed while suspended.
    struct Done {
        int& count;
        ~Done() { --count; }
    } done{inFlight_};
    if (onRequest) onRequest(request);
    const QString path = request.url.path(QUrl::FullyEncoded);
    bool isHeld = false;
    for (const auto& [method, pattern] : holds_)
        if (method == request.method && matches(pattern, path)) isHeld = true;
    if (isHeld) {
        auto gate = std::make_shared<Gate>();
        held_.push_back({request.method, path, gate});
        // Woken after held_ has grown, so a condition on heldCount() sees this request.
        if (waiting_) waiting_->quit();
        if (request.abort) {
            // As the real client: an abort ends a request that waits.
            std::weak_ptr<QObject> weak = gate;
            request.abort->onAbort([this, weak] {
                auto g = weak.lock();
                // The abort callback holds the gate weakly; once the request has finished, a late
                // abort finds nothing and does nothing.
                if (!g) return;
                std::erase_if(held_, [&](const Held& h) { return h.gate == g; });
                // Opened on a later turn so that the request isn't resumed inside the abort call.
                // The lambda's shared pointer keeps the gate alive until then.
                QTimer::singleShot(0, g.get(), [g] { static_cast<Gate*>(g.get())->open(); });
            });
        }
        co_await qCoro(gate.get(), &Gate::opened);
    } else {
        if (waiting_) waiting_->quit();
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        co_await timer;
    }
    // Tested before the lookup, so a cancelled request uses up no one-shot answer.
    if (request.abort && request.abort->aborted())
        throw MatrixException::network(QStringLiteral("Request cancelled"));
    if (const Stream* stream = streamFor(request, path)) co_return streamAnswer(request, *stream);
    HttpResponse response = answer(request);
    const bool whole = response.status >= 200 && response.status < 300;
    // As the real client: a body over the request's cap fails and keeps no file.
    if (request.maxBodySize > 0 && response.body.size() > request.maxBodySize)
        throw MatrixException::network(QStringLiteral("The answer is too large"));
    if (whole && request.expectedSize >= 0 && response.body.size() > request.expectedSize)
        throw MatrixException::network(QStringLiteral("The answer is longer than announced"));
    if (whole && request.expectedSize >= 0 && response.body.size() < request.expectedSize)
        throw MatrixException::network(QStringLiteral("The answer was cut short"));
    if (whole && !request.saveTo.isEmpty()) {
        // As the real client: written beside the file, renamed when whole.
        QDir().mkpath(QFileInfo(request.saveTo).absolutePath());
        QFile part(request.saveTo + QStringLiteral(".part"));
        if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate) || part.write(response.body) != response.body.size())
            throw MatrixException::local(QStringLiteral("Cannot write the download"));
        part.close();
        QFile::remove(request.saveTo);
        if (!part.rename(request.saveTo)) throw MatrixException::local(QStringLiteral("Cannot write the download"));
        // The content is now in the file; the caller gets status and headers with an empty body,
        // as for a stream saved to a file.
        response.body.clear();
    }
    co_return response;
}

} // namespace tolm::mx::test

#include "fake_http_client.moc"
