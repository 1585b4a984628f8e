/*
 * Asks the sticker and GIF service over HTTP and turns its JSON into stickers, packs, catalogs and
 * GIF settings. Reads go through cached(), which answers from memory, joins a request already
 * running for the same path, or starts fetch(); add() posts straight through send(). They share
 * one State, whose cache belongs to the login token last used, so token() has to run before the
 * cache is read. A sticker or pack that does not parse inside a list is skipped, while an unusable
 * whole answer throws ChatException.
 */
#include "data/stickers_client.h"

#include "base/completion.h"
#include "base/json_read.h"
#include "base/task_scope.h"
#include "content/emoji_refs.h"
#include "content/gif_media_hosts.h"
#include "data/host_settings.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"

#include <cmath>

namespace tolm {

using Json = nlohmann::json;

namespace {

// Fractions are rounded: 512.6 gives 513. Beyond 9.0e15 in either direction the value is dropped,
// which keeps llround far from overflow and within the range where a double holds whole numbers
// exactly.
std::optional<std::int64_t> roundedOf(const Json& object, const char* key) {
    const Json* v = json::member(object, key);
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 9.0e15) return std::nullopt;
    return std::int64_t(std::llround(d));
}

// A side outside the 32-bit range, such as 3000000000, gives none instead of being changed by the
// cast.
std::optional<int> sideOf(const Json& object, const char* key) {
    auto v = roundedOf(object, key);
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
    return int(*v);
}

bool isMxcText(const std::optional<QString>& text) { return text && text->startsWith(QLatin1String("mxc://")); }

std::optional<MediaFile> stickerFileOf(const Json* value, std::optional<QString> mimeType = std::nullopt) {
    if (!value || !value->is_object()) return std::nullopt;
    auto mxc = json::text(*value, "mxc");
    if (!isMxcText(mxc)) return std::nullopt;
    MediaFile file;
    file.mxc = *mxc;
    file.mimeType = json::text(*value, "mimetype");
    if (!file.mimeType) file.mimeType = std::move(mimeType);
    file.width = sideOf(*value, "w");
    file.height = sideOf(*value, "h");
    file.size = roundedOf(*value, "size");
    return file;
}

} // namespace

std::optional<Sticker> stickerOf(const Json& value, const QString& pack, const std::optional<QString>& emoji) {
    if (!value.is_object()) return std::nullopt;
    auto id = json::text(value, "id");
    auto mxc = json::text(value, "mxc");
    if (!id || !isMxcText(mxc)) return std::nullopt;
    Sticker s;
    s.id = *id;
    s.mxc = *mxc;
    s.pack = pack;
    s.mimeType = json::text(value, "mimetype");
    const auto kind = json::text(value, "kind");
    // A kind of "animated" or "video" wins over the MIME type; any other kind, or none, lets the
    // MIME type decide. If that matches neither, the kind Sticker starts with stays.
    if (kind == QLatin1String("animated")) s.kind = StickerKind::animated;
    else if (kind == QLatin1String("video")) s.kind = StickerKind::video;
    else if (s.mimeType == QLatin1String("application/x-tgsticker")) s.kind = StickerKind::animated;
    else if (s.mimeType == QLatin1String("video/webm")) s.kind = StickerKind::video;
    s.emoji = json::text(value, "emoji").value_or(emoji.value_or(QString()));
    s.width = sideOf(value, "w");
    s.height = sideOf(value, "h");
    s.size = roundedOf(value, "size");
    s.thumbnail = stickerFileOf(json::member(value, "thumbnail"));
    s.animatedWebp = stickerFileOf(json::member(value, "animated_webp"), QStringLiteral("image/webp"));
    s.telegramEmojiId = telegramEmojiIdOf(json::text(value, "emoji_id"));
    s.repaint = json::isTrue(value, "repaint");
    return s;
}

