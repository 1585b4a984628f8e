#pragma once
// The incoming-message pass: after every sync answer it picks the new
// messages worth a notification and hands each, once, to the notification
// centre's feed. Two sources feed it: the events the client reports as
// notifying (new, by someone else, matching a push rule that notifies), and
// the messages sent while the user was only invited to a room joined in this
// answer, which the server counts no notification for.

#include "base/feed.h"
#include "data/chat_service.h"
#include "data/matrix/part.h"
#include "matrix_client/event.h"

#include <QString>

#include <deque>
#include <optional>
#include <set>
#include <vector>

namespace tolm::mx {
class Room;
struct SyncUpdate;
struct SyncRoomUpdate;
}

namespace tolm::matrix_service {

class Incoming final : public Part, public IncomingOps {
public:
    // Ids remembered as announced, so that no message is told twice.
    static constexpr std::size_t announcedLimit = 500;
    // The most caught-up messages of one room per answer.
    static constexpr std::size_t caughtUpLimit = 3;

    explicit Incoming(Core& core);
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
        std::vector<mx::EventPtr> between;  // notifying messages between invitation and join
        std::vector<mx::EventPtr> after;    // notifying messages after the join
    };
    // Over a room's events (oldest first): none unless the newest own
    // membership is a join that followed an invitation.
    std::optional<SinceInvite> sinceInvite(const mx::Room& room, const std::vector<mx::EventPtr>& events,
                                           const QString& uid);
    // Whether a message of the room is worth a notification by itself.
    bool notifies(const mx::Room& room, const mx::Event& event);

private:
    struct Picked {
        std::vector<QString> ids;
        std::vector<mx::EventPtr> messages;
    };
    std::optional<Picked> catchUp(const mx::SyncRoomUpdate& update, const QString& uid, bool quiet);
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
    Subscription notes_;
    Subscription syncs_;
    Subscription logins_;
};

} // namespace tolm::matrix_service
