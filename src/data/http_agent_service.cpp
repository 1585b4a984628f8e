/*
 * Talks to the assistant's API in two ways: calls that wait for a whole JSON reply, and answers
 * read as an event stream. Both start in request(), which adds the token and checks the address. A
 * plain call then goes through call(), which applies the time-outs and turns failures into
 * ChatExceptions. For a stream, events() packs the request, listen() starts a coroutine that sends
 * it, and decoded chunks pass through the parser to the listener. Service and streams hold the
 * same Shared object, so a stream can outlive the service, whose destructor cancels only the plain
 * calls.
 */
#include "data/http_agent_service.h"

#include "base/json_read.h"
#include "base/task_scope.h"
#include "data/service_http.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"

#include <QHostAddress>
#include <QStringDecoder>

namespace tolm {

namespace {

QString agentHttpFailure(const mx::MatrixException& e) {
    return QStringLiteral("agent: ") + e.message();
}

// The token goes over TLS only; plain HTTP only to this machine (the demo's host).
bool agentBaseAllowed(const QUrl& base) {
    if (!base.isValid() || base.host().isEmpty()) return false;
    if (base.scheme() == QStringLiteral("https")) return true;
    if (base.scheme() != QStringLiteral("http")) return false;
    if (base.host() == QStringLiteral("localhost")) return true;
    const QHostAddress address(base.host());
    return !address.isNull() && address.isLoopback();
}

// A timer on the client's clock that aborts the request it watches.
struct AgentWatch {
    // Why the watch aborted: timeout is a late head or a late plain reply, quiet a stream that
    // fell silent, failed an error found in the data. The coroutines read it after the await to
    // choose the exception.
    enum class Why { none, timeout, quiet, failed };
    std::shared_ptr<mx::HttpAbort> abort = std::make_shared<mx::HttpAbort>();
    std::unique_ptr<TimerHandle> timer;
    Why why = Why::none;
    std::exception_ptr failure;

    // Replaces the running timer, so arming again restarts the limit from zero. The callback holds
    // this, so the watch must stay at one address for as long as its timer runs.
    void arm(Clock& clock, std::chrono::milliseconds limit, Why reason) {
        timer = clock.startTimer(limit, [this, reason] {
            why = reason;
            abort->abort();
        });
    }
    // The reason is recorded before the abort, because the abort may resume the waiting coroutine
    // at once. An earlier reason is kept.
    void fail(std::exception_ptr error) {
        if (why != Why::none) return;
        why = Why::failed;
        failure = std::move(error);
        abort->abort();
    }
};

} // namespace

// Held by the service, by prepared streams and by running requests, so the HTTP client and address
// last until the final one of them is gone.
struct HttpAgentService::Shared {
    AccessTokenSource token;
    std::shared_ptr<mx::HttpClient> http;
    QUrl base;
    // Either ownClock's object or the caller's clock; the latter is not owned and has to outlive
    // the service and its streams.
    Clock* clock = nullptr;
    std::shared_ptr<Clock> ownClock;
    TaskScope tasks;