// A non-empty name is required and also stands in for a missing title. Stickers that do not parse
// are left out without failing the pack.
std::optional<StickerPack> stickerPackOf(const Json& value, bool withStickers) {
    auto name = json::text(value, "name");
    if (!name || name->isEmpty()) return std::nullopt;
    StickerPack pack;
    pack.name = *name;
    if (withStickers)
        if (const Json* list = json::member(value, "stickers"); list && list->is_array())
            for (const auto& item : *list)
                if (auto s = stickerOf(item, pack.name)) pack.stickers.push_back(std::move(*s));
    pack.title = json::text(value, "title").value_or(pack.name);
    pack.thumbnail = stickerFileOf(json::member(value, "thumbnail"));
    // Read after the stickers, since their number replaces a missing count; with withStickers
    // false that is 0.
    pack.count = roundedOf(value, "count").value_or(std::int64_t(pack.stickers.size()));
    return pack;
}

StickerPackState stickerPackStateOf(const Json& body) {
    if (!body.is_object()) throw ChatException(ChatError::unknown, QStringLiteral("stickers: not an object"));
    auto name = json::text(body, "name");
    if (name) {
        // Importing is tested first: such a body has a name too, so stickerPackOf could accept it
        // and report a finished pack.
        if (json::text(body, "status") == QLatin1String("importing"))
            return StickerPackImporting{*name, roundedOf(body, "done").value_or(0), roundedOf(body, "total").value_or(0)};
        if (auto pack = stickerPackOf(body, true)) return StickerPackReady{std::move(*pack)};
    }
    throw ChatException(ChatError::unknown, QStringLiteral("stickers: not a pack"));
}

QUrl defaultGifApi() {
    QUrl own = activeHosts().gifHost;
    if (own.isEmpty()) return QUrl(QStringLiteral("https://api.klipy.com/api/v1"));
    // A configured path is kept: "/gif/" loses its trailing slash and becomes "/gif/api/v1", and
    // an empty path becomes "/api/v1".
    QString path = own.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    own.setPath(path + QStringLiteral("/api/v1"));
    return own;
}

// A configured address is taken only as a valid https URL with a host; anything else falls back to
// defaultGifApi().
QUrl gifApiOf(const GifConfig& config) {
    if (config.api) {
        const QUrl url(*config.api, QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()) return url;
    }
    return defaultGifApi();
}

GifConfig gifConfigOf(const Json& body) {
    GifConfig config;
    auto key = json::text(body, "app_key");
    auto customer = json::text(body, "customer_id");
    // Both keys are needed as well as the flag: "enabled" true with an app_key but no customer_id
    // is off.
    config.enabled = json::isTrue(body, "enabled") && key && customer;
    config.appKey = key.value_or(QString());
    config.customerId = customer.value_or(QString());
    if (auto api = json::text(body, "api")) {
        const QUrl url(*api, QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()) config.api = *api;
    }
    // An array, even an empty one, replaces the hosts of gifMediaHosts(); only a missing or
    // non-array value brings those in.
    if (const Json* hosts = json::member(body, "media_hosts"); hosts && hosts->is_array()) {
        // The server names hosts, whose media count over https only; an
        // origin with its own scheme comes from the app's own settings alone.
        for (const auto& h : *hosts)
            if (h.is_string()) {
                QString host = QString::fromStdString(h.get<std::string>()).toLower();
                if (!host.contains(QLatin1String("://"))) config.mediaHosts.push_back(std::move(host));
            }
    } else {
        for (const QString& h : gifMediaHosts()) config.mediaHosts.push_back(h);
    }
    config.locale = json::text(body, "locale").value_or(QStringLiteral("ru"));
    return config;
}

