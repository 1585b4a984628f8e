#pragma once
// A Telegram channel post's discussion as the bridge reports it: the
// counters of posts, pages of comments, a comment and its place, and the
// media of a comment to send.

#include "data/models.h"
#include "data/places.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace tolm {

// ---- post counters

struct PostReplier {
    QString name;
    std::optional<QString> avatar;  // mxc address only

    bool operator==(const PostReplier&) const = default;
};

struct PostCounters {
    QString eventId;  // never empty
    std::optional<std::int64_t> views;
    std::optional<std::int64_t> forwards;
    std::optional<std::int64_t> comments;  // none: the post has no discussion
    std::vector<PostReplier> recent;       // at most 3, in the bridge's order

    bool operator==(const PostCounters&) const = default;
    // None unless an object with a non-empty "event_id"; a count that is not
    // a whole number of 0 or more is none; of "recent" only the first 3 rows
    // are read, those with a text "name".
    static std::optional<PostCounters> tryParse(const nlohmann::json& value);
};
// The readable rows of the answer's "posts" list; none when it has none.
std::vector<PostCounters> parsePostCounters(const nlohmann::json& answer);

// ---- places and media of comments

struct CommentPlace {
    QString geoUri;  // as received; always a readable point
    std::optional<Venue> venue;
    bool live = false;

    bool operator==(const CommentPlace&) const = default;
    // {"geo_uri", "venue": {title, address}, "live"}; none without a readable
    // point. A venue's title and address become one line of at most 255 units.
    static std::optional<CommentPlace> tryParse(const nlohmann::json& value);
};

enum class CommentMediaKind { photo, video, gif, sticker, voice, round, audio, file };
const char* commentMediaKindName(CommentMediaKind kind);
std::optional<CommentMediaKind> commentMediaKindNamed(const QString& name);

// The media of a comment to send, uploaded already.
struct CommentUpload {
    QString mxc;
    CommentMediaKind kind = CommentMediaKind::file;
    QString name;
    QString mime;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<std::int64_t> durationMs;
    std::vector<int> waveform;

    bool operator==(const CommentUpload&) const = default;
    // {mxc, kind, name, mime, w?, h?, duration? (whole s), waveform? (when not empty)}
    nlohmann::json toJson() const;
};

// A new id for a comment's media on its way up: "tgc-up:" and a counter of
// the run, from 0.
QString newCommentUploadId();

// ---- comments

// The media a comment carries.
struct CommentMedia {
    CommentMediaKind kind = CommentMediaKind::file;
    QString mxc;
    QString name;
    QString mime;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<std::int64_t> durationMs;
    std::optional<QString> thumbnail;  // mxc address

    bool operator==(const CommentMedia&) const = default;
};

struct TelegramComment {
    std::int64_t id = 0;  // above 0
    QString senderId;     // a Matrix id, or the sender's Telegram peer
    QString senderName;
    QString text;
    std::optional<QDateTime> time;
    bool mine = false;
    std::optional<std::int64_t> replyTo;  // the comment it answers
    std::optional<CommentMedia> media;
    std::vector<Reaction> reactions;
    std::optional<CommentPlace> place;

    bool operator==(const TelegramComment&) const = default;
    TelegramComment withReactions(std::vector<Reaction> list) const;
    // None unless an object with an integer "id" above 0. Keys: sender {id,
    // name}, text, date (epoch s), mine, reply_to (a comment id), media {kind,
    // mxc, name, mime, w, h, duration (s), thumb}, reactions, place.
    static std::optional<TelegramComment> tryParse(const nlohmann::json& value);
};

// Rows {key: text, count: whole number of 1 or more, mine}; others skipped.
std::vector<Reaction> parseCommentReactions(const nlohmann::json& list);

enum class CommentsBlock { join, banned, closed };

// The discussion group of a post.
struct CommentsGroup {
    QString id;  // its Telegram chat id, never empty
    bool canSend = true;
    std::optional<CommentsBlock> block;  // only when it cannot send

    bool operator==(const CommentsGroup&) const = default;
    // {id, can_send (only false counts), why_not: "join", "banned", else closed}
    static std::optional<CommentsGroup> tryParse(const nlohmann::json& value);
};

struct CommentsPage {
    CommentsGroup group;
    std::int64_t total = 0;  // the answer's "total" of 0 or more, else the page's count
    std::int64_t readMaxId = 0;
    std::vector<TelegramComment> comments;  // by id, ascending
    bool moreBefore = false;

    bool operator==(const CommentsPage&) const = default;
    // None without a readable "group"; unreadable comments are skipped.
    static std::optional<CommentsPage> tryParse(const nlohmann::json& answer);
};

// The message id of a comment: "tgc:<chat>:<id>", then ":t" for a video, GIF
// or round video with a thumbnail, ":n" for one without.
QString commentIdOf(const TelegramComment& comment, const QString& chatId);

enum class CommentPicture { thumb, none, file };
struct CommentMessageId {
    QString chatId;
    std::int64_t comment = 0;
    CommentPicture picture = CommentPicture::file;

    bool operator==(const CommentMessageId&) const = default;
};
// The parts of a comment's message id; none for any other id.
std::optional<CommentMessageId> commentOfMessageId(const QString& id);

} // namespace tolm
