#pragma once
// The incoming-message pass: after every sync answer it picks the new
// messages worth a notification and hands each, once, to the notification
// centre's feed. Two sources feed it: the events the client reports as
// notifying (new, by someone else, matching a push rule that notifies), and
// the messages sent while the user was only invited to a room joined in this
// answer, which the server counts no notification for.

#include "base/completion.h"
#include "base/feed.h"
#include "data/matrix/part.h"
#include "data/ops/incoming_ops.h"
#include "matrix_client/event.h"
#include "matrix_client/text_keys.h"

#include <QCoroTask>

#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm::mx {
class Room;
using RoomPtr = std::shared_ptr<Room>;
struct SyncUpdate;
struct SyncRoomUpdate;
}

namespace tolm::matrix_service {

class ChatList;
class Push;

class Incoming final : public Part, public IncomingOps {
public:
    // Ids remembered as announced, so that no message is told twice.
    static constexpr std::size_t announcedLimit = 500;
    // The most caught-up messages of one room per answer.
    static constexpr std::size_t caughtUpLimit = 3;
    // The stored events a look through history reads, then reads again.
    static constexpr int kLookWindow = 30;
    static constexpr int kLookWiderWindow = 230;
    // Reading back history for a join: pages of this many events, no more
    // than this many pages, within this time.
    static constexpr int kReadBackPage = 50;
    static constexpr int kReadBackPages = 4;
    static constexpr std::chrono::milliseconds kReadBackLimit{10000};

    Incoming(Core& core, std::shared_ptr<mx::Client> client, Push& push, ChatList& chatList);
    ~Incoming() override;

    // A broadcast stream: a listener gets only what is announced after it
    // subscribed.
    EventStream<IncomingMessage>& incomingMessages() override { return feed_; }

    // Starts listening to the client (once it is initialised).
    void watch();
    // Stops for good; later announcements are dropped.
    void close();

    // The pass over one answer.
    void afterSync(const mx::SyncUpdate& update);
    // Tells the feed of one message unless a rule keeps it quiet.
    void announce(const mx::EventPtr& event, bool expectsPush);

    // What was found of an invitation and its join in a list of events.
    struct SinceInvite {
        std::optional<qint64> inviteTs;
        int joinIndex = -1;
        bool earlierMembership = false;     // the user was in the room before the invitation
        bool read = false;                  // the user read or acted since the join
        std::vector<mx::EventPtr> between;  // notifying messages between invitation and join
        std::vector<mx::EventPtr> after;    // notifying messages after the join
    };

    // A room joined after an invitation: the messages the server counts no
    // notification for, kept until they are read.
    struct Unread {
        QString id;
        qint64 ts = 0;
        bool operator==(const Unread&) const = default;
    };
    struct JoinCount {
        QString joinEventId;
        qint64 joinTs = 0;
        std::vector<Unread> before;  // between invitation and join, oldest first
        std::vector<Unread> after;   // after the join, oldest first
        // The invitation's time while the server's count holds one more
        // than the messages after the join (a re-invitation).
        std::optional<qint64> inviteTs;
        bool readSinceJoin = false;
    };
    // What the chat list adds to the room's server count (the list shows at
    // least 0). May drop a count that was read, or queue one look through
    // the stored history; never signals a change itself.
    // settled, when given, tells whether the answer is 0 for as long as
    // joinCountsStamp() stays (the room was looked through and holds none).
    int joinCountCorrection(const mx::Room& room, bool* settled = nullptr);
    // Changes whenever a room may come to hold a correction, or is to be
    // looked through again.
    std::uint64_t joinCountsStamp() const { return joinCountsStamp_; }
    const JoinCount* joinCountOf(const QString& roomId) const;
    // Over a room's events (oldest first): none unless the newest own
    // membership is a join that followed an invitation.
    std::optional<SinceInvite> sinceInvite(const mx::Room& room, const std::vector<mx::EventPtr>& events,
                                           const QString& uid);
    // Whether a message of the room is worth a notification by itself.
    bool notifies(const mx::Room& room, const mx::Event& event);

private:
    using Later = Completion<std::vector<mx::EventPtr>>;
    struct Picked {
        std::vector<QString> ids;
        std::vector<mx::EventPtr> messages;
        // Set instead of messages while the room's history is read back.
        std::optional<Later> later;
    };
    // The messages of a limited answer whose invitation is further back:
    // read back, or the answer's own wait when that fails or takes too long.
    QCoro::Task<void> catchUpLater(mx::RoomPtr room, QString uid, std::vector<mx::EventPtr> between,
                                   std::vector<mx::EventPtr> left, std::optional<Later> later);
    QCoro::Task<std::optional<std::vector<mx::EventPtr>>> readBack(mx::RoomPtr room, QString uid);
    void announceAll(std::vector<mx::EventPtr> found, std::vector<mx::EventPtr> rest);
    // Announces once the earlier announcements and every later list are in.
    QCoro::Task<void> announceInTurn(std::vector<mx::EventPtr> found, std::vector<Later> laters,
                                     std::vector<mx::EventPtr> rest, QString uid, int turn,
                                     std::optional<Completion<void>> previous, Completion<void> mine);
    std::optional<Picked> catchUp(const mx::SyncRoomUpdate& update, const QString& uid, bool quiet);
    std::vector<mx::EventPtr> followJoin(const mx::SyncRoomUpdate& update, const QString& uid);
    const JoinCount* count(const mx::Room& room, const std::vector<mx::EventPtr>& events, const SinceInvite& inv,
                           const QString& uid, int serverCount);
    const JoinCount* setJoinCount(const mx::Room& room, const mx::Event& join, const SinceInvite& inv,
                                  std::optional<qint64> inviteCorrection);
    static std::vector<mx::EventPtr> leftOut(const JoinCount& jc, const std::vector<mx::EventPtr>& candidates,
                                             int serverCount);
    void allChatsChanged();
    // One look at a time through the stored history of rooms with new messages.
    QCoro::Task<void> lookThroughQueue();
    QCoro::Task<void> lookThroughStored(mx::RoomPtr room);
    bool readSince(const mx::Room& room, const QString& eventId, qint64 ts) const;
    bool backfilled(const mx::Room& room, const mx::Event& event) const;
    bool quietLine(const mx::Room& room, const mx::Event& event) const;
    void forget();

    EventStream<IncomingMessage> feed_;
    std::vector<mx::EventPtr> notified_;
    std::deque<QString> announcedOrder_;
    std::set<QString> announced_;
    bool hadSync_ = false;
    bool closed_ = false;
    std::set<QString> quietInvites_;
    std::map<QString, JoinCount> joinCounts_;
    TextSet lookedThrough_;
    std::uint64_t joinCountsStamp_ = 1;
    std::deque<mx::RoomPtr> lookQueue_;
    bool looking_ = false;
    // The last announcement still waiting for history, by its turn number.
    std::optional<std::pair<int, Completion<void>>> announceTail_;
    int announceTurns_ = 0;
    Subscription notes_;
    Subscription syncs_;
    Subscription logins_;
    Push& push_;
    ChatList& chatList_;
};

} // namespace tolm::matrix_service
