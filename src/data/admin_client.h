#pragma once
// Client of the service's admin API (/api/v1/admin on the chat host). The
// answers are kept as delivered; the admin console reads their fields.

#include "data/admin.h"
#include "data/service_auth.h"
#include "data/service_http.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

namespace mx {
class HttpClient;
}

// The names the admin API knows the sorts and actions by.
QString adminSortName(AdminSort sort);
QString adminActionName(AdminAction action);

class AdminClient final : public ServiceClient {
public:
    // A client without an HTTP client or an address fails each request with network.
    AdminClient(AccessTokenSource token, std::shared_ptr<mx::HttpClient> http = nullptr, QUrl api = {});

    // 403 and 404: false.
    QCoro::Task<bool> isAdmin();
    QCoro::Task<AdminSummary> summary();
    // A query is asked through the find route, falling back to the list when
    // the server has no such route.
    QCoro::Task<AdminPeoplePage> people(std::optional<QString> cursor, QString query, AdminSort sort);
    QCoro::Task<AdminPerson> person(std::int64_t id);
    QCoro::Task<AdminPerson> act(std::int64_t id, AdminAction action);
    QCoro::Task<AdminJournal> journal(std::int64_t id);
    QCoro::Task<AdminLogPage> log(std::optional<QString> cursor);
    QCoro::Task<std::vector<AdminServiceAccount>> accounts();
    QCoro::Task<AdminServiceAccount> setAccountHidden(QString key, bool hidden);
    // None removes the picture.
    QCoro::Task<AdminServiceAccount> setAccountAvatar(QString key, std::optional<QString> mxc);

private:
    QCoro::Task<nlohmann::json> request(QByteArray method, QString path, QUrlQuery query = {},
                                        std::optional<nlohmann::json> body = std::nullopt);

    ServiceHttp http_;
};

} // namespace tolm
