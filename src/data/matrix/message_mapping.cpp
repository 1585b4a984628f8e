/*
 * Turns Matrix room events into the messages, list lines, reply quotes, reactions and delivery
 * marks the chat shows. MessageMapper::message does the main work: it collects an event's edits
 * through a TimelineView, picks the version to show, derives its kind, and fills a ChatMessage
 * from that kind and the fields of the content. What the mapper needs from outside (names,
 * members, bridge, dropped sends, upload progress) comes in a MappingContext, which the functions
 * at the end bind to the chat service. A quoted event that the window lacks is fetched once
 * through QuotedEvents, and a refresh callback then lets the caller build again. Edits are handled
 * oldest first, while the delivery walk depends on being fed events from newest to oldest.
 */
#include "data/matrix/message_mapping.h"

#include "base/async_errors.h"
#include "base/json_read.h"
#include "content/link_preview.h"
#include "content/message_content.h"
#include "content/message_copy.h"
#include "content/shared_contact.h"
#include "content/spoiler_text.h"
#include "data/matrix/core.h"
#include "data/places/geo.h"
#include "data/rates.h"
#include "data/matrix/first_read.h"
#include "data/matrix/names.h"
#include "data/matrix/room_helpers.h"
#include "data/matrix/send_queue.h"
#include "data/telegram/bot_markup_reader.h"
#include "data/telegram/content_readers.h"
#include "data/telegram/service_line_readers.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/timeline.h"
#include "base/event_types.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolm::matrix_service {

using Json = nlohmann::json;

namespace {

const QLatin1String kMessageEvent(mx::event_type::roomMessage);
const QLatin1String kSticker(mx::event_type::sticker);
const QLatin1String kEncrypted(mx::event_type::roomEncrypted);
const QLatin1String kCallInvite(mx::event_type::callInvite);
const QLatin1String kReplaceRelation("m.replace");
const QLatin1String kAnnotationRelation("m.annotation");


// A static object, so that objectAt can hand out a reference that outlives the call even when the
// key is missing.
const Json& emptyObject() {
    static const Json empty = Json::object();
    return empty;
}

// Answers an empty object for a missing key or a value of another type, so nested reads can be
// chained without a check at each level.
const Json& objectAt(const Json& o, const char* key) {
    const Json* v = json::member(o, key);
    return v && v->is_object() ? *v : emptyObject();
}

// Runs of white space as one blank, trimmed, cut to limit code points.
QString oneLine(const QString& text, int limit) {
    // Low surrogates are skipped in the count, so a character outside the basic plane counts once
    // and the cut falls before a whole character, never between the two halves of a pair. With
    // limit 2, a text of one emoji and "ab" is cut to the emoji and "a", three UTF-16 units.
    QString line = text.simplified();
    int points = 0;
    for (int i = 0; i < line.size(); ++i) {
        if (line[i].isLowSurrogate()) continue;
        if (++points > limit) return line.left(i);
    }
    return line;
}

// The text of an mxc address with a server part.
std::optional<QString> mxcRef(const QString& uri) {
    if (!uri.startsWith(QLatin1String("mxc://"))) return std::nullopt;
    const qsizetype end = uri.indexOf(QLatin1Char('/'), 6);
    if ((end < 0 ? uri.size() : end) <= 6) return std::nullopt;
    return uri;
}

const ServiceLineReaders& lineRecognisers() {
    static const ServiceLineReaders readers{isTelegramServiceLine, isWhatsappServiceLine, isInstagramServiceLine};
    return readers;
}

// Built on first use and shared by the mappers whose context brings no readers of its own.
const MessageFieldReaders& defaultFieldReaders() {
    static const MessageFieldReaders readers = defaultMessageFieldReaders();
    return readers;
}

bool isReplyEvent(const mx::Event& event) { return !event.inReplyTo().isEmpty(); }

} // namespace

// --- Field readers ------------------------------------------------------------------------

MessageFieldReaders defaultMessageFieldReaders() {
    // The mapper calls these readers without testing them, so every slot must hold a function. The
    // default update reader recognises nothing; announcements appear only when the context
    // supplies a reader for them.
    MessageFieldReaders r;
    r.update = [](const QString&, const Json&) -> std::optional<UpdateAnnouncement> { return std::nullopt; };
    r.buttons = [](const QString& sender, const QString& serverName, const Json& content) {
        return messageButtonsOf(sender, serverName, content);
    };
    r.markup = [](const Json& content) { return telegramMarkupOf(content); };
    r.quote = [](const Json& content) -> std::optional<TelegramQuote> {
        const Json* v = json::member(content, "com.vantor.tg_quote");
        if (!v || !v->is_object()) return std::nullopt;
        const auto text = json::text(*v, "text");
        // A quote of white space alone is dropped, but the text of an accepted quote is kept
        // untrimmed, so an offset given for it is not shifted.
        if (!text || text->trimmed().isEmpty()) return std::nullopt;
        TelegramQuote quote{*text, std::nullopt};
        // An offset that is negative or too large for an int is left out while the quote itself
        // stays, so a bad position costs only the position.
        if (auto offset = json::integer(*v, "offset"); offset && *offset >= 0 &&
                                                       *offset <= std::numeric_limits<int>::max())
            quote.offset = int(*offset);
        return quote;
    };
    r.via = [](const Json& content) -> std::optional<QString> {
        auto name = json::text(content, "com.vantor.tg_via");
        if (!name) return std::nullopt;
        // One leading @ is removed before the check, so "@gif" and "gif" both read as "gif", while
        // "@@gif" fails the pattern.
        if (name->startsWith(QLatin1Char('@'))) name = name->mid(1);
        // \z matches only at the very end of the text; a $ would also accept a name followed by a
        // line break.
        static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_]{1,32}\\z"));
        if (!shape.match(*name).hasMatch()) return std::nullopt;
        return name;
    };
    r.author = [](const Json& content) -> std::optional<QString> {
        const auto author = json::text(content, "com.vantor.tg_author");
        if (!author) return std::nullopt;
        QString line = oneLine(*author, 128);
        if (line.isEmpty()) return std::nullopt;
        return line;
    };
    r.venue = [](const Json& content) { return venueOf(content); };
    r.mentionsUser = [](const Json& content, const QString& userId) {
        const Json* m = json::member(content, "m.mentions");
        if (!m || !m->is_object()) return false;
        // A mention of the whole room counts for whichever user is asked about, so the list of
        // user ids is not needed then.
        if (json::isTrue(*m, "room")) return true;
        const Json* ids = json::member(*m, "user_ids");
        if (!ids || !ids->is_array()) return false;
        const std::string id = userId.toStdString();
        for (const Json& entry : *ids)
            if (entry.is_string() && entry.get_ref<const std::string&>() == id) return true;
        return false;
    };
    r.agentPill = [](const QString& sender, const QString& agentId, const Json& content) {
        // The empty check comes first because an event without a sender would otherwise equal an
        // unset agent id. Only the agent itself can have its messages shown as a pill; the same
        // flag from another sender is ignored.
        if (agentId.isEmpty() || sender != agentId) return false;
        return json::isTrue(objectAt(content, "com.vantor.agent"), "pill");
    };
    return r;
}

