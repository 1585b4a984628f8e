#pragma once
// Two account-wide settings kept in the account data, so that every device
// shares them: the people the user blocked (m.ignored_user_list, which makes
// the home server hold back their events) and who may add the user to groups
// ("com.vantor.privacy"). Each is written read-modify-write through its own
// queue, applied locally as soon as the server took it, and offered as a feed.

#include "data/chat_service_core.h"
#include "data/matrix/part.h"
#include "data/matrix/write_queue.h"
#include "data/ops/blocking_ops.h"
#include "data/ops/privacy_ops.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <set>
#include <variant>

namespace tolm {

inline constexpr const char* kIgnoredUsersType = "m.ignored_user_list";
inline constexpr const char* kPrivacyType = "com.vantor.privacy";

// The keys of "ignored_users"; empty when the document or the key is not an object.
std::set<QString> blockedUsersOf(const nlohmann::json& content);
// "group_invites" when it names one of the three choices, else everybody.
GroupInvites groupInvitesOf(const nlohmann::json& content);
QString groupInvitesName(GroupInvites value);

} // namespace tolm

namespace tolm::matrix_service {

class Blocking final : public Part, public BlockingOps {
public:
    explicit Blocking(Core& shared, std::shared_ptr<mx::Client> client) : Part(shared, std::move(client)) {}

    // Blocking oneself: notAllowed; signed out: signInRejected. Nothing is
    // written when the person already is as asked.
    QCoro::Task<void> setBlocked(QString userId, bool blocked) override;
    // Emits once the chats are known, then whenever the document changes.
    FeedPtr<std::set<QString>> watchBlockedUsers() override;

private:
    QCoro::Task<void> write(QString userId, bool blocked);

    WriteQueue writes_;
    EventStream<std::monostate> changed_;
};

class Privacy final : public Part, public PrivacyOps {
public:
    explicit Privacy(Core& shared, std::shared_ptr<mx::Client> client) : Part(shared, std::move(client)) {}

    QCoro::Task<void> setGroupInvites(GroupInvites value) override;
    FeedPtr<GroupInvites> watchGroupInvites() override;

private:
    QCoro::Task<void> write(GroupInvites value);

    WriteQueue writes_;
    EventStream<std::monostate> changed_;
};

} // namespace tolm::matrix_service
