#pragma once
// One room as the client holds it on the UI thread: its important state (or
// all of it once loaded), summary, counts, last event, receipts, typing,
// account data and its send queue. Event objects are immutable and replaced
// on change.

#include "matrix_client/event.h"
#include "matrix_client/text_keys.h"
#include "matrix_client/types.h"
#include "base/event_types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace tolm::mx {

class Client;
class Timeline;
struct RoomPatch;
struct RoomReadAhead;
class HttpAbort;

// A file to send (or a thumbnail): the bytes are uploaded as they are, so a
// wrapping HTTP client can recognise the very buffer.
struct MatrixFile {
    QByteArray bytes;
    QString name;
    QString mimeType;
    QString msgtype = QStringLiteral("m.file"); // m.image, m.video, m.audio, m.file
    nlohmann::json info = nlohmann::json::object(); // w, h, duration, ... (size and mimetype are added)
};

struct Member {
    QString userId;
    QString displayName; // empty when the member has none
    QString avatarUrl;
    Membership membership = Membership::leave;
    EventPtr event;      // the m.room.member state event; null for a fallback member

    // The display name, else the fallback name of the user id.
    QString calcDisplayName() const;
};

// Texts the room's computed display name uses; the defaults are English.
struct RoomNameTexts {
    std::function<QString(const QString& inviterName)> invitedBy = [](const QString& n) {
        return QStringLiteral("Invited by ") + n;
    };
    std::function<QString(const QStringList& names)> groupWith = [](const QStringList& n) {
        return QStringLiteral("Group with ") + n.join(QStringLiteral(", "));
    };
    QString emptyChat = QStringLiteral("Empty chat");
    std::function<QString(const QString& name)> wasDirectChat = [](const QString& n) {
        return QStringLiteral("Empty chat (was ") + n + QLatin1Char(')');
    };
};

struct RoomTag {
    std::optional<double> order;
    bool operator==(const RoomTag&) const = default;
};

class Room : public std::enable_shared_from_this<Room> {
public:
    using StateMap = TextMap<std::map<QString, EventPtr>>;

    // Reads out ahead what the chat list asks of every room first (the
    // create, power-level, name and member events of the patch's state, and
    // its last event's tree), so a start's thousand rooms are read on the
    // store's thread, not on the UI thread. Touches no room: any thread.
    static std::shared_ptr<const RoomReadAhead> readAhead(const RoomPatch& patch);

    Room(Client& client, QString id, qint64 position);
    ~Room();

    const QString& id() const { return id_; }
    Membership membership() const { return membership_; }
    qint64 position() const { return position_; }
    Client& client() const { return client_; }

    // ---- state ----
    EventPtr getState(const QString& type, const QString& stateKey = {}) const;
    std::vector<EventPtr> statesOf(const QString& type) const;
    const StateMap& state() const { return state_; }
    // Changes with every change of the state held, and differs between any
    // two rooms: a reader keyed by it knows cheaply that nothing it read of
    // the state changed.
    std::uint64_t stateVersion() const { return stateVersion_; }
    // The m.room.create event held (none for a room seen only by invite).
    const EventPtr& createEvent() const { return create_; }
    // True while only the important state is held.
    bool isPartial() const { return partial_; }
    // Loads every stored state event; the room is then no longer partial.
    QCoro::Task<> loadFullState();
    // Lets go of state to save memory: member events of users not in keep,
    // every other type that is not important; the room becomes partial.
    void releaseState(const std::set<QString>& keepUserIds);
    void markPartial() { partial_ = true; }

    // ---- summary, counts, last event ----
    const RoomSummary& summary() const { return summary_; }
    std::vector<QString> heroes() const;
    int joinedMemberCount() const;
    int invitedMemberCount() const;
    int notificationCount() const { return notificationCount_; }
    int highlightCount() const { return highlightCount_; }
    // The newest event of a preview type (local echoes included).
    EventPtr lastEvent() const { return lastEvent_; }
    // The last event is of a preview type, not the user's own, not covered by
    // the own read receipt and newer than it.
    bool hasNewMessages() const;

    // ---- naming ----
    QString name() const;
    QString topic() const;
    QString canonicalAlias() const;
    QString avatarUrl() const;
    bool isSpace() const;
    // Whether the creation content holds key as true (a client's own mark).
    bool creationFlag(std::string_view key) const;
    // Name, else alias localpart, else heroes' names, else the texts' forms.
    QString displayName(const RoomNameTexts& texts = {}) const;
    // The direct-chat partner: for an invite flagged is_direct the inviter,
    // else the m.direct account data.
    std::optional<QString> directChatPartner() const;
    bool isDirectChat() const { return directChatPartner().has_value(); }

