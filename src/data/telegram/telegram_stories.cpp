/*
 * Converts stories, their areas, reactions, viewers and audiences between JSON and typed values,
 * and works out what to show, link or share. Parsing runs from the outside in: a peer parses its
 * stories, a story its areas and counts, and a bad inner element is dropped without losing the
 * outer one. TelegramStories holds the peers as raw JSON and parses them anew on each read through
 * storyPeers, on which peer and shown are built. Changes are made on copies, and of turns changed
 * peers back into raw JSON. TelegramPinnedStories joins pages of one peer's stories.
 */
#include "data/telegram/telegram_stories.h"

#include "base/json_read.h"
#include "content/message_content.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace tolm {

using Json = nlohmann::json;

namespace {

QString textOr(const Json& o, const char* key) { return json::text(o, key).value_or(QString()); }

// Turns NaN and infinity into none. Comparisons with NaN are false, so a check such as "w <= 0" in
// StoryArea::tryParse would let it through.
std::optional<double> finite(const Json& o, const char* key) {
    const auto n = json::number(o, key);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return n;
}

std::optional<QDateTime> secondsAt(const Json& o, const char* key) {
    const auto s = json::integer(o, key);
    // Up to the year 5000: later is no time a bridge means.
    if (!s || *s <= 0 || *s > 95617584000LL) return std::nullopt;
    // Whole seconds in UTC. The upper bound also turns away a present-day time given in
    // milliseconds: 1700000000000 is far above it.
    return QDateTime::fromSecsSinceEpoch(*s, Qt::UTC);
}

bool isWebAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

std::optional<QString> storyMxcOf(const Json& o, const char* key) {
    auto t = json::text(o, key);
    // The prefix alone is six characters long, so an address must have something after it.
    if (!t || !t->startsWith(QLatin1String("mxc://")) || t->size() <= 6) return std::nullopt;
    return t;
}

std::optional<QString> mxidOf(const Json& o, const char* key) {
    auto t = json::text(o, key);
    if (!t || !t->startsWith(QLatin1Char('@'))) return std::nullopt;
    return t;
}

StoryMedia storyMediaOf(const Json& o) {
    const QString m = textOr(o, "media");
    if (m == QLatin1String("photo")) return StoryMedia::photo;
    if (m == QLatin1String("video")) return StoryMedia::video;
    // An unknown medium does not drop the story: it still parses, but storyAllowsShare and
    // storyLink refuse it.
    return StoryMedia::unknown;
}

const char* mediaName(StoryMedia m) {
    switch (m) {
    case StoryMedia::photo: return "photo";
    case StoryMedia::video: return "video";
    case StoryMedia::unknown: break;
    }
    return "unknown";
}

const char* areaKindName(StoryAreaKind k) {
    switch (k) {
    case StoryAreaKind::post: return "post";
    case StoryAreaKind::link: return "link";
    case StoryAreaKind::geo: return "geo";
    case StoryAreaKind::venue: return "venue";
    case StoryAreaKind::reaction: return "reaction";
    case StoryAreaKind::weather: return "weather";
    }
    return "link";
}

// Compares with the names areaKindName writes, so reading and writing share one spelling. A new
// kind has to be added to this list as well as to that switch, or its areas are dropped on
// reading.
std::optional<StoryAreaKind> areaKindNamed(const QString& name) {
    for (auto k : {StoryAreaKind::post, StoryAreaKind::link, StoryAreaKind::geo, StoryAreaKind::venue,
                   StoryAreaKind::reaction, StoryAreaKind::weather})
        if (name == QLatin1String(areaKindName(k))) return k;
    return std::nullopt;
}

// These names serve both StoryPrivacy::toJson and its tryParse, so changing one also changes which
// stored audiences can be read.
const char* privacyName(StoryPrivacyKind k) {
    switch (k) {
    case StoryPrivacyKind::everyone: return "everyone";
    case StoryPrivacyKind::contacts: return "contacts";
    case StoryPrivacyKind::closeFriends: return "close_friends";
    case StoryPrivacyKind::selected: return "selected";
    }
    return "everyone";
}

// A positive integer id as the story lists give them.
std::vector<std::int64_t> positiveIds(const Json* list) {
    // Takes the result of json::member directly, so a null pointer (no such member) simply gives
    // no ids. Order and repeats are kept; ordered relies on the order for pinned stories.
    std::vector<std::int64_t> ids;
    if (!list || !list->is_array()) return ids;
    for (const Json& e : *list)
        if (auto n = json::integer(e); n && *n > 0) ids.push_back(*n);
    return ids;
}

} // namespace