// Replaces empty slots with the defaults. A partly filled set must pass through here before it
// goes into a context, because the mapper calls the readers unchecked and calling an empty
// std::function throws.
MessageFieldReaders completedFieldReaders(MessageFieldReaders readers) {
    // A reader left empty keeps the default.
    const MessageFieldReaders d = defaultMessageFieldReaders();
    if (!readers.update) readers.update = d.update;
    if (!readers.buttons) readers.buttons = d.buttons;
    if (!readers.markup) readers.markup = d.markup;
    if (!readers.quote) readers.quote = d.quote;
    if (!readers.via) readers.via = d.via;
    if (!readers.author) readers.author = d.author;
    if (!readers.venue) readers.venue = d.venue;
    if (!readers.mentionsUser) readers.mentionsUser = d.mentionsUser;
    if (!readers.agentPill) readers.agentPill = d.agentPill;
    return readers;
}

// --- Windows ------------------------------------------------------------------------------

EventWindow::EventWindow(std::vector<mx::EventPtr> newestFirst)
    : events_(std::make_move_iterator(newestFirst.begin()), std::make_move_iterator(newestFirst.end())) {
    // One pass builds the id look-up and the lists of edits and reactions by target, so find and
    // related need no further scan. Related events keep the window's order, newest first; callers
    // that need them by time sort them.
    byId_.reserve(qsizetype(events_.size()));
    for (const auto& e : events_) {
        if (!e) continue;
        if (!e->eventId().isEmpty()) byId_.insert(e->eventId(), e);
        // An event can also be found by its transaction id. The first one met keeps the entry,
        // which in a newest-first window is the newest event of that transaction.
        if (const QString txid = e->transactionId(); !txid.isEmpty() && !byId_.contains(txid)) byId_.insert(txid, e);
        const QString relType = e->relationshipType();
        if (relType.isEmpty()) continue;
        const QString target = e->relationshipEventId();
        if (target.isEmpty()) continue;
        // Edits and annotations are the two relations indexed here; related answers an empty list
        // for any other type.
        if (relType == kReplaceRelation) edits_[target].push_back(e);
        else if (relType == kAnnotationRelation) annotations_[target].push_back(e);
    }
}

mx::EventPtr EventWindow::find(const QString& eventId) const { return byId_.value(eventId); }

std::vector<mx::EventPtr> EventWindow::related(const QString& eventId, const QString& relType) const {
    if (relType == kReplaceRelation) return edits_.value(eventId);
    if (relType == kAnnotationRelation) return annotations_.value(eventId);
    return {};
}

OpenTimelineView::OpenTimelineView(std::shared_ptr<mx::Timeline> timeline) : timeline_(std::move(timeline)) {}

OpenTimelineView::OpenTimelineView(std::shared_ptr<mx::Timeline> timeline,
                                   std::function<mx::EventPtr(const QString&)> find)
    : timeline_(std::move(timeline)), find_(std::move(find)) {}

const mx::TimelineEvents& OpenTimelineView::events() const { return timeline_->events(); }

mx::EventPtr OpenTimelineView::find(const QString& eventId) const {
    // A look-up given by the caller replaces the index completely; what it does not find is not
    // searched for in the timeline here.
    if (find_) return find_(eventId);
    // The index is built on the first look-up and reused after that. This method does not refresh
    // it, so events added to the timeline later are not found through the same view.
    if (!byId_) {
        // Oldest first, so that the newest event of an id or transaction id
        // wins, as in the timeline's own look-up.
        const auto& events = timeline_->events();
        byId_.emplace();
        byId_->reserve(qsizetype(events.size()));
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            const mx::EventPtr& e = *it;
            if (!e) continue;
            if (!e->eventId().isEmpty()) byId_->insert(e->eventId(), e);
            if (const QString txid = e->transactionId(); !txid.isEmpty()) byId_->insert(txid, e);
        }
    }
    return byId_->value(eventId);
}

std::vector<mx::EventPtr> OpenTimelineView::related(const QString& eventId, const QString& relType) const {
    return timeline_->aggregatedEvents(eventId, relType);
}

QuotedEvents::QuotedEvents(std::function<void(const QString&)> fetch) : fetch_(std::move(fetch)) {}

// Two kinds of empty are told apart: a null pointer means the id was never asked for, a pointer to
// a null event means it was asked for and has not arrived. The pointer leads into the map, so use
// it before the next put or request.
const mx::EventPtr* QuotedEvents::entry(const QString& eventId) const {
    const auto it = entries_.constFind(eventId);
    return it == entries_.constEnd() ? nullptr : &*it;
}

void QuotedEvents::put(const QString& eventId, mx::EventPtr event) {
    // Only real events are noted as arrived; storing a null event just marks the id as asked for.
    if (event) arrived_.push_back(eventId);
    entries_.insert(eventId, std::move(event));
}

void QuotedEvents::request(const QString& eventId) {
    if (entries_.contains(eventId)) return;
    // The empty entry goes in before the fetch starts. It stops a second request for the same id,
    // and a fetch that answers at once can replace it; inserted afterwards, it would wipe out that
    // answer.
    entries_.insert(eventId, nullptr);
    if (fetch_) fetch_(eventId);
}

