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
#include "data/chat_feeds.h"
#include "data/matrix/books.h"
#include "data/matrix/delivery_marks.h"
#include "data/matrix/first_read.h"
#include "data/matrix/part.h"
#include "data/models.h"
#include "data/ops/timeline_ops.h"
#include "matrix_client/text_keys.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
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
class MessageMapper;
class OpenTimelineView;
struct KeptMapper;

// The message list of an open chat as last built, with each row's event, so
// that the next build maps only the events the window reports changed and
// the rows they show in (the message an edit, reaction or redaction relates
// to, the replies quoting it, rows whose read mark or delivery moved), and
// tells which rows those were. What the window cannot tell (names, people,
// hidden messages, the room's bridge) rebuilds the whole list.
struct TimelineRows {
    MessageList messages;
    // Each row's event; null for the send queue's rows in front (echoes the
    // window does not hold yet, uploads being prepared). A new row at the
    // newest end goes in front without moving the others.
    std::deque<mx::EventPtr> events;
    // What the last build changed; none for a first list.
    std::optional<RowChanges> changes;

    // Changes from outside the window, for the next build.
    void markPerson(const QString& userId) { people.insert(userId); }
    void markEverything() { everything = true; }

    // ---- what the builds read (internal)
    bool built = false;
    bool everything = false;
    // People whose name or picture changed: the rows that show them are rebuilt.
    TextSet people;
    // The window's events by the event id they reply to.
    TextMap<std::vector<mx::EventPtr>> replies;
    // The window's call events, whose lines age with the rest of the call.
    std::vector<mx::EventPtr> calls;
    // The first event counted read; null when none is.
    mx::EventPtr readFrom;
    // Where the read part begins, followed through the window's changes.
    FirstReadWatch firstRead;
    // The delivery marks own portal messages show.
    DeliveryMarks deliveries;
    // What every message of the room is built with.
    struct RoomInputs {
        std::shared_ptr<const void> contacts;  // the saved names, held so that the address stays unique
        QString ownId;
        int network = -1;
        QString portalId, receiver;
        qint64 clearedTs = 0;
        std::optional<QString> adSender;
        bool ownGroup = false;
        mx::EventPtr create, joinRules;
        bool operator==(const RoomInputs&) const = default;
    };
    RoomInputs room;
    // The local ids taken back while being sent, and the ids hidden in the room.
    std::set<QString> dropped, hidden;
    // The own-group lines of the state events, by event id.
    std::map<QString, std::shared_ptr<const TelegramService>> lines;
    // The window's newest ad and its event, kept while nothing that could
    // change it comes or goes.
    struct KeptSponsored {
        bool known = false;
        mx::EventPtr event;
        std::optional<TelegramSponsored> found;
    };
    KeptSponsored sponsored;
    // The last build's mapper, kept while what it maps with stays: its
    // readers are made once for the chat, not once a build.
    std::shared_ptr<KeptMapper> mapper;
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
    // One build of an open timeline's list, from what the window changed
    // since rows were built; quoted holds the replied-to events found
    // outside the timeline. Returns rows.messages.
    const MessageList& messages(const std::shared_ptr<mx::Timeline>& timeline, QuotedEvents& quoted, TimelineRows& rows);
    // Index of the newest event another member has read (or written after),
    // into the timeline's events; their number when none.
    std::size_t firstReadIndex(const mx::Timeline& timeline, const std::optional<BridgeRoom>& bridge) const;
    // What that index reads: the user with the room's bots, and the events
    // other members' receipts name.
    std::pair<std::set<QString>, std::set<QString>> readInputs(const mx::Timeline& timeline,
                                                               const std::optional<BridgeRoom>& bridge) const;

    // The row of an own group's service line.
    static ChatMessagePtr lineMessage(const mx::Event& event, const TelegramService& line, const QString& senderName,
                                      const QString& ownId);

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
    // Keeps the newest sponsored message of a Telegram portal and tells when it changed.
    void noteSponsored(const QString& chatId, const mx::TimelineEvents& events, const Veil& veil, TimelineRows& rows,
                       const std::vector<mx::EventPtr>& came, const std::vector<mx::EventPtr>& went, bool anew);
    // The send queue's rows in front: echoes the window does not hold yet, uploads being prepared.
    void frontRows(const mx::Timeline& timeline, const MessageMapper& mapper, const OpenTimelineView& view,
                   QuotedEvents& quoted, MessageList& out) const;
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