    bool closed = false;
};

// The finished request waiting for listen(). Its token and body date from send() or resume(), not
// from the moment of listening.
struct AgentEventStream::Prepared {
    std::shared_ptr<HttpAgentService::Shared> shared;
    mx::HttpRequest request;
    bool mayBeNone = false;
    // A failure found while preparing (no address): told on listen.
    std::exception_ptr refusal;
};

namespace {

// The state of one listen(). The coroutine holds the run and the run's tasks hold the coroutine;
// the coroutine's end breaks that loop. Subscription and chunk handler keep weak pointers, so
// neither prolongs it.
struct AgentStreamRun {
    AgentEventStream::OnEvent onEvent;
    AgentEventStream::OnError onError;
    AgentEventStream::OnEnd onEnd;
    AgentWatch watch;
    AgentSseParser parser;
    // Keeps state between chunks: when the two bytes D0 9F of one Cyrillic letter arrive in
    // separate chunks, the second chunk completes the letter.
    QStringDecoder decoder{QStringDecoder::Utf8};
    TaskScope tasks;
};

// Sends the request, passes events on while they arrive, then reports one outcome: onEnd, onError,
// or nothing once cancelled. Both arguments are taken by value so that they live in the coroutine
// frame across the await.
QCoro::Task<void> agentRunStream(std::shared_ptr<AgentStreamRun> run, std::unique_ptr<AgentEventStream::Prepared> p) {
    const CancelToken token = run->tasks.token();
    if (p->refusal) {
        if (run->onError) run->onError(p->refusal);
        co_return;
    }
    auto& shared = *p->shared;
    Clock& clock = *shared.clock;
    mx::HttpRequest request = std::move(p->request);
    request.abort = run->watch.abort;
    AgentStreamRun* raw = run.get();
    int status = 0;
    // A 2xx head opens the answer, which may then pause for up to 320 seconds; the body of any
    // other status gets 40 seconds. The status is kept so that a refusal whose body stalls can
    // still be reported by its code.
    request.onHead = [raw, &clock, &status](int code, const mx::HttpHeaders&) {
        status = code;
        if (code >= 200 && code < 300) raw->watch.arm(clock, HttpAgentService::silenceLimit, AgentWatch::Why::quiet);
        else raw->watch.arm(clock, HttpAgentService::callTimeout, AgentWatch::Why::timeout);
    };
    // A listener may drop the stream while it is told an event, and the
    // aborted request may end this coroutine at once: the run stays alive
    // until the chunk is handled.
    request.onChunk = [weak = std::weak_ptr<AgentStreamRun>(run), &clock, token](const QByteArray& bytes) {
        const auto keep = weak.lock();
        if (!keep || token.cancelled() || keep->watch.why != AgentWatch::Why::none) return;
        AgentStreamRun* live = keep.get();
        // Any bytes restart the 320 seconds, even when they complete no event.
        live->watch.arm(clock, HttpAgentService::silenceLimit, AgentWatch::Why::quiet);
        const QString text = live->decoder.decode(bytes);
        if (live->decoder.hasError()) {
            // Stored rather than thrown, since this runs inside the HTTP client's callback; the
            // coroutine picks the error up after its await. Parser errors below take the same way.
            live->watch.fail(std::make_exception_ptr(
                ChatException(ChatError::agentUnavailable, QStringLiteral("agent: bad text"))));
            return;
        }
        std::vector<AgentEvent> events;
        try {
            events = live->parser.feed(text);
        } catch (...) {
            live->watch.fail(std::current_exception());
            return;
        }
        for (const AgentEvent& event : events) {
            // Asked before each event: the listener may drop the subscription at the first of
            // several, and the rest must not reach it.
            if (token.cancelled()) return;
            if (live->onEvent) live->onEvent(event);
        }
    };
    // Armed before sending, so that a server which never answers is covered as well.
    run->watch.arm(clock, HttpAgentService::callTimeout, AgentWatch::Why::timeout);
    std::exception_ptr failure;
    mx::HttpResponse response;
    bool answered = false;
    try {
        const std::shared_ptr<mx::HttpClient> http = shared.http;
        auto sending = http->send(std::move(request));
        response = co_await token.run(std::move(sending));
        answered = true;
    } catch (const TaskCancelled&) {
        throw;
    } catch (const mx::MatrixException& e) {
        // An abort by the watch also ends up here, so its reason is asked first and what remains
        // is network trouble. A 429 head whose body stalls for 40 seconds gives timeout with
        // status 429 and is told as rateLimited; status 0 means that no head came, told as "agent:
        // timeout".
        if (run->watch.why == AgentWatch::Why::failed) failure = run->watch.failure;
        else if (run->watch.why == AgentWatch::Why::quiet)
            failure = std::make_exception_ptr(ChatException(ChatError::agentUnavailable, QStringLiteral("agent: quiet")));
        else if (run->watch.why == AgentWatch::Why::timeout && status != 0)
            // The refusal's body did not come in time: read as empty.
            failure = std::make_exception_ptr(HttpAgentService::refused(status, {}));
        else if (run->watch.why == AgentWatch::Why::timeout)
            failure = std::make_exception_ptr(ChatException(ChatError::agentUnavailable, QStringLiteral("agent: timeout")));
        else failure = std::make_exception_ptr(ChatException(ChatError::network, agentHttpFailure(e)));
    }
    // Disarmed before the callbacks, so that no limit fires while the listener is told the
    // outcome.
    run->watch.timer.reset();
    if (token.cancelled()) co_return;
    // Bad data in the last chunk may leave the request finished instead of aborted. No exception
    // is thrown then, but the stored failure must still be told.
    if (!failure && run->watch.why == AgentWatch::Why::failed) failure = run->watch.failure;
    if (!failure && answered && !(response.status >= 200 && response.status < 300)) {
        // Has to come before refused(), which would make agentUnavailable of the 404.
        if (p->mayBeNone && response.status == 404) {
            if (run->onEnd) run->onEnd();
            co_return;
        }
        failure = std::make_exception_ptr(HttpAgentService::refused(response.status, response.body));
    }
    if (failure) {
        if (run->onError) run->onError(failure);
        co_return;
    }
    // An event whose closing blank line never came is dropped.
    if (run->onEnd) run->onEnd();
}

} // namespace

// Defined here and not in the header because unique_ptr needs the complete Prepared type to
// destroy it.
AgentEventStream::AgentEventStream() = default;
AgentEventStream::~AgentEventStream() = default;
AgentEventStream::AgentEventStream(AgentEventStream&&) noexcept = default;
AgentEventStream& AgentEventStream::operator=(AgentEventStream&&) noexcept = default;
AgentEventStream::AgentEventStream(std::unique_ptr<Prepared> prepared) : prepared_(std::move(prepared)) {}

// Moves the prepared request into a new coroutine, which leaves prepared_ null, so a second call
// ends at once. Callbacks can run before this returns, as in the empty case below; a listener must
// not count on holding its subscription yet.
Subscription AgentEventStream::listen(OnEvent onEvent, OnError onError, OnEnd onEnd) {
    auto run = std::make_shared<AgentStreamRun>();
    run->onEvent = std::move(onEvent);
    run->onError = std::move(onError);
    run->onEnd = std::move(onEnd);
    if (!prepared_) {
        // Listened to twice, or made empty: nothing to read.
        if (run->onEnd) run->onEnd();
        return {};
    }
    std::weak_ptr<AgentStreamRun> weak = run;
    run->tasks.spawn(agentRunStream(run, std::move(prepared_)));
    return Subscription([weak] {
        if (auto live = weak.lock()) {
            // The order matters: abort() may resume the coroutine at once, and it must find its
            // token cancelled or it would report the abort as a network error. live keeps the run
            // until all the steps are done.
            live->tasks.cancel();
            live->watch.timer.reset();
            live->watch.abort->abort();
        }
    });
}

// The token source is passed to the base class before the body moves it away. Without a given
// clock, ownClock holds the system clock, because clock itself is a bare pointer.
HttpAgentService::HttpAgentService(AccessTokenSource token, std::shared_ptr<mx::HttpClient> http, QUrl base,
                                   Clock* clock)
    : ServiceClient(token), shared_(std::make_shared<Shared>()) {
    shared_->token = std::move(token);
    shared_->http = std::move(http);
    shared_->base = std::move(base);
    if (clock) {
        shared_->clock = clock;
    } else {
        shared_->ownClock = SystemClock::shared();
        shared_->clock = shared_->ownClock.get();
    }
}

HttpAgentService::~HttpAgentService() {
    shared_->tasks.cancel();
}

QUrl HttpAgentService::defaultAgentUri(const QUrl& chatHost) {
    if (chatHost.isEmpty()) return {};
    QString base = chatHost.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return QUrl(base + QStringLiteral("/api/agent/v1"));
}

// Builds a request or throws before anything is sent. The token source is asked each time, so a
// renewed token needs no new service. It is checked first: with neither token nor address the
// error is signInRejected, not network.
mx::HttpRequest HttpAgentService::request(const QByteArray& method, const QStringList& segments,
                                          const QUrlQuery& query,
                                          const std::optional<nlohmann::ordered_json>& body) const {
    const auto token = shared_->token ? shared_->token() : std::nullopt;
    if (!token || token->isEmpty()) throw ChatException(ChatError::signInRejected);
    if (!shared_->http || !agentBaseAllowed(shared_->base))
        throw ChatException(ChatError::network, QStringLiteral("agent: no address"));
    QString path = shared_->base.toString(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    for (const QString& segment : segments) path += QLatin1Char('/') + ServiceHttp::segment(segment);
    mx::HttpRequest out;
    out.method = method;
    out.url = QUrl(path, QUrl::StrictMode);
    if (!query.isEmpty()) out.url.setQuery(query);
    // events() looks this Accept entry up by its exact name to replace the value, so the name must
    // stay as it is.
    out.headers = {{"Authorization", "Bearer " + token->toUtf8()}, {"Accept", "application/json"}};
    if (body) {
        out.headers.push_back({"Content-Type", "application/json"});
        out.body = QByteArray::fromStdString(body->dump());
    }
    return out;
}

// Resolves to the parsed reply, or to none for a blank body. The arguments are taken by value
// because the coroutine may run on after the caller's temporaries are gone.
QCoro::Task<std::optional<nlohmann::json>> HttpAgentService::call(QByteArray method, QStringList segments,
                                                                  QUrlQuery query,
                                                                  std::optional<nlohmann::ordered_json> body) {
    mx::HttpRequest req = request(method, segments, query, body);
    // A copy in the frame keeps the client and the address alive if the service is destroyed while
    // this waits.
    const std::shared_ptr<Shared> shared = shared_;
    const CancelToken token = shared->tasks.token();
    auto watch = std::make_shared<AgentWatch>();
    Clock& clock = *shared->clock;
    req.abort = watch->abort;
    // The head, then the whole body, each within the call time-out.
    req.onHead = [w = watch.get(), &clock](int, const mx::HttpHeaders&) {
        w->arm(clock, callTimeout, AgentWatch::Why::timeout);
    };
    // This limit covers the wait for the head; onHead starts a fresh one for the body. A head
    // after 30 seconds thus leaves the body until second 70.
    watch->arm(clock, callTimeout, AgentWatch::Why::timeout);
    mx::HttpResponse response;
    try {
        auto sending = shared->http->send(std::move(req));
        response = co_await token.run(std::move(sending));
    } catch (const mx::MatrixException& e) {
        watch->timer.reset();
        if (watch->why == AgentWatch::Why::timeout)
            throw ChatException(ChatError::agentUnavailable, QStringLiteral("agent: timeout"));
        throw ChatException(ChatError::network, agentHttpFailure(e));
    }
    watch->timer.reset();
    if (response.status < 200 || response.status >= 300) throw refused(response.status, response.body);
    // A success without a body is a valid reply, for instance to a delete, and must not be taken
    // for bad JSON.
    if (response.body.trimmed().isEmpty()) co_return std::nullopt;
    auto decoded = json::parse(response.body);
    if (!decoded) throw ChatException(ChatError::agentUnavailable, QStringLiteral("agent: bad json"));
    co_return decoded;
}

// The body only supplies the detail, and one that is not a JSON object leaves it empty. Status 409
// with {"error": "busy"} gives agentBusy and "agent: 409 busy".
ChatException HttpAgentService::refused(int status, const QByteArray& body) {
    QString detail;
    if (const auto decoded = json::parse(body); decoded && decoded->is_object())
        detail = json::text(*decoded, "error").value_or(QString());
    ChatError kind = ChatError::agentUnavailable;
    switch (status) {
    case 401: kind = ChatError::signInRejected; break;
    case 403: kind = ChatError::agentNoAccount; break;
    case 409: kind = ChatError::agentBusy; break;
    case 413: kind = ChatError::fileTooLarge; break;
    case 429: kind = ChatError::rateLimited; break;
    default: break;
    }
    return ChatException(kind, QStringLiteral("agent: %1 %2").arg(status).arg(detail));
}

QCoro::Task<AgentAccount> HttpAgentService::account() {
    auto asking = call("GET", {QStringLiteral("me")});
    const auto answer = co_await std::move(asking);
    co_return AgentAccount::parse(answer.value_or(nlohmann::json()));
}

QCoro::Task<std::vector<AgentChat>> HttpAgentService::chats() {
    auto asking = call("GET", {QStringLiteral("conversations")});
    const auto answer = co_await std::move(asking);
    std::vector<AgentChat> out;
    // A reply that is not an array gives an empty list, and an unreadable item is skipped without
    // losing the others. projects() works the same way.
    if (answer && answer->is_array())
        for (const auto& item : *answer)
            if (auto chat = AgentChat::tryParse(item)) out.push_back(std::move(*chat));
    co_return out;
}

QCoro::Task<std::vector<AgentProject>> HttpAgentService::projects() {
    auto asking = call("GET", {QStringLiteral("projects")});
    const auto answer = co_await std::move(asking);
    std::vector<AgentProject> out;
    if (answer && answer->is_array())
        for (const auto& item : *answer)
            if (auto project = AgentProject::tryParse(item)) out.push_back(std::move(*project));
    co_return out;
}

QCoro::Task<AgentChat> HttpAgentService::createChat(std::optional<QString> projectId) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    if (projectId) body["project_id"] = projectId->toStdString();
    auto asking = call("POST", {QStringLiteral("conversations")}, {}, std::move(body));
    const auto answer = co_await std::move(asking);
    auto chat = answer ? AgentChat::tryParse(*answer) : std::nullopt;
    // Unlike in chats(), an unreadable record is an error, because there is no chat to return.
    if (!chat) throw ChatException(ChatError::agentUnavailable, QStringLiteral("agent: chat"));
    co_return *chat;
}

QCoro::Task<void> HttpAgentService::deleteChat(QString chatId) {
    auto asking = call("DELETE", {QStringLiteral("conversations"), chatId});
    co_await std::move(asking);
}

QCoro::Task<void> HttpAgentService::renameChat(QString chatId, QString name) {
    // nlohmann::json reads a list of pairs that begin with a string as an object, here {"name":
    // ...}.
    nlohmann::ordered_json body = {{"name", name.toStdString()}};
    auto asking = call("PUT", {QStringLiteral("conversations"), chatId}, {}, std::move(body));
    co_await std::move(asking);
}

QCoro::Task<void> HttpAgentService::moveChat(QString chatId, QString projectId) {
    nlohmann::ordered_json body = {{"project_id", projectId.toStdString()}};
    auto asking = call("PUT", {QStringLiteral("conversations"), chatId}, {}, std::move(body));
    co_await std::move(asking);
}

QCoro::Task<void> HttpAgentService::pinChat(QString chatId) {
    // As the server flips the state, repeating this after a time-out may undo a change that did
    // arrive.
    auto asking = call("PUT", {QStringLiteral("conversations"), chatId, QStringLiteral("pin")});
    co_await std::move(asking);
}

QCoro::Task<AgentHistory> HttpAgentService::history(QString chatId, std::optional<QString> before) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("50"));
    // Encoded beforehand because QUrlQuery leaves a plus sign alone and many servers read that as
    // a space: "a+b" goes in as "a%2Bb".
    if (before) query.addQueryItem(QStringLiteral("before"), QString::fromLatin1(QUrl::toPercentEncoding(*before)));
    auto asking = call("GET", {QStringLiteral("conversations"), chatId}, query);
    const auto answer = co_await std::move(asking);
    // Chat and messages come in one object. The reads of *answer further down rely on the throw
    // below having ruled out an empty or other reply.
    auto chat = answer && answer->is_object() ? AgentChat::tryParse(*answer) : std::nullopt;
    if (!chat) throw ChatException(ChatError::agentUnavailable, QStringLiteral("agent: history"));
    AgentHistory page;
    page.chat = std::move(*chat);
    if (const auto* list = json::member(*answer, "messages"); list && list->is_array())
        for (const auto& item : *list)
            if (auto message = AgentMessage::tryParse(item)) page.messages.push_back(std::move(*message));
    // Taken from the server and not from the count: skipped messages can leave fewer than 50 on a
    // page that has more behind it.
    page.hasMore = json::isTrue(*answer, "has_more");
    co_return page;
}