// ---- reactions, areas, people

std::optional<StoryReaction> StoryReaction::tryParse(const Json& value) {
    // A text "emoji" settles the matter: when its length is wrong the result is none, and "custom"
    // is not tried.
    if (auto emoji = json::text(value, "emoji")) {
        // Counted in code points, since size() would count UTF-16 units: a flag emoji is 2 code
        // points but 4 units.
        const auto points = emoji->toUcs4().size();
        if (points >= 1 && points <= 16) return StoryReaction{emoji, std::nullopt};
        return std::nullopt;
    }
    // Custom ids pass 2^63: text, or an integer read exactly, never through a double.
    const Json* custom = json::member(value, "custom");
    if (!custom) return std::nullopt;
    QString id;
    // The unsigned test comes before the signed one, because is_number_integer is true for both
    // and reading an id above 2^63 - 1 as signed would spoil it. A negative number or another JSON
    // type leaves id empty and is refused below.
    if (custom->is_string()) id = json::qstr(custom->get_ref<const std::string&>());
    else if (custom->is_number_unsigned()) id = QString::number(custom->get<std::uint64_t>());
    else if (custom->is_number_integer() && custom->get<std::int64_t>() > 0) id = QString::number(custom->get<std::int64_t>());
    // The largest unsigned 64-bit number, 18446744073709551615, has exactly 20 digits.
    if (id.isEmpty() || id.size() > 20) return std::nullopt;
    // Compares with the plain digits 0 to 9, as QChar::isDigit would also accept the digits of
    // other scripts.
    for (QChar c : id)
        if (c < u'0' || c > u'9') return std::nullopt;
    return StoryReaction{std::nullopt, id};
}

Json StoryReaction::toJson() const {
    if (emoji) return Json{{"emoji", json::str(*emoji)}};
    return Json{{"custom", json::str(custom.value_or(QString()))}};
}

std::optional<StoryArea> StoryArea::tryParse(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto kind = areaKindNamed(textOr(value, "kind"));
    const auto x = finite(value, "x"), y = finite(value, "y"), w = finite(value, "w"), h = finite(value, "h");
    // The position may be negative, but an area without a positive width and height is dropped.
    if (!kind || !x || !y || !w || !h || *w <= 0 || *h <= 0) return std::nullopt;
    StoryArea a;
    a.kind = *kind;
    a.x = *x;
    a.y = *y;
    a.w = *w;
    a.h = *h;
    a.rotation = finite(value, "rotation").value_or(0);
    if (auto r = finite(value, "radius"); r && *r > 0) a.radius = r;
    a.title = textOr(value, "title").trimmed();
    a.address = textOr(value, "address").trimmed();
    a.dark = json::isTrue(value, "dark");
    a.flipped = json::isTrue(value, "flipped");
    a.emoji = textOr(value, "emoji").trimmed();
    // Accepts the same 32 bits written as signed or unsigned. A negative value is moved up by
    // 2^32: -1 becomes 4294967295 and -16777216 becomes 4278190080 (0xFF000000). Anything outside
    // both ranges leaves the default color.
    if (const auto c = json::integer(value, "color");
        c && *c >= std::numeric_limits<std::int32_t>::min() && *c <= std::numeric_limits<std::uint32_t>::max())
        a.color = std::uint32_t(*c < 0 ? *c + (std::int64_t(1) << 32) : *c);
    // From here on the kind decides which further members are required; lacking one drops the
    // whole area, so an area that parsed has what its kind needs.
    switch (a.kind) {
    case StoryAreaKind::post:
    case StoryAreaKind::link: {
        const QString url = textOr(value, "url");
        if (!isWebAddress(url)) return std::nullopt;
        a.url = url;
        break;
    }
    case StoryAreaKind::geo:
    case StoryAreaKind::venue: {
        const Json* p = json::member(value, "point");
        const auto lat = p ? finite(*p, "lat") : std::nullopt;
        const auto lon = p ? finite(*p, "lon") : std::nullopt;
        // Limits are inclusive: latitude runs from -90 to 90 and longitude from -180 to 180.
        if (!lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180) return std::nullopt;
        a.point = StoryPoint{*lat, *lon};
        // The title was trimmed above, so a venue named with blanks alone is dropped too. A geo
        // area may go without a title.
        if (a.kind == StoryAreaKind::venue && a.title.isEmpty()) return std::nullopt;
        break;
    }
    case StoryAreaKind::reaction: {
        const Json* r = json::member(value, "reaction");
        a.reaction = r ? StoryReaction::tryParse(*r) : std::nullopt;
        if (!a.reaction) return std::nullopt;
        break;
    }
    case StoryAreaKind::weather: {
        const auto t = finite(value, "temperature");
        if (a.emoji.isEmpty() || !t) return std::nullopt;
        a.temperature = *t;
        break;
    }
    }
    return a;
}

