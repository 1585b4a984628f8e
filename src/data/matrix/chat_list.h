#pragma once
// The chat-list part of MatrixChatService: the one shared feed of chat-list
// rows, each room's summary (kept between recomputations while nothing it
// was built from moved), the last message with its delivery mark, unread
// counts with the recount of muted chats, forum rows, the saved-messages
// chat, direct chats and the people search.

#include "base/feed.h"
#include "data/chat_service.h"
#include "data/matrix/part.h"
#include "data/matrix/versions.h"
#include "data/models.h"
#include "matrix_client/event.h"
#include "matrix_client/text_keys.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tolm {
struct BridgeRoom;
struct Veil;
namespace mx {
struct SyncUpdate;
}
} // namespace tolm

namespace tolm::matrix_service {

class ChatList final : public Part, public ChatListOps {
public:
    using Rows = std::vector<ChatSummaryPtr>;

    explicit ChatList(Core& core);
    ~ChatList() override;

    // ---- the feed
    // The current list first (once the chats are known), then every list the
    // shared feed emits while the returned feed lives.
    std::shared_ptr<Feed<Rows>> watchChats() override;
    // Recomputes and emits when the list object changed.
    void tellChats();
    // The current list; the same object while no row changed.
    std::shared_ptr<const Rows> chats();
    // Ends the feed for good.
    void closeChatsFeed();
    // Rows built (not reused) since the service started.
    long mappedCount() const { return mapped_; }

    // ---- summaries
    ChatSummaryPtr summary(const mx::Room& room, const std::optional<QString>& savedId,
                           const mx::Room* forum, const QDateTime& now);
    mx::RoomPtr ownGroup(const QString& chatId) const;
    bool memberKnown(const mx::Room& room, const QString& userId);

    // ---- last message, last activity, delivery status
    std::optional<LastMessage> lastMessage(const mx::Room& room);
    std::optional<QDateTime> lastActivity(const mx::Room& room);
    MessageStatus lastStatus(const mx::Room& room, const mx::Event& event,
                             const std::optional<BridgeRoom>& bridge) const;
    mx::EventPtr standIn(const mx::Room& room, const mx::EventPtr& lastEvent);
    mx::EventPtr creationOf(const mx::Room& room) const;

    // ---- unread counts
    std::int64_t unreadCount(const mx::Room& room);
    QCoro::Task<void> recountMuted(mx::RoomPtr room);
    void recountMutedAfter(const mx::SyncUpdate& update);

    // ---- saved messages, direct chats, people
    std::optional<QString> savedId() const;
    QCoro::Task<QString> openSavedMessages() override;
    QCoro::Task<QString> findSaved();
    void lookForSaved();
    void forgetSavedLook();
    QCoro::Task<QString> startDirectChat(QString username) override;
    QCoro::Task<std::vector<Person>> searchPeople(QString query) override;

    // Forgets what belongs to one login (stand-ins and muted counts).
    void forgetLogin();

    static constexpr int kStandInWindow = 50;
    static constexpr int kRecountWindow = 100;

private:
    struct Shared;

    // One room of the last walk over the client's rooms, in the client's
    // order; kept is null for a room that is not listed.
    struct Visit {
        const mx::Room* room = nullptr;
        QString id;
        KeptChat* kept = nullptr;
    };

    std::shared_ptr<const Rows> chatsNow();
    // Both answer whether a row may have changed.
    bool walkAll(const Forums& forums, const std::optional<QString>& savedId, const QDateTime& now);
    bool walkChanged(const Forums& forums, const TextSet& touched,
                     const std::optional<QString>& savedId, const QDateTime& now);
    void visit(Visit& entry, const Forums& forums, const std::optional<QString>& savedId, const QDateTime& now);
    KeptChat& keptSummary(const mx::Room& room, const std::optional<QString>& savedId,
                          const mx::Room* forum, const QDateTime& now);
    KeptChat& keptForum(const mx::Room& space, const Forums& forums,
                        const std::optional<QString>& savedId, const QDateTime& now);
    // Stores fresh as id's kept row; at is id's entry or the end.
    KeptChat& keep(TextMap<KeptChat>::iterator at, const QString& id, KeptChat fresh);
    ChatSummaryPtr forumSummary(const mx::Room& space, const Rows& topics, const QDateTime& now);
    bool strayCopy(const mx::Room& room, const std::optional<QString>& savedId) const;
    std::optional<QString> directPartner(const mx::Room& room, const std::optional<BridgeRoom>& bridge,
                                         const std::set<QString>& serviceMembers) const;
    std::vector<QString> typingNames(const mx::Room& room, const std::set<QString>& serviceMembers);
    std::optional<LastMessage> lastMessage(const mx::Room& room, const std::optional<BridgeRoom>& bridge,
                                           const Veil& veil);
    std::optional<QDateTime> lastActivity(const mx::Room& room, const Veil& veil);
    std::int64_t unreadCount(const mx::Room& room, const Veil& veil);
    mx::EventPtr newestOnServer(const std::vector<mx::EventPtr>& events, const mx::Room& room) const;
    QCoro::Task<void> lookUpStandIn(mx::RoomPtr room, QString eventId);
    QCoro::Task<QString> ensureSaved();
    void follow();
    void unfollowWhenAlone();

    std::unique_ptr<Shared> shared_;
    // Node-based: the walk points into it.
    TextMap<KeptChat> keptChats_;
    std::vector<Visit> walk_;
    TextMap<std::size_t> walkIndex_;
    std::shared_ptr<const Forums> walkForums_;
    int walkVersion_ = -1;
    bool walking_ = false;
    // room id -> (its last event, that event's time)
    TextMap<std::pair<mx::EventPtr, QDateTime>> lastTimes_;
    std::shared_ptr<const Rows> lastTold_;
    std::shared_ptr<const Rows> lastChats_;
    std::optional<QString> lastSavedId_;
    bool feedClosed_ = false;
    long mapped_ = 0;
    // room id -> (the last event it was looked up for, the substitute)
    std::map<QString, std::pair<QString, mx::EventPtr>> standIns_;
    std::set<QString> recounting_;
    bool lookingForSaved_ = false;
    std::optional<QDateTime> savedLookAfter_;
};

} // namespace tolm::matrix_service
