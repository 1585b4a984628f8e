#pragma once
// Turns one Matrix room event into the app's ChatMessage. The mapping reads
// only what it is given: the event, the window of events it sits in (for
// edits, reactions and replied-to events), and a MappingContext holding what
// the room and the chat service know (own id, bridge portal, member names,
// deleted sends, upload progress, the time). Every reader is synchronous and
// total: missing or mistyped content yields none, false or an empty value.
//
// The shown event: an edited message shows the content of its newest edit
// that did not fail (with that edit's id, sender and time); an edit event is
// never listed by itself.

#include "base/task_scope.h"
#include "data/bridges/bridge_room.h"
#include "data/matrix/service_lines.h"
#include "data/models.h"
#include "matrix_client/event.h"

#include <QHash>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <QCoroTask>

namespace tolm::mx {
class Room;
class Timeline;
}

namespace tolm::matrix_service {

// What a bridge reported about an own message sent into a portal (delivered,
// pending, failed); defined with the chat service's shared state (core.h).
enum class TelegramDelivery;

// --- The events around a message --------------------------------------------------

// A window of a room's events, newest first, with the relations it aggregates.
class TimelineView {
public:
    virtual ~TimelineView() = default;
    virtual const mx::TimelineEvents& events() const = 0;
    // The event with this event id (or transaction id), or null.
    virtual mx::EventPtr find(const QString& eventId) const = 0;
    // The events of the window relating to eventId by relType ("m.replace",
    // "m.annotation"), in any order.
    virtual std::vector<mx::EventPtr> related(const QString& eventId, const QString& relType) const = 0;
};

// A window over a plain list of events that aggregates their relations
// itself: for lists that do not come from an open timeline, tests and benchmarks.
class EventWindow final : public TimelineView {
public:
    explicit EventWindow(std::vector<mx::EventPtr> newestFirst);
    const mx::TimelineEvents& events() const override { return events_; }
    mx::EventPtr find(const QString& eventId) const override;
    std::vector<mx::EventPtr> related(const QString& eventId, const QString& relType) const override;

private:
    mx::TimelineEvents events_;
    QHash<QString, mx::EventPtr> byId_;
    QHash<QString, std::vector<mx::EventPtr>> edits_;
    QHash<QString, std::vector<mx::EventPtr>> annotations_;
};

// The Matrix layer's open timeline as a window. The view indexes the events
// by id on first look-up, so it is meant for one pass over a timeline that
// does not change meanwhile (one list build).
class OpenTimelineView final : public TimelineView {
public:
    explicit OpenTimelineView(std::shared_ptr<mx::Timeline> timeline);
    // With the caller's look-up of the timeline's events by event id or
    // transaction id (the newest event of an id wins).
    OpenTimelineView(std::shared_ptr<mx::Timeline> timeline, std::function<mx::EventPtr(const QString&)> find);
    const mx::TimelineEvents& events() const override;
    mx::EventPtr find(const QString& eventId) const override;
    std::vector<mx::EventPtr> related(const QString& eventId, const QString& relType) const override;

private:
    std::shared_ptr<mx::Timeline> timeline_;
    std::function<mx::EventPtr(const QString&)> find_;
    mutable std::optional<QHash<QString, mx::EventPtr>> byId_;
};

// Replied-to events that are not in the window, fetched once per id while
// the map lives. An entry holding null means "being fetched" or "not found".
class QuotedEvents {
public:
    // fetch(eventId) starts looking the event up and later calls put() (and
    // rebuilds the caller's list); it must not throw.
    explicit QuotedEvents(std::function<void(const QString& eventId)> fetch = {});