    // ---- members ----
    std::optional<Member> member(const QString& userId) const;
    // The member, or a fallback member (no event) for an unknown user.
    Member memberOrFallback(const QString& userId) const;
    QString memberDisplayName(const QString& userId) const;
    std::vector<Member> members(const std::set<Membership>& memberships = {Membership::join}) const;
    int memberStateCount() const;
    // The member from the store, else the server; applied to the room.
    QCoro::Task<std::optional<Member>> requestMember(QString userId);
    // The members with these memberships from the server (GET /members),
    // stored and applied; cached for the run unless refresh is set.
    QCoro::Task<std::vector<Member>> requestParticipants(
        std::set<Membership> memberships = {Membership::join, Membership::invite}, bool refresh = false);

    // ---- power levels ----
    int powerLevelOf(const QString& userId) const;
    int ownPowerLevel() const;
    bool canSendEvent(const QString& type, bool isState = false) const;
    bool canRedact() const;
    // The same against a level read once, for callers that ask several.
    bool canSendEventAt(int level, const QString& type, bool isState = false) const;
    bool canRedactAt(int level) const;
    bool canInvite() const;
    bool canKick() const;
    bool canBan() const;

    // ---- account data ----
    EventPtr accountData(const QString& type) const;
    const std::map<QString, EventPtr>& allAccountData() const { return accountData_; }
    // PUT /user/{userId}/rooms/{roomId}/account_data/{type}; no local change.
    QCoro::Task<> setAccountData(QString type, nlohmann::json content);
    // Replaces the local copy at once (memory and store), no server write.
    void setAccountDataLocally(const QString& type, nlohmann::json content);
    std::map<QString, RoomTag> tags() const;
    bool markedUnread() const;

    // ---- ephemeral: typing and receipts ----
    EventPtr ephemeral(const QString& type) const;
    std::vector<QString> typingUsers() const;
    const RoomReceipts& receipts() const { return receipts_; }
    // The own latest read receipt: room-wide, else main thread.
    std::optional<Receipt> ownReceipt() const;

    // ---- timeline and stored events ----
    // Opens a timeline of the newest stored events (local echoes first).
    QCoro::Task<std::shared_ptr<Timeline>> getTimeline(std::function<void()> onUpdate = {},
                                                       int initialLimit = 50);
    // From the store, else GET /rooms/{roomId}/event/{eventId} (stored on
    // arrival); null when the server does not have it either.
    QCoro::Task<EventPtr> getEventById(QString eventId);
    // The stored events of the room, newest first: unsent first, then synced.
    QCoro::Task<std::vector<EventPtr>> storedEvents(std::optional<int> limit = std::nullopt);
    // Pages older history from the server into the store (/messages
    // backwards). Answers the events stored, newest first.
    QCoro::Task<std::vector<EventPtr>> requestHistory(int count = 30);
    bool canRequestHistory() const { return historyToken_.has_value(); }
    const std::optional<QString>& historyToken() const { return historyToken_; }

    // ---- sending ----
    // Each send gets a local echo at once and goes through the room's queue;
    // answers the server's event id, or throws (the echo then shows as error).
    QCoro::Task<std::optional<QString>> sendTextEvent(QString body, QString txid = {},
                                                      EventPtr inReplyTo = nullptr,
                                                      QString editEventId = {});
    QCoro::Task<std::optional<QString>> sendEvent(nlohmann::json content,
                                                  QString type = mx::event_text::roomMessage,
                                                  QString txid = {}, EventPtr inReplyTo = nullptr,
                                                  QString editEventId = {});
    QCoro::Task<std::optional<QString>> sendReaction(QString eventId, QString key, QString txid = {});
    // Keeps the file in the outbox until sent; uploads file and thumbnail,
    // then sends the event with extraContent merged over the file content.
    QCoro::Task<std::optional<QString>> sendFileEvent(MatrixFile file,
                                                      nlohmann::json extraContent = nlohmann::json::object(),
                                                      EventPtr inReplyTo = nullptr,
                                                      std::optional<MatrixFile> thumbnail = std::nullopt,
                                                      QString txid = {});
    // Sends a failed event again under its transaction id (a file event from
    // its outbox file when it has no address yet).
    QCoro::Task<std::optional<QString>> sendAgain(QString txid);
    // Deletes the outbox file (and thumbnail) kept for that transaction.
    void dropOutboxFile(const QString& txid) const;
    // Removes an unsent event: out of the queue, its echo and outbox file gone.
    // A send already on the wire still ends, and its waiter gets its event id.
    QCoro::Task<> cancelSend(QString txid);
    // Shows a stored event that is still marked as sending, and is not in the
    // queue, as failed, so that it can be sent again or deleted.
    QCoro::Task<> markSendFailed(QString txid);
    QCoro::Task<QString> redactEvent(QString eventId, QString reason = {}, QString txid = {});