namespace {

// The arguments are taken by value because the coroutine can run on after its caller has returned.
// The map is held weakly, so a fetch in flight does not keep it alive, and a late answer for a map
// that is gone is dropped.
QCoro::Task<> fetchInto(EventFinder find, QString eventId, std::weak_ptr<QuotedEvents> quoted,
                        std::function<void()> refresh) {
    mx::EventPtr found;
    try {
        found = co_await find(eventId);
    } catch (...) {
        co_return;  // the entry stays empty: not asked again while the map lives
    }
    auto map = quoted.lock();
    if (!map || !found) co_return;
    map->put(eventId, std::move(found));
    // The refresh comes after the put, so that a rebuild started by it already finds the event.
    // Nothing is refreshed when the event was not found.
    if (refresh) refresh();
}

} // namespace

std::shared_ptr<QuotedEvents> fetchingQuotedEvents(EventFinder find, std::function<void()> refresh,
                                                   CancelToken tasks) {
    // The fetch callback needs the map that is still being constructed, so it gets a shared slot
    // that is filled right after construction. The slot holds a weak pointer: a strong one would
    // make the map own itself through its own callback and never be freed.
    auto holder = std::make_shared<std::weak_ptr<QuotedEvents>>();
    auto quoted = std::make_shared<QuotedEvents>([holder, find = std::move(find), refresh = std::move(refresh),
                                                  tasks](const QString& id) {
        tasks.spawn(fetchInto(find, id, *holder, refresh));
    });
    *holder = quoted;
    return quoted;
}

const MessageFieldReaders& MessageMapper::fieldReaders() const {
    return context_.readers ? *context_.readers : defaultFieldReaders();
}

// --- Pure readers -------------------------------------------------------------------------

mx::EventPtr displayedEvent(const mx::EventPtr& event, const std::vector<mx::EventPtr>& edits) {
    // Expects the edits sorted oldest first and walks them from the back, so the newest one that
    // did not fail wins. With edits A, B and a failed C, B is shown. When no edit is usable, the
    // very same pointer comes back, and message() relies on that to tell whether an edit is shown.
    if (!event || event->redacted()) return event;
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        const mx::EventPtr& edit = *it;
        if (!edit || edit->status() == mx::SendState::error) continue;
        const Json& content = edit->content();
        // An edit carries the new text in m.new_content and a fallback for older clients around
        // it. Without that block, the edit's whole content is taken as the new version.
        const Json* replacement = json::member(content, "m.new_content");
        return edit->withContent(replacement && replacement->is_object() ? *replacement : content);
    }
    return event;
}

// Does not answer an empty text: a redacted event, or one with neither a body nor an extensible
// text, gets a fixed English phrase. Callers that want nothing in such a case have to read the
// body themselves.
QString libraryBody(const mx::Event& event) {
    if (event.redacted()) return QStringLiteral("Redacted");
    QString body = event.body();
    if (!body.isEmpty()) return body;
    if (auto text = extensibleText(event.content())) return *text;
    return QStringLiteral("Unknown message format of type \"") + event.type() + QLatin1Char('"');
}

QString plainTextOf(const mx::Event& event, bool hideReply, bool hideEdit) {
    const Json& content = event.content();
    const auto html = json::text(content, "formatted_body");
    const auto body = json::text(content, "body");
    static const QLatin1String header("Forwarded message from ");
    // A forwarded message is recognised only when both the plain and the formatted body start with
    // the header. Its text then comes from splitForward, and the hideReply and hideEdit flags are
    // not consulted.
    if (html && body && html->startsWith(header) && body->startsWith(header)) {
        if (auto split = splitForward(content)) return textWithoutReply(event.type(), split->first);
    }
    QString text = libraryBody(event);
    // The reply fallback is removed before the edit mark, because the "* " is looked for only at
    // the start of the text and a quoted block would stand in front of it.
    if (hideReply) text = withoutReplyFallback(text, content);
    if (hideEdit && event.relatesAs("m.replace") && text.startsWith(QLatin1String("* "))) text = text.mid(2);
    return text;
}

QString textOf(const mx::Event& event) {
    // A shared contact is tested first, so its text is built from the contact data and not from
    // the body that came with it.
    if (auto contact = SharedContact::of(event.content())) return contactBody(*contact);
    return plainTextOf(event, isReplyEvent(event));
}

// The text under which a message of this kind is shown. Service lines, encrypted messages and
// locations give none here; for files it is the caption alone, so a bare file name does not appear
// as text. message() fills in a location's text later when no venue was read.
QString shownTextOf(const mx::Event& shown, MessageKind kind) {
    switch (kind) {
    case MessageKind::encrypted: case MessageKind::telegramService: case MessageKind::location:
        return QString();
    case MessageKind::sticker:
        return json::text(shown.content(), "body").value_or(QString());
    case MessageKind::text: case MessageKind::other:
        return textOf(shown);
    default:
        return kindHasFile(kind) ? captionOf(shown.content()) : textOf(shown);
    }
}

// The one-line text for a chat list. Unlike shownTextOf it always strips the reply and edit
// fallbacks and hides spoilers, so a hidden passage is not given away outside the open chat.
QString listTextOf(const mx::Event& event, MessageKind kind) {
    const Json& content = event.shownContent();
    switch (kind) {
    case MessageKind::text: {
        // A formatted message reads as its words, not as the source it was written in.
        const auto html = formattedHtmlOf(content);
        const QString plain = plainTextOf(event, true, true);
        return maskSpoilers(html ? formattedPlainText(plain, html) : plain, html);
    }
    case MessageKind::telegramService: case MessageKind::encrypted: case MessageKind::location:
        return QString();
    case MessageKind::other:
        if (event.type() == kMessageEvent) return json::text(content, "body").value_or(QString());
        if (isPollStart(event)) return extensibleText(content).value_or(QString());
        return QString();
    case MessageKind::sticker:
        return json::text(content, "body").value_or(QString());
    default: {
        const QString caption = captionOf(content);
        if (const auto html = captionHtmlOf(content)) return formattedPlainText(caption, html);
        return caption;
    }
    }
}

