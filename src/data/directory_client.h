#pragma once
// Client of the service's directory API (/api/v1 on the chat host): user
// names, identities, people and the verified accounts. Identities it met
// are remembered for ten minutes, and so are the ids it did not find.

#include "base/clock.h"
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

// An identity as the directory writes it; none without a user id.
std::optional<UserIdentity> identityOf(const nlohmann::json& value);

class DirectoryClient final : public ServiceClient {
public:
    // A client without an HTTP client or an address fails each request with network.
    // linkHost: the chat host that own-group links name.
    DirectoryClient(AccessTokenSource token, std::shared_ptr<mx::HttpClient> http = nullptr, QUrl api = {},
                    Clock* clock = nullptr, QString linkHost = {});
    ~DirectoryClient();

    // None when the directory does not know the name (400, 404).
    QCoro::Task<std::optional<UserIdentity>> resolve(QString query);
    // 404: nobody; a missing list: "directory: no people".
    QCoro::Task<std::vector<DirectoryPerson>> people();
    // The own identity, remembered while fresh.
    QCoro::Task<UserIdentity> me();
    // The identities known of these ids; misses are left out.
    QCoro::Task<std::map<QString, UserIdentity>> users(std::vector<QString> userIds);
    // Under 2 characters after a leading "@": nothing, without asking.
    QCoro::Task<std::vector<UserIdentity>> search(QString query);
    // 400 usernameInvalid, 409 usernameTaken, 429 usernameChangeLimit.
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

    static constexpr std::chrono::minutes memory{10};
    static constexpr std::size_t batch = 50;

private:
    struct State;
    QCoro::Task<void> fetch(std::vector<QString> ids);
    void remember(const UserIdentity& identity);
    QDateTime now() const;
    void refuseWhenClosed() const;
    QCoro::Task<QString> linkOf(QString route, QString roomId);

    ServiceHttp http_;
    Clock* clock_;
    QString linkHost_;
    std::shared_ptr<State> state_;
};

} // namespace tolm