// Uses the member names tryParse reads, so a parsed area can be written and read again. Empty
// texts and unset optionals are left out, which reads back as the same empty value.
Json StoryArea::toJson() const {
    Json o = {{"kind", areaKindName(kind)}, {"x", x}, {"y", y}, {"w", w}, {"h", h}, {"rotation", rotation},
              {"dark", dark}, {"flipped", flipped}, {"color", color}};
    if (radius) o["radius"] = *radius;
    if (!url.isEmpty()) o["url"] = json::str(url);
    if (point) o["point"] = {{"lat", point->lat}, {"lon", point->lon}};
    if (!title.isEmpty()) o["title"] = json::str(title);
    if (!address.isEmpty()) o["address"] = json::str(address);
    if (reaction) o["reaction"] = reaction->toJson();
    if (!emoji.isEmpty()) o["emoji"] = json::str(emoji);
    // The kind decides, not the value, because 0 is a real temperature and cannot stand for
    // "none".
    if (kind == StoryAreaKind::weather) o["temperature"] = temperature;
    return o;
}

// A person's id must be above zero, whereas TelegramStoryPeer also takes negative ids.
std::optional<StoryPerson> StoryPerson::tryParse(const Json& value) {
    const auto peer = json::integer(value, "peer");
    if (!peer || *peer <= 0) return std::nullopt;
    return StoryPerson{*peer, textOr(value, "name"), storyMxcOf(value, "avatar"), mxidOf(value, "mxid")};
}

Json StoryPerson::toJson() const {
    Json o = {{"peer", peer}, {"name", json::str(name)}};
    if (avatar) o["avatar"] = json::str(*avatar);
    if (mxid) o["mxid"] = json::str(*mxid);
    return o;
}

Json StoryPrivacy::toJson() const {
    Json list = Json::array();
    // For close friends the list is written empty even if users holds ids, matching tryParse,
    // which ignores the list for that kind.
    if (kind != StoryPrivacyKind::closeFriends)
        for (auto u : users) list.push_back(u);
    return Json{{"kind", privacyName(kind)}, {"users", list}};
}

std::optional<StoryPrivacy> StoryPrivacy::tryParse(const Json& value) {
    const QString name = textOr(value, "kind");
    for (auto k : {StoryPrivacyKind::everyone, StoryPrivacyKind::contacts, StoryPrivacyKind::closeFriends,
                   StoryPrivacyKind::selected})
        if (name == QLatin1String(privacyName(k))) {
            StoryPrivacy p{k, {}};
            // A missing or malformed list still gives a valid audience, just with no users.
            if (k != StoryPrivacyKind::closeFriends) p.users = positiveIds(json::member(value, "users"));
            return p;
        }
    return std::nullopt;
}

