#pragma once
// The Telegram bridge's routes of channel posts' discussions: the counters
// of posts on screen, pages of comments, joining the discussion, the read
// mark, sending and reacting. POST vantor/posts/... and vantor/comments/...
// with the login as "login_id" (the bridge's default login when none).
// The client must outlive each call.

#include "data/bridges/bridge_errors.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/telegram/telegram_comments.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <vector>

namespace tolm {

namespace refusals {
// The comment routes (list, join, read, send): a post without a discussion
// is commentsGone, one the user must join first commentsJoin, and so on;
// otherwise the bridge's general table.
extern const RefusalTable telegramComments;
// Joining adds: 429 is telegramFlood, with the bridge's retry time.
extern const RefusalTable telegramCommentsJoin;
} // namespace refusals

namespace telegram_comments {

// The most event ids one counters request carries.
inline constexpr std::size_t kCountersBatch = 50;

// vantor/posts/counters {room_id, event_ids: the first 50}: the readable
// rows. None when the bridge has no such route (404, 405, 501).
QCoro::Task<std::optional<std::vector<PostCounters>>> postCounters(const TelegramBridgeClient& client, QString roomId,
                                                                   QStringList eventIds,
                                                                   std::optional<QString> loginId);

// vantor/comments/list {room_id, event_id, before when given, after when given}.
QCoro::Task<CommentsPage> list(const TelegramBridgeClient& client, QString roomId, QString postId,
                               std::optional<QString> loginId, std::optional<std::int64_t> after,
                               std::optional<std::int64_t> before);

// vantor/comments/join {room_id, event_id}.
QCoro::Task<void> join(const TelegramBridgeClient& client, QString roomId, QString postId,
                       std::optional<QString> loginId);

// vantor/comments/read {room_id, event_id, max_id}.
QCoro::Task<void> read(const TelegramBridgeClient& client, QString roomId, QString postId, std::int64_t maxId,
                       std::optional<QString> loginId);

// vantor/comments/send {room_id, event_id, text (when there is no media or
// the text is not empty), reply_to when given, media when given}: the comment
// made.
QCoro::Task<TelegramComment> send(const TelegramBridgeClient& client, QString roomId, QString postId, QString text,
                                  std::optional<QString> loginId, std::optional<CommentUpload> media,
                                  std::optional<std::int64_t> replyTo);

// vantor/comments/react {room_id, event_id, comment, key} (key none takes
// the user's reaction back): the comment's reactions now. No route is
// telegramNoRoute.
QCoro::Task<std::vector<Reaction>> react(const TelegramBridgeClient& client, QString roomId, QString postId,
                                         std::int64_t commentId, std::optional<QString> key,
                                         std::optional<QString> loginId);

} // namespace telegram_comments

} // namespace tolm
