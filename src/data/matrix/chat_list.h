#pragma once
// The chat-list part of MatrixChatService: the one shared feed of chat-list
// rows with what changed in each list, each room's summary (built again only
// when a sync or a local change names its room), the last message with its
// delivery mark, unread counts with the recount of muted chats, forum rows,
// the saved-messages chat, direct chats and the people search.

#include "base/completion.h"
#include "base/feed.h"
#include "base/row_changes.h"
#include "data/bridge_logins.h"
#include "data/bridges/bridge_room.h"
#include "data/chat_feeds.h"
#include "data/chat_service_types.h"
#include "data/matrix/books.h"
#include "data/matrix/part.h"
#include "data/matrix/versions.h"
#include "data/models.h"
#include "data/ops/chat_list_ops.h"
#include "matrix_client/event.h"
#include "matrix_client/text_keys.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tolm {
struct Veil;
namespace mx {
struct SyncUpdate;
class Timeline;
}
} // namespace tolm

namespace tolm::matrix_service {

class Incoming;
class Push;

class ChatList final : public Part, public ChatListOps {
public:
    using Rows = std::vector<ChatSummaryPtr>;
    using RowsFeed = ListFeed<ChatSummaryPtr, QString>;

    // The incoming part is made after the list; it is only called once the service runs.
    ChatList(Core& core, std::shared_ptr<mx::Client> client, Push& push, Incoming& incoming);
    ~ChatList() override;

    // ---- the feed
    // The current list first (once the chats are known), then every list the
    // shared feed emits while the returned feed lives. The feed is a RowsFeed:
    // listenChanges tells which rows each list changed.
    std::shared_ptr<ChatRowsFeed> watchChats() override;
    std::shared_ptr<RowsFeed> watchChatRows();
    // Something about one chat (or, with none, every chat) changed; the next
    // list builds those rows again.
    void noteChanged(const std::optional<QString>& chatId);
    // A sync names the chats it changed; rooms came or went.
    void noteSync(const mx::SyncUpdate& update);
    void noteRoomsMoved();
    // Builds the marked rows and tells the feed a list it has not told yet.
    void tellChats();
    // The current list; the same object while no row changed. A new list goes
    // out on the feed as it is made.
    std::shared_ptr<const Rows> chats();
    // Ends the feed for good.
    void closeChatsFeed();
    // Rows built (not reused) since the service started.
    long mappedCount() const { return mapped_; }

    // ---- summaries
    // nowMs is now in ms since the epoch, read once for a whole build.
    ChatSummaryPtr summary(const mx::Room& room, const std::optional<QString>& savedId,
                           const mx::Room* forum, const QDateTime& now, qint64 nowMs);
    mx::RoomPtr ownGroup(const QString& chatId) const;
    bool memberKnown(const mx::Room& room, const QString& userId);

    // ---- last message, last activity, delivery status
    std::optional<LastMessage> lastMessage(const mx::Room& room);
    std::optional<QDateTime> lastActivity(const mx::Room& room);
    MessageStatus lastStatus(const mx::Room& room, const mx::Event& event,
                             const std::optional<BridgeRoom>& bridge) const;
    // The newest message on the server for a last event that cannot stand
    // (none: the room's newest events hold no message); nothing while it is
    // looked up.
    mx::EventPtr standIn(const mx::Room& room, const mx::EventPtr& lastEvent);
    mx::EventPtr creationOf(const mx::Room& room) const;
    // Reads, from the stored events, the substitutes the rooms loaded from
    // the store need, before their first list.
    QCoro::Task<void> readStoredStandIns();

    // ---- unread counts
    std::int64_t unreadCount(const mx::Room& room);
    // The recounted unread count of a muted chat; none until it is recounted.
    std::optional<int> mutedUnreadOf(const QString& chatId) const { return mutedUnread_.of(chatId); }
    // The chat's muted count is recounted on its next read.
    void forgetMutedUnread(const QString& chatId) { mutedUnread_.forget(chatId); }
    QCoro::Task<void> recountMuted(mx::RoomPtr room);
    void recountMutedAfter(const mx::SyncUpdate& update);

    // ---- saved messages, direct chats, people
    std::optional<QString> savedId() const;
    QCoro::Task<QString> openSavedMessages() override;
    QCoro::Task<QString> findSaved();
    void lookForSaved();
    void forgetSavedLook();
    // The saved-messages chat found during this login is looked for again.
    void forgetSaved() { savedFound_.reset(); }
    QCoro::Task<QString> startDirectChat(QString username) override;
    QCoro::Task<std::vector<Person>> searchPeople(QString query) override;
    void chatsInView(std::vector<QString> chatIds) override;