    // The entry of an id; null when there is none.
    const mx::EventPtr* entry(const QString& eventId) const;
    void put(const QString& eventId, mx::EventPtr event);
    // The ids of the events put since the last call, so that a list build
    // rebuilds just the replies quoting them.
    std::vector<QString> takeArrived() { return std::exchange(arrived_, {}); }
    // Puts an empty entry and starts the fetch, unless the id has an entry.
    void request(const QString& eventId);
    std::size_t size() const { return std::size_t(entries_.size()); }

private:
    QHash<QString, mx::EventPtr> entries_;
    std::vector<QString> arrived_;
    std::function<void(const QString&)> fetch_;
};

// Looks an event up (cache, open timeline, store, server); null when nobody has it.
using EventFinder = std::function<QCoro::Task<mx::EventPtr>(QString eventId)>;

// Quoted events fetched in the background with find; each event that
// arrives is stored and then refresh runs. A failed or empty look-up leaves
// the entry empty for good. The fetches hold the map only weakly and run in
// the scope of tasks.
std::shared_ptr<QuotedEvents> fetchingQuotedEvents(EventFinder find, std::function<void()> refresh,
                                                   CancelToken tasks = {});

// --- What the room and the chat service know ----------------------------------------

struct RoomMemberView {
    QString displayName;  // the library's computed display name
    QString avatarUrl;    // as the member state has it; may be empty
};

struct MessageFieldReaders;

struct MappingContext {
    QString roomId;
    QString ownUserId;      // empty when signed out
    QString ownServerName;  // empty when unknown
    QString agentId;        // the assistant's account; empty: "@vantor=agent:" + server name
    std::optional<BridgeRoom> bridgeRoom;
    // The room has a direct-chat partner (m.direct or the invite's flag).
    bool hasDirectPartner = false;
    // The member state of a user in the room; none without it.
    std::function<std::optional<RoomMemberView>(const QString& userId)> member;
    // The core's saved name of a user (saved contact, Telegram contact book).
    std::function<std::optional<QString>(const QString& userId)> savedName;
    // Asks the library to load the member state of a user the room lacks.
    std::function<void(const QString& userId)> loadMember;
    // Transaction ids of sends deleted while being sent.
    std::function<bool(const QString& localId)> dropped;
    // The upload progress of a send, by its local id.
    std::function<std::optional<UploadProgress>(const QString& localId)> uploadProgress;
    // Milliseconds since the epoch; call lines age with it.
    std::int64_t nowMs = 0;
    const CallFactsBook* calls = nullptr;  // no facts when null
    // The service's readers of content keys other features own; the
    // defaults when null.
    std::shared_ptr<const MessageFieldReaders> readers;
};

// Readers of content keys that other features own (update offers, bot
// keyboards, the rates bot's buttons, ...). The defaults read the simple keys
// themselves and leave the others out; the owners install theirs.
struct MessageFieldReaders {
    std::function<std::optional<UpdateAnnouncement>(const QString& sender, const nlohmann::json& content)> update;
    std::function<std::vector<std::vector<MessageButton>>(const QString& sender, const QString& serverName,
                                                          const nlohmann::json& content)>
        buttons;
    std::function<std::optional<TelegramMarkup>(const nlohmann::json& content)> markup;
    std::function<std::optional<TelegramQuote>(const nlohmann::json& content)> quote;
    std::function<std::optional<QString>(const nlohmann::json& content)> via;
    std::function<std::optional<QString>(const nlohmann::json& content)> author;
    std::function<std::optional<Venue>(const nlohmann::json& content)> venue;
    // "m.mentions" names the user or the whole room.
    std::function<bool(const nlohmann::json& content, const QString& userId)> mentionsUser;
    // The agent's centred pill message.
    std::function<bool(const QString& sender, const QString& agentId, const nlohmann::json& content)> agentPill;
};
MessageFieldReaders defaultMessageFieldReaders();
// readers, each one left empty taken from the defaults.
MessageFieldReaders completedFieldReaders(MessageFieldReaders readers);

// --- Mapping ---------------------------------------------------------------------------

struct MessageOptions {
    // The message is the newest event another member has read, or older.
    bool read = false;
    // What the bridge reported for an own message in a portal.
    std::optional<TelegramDelivery> delivery;
    // The edits to apply when there is no window (search passes the newest
    // edit the server returned); otherwise the window's edits.
    std::optional<std::vector<mx::EventPtr>> edits;
};

class MessageMapper {
public:
    explicit MessageMapper(MappingContext context);

    const MappingContext& context() const { return context_; }
    // A mapper kept from one list build to the next takes each build's time
    // (call lines age with it).
    void setNowMs(std::int64_t nowMs) { context_.nowMs = nowMs; }

    // One message. The window may be null (a single event mapped outside a
    // timeline); replied-to events outside it are looked up in quoted.
    ChatMessagePtr message(const mx::EventPtr& event, const TimelineView* window, QuotedEvents* quoted,
                           const MessageOptions& options = {}) const;

    // The edits of an event in the window: m.replace relations by the same
    // sender, of type m.room.message, not redacted and not deleted while
    // being sent; oldest first.
    std::vector<mx::EventPtr> edits(const mx::Event& event, const TimelineView* window) const;
    // The shown event of an event in the window (the event itself without one).
    mx::EventPtr shown(const mx::EventPtr& event, const TimelineView* window) const;
    std::optional<ReplyPreview> replyPreview(const mx::Event& event, const TimelineView* window,
                                             QuotedEvents* quoted) const;
    // Distinct senders per key, keys in order of first use; own flag.
    std::vector<Reaction> reactions(const mx::Event& event, const TimelineView* window) const;
    MessageKind kind(const mx::Event& event) const;
    // The service line of a shown event (call lines, bridge lines).
    std::optional<TelegramService> service(const mx::Event& shown) const;
    // The bridged preview, or the first web address to preview on the own network.
    std::pair<std::optional<LinkPreview>, std::optional<QString>> linkPreviewOf(const mx::Event& shown,
                                                                                MessageKind kind) const;
    // The shown name of a user: saved name, else the member's display name,
    // else the library's fallback for the id.
    QString nameOf(const QString& userId) const;
    std::optional<QString> avatarOf(const QString& userId) const;
    // The local id was deleted while being sent.
    bool takenBack(const mx::Event& event) const;
    // A Telegram service line that neither notifies nor counts as unread.
    bool quietLine(const mx::Event& event) const;
    bool isMine(const QString& senderId) const;

private:
    const MessageFieldReaders& fieldReaders() const;
    bool isPortalOf(ChatNetwork network) const { return context_.bridgeRoom && context_.bridgeRoom->network == network; }
    bool isTelegramBridgeSide(const QString& senderId) const;
    ServiceLineRoom serviceRoom() const;