// A status with no case here, such as 400, stays unknown. The detail is the answer's error text,
// or its dumped JSON when it is not text, cut to 200 characters: 429 with "slow down" gives
// "stickers: HTTP 429 slow down".
ChatException stickerRefusal(int status, const std::optional<Json>& body) {
    ChatError kind = ChatError::unknown;
    if (status == 401 || status == 403) kind = ChatError::notAllowed;
    else if (status == 404 || status == 422) kind = ChatError::stickerPackUnavailable;
    else if (status == 429) kind = ChatError::rateLimited;
    else if (status >= 500) kind = ChatError::network;
    QString detail = QStringLiteral("null");
    if (body && body->is_object()) {
        if (auto text = json::text(*body, "error")) detail = text->left(200);
        else if (const Json* e = json::member(*body, "error")) detail = QString::fromStdString(e->dump()).left(200);
    }
    return ChatException(kind, QStringLiteral("stickers: HTTP %1 %2").arg(status).arg(detail));
}

// Shared with each running request, so its data is still there if the client goes first. The maps
// are keyed by the joined path, such as "stickers/catalog", and hold answers for lastToken alone.
struct StickersClient::State {
    std::shared_ptr<mx::HttpClient> http;
    QUrl base;
    // Not owned, so it must live as long as the time may be asked for; null means the system
    // clock.
    Clock* clock = nullptr;
    std::optional<QString> lastToken;
    std::map<QString, Json> bodies;
    std::map<QString, QByteArray> etags;
    std::map<QString, QDateTime> fetchedAt;
    std::map<QString, Completion<Json>> inFlight;
    TaskScope tasks;

    QDateTime now() const { return clock ? clock->now() : QDateTime::currentDateTime(); }
    // Requests under way go on: fetch() keeps its own Completion and compares its token with
    // lastToken before it stores anything.
    void clear() {
        lastToken.reset();
        bodies.clear();
        etags.clear();
        fetchedAt.clear();
        inFlight.clear();
    }
};

StickersClient::StickersClient(AccessTokenSource token, std::shared_ptr<mx::HttpClient> http, QUrl api, Clock* clock)
    : ServiceClient(std::move(token)), state_(std::make_shared<State>()) {
    state_->http = std::move(http);
    state_->base = std::move(api);
    state_->clock = clock;
}

// A running fetch holds State, and State holds the scope it runs in, so letting go of state_ alone
// would not end it.
StickersClient::~StickersClient() { state_->tasks.cancel(); }

void StickersClient::clear() { state_->clear(); }

QString StickersClient::token() {
    // An ended client says so before it looks at the login.
    if (isClosed()) throw ChatException(ChatError::network, QStringLiteral("stickers: closed"));
    const auto t = token_ ? token_() : std::nullopt;
    if (!t || t->isEmpty()) throw ChatException(ChatError::signInRejected);
    // A changed token means the cached answers belong to another login. clear() resets lastToken
    // too, so the new token is noted after it.
    if (state_->lastToken != *t) {
        state_->clear();
        state_->lastToken = *t;
    }
    return *t;
}

