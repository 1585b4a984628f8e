#pragma once
// The timeline part of MatrixChatService: the live message list of an open
// chat, older history, sending and editing texts with their local echo,
// forwards and retries, reactions, deletion and hiding, read marks, readers
// and typing.
//
// timeline.cpp holds the feed and the list build, timeline_sending.cpp the
// sends, timeline_actions.cpp reactions, deletion and hiding, and
// timeline_reading.cpp read marks, readers and typing.

#include "base/completion.h"
#include "base/feed.h"
#include "base/row_changes.h"
#include "data/agent_command.h"
#include "data/chat_service.h"
#include "data/matrix/books.h"
#include "data/matrix/part.h"
#include "data/models.h"
#include "matrix_client/text_keys.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {
struct BridgeRoom;
struct MessageMarkup;
struct TelegramService;
struct Veil;
namespace mx {
class Event;
class Room;
class Timeline;
using EventPtr = std::shared_ptr<const Event>;
using RoomPtr = std::shared_ptr<Room>;
} // namespace mx
} // namespace tolm

namespace tolm::matrix_service {

// The room account data that lists the messages hidden on this account.
inline const QString kHiddenType = QStringLiteral("com.vantor.hidden_messages");

enum class TelegramDelivery;
struct MappingContext;
class QuotedEvents;

// What a message shows besides its own event, compared row by row
// (the objects are held, so that their addresses are not reused meanwhile).
struct RowMarks {
    bool read = false;
    int delivery = 0;  // the Telegram delivery mark plus one; 0 for none
    mx::EventPtr reply;
    std::shared_ptr<const TelegramService> line;

    bool same(const RowMarks& o) const {
        return read == o.read && delivery == o.delivery && reply == o.reply && line == o.line;
    }
};

// What a list build reads of one event object. Events never change once
// made, so this is read once per object and kept while builds still see it.
struct EventFacts {
    enum class Relation : std::uint8_t { none, edit, reaction };

    mx::EventPtr event;  // held, so that its address is not reused meanwhile
    int status = 0;      // its send state
    bool hasId = false;  // it has an event id (local echoes may not)
    bool listed = false; // a message or a call invite
    bool redacted = false;
    bool call = false;   // its type starts with "m.call."
    bool state = false;  // a state event (it has a state key)
    Relation relation = Relation::none;
    QString transactionId;
    QString replyTo;    // the event id it replies to
    QString relatesTo;  // the event id an edit or reaction relates to
    std::size_t idHash = 0, transactionHash = 0, replyHash = 0, relatesHash = 0;
    std::uint64_t seen = 0;         // the last build that saw the event
    // Its edits and reactions in the window of the build `relationsBuild`, newest first.
    std::vector<EventFacts*> edits, reactions;
    std::uint64_t relationsBuild = 0;
    // Events this one was last found to point at by id (ids never change).
    const EventFacts* relatesToFacts = nullptr;
    const EventFacts* replyToFacts = nullptr;

    // Its message of the last build, and what that showed besides the event.
    ChatMessagePtr message;
    RowMarks shown;
    std::uint64_t messageBuild = 0;  // the last build that used or made it
    // The index of its row in the list of build rowBuild.
    std::size_t row = 0;
    std::uint64_t rowBuild = 0;
};

// The messages of the previous build, so that a rebuild hands out the very
// same objects for unchanged messages. What changed is told, not found by
// comparing inputs: the window's events that came or went (with the events
// they relate to), the people whose member state changed, or something
// every message shows (saved names, the bridge), which rebuilds them all.
// A message is keyed by its event object, which never changes.
class KeptMessages {
public:
    void begin();
    void end();
    // The messages the last build kept.
    std::size_t size() const { return usedFacts_; }

    // The kept message of an event whose facts the running build read, when
    // nothing it shows was told changed and its marks are the same.
    ChatMessagePtr same(EventFacts& facts, const RowMarks& marks);
    void put(EventFacts& facts, ChatMessagePtr message, RowMarks marks);

    // The facts of an event of the running build.
    EventFacts& facts(const mx::EventPtr& event);
    // The facts of a window's events, in its order; mostly the same objects
    // as in the last build, shifted by the events that came since. Events
    // that came or went mark the event they relate to; a member event new at
    // the front marks its person changed.
    const std::vector<EventFacts*>& facts(const std::vector<mx::EventPtr>& events);
    std::uint64_t build() const { return build_; }
    // Whether a build saw the event object (and is still keeping its facts).
    bool knows(const mx::Event& event) const { return facts_.count(&event) != 0; }

