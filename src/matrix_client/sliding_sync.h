#pragma once
// The simplified sliding sync of the home server: one list of every room by
// activity whose window starts at a screenful and widens until every room is
// known. Its answers are read into the same SyncUpdate as /sync answers, so
// the store and every listener take them alike.

#include "matrix_client/sync_update.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <optional>
#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace tolm::mx {

inline constexpr const char* kSlidingSyncPath = "/_matrix/client/unstable/org.matrix.simplified_msc3575/sync";
inline constexpr const char* kSlidingListName = "all";
inline constexpr const char* kSlidingConnection = "tolm";

// The window of the room list: [0, end], widened by growing steps until it
// covers every room the server counts.
class SlidingWindow {
public:
    explicit SlidingWindow(int firstPage = 20, int step = 100)
        : firstPage_(firstPage), firstStep_(step), step_(step) {}

    // The last index the next request asks for.
    int end() const { return end_; }
    // The rooms the server counted in the list; none before its first answer.
    std::optional<int> count() const { return count_; }
    // Every room of the list has been asked for and answered.
    bool complete() const { return count_ && answeredEnd_ >= *count_ - 1; }
    // Widening is over: every room answered, or as many widening steps
    // taken as any real list needs (a count that keeps growing would keep
    // the window from ever completing).
    bool settled() const { return complete() || widened_ >= kMaxWideningSteps; }
    static constexpr int kMaxWideningSteps = 16;
    // Notes an answer to the request for [0, askedEnd] with the list's count,
    // and widens the window for the next request.
    void answered(int askedEnd, std::optional<int> count);
    // A resumed connection: the next request asks for the known rooms at once.
    void resumeAt(int knownRooms) { end_ = std::max(end_, knownRooms - 1); }
    // Back to the first screenful (a new connection).
    void reset();

private:
    int firstPage_;
    int firstStep_;
    int step_;
    int end_ = firstPage_ - 1;
    int answeredEnd_ = -1;
    int widened_ = 0;
    std::optional<int> count_;
};

struct SlidingRequest {
    int rangeEnd = 19;
    int timelineLimit = 1;
    // State types each room of the list carries (its own member event and
    // the senders of its timeline come always).
    std::vector<QString> stateTypes;
    // Rooms followed with a longer timeline (those open on screen).
    std::vector<QString> subscriptions;
    int subscriptionTimelineLimit = 30;
    // Rows in view, followed with a screenful of their last events, so that
    // opening one shows them at once.
    std::vector<QString> viewSubscriptions;
    int viewTimelineLimit = 20;
    // State types the followed rooms carry (none: those of the list).
    std::vector<QString> subscriptionStateTypes;
};

// The body of one request.
nlohmann::json slidingRequestBody(const SlidingRequest& request);

struct SlidingAnswer {
    QString pos;
    std::optional<int> listCount;
    // The rooms of the answer as a sync update (nextBatch is the position).
    SyncUpdatePtr update;
    // Rooms the answer sent whole for the first time on this connection.
    std::set<QString> initialRooms;
    // Rooms only the extensions name (receipts, typing, account data): news
    // of a known room, never a new one.
    std::set<QString> extensionOnly;
};

// Reads an answer as a /sync answer is read. Throws MatrixException
// (malformed) when it is not JSON, not an object or has no "pos" (or one
// longer than kMaxSyncPosition); a room or event of the wrong shape, or one
// that cannot be read (a bad string), is skipped. ownUserId decides which
// rooms were left.
SlidingAnswer readSlidingAnswer(std::string_view text, const QString& ownUserId);

// Unread counts as the server's notification list gives them: the sliding
// sync's own counts are placeholders on Synapse.
struct UnreadCounts {
    int notifications = 0;
    int highlights = 0;
    bool operator==(const UnreadCounts&) const = default;
};

struct NotificationPage {
    std::map<QString, UnreadCounts> unread; // by room
    std::set<QString> readSeen;             // rooms with a read notification on the page
    QString nextToken;                      // empty: the last page
};

// Reads one page of GET /notifications; entries of the wrong shape are
// skipped. A notification whose event is no newer than readUpTo's time for
// its room (origin_server_ts of the user's own newest event there) is read:
// an own message reads the room up to it.
NotificationPage readNotificationPage(const nlohmann::json& answer,
                                      const std::map<QString, qint64>& readUpTo = {});

// The server has no sliding sync: the route is unknown to it.
bool isSlidingSyncMissing(const std::exception_ptr& error);
// The server forgot the position: the connection starts anew.
bool isSlidingPositionUnknown(const std::exception_ptr& error);

} // namespace tolm::mx
