/*
 * Reads the bridge's answers about a channel post's discussion and turns its comments into
 * ordinary chat messages. A page is read from the outside in: the group must be readable, then
 * each comment is parsed on its own, so one bad row costs only itself. commentMessage then maps a
 * parsed comment to a ChatMessage, whose id comes from commentIdOf and can be taken apart again by
 * commentOfMessageId. The id format is thus shared by those two functions and must be changed in
 * both together. The upload part goes the other way, writing media that is already uploaded as
 * JSON for sending.
 */
#include "data/telegram/telegram_comments.h"

#include "data/telegram/comment_messages.h"

#include "base/json_read.h"
#include "data/places/geo.h"

#include <QRegularExpression>

#include <algorithm>

namespace tolm {

using Json = nlohmann::json;

namespace {

// A negative number is treated like a missing one, so callers can tell "unknown" from a true zero.
std::optional<std::int64_t> count(const Json& object, const char* key) {
    const auto n = json::integer(object, key);
    if (!n || *n < 0) return std::nullopt;
    return n;
}

// Anything but an mxc address is treated as absent, so no other kind of address gets into the
// avatar, media or thumbnail fields.
std::optional<QString> mxcOf(const Json& object, const char* key) {
    auto text = json::text(object, key);
    if (!text || !text->startsWith(QLatin1String("mxc://"))) return std::nullopt;
    return text;
}

// Accepts 1 to 100000; the upper bound also ensures that the 64-bit number fits the int it is cast
// to.
std::optional<int> sizeOf(const Json& object, const char* key) {
    const auto n = json::integer(object, key);
    if (!n || *n <= 0 || *n > 100000) return std::nullopt;
    return static_cast<int>(*n);
}

} // namespace

// ---- post counters

std::optional<PostCounters> PostCounters::tryParse(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto eventId = json::text(value, "event_id");
    if (!eventId || eventId->isEmpty()) return std::nullopt;
    PostCounters out;
    out.eventId = *eventId;
    out.views = count(value, "views");
    out.forwards = count(value, "forwards");
    out.comments = count(value, "comments");
    if (const auto* list = json::member(value, "recent"); list && list->is_array())
        for (std::size_t i = 0; i < list->size() && i < 3; ++i) {
            const Json& row = (*list)[i];
            const auto name = row.is_object() ? json::text(row, "name") : std::nullopt;
            if (!name) continue;
            out.recent.push_back({*name, mxcOf(row, "avatar")});
        }
    return out;
}

std::vector<PostCounters> parsePostCounters(const Json& answer) {
    std::vector<PostCounters> out;
    const auto* list = json::member(answer, "posts");
    if (!list || !list->is_array()) return out;
    for (const auto& row : *list)
        if (auto counters = PostCounters::tryParse(row)) out.push_back(std::move(*counters));
    return out;
}

// ---- places

std::optional<CommentPlace> CommentPlace::tryParse(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto uri = json::text(value, "geo_uri");
    // The point is only checked here; the text itself is stored as it came, so it can be passed on
    // unchanged.
    if (!parseGeoPoint(uri)) return std::nullopt;
    CommentPlace place;
    place.geoUri = *uri;
    if (const auto* venue = json::member(value, "venue")) place.venue = venueFromObject(*venue);
    place.live = json::isTrue(value, "live");
    return place;
}

// ---- media

namespace {

// Both name lookups below use this one table, which keeps them each other's inverse. A new kind
// needs a row here, or it would be sent as "file" and not be recognised when read.
constexpr std::pair<CommentMediaKind, const char*> kMediaKinds[] = {
    {CommentMediaKind::photo, "photo"}, {CommentMediaKind::video, "video"},     {CommentMediaKind::gif, "gif"},
    {CommentMediaKind::sticker, "sticker"}, {CommentMediaKind::voice, "voice"}, {CommentMediaKind::round, "round"},
    {CommentMediaKind::audio, "audio"}, {CommentMediaKind::file, "file"},
};

} // namespace

const char* commentMediaKindName(CommentMediaKind kind) {
    for (const auto& [k, name] : kMediaKinds)
        if (k == kind) return name;
    return "file";
}

std::optional<CommentMediaKind> commentMediaKindNamed(const QString& name) {
    for (const auto& [k, n] : kMediaKinds)
        if (name == QLatin1String(n)) return k;
    // Unlike the other direction there is no fallback to file: an unknown name gives none, and
    // TelegramComment::tryParse then leaves the media out.
    return std::nullopt;
}

QString newCommentUploadId() {
    // The counter starts again with each run, so an id must not be stored and used after a
    // restart, when another upload may get the same one.
    static std::int64_t next = 0;
    return QStringLiteral("tgc-up:%1").arg(next++);
}

Json CommentUpload::toJson() const {
    Json out = {{"mxc", mxc.toStdString()},
                {"kind", commentMediaKindName(kind)},
                {"name", name.toStdString()},
                {"mime", mime.toStdString()}};
    if (width) out["w"] = *width;
    if (height) out["h"] = *height;
    // Whole-number division drops the rest: 2999 ms is sent as 2, and 999 ms as 0.
    if (durationMs) out["duration"] = *durationMs / 1000;
    if (!waveform.empty()) out["waveform"] = waveform;
    return out;
}

// ---- comments

std::vector<Reaction> parseCommentReactions(const Json& list) {
    std::vector<Reaction> out;
    if (!list.is_array()) return out;
    for (const auto& row : list) {
        if (!row.is_object()) continue;
        const auto key = json::text(row, "key");
        // A missing count becomes 0 and so fails the check for at least 1 below, which skips the
        // row.
        const std::int64_t n = json::integer(row, "count").value_or(0);
        if (!key || key->isEmpty() || n < 1) continue;
        Reaction reaction;
        reaction.key = *key;
        reaction.count = n;
        reaction.mine = json::isTrue(row, "mine");
        out.push_back(std::move(reaction));
    }
    return out;
}

// Leaves this comment untouched and returns a changed copy; the list is taken by value so that it
// can be moved in.
TelegramComment TelegramComment::withReactions(std::vector<Reaction> list) const {
    TelegramComment copy = *this;
    copy.reactions = std::move(list);
    return copy;
}

std::optional<TelegramComment> TelegramComment::tryParse(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto* idValue = json::member(value, "id");
    // The type is checked before json::integer reads the value, so an id given as a text or a
    // fraction is refused whatever that helper would accept.
    if (!idValue || !idValue->is_number_integer()) return std::nullopt;
    const auto id = json::integer(*idValue);
    if (!id || *id <= 0) return std::nullopt;
    TelegramComment c;
    c.id = *id;
    if (const auto* sender = json::member(value, "sender"); sender && sender->is_object()) {
        // The sender's id may come as a number or as a text. A number is written out by dump, so
        // 12345 becomes "12345"; without either the id stays empty and the comment is still kept.
        if (const auto* sid = json::member(*sender, "id"); sid && sid->is_number_integer())
            c.senderId = QString::fromStdString(sid->dump());
        else
            c.senderId = json::text(*sender, "id").value_or(QString());
        c.senderName = json::text(*sender, "name").value_or(QString());
    }
    c.text = json::text(value, "text").value_or(QString());
    // A date outside this range leaves the time empty instead of refusing the comment.
    if (const auto date = json::integer(value, "date"); date && *date > 0 && *date <= 253402300799)
        c.time = QDateTime::fromSecsSinceEpoch(*date);
    c.mine = json::isTrue(value, "mine");
    if (const auto reply = json::integer(value, "reply_to"); reply && *reply > 0) c.replyTo = reply;
    if (const auto* media = json::member(value, "media"); media && media->is_object()) {
        const auto kind = json::text(*media, "kind");
        const auto known = kind ? commentMediaKindNamed(*kind) : std::nullopt;
        const auto mxc = mxcOf(*media, "mxc");
        // Media needs both a known kind and an mxc address. If either fails, the comment stays
        // with its text and without media.
        if (known && mxc) {
            CommentMedia m;
            m.kind = *known;
            m.mxc = *mxc;
            m.name = json::text(*media, "name").value_or(QString());
            m.mime = json::text(*media, "mime").value_or(QString());
            m.width = sizeOf(*media, "w");
            m.height = sizeOf(*media, "h");
            // The bridge gives seconds and the field holds milliseconds: 12 becomes 12000. The
            // upper bound keeps the product below 10^12, far from overflow.
            if (const auto s = json::integer(*media, "duration"); s && *s >= 0 && *s < 1000000000)
                m.durationMs = *s * 1000;
            m.thumbnail = mxcOf(*media, "thumb");
            c.media = std::move(m);
        }
    }
    if (const auto* list = json::member(value, "reactions")) c.reactions = parseCommentReactions(*list);
    if (const auto* place = json::member(value, "place")) c.place = CommentPlace::tryParse(*place);
    return c;
}

std::optional<CommentsGroup> CommentsGroup::tryParse(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    QString id;
    // As with a sender, the chat id may be a number or a text; both end as the same digits, so
    // comment ids built from them agree.
    if (const auto* v = json::member(value, "id"); v && v->is_number_integer())
        id = QString::fromStdString(v->dump());
    else
        id = json::text(value, "id").value_or(QString());
    // Only digits with an optional minus pass, such as "-1001234567890". The id becomes the middle
    // part of "tgc:<chat>:<id>", where a colon or letter would stop commentOfMessageId from
    // matching.
    static const QRegularExpression chatId(QStringLiteral("^-?[0-9]{1,20}$"));
    if (!chatId.match(id).hasMatch()) return std::nullopt;
    CommentsGroup group;
    group.id = id;
    // A missing "can_send" counts as permission. The reason is read only when sending is refused,
    // so block is set exactly when canSend is false.
    group.canSend = json::boolean(value, "can_send").value_or(true);
    if (!group.canSend) {
        const QString why = json::text(value, "why_not").value_or(QString());
        group.block = why == QLatin1String("join")     ? CommentsBlock::join
                      : why == QLatin1String("banned") ? CommentsBlock::banned
                                                       : CommentsBlock::closed;
    }
    return group;
}

std::optional<CommentsPage> CommentsPage::tryParse(const Json& answer) {
    const auto* groupValue = json::member(answer, "group");
    // The group is the one required part: without it the comments are not even looked at.
    auto group = groupValue ? CommentsGroup::tryParse(*groupValue) : std::nullopt;
    if (!group) return std::nullopt;
    CommentsPage page;
    page.group = std::move(*group);
    if (const auto* list = json::member(answer, "comments"); list && list->is_array())
        for (const auto& row : *list)
            if (auto c = TelegramComment::tryParse(row)) page.comments.push_back(std::move(*c));
    // Gives the ascending order that the page promises, whatever order the answer had. The sort is
    // stable, so rows with the same id keep their received order; duplicates are not removed.
    std::stable_sort(page.comments.begin(), page.comments.end(),
                     [](const TelegramComment& a, const TelegramComment& b) { return a.id < b.id; });
    const auto total = count(answer, "total");
    // The fallback counts the comments that could be read: five rows with one unreadable give 4.
    page.total = total.value_or(static_cast<std::int64_t>(page.comments.size()));
    page.readMaxId = count(answer, "read_max_id").value_or(0);
    page.moreBefore = json::isTrue(answer, "more_before");
    return page;
}

// The mark puts the presence of a thumbnail into the id, so code holding only the id can tell
// which picture exists. Comment 45 in chat -100123 becomes "tgc:-100123:45:t" as a video with a
// thumbnail, "tgc:-100123:45:n" without one, and "tgc:-100123:45" as a photo or plain text. The id
// therefore changes if a thumbnail appears later.
QString commentIdOf(const TelegramComment& comment, const QString& chatId) {
    QString id = QStringLiteral("tgc:%1:%2").arg(chatId).arg(comment.id);
    if (comment.media) {
        const auto k = comment.media->kind;
        if (k == CommentMediaKind::video || k == CommentMediaKind::gif || k == CommentMediaKind::round)
            id += comment.media->thumbnail ? QStringLiteral(":t") : QStringLiteral(":n");
    }
    return id;
}

std::optional<CommentMessageId> commentOfMessageId(const QString& id) {
    // The pattern is anchored at both ends, so ids of other messages do not match. At most 12
    // digits reach toLongLong, which cannot overflow on them.
    static const QRegularExpression shape(QStringLiteral("^tgc:(-?[0-9]{1,20}):([0-9]{1,12})(?::([tn]))?$"));
    const auto m = shape.match(id);
    if (!m.hasMatch()) return std::nullopt;
    CommentMessageId out;
    out.chatId = m.captured(1);
    out.comment = m.captured(2).toLongLong();
    // The mark is optional; without it the capture is empty and the picture becomes
    // CommentPicture::file.
    const QString mark = m.captured(3);
    out.picture = mark == QLatin1String("t")   ? CommentPicture::thumb
                  : mark == QLatin1String("n") ? CommentPicture::none
                                               : CommentPicture::file;
    return out;
}

namespace {

MessageKind commentKindOf(CommentMediaKind kind) {
    switch (kind) {
    case CommentMediaKind::photo: return MessageKind::image;
    case CommentMediaKind::video: return MessageKind::video;
    case CommentMediaKind::gif: return MessageKind::gif;
    case CommentMediaKind::sticker: return MessageKind::sticker;
    case CommentMediaKind::voice: return MessageKind::voice;
    case CommentMediaKind::round: return MessageKind::roundVideo;
    case CommentMediaKind::audio: return MessageKind::audio;
    case CommentMediaKind::file: return MessageKind::file;
    }
    return MessageKind::file;
}

} // namespace

// The known map is keyed by comment id and serves only to find the quoted comment. The same chatId
// must be used for all comments of a discussion, since it is part of both the message's id and the
// quote's.
ChatMessage commentMessage(const TelegramComment& comment, const QString& chatId,
                           const std::map<std::int64_t, TelegramComment>& known, const QString& localId) {
    ChatMessage m;
    m.id = commentIdOf(comment, chatId);
    m.localId = localId;
    m.senderId = comment.senderId;
    m.senderName = comment.senderName;
    m.text = comment.text;
    if (comment.time) m.time = *comment.time;
    m.isMine = comment.mine;
    m.status = MessageStatus::sent;
    m.reactions = comment.reactions;
    // Without media or a place the message keeps the kind that ChatMessage starts with.
    if (comment.media) {
        const CommentMedia& media = *comment.media;
        m.kind = commentKindOf(media.kind);
        Attachment a;
        a.name = media.name;
        if (!media.mime.isEmpty()) a.mimeType = media.mime;
        a.width = media.width;
        a.height = media.height;
        if (media.durationMs) a.duration = std::chrono::milliseconds(*media.durationMs);
        a.hasThumbnail = media.thumbnail.has_value();
        m.attachment = std::move(a);
    }
    // Comes after the media on purpose of precedence: a comment with both ends as a location,
    // though its attachment stays set.
    if (comment.place) {
        m.kind = MessageKind::location;
        m.geoUri = comment.place->geoUri;
        m.venue = comment.place->venue;
        m.isLive = comment.place->live;
    }
    // A reply to a comment that is not in the map gets no quote; the message is still built.
    if (comment.replyTo)
        if (const auto it = known.find(*comment.replyTo); it != known.end()) {
            ReplyPreview quote;
            // Built by the same function as the message's own id, so the quote points to the very
            // id that the quoted comment has in the chat.
            quote.eventId = commentIdOf(it->second, chatId);
            quote.senderName = it->second.senderName;
            quote.senderId = it->second.senderId;
            quote.text = it->second.text;
            quote.kind = it->second.media ? commentKindOf(it->second.media->kind) : MessageKind::text;
            m.replyTo = std::move(quote);
        }
    return m;
}

} // namespace tolm