    // The transaction ids of the queue, head first.
    std::vector<QString> sendQueueIds() const;
    bool sendQueueEmpty() const { return queue_.empty(); }
    // The head's identity (stable while it stays head), or null.
    std::shared_ptr<const void> sendQueueHead() const;
    // Lets go of a head that stands still: the queue goes on with the next
    // send; the head's own request ends however it ends. False when empty.
    bool releaseSendQueueHead();
    // Puts stored unsent events (oldest first) back into the queue; used after
    // a restart.
    void requeue(const std::vector<EventPtr>& events);

    // ---- read markers, receipts, typing ----
    // POST /rooms/{roomId}/read_markers with m.fully_read and the receipts.
    QCoro::Task<> setReadMarker(QString fullyRead, std::optional<QString> publicReceipt,
                                std::optional<QString> privateReceipt);
    QCoro::Task<> postReceipt(QString eventId, QString receiptType = QStringLiteral("m.read"),
                              QString thread = {});
    QCoro::Task<> setTyping(bool typing, std::optional<int> timeoutMs = std::nullopt);

    // ---- state and membership ----
    QCoro::Task<QString> sendStateEvent(QString type, QString stateKey, nlohmann::json content);
    QCoro::Task<> join();
    QCoro::Task<> leave();
    QCoro::Task<> forget();
    QCoro::Task<> invite(QString userId);
    QCoro::Task<> kick(QString userId, QString reason = {});
    QCoro::Task<> ban(QString userId, QString reason = {});

    // The timelines open on this room.
    std::vector<std::shared_ptr<Timeline>> openTimelines() const;

private:
    friend class Client;
    friend class Timeline;

    struct QueuedSend {
        QString txid;
        QString type;
        nlohmann::json content;
        EventPtr echo;
        std::optional<MatrixFile> file;
        std::optional<MatrixFile> thumbnail;
        bool started = false;
        bool released = false;
        bool cancelled = false;
        std::shared_ptr<int> identity = std::make_shared<int>(0);
        std::shared_ptr<void> done; // Completion<std::optional<QString>>
    };

    // Applies a stored start record or a sync patch (UI thread).
    void applyPatch(const RoomPatch& patch, bool fromStart);
    void applyStateEvent(const EventPtr& e);
    bool keepsInMemory(const EventPtr& e) const;
    void setLastEventLocal(const EventPtr& e);
    void replaceEvent(const EventPtr& e, const QString& oldId);
    QCoro::Task<> removeLocalEvent(QString id);
    void notifyTimelines(const RoomPatch* patch);

    // What the list and the permission checks read of the create and the
    // power-level events, read out once per event, so that those events of
    // a thousand rooms keep no parsed tree. Read again when the event changes.
    struct CreateFacts;
    struct PowerFacts;
    friend struct RoomReadAhead;
    const CreateFacts* createFacts() const;
    const PowerFacts* powerFacts() const;
    static std::shared_ptr<const CreateFacts> readCreateFacts(const EventPtr& create);
    static std::shared_ptr<const PowerFacts> readPowerFacts(const EventPtr& powerLevels);
    static Member readMember(const QString& userId, const EventPtr& e);
    void takeReadAhead(const RoomReadAhead& ahead);

    EventPtr makeEcho(const QString& txid, const QString& type, const nlohmann::json& content) const;
    QCoro::Task<std::optional<QString>> enqueue(std::shared_ptr<QueuedSend> send);
    void pump();
    QCoro::Task<> runHead(std::shared_ptr<QueuedSend> send);
    QCoro::Task<std::optional<QString>> transmit(std::shared_ptr<QueuedSend> send);
    QCoro::Task<QString> upload(MatrixFile file);
    QString outboxPath(const QString& txid) const;

    Client& client_;
    QString id_;
    qint64 position_;
    Membership membership_ = Membership::join;
    StateMap state_;
    std::uint64_t stateVersion_;
    // The create and power-level events held, asked for by every list row.
    EventPtr create_;
    EventPtr powerLevels_;
    // whether create_ makes a space, once read
    mutable std::optional<bool> space_;
    bool partial_ = true;
    // m.room.name read out, as every list row shows it; reset with that state.
    mutable std::optional<QString> name_;
    mutable std::shared_ptr<const CreateFacts> createFacts_;
    mutable std::shared_ptr<const PowerFacts> powerFacts_;
    // Members as read out of their events (the event is in each), by user id.
    mutable std::map<QString, Member> members_;
    RoomSummary summary_;
    int notificationCount_ = 0;
    int highlightCount_ = 0;
    EventPtr lastEvent_;
    std::map<QString, EventPtr> accountData_;
    std::map<QString, EventPtr> ephemeral_;
    RoomReceipts receipts_;
    std::optional<QString> historyToken_;
    bool participantsLoaded_ = false;
    std::deque<std::shared_ptr<QueuedSend>> queue_;
    std::vector<std::weak_ptr<Timeline>> timelines_;
    std::shared_ptr<bool> historyBusy_ = std::make_shared<bool>(false);
};

using RoomPtr = std::shared_ptr<Room>;

} // namespace tolm::mx