// Accepts fractions, since some senders write sizes and durations as floating-point numbers:
// 1499.6 becomes 1500. The bound of 9.0e18 lies below the largest 64-bit integer, about 9.22e18,
// so the rounding cannot overflow. Negative values pass; callers reject them where they make no
// sense.
std::optional<std::int64_t> roundedIntOf(const Json* map, const char* key) {
    if (!map) return std::nullopt;
    const auto n = json::number(*map, key);
    if (!n || !std::isfinite(*n) || std::fabs(*n) > 9.0e18) return std::nullopt;
    return std::int64_t(std::llround(*n));
}

namespace {

std::optional<Venue> placeNameOf(const Json& content) {
    // The stable key is tried before the unstable one, and a blank description under the first
    // does not stop the search in the second.
    for (const char* key : {"m.location", "org.matrix.msc3488.location"}) {
        const auto description = json::text(objectAt(content, key), "description");
        if (description && !description->trimmed().isEmpty()) return Venue{venueLine(*description), QString()};
    }
    return std::nullopt;
}

} // namespace

// Clients and bridges mark hidden media under different keys, so any one of the four marks is
// enough. The last is the bridge's mark inside the info block instead of at the top level.
bool isSpoiler(const Json& content) {
    if (json::isTrue(content, "page.codeberg.everypizza.msc4193.spoiler")) return true;
    if (json::text(objectAt(content, "town.robin.msc3725.content_warning"), "type") ==
        QStringLiteral("town.robin.msc3725.spoiler"))
        return true;
    if (json::isTrue(content, "fi.mau.telegram.spoiler")) return true;
    return json::isTrue(objectAt(content, "info"), "fi.mau.telegram.spoiler");
}

Attachment attachmentOf(const mx::Event& event) {
    const Json& content = event.content();
    const Json& info = objectAt(content, "info");
    Attachment a;
    // Without a filename key the body stands in for the name, and for a body that is missing
    // libraryBody supplies its fixed phrase, so the name is not left empty for that reason.
    a.name = json::text(content, "filename").value_or(libraryBody(event));
    // Sizes that cannot be real (negative, or past what a screen holds) are left out.
    if (auto size = roundedIntOf(&info, "size"); size && *size >= 0) a.size = size;
    auto dimension = [&](const char* key) -> std::optional<int> {
        const auto v = roundedIntOf(&info, key);
        if (!v || *v < 0 || *v > std::numeric_limits<int>::max()) return std::nullopt;
        return int(*v);
    };
    a.width = dimension("w");
    a.height = dimension("h");
    auto mime = json::text(info, "mimetype");
    // An encrypted file may carry its type in the file block, so that is the second choice. The
    // type is stored in lower case, which lets later comparisons be plain ones.
    if (!mime || mime->isEmpty()) mime = json::text(objectAt(content, "file"), "mimetype");
    if (mime && !mime->isEmpty()) a.mimeType = mime->toLower();
    const Json& audio = objectAt(content, "org.matrix.msc1767.audio");
    // The audio block wins over info when both give a duration. A negative value there is dropped
    // without trying info again, because the fallback is for an absent number only.
    auto duration = roundedIntOf(&audio, "duration");
    if (!duration) duration = roundedIntOf(&info, "duration");
    if (duration && *duration >= 0) a.duration = std::chrono::milliseconds(*duration);
    if (const Json* wave = json::member(audio, "waveform"); wave && wave->is_array()) {
        a.waveform.reserve(wave->size());
        for (const Json& v : *wave) {
            if (!v.is_number()) continue;
            const double d = v.get<double>();
            // Levels are clamped to 0..1024 before rounding, so a huge number does not reach the
            // conversion to int: 1500 gives 1024, -3 gives 0, 511.6 gives 512. Entries that are
            // not numbers are skipped, so the result can be shorter than the array sent.
            a.waveform.push_back(d >= 1024 ? 1024 : d <= 0 ? 0 : int(std::lround(d)));
        }
    }
    const Json* thumbFile = json::member(info, "thumbnail_file");
    a.hasThumbnail = json::text(info, "thumbnail_url").has_value() || (thumbFile && thumbFile->is_object());
    a.spoiler = isSpoiler(content);
    return a;
}

std::optional<QString> reactionKeyOf(const mx::Event& event) {
    const Json& rel = objectAt(event.content(), "m.relates_to");
    auto key = json::text(rel, "key");
    if (!key) return std::nullopt;
    return key;
}

// An edit is a room message by type too, but it changes another message and must not get a row of
// its own, hence the relation test. Encrypted events count, so a message that cannot be read still
// has its place.
bool isMessageEvent(const mx::Event& event) {
    const QString& type = event.type();
    if (type != kMessageEvent && type != kEncrypted && type != kSticker) return false;
    return !event.redacted() && !event.relatesAs("m.replace");
}

bool isCallInvite(const mx::Event& event) {
    if (event.type() != kCallInvite || event.redacted()) return false;
    const Json& content = event.content();
    // An invite that names a conference is not a call to this chat and is left out; a null conf_id
    // counts as none. Without a textual call_id the invite is not shown either.
    const Json* conf = json::member(content, "conf_id");
    if (conf && !conf->is_null()) return false;
    return json::text(content, "call_id").has_value();
}

bool isPollStart(const mx::Event& event) {
    const QString& type = event.type();
    return !event.redacted() && (type == QLatin1String(mx::event_type::pollStart) ||
                                 type == QLatin1String(mx::event_type::pollStartStable));
}

bool isShownEvent(const mx::Event& event) { return isMessageEvent(event) || isCallInvite(event) || isPollStart(event); }

// --- The mapper ---------------------------------------------------------------------------

MessageMapper::MessageMapper(MappingContext context) : context_(std::move(context)) {
    // Both ids are worked out once, since they are compared for many events. The ghost is the
    // puppet that stands for the user in a bridged room; the agent id falls back to the service
    // account of the user's own server when the context leaves it empty.
    if (context_.bridgeRoom) ownGhost_ = context_.bridgeRoom->ownGhost();
    agentId_ = context_.agentId;
    if (agentId_.isEmpty() && !context_.ownServerName.isEmpty())
        agentId_ = ServiceAccountIds::forDomain(context_.ownServerName).agent;
}