    // ---- the user's accounts at the bridges
    // A reachable bridge's status names the user's logins there. A portal of
    // another login belongs to an account that was disconnected (the bridge
    // keeps its rooms a while): it leaves the list, and comes back once a
    // status names its login again. An unreachable bridge tells nothing.
    void noteBridgeStatus(ChatNetwork network, const BridgeStatus& status);
    // A login made (linked) or ended here counts at once, before the bridge
    // is asked again.
    void noteLogin(ChatNetwork network, const QString& loginId, bool linked);

    // Forgets what belongs to one login (stand-ins, muted counts, the bridges' logins).
    void forgetLogin();

    static constexpr int kStandInWindow = 50;
    static constexpr int kRecountWindow = 100;
    static constexpr int kHistoryPagesAtOnce = 4;

private:
    struct Shared;

    // What a row reads of an event that no shared data changes: events never
    // change, so a row built again (a saved name, the push rules) reads them
    // once. The time zone is read for each local time; the preview's text is
    // parsed from the content.
    struct EventReading {
        mx::EventPtr event;
        // the portal it was read in: the kind and the own ghost depend on it
        std::optional<BridgeRoom> bridge;
        MessageKind kind = MessageKind::text;
        bool isMine = false;
        QString text;
        // What names are read from: the room's state (its members, its
        // portal), the saved names and the Telegram contact book.
        struct NamesFrom {
            std::uint64_t stateVersion = 0;
            std::shared_ptr<const std::map<QString, ContactName>> savedNames;
            std::uint64_t bookVersion = 0;
            bool operator==(const NamesFrom&) const = default;
        };
        // The sender's name and a service line, kept with what they were
        // read from and the users whose saved names they asked for.
        struct Sender {
            NamesFrom from;
            std::vector<QString> asked;
            QString name;
        };
        std::optional<Sender> sender;
        struct Service {
            NamesFrom from;
            // whether the room had a direct partner, and the own user
            bool direct = false;
            QString me;
            std::vector<QString> asked;
            std::optional<TelegramService> line;
        };
        // out of line: only a few rows show a service line
        std::shared_ptr<const Service> service;
    };
    struct RoomReadings {
        // the room's last event and its time
        mx::EventPtr timeOf;
        QDateTime time;
        // the event its last-message line shows
        std::optional<EventReading> last;
        // the room's last event, whether it is off the server and whether it
        // is an edit
        mx::EventPtr shapeOf;
        bool offServer = false;
        bool edit = false;
        // The join-count stamp at which the room was found to need no
        // correction of its unread count (0: not found so).
        std::uint64_t joinCountSettled = 0;
    };
    // A listed chat's row.
    struct Row {
        ChatSummaryPtr summary;
        // The users whose saved names it was built with, and whether the push
        // rules muted its room then: a change of either rebuilds only rows that
        // read it.
        std::vector<QString> names;
        bool ruleMuted = false;
        // the event its last-message line was read from
        mx::EventPtr shownEvent;
        // The store's place of the room it was built from: the list's order,
        // and a room made anew (a new place) gets its row anew.
        qint64 position = 0;
        // what its builds read of the room's events, kept with the row
        RoomReadings readings;
        // The portal reading of the room, kept while the room's create and
        // m.bridge events stay: read for every row of every build.
        struct Portal {
            // the room's state version it was read at
            std::uint64_t stateVersion = 0;
            mx::EventPtr create;
            // whether the creator is a bridge's bot, and that bridge's state key
            bool byBot = false;
            QString stateKey;
            mx::EventPtr bridgeState;
            std::optional<BridgeRoom> bridge;
        };
        std::optional<Portal> portal;
    };
    // A room whose row a build made, changed or dropped, with the place its
    // row stood at before (none when it was not listed).
    struct Changed {
        QString id;
        std::optional<qint64> was;
        // the row as the build made it (none: no row now) and its place
        ChatSummaryPtr summary = nullptr;
        qint64 position = 0;
    };

    // A build of many rows under way over several turns of the event loop.
    struct Pass;

