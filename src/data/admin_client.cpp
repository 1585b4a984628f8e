#include "data/admin_client.h"

#include "base/json_read.h"

#include <array>

namespace tolm {

QString adminSortName(AdminSort sort) {
    static constexpr std::array<const char*, 3> names{"last_active", "registered", "name"};
    return QString::fromLatin1(names[std::size_t(sort)]);
}

QString adminActionName(AdminAction action) {
    static constexpr std::array<const char*, 10> names{"verify",     "unverify", "logout", "block",   "unblock",
                                                       "disconnect", "hide",     "unhide", "journal", "email"};
    return QString::fromLatin1(names[std::size_t(action)]);
}

AdminClient::AdminClient(AccessTokenSource token, std::shared_ptr<mx::HttpClient> http, QUrl api)
    : ServiceClient(token), http_(QStringLiteral("admin"), std::move(http), std::move(api), token) {}

QCoro::Task<nlohmann::json> AdminClient::request(QByteArray method, QString path, QUrlQuery query,
                                                 std::optional<nlohmann::json> body) {
    if (isClosed()) throw ChatException(ChatError::network, QStringLiteral("admin: closed"));
    auto send = http_.json(std::move(method), QStringLiteral("admin/") + path, std::move(query), std::move(body));
    nlohmann::json answer = co_await std::move(send);
    co_return answer;
}

QCoro::Task<bool> AdminClient::isAdmin() {
    if (isClosed()) throw ChatException(ChatError::network, QStringLiteral("admin: closed"));
    auto send = http_.call("GET", QStringLiteral("admin/me"));
    const ServiceReply reply = co_await std::move(send);
    if (reply.status == 403 || reply.status == 404) co_return false;
    if (!reply.ok()) throw http_.failure(reply);
    if (!reply.body) throw http_.badAnswer();
    co_return json::boolean(*reply.body, "admin") == true;
}

QCoro::Task<AdminSummary> AdminClient::summary() {
    auto send = request("GET", QStringLiteral("summary"));
    nlohmann::json raw = co_await std::move(send);
    co_return AdminSummary{raw};
}

QCoro::Task<AdminPeoplePage> AdminClient::people(std::optional<QString> cursor, QString query, AdminSort sort) {
    if (isClosed()) throw ChatException(ChatError::network, QStringLiteral("admin: closed"));
    const QString q = query.trimmed();
    if (!q.isEmpty()) {
        nlohmann::json body = {{"q", q.toStdString()}, {"sort", adminSortName(sort).toStdString()}};
        body["cursor"] = cursor ? nlohmann::json(cursor->toStdString()) : nlohmann::json(nullptr);
        auto send = http_.call("POST", QStringLiteral("admin/people/find"), {}, body);
        const ServiceReply reply = co_await std::move(send);
        if (reply.ok()) {
            if (!reply.body) throw http_.badAnswer();
            co_return AdminPeoplePage{*reply.body};
        }
        if (reply.status != 404 && reply.status != 405) throw http_.failure(reply);
    }
    QUrlQuery params;
    if (!q.isEmpty()) params.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(q)));
    params.addQueryItem(QStringLiteral("sort"), adminSortName(sort));
    if (cursor) params.addQueryItem(QStringLiteral("cursor"), QString::fromLatin1(QUrl::toPercentEncoding(*cursor)));
    auto list = request("GET", QStringLiteral("people"), params);
    nlohmann::json raw = co_await std::move(list);
    co_return AdminPeoplePage{raw};
}

QCoro::Task<AdminPerson> AdminClient::person(std::int64_t id) {
    auto send = request("GET", QStringLiteral("people/%1").arg(id));
    nlohmann::json raw = co_await std::move(send);
    co_return AdminPerson{raw};
}

QCoro::Task<AdminPerson> AdminClient::act(std::int64_t id, AdminAction action) {
    auto send = request("POST", QStringLiteral("people/%1/%2").arg(id).arg(adminActionName(action)));
    nlohmann::json raw = co_await std::move(send);
    co_return AdminPerson{raw};
}

QCoro::Task<AdminJournal> AdminClient::journal(std::int64_t id) {
    auto send = request("GET", QStringLiteral("people/%1/journal").arg(id));
    nlohmann::json raw = co_await std::move(send);
    co_return AdminJournal{raw};
}

QCoro::Task<AdminLogPage> AdminClient::log(std::optional<QString> cursor) {
    QUrlQuery params;
    if (cursor) params.addQueryItem(QStringLiteral("cursor"), QString::fromLatin1(QUrl::toPercentEncoding(*cursor)));
    auto send = request("GET", QStringLiteral("log"), params);
    nlohmann::json raw = co_await std::move(send);
    co_return AdminLogPage{raw};
}

QCoro::Task<std::vector<AdminServiceAccount>> AdminClient::accounts() {
    auto send = request("GET", QStringLiteral("accounts"));
    const nlohmann::json answer = co_await std::move(send);
    const nlohmann::json* list = answer.is_array() ? &answer : json::member(answer, "accounts");
    if (!list || !list->is_array()) throw http_.badAnswer();
    std::vector<AdminServiceAccount> out;
    for (const auto& account : *list)
        if (account.is_object()) out.push_back({account});
    co_return out;
}

QCoro::Task<AdminServiceAccount> AdminClient::setAccountHidden(QString key, bool hidden) {
    const QString path = QStringLiteral("accounts/") + ServiceHttp::segment(key) +
                         (hidden ? QStringLiteral("/hide") : QStringLiteral("/unhide"));
    auto send = request("POST", path);
    nlohmann::json raw = co_await std::move(send);
    co_return AdminServiceAccount{raw};
}

QCoro::Task<AdminServiceAccount> AdminClient::setAccountAvatar(QString key, std::optional<QString> mxc) {
    const nlohmann::json body = {{"avatar", mxc ? nlohmann::json(mxc->toStdString()) : nlohmann::json(nullptr)}};
    auto send = request("POST", QStringLiteral("accounts/") + ServiceHttp::segment(key) + QStringLiteral("/avatar"), {}, body);
    nlohmann::json raw = co_await std::move(send);
    co_return AdminServiceAccount{raw};
}

} // namespace tolm