bool MessageMapper::isMine(const QString& senderId) const {
    // An event without a sender is nobody's. Without this test it would count as the user's own
    // whenever ownUserId is empty as well.
    if (senderId.isEmpty()) return false;
    return senderId == context_.ownUserId || (ownGhost_ && senderId == *ownGhost_);
}

bool MessageMapper::takenBack(const mx::Event& event) const {
    return context_.dropped && context_.dropped(event.localId());
}

QString MessageMapper::nameOf(const QString& userId) const {
    // The order is the user's saved name, the member's display name, then a name made from the id;
    // an empty name at one step falls through to the next. An empty id is replaced first, so that
    // the look-ups and the fallback have something to work on.
    const QString id = userId.isEmpty() ? QStringLiteral("@unknown:unknown") : userId;
    if (context_.savedName)
        if (auto saved = context_.savedName(id); saved && !saved->isEmpty()) return *saved;
    if (context_.member)
        if (auto member = context_.member(id); member && !member->displayName.isEmpty()) return member->displayName;
    return mx::fallbackNameOf(id);
}

std::optional<QString> MessageMapper::avatarOf(const QString& userId) const {
    if (!context_.member) return std::nullopt;
    const auto member = context_.member(userId);
    if (!member) return std::nullopt;
    return mxcRef(member->avatarUrl);
}

bool MessageMapper::isTelegramBridgeSide(const QString& senderId) const {
    // The portal test must come first, because the next line dereferences the bridge room, which a
    // plain room does not have.
    if (!isPortalOf(ChatNetwork::telegram)) return false;
    const Bridge& bridge = context_.bridgeRoom->bridge;
    return senderId == bridge.botUserId || bridge.isGhost(senderId);
}

bool MessageMapper::quietLine(const mx::Event& event) const {
    return isPortalOf(ChatNetwork::telegram) && event.type() == kMessageEvent && telegramQuietLine(event.shownContent());
}

MessageKind MessageMapper::kind(const mx::Event& event) const {
    return messageKindOf(event.type(), event.shownContent(), isPortalOf(ChatNetwork::instagram),
                         isPortalOf(ChatNetwork::telegram), isPortalOf(ChatNetwork::whatsapp), lineRecognisers());
}

ServiceLineRoom MessageMapper::serviceRoom() const {
    ServiceLineRoom room;
    room.bridgeRoom = context_.bridgeRoom;
    room.hasDirectPartner = context_.hasDirectPartner;
    room.ownUserId = context_.ownUserId;
    // Differs from MessageMapper::nameOf: an unknown member gives an empty name, not one made from
    // the id. The callback holds this mapper's address, so the room description must not outlive
    // the mapper.
    room.nameOf = [this](const QString& id) {
        if (!context_.member) return QString();
        const auto member = context_.member(id);
        return member ? member->displayName : QString();
    };
    room.savedName = context_.savedName;
    room.nowMs = context_.nowMs;
    room.calls = context_.calls;
    return room;
}

std::optional<TelegramService> MessageMapper::service(const mx::Event& shown) const {
    return serviceOf(shown, serviceRoom());
}

std::vector<mx::EventPtr> MessageMapper::edits(const mx::Event& event, const TimelineView* window) const {
    std::vector<mx::EventPtr> found;
    if (!window || event.eventId().isEmpty()) return found;
    for (auto& edit : window->related(event.eventId(), kReplaceRelation)) {
        // Only the author may edit a message, so an edit from anyone else is ignored; without the
        // sender test any member could rewrite another's words. Failed edits stay in the list on
        // purpose: displayedEvent skips them, but message() needs them for the status.
        if (!edit || edit->senderId() != event.senderId() || edit->type() != kMessageEvent || edit->redacted() ||
            takenBack(*edit))
            continue;
        found.push_back(std::move(edit));
    }
    // Oldest first, the order displayedEvent expects when it takes the newest from the back.
    std::stable_sort(found.begin(), found.end(), [](const mx::EventPtr& a, const mx::EventPtr& b) {
        return a->originServerTs() < b->originServerTs();
    });
    return found;
}

mx::EventPtr MessageMapper::shown(const mx::EventPtr& event, const TimelineView* window) const {
    // Without a window the edits are unknown and the event is shown as it stands. With one, the
    // event must not be null.
    if (!window) return event;
    return displayedEvent(event, edits(*event, window));
}

std::optional<ReplyPreview> MessageMapper::replyPreview(const mx::Event& event, const TimelineView* window,
                                                        QuotedEvents* quoted) const {
    const QString id = event.inReplyTo();
    if (id.isEmpty()) return std::nullopt;
    mx::EventPtr replied = window ? window->find(id) : nullptr;
    if (!replied && quoted) {
        // The request returns at once: the first build usually finds an empty entry and gives no
        // preview, and the build after the refresh finds the event. Since an asked id is not
        // fetched again, calling this on every build is cheap.
        quoted->request(id);
        if (const mx::EventPtr* entry = quoted->entry(id)) replied = *entry;
    }
    if (!replied || replied->redacted()) return std::nullopt;
    // The quote shows the replied message in its edited form, while the sender below is taken from
    // the event itself.
    const mx::EventPtr shownReplied = shown(replied, window);
    const MessageKind repliedKind = kind(*shownReplied);
    ReplyPreview preview;
    preview.text = shownTextOf(*shownReplied, repliedKind);
    if (repliedKind == MessageKind::text) {
        // The quote reads the words of a formatted original, not its source.
        const auto html = formattedHtmlOf(shownReplied->content());
        if (html) preview.text = formattedPlainText(preview.text, html);
        preview.text = maskSpoilers(preview.text, html);
    }
    if (repliedKind == MessageKind::telegramService) preview.service = service(*shownReplied);
    // The quoted passage belongs to the reply, not to the message replied to, so it is read from
    // the replying event.
    if (isPortalOf(ChatNetwork::telegram)) preview.quote = fieldReaders().quote(event.shownContent());
    preview.eventId = id;
    preview.senderId = replied->senderId();
    preview.senderName = nameOf(replied->senderId());
    preview.kind = repliedKind;
    return preview;
}

