/*
 * Carries the discussion under a channel post over the bridge: counters, pages of comments,
 * joining, the read mark, sending and reacting. Apart from postCounters, the coroutines start from
 * the body made by post(), add their own keys and give postReading a failure function that picks
 * the refusal table. postCounters uses client.post instead, because it must look at the raw
 * refusal before deciding between none and an error. Answers that carry data must be JSON objects
 * before they are parsed.
 */
#include "data/bridges/telegram_comment_routes.h"

#include "base/json_read.h"

namespace tolm {

namespace refusals {

const RefusalTable telegramComments{
    "telegram comments",
    {
        {.from = 404, .to = 404, .code = CodeTest::is, .text = "VANTOR.NO_COMMENTS", .kind = ChatError::commentsGone},
        {.from = 404, .to = 404, .code = CodeTest::is, .text = "VANTOR.NOT_A_CHANNEL", .kind = ChatError::commentsGone},
        {.from = 404, .to = 404, .code = CodeTest::none, .kind = ChatError::commentsGone},
        {.from = 501, .to = 501, .kind = ChatError::commentsGone},
        {.from = 404, .to = 404, .kind = ChatError::telegramNoAccount},
        {.from = 403, .to = 403, .code = CodeTest::is, .text = "VANTOR.COMMENTS_JOIN", .kind = ChatError::commentsJoin},
        {.from = 403, .to = 403, .code = CodeTest::is, .text = "VANTOR.COMMENTS_FORBIDDEN",
         .kind = ChatError::commentsForbidden},
        {.from = 413, .to = 413, .kind = ChatError::commentTooLong},
    },
    &telegram,
};

// Sits in front of telegramComments, which in turn hands on to telegram, so a join keeps the
// meanings of the comment rows and changes only 429.
const RefusalTable telegramCommentsJoin{
    "telegram comments join",
    {{.from = 429, .to = 429, .kind = ChatError::telegramFlood}},
    &telegramComments,
};

} // namespace refusals

namespace telegram_comments {

using Json = nlohmann::json;

namespace {

// 429 M_LIMIT_EXCEEDED with a retry time is the discussion's slow mode; the
// kind needs that time, so it cannot be a table row.
void commentsFailure(const BridgeRefused& refused) {
    if (refused.status == 429 && refused.errcode == QLatin1String("M_LIMIT_EXCEEDED"))
        if (auto wait = retryAfterOf(refused))
            throw ChatException(ChatError::commentsSlowMode, refusalText(refused, kTelegramBridge), wait);
    // A 429 without a retry time, or with another errcode, also ends up here and is read by the
    // tables like other refusals.
    throwRefusal(refused, refusals::telegramComments, kTelegramBridge);
}

// Does not go through commentsFailure, so a 429 on joining is telegramFlood and not
// commentsSlowMode, even with a retry time.
void joinFailure(const BridgeRefused& refused) {
    throwRefusal(refused, refusals::telegramCommentsJoin, kTelegramBridge);
}

// Separates an answer of the wrong JSON type from an object whose contents cannot be read, which
// the callers report with their own texts. join and read skip it because they ignore the answer.
void needObject(const Json& answer) {
    if (!answer.is_object()) throw ChatException(ChatError::unknown, QStringLiteral("telegram: not an object"));
}

// The room and post pair that names a discussion; callers add further keys to the returned object.
Json post(const QString& roomId, const QString& postId) {
    return Json{{"room_id", roomId.toStdString()}, {"event_id", postId.toStdString()}};
}

} // namespace

QCoro::Task<std::optional<std::vector<PostCounters>>> postCounters(const TelegramBridgeClient& client, QString roomId,
                                                                   QStringList eventIds,
                                                                   std::optional<QString> loginId) {
    Json ids = Json::array();
    for (const QString& id : eventIds) {
        // Ids past the limit are dropped without an error: of 60 ids the first 50 are sent, and
        // the caller has to ask for the other 10 in another call. An empty list is still sent, as
        // [].
        if (ids.size() >= kCountersBatch) break;
        ids.push_back(id.toStdString());
    }
    Json answer;
    std::optional<BridgeRefused> refused;
    try {
        auto call = client.post({QStringLiteral("posts"), QStringLiteral("counters")}, std::move(loginId),
                                Json{{"room_id", roomId.toStdString()}, {"event_ids", std::move(ids)}});
        answer = co_await std::move(call);
    } catch (const BridgeRefused& e) {
        refused = e;
    }
    if (refused) {
        // Must come before throwRefusal, or a bridge without this route would give an error
        // instead of none.
        if (isMissingRoute(*refused, MissingRoute::anyNotFound)) co_return std::nullopt;
        throwRefusal(*refused, refusals::telegram, kTelegramBridge);
    }
    needObject(answer);
    co_return parsePostCounters(answer);
}

QCoro::Task<CommentsPage> list(const TelegramBridgeClient& client, QString roomId, QString postId,
                               std::optional<QString> loginId, std::optional<std::int64_t> after,
                               std::optional<std::int64_t> before) {
    Json body = post(roomId, postId);
    // The two cursors are independent and may both be sent. They have the same type and after
    // comes first in the parameter list, so swapped arguments would still compile.
    if (before) body["before"] = *before;
    if (after) body["after"] = *after;
    auto call = client.postReading({QStringLiteral("comments"), QStringLiteral("list")}, std::move(loginId),
                                   std::move(body), commentsFailure);
    const Json answer = co_await std::move(call);
    needObject(answer);
    auto page = CommentsPage::tryParse(answer);
    if (!page) throw ChatException(ChatError::unknown, QStringLiteral("telegram: not comments"));
    co_return std::move(*page);
}

QCoro::Task<void> join(const TelegramBridgeClient& client, QString roomId, QString postId,
                       std::optional<QString> loginId) {
    auto call = client.postReading({QStringLiteral("comments"), QStringLiteral("join")}, std::move(loginId),
                                   post(roomId, postId), joinFailure);
    co_await std::move(call);
}

QCoro::Task<void> read(const TelegramBridgeClient& client, QString roomId, QString postId, std::int64_t maxId,
                       std::optional<QString> loginId) {
    Json body = post(roomId, postId);
    body["max_id"] = maxId;
    auto call = client.postReading({QStringLiteral("comments"), QStringLiteral("read")}, std::move(loginId),
                                   std::move(body), commentsFailure);
    co_await std::move(call);
}

QCoro::Task<TelegramComment> send(const TelegramBridgeClient& client, QString roomId, QString postId, QString text,
                                  std::optional<QString> loginId, std::optional<CommentUpload> media,
                                  std::optional<std::int64_t> replyTo) {
    Json body = post(roomId, postId);
    // Media with an empty text goes without the key, media with a caption carries both, and an
    // empty text without media is still sent as "".
    if (!media || !text.isEmpty()) body["text"] = text.toStdString();
    if (replyTo) body["reply_to"] = *replyTo;
    if (media) body["media"] = media->toJson();
    auto call = client.postReading({QStringLiteral("comments"), QStringLiteral("send")}, std::move(loginId),
                                   std::move(body), commentsFailure);
    const Json answer = co_await std::move(call);
    needObject(answer);
    const auto* comment = json::member(answer, "comment");
    // A missing "comment" and an unreadable one end the same way. The bridge has already accepted
    // the request by then, so this error does not mean that nothing was posted.
    auto made = comment ? TelegramComment::tryParse(*comment) : std::nullopt;
    if (!made) throw ChatException(ChatError::unknown, QStringLiteral("telegram: not a comment"));
    co_return std::move(*made);
}

QCoro::Task<std::vector<Reaction>> react(const TelegramBridgeClient& client, QString roomId, QString postId,
                                         std::int64_t commentId, std::optional<QString> key,
                                         std::optional<QString> loginId) {
    Json body = post(roomId, postId);
    body["comment"] = commentId;
    // The key is present even when there is no reaction: null is what takes the reaction back.
    body["key"] = key ? Json(key->toStdString()) : Json(nullptr);
    auto call = client.postReading({QStringLiteral("comments"), QStringLiteral("react")}, std::move(loginId),
                                   std::move(body), throwManageFailure);
    const Json answer = co_await std::move(call);
    needObject(answer);
    const auto* reactions = json::member(answer, "reactions");
    // Without "reactions" in the answer the result is an empty list, which looks the same as a
    // comment nobody has reacted to.
    co_return reactions ? parseCommentReactions(*reactions) : std::vector<Reaction>{};
}

} // namespace telegram_comments

} // namespace tolm