// Sign and size of the offset are handled apart: -12600 seconds is 210 minutes, split into 3 and
// 30, which gives "-03:30".
QString HttpAgentService::localTimeText(const QDateTime& localTime) {
    const int offset = localTime.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return localTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
           + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Options that are not set leave their key out instead of sending null or false: "hi" with search
// on gives content, local_time and "force_search": true.
nlohmann::ordered_json HttpAgentService::sendBody(const QString& text, const AgentTurnOptions& options,
                                                  const QDateTime& localTime) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["content"] = text.toStdString();
    body["local_time"] = localTimeText(localTime).toStdString();
    if (options.model) body["force_model"] = options.model->toStdString();
    if (options.search) body["force_search"] = true;
    if (!options.uploads.empty()) {
        auto list = nlohmann::ordered_json::array();
        for (const AgentUpload& upload : options.uploads) list.push_back(upload.toJson());
        body["attachments"] = std::move(list);
        if (options.lang) body["lang"] = options.lang->toStdString();
    }
    return body;
}

AgentEventStream HttpAgentService::events(mx::HttpRequest req, bool mayBeNone) {
    auto prepared = std::make_unique<AgentEventStream::Prepared>();
    prepared->shared = shared_;
    for (auto& [name, value] : req.headers)
        if (name == "Accept") value = "text/event-stream";
    prepared->request = std::move(req);
    prepared->mayBeNone = mayBeNone;
    return AgentEventStream(std::move(prepared));
}