std::vector<Reaction> MessageMapper::reactions(const mx::Event& event, const TimelineView* window) const {
    std::vector<Reaction> out;
    if (!window || event.eventId().isEmpty()) return out;
    std::vector<mx::EventPtr> given;
    for (auto& r : window->related(event.eventId(), kAnnotationRelation)) {
        // Reactions still sending count; failed, withdrawn and deleted-while-sending ones do not.
        if (!r || r->redacted() || r->status() == mx::SendState::error || takenBack(*r)) continue;
        given.push_back(std::move(r));
    }
    if (given.empty()) return out;
    std::stable_sort(given.begin(), given.end(), [](const mx::EventPtr& a, const mx::EventPtr& b) {
        return a->originServerTs() < b->originServerTs();
    });
    // A list and not a map, so that the keys keep the order in which each was first given. The
    // search is linear, which suits the few different keys a message has.
    std::vector<std::pair<QString, std::vector<QString>>> byKey;
    for (const auto& r : given) {
        const auto key = reactionKeyOf(*r);
        if (!key) continue;
        auto slot = std::find_if(byKey.begin(), byKey.end(), [&](const auto& e) { return e.first == *key; });
        if (slot == byKey.end()) {
            byKey.push_back({*key, {}});
            slot = std::prev(byKey.end());
        }
        // A person counts once per key even if the same reaction arrives twice. Two events with
        // one key from the same sender and one from another give a count of 2, not 3.
        if (std::find(slot->second.begin(), slot->second.end(), r->senderId()) == slot->second.end())
            slot->second.push_back(r->senderId());
    }
    out.reserve(byKey.size());
    for (const auto& [key, senders] : byKey) {
        Reaction reaction;
        reaction.key = key;
        reaction.count = std::int64_t(senders.size());
        reaction.mine = !context_.ownUserId.isEmpty() &&
                        std::find(senders.begin(), senders.end(), context_.ownUserId) != senders.end();
        reaction.people.reserve(senders.size());
        for (const QString& sender : senders) {
            const bool known = context_.member && context_.member(sender).has_value();
            // Members may be loaded lazily, so an unknown reactor is asked for here and meanwhile
            // shown under a fallback name. Malformed ids are not asked for.
            if (!known && context_.loadMember && mx::isValidUserId(sender)) context_.loadMember(sender);
            Person person;
            person.mxid = sender.isEmpty() ? QStringLiteral("@unknown:unknown") : sender;
            person.name = nameOf(sender);
            person.avatar = avatarOf(sender);
            reaction.people.push_back(std::move(person));
        }
        out.push_back(std::move(reaction));
    }
    return out;
}

// At most one half of the pair is filled: in a bridged room the preview the bridge put into the
// content, elsewhere the first link of the text, for which a preview still has to be obtained. The
// sender's no_preview mark is honoured only in the second case.
std::pair<std::optional<LinkPreview>, std::optional<QString>> MessageMapper::linkPreviewOf(const mx::Event& shown,
                                                                                           MessageKind kind) const {
    if (kind != MessageKind::text || shown.type() != kMessageEvent) return {};
    const Json& content = shown.content();
    if (context_.bridgeRoom) return {bridgedLinkPreviewOf(content), std::nullopt};
    if (json::isTrue(content, "com.vantor.no_preview")) return {};
    const QString body = json::text(content, "body").value_or(QString());
    // The reply fallback goes first, or a link in the quoted message would be taken for a link of
    // this one.
    return {std::nullopt, firstLinkOf(withoutReplyFallback(body, content))};
}