    MappingContext context_;
    std::optional<QString> ownGhost_;
    QString agentId_;
};

// --- Pure readers ---------------------------------------------------------------------

// The shown event of an event given its edits (oldest first): the newest edit
// that did not fail, with its m.new_content as content; the event itself when
// it is redacted or no edit qualifies.
mx::EventPtr displayedEvent(const mx::EventPtr& event, const std::vector<mx::EventPtr>& edits);
// The library's body: "Redacted" for a redacted event, the body when it is
// not empty, else "Unknown message format of type \"<type>\"".
QString libraryBody(const mx::Event& event);
// The plain text: the inner body of the Telegram bridge's forwarded form,
// else the body, without the reply fallback and the edit marker when asked.
QString plainTextOf(const mx::Event& event, bool hideReply, bool hideEdit = false);
// The contact line of a shared contact, else the plain text without the
// reply fallback of a reply.
QString textOf(const mx::Event& event);
// The text a message shows for its kind (captions for media, empty for lines).
QString shownTextOf(const mx::Event& shown, MessageKind kind);
// The words the chat list shows for a chat's last message of this kind.
QString listTextOf(const mx::Event& event, MessageKind kind);
Attachment attachmentOf(const mx::Event& event);
bool isSpoiler(const nlohmann::json& content);
// A JSON number of map[key] rounded to the nearest integer; none otherwise.
std::optional<std::int64_t> roundedIntOf(const nlohmann::json* map, const char* key);
std::optional<QString> reactionKeyOf(const mx::Event& event);

// Event filters of the lists.
bool isMessageEvent(const mx::Event& event);
bool isCallInvite(const mx::Event& event);
// A poll's start: shown by its text fallback.
bool isPollStart(const mx::Event& event);
bool isShownEvent(const mx::Event& event);

// --- Read marks and deliveries of a list build ---------------------------------------

// The index (into events, newest first) from which messages count as read:
// the first event another member's receipt names, or the first message-like
// event sent by someone not in me; events.size() when none.
std::size_t firstReadIndex(const mx::TimelineEvents& events, const std::set<QString>& me,
                           const std::set<QString>& readEventIds);
std::size_t firstReadIndex(const std::vector<mx::EventPtr>& events, const std::set<QString>& me,
                           const std::set<QString>& readEventIds);

// The delivery reports (com.beeper.message_send_status) sent by the bridge's
// bot among events (newest first): target event id -> delivery; the newest
// report of a target wins.
std::map<QString, TelegramDelivery> deliveriesIn(const mx::TimelineEvents& events, const QString& bridgeBot);
std::map<QString, TelegramDelivery> deliveriesIn(const std::vector<mx::EventPtr>& events, const QString& bridgeBot);

// Walks own portal messages newest first and decides each one's delivery:
// its report in this list, else a report kept from sync, else delivered when
// a newer own message was delivered or it predates the session, else pending.
class DeliveryWalk {
public:
    DeliveryWalk(std::map<QString, TelegramDelivery> reports,
                 std::function<std::optional<TelegramDelivery>(const QString& eventId)> kept,
                 std::int64_t sessionStartMs, QString ownUserId, bool portal);
    // Call for every listed event in order; none for events that get no delivery.
    std::optional<TelegramDelivery> next(const mx::Event& event);

private:
    std::map<QString, TelegramDelivery> reports_;
    std::function<std::optional<TelegramDelivery>(const QString&)> kept_;
    std::int64_t sessionStartMs_;
    QString ownUserId_;
    bool portal_;
    bool newerDelivered_ = false;
};

// --- Binding to the chat service ------------------------------------------------------

class Core;

// What the mapping needs of a room of the signed-in client, read through the
// chat service's shared state. savedName defaults to the core's saved-name
// look-up (saved contacts, then the Telegram contact book); without either
// only the room's display names count.
MappingContext mappingContextFor(Core& core, const std::shared_ptr<mx::Room>& room,
                                 std::function<std::optional<QString>(const QString& userId)> savedName = {});
// The same with the room's portal reading and the time already read: a list
// build reads them once for all its rows (reading the local time reads the
// time zone each time).
MappingContext mappingContextFor(Core& core, const std::shared_ptr<mx::Room>& room, std::optional<BridgeRoom> bridge,
                                 qint64 nowMs,
                                 std::function<std::optional<QString>(const QString& userId)> savedName = {});
// Only what the kind of a message and whether it is the user's own need: the
// room, the user and the portal.
MappingContext portalContextFor(const Core& core, const QString& roomId, std::optional<BridgeRoom> bridge);

// Quoted events of one watched chat, looked up through the core; refresh
// rebuilds the chat's list.
std::shared_ptr<QuotedEvents> quotedEventsFor(Core& core, std::shared_ptr<mx::Room> room,
                                              std::function<void()> refresh);

} // namespace tolm::matrix_service
