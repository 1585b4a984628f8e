/*
 * Fetches pages of GIFs over HTTP and turns the JSON answers into Gif values, dropping items that
 * cannot be shown or sent. The public calls go through page() or shared(), which first read the
 * configuration with settings(), then send through ask(), which retries once with fresh settings
 * when access is refused. Kept pages, the last customer and the running requests sit in one State
 * that the coroutines share by pointer, so it outlives the client while one of them is suspended.
 * settings() must run before the page lookup, because it is what empties the pages of a previous
 * customer.
 */
#include "data/gif_client.h"

#include "base/json_read.h"
#include "base/task_scope.h"
#include "content/emoji_refs.h"
#include "content/gif_media_hosts.h"
#include "data/stickers_client.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"

#include <QDebug>

#include <cmath>

namespace tolm {

using Json = nlohmann::json;

namespace {

// Rounds to the nearest whole number, so 479.6 gives 480. The 1e9 bound keeps the result inside an
// int; beyond it, or for a value that is not a number, the side is simply unknown.
std::optional<int> gifSide(const Json& object, const char* key) {
    const Json* v = json::member(object, key);
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 1e9) return std::nullopt;
    return int(std::lround(d));
}

// The address decides whether there is a file at all: without one on the given hosts the result is
// empty. Width, height and size are extras, and a bad one is left unset without losing the file.
std::optional<WebFile> gifFileOf(const Json* value, const QStringList& hosts) {
    if (!value || !value->is_object()) return std::nullopt;
    auto url = json::text(*value, "url");
    if (!url || !isGifMediaUrl(*url, hosts)) return std::nullopt;
    WebFile file;
    file.url = *url;
    file.width = gifSide(*value, "width");
    file.height = gifSide(*value, "height");
    if (const Json* size = json::member(*value, "size"); size && size->is_number()) {
        const double d = size->get<double>();
        // Below 9e15 a double still holds every whole number exactly, and the value fits in 64
        // bits.
        if (std::isfinite(d) && d >= 0 && d < 9e15) file.size = std::int64_t(std::llround(d));
    }
    return file;
}

std::optional<WebFile> formatOf(const Json& files, const char* size, const char* format, const QStringList& hosts) {
    const Json* sized = json::member(files, size);
    if (!sized) return std::nullopt;
    return gifFileOf(json::member(*sized, format), hosts);
}

// The id may come as text or as another JSON value: "42" and 42 both give the text 42.
QString idText(const Json& id) {
    if (id.is_string()) return QString::fromStdString(id.get<std::string>());
    return QString::fromStdString(id.dump());
}

} // namespace

// Leaves out preview and blur, so the message carries just the files of the chosen size.
WebGif Gif::message() const {
    WebGif out;
    out.id = id;
    out.slug = slug;
    out.title = title;
    out.mp4 = video;
    out.webp = webp;
    out.still = still;
    return out;
}

// Splits at the first comma. A head ending in ";base64" is decoded strictly, so one bad character
// gives none instead of damaged bytes; any other head means percent-encoding, as in "data:,a%20b",
// which gives "a b".
std::optional<QByteArray> dataUriBytes(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const QByteArray text = QByteArray::fromStdString(value.get<std::string>());
    if (!text.startsWith("data:")) return std::nullopt;
    const qsizetype comma = text.indexOf(',');
    if (comma < 0) return std::nullopt;
    const QByteArray head = text.mid(5, comma - 5);
    const QByteArray data = text.mid(comma + 1);
    if (head.endsWith(";base64")) {
        auto decoded = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return std::nullopt;
        return *decoded;
    }
    return QByteArray::fromPercentEncoding(data);
}

QUrl gifPictureAddress(const QString& address) {
    if (!isGifMediaUrl(address, gifMediaHosts())) return {};
    return QUrl(address);
}

