#pragma once
// The live details of one chat: while its feed is listened to, a watcher
// holds the room, follows the room's state, the syncs, contact names and the
// chat list's change signal, rebuilds the record once per burst of changes
// and hands out only a record that differs from the last one. The member
// list is kept incrementally where few members changed.

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/models.h"
#include "matrix_client/client.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

// The level a user needs to set state of that type: 0 without power levels,
// else the integer under the type in "events", else the integer
// "state_default", else 50. Anything that is not an integer counts as absent.
std::int64_t stateLevelNeeded(const nlohmann::json* powerLevels, const QString& type);
// The integer under key of the power levels, else fallback.
std::int64_t powerLevelField(const nlohmann::json* powerLevels, const char* key, std::int64_t fallback);

// Member order: owners, admins, members; within a role by the lower-cased
// name, code unit by code unit.
bool memberBefore(const ChatMember& a, const ChatMember& b);
// Puts member into a list in member order, before the first member not
// ordered before it.
void placeMember(std::vector<ChatMember>& list, ChatMember member);

} // namespace tolm

namespace tolm::matrix_service {

class Core;
class Push;

class DetailsWatch final : public std::enable_shared_from_this<DetailsWatch> {
public:
    using Emit = std::function<void(const std::optional<ChatDetails>&)>;
    // Above this many changed members the list is sorted again as a whole.
    static constexpr std::size_t placedLimit = 32;

    DetailsWatch(Core& core, mx::Client& client, Push& push, QString chatId, Emit emit);
    ~DetailsWatch();
    DetailsWatch(const DetailsWatch&) = delete;
    DetailsWatch& operator=(const DetailsWatch&) = delete;

    // Holds the room, listens and asks for the first record.
    void start();
    // Closes the watcher and lets the room go; nothing is emitted afterwards.
    void stop();

    // Asks for a rebuild; any number of asks within one turn of the event
    // loop cost one rebuild.
    void look();
    void chatChanged(const std::optional<QString>& chatId);
    void namesChanged();
    void synced(const mx::SyncUpdatePtr& update);
    void stateSet(const mx::RoomStateUpdate& update);

    // How many records were built (for tests of the coalescing).
    int builds() const { return builds_; }

private:
    using MemberList = std::shared_ptr<const std::vector<ChatMember>>;
    struct Built {
        ChatDetails details;  // members left empty
        MemberList members;
    };

    QCoro::Task<void> rebuild();
    QCoro::Task<std::optional<Built>> build();
    void remember(const mx::Room& room);
    std::optional<ChatMember> memberOf(const mx::Room& room, const mx::Member& member);
    bool same(const std::optional<Built>& value) const;
    bool serviceGone() const { return service_.cancelled(); }

    Core& core_;
    mx::Client* const client_;
    Push& push_;
    QString chatId_;
    Emit emit_;
    CancelToken service_;

    std::map<QString, ChatMember> members_;
    MemberList list_ = std::make_shared<const std::vector<ChatMember>>();
    std::set<QString> functional_;
    std::set<QString> pending_;
    bool dirty_ = false;
    bool loaded_ = false;
    std::shared_ptr<const void> namesSeen_;
    std::optional<Built> last_;
    bool emitted_ = false;
    bool closed_ = false;
    bool scheduled_ = false;
    bool busy_ = false;
    bool again_ = false;
    bool holding_ = false;
    std::optional<QString> forumId_;
    int builds_ = 0;
    std::vector<Subscription> watches_;
    TaskScope tasks_;
};

} // namespace tolm::matrix_service