QCoro::Task<StickersClient::Reply> StickersClient::send(std::shared_ptr<State> state, QByteArray method,
                                                        QStringList path, QString token,
                                                        std::optional<Json> body, QByteArray etag) {
    if (!state->http || state->base.isEmpty())
        throw ChatException(ChatError::network, QStringLiteral("stickers: no address"));
    mx::HttpRequest request;
    request.method = method;
    QString base = state->base.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    // Each segment is encoded by itself, so a pack name cannot add a path level: "a/b" becomes
    // "a%2Fb" and "a b" becomes "a%20b".
    for (const QString& segment : path) base += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    request.url = QUrl(base, QUrl::StrictMode);
    request.headers = {{"Authorization", "Bearer " + token.toUtf8()}, {"Accept", "application/json"}};
    if (!etag.isEmpty()) request.headers.push_back({"If-None-Match", etag});
    if (body) {
        request.headers.push_back({"Content-Type", "application/json; charset=utf-8"});
        request.body = QByteArray::fromStdString(body->dump());
    }
    request.deadline = kTimeout;
    mx::HttpResponse response;
    try {
        const std::shared_ptr<mx::HttpClient> http = state->http;
        auto sending = http->send(std::move(request));
        response = co_await state->tasks.run(std::move(sending));
    } catch (const mx::MatrixException& e) {
        // The token is never part of the message.
        if (e.message().contains(QLatin1String("timed out"), Qt::CaseInsensitive))
            throw ChatException(ChatError::network, QStringLiteral("stickers: timeout"));
        throw ChatException(ChatError::network, QStringLiteral("stickers: ") + e.message().left(200));
    }
    Reply reply;
    reply.status = response.status;
    // A 304 carries no body, so it leaves before the parsing; fetch() then answers from the stored
    // one.
    if (response.status == 304) co_return reply;
    reply.body = json::parse(response.body);
    // Callers rely on this: with status 200 or 202 reply.body is set and may be dereferenced.
    // Other statuses pass without JSON, since there it only adds detail to the error.
    if (!reply.body && (response.status == 200 || response.status == 202))
        throw ChatException(ChatError::unknown, QStringLiteral("stickers: not JSON"));
    reply.etag = response.header("etag");
    co_return reply;
}

// The answer is a stored body that is young enough, the result of a request already running for
// this path, or a new fetch. Without an age a stored body stays good until it is erased or the
// cache is cleared.
QCoro::Task<Json> StickersClient::cached(QStringList path, std::optional<std::chrono::seconds> age) {
    // Comes first because it may empty the cache that is read below.
    const QString token = this->token();
    const QString key = path.join(QLatin1Char('/'));
    auto state = state_;
    if (auto it = state->bodies.find(key); it != state->bodies.end()) {
        const bool fresh = !age || state->fetchedAt[key].msecsTo(state->now()) <
                                       std::chrono::duration_cast<std::chrono::milliseconds>(*age).count();
        if (fresh) {
            Json body = it->second;
            co_return body;
        }
    }
    if (auto it = state->inFlight.find(key); it != state->inFlight.end()) {
        auto waiting = it->second.wait();
        Json body = co_await std::move(waiting);
        co_return body;
    }
    Completion<Json> done;
    // The entry must be in the map before fetch() is spawned, which looks it up with at() and
    // would throw without it.
    state->inFlight.emplace(key, done);
    auto waiting = done.wait();
    state->tasks.spawn(fetch(state, key, path, token));
    Json body = co_await std::move(waiting);
    co_return body;
}

QCoro::Task<void> StickersClient::fetch(std::shared_ptr<State> state, QString key, QStringList path, QString token) {
    Completion<Json> done = state->inFlight.at(key);
    // The etag goes out only while its body is stored, because a 304 would otherwise leave nothing
    // to answer with. After gifConfig(true) has erased the body, the request therefore asks for a
    // full answer.
    const bool stored = state->bodies.count(key) > 0;
    const QByteArray etag = stored ? state->etags[key] : QByteArray();
    try {
        auto sending = send(state, "GET", path, token, std::nullopt, etag);
        const Reply reply = co_await std::move(sending);
        // With another login, or a cleared cache, State is left alone: an inFlight entry under
        // this key may belong to a newer request.
        if (state->lastToken != token) {
            // Another account's answer is handed over as it came and kept nowhere.
            done.complete(reply.body.value_or(Json()));
            co_return;
        }
        // Removed before completing, so a later call uses the stored body or starts a new request
        // instead of joining one that is over.
        state->inFlight.erase(key);
        if (reply.status == 304 && state->bodies.count(key)) {
            state->fetchedAt[key] = state->now();
            done.complete(state->bodies[key]);
        } else if (reply.status == 200) {
            state->bodies[key] = *reply.body;
            state->fetchedAt[key] = state->now();
            if (!reply.etag.isEmpty()) state->etags[key] = reply.etag;
            done.complete(*reply.body);
        } else if (reply.status == 202) {
            // Passed on but not stored, so the next call asks the server again.
            done.complete(*reply.body);
        } else {
            done.fail(std::make_exception_ptr(stickerRefusal(reply.status, reply.body)));
        }
    } catch (const TaskCancelled&) {
        // The waiters are failed too, or they would wait for a result that never comes.
        done.fail(std::current_exception());
        throw;
    } catch (const ChatException&) {
        if (state->lastToken == token) state->inFlight.erase(key);
        done.fail(std::current_exception());
    }
}