    // The one place a list is made: builds the rows marked since the last
    // list, tells a new list with what changed, then starts the side jobs the
    // build asked for. Sliced, a build of many rows gives the event loop a
    // turn every few milliseconds and tells its list once every row is built.
    void refresh(bool sliced = false);
    // Builds the marked rows into lastChats_; answers what changed against
    // the list before it (nothing when the list object stayed), none while a
    // sliced build goes on.
    std::optional<RowChanges> buildList(bool sliced);
    // Takes the marks into a new pass.
    void startPass();
    // Builds the pass's rows; false when its slice of time ran out first.
    bool buildPass(bool sliced);
    bool tellable() const;
    void tell(std::shared_ptr<const Rows> before, const RowChanges& changes);
    // A look-up a row asks for starts once the build is over, so that what it
    // reports, even at once, is built by a list of its own.
    void startAfterBuild(std::function<void()> job);
    // After rooms came or went: drops the rows of rooms the client no longer
    // holds (into changed) and marks the rooms without a row.
    void noteRoomsCameOrWent(const std::shared_ptr<const Forums>& forums, std::vector<Changed>& changed);
    // Drops a room's row and what was kept for it.
    void drop(const QString& id);
    // Builds one room's row; answers whether the row object changed.
    bool build(const mx::Room& room, const Forums& forums, const std::optional<QString>& savedId, const QDateTime& now,
               qint64 nowMs, bool space, bool renamedOnly, std::vector<Changed>& changed);
    // The row of a room that did not change, with the saved names it shows
    // read again; none when it shows names elsewhere too (a service line,
    // people typing).
    ChatSummaryPtr renamed(const mx::Room& room, const Row& row, const Forums& forums);
    // The index in lastChats_ of the row of id listed at position; none
    // when it is not there.
    std::optional<std::size_t> listedAt(const QString& id, qint64 position) const;
    // The list in the store's order (pinned rows first), read from every
    // room: the first list, and one after a build given up.
    RowChanges orderAll();
    void mark(const QString& id);
    // Notes whose saved names a chat's row now shows (none: the row is gone).
    void noteNamesShown(const QString& id, std::vector<QString> names);
    // The same for a row at hand (none: the chat has no row).
    void noteNamesShown(const QString& id, Row* row, std::vector<QString> names);
    // Marks the rows that show a user whose saved name differs between the two.
    void markNamesChanged(const std::map<QString, ContactName>& before, const std::map<QString, ContactName>& after);
    // Marks the rows whose room the push rules now mute or no longer mute.
    void markRuleMutesChanged();
    // A forum's title as its topics' rows show it, worked out once a build.
    QString forumTitle(const mx::Room& forum);
    ChatSummaryPtr forumSummary(const mx::Room& space, const Rows& topics, const QDateTime& now);
    bool strayCopy(const mx::Room& room, const std::optional<QString>& savedId) const;
    // Whether a row is a portal of a login its bridge no longer has.
    bool ofEndedLogin(const ChatSummary& row) const;
    // The rows of a network, and the rooms left out as portals of ended
    // logins, are built again and the list told.
    void markNetwork(ChatNetwork network);
    std::vector<QString> typingNames(const mx::Room& room, const std::set<QString>& serviceMembers);
    // A row's summary read with the room's portal reading and its kept
    // readings at hand (none: they are looked up where a reading is kept).
    ChatSummaryPtr summary(const mx::Room& room, const std::optional<BridgeRoom>& bridge, RoomReadings* readings,
                           const std::optional<QString>& savedId, const mx::Room* forum, const QDateTime& now,
                           qint64 nowMs);
    // The room's portal reading, the kept one while its events stay.
    std::optional<BridgeRoom> portalOf(const mx::Room& room, std::optional<Row::Portal>& kept) const;
    std::optional<LastMessage> lastMessage(const mx::Room& room, const std::optional<BridgeRoom>& bridge,
                                           const std::set<QString>& serviceMembers, const Veil& veil,
                                           RoomReadings* readings, qint64 nowMs);
    std::optional<QDateTime> lastActivity(const mx::Room& room, const Veil& veil, RoomReadings* readings);
    EventReading::NamesFrom namesFrom(const mx::Room& room);
    // The name of the sender of the row's last event; kept in reading (none:
    // read each time) while what it is read from stays.
    QString senderName(const mx::Room& room, const mx::Event& event, EventReading* reading);
    // The service line of the row's last event; kept in reading (none: read
    // each time) while what it names people from stays.
    std::optional<TelegramService> serviceLine(const mx::Room& room, const mx::Event& event,
                                               const std::optional<BridgeRoom>& bridge, qint64 nowMs,
                                               EventReading* reading);
    MessageStatus lastStatus(const mx::Room& room, const mx::Event& event, const std::optional<BridgeRoom>& bridge,
                             const std::set<QString>& serviceMembers) const;
    std::int64_t unreadCount(const mx::Room& room, const Veil& veil, bool ruleMuted, RoomReadings* readings);
    bool standInPending(const mx::Room& room) const;
    // Whether the room's last event cannot stand for the chat by itself.
    static bool wantsStandIn(const mx::Room& room, const Veil& veil);
    // Of stored events or an open timeline's, newest first.
    template <class Events>
    mx::EventPtr newestOnServer(const Events& events, const mx::Room& room) const;
    QCoro::Task<void> lookUpStandIn(mx::RoomPtr room, QString eventId);
    QCoro::Task<QString> ensureSaved();
    void follow();
    void unfollowWhenAlone();