// Checks run from cheap to costly: id and slug, then the ad mark, then the files. A Gif is built
// only once both a video and a preview are found, so those two fields are set in every result.
std::optional<Gif> gifOf(const Json& item, const QStringList& hosts) {
    if (!item.is_object()) return std::nullopt;
    const Json* id = json::member(item, "id");
    auto slug = json::text(item, "slug");
    if (!id || id->is_null() || !slug || slug->isEmpty()) return std::nullopt;
    if (json::text(item, "type") == QLatin1String("ad")) {
        qDebug().noquote() << "KLIPY sent an ad (" + idText(*id) + "): check the key in the Partner Panel";
        return std::nullopt;
    }
    const Json* files = json::member(item, "file");
    if (!files || !files->is_object()) return std::nullopt;
    const char* chosen = nullptr;
    std::optional<WebFile> video;
    // Takes the largest size whose MP4 fits kLargestVideo. With hd at 3,000,000 bytes and md at
    // 800,000, hd is over 1,048,576 and md is chosen. An MP4 of unknown size counts as 0 and
    // passes, and sm is the last resort, taken at whatever size it has.
    for (const char* size : {"hd", "md", "sm"}) {
        auto mp4 = formatOf(*files, size, "mp4", hosts);
        if (!mp4) continue;
        if (std::string_view(size) == "sm" || mp4->size.value_or(0) <= KlipyClient::kLargestVideo) {
            chosen = size;
            video = mp4;
            break;
        }
    }
    if (!chosen) return std::nullopt;
    // The preview does not depend on the chosen size: tiles use the small WebP, or the extra small
    // one when that is absent.
    auto preview = formatOf(*files, "sm", "webp", hosts);
    if (!preview) preview = formatOf(*files, "xs", "webp", hosts);
    if (!preview) return std::nullopt;
    Gif gif;
    gif.id = idText(*id);
    gif.slug = *slug;
    gif.title = json::text(item, "title").value_or(QString());
    gif.preview = *preview;
    gif.video = *video;
    // Both come from the same size as the video, so the three files belong together; either may be
    // absent.
    gif.webp = formatOf(*files, chosen, "webp", hosts);
    gif.still = formatOf(*files, chosen, "jpg", hosts);
    if (const Json* blur = json::member(item, "blur_preview")) gif.blur = dataUriBytes(*blur);
    return gif;
}

struct KlipyClient::State {
    ConfigReader config;
    std::shared_ptr<mx::HttpClient> http;
    // Keyed by kind, query and page number with a space between, such as "search cats 2".
    std::map<QString, GifResults> pages;
    std::optional<QString> lastCustomer;
    bool closed = false;
    TaskScope tasks;
};

KlipyClient::KlipyClient(ConfigReader config, std::shared_ptr<mx::HttpClient> http)
    : state_(std::make_shared<State>()) {
    state_->config = std::move(config);
    state_->http = std::move(http);
}

// Cancels requests still running in the scope; State itself stays until the last coroutine holding
// it ends.
KlipyClient::~KlipyClient() { state_->tasks.cancel(); }

// Read by ask() alone: new requests fail with a network error, while pages already kept are still
// answered.
void KlipyClient::close() { state_->closed = true; }

QUrl KlipyClient::urlOf(const GifConfig& config, const QStringList& segments) {
    const QUrl base = gifApiOf(config);
    QUrl url;
    url.setScheme(base.scheme());
    url.setHost(base.host());
    url.setPort(base.port());
    QString path;
    // Empty parts are skipped, so a base path with or without a closing slash gives the same
    // result: "/api/v1/" with key k and segments gifs, trending becomes "/api/v1/k/gifs/trending".
    for (const QString& s : base.path().split(QLatin1Char('/'), Qt::SkipEmptyParts)) path += QLatin1Char('/') + s;
    path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(config.appKey));
    // Each segment is encoded by itself, so a slash inside one becomes %2F and cannot split the
    // path. TolerantMode then keeps these escapes instead of encoding the percent signs again.
    for (const QString& s : segments) path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(s));
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