QCoro::Task<StickerPackState> StickersClient::add(QString text) {
    const QString token = this->token();
    // A slash or colon makes the text count as a link; "cats" is sent as a name.
    Json body = text.contains(QLatin1Char('/')) || text.contains(QLatin1Char(':')) ? Json{{"link", text.toStdString()}}
                                                                                    : Json{{"name", text.toStdString()}};
    auto state = state_;
    auto sending = send(state, "POST", {QStringLiteral("stickers"), QStringLiteral("packs")}, token, std::move(body), {});
    const Reply reply = co_await std::move(sending);
    if (reply.status != 200 && reply.status != 202) throw stickerRefusal(reply.status, reply.body);
    co_return stickerPackStateOf(*reply.body);
}

QCoro::Task<StickerPackState> StickersClient::pack(QString name) {
    // Lower case lets "Cats" and "cats" share one cache entry. Packs expire after kPackAge, while
    // the catalog, emoji and GIF settings are cached without an age.
    auto asking = cached({QStringLiteral("stickers"), QStringLiteral("packs"), name.toLower()}, kPackAge);
    const Json body = co_await std::move(asking);
    co_return stickerPackStateOf(body);
}

QCoro::Task<StickerCatalog> StickersClient::catalog() {
    auto asking = cached({QStringLiteral("stickers"), QStringLiteral("catalog")}, std::nullopt);
    const Json body = co_await std::move(asking);
    if (!body.is_object()) throw ChatException(ChatError::unknown, QStringLiteral("stickers: not an object"));
    StickerCatalog catalog;
    // A body without a "packs" array gives an empty catalog, and entries are read without their
    // stickers.
    if (const Json* packs = json::member(body, "packs"); packs && packs->is_array())
        for (const auto& item : *packs)
            if (auto p = stickerPackOf(item, false)) catalog.packs.push_back(std::move(*p));
    co_return catalog;
}

QCoro::Task<std::map<QString, Sticker>> StickersClient::emoji() {
    auto asking = cached({QStringLiteral("stickers"), QStringLiteral("emoji")}, std::nullopt);
    const Json body = co_await std::move(asking);
    if (!body.is_object()) throw ChatException(ChatError::unknown, QStringLiteral("stickers: not an object"));
    const QString pack = json::text(body, "pack").value_or(QString());
    std::map<QString, Sticker> out;
    if (const Json* map = json::member(body, "emoji"); map && map->is_object())
        for (auto it = map->begin(); it != map->end(); ++it) {
            const QString emoji = QString::fromStdString(it.key());
            // The result is keyed by the server's map key even when the item names a different
            // emoji of its own.
            if (auto s = stickerOf(it.value(), pack, emoji)) out.emplace(emoji, std::move(*s));
        }
    co_return out;
}

QCoro::Task<GifConfig> StickersClient::gifConfig(bool refresh) {
    if (refresh) {
        // Must equal the path below joined with '/', or the erase would miss the stored body. A
        // request already running is still joined, not repeated.
        const QString key = QStringLiteral("gifs/config");
        state_->bodies.erase(key);
    }
    auto asking = cached({QStringLiteral("gifs"), QStringLiteral("config")}, std::nullopt);
    const Json body = co_await std::move(asking);
    if (!body.is_object()) throw ChatException(ChatError::unknown, QStringLiteral("stickers: not an object"));
    co_return gifConfigOf(body);
}

} // namespace tolm