    std::unique_ptr<Shared> shared_;
    std::unique_ptr<Pass> pass_;
    // A pass given up (rooms came or went meanwhile) built rows the list
    // does not hold yet: the next list is ordered whole.
    bool orderWhole_ = false;
    TextMap<Row> rows_;
    // The store's place of each row of lastChats_, in its order: where a
    // changed row goes is found among them, not by reading every room.
    std::vector<qint64> listPositions_;
    // The forums and the number of the client's rooms the rows were built
    // with: a change of either means rooms came or went.
    std::shared_ptr<const Forums> builtForums_;
    std::size_t builtRooms_ = 0;
    // What changed since the last build: these chats, or every chat; rooms
    // came or went.
    TextSet marked_;
    bool allMarked_ = true;
    // Chats whose rows show a saved name that changed: unless marked too,
    // only the names are read again.
    TextSet renamed_;
    bool roomsMoved_ = true;
    // The m.direct the rows were built with: a new one changes the rows of
    // the rooms either names.
    mx::EventPtr direct_;
    // The contact names the rows were built with; new push rules arrived.
    std::shared_ptr<const std::map<QString, ContactName>> names_;
    // user id -> the chats whose rows show that user's saved name
    TextMap<TextSet> rowsShowing_;
    bool rulesChanged_ = false;
    // Rows that show a timed mute: they change when it runs out.
    TextSet timedMutes_;
    // Rows built while their chat's timeline was open (a row reads it): they
    // change when it closes or another opens.
    TextMap<std::weak_ptr<const mx::Timeline>> withTimeline_;
    // While a build runs, a tell asked for (by a report it set off) is queued
    // for the next turn of the event loop and the look-ups rows ask for wait
    // in sideJobs_; a build never runs inside another.
    bool building_ = false;
    std::vector<std::function<void()>> sideJobs_;
    // the readings of rooms read from outside a build
    TextMap<RoomReadings> readings_;
    // forum id -> its title and the users whose saved names it reads, for
    // the build under way
    TextMap<std::pair<QString, std::vector<QString>>> forumTitles_;
    // the list the feed carries; the current list
    std::shared_ptr<const Rows> lastTold_;
    std::shared_ptr<const Rows> lastChats_;
    std::optional<QString> lastSavedId_;
    bool feedClosed_ = false;
    long mapped_ = 0;
    struct StandIn {
        QString forEvent;  // the last event it was looked up for ("" for none)
        mx::EventPtr found;
        bool settled = false;  // the look-up ended, found or not
    };
    // room id -> its substitute last message
    std::map<QString, StandIn> standIns_;
    // History pages asked for substitutes now, and the look-ups waiting.
    int historyPages_ = 0;
    std::deque<Completion<void>> historyTurns_;
    std::set<QString> recounting_;
    bool lookingForSaved_ = false;
    std::optional<QDateTime> savedLookAfter_;
    // the saved-messages chat found during this login
    std::optional<QString> savedFound_;
    // members asked for once by the typing line
    std::set<QString> knownMembers_;
    Push& push_;
    Incoming& incoming_;
    // recounted unread count of muted chats
    MutedUnreadCounts mutedUnread_;
    // Per bridged network: the logins its last reachable status named (none
    // before one), and those ended here since then.
    struct KnownLogins {
        std::optional<TextSet> listed;
        TextSet ended;
    };
    std::map<ChatNetwork, KnownLogins> logins_;
    // rooms left out of the list as portals of ended logins
    TextSet ofEndedLogins_;
};

} // namespace tolm::matrix_service
