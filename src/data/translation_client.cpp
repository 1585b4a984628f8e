/*
 * Translates a text by up to two routes and remembers the answers. translate checks the token, the
 * cache and the size in that order, then tries fromPublic; when that gives none, it asks the
 * service, whose refusals become exceptions through refused. Answers of both routes pass through
 * the same keep step, which stores them only while the token they were asked under still holds.
 */
#include "data/translation_client.h"

#include "base/json_read.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"

namespace tolm {

namespace {

const QString kTranslatePrefix = QStringLiteral("translate: ");

// A phone browser's agent: the public endpoint answers plain clients less kindly.
constexpr const char* kTranslateUserAgent =
    "Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Mobile Safari/537.36";

// An empty string counts as a missing one, so callers need a single test.
std::optional<QString> translateNonEmptyText(const nlohmann::json& object, const char* key) {
    auto text = json::text(object, key);
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

} // namespace

struct TranslationClient::State {
    std::optional<QString> lastToken;
    std::map<std::pair<QString, QString>, Translation> cache;

    // Empties the cache when the token is not the last one seen.
    void sawToken(const QString& token) {
        // The cache key holds only text and language, so this emptying is what keeps answers of
        // different tokens apart. The first token also differs from none and clears a cache that
        // is still empty.
        if (lastToken == token) return;
        lastToken = token;
        cache.clear();
    }
};

// Members are set up in the order of their declaration: service_ copies http before http_ takes it
// by move. Swapping the two declarations would hand service_ a null client.
TranslationClient::TranslationClient(AccessTokenSource token, std::shared_ptr<mx::HttpClient> http, QUrl api,
                                     QUrl publicEndpoint)
    : ServiceClient(token),
      service_(QStringLiteral("translate"), http, std::move(api), token, serviceLimit),
      http_(std::move(http)),
      publicEndpoint_(std::move(publicEndpoint)),
      state_(std::make_shared<State>()) {
    service_.tellNoAnswer(true);
    service_.setContentType("application/json; charset=utf-8");
}

TranslationClient::~TranslationClient() = default;

ChatException TranslationClient::refused(const ServiceReply& reply) {
    std::optional<QString> error;
    if (reply.body && reply.body->is_object()) error = json::text(*reply.body, "error");
    // A 429 without an error text reads "translate: HTTP 429 null"; a longer error text is cut to
    // 200 UTF-16 units.
    const QString message = kTranslatePrefix + QStringLiteral("HTTP ") + QString::number(reply.status) +
                            QLatin1Char(' ') + (error ? error->left(200) : QStringLiteral("null"));
    if (reply.status == 401 || reply.status == 403) return ChatException(ChatError::notAllowed, message);
    if (reply.status == 429) return ChatException(ChatError::rateLimited, message, reply.retryAfter());
    return ChatException(ChatError::translationFailed, message);
}

std::optional<Translation> TranslationClient::readPublic(const nlohmann::json& body, const QString& to) {
    if (!body.is_object()) return std::nullopt;
    const nlohmann::json* sentences = json::member(body, "sentences");
    if (!sentences || !sentences->is_array()) return std::nullopt;
    // The answer comes in pieces, joined in order with nothing between them: "Hello. " and "Bye."
    // give "Hello. Bye.". Pieces without a "trans" text are passed over, and if nothing is left
    // there is no translation.
    QString joined;
    for (const auto& sentence : *sentences)
        if (sentence.is_object())
            if (auto part = json::text(sentence, "trans")) joined += *part;
    if (joined.isEmpty()) return std::nullopt;
    return Translation{joined, to, translateNonEmptyText(body, "src").value_or(QString())};
}

QCoro::Task<std::optional<Translation>> TranslationClient::fromPublic(QString text, QString to) {
    // Message text goes to the public endpoint only over TLS (loopback for the demo).
    if (!http_ || !carriesTokenSafely(publicEndpoint_)) co_return std::nullopt;
    QString query;
    const std::pair<const char*, QString> keys[] = {
        {"client", QStringLiteral("gtx")}, {"sl", QStringLiteral("auto")}, {"tl", to}, {"dt", QStringLiteral("t")},
        {"dj", QStringLiteral("1")}, {"source", QStringLiteral("input")}, {"q", text}};
    for (const auto& [key, value] : keys) {
        if (!query.isEmpty()) query += QLatin1Char('&');
        // Each value is percent-encoded on its own, so signs in the message cannot split the
        // query: the text "a&b" is sent as q=a%26b.
        query += QLatin1String(key) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    mx::HttpRequest request;
    request.method = "GET";
    request.url = publicEndpoint_;
    request.url.setQuery(query, QUrl::StrictMode);
    // No credentials of any kind: this is an outside service.
    request.headers = {{"User-Agent", kTranslateUserAgent}, {"Accept", "application/json"}};
    // Bounds the time a silent endpoint can hold up the service's route behind it to 10 s.
    request.deadline = publicLimit;
    mx::HttpResponse response;
    try {
        const std::shared_ptr<mx::HttpClient> http = http_;
        auto send = http->send(std::move(request));
        response = co_await tasks_.run(std::move(send));
    } catch (const mx::MatrixException&) {
        // A failed request is no error for the caller: none sends translate on to the service, as
        // do a status other than 200 and an unreadable body below.
        co_return std::nullopt;
    }
    if (response.status != 200) co_return std::nullopt;
    const auto body = json::parse(response.body);
    if (!body) co_return std::nullopt;
    co_return readPublic(*body, to);
}

QCoro::Task<Translation> TranslationClient::translate(QString text, QString to) {
    const auto token = token_ ? token_() : std::nullopt;
    if (!token || token->isEmpty()) throw ChatException(ChatError::signInRejected);
    state_->sawToken(*token);
    const std::pair<QString, QString> key{text, to};
    // The lookup may come before the size check because only texts that passed that check are ever
    // stored.
    if (const auto it = state_->cache.find(key); it != state_->cache.end()) co_return it->second;
    // Trimming serves only the blank test; the text is measured and sent untrimmed. 4000 units
    // pass and 4001 do not, and a character outside the basic plane, such as most emoji, counts as
    // two.
    if (text.trimmed().isEmpty() || text.size() > maxLength)
        throw ChatException(ChatError::translationFailed, kTranslatePrefix + QStringLiteral("size"));
    // The state outlives this client's frame only through this pointer.
    const std::shared_ptr<State> state = state_;
    // An answer asked under an older token is handed back but never kept.
    const auto keep = [this, state, under = *token, key](const Translation& t) {
        // The token is read again because it may have changed during the wait; lastToken alone
        // would miss a change that no later call has reported.
        const auto now = token_ ? token_() : std::nullopt;
        if (state->lastToken == under && now == under) state->cache[key] = t;
    };
    auto asked = fromPublic(text, to);
    if (const std::optional<Translation> direct = co_await std::move(asked)) {
        keep(*direct);
        co_return *direct;
    }
    nlohmann::json body = {{"text", json::str(text)}, {"to", json::str(to)}};
    auto call = service_.call("POST", QStringLiteral("translate"), {}, std::move(body));
    const ServiceReply reply = co_await std::move(call);
    // Only 200 counts as an answer here; there are no partial translations.
    if (reply.status != 200) throw refused(reply);
    const auto translated = reply.body ? translateNonEmptyText(*reply.body, "text") : std::nullopt;
    if (!translated || !reply.body->is_object())
        throw ChatException(ChatError::translationFailed, kTranslatePrefix + QStringLiteral("body"));
    // The source language is optional: without "from" it stays empty and the translation still
    // counts.
    Translation out{*translated, to, translateNonEmptyText(*reply.body, "from").value_or(QString())};
    keep(out);
    co_return out;
}

} // namespace tolm
