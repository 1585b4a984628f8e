#pragma once
// Client of the service's directory API (/api/v1 on the chat host): user
// names, identities, people and the verified accounts. Identities it met
// are remembered for ten minutes, and so are the ids it did not find.

#include "base/clock.h"
#include "base/task_scope.h"
#include "data/directory.h"
#include "data/service_auth.h"
#include "data/service_http.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

namespace mx {
class HttpClient;
}

// One person of the directory's people list.
struct DirectoryPerson {
    UserIdentity identity;
    std::optional<QString> displayName;  // none when blank
    std::optional<QString> avatarUrl;    // none when blank

    bool operator==(const DirectoryPerson&) const = default;
};

// An identity as the directory writes it: an object with a text user_id,
// an integer id and a username that is absent, null or text; the marks
// count only when exactly true. Anything else fails with unknown ("directory:
// not an object", "directory: not a user").
UserIdentity readIdentity(const nlohmann::json& value);
// The same, none where readIdentity fails.
std::optional<UserIdentity> identityOf(const nlohmann::json& value);
// A group behind an invite link; none without an object, a room id of "!"
// and at most 255 characters, or a title that is not blank.
std::optional<GroupLinkInfo> groupLinkInfoOf(const nlohmann::json& value);

class DirectoryClient final : public ServiceClient {
public:
    // A client without an HTTP client or an address fails each request with network.
    // linkHost: the chat host that own-group links name.
    DirectoryClient(AccessTokenSource token, std::shared_ptr<mx::HttpClient> http = nullptr, QUrl api = {},
                    Clock* clock = nullptr, QString linkHost = {});
    ~DirectoryClient();

    // Every call reads the access token first (signInRejected without one)
    // and forgets everything it remembered when the token changed. Only
    // status 200 succeeds; any other fails with "directory: HTTP <status>"
    // and the operation's meaning of it, else 401/403 notAllowed, 404
    // userNotFound, 429 rateLimited, 500 and above network, other unknown.

    // None when the directory does not know the name (400, 404).
    QCoro::Task<std::optional<UserIdentity>> resolve(QString query);
    // 404: nobody; a missing list: "directory: no people".
    QCoro::Task<std::vector<DirectoryPerson>> people();
    // The own identity, remembered while fresh; calls during one load share it.
    QCoro::Task<UserIdentity> me();
    // The identities known of these ids; misses are left out and not asked
    // again while fresh. Fifty ids a request, the requests at once; an id
    // already being asked is waited for, not asked twice.
    QCoro::Task<std::map<QString, UserIdentity>> users(std::vector<QString> userIds);
    // Under 2 characters after a leading "@": nothing, without asking.
    QCoro::Task<std::vector<UserIdentity>> search(QString query);
    // 400 usernameInvalid, 409 usernameTaken, 429 usernameChangeLimit; an
    // empty name removes the user name.
    QCoro::Task<UserIdentity> setUsername(QString name);
    QCoro::Task<UsernameAvailability> checkUsername(QString name);
    QCoro::Task<std::set<QString>> verified();
    // Signs one of the user's other devices out; false when the directory
    // has no such device or no route for it (404, 405).
    QCoro::Task<bool> endDevice(QString deviceId);

    // Own-group links. A token not of the link form is gone without asking;
    // 400, 404 and 405 say gone too; an answer naming no room is unknown.
    QCoro::Task<GroupLinkInfo> checkGroupLink(QString token);
    // The room's link (a new one after a revoke); 404 and 405 mean the
    // directory has no link routes (telegramNoRoute); a link that is not
    // the own form of its token is unknown ("directory: not a link").
    QCoro::Task<QString> groupLink(QString roomId);
    QCoro::Task<QString> revokeGroupLink(QString roomId);

    // Forgets the last token, the own identity and its load, the identities,
    // the misses and the lookups in flight.
    void clear();

    static constexpr std::chrono::minutes memory{10};
    static constexpr std::size_t batch = 50;

private:
    struct State;
    using Refusals = std::map<int, ChatError>;
    QString token();
    QCoro::Task<nlohmann::json> send(QByteArray method, QString path, Refusals refusals = {}, QUrlQuery query = {},
                                     std::optional<nlohmann::json> body = std::nullopt);
    QCoro::Task<void> fetch(QString token, std::vector<QString> ids);
    QCoro::Task<UserIdentity> loadOwn(QString token);
    void remember(const QString& token, const UserIdentity& identity, bool own = false);
    bool fresh(const QDateTime& at) const;
    QDateTime now() const;
    void refuseWhenClosed() const;
    QCoro::Task<QString> linkOf(QString route, QString roomId);

    ServiceHttp http_;
    Clock* clock_;
    QString linkHost_;
    std::shared_ptr<State> state_;
    // The batches of users(), which other calls may wait on; last, so it ends first.
    TaskScope tasks_;
};

} // namespace tolm