// Builds the whole message afresh. Two events are in play: event is the one first sent and gives
// identity, sender, time and send status; shown is its newest usable edit, or the same event, and
// gives kind and content. Mixing them up would, for example, move an edited message to the time of
// its edit. A null event gives a blank message, not a null pointer.
ChatMessagePtr MessageMapper::message(const mx::EventPtr& eventPtr, const TimelineView* window,
                                      QuotedEvents* quoted, const MessageOptions& options) const {
    auto m = std::make_shared<ChatMessage>();
    if (!eventPtr) return m;
    const mx::Event& event = *eventPtr;
    const MessageFieldReaders& readers = fieldReaders();

    // A caller that already has the edits can pass them in and save the look-up. They must be
    // filtered and sorted as edits() does it.
    const std::vector<mx::EventPtr> editList = options.edits ? *options.edits : edits(event, window);
    const mx::EventPtr shownPtr = displayedEvent(eventPtr, editList);
    const mx::Event& shown = *shownPtr;
    const Json& content = shown.content();
    const QString& sender = event.senderId();
    const MessageKind kind = this->kind(shown);
    const bool telegram = isPortalOf(ChatNetwork::telegram);
    const bool shownIsMessage = shown.type() == kMessageEvent;

    m->id = event.eventId();
    m->localId = event.localId();
    m->senderId = sender;
    m->senderName = nameOf(sender);
    m->senderAvatar = avatarOf(sender);
    m->kind = kind;
    m->text = shownTextOf(shown, kind);
    if (kind == MessageKind::text) {
        m->html = formattedHtmlOf(content);
        m->emote = isEmote(content);
        m->update = readers.update(sender, content);
    } else if (kindHasFile(kind) && kind != MessageKind::sticker) {
        m->html = captionHtmlOf(content);
    }

    std::int64_t ms = event.originServerTs();
    // The bridge copies messages the user sent from other devices under the user's own id, so for
    // those the time noted in the content is preferred to the server's; the server's time is the
    // fallback.
    if (context_.bridgeRoom && !sender.isEmpty() && sender == context_.ownUserId) ms = originalTime(event.content(), ms);
    m->time = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    m->isMine = isMine(sender);

    // Status: the message's own send, then its edits, then the bridge, then receipts.
    auto anyEdit = [&](mx::SendState state) {
        return std::any_of(editList.begin(), editList.end(), [&](const mx::EventPtr& e) { return e && e->status() == state; });
    };
    // The first match wins, so the order is a ranking. A message that was sent, has one failed
    // edit and one still sending shows as error; a read receipt counts only when nothing before it
    // applies.
    if (event.status() == mx::SendState::error) m->status = MessageStatus::error;
    else if (event.status() == mx::SendState::sending) m->status = MessageStatus::sending;
    else if (anyEdit(mx::SendState::error)) m->status = MessageStatus::error;
    else if (anyEdit(mx::SendState::sending)) m->status = MessageStatus::sending;
    else if (options.delivery == TelegramDelivery::failed) m->status = MessageStatus::failed;
    else if (options.delivery == TelegramDelivery::pending) m->status = MessageStatus::sending;
    else if (options.read) m->status = MessageStatus::read;
    else m->status = MessageStatus::sent;

    if (shownPtr != eventPtr) {
        // The newest edit that did not fail is the one shown.
        const auto newest = std::find_if(editList.rbegin(), editList.rend(), [](const mx::EventPtr& e) {
            return e && e->status() != mx::SendState::error;
        });
        // The flag is read from the edit event itself, because shown already carries the
        // replacement content, where a flag set outside m.new_content is lost. An edit with the
        // flag still changes the text but leaves no edited mark.
        if (newest != editList.rend() && !json::isTrue((*newest)->content(), "com.beeper.dont_render_edited")) {
            m->isEdited = true;
            m->editedAt = QDateTime::fromMSecsSinceEpoch(shown.originServerTs(), Qt::UTC);
        }
    }

    if (kindHasFile(kind)) {
        // A GIF that refers to a web service is shown from that reference; one without it falls
        // back to being an ordinary attachment, so a file message has one of the two.
        if (kind == MessageKind::gif) m->gif = webGifOf(content);
        if (!m->gif) m->attachment = attachmentOf(shown);
    }
    m->replyTo = replyPreview(event, window, quoted);
    m->reactions = reactions(event, window);
    m->forwardedFrom = forwardOf(content);
    m->buttons = readers.buttons(sender, context_.ownServerName, content);

    if (kind == MessageKind::telegramService) {
        m->service = service(shown);
        if (telegram && shownIsMessage) m->story = storyRefOf(content);
    }
    // Three kinds of message are drawn as a centred line and not as a bubble: an agent's pill, a
    // service event that says so itself, and a story mention. This must follow the block above,
    // which fills service and story.
    if (kind == MessageKind::text && readers.agentPill(sender, agentId_, content)) m->asLine = true;
    else if (m->service && m->service->isLine()) m->asLine = true;
    else if (m->story && m->story->mention) m->asLine = true;

    if (kind == MessageKind::location) {
        if (auto geo = json::text(content, "geo_uri"); geo && geo->startsWith(QLatin1String("geo:"))) m->geoUri = geo;
        m->venue = readers.venue(content);
        m->isLive = isLiveLocation(content);
        // Runs after the kind's own text was set, which is empty for a location, so the body is
        // shown only when no venue was recognised. The place name found here may still be none.
        if (!m->venue) {
            // Other clients name the place in the location block and describe it in the body.
            m->venue = placeNameOf(content);
            m->text = json::text(content, "body").value_or(QString());
        }
    }
    if (kind == MessageKind::text) m->contact = SharedContact::of(content);
    if (kind == MessageKind::sticker) m->sticker = stickerRefOf(content);
    if (kind == MessageKind::image || kind == MessageKind::video) m->album = albumOf(content);
    m->unresolvedReel = kind == MessageKind::image && isPortalOf(ChatNetwork::instagram) && unresolvedReelOf(content);
    // Progress is asked for only while the message is being sent, under its local id, since it has
    // no final server id yet.
    if (event.status() == mx::SendState::sending && context_.uploadProgress)
        m->progress = context_.uploadProgress(event.localId());
    if (m->service && m->service->kind == TelegramServiceKind::poll && telegram && shownIsMessage)
        m->poll = TelegramPoll::of(content);

    const bool messageOrSticker = event.type() == kMessageEvent || event.type() == kSticker;
    const bool bridgeSide = isTelegramBridgeSide(sender);
    if (messageOrSticker && bridgeSide) m->markup = readers.markup(content);
    if (bridgeSide) m->author = readers.author(content);
    // The user's own messages are accepted besides those from the bridge side, as they too can
    // have been sent through an inline bot. From other senders the mark is ignored, so a member
    // cannot claim one.
    if (messageOrSticker && telegram && (bridgeSide || (!sender.isEmpty() && sender == context_.ownUserId)))
        m->viaBot = readers.via(content);

    std::tie(m->linkPreview, m->previewUrl) = linkPreviewOf(shown, kind);
    // Read from the message as first sent, so an edit does not change whether it mentions the
    // user. One's own messages, including those of one's ghost, do not count.
    m->mentionsMe = !context_.ownUserId.isEmpty() && !isMine(sender) &&
                    readers.mentionsUser(event.content(), context_.ownUserId);
    if (telegram && shownIsMessage) m->repliedStory = storyReplyOf(content);
    return m;
}

// --- Read marks and deliveries --------------------------------------------------------------

namespace {

// A template because the open timeline and a plain list of events are different containers. Null
// entries are skipped, and the container's size means that no event starts the read part.
template <class Events>
std::size_t firstReadIndexIn(const Events& events, const std::set<QString>& me, const std::set<QString>& readEventIds) {
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i] && startsRead(*events[i], me, readEventIds)) return i;
    return events.size();
}

template <class Events>
std::map<QString, TelegramDelivery> deliveriesAmong(const Events& events, const QString& bridgeBot) {
    std::map<QString, TelegramDelivery> reports;
    if (bridgeBot.isEmpty()) return reports;
    for (const auto& e : events) {
        // Only the bridge bot's reports count; otherwise any member could mark messages as
        // delivered or failed.
        if (!e || e->type() != QLatin1String(mx::event_type::messageSendStatus) || e->senderId() != bridgeBot) continue;
        const auto target = sendStatusTarget(e->content());
        // The first usable report of a message wins, which is the latest one when the events run
        // from newest to oldest. A report with an unknown status is not stored, so an older one
        // can still speak for the message.
        if (!target || reports.count(*target)) continue;
        const auto status = json::text(e->content(), "status");
        if (!status) continue;
        if (auto delivery = telegramDeliveryOf(*status)) reports.emplace(*target, *delivery);
    }
    return reports;
}

} // namespace

