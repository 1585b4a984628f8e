/*
 * Reads the bridge's extra fields out of message content: stories, polls, original times,
 * send-status targets, sponsored marks, unresolved reels and service lines. The functions are
 * independent, keep no state beyond fixed tables, and take content as untyped JSON, so each checks
 * the shape before using a value. A field that identifies the thing makes the whole result none
 * when it is bad; a lesser one falls back to a default.
 */
#include "data/telegram/content_readers.h"

#include "base/json_read.h"
#include "content/text_styles.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <set>

namespace tolm {

using Json = nlohmann::json;

namespace {


// "@localpart:server" without blanks; the strict check is the Matrix layer's.
bool looksLikeUserId(const QString& id) {
    // The shortest id accepted is "@a:b": four characters with the colon at 2. "@:ab" has no local
    // part and "@ab:" no server, so both are refused.
    if (id.size() < 4 || id.size() > 255 || !id.startsWith(QLatin1Char('@'))) return false;
    const qsizetype colon = id.indexOf(QLatin1Char(':'));
    if (colon < 2 || colon == id.size() - 1) return false;
    for (QChar c : id)
        if (c.isSpace()) return false;
    return true;
}

// Missing and negative values give 0, and larger ones are capped at the int maximum, so the
// narrowing cast cannot wrap.
int boundedInt(const Json& o, const char* key) {
    const auto v = json::integer(o, key);
    if (!v || *v < 0) return 0;
    return *v > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(*v);
}

std::optional<StoryRef> storyUnder(const Json& content, const char* key) {
    const Json* v = json::member(content, key);
    if (!v || !v->is_object()) return std::nullopt;
    const auto peer = json::integer(*v, "peer");
    const auto id = json::integer(*v, "id");
    // The peer may be negative but not zero, while a story id must be positive; without both there
    // is no story to point to.
    if (!peer || *peer == 0 || !id || *id <= 0) return std::nullopt;
    StoryRef story;
    story.peer = *peer;
    story.id = *id;
    story.mention = json::isTrue(*v, "mention");
    story.own = json::isTrue(*v, "own");
    story.expired = json::isTrue(*v, "expired");
    story.name = json::text(*v, "name").value_or(QString());
    story.with = trimmedText(json::text(*v, "with").value_or(QString()));
    story.caption = json::text(*v, "caption").value_or(QString());
    // An id of the wrong form is dropped alone; the rest of the story stays.
    if (auto mxid = json::text(*v, "mxid"); mxid && looksLikeUserId(*mxid)) story.mxid = mxid;
    const QString media = json::text(*v, "media").value_or(QString());
    if (media == QLatin1String("photo")) story.media = StoryMedia::photo;
    else if (media == QLatin1String("video")) story.media = StoryMedia::video;
    story.width = boundedInt(*v, "w");
    story.height = boundedInt(*v, "h");
    // Seconds, as the bridge gives media durations.
    if (auto seconds = json::number(*v, "duration"); seconds && std::isfinite(*seconds) && *seconds > 0 &&
                                                     *seconds < 1.0e9) {
        // The bounds above keep the product below 1e12, well within what llround can return. 12.5
        // gives 12500 ms, while 0.0004 rounds to 0 and leaves the duration unset.
        const auto ms = std::llround(*seconds * 1000.0);
        if (ms > 0) story.duration = std::chrono::milliseconds(ms);
    }
    return story;
}

} // namespace

std::optional<StoryRef> storyRefOf(const Json& content) { return storyUnder(content, "com.vantor.tg_story"); }

std::optional<StoryRef> storyReplyOf(const Json& content) {
    return storyUnder(content, "com.vantor.tg_story_reply");
}

std::optional<TelegramPoll> TelegramPoll::of(const Json& content) {
    const Json* v = json::member(content, "com.vantor.tg_poll");
    if (!v || !v->is_object()) return std::nullopt;
    TelegramPoll poll;
    // A numeric id becomes its digits; a real is refused, as a double cannot
    // hold every 20-digit id.
    if (auto id = json::text(*v, "id")) poll.id = *id;
    else if (const Json* n = json::member(*v, "id"); n && n->is_number_unsigned())
        poll.id = QString::number(n->get<std::uint64_t>());
    else if (n && n->is_number_integer())
        poll.id = QString::number(n->get<std::int64_t>());
    // The question is trimmed only for the test; the poll keeps it as written.
    const auto question = json::text(*v, "question");
    if (poll.id.isEmpty() || !question || trimmedText(*question).isEmpty()) return std::nullopt;
    poll.question = *question;
    const Json* answers = json::member(*v, "answers");
    if (!answers || !answers->is_array()) return std::nullopt;
    // Option ids seen so far. They must be unique, since a vote could not tell two answers with
    // one id apart.
    std::set<QString> options;
    for (const Json& a : *answers) {
        const auto option = json::text(a, "option");
        // An answer without an option id is skipped and does not count towards the two that a poll
        // needs; one without text stays, with an empty text.
        if (!option || option->isEmpty()) continue;
        if (!options.insert(*option).second) return std::nullopt;  // two answers under one option id
        poll.answers.push_back({*option, json::text(a, "text").value_or(QString())});
    }
    // Both readers of polls must accept it: 2 to 32 answers (see NOTES.md).
    if (poll.answers.size() < 2 || poll.answers.size() > 32) return std::nullopt;
    poll.multiple = json::isTrue(*v, "multiple");
    poll.quiz = json::isTrue(*v, "quiz");
    poll.isPublic = json::isTrue(*v, "public");
    poll.closed = json::isTrue(*v, "closed");
    // A date outside these bounds leaves the poll without a closing date but does not refuse it.
    if (auto close = json::integer(*v, "close_date"); close && *close > 0 && *close < 100000000000LL)
        poll.closeDate = QDateTime::fromSecsSinceEpoch(*close, Qt::UTC);
    return poll;
}

// Only an earlier time is taken, so a message cannot be dated after its arrival at the server:
// with a server time of 2000, an original of 1500 gives 1500 and one of 2500 gives 2000.
std::int64_t originalTime(const Json& content, std::int64_t serverTimeMs) {
    const auto ts = json::integer(content, "com.vantor.original_ts");
    return ts && *ts > 0 && *ts < serverTimeMs ? *ts : serverTimeMs;
}

std::optional<QString> sendStatusTarget(const Json& content) {
    const Json* rel = json::member(content, "m.relates_to");
    if (!rel || !rel->is_object()) return std::nullopt;
    // The left side is an optional, so a missing rel_type compares unequal and gives none as well.
    if (json::text(*rel, "rel_type") != QStringLiteral("m.reference")) return std::nullopt;
    auto id = json::text(*rel, "event_id");
    if (!id || id->isEmpty()) return std::nullopt;
    return id;
}

bool isTelegramSponsored(const Json& content) {
    const Json* v = json::member(content, "fi.mau.telegram.sponsored");
    return v && v->is_object();
}

// Needs both the unresolved-media mark and a reel address.
bool unresolvedReelOf(const Json& content) {
    const Json* media = json::member(content, "com.beeper.unresolved_media");
    if (!media || !media->is_object()) return false;
    const auto url = json::text(content, "external_url");
    // A cheap test that spares most addresses the pattern, which then decides on the full form.
    if (!url || !url->contains(QLatin1String("instagram.com/reel"))) return false;
    static const QRegularExpression reel(QStringLiteral(
        "^https?://(www\\.)?instagram\\.com/reels?/[A-Za-z0-9_-]{1,64}/?([?#].*)?$"));
    return reel.match(*url).hasMatch();
}

// A kind that is not in the list gives false, so a new kind of service line is not quiet until it
// is added here.
bool telegramQuietLine(const Json& content) {
    const Json* v = json::member(content, "com.vantor.tg_service");
    if (!v || !v->is_object()) return false;
    const Json* kind = json::member(*v, "kind");
    if (!kind || !kind->is_string()) return false;
    static const std::set<std::string> quiet{
        "joined", "joined_by_link", "joined_by_request", "added", "left", "removed", "title", "photo",
        "photo_removed", "pinned", "created", "migrated", "topic_created", "topic_edited", "ttl", "boost"};
    // get_ref throws on a value of another type, so the is_string check above has to come first.
    return quiet.count(kind->get_ref<const std::string&>()) > 0;
}

} // namespace tolm