QCoro::Task<bool> KlipyClient::available() {
    // The local copy keeps State alive across the await even if the client is destroyed meanwhile.
    auto state = state_;
    try {
        auto reading = state->config(false);
        const GifConfig config = co_await std::move(reading);
        co_return config.enabled && !config.appKey.isEmpty();
    } catch (const ChatException& e) {
        // Only stickerPackUnavailable answers no; after another ChatException the service still
        // counts as available.
        co_return e.error() != ChatError::stickerPackUnavailable;
    }
}

// The gate before each page and share: throws notAllowed when GIFs are switched off or the key is
// empty. A changed customer id empties the kept pages; on the first call lastCustomer is unset, so
// this clears an empty map.
QCoro::Task<GifConfig> KlipyClient::settings(std::shared_ptr<State> state, bool refresh) {
    auto reading = state->config(refresh);
    GifConfig config = co_await std::move(reading);
    if (!config.enabled || config.appKey.isEmpty()) throw ChatException(ChatError::notAllowed);
    if (state->lastCustomer != config.customerId) {
        state->pages.clear();
        state->lastCustomer = config.customerId;
    }
    co_return config;
}

// Takes a builder instead of a finished request, because the second round must be made from the
// refreshed configuration, whose key, host or customer may differ.
QCoro::Task<Json> KlipyClient::ask(std::shared_ptr<State> state, GifConfig config,
                                   std::function<Request(const GifConfig&)> build) {
    if (state->closed || !state->http) throw ChatException(ChatError::network, QStringLiteral("KLIPY: closed"));
    mx::HttpResponse response;
    for (int round = 0; round < 2; ++round) {
        const Request r = build(config);
        mx::HttpRequest request;
        request.method = r.method;
        request.url = urlOf(config, r.segments);
        if (!r.query.empty()) {
            QByteArray text;
            for (const auto& [key, value] : r.query) {
                if (!text.isEmpty()) text += '&';
                // Names and values are encoded before joining, so the text a&b travels as a%26b
                // and does not start a new parameter.
                text += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
            }
            request.url.setQuery(QString::fromLatin1(text), QUrl::StrictMode);
        }
        request.headers = {{"Accept", "application/json"}};
        if (r.body) {
            request.headers.push_back({"content-type", "application/json"});
            request.body = QByteArray::fromStdString(r.body->dump());
        }
        request.deadline = kTimeout;
        // 4 shifted by 20 bits is 4,194,304 bytes, or 4 MiB.
        request.maxBodySize = qint64(4) << 20;
        try {
            const std::shared_ptr<mx::HttpClient> http = state->http;
            auto sending = http->send(std::move(request));
            response = co_await state->tasks.run(std::move(sending));
        } catch (const mx::MatrixException& e) {
            throw ChatException(ChatError::network, e.message().left(200));
        }
        // Only the first refusal re-reads the configuration. A second one leaves the loop and
        // becomes notAllowed below, so a bad key cannot cause endless requests.
        if ((response.status == 401 || response.status == 403) && round == 0) {
            auto again = settings(state, true);
            config = co_await std::move(again);
            continue;
        }
        break;
    }
    if (response.status == 401 || response.status == 403) throw ChatException(ChatError::notAllowed);
    if (response.status == 429) throw ChatException(ChatError::rateLimited);
    if (response.status >= 400)
        throw ChatException(ChatError::network, QStringLiteral("KLIPY %1").arg(response.status));
    auto body = json::parse(response.body);
    // An empty or unreadable answer is no failure here: shared() ignores the body, while page()
    // misses "data" in it and throws.
    if (!body || !body->is_object()) co_return Json::object();
    co_return *body;
}