    // Changes for the next build (or the running one), forgotten once it ends.
    void markPerson(const QString& userId) { people_.insert(userId); }
    void markEverything() { everything_ = true; }
    // The message of that event id, and the messages replying to it.
    void markEvent(const QString& eventId) {
        if (!eventId.isEmpty()) events_.insert(eventId);
    }
    bool marked(const QString& userId) const { return people_.count(userId) != 0; }
    bool anyPersonMarked() const { return !people_.empty(); }
    bool everythingMarked() const { return everything_; }
    // Whether the message of the event was told changed, or the one it replies to.
    bool eventMarked(const EventFacts& facts) const;
    // Marks the events whose taken-back state changed since the last build.
    void useDropped(const std::set<QString>& dropped);

    // What every message of the room is built with; a build that finds it
    // changed rebuilds every message.
    struct RoomInputs {
        std::shared_ptr<const void> contacts;  // the saved names, held so that the address stays unique
        QString ownId;
        int network = -1;
        QString portalId, receiver;
        bool operator==(const RoomInputs&) const = default;
    };
    void useRoomInputs(RoomInputs inputs);

    // Whether a state event came into the window or left it since the last build.
    bool statesChanged() const { return states_; }

    // Ends a build with its list, rowFacts naming each row's event (null for
    // rows of no window event), and works out what it changed against the
    // last list: rows found by their events' places, the few others by key.
    void tell(const MessageList& rows, const std::vector<EventFacts*>& rowFacts);
    // What the last list changed; none for a first list.
    const std::optional<RowChanges>& changes() const { return changes_; }

    // The own-group lines of an earlier build, so that a rebuild without
    // state or name changes reuses them, with the room's create and
    // join-rules events they were made with.
    struct OwnLines {
        bool made = false;
        mx::EventPtr create, joinRules;
        std::map<QString, std::shared_ptr<const TelegramService>> lines;  // by event id
    };
    OwnLines ownLines;

private:
    // An event came into the window or left it: its message and the one it
    // relates to are built again.
    void cameOrWent(EventFacts& facts);

    std::size_t usedFacts_ = 0;
    std::vector<const mx::Event*> windowEvents_;
    std::vector<EventFacts*> windowFacts_;
    std::unordered_map<const mx::Event*, EventFacts> facts_;
    std::uint64_t build_ = 0;
    std::size_t seenNow_ = 0;
    TextSet people_;
    TextSet events_;
    bool everything_ = false;
    bool states_ = false;
    std::optional<RoomInputs> room_;
    std::set<QString> dropped_;
    // The last list told, and the build that made it.
    std::optional<MessageList> rows_;
    std::uint64_t rowsBuild_ = 0;
    std::optional<RowChanges> changes_;
};

// The message list of an open chat with what each new list changed, keyed
// by the message's local id (its transaction id while it has one), so that
// an echo replaced by the server's event is the same row, updated.

class ChatList;

class Timeline final : public Part, public TimelineOps {
public:
    Timeline(Core& core, std::shared_ptr<mx::Client> client, ChatList& chatList);
    ~Timeline() override;

    // ---- the feed (newest first, single listener; dropping the feed ends the watch)
    std::shared_ptr<MessageListFeed> watchMessages(QString chatId) override;
    std::shared_ptr<MessageListFeed> watchMessageRows(QString chatId);
    QCoro::Task<OlderMessages> loadOlder(QString chatId) override;

    // ---- sending
    // A chat the client does not know raises ChatException(chatGone), so that
    // typed text is never silently lost.
    QCoro::Task<void> sendText(QString chatId, QString text, SendTextOptions options = {}) override;
    QCoro::Task<void> editText(QString chatId, QString eventId, QString text, StyleRanges styles) override;
    QCoro::Task<void> forwardMessage(QString fromChatId, QString eventId, QString toChatId) override;
    QCoro::Task<void> retrySend(QString chatId, QString eventId) override;
    QCoro::Task<void> sendAgentCommand(QString chatId, AgentCommand command) override;

    // ---- reactions, deletion and hiding
    QCoro::Task<void> toggleReaction(QString chatId, QString eventId, QString key) override;
    QCoro::Task<void> deleteMessage(QString chatId, QString eventId) override;
    QCoro::Task<void> hideMessage(QString chatId, QString eventId) override;

    // ---- read marks, readers and typing (never fail, except readers)
    QCoro::Task<void> markRead(QString chatId) override;
    QCoro::Task<void> markReadUpTo(QString chatId, QString eventId) override;
    QCoro::Task<std::optional<UnreadStart>> unreadStart(QString chatId) override;
    QCoro::Task<std::vector<Person>> readers(QString chatId, QString eventId) override;
    QCoro::Task<void> setTyping(QString chatId, bool typing) override;