AgentEventStream HttpAgentService::send(const QString& chatId, const QString& text, const AgentTurnOptions& options) {
    return send(chatId, text, options, shared_->clock->now());
}

AgentEventStream HttpAgentService::send(const QString& chatId, const QString& text, const AgentTurnOptions& options,
                                        const QDateTime& localTime) {
    // The body is built now, so local_time is that of this call even if listen() comes later.
    return events(request("POST", {QStringLiteral("conversations"), chatId, QStringLiteral("messages")}, {},
                          sendBody(text, options, localTime)),
                  false);
}

AgentEventStream HttpAgentService::resume(const QString& chatId) {
    return events(request("GET", {QStringLiteral("stream"), chatId}, {}, std::nullopt), true);
}

QCoro::Task<void> HttpAgentService::stop(QString chatId) {
    // Dropping a subscription only ends the reading on this side; it does not send this request.
    auto asking = call("DELETE", {QStringLiteral("stream"), chatId});
    co_await std::move(asking);
}

QCoro::Task<AgentProject> HttpAgentService::createProject(QString name) {
    nlohmann::ordered_json body = {{"name", name.toStdString()}};
    auto asking = call("POST", {QStringLiteral("projects")}, {}, std::move(body));
    const auto answer = co_await std::move(asking);
    auto project = answer ? AgentProject::tryParse(*answer) : std::nullopt;
    if (!project) throw ChatException(ChatError::agentUnavailable, QStringLiteral("agent: project"));
    co_return *project;
}

QCoro::Task<void> HttpAgentService::renameProject(QString projectId, QString name) {
    nlohmann::ordered_json body = {{"name", name.toStdString()}};
    auto asking = call("PUT", {QStringLiteral("projects"), projectId}, {}, std::move(body));
    co_await std::move(asking);
}

QCoro::Task<void> HttpAgentService::deleteProject(QString projectId) {
    auto asking = call("DELETE", {QStringLiteral("projects"), projectId});
    co_await std::move(asking);
}

QCoro::Task<AgentPreferences> HttpAgentService::preferences() {
    auto asking = call("GET", {QStringLiteral("preferences")});
    const auto answer = co_await std::move(asking);
    co_return AgentPreferences::parse(answer.value_or(nlohmann::json()));
}

QCoro::Task<AgentPreferences> HttpAgentService::savePreferences(AgentPreferences preferences) {
    auto asking = call("PUT", {QStringLiteral("preferences")}, {}, preferences.toJson());
    const auto answer = co_await std::move(asking);
    // Built from the server's reply, not from the values that were sent.
    co_return AgentPreferences::parse(answer.value_or(nlohmann::json()));
}

} // namespace tolm