std::optional<StoryViews> StoryViews::tryParse(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    StoryViews v{json::count(value, "views"), json::count(value, "reactions"), json::count(value, "forwards"), {}};
    if (const Json* recent = json::member(value, "recent"); recent && recent->is_array())
        for (const Json& e : *recent) {
            // Counts the people kept, not the elements read: with a bad first element, the second
            // to fourth can still fill the three places.
            if (v.recent.size() >= 3) break;
            if (auto p = StoryPerson::tryParse(e)) v.recent.push_back(std::move(*p));
        }
    return v;
}

Json StoryViews::toJson() const {
    Json list = Json::array();
    for (const auto& p : recent) list.push_back(p.toJson());
    return Json{{"views", views}, {"reactions", reactions}, {"forwards", forwards}, {"recent", list}};
}

std::optional<StoryCanSend> StoryCanSend::tryParse(const Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    // Comparing with true sends a missing "can" on to the limit branch rather than treating it as
    // permission. An answer that permits may come without "remains", which then stays unset.
    if (json::boolean(answer, "can") == true) {
        StoryCanSend can;
        can.remains = json::integer(answer, "remains");
        return can;
    }
    // A refusal must name one of the known limits. Otherwise the result is none, so a caller can
    // tell an unreadable answer from a refusal.
    const QString limit = textOr(answer, "limit");
    StoryCanSend can;
    if (limit == QLatin1String("count")) can.limit = StoryLimit::count;
    else if (limit == QLatin1String("week")) can.limit = StoryLimit::week;
    else if (limit == QLatin1String("month")) can.limit = StoryLimit::month;
    else if (limit == QLatin1String("premium")) can.limit = StoryLimit::premium;
    else return std::nullopt;
    can.until = secondsAt(answer, "until");
    return can;
}

std::optional<StoryReport> StoryReport::tryParse(const Json& answer) {
    const QString result = textOr(answer, "result");
    // Relies on the default kind of StoryReport standing for "reported"; the two other outcomes
    // set kind themselves.
    if (result == QLatin1String("reported")) return StoryReport{};
    if (result == QLatin1String("comment")) {
        const auto option = json::text(answer, "option");
        if (!option) return std::nullopt;
        StoryReport r;
        r.kind = Kind::comment;
        r.option = *option;
        r.optional = json::isTrue(answer, "optional");
        return r;
    }
    if (result != QLatin1String("choose")) return std::nullopt;
    StoryReport r;
    r.kind = Kind::choose;
    if (const Json* options = json::member(answer, "options"); options && options->is_array())
        for (const Json& e : *options) {
            auto option = json::text(e, "option");
            auto text = json::text(e, "text");
            // A blank text would give a choice nobody can read, so it is skipped. The text is
            // stored untrimmed, unlike the title below.
            if (option && text && !text->trimmed().isEmpty()) r.options.push_back({*option, *text});
        }
    // A request to choose is useless without a choice, so it fails when no option was readable.
    if (r.options.empty()) return std::nullopt;
    if (auto title = json::text(answer, "title"); title && !title->trimmed().isEmpty()) r.title = title->trimmed();
    return r;
}

// ---- stories

TelegramStory TelegramStory::withPinned(bool on) const {
    TelegramStory s = *this;
    s.pinned = on;
    return s;
}

// Passing none clears the audience; it does not mean "leave as it is", as it does in copyWith.
TelegramStory TelegramStory::withPrivacy(std::optional<StoryPrivacy> audience) const {
    TelegramStory s = *this;
    s.privacy = std::move(audience);
    return s;
}

