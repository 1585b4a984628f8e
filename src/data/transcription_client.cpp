/*
 * Asks the service for the text of a media message and remembers finished answers by media
 * address. transcribe checks the token, then the remembered texts, and only then sends a request;
 * refused turns an unusable reply into the exception to throw.
 */
#include "data/transcription_client.h"

#include "base/json_read.h"

namespace tolm {

namespace {
const QString kTranscribePrefix = QStringLiteral("transcribe: ");
}

struct TranscriptionClient::State {
    std::optional<QString> lastToken;
    std::map<QString, Transcription> finals;
};

TranscriptionClient::TranscriptionClient(AccessTokenSource token, std::shared_ptr<mx::HttpClient> http, QUrl api)
    : ServiceClient(token),
      service_(QStringLiteral("transcribe"), std::move(http), std::move(api), token, limit),
      state_(std::make_shared<State>()) {
    service_.tellNoAnswer(true);
    service_.setContentType("application/json; charset=utf-8");
}

TranscriptionClient::~TranscriptionClient() = default;

ChatException TranscriptionClient::refused(const ServiceReply& reply) {
    std::optional<QString> error;
    // A 503 whose body has the error "busy" reads "transcribe: HTTP 503 busy"; without an error
    // text the last word is null.
    if (reply.body && reply.body->is_object()) error = json::text(*reply.body, "error");
    const QString message = kTranscribePrefix + QStringLiteral("HTTP ") + QString::number(reply.status) +
                            QLatin1Char(' ') + (error ? error->left(200) : QStringLiteral("null"));
    switch (reply.status) {
    case 401:
    case 403: return ChatException(ChatError::notAllowed, message);
    case 413: return ChatException(ChatError::transcriptionTooLong, message);
    case 429: return ChatException(ChatError::rateLimited, message, reply.retryAfter());
    case 503:
        if (error == QStringLiteral("busy")) return ChatException(ChatError::rateLimited, message, reply.retryAfter());
        break;
    default: break;
    }
    return ChatException(ChatError::transcriptionFailed, message);
}

QCoro::Task<Transcription> TranscriptionClient::transcribe(QString mediaUri) {
    const auto token = token_ ? token_() : std::nullopt;
    if (!token || token->isEmpty()) throw ChatException(ChatError::signInRejected);
    // The remembered texts are keyed by address alone, so they must be emptied before the lookup
    // when the token changes.
    if (state_->lastToken != *token) {
        state_->lastToken = *token;
        state_->finals.clear();
    }
    if (const auto it = state_->finals.find(mediaUri); it != state_->finals.end()) co_return it->second;
    const std::shared_ptr<State> state = state_;
    nlohmann::json body = {{"media", json::str(mediaUri)}};
    auto call = service_.call("POST", QStringLiteral("transcribe"), {}, std::move(body));
    const ServiceReply reply = co_await std::move(call);
    const auto text = reply.body && reply.body->is_object() ? json::text(*reply.body, "text") : std::nullopt;
    // A 200 without a text also ends here: refused has no case for 200 and makes it
    // transcriptionFailed.
    if ((reply.status != 200 && reply.status != 202) || !text) throw refused(reply);
    const Transcription out{*text, reply.status == 200};
    // Partial texts are asked again; an answer under an older token is not kept.
    const auto now = token_ ? token_() : std::nullopt;
    // Both checks are needed: lastToken shows that another call has moved on to a new token, now
    // shows a change that no call has seen yet.
    if (out.done && state->lastToken == *token && now == *token) state->finals[mediaUri] = out;
    co_return out;
}

} // namespace tolm