QCoro::Task<GifResults> KlipyClient::page(std::shared_ptr<State> state, QString kind, QString query, int pageNo) {
    auto reading = settings(state);
    const GifConfig config = co_await std::move(reading);
    const QString key = kind + QLatin1Char(' ') + query + QLatin1Char(' ') + QString::number(pageNo);
    if (auto it = state->pages.find(key); it != state->pages.end()) {
        GifResults kept = it->second;
        co_return kept;
    }
    auto build = [kind, query, pageNo](const GifConfig& c) {
        Request r;
        r.method = "GET";
        // The recent list names the customer in the path and is asked for as page 1; the other
        // kinds send customer and locale as query parameters.
        if (kind == QLatin1String("recent")) {
            r.segments = {QStringLiteral("gifs"), QStringLiteral("recent"), c.customerId};
            r.query = {{QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("per_page"), QStringLiteral("24")}};
            return r;
        }
        r.segments = {QStringLiteral("gifs"), kind};
        if (kind == QLatin1String("search")) r.query.emplace_back(QStringLiteral("q"), query);
        r.query.emplace_back(QStringLiteral("page"), QString::number(pageNo));
        r.query.emplace_back(QStringLiteral("per_page"), QStringLiteral("24"));
        r.query.emplace_back(QStringLiteral("customer_id"), c.customerId);
        r.query.emplace_back(QStringLiteral("locale"), c.locale);
        return r;
    };
    auto asking = ask(state, config, build);
    const Json body = co_await std::move(asking);
    const Json* data = json::member(body, "data");
    if (!data || !data->is_object()) throw ChatException(ChatError::unknown, QStringLiteral("KLIPY: no data"));
    GifResults results;
    QStringList hosts;
    for (const QString& h : config.mediaHosts) hosts << h;
    if (const Json* items = json::member(*data, "data"); items && items->is_array())
        for (const auto& item : *items)
            if (auto gif = gifOf(item, hosts)) results.gifs.push_back(std::move(*gif));
    // The number asked for stands unless the answer gives a usable one of its own.
    results.page = pageNo;
    if (const Json* current = json::member(*data, "current_page"); current && current->is_number()) {
        const double d = current->get<double>();
        if (std::isfinite(d) && std::fabs(d) < 1e9) results.page = int(std::lround(d));
    }
    results.hasNext = json::isTrue(*data, "has_next");
    // Reached only after a complete answer, so a failed request is tried again at the next call.
    state->pages[key] = results;
    co_return results;
}

QCoro::Task<GifResults> KlipyClient::trending(int pageNo) {
    auto asking = page(state_, QStringLiteral("trending"), QString(), pageNo);
    co_return co_await std::move(asking);
}

QCoro::Task<GifResults> KlipyClient::search(QString query, int pageNo) {
    auto asking = page(state_, QStringLiteral("search"), std::move(query), pageNo);
    co_return co_await std::move(asking);
}

QCoro::Task<GifResults> KlipyClient::recent() {
    auto asking = page(state_, QStringLiteral("recent"), QString(), 1);
    co_return co_await std::move(asking);
}

QCoro::Task<void> KlipyClient::shared(Gif gif, QString query) {
    auto state = state_;
    auto reading = settings(state);
    const GifConfig config = co_await std::move(reading);
    auto build = [slug = gif.slug, query](const GifConfig& c) {
        Request r;
        r.method = "POST";
        r.segments = {QStringLiteral("gifs"), QStringLiteral("share"), slug};
        Json body = {{"customer_id", c.customerId.toStdString()}};
        if (!query.isEmpty()) body["q"] = query.toStdString();
        r.body = std::move(body);
        return r;
    };
    auto asking = ask(state, config, build);
    co_await std::move(asking);
    // Runs after the report succeeded; a failed one throws earlier and leaves the pages. The
    // recent key starts with "recent ", while a search for that word is kept under "search recent
    // 1" and stays.
    std::erase_if(state->pages, [](const auto& entry) { return entry.first.startsWith(QLatin1String("recent ")); });
}

} // namespace tolm