TelegramStory TelegramStory::withReaction(const std::optional<StoryReaction>& r) const {
    // Without this early return, setting the reaction already held would go through the counts for
    // no change.
    if (r == reaction) return *this;
    TelegramStory s = *this;
    // Takes the user's old reaction out of the counts before adding the new one. With counts A 1,
    // B 4 and own reaction A, switching to B erases A and leaves B 5; clearing it instead leaves
    // just B 4. An old reaction missing from the counts is tolerated.
    if (reaction) {
        auto it = s.reactions.find(*reaction);
        if (it != s.reactions.end() && --it->second <= 0) s.reactions.erase(it);
    }
    // operator[] starts a reaction not yet counted at 0, so its first use gives 1.
    if (r) ++s.reactions[*r];
    s.reaction = r;
    return s;
}

std::optional<TelegramStory> TelegramStory::tryParse(const Json& value) {
    const auto id = json::integer(value, "id");
    // The id is the sole requirement. Missing dates become invalid QDateTime values, which the
    // code below tests with isValid().
    if (!id || *id <= 0) return std::nullopt;
    TelegramStory s;
    s.id = *id;
    s.date = secondsAt(value, "date").value_or(QDateTime());
    s.expiry = secondsAt(value, "expire_date").value_or(QDateTime());
    s.skipped = json::isTrue(value, "skipped");
    s.closeFriends = json::isTrue(value, "close_friends");
    s.pinned = json::isTrue(value, "pinned");
    s.isPublic = json::isTrue(value, "public");
    s.noForwards = json::isTrue(value, "no_forwards");
    s.expired = json::isTrue(value, "expired");
    s.media = storyMediaOf(value);
    // Seconds become rounded milliseconds: 12.3456 gives 12346. The upper bound keeps the product
    // well within the range of llround, and a length under half a millisecond rounds to 0 and
    // stays unset.
    if (auto d = finite(value, "duration"); d && *d > 0 && *d < 1.0e9)
        if (const auto ms = std::llround(*d * 1000.0); ms > 0) s.duration = std::chrono::milliseconds(ms);
    s.caption = textOr(value, "caption");
    if (auto html = json::text(value, "caption_html"); html && !html->trimmed().isEmpty()) s.captionHtml = html;
    if (const Json* areas = json::member(value, "areas"); areas && areas->is_array())
        for (const Json& e : *areas)
            if (auto a = StoryArea::tryParse(e)) s.areas.push_back(std::move(*a));
    if (const Json* r = json::member(value, "reaction")) s.reaction = StoryReaction::tryParse(*r);
    if (const Json* counts = json::member(value, "reactions"); counts && counts->is_array())
        for (const Json& e : *counts) {
            const Json* r = json::member(e, "reaction");
            auto reaction = r ? StoryReaction::tryParse(*r) : std::nullopt;
            const auto n = json::integer(e, "count");
            // Assigns rather than adds, so when a reaction is listed twice the later count stands.
            if (reaction && n && *n > 0) s.reactions[*reaction] = *n;
        }
    if (const Json* p = json::member(value, "privacy")) s.privacy = StoryPrivacy::tryParse(*p);
    if (const Json* v = json::member(value, "views")) s.views = StoryViews::tryParse(*v);
    return s;
}

Json TelegramStory::toJson() const {
    Json o = {{"id", id}, {"skipped", skipped}, {"close_friends", closeFriends}, {"pinned", pinned},
              {"public", isPublic}, {"no_forwards", noForwards}, {"expired", expired},
              {"media", mediaName(media)}, {"caption", json::str(caption)}};
    // An invalid date is left out rather than written as some number, so it reads back as invalid.
    if (date.isValid()) o["date"] = date.toSecsSinceEpoch();
    if (expiry.isValid()) o["expire_date"] = expiry.toSecsSinceEpoch();
    if (duration) o["duration"] = double(duration->count()) / 1000.0;
    if (captionHtml) o["caption_html"] = json::str(*captionHtml);
    Json areaList = Json::array();
    for (const auto& a : areas) areaList.push_back(a.toJson());
    o["areas"] = areaList;
    if (reaction) o["reaction"] = reaction->toJson();
    Json counts = Json::array();
    // A reaction is itself an object and cannot be a JSON key, so the map becomes a list of
    // reaction and count pairs.
    for (const auto& [r, n] : reactions) counts.push_back({{"reaction", r.toJson()}, {"count", n}});
    o["reactions"] = counts;
    if (privacy) o["privacy"] = privacy->toJson();
    if (views) o["views"] = views->toJson();
    return o;
}