std::size_t firstReadIndex(const mx::TimelineEvents& events, const std::set<QString>& me,
                           const std::set<QString>& readEventIds) {
    return firstReadIndexIn(events, me, readEventIds);
}

std::size_t firstReadIndex(const std::vector<mx::EventPtr>& events, const std::set<QString>& me,
                           const std::set<QString>& readEventIds) {
    return firstReadIndexIn(events, me, readEventIds);
}

std::map<QString, TelegramDelivery> deliveriesIn(const mx::TimelineEvents& events, const QString& bridgeBot) {
    return deliveriesAmong(events, bridgeBot);
}

std::map<QString, TelegramDelivery> deliveriesIn(const std::vector<mx::EventPtr>& events, const QString& bridgeBot) {
    return deliveriesAmong(events, bridgeBot);
}

DeliveryWalk::DeliveryWalk(std::map<QString, TelegramDelivery> reports,
                           std::function<std::optional<TelegramDelivery>(const QString&)> kept,
                           std::int64_t sessionStartMs, QString ownUserId, bool portal)
    : reports_(std::move(reports)), kept_(std::move(kept)), sessionStartMs_(sessionStartMs),
      ownUserId_(std::move(ownUserId)), portal_(portal) {}

// Must be called from the newest event to the oldest, because it remembers whether a newer message
// was delivered. An event that is not the user's own, or not sent yet, gives none and leaves that
// memory alone.
std::optional<TelegramDelivery> DeliveryWalk::next(const mx::Event& event) {
    if (!portal_ || ownUserId_.isEmpty() || event.senderId() != ownUserId_ || !event.isSent()) return std::nullopt;
    // Copied by the bridge from the user's other devices: nothing to deliver.
    if (json::member(event.content(), "fi.mau.double_puppet_source")) return std::nullopt;
    std::optional<TelegramDelivery> delivery;
    if (auto it = reports_.find(event.eventId()); it != reports_.end()) delivery = it->second;
    else if (kept_) delivery = kept_(event.eventId());
    // Without a report, a message counts as delivered when a newer one was, or when it predates
    // this session and its report may have been missed. For three messages of this session, newest
    // first, with a report of delivered only for the second, the answers are pending, delivered,
    // delivered.
    if (!delivery)
        delivery = newerDelivered_ || event.originServerTs() < sessionStartMs_ ? TelegramDelivery::delivered
                                                                               : TelegramDelivery::pending;
    if (*delivery == TelegramDelivery::delivered) newerDelivered_ = true;
    return delivery;
}

// --- Binding to the chat service ----------------------------------------------------------

MappingContext portalContextFor(const Core& core, const QString& roomId, std::optional<BridgeRoom> bridge) {
    MappingContext c;
    c.roomId = roomId;
    c.ownUserId = core.userId();
    c.ownServerName = core.settings().serverName;
    c.agentId = core.settings().agentId();
    c.bridgeRoom = std::move(bridge);
    c.calls = &core.callFacts();
    c.readers = core.fieldReaders();
    return c;
}

MappingContext mappingContextFor(Core& core, const std::shared_ptr<mx::Room>& room,
                                 std::function<std::optional<QString>(const QString&)> savedName) {
    return mappingContextFor(core, room, core.bridgeRoom(*room), core.clock().now().toMSecsSinceEpoch(),
                             std::move(savedName));
}

MappingContext mappingContextFor(Core& core, const std::shared_ptr<mx::Room>& room, std::optional<BridgeRoom> bridge,
                                 qint64 nowMs, std::function<std::optional<QString>(const QString&)> savedName) {
    MappingContext c = portalContextFor(core, room->id(), std::move(bridge));
    c.hasDirectPartner = directOf(*room).has_value();
    // The callback owns the room, so a context keeps it alive for as long as the context itself
    // lives.
    c.member = [room](const QString& userId) -> std::optional<RoomMemberView> {
        const auto member = room->member(userId);
        if (!member) return std::nullopt;
        return RoomMemberView{member->calcDisplayName(), member->avatarUrl};
    };
    if (!savedName)
        savedName = [names = &core.names(), room](const QString& userId) { return names->savedName(userId, room.get()); };
    c.savedName = std::move(savedName);
    std::weak_ptr<mx::Room> weakRoom = room;
    c.loadMember = [weakRoom, tasks = core.tasks().token()](const QString& userId) {
        auto held = weakRoom.lock();
        if (!held) return;
        // The member arrives in the room's state; the next build names it.
        tasks.spawn([](std::shared_ptr<mx::Room> r, QString id) -> QCoro::Task<> {
            // A failed request is swallowed, since it costs only the proper name: the person keeps
            // the fallback one.
            try {
                co_await r->requestMember(id);
            } catch (...) {
            }
        }(std::move(held), userId));
    };
    // The callbacks below keep a plain pointer to the service's queue. A message the user deleted
    // while it was sending is recognised through it by its local id.
    SendQueue* queue = &core.sendQueue();
    c.dropped = [queue](const QString& localId) { return queue->isDropped(localId); };
    c.uploadProgress = [queue](const QString& localId) { return queue->uploadProgressOf(localId); };
    c.nowMs = nowMs;
    return c;
}

std::shared_ptr<QuotedEvents> quotedEventsFor(Core& core, std::shared_ptr<mx::Room> room,
                                              std::function<void()> refresh) {
    Core* corePtr = &core;
    const CancelToken tasks = core.tasks().token();
    // The map may outlive the service.
    EventFinder find = [corePtr, tasks, room](QString eventId) -> QCoro::Task<mx::EventPtr> {
        // The service is touched only after this test. The token is a copy and can be asked even
        // when the service is gone, whereas corePtr would then dangle.
        if (tasks.cancelled()) co_return mx::EventPtr();
        // Through the scope: the refresh after it belongs to the service.
        auto finding = tasks.run(corePtr->findEvent(room, std::move(eventId)));
        co_return co_await std::move(finding);
    };
    return fetchingQuotedEvents(std::move(find), std::move(refresh), tasks);
}

} // namespace tolm::matrix_service