    // ---- the list build (public for the benchmark and the tests)
    // One build of an open timeline's list; quoted holds the replied-to
    // events found outside the timeline.
    MessageList messages(const std::shared_ptr<mx::Timeline>& timeline, QuotedEvents& quoted, KeptMessages& kept);
    // Index of the newest event another member has read (or written after),
    // into the timeline's events; their number when none.
    std::size_t firstReadIndex(const mx::Timeline& timeline, const std::optional<BridgeRoom>& bridge) const;

    // The ids the user hid in a room, oldest first.
    static std::vector<QString> hiddenIn(const mx::Room& room);
    static constexpr int hiddenLimit = 2000;
    static constexpr std::chrono::milliseconds echoHold{450};

    // The read position this session moved the marker to, per chat (ms).
    const std::map<QString, qint64>& readUpTo() const { return readUpTo_; }

    // ---- Telegram sponsored messages: the newest ad of each portal looked at
    std::optional<TelegramSponsored> sponsoredOf(const QString& chatId) const { return sponsored_.of(chatId); }
    bool knowsSponsored(const QString& chatId) const { return sponsored_.knows(chatId); }
    // Tells when a chat's ad changed (see SponsoredBook).
    EventStream<QString>& sponsoredChanges() { return sponsored_.changes(); }
    void keepSponsored(const QString& chatId, std::optional<TelegramSponsored> found) {
        sponsored_.note(chatId, std::move(found));
    }
    // Drops the chat's ad when it is still that one.
    void dropSponsored(const QString& chatId, const QString& eventId) {
        const auto current = sponsored_.of(chatId);
        if (current && current->eventId == eventId) sponsored_.note(chatId, std::nullopt);
    }

    // Rebuilds the chat's message list when it is watched.
    void refreshMessages(const QString& chatId) { refreshes_.emit(chatId); }
    EventStream<QString>& messageRefreshes() { return refreshes_; }

    // One watch of a chat (internal).
    struct Watch;

private:

    // sending
    QCoro::Task<void> sendTextNow(mx::RoomPtr room, QString txid, MessageMarkup markup, nlohmann::json extra,
                                  SendTextOptions options, mx::EventPtr replied);
    void showLocalText(const mx::Room& room, const QString& txid, const QString& body,
                       const std::optional<QString>& html, const mx::EventPtr& replied);
    void dropLocalText(const QString& chatId, const QString& txid);
    mx::EventPtr loadedEvent(const mx::Room& room, const QString& eventId) const;
    mx::RoomPtr roomOrGone(const QString& chatId) const;
    std::vector<mx::EventPtr> edits(const mx::EventPtr& event, const mx::Timeline* timeline) const;
    mx::EventPtr shown(const mx::EventPtr& event, const mx::Timeline* timeline) const;
    // What the room keeps from the list (hidden, cleared, sponsored).
    Veil veilOf(const mx::Room& room) const;
    // The service lines of an own group's state events (oldest first among
    // events, which are newest first), by event id; none for other rooms.
    std::map<QString, TelegramService> ownLines(const mx::Room& room, const std::vector<mx::EventPtr>& events,
                                                const std::function<QString(const QString&)>& nameOf) const;
    // The same, reused from the memo while the state events and names are unchanged.
    const std::map<QString, std::shared_ptr<const TelegramService>>& ownLinesKept(
        const mx::Room& room, const std::vector<EventFacts*>& facts,
        const std::function<QString(const QString&)>& nameOf, KeptMessages& kept) const;
    static ChatMessagePtr lineMessage(const mx::Event& event, const TelegramService& line, const QString& senderName,
                                      const QString& ownId);
    // Keeps the newest sponsored message of a Telegram portal and tells when it changed.
    void noteSponsored(const QString& chatId, const std::vector<EventFacts*>& facts, const Veil& veil);
    std::shared_ptr<mx::Timeline> openTimeline(const QString& chatId) const;
    QCoro::Task<void> setReadMarkers(mx::RoomPtr room, QString eventId);

    QCoro::Task<OlderMessages> requestOlder(std::shared_ptr<mx::Timeline> timeline);

    std::map<QString, Completion<OlderMessages>> olderRequests_;
    std::map<QString, qint64> readUpTo_;
    ChatList& chatList_;
    // chats whose message list must be rebuilt
    EventStream<QString> refreshes_;
    SponsoredBook sponsored_;
};

} // namespace tolm::matrix_service