// ---- peers and the strip

TelegramStoryPeer TelegramStoryPeer::copyWith(std::optional<std::int64_t> lastRead,
                                              std::optional<std::vector<TelegramStory>> list) const {
    // An argument of none keeps the current value, while an empty list that is passed does replace
    // the stories.
    TelegramStoryPeer p = *this;
    if (lastRead) p.maxRead = *lastRead;
    if (list) p.stories = std::move(*list);
    return p;
}

// Replaces the story with the same id in its place. A story the peer does not hold is not added,
// and the copy comes back unchanged.
TelegramStoryPeer TelegramStoryPeer::withStory(const TelegramStory& story) const {
    TelegramStoryPeer p = *this;
    for (auto& s : p.stories)
        if (s.id == story.id) s = story;
    return p;
}

// Peers with a negative id, and those without a first name, show the full name. Otherwise the
// first word is enough: "  Big Cat" gives "Big".
QString TelegramStoryPeer::label() const {
    if (peer < 0) return name;
    const QString first = firstName.trimmed();
    if (first.isEmpty()) return name;
    return first.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
}

// Index of the first story above the read mark: with ids 5, 7, 9 and maxRead 7 it is 2. When
// nothing or everything has been read it is 0, so viewing starts at the beginning; an empty list
// also gives 0, so callers must check before indexing.
int TelegramStoryPeer::startIndex() const {
    if (maxRead <= 0) return 0;
    for (std::size_t i = 0; i < stories.size(); ++i)
        if (stories[i].id > maxRead) return int(i);
    return 0;
}

std::optional<TelegramStoryPeer> TelegramStoryPeer::tryParse(const Json& value) {
    const auto id = json::integer(value, "peer");
    // Zero is no peer, but negative ids are valid and matter later: label, storyLink and
    // storyReply treat them differently from positive ones.
    if (!id || *id == 0) return std::nullopt;
    TelegramStoryPeer p;
    p.peer = *id;
    p.name = textOr(value, "name");
    p.firstName = textOr(value, "first_name");
    p.username = textOr(value, "username");
    p.avatar = storyMxcOf(value, "avatar");
    if (auto room = json::text(value, "room"); room && room->startsWith(QLatin1Char('!'))) p.room = room;
    p.premium = json::isTrue(value, "premium");
    p.verified = json::isTrue(value, "verified");
    p.group = json::isTrue(value, "group");
    p.repliesLocked = json::isTrue(value, "replies_locked");
    // A missing or negative mark becomes 0, which startIndex takes as nothing read.
    p.maxRead = std::max<std::int64_t>(0, json::integer(value, "max_read_id").value_or(0));
    if (const Json* list = json::member(value, "stories"); list && list->is_array())
        for (const Json& e : *list)
            if (auto s = TelegramStory::tryParse(e)) p.stories.push_back(std::move(*s));
    return p;
}

Json TelegramStoryPeer::toJson() const {
    Json o = {{"peer", peer},         {"name", json::str(name)},   {"first_name", json::str(firstName)},
              {"username", json::str(username)}, {"premium", premium}, {"verified", verified},
              {"group", group},       {"replies_locked", repliesLocked}, {"max_read_id", maxRead}};
    if (avatar) o["avatar"] = json::str(*avatar);
    if (room) o["room"] = json::str(*room);
    Json list = Json::array();
    for (const auto& s : stories) list.push_back(s.toJson());
    o["stories"] = list;
    return o;
}

