/*
 * Turns the service maps and story records in message content into TelegramService values, and
 * tells without building one whether a content holds such a line. The entry reader of each network
 * picks its map and a WireKind, and they differ in how they treat an unknown kind; they then share
 * lineOf, which fills the fields from the common wire form. Names and the user's own ids come in
 * through ServiceLineNames. The yes-or-no tests have to accept exactly what the matching entry
 * readers accept, because they are installed as the message-kind readers.
 */
#include "data/telegram/service_line_readers.h"

#include "base/json_read.h"
#include "content/message_content.h"
#include "data/telegram/content_readers.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <unordered_map>

namespace tolm {

using Json = nlohmann::json;
using K = TelegramServiceKind;

namespace {

struct WireKind {
    K kind;
    bool sent = false;  // the user sent it, whatever the line says
};

// Built once, on first use. A wire kind missing here is unknown to knownKind, which the entry
// readers turn into an unsupported line or into none. "view_once_sent" shares its kind with
// "view_once" and differs only in the sent flag.
const std::unordered_map<std::string, WireKind>& wireKinds() {
    static const std::unordered_map<std::string, WireKind> kinds{
        {"joined", {K::joined}},
        {"joined_by_link", {K::joinedByLink}},
        {"joined_by_request", {K::joinedByRequest}},
        {"added", {K::added}},
        {"left", {K::left}},
        {"removed", {K::removed}},
        {"title", {K::titleChanged}},
        {"photo", {K::photoChanged}},
        {"photo_removed", {K::photoRemoved}},
        {"pinned", {K::pinned}},
        {"unpinned", {K::unpinned}},
        {"kept", {K::kept}},
        {"unkept", {K::unkept}},
        {"created", {K::groupCreated}},
        {"migrated", {K::upgraded}},
        {"topic_created", {K::topicCreated}},
        {"topic_edited", {K::topicEdited}},
        {"ttl", {K::autoDelete}},
        {"boost", {K::boost}},
        {"poll", {K::poll}},
        {"call", {K::call}},
        {"video_chat", {K::videoChat}},
        {"video_chat_scheduled", {K::videoChatScheduled}},
        {"video_chat_invited", {K::videoChatInvited}},
        {"video_chat_started", {K::videoChatStarted}},
        {"video_chat_ended", {K::videoChatEnded}},
        {"game", {K::game}},
        {"view_once", {K::viewOnce}},
        {"view_once_sent", {K::viewOnce, true}},
        {"too_large", {K::tooLarge}},
        {"media_failed", {K::mediaFailed}},
        {"empty", {K::empty}},
        {"unsupported", {K::unsupported}},
        {"story", {K::story}},
        {"story_mention", {K::storyMention}},
        {"otp", {K::otp}},
        {"album", {K::album}},
        {"live_location", {K::liveLocation}},
        {"history_sent", {K::historySent}},
        {"event", {K::event}},
        {"event_canceled", {K::eventCanceled}},
        {"undecryptable", {K::undecryptable}},
        {"invite", {K::invite}},
    };
    return kinds;
}

// Gives a pointer into content rather than a copy, so content has to outlive the use of the
// result.
const Json* serviceMap(const Json& content, const char* key) {
    const Json* v = json::member(content, key);
    return v && v->is_object() ? v : nullptr;
}

// The type test has to come first, since get_ref throws when the value is not a string.
const std::string* wireKindName(const Json& line) {
    const Json* kind = json::member(line, "kind");
    return kind && kind->is_string() ? &kind->get_ref<const std::string&>() : nullptr;
}

// A missing kind and an unknown one both give none; a caller that has to tell them apart asks
// wireKindName first.
std::optional<WireKind> knownKind(const Json& line) {
    const std::string* name = wireKindName(line);
    if (!name) return std::nullopt;
    const auto& kinds = wireKinds();
    const auto it = kinds.find(*name);
    if (it == kinds.end()) return std::nullopt;
    return it->second;
}

// The first name that is not empty wins: the one the user saved, the room's, the one the bridge
// gave, then the local part of the id. Without an id the lookups are skipped and only the given
// name can serve. The callbacks are tested before use because calling an empty std::function
// throws.
QString nameFor(const QString& id, const QString& given, const ServiceLineNames& names) {
    if (!id.isEmpty()) {
        if (names.savedOf)
            if (auto saved = names.savedOf(id); saved && !saved->isEmpty()) return *saved;
        if (names.nameOf)
            if (QString name = names.nameOf(id); !name.isEmpty()) return name;
    }
    if (!given.trimmed().isEmpty()) return given;
    return id.isEmpty() ? QString() : localpartName(id);
}

// Accepts both wire forms of a person, a bare id text or an object with id and name.
std::optional<TelegramServicePerson> personOf(const Json& value, const ServiceLineNames& names) {
    QString id;
    QString given;
    if (value.is_string()) {
        id = json::qstr(value.get_ref<const std::string&>());
    } else if (value.is_object()) {
        id = json::text(value, "id").value_or(QString());
        given = json::text(value, "name").value_or(QString());
    } else {
        return std::nullopt;
    }
    // A person with a name but no id is kept with an empty id, and such a person is never taken
    // for the user.
    if (id.isEmpty() && given.trimmed().isEmpty()) return std::nullopt;
    return TelegramServicePerson{id, nameFor(id, given, names)};
}

// Entries that name nobody are dropped, so the list can be shorter than the one on the wire.
std::vector<TelegramServicePerson> peopleOf(const Json& line, const char* key, const ServiceLineNames& names) {
    std::vector<TelegramServicePerson> people;
    const Json* list = json::member(line, key);
    if (!list || !list->is_array()) return people;
    for (const Json& entry : *list)
        if (auto person = personOf(entry, names)) people.push_back(std::move(*person));
    return people;
}

// True only when the user is the sole person listed; a list of the user and one other gives false.
bool isMe(const std::vector<TelegramServicePerson>& people, const ServiceLineNames& names) {
    return people.size() == 1 && !people.front().id.isEmpty() && names.me.count(people.front().id) > 0;
}

std::optional<TelegramMedia> mediaOf(const Json& line) {
    const auto media = json::text(line, "media");
    if (!media) return std::nullopt;
    if (*media == QLatin1String("photo") || *media == QLatin1String("image")) return TelegramMedia::photo;
    if (*media == QLatin1String("video")) return TelegramMedia::video;
    if (*media == QLatin1String("voice")) return TelegramMedia::voice;
    if (*media == QLatin1String("file")) return TelegramMedia::file;
    return std::nullopt;
}

std::optional<TelegramCallEnd> callEndOf(const Json& line) {
    const auto end = json::text(line, "end");
    if (!end) return std::nullopt;
    if (*end == QLatin1String("missed")) return TelegramCallEnd::missed;
    if (*end == QLatin1String("busy")) return TelegramCallEnd::busy;
    if (*end == QLatin1String("hangup")) return TelegramCallEnd::hangup;
    if (*end == QLatin1String("disconnect")) return TelegramCallEnd::disconnect;
    return std::nullopt;
}

// Whole seconds of a positive number below a century; none otherwise.
std::optional<std::int64_t> secondsOf(const Json& line, const char* key) {
    // The range is checked before the cast, because converting a double that does not fit an
    // integer is undefined. 0.4 gives none and 59.9 gives 59.
    const auto n = json::number(line, key);
    if (!n || !std::isfinite(*n) || *n < 1 || *n > 3.2e9) return std::nullopt;
    return std::int64_t(std::floor(*n));
}

int countOf(const Json& line, const char* key) {
    const auto n = json::integer(line, key);
    if (!n || *n < 0) return 0;
    // Capped before narrowing, so 5000000000 becomes 1000000000 instead of overflowing an int.
    return *n > 1000000000 ? 1000000000 : int(*n);
}

// The order of the keys is their priority. The first one that yields a text ends the search, even
// if that text is empty.
QString textOf(const Json& line) {
    for (const char* key : {"text", "title", "question", "caption"})
        if (auto t = json::text(line, key)) return *t;
    return QString();
}

// Fills every field whatever the kind is, so a key that means nothing for a kind is still read.
// Some steps depend on earlier ones: isLine() needs the kind, and outgoing needs mine.
TelegramService lineOf(const Json& line, WireKind wire, ChatNetwork network, const ServiceLineNames& names) {
    TelegramService s;
    s.kind = wire.kind;
    s.network = network;
    if (const Json* actor = json::member(line, "actor")) s.actor = personOf(*actor, names);
    // An actor known only by name cannot be matched against the user's ids, so mine stays false
    // for it.
    s.mine = s.actor && !s.actor->id.isEmpty() && names.me.count(s.actor->id) > 0;
    s.people = peopleOf(line, "users", names);
    s.targetIsMe = isMe(s.people, names);
    s.invited = peopleOf(line, "invited", names);
    s.invitedIsMe = isMe(s.invited, names);
    // A zero or negative count leaves the field at its default instead of being stored.
    if (const auto n = json::integer(line, "count"); n && *n > 0) s.count = *n;
    // Assigned without a fallback, unlike channel below, so an absent key is not turned into
    // false.
    s.closed = json::boolean(line, "closed");
    s.channel = json::boolean(line, "channel").value_or(false);
    if (auto id = json::text(line, "event_id"); id && !id->isEmpty()) s.eventId = id;
    s.imageCount = countOf(line, "photos");
    s.videoCount = countOf(line, "videos");
    s.text = textOf(line);
    // Runs on the wire's kind, before a call may become a videoChat below. simplified() also turns
    // line breaks into single spaces.
    if (s.isLine()) s.text = s.text.simplified();
    s.quiz = json::boolean(line, "quiz").value_or(false);
    s.video = json::boolean(line, "video").value_or(false);
    const auto outgoing = json::boolean(line, "outgoing");
    // The wire kind's sent flag beats an explicit "outgoing": false; without that flag the key
    // decides, and only when it is absent does the actor. A line with no key whose actor is the
    // user is thus outgoing.
    s.outgoing = wire.sent || (outgoing ? *outgoing : s.mine);
    s.callEnd = callEndOf(line);
    if (auto seconds = secondsOf(line, "duration")) s.duration = std::chrono::seconds(*seconds);
    if (auto start = secondsOf(line, "start")) s.startTime = QDateTime::fromSecsSinceEpoch(*start, Qt::UTC);
    s.media = mediaOf(line);
    // A call outside a direct chat is the group's call.
    if (s.kind == K::call && !names.isDirect && network != ChatNetwork::instagram) s.kind = K::videoChat;
    return s;
}

// Builds the line from the parsed story record alone; no service map is involved, and people,
// actor and counts keep their defaults.
TelegramService storyLine(const StoryRef& story, const ServiceLineNames& names) {
    TelegramService s;
    s.kind = story.mention ? K::storyMention : K::story;
    s.network = ChatNetwork::telegram;
    s.outgoing = story.own;
    s.mine = story.own;
    // A mention names the other person: whom the user mentioned, or who mentioned the user.
    if (story.mention) s.text = story.own ? story.with : story.name;
    else s.text = story.name;
    // A saved name replaces the one in the record, but only for other people's stories. For the
    // user's own mention the text is story.with, which this step leaves alone.
    if (story.mxid && !story.own) {
        if (names.savedOf)
            if (auto saved = names.savedOf(*story.mxid); saved && !saved->isEmpty()) s.text = *saved;
    }
    if (story.media == StoryMedia::photo) s.media = TelegramMedia::photo;
    else if (story.media == StoryMedia::video) s.media = TelegramMedia::video;
    return s;
}

} // namespace

// The story key has priority, but a malformed story record does not end the search: the service
// map is then tried as usual.
std::optional<TelegramService> telegramServiceOf(const Json& content, const ServiceLineNames& names) {
    if (content.is_object() && content.contains("com.vantor.tg_story"))
        if (auto story = storyRefOf(content)) return storyLine(*story, names);
    const Json* line = serviceMap(content, "com.vantor.tg_service");
    // Separates a map without a kind, which gives none, from one with an unknown kind, which
    // becomes unsupported on the next line.
    if (!line || !wireKindName(*line)) return std::nullopt;
    const auto wire = knownKind(*line).value_or(WireKind{K::unsupported});
    return lineOf(*line, wire, ChatNetwork::telegram, names);
}

// Unlike the Telegram reader, an unknown kind gives no line at all.
std::optional<TelegramService> whatsappServiceOf(const Json& content, const ServiceLineNames& names) {
    const Json* line = serviceMap(content, "com.vantor.wa_service");
    if (!line) return std::nullopt;
    const auto wire = knownKind(*line);
    if (!wire) return std::nullopt;
    return lineOf(*line, *wire, ChatNetwork::whatsapp, names);
}

// Any map under the key gives a line, even one without a kind, because wire starts as unsupported
// and only the listed kinds replace it.
std::optional<TelegramService> instagramServiceOf(const Json& content, const ServiceLineNames& names) {
    const Json* line = serviceMap(content, "com.vantor.ig_service");
    if (!line) return std::nullopt;
    WireKind wire{K::unsupported};
    if (const auto known = knownKind(*line)) {
        switch (known->kind) {
        case K::viewOnce: case K::mediaFailed: case K::call:
            // Copies the whole entry, not just the kind, so that the sent flag of "view_once_sent"
            // survives.
            wire = *known;
            break;
        default:
            break;
        }
    }
    return lineOf(*line, wire, ChatNetwork::instagram, names);
}

// Mirrors the choices of telegramServiceOf: a readable story, or a service map with any text as
// its kind. A change to either function has to be made in both.
bool isTelegramServiceLine(const Json& content) {
    if (content.is_object() && content.contains("com.vantor.tg_story") && storyRefOf(content)) return true;
    const Json* line = serviceMap(content, "com.vantor.tg_service");
    return line && wireKindName(*line);
}

bool isWhatsappServiceLine(const Json& content) {
    const Json* line = serviceMap(content, "com.vantor.wa_service");
    return line && knownKind(*line).has_value();
}

// The presence of the map is enough, since instagramServiceOf turns every such map into a line.
bool isInstagramServiceLine(const Json& content) { return serviceMap(content, "com.vantor.ig_service") != nullptr; }

void installServiceLineReaders() {
    // The order is Telegram, WhatsApp, Instagram. The three functions have the same signature, so
    // the compiler would not notice a swap.
    setServiceLineReaders({isTelegramServiceLine, isWhatsappServiceLine, isInstagramServiceLine});
}

namespace {
// The full readers replace the key-presence defaults as soon as the library is loaded.
[[maybe_unused]] const bool installed = (installServiceLineReaders(), true);
} // namespace

} // namespace tolm
