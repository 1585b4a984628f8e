#pragma once
// The directory and the admin console through the chat service, so that one
// object owns their HTTP clients and the access token. Both hand their
// arguments to the clients the core owns; the clients report their own
// failures ("directory: ...", "admin: ...").

#include "data/matrix/part.h"
#include "data/ops/admin_ops.h"
#include "data/ops/agent_ops.h"
#include "data/ops/directory_ops.h"

#include <QString>

namespace tolm {
struct DirectoryPerson;
// A directory person as the app shows people: the display name, else the
// user name, else the id's local part.
Person personOf(const DirectoryPerson& person);
} // namespace tolm

namespace tolm::matrix_service {

class Directory final : public Part, public DirectoryOps {
public:
    explicit Directory(Core& shared, std::shared_ptr<mx::Client> client) : Part(shared, std::move(client)) {}

    QCoro::Task<UsernameAvailability> checkUsername(QString name) override;
    QCoro::Task<UserIdentity> setUsername(QString name) override;
    QCoro::Task<std::vector<UserIdentity>> searchUsernames(QString query) override;
    QCoro::Task<std::optional<UserIdentity>> resolveUser(QString username) override;
    QCoro::Task<std::map<QString, UserIdentity>> getIdentities(std::vector<QString> userIds) override;
    QCoro::Task<UserIdentity> getOwnIdentity() override;
    QCoro::Task<std::vector<Person>> everybody() override;
    QCoro::Task<std::set<QString>> verifiedPeople() override;
};

class Admin final : public Part, public AdminOps {
public:
    explicit Admin(Core& shared, std::shared_ptr<mx::Client> client) : Part(shared, std::move(client)) {}

    QCoro::Task<bool> isAdmin() override;
    QCoro::Task<AdminSummary> adminSummary() override;
    QCoro::Task<AdminPeoplePage> adminPeople(std::optional<QString> cursor, QString query, AdminSort sort) override;
    QCoro::Task<AdminPerson> adminPerson(std::int64_t id) override;
    QCoro::Task<AdminPerson> adminAct(std::int64_t id, AdminAction action) override;
    QCoro::Task<AdminJournal> adminJournal(std::int64_t id) override;
    QCoro::Task<AdminLogPage> adminLog(std::optional<QString> cursor) override;
    QCoro::Task<std::vector<AdminServiceAccount>> adminServiceAccounts() override;
    QCoro::Task<AdminServiceAccount> adminSetServiceHidden(QString accountKey, bool hidden) override;
    // Guarded: the picture is uploaded to the media repository first and its
    // address handed on; none removes the picture without an upload.
    QCoro::Task<AdminServiceAccount> adminSetServiceAvatar(QString accountKey,
                                                           std::optional<OutgoingFile> picture) override;

private:
    QCoro::Task<AdminServiceAccount> setAvatar(QString accountKey, std::optional<OutgoingFile> picture);
};

// The core's agent client, for the agent tab and the agent chat.
class Agent final : public Part, public AgentOps {
public:
    explicit Agent(Core& shared, std::shared_ptr<mx::Client> client) : Part(shared, std::move(client)) {}

    HttpAgentService* agentService() override;
};

} // namespace tolm::matrix_service