std::vector<TelegramStoryPeer> TelegramStories::storyPeers() const {
    std::vector<TelegramStoryPeer> out;
    std::set<std::int64_t> seen;
    // The parse must succeed before the id is recorded, so an unreadable entry does not block a
    // later good one for the same peer. Of several good ones the first wins.
    for (const Json& e : peers)
        if (auto p = TelegramStoryPeer::tryParse(e); p && seen.insert(p->peer).second) out.push_back(std::move(*p));
    return out;
}

std::optional<TelegramStoryPeer> TelegramStories::peer(std::int64_t id) const {
    // The list is a temporary that lives as long as the loop, so the match can be moved out of it.
    // Every call parses all peers again, so fetch the list once when several are needed.
    for (auto& p : storyPeers())
        if (p.peer == id) return std::move(p);
    return std::nullopt;
}

std::vector<TelegramStoryPeer> TelegramStories::shown(const QDateTime& t) const {
    struct Entry {
        TelegramStoryPeer peer;
        bool unread;
        std::int64_t newest;
    };
    std::vector<Entry> live;
    for (const auto& p : storyPeers()) {
        std::vector<TelegramStory> kept;
        // A story expiring exactly at t is already gone, as is one without a valid expiry. A peer
        // left with no stories is not shown.
        for (const auto& s : p.stories)
            if (s.expiry.isValid() && s.expiry > t) kept.push_back(s);
        if (kept.empty()) continue;
        // Starts at the lowest number so that a peer whose live stories have no valid date sorts
        // after the dated ones of equal rank. The copy holds live stories alone, so an expired
        // unread story cannot mark the peer unread.
        Entry e{p.copyWith(std::nullopt, std::move(kept)), false, std::numeric_limits<std::int64_t>::min()};
        for (const auto& s : e.peer.stories) {
            e.unread = e.unread || e.peer.isUnread(s);
            if (s.date.isValid()) e.newest = std::max<std::int64_t>(e.newest, s.date.toSecsSinceEpoch());
        }
        live.push_back(std::move(e));
    }
    // Unread outranks premium, and premium outranks the date. A read premium peer at 300, an
    // unread plain one at 100 and an unread premium one at 50 come out as the third, the second,
    // the first. The stable sort keeps the stored order for ties.
    std::stable_sort(live.begin(), live.end(), [](const Entry& a, const Entry& b) {
        if (a.unread != b.unread) return a.unread;
        if (a.peer.premium != b.peer.premium) return a.peer.premium;
        return a.newest > b.newest;
    });
    std::vector<TelegramStoryPeer> out;
    out.reserve(live.size());
    for (auto& e : live) out.push_back(std::move(e.peer));
    return out;
}

TelegramStories TelegramStories::fromJson(const Json& value) {
    TelegramStories out;
    if (const Json* list = json::member(value, "peers"); list && list->is_array())
        for (const Json& e : *list)
            if (TelegramStoryPeer::tryParse(e)) out.peers.push_back(e);
    return out;
}

// Writes what the typed peers hold, so members unknown to them are not carried over, in contrast
// to fromJson.
TelegramStories TelegramStories::of(const std::vector<TelegramStoryPeer>& list) {
    TelegramStories out;
    for (const auto& p : list) out.peers.push_back(p.toJson());
    return out;
}

// Absent text, broken JSON and a document that is no object all give an empty value. Objects that
// are not valid peers stay in the list and are skipped later by storyPeers.
TelegramStories decodeTelegramStories(const std::optional<QString>& text) {
    TelegramStories stories;
    if (!text) return stories;
    const auto doc = json::parse(*text);
    if (!doc || !doc->is_object()) return stories;
    // Every stored object is kept as it was written.
    if (const Json* list = json::member(*doc, "peers"); list && list->is_array())
        for (const Json& e : *list)
            if (e.is_object()) stories.peers.push_back(e);
    return stories;
}

// Wraps the raw peers in the "peers" member that decodeTelegramStories looks for.
QString encodeTelegramStories(const TelegramStories& stories) {
    Json doc;
    doc["peers"] = stories.peers;
    return QString::fromStdString(doc.dump());
}

