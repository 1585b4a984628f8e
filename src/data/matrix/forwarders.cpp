/*
 * Passes user-directory and admin requests on to the clients the core owns, and turns directory
 * entries into the people the app shows. In most methods an argument is moved into a client call,
 * the returned task is awaited and its result handed back unchanged, so failures reach the caller
 * as the client raised them. Two paths do more: the list of everybody is converted entry by entry,
 * and a service account's new picture is uploaded to the media repository before the admin client
 * is told its address. That upload path runs under the core's guard and inside its task scope.
 */
#include "data/matrix/forwarders.h"

#include "data/admin_client.h"
#include "data/directory_client.h"
#include "data/matrix/core.h"
#include "data/matrix/room_helpers.h"
#include "matrix_client/client.h"
#include "matrix_client/media.h"
#include "matrix_client/room.h"

namespace tolm {

Person personOf(const DirectoryPerson& person) {
    Person out;
    out.mxid = person.identity.userId;
    // Presence decides here, not content: a display name that is set but empty still wins over the
    // user name.
    if (person.displayName) {
        out.name = *person.displayName;
    } else if (person.identity.username) {
        out.name = *person.identity.username;
    } else {
        const QString& id = out.mxid;
        const auto colon = id.indexOf(QLatin1Char(':'));
        // Drops the leading sigil and everything from the first colon on. For "@anna:host" the
        // colon is at 5, so mid(1, 4) gives "anna"; an id without a colon, such as "@anna", loses
        // just its first character.
        out.name = colon < 0 ? id.mid(1) : id.mid(1, colon - 1);
    }
    out.avatar = person.avatarUrl;
    out.username = person.identity.username;
    return out;
}

} // namespace tolm

namespace tolm::matrix_service {

// Each forwarder names its client call first: the client lives in the core,
// and the task it hands back is awaited as a named local.

QCoro::Task<UsernameAvailability> Directory::checkUsername(QString name) {
    auto call = core.directory().checkUsername(std::move(name));
    co_return co_await std::move(call);
}

QCoro::Task<UserIdentity> Directory::setUsername(QString name) {
    auto call = core.directory().setUsername(std::move(name));
    co_return co_await std::move(call);
}

QCoro::Task<std::vector<UserIdentity>> Directory::searchUsernames(QString query) {
    auto call = core.directory().search(std::move(query));
    co_return co_await std::move(call);
}

QCoro::Task<std::optional<UserIdentity>> Directory::resolveUser(QString username) {
    auto call = core.directory().resolve(std::move(username));
    co_return co_await std::move(call);
}

QCoro::Task<std::map<QString, UserIdentity>> Directory::getIdentities(std::vector<QString> userIds) {
    auto call = core.directory().users(std::move(userIds));
    co_return co_await std::move(call);
}

QCoro::Task<UserIdentity> Directory::getOwnIdentity() {
    auto call = core.directory().me();
    co_return co_await std::move(call);
}

QCoro::Task<std::vector<Person>> Directory::everybody() {
    auto call = core.directory().people();
    const std::vector<DirectoryPerson> people = co_await std::move(call);
    std::vector<Person> out;
    out.reserve(people.size());
    // The order of the directory's answer is kept, and nobody is filtered out or merged.
    for (const auto& p : people) out.push_back(personOf(p));
    co_return out;
}

QCoro::Task<std::set<QString>> Directory::verifiedPeople() {
    auto call = core.directory().verified();
    co_return co_await std::move(call);
}

QCoro::Task<bool> Admin::isAdmin() {
    auto call = core.admin().isAdmin();
    co_return co_await std::move(call);
}

QCoro::Task<AdminSummary> Admin::adminSummary() {
    auto call = core.admin().summary();
    co_return co_await std::move(call);
}

QCoro::Task<AdminPeoplePage> Admin::adminPeople(std::optional<QString> cursor, QString query, AdminSort sort) {
    auto call = core.admin().people(std::move(cursor), std::move(query), sort);
    co_return co_await std::move(call);
}

QCoro::Task<AdminPerson> Admin::adminPerson(std::int64_t id) {
    auto call = core.admin().person(id);
    co_return co_await std::move(call);
}

QCoro::Task<AdminPerson> Admin::adminAct(std::int64_t id, AdminAction action) {
    auto call = core.admin().act(id, action);
    co_return co_await std::move(call);
}

QCoro::Task<AdminJournal> Admin::adminJournal(std::int64_t id) {
    auto call = core.admin().journal(id);
    co_return co_await std::move(call);
}

QCoro::Task<AdminLogPage> Admin::adminLog(std::optional<QString> cursor) {
    auto call = core.admin().log(std::move(cursor));
    co_return co_await std::move(call);
}

QCoro::Task<std::vector<AdminServiceAccount>> Admin::adminServiceAccounts() {
    auto call = core.admin().accounts();
    co_return co_await std::move(call);
}

QCoro::Task<AdminServiceAccount> Admin::adminSetServiceHidden(QString accountKey, bool hidden) {
    auto call = core.admin().setAccountHidden(std::move(accountKey), hidden);
    co_return co_await std::move(call);
}

QCoro::Task<AdminServiceAccount> Admin::adminSetServiceAvatar(QString accountKey, std::optional<OutgoingFile> picture) {
    // The lambda only starts setAvatar, whose by-value parameters are copied into its own
    // coroutine frame. The running task therefore does not depend on the lambda's captures, though
    // it still needs this object.
    auto action = [this, accountKey, picture]() { return setAvatar(accountKey, picture); };
    auto guarded = core.guard<AdminServiceAccount>(std::move(action));
    AdminServiceAccount account = co_await core.tasks().run(std::move(guarded));
    co_return account;
}

QCoro::Task<AdminServiceAccount> Admin::setAvatar(QString accountKey, std::optional<OutgoingFile> picture) {
    // Stays unset when there is no picture, and is then handed to the admin client in that state,
    // which is the request to remove the avatar.
    std::optional<QString> mxc;
    if (picture) {
        // The namespace is spelled out because the parameter named picture hides the function of
        // the same name.
        auto read = core.tasks().run(matrix_service::picture(*picture));
        const mx::MatrixFile file = co_await std::move(read);
        // The upload has to finish before the account is changed: its answer is the address to
        // store, and if it throws, the account keeps its present avatar.
        auto upload = core.tasks().run(mx::uploadMedia(client_->api(), file.bytes, file.mimeType.toUtf8(), file.name));
        const mx::MxcUri uri = co_await std::move(upload);
        mxc = uri.toString();
    }
    auto call = core.admin().setAccountAvatar(std::move(accountKey), std::move(mxc));
    co_return co_await std::move(call);
}

// The pointer is borrowed from the core: callers must not delete it or keep it longer than the
// core's agent client lives.
HttpAgentService* Agent::agentService() {
    return &core.agent();
}

} // namespace tolm::matrix_service