// ---- profile pages

std::optional<TelegramPinnedStories> TelegramPinnedStories::tryParse(const Json& value) {
    const auto count = json::integer(value, "count");
    const Json* p = json::member(value, "peer");
    auto peer = p ? TelegramStoryPeer::tryParse(*p) : std::nullopt;
    // A count of 0 is valid, and so is a peer with no stories, but both members must be there.
    if (!count || *count < 0 || !peer) return std::nullopt;
    return TelegramPinnedStories{*count, positiveIds(json::member(value, "pinned_to_top")), std::move(*peer)};
}

// Joins a later page to this one. The count and the pinned order come from the later page, being
// newer, while peer details and stories already loaded stay: ids 9, 8 followed by 8, 7 give 9, 8,
// 7 with this page's copy of 8.
TelegramPinnedStories TelegramPinnedStories::followedBy(const TelegramPinnedStories& next) const {
    TelegramPinnedStories out = *this;
    out.count = next.count;
    out.pinnedToTop = next.pinnedToTop;
    std::set<std::int64_t> loaded;
    for (const auto& s : peer.stories) loaded.insert(s.id);
    for (const auto& s : next.peer.stories)
        if (loaded.insert(s.id).second) out.peer.stories.push_back(s);
    return out;
}

std::optional<std::int64_t> TelegramPinnedStories::nextOffset() const {
    // Without stories there is no id to go on from, and front() below needs at least one.
    if (peer.stories.empty()) return std::nullopt;
    std::int64_t least = peer.stories.front().id;
    for (const auto& s : peer.stories) least = std::min(least, s.id);
    return least;
}

std::vector<TelegramStory> TelegramPinnedStories::ordered() const {
    std::vector<TelegramStory> out;
    std::set<std::int64_t> placed;
    // Pinned stories come first in the order of pinnedToTop, then the rest by falling id. Stories
    // 9, 8, 7, 3 with 3 and 8 pinned give 3, 8, 9, 7. A pinned id whose story is not loaded is
    // passed over, and the insert into placed keeps an id listed twice from appearing twice.
    for (auto id : pinnedToTop)
        for (const auto& s : peer.stories)
            if (s.id == id && placed.insert(id).second) out.push_back(s);
    std::vector<TelegramStory> rest;
    for (const auto& s : peer.stories)
        if (!placed.count(s.id)) rest.push_back(s);
    std::stable_sort(rest.begin(), rest.end(), [](const TelegramStory& a, const TelegramStory& b) { return a.id > b.id; });
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// ---- rules

bool storyAllowsShare(const TelegramStory& story, const QDateTime& t) {
    if (story.expired || story.media == StoryMedia::unknown || !story.isPublic || story.noForwards) return false;
    // A pinned story can be shared after its expiry time; any other must still be running at t.
    return story.pinned || (story.expiry.isValid() && story.expiry > t);
}

std::optional<QString> storyLink(const TelegramStoryPeer& peer, const TelegramStory& story) {
    if (peer.username.isEmpty() || story.expired || story.media == StoryMedia::unknown) return std::nullopt;
    // The public flag is asked for only with a positive peer id; a story of a negative id gets its
    // link without it.
    if (peer.peer > 0 && !story.isPublic) return std::nullopt;
    // The username is percent-encoded so that no character in it can break the path: "abc" with
    // story 12 gives the base followed by "/abc/s/12".
    return telegramShortLinkBase() + QLatin1Char('/') + QString::fromUtf8(QUrl::toPercentEncoding(peer.username)) +
           QStringLiteral("/s/") + QString::number(story.id);
}

StoryReplyField storyReply(const TelegramStoryPeer& peer) {
    // Tested before the lock, so a peer with a negative id that is no group has no reply field
    // even when its replies are locked.
    if (peer.peer < 0 && !peer.group) return StoryReplyField::none;
    if (peer.repliesLocked) return StoryReplyField::locked;
    return StoryReplyField::open;
}

} // namespace tolm
