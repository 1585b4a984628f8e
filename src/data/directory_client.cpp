#include "data/directory_client.h"

#include "base/completion.h"
#include "base/json_read.h"
#include "data/own_group_links.h"

#include <algorithm>

namespace tolm {

namespace {

std::optional<QString> nonBlank(const nlohmann::json& object, const char* key) {
    auto text = json::text(object, key);
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return text;
}

// The identities of an answer: a list, or a map under "users" or "results".
std::vector<UserIdentity> identitiesIn(const nlohmann::json& answer) {
    const nlohmann::json* list = &answer;
    for (const char* key : {"users", "results", "verified", "identities"})
        if (const nlohmann::json* inner = json::member(answer, key); inner && (inner->is_array() || inner->is_object()))
            list = inner;
    std::vector<UserIdentity> out;
    if (list->is_array()) {
        for (const auto& v : *list)
            if (auto identity = identityOf(v)) out.push_back(*identity);
    } else if (list->is_object() && list != &answer) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            nlohmann::json entry = *it;
            if (entry.is_object() && !entry.contains("user_id")) entry["user_id"] = it.key();
            if (auto identity = identityOf(entry)) out.push_back(*identity);
        }
    }
    return out;
}

} // namespace

std::optional<UserIdentity> identityOf(const nlohmann::json& value) {
    auto userId = json::text(value, "user_id");
    if (!userId || !userId->startsWith(QLatin1Char('@')) || !userId->contains(QLatin1Char(':'))) return std::nullopt;
    UserIdentity identity;
    identity.userId = *userId;
    identity.id = json::integer(value, "id").value_or(0);
    identity.username = nonBlank(value, "username");
    identity.official = json::boolean(value, "official").value_or(false);
    identity.verified = json::boolean(value, "verified").value_or(false);
    return identity;
}

struct DirectoryClient::State {
    struct Known {
        UserIdentity identity;
        QDateTime at;
    };
    std::map<QString, Known> known;
    std::map<QString, QDateTime> missed;
    std::map<QString, Completion<void>> asking;
    std::optional<Known> own;
};

DirectoryClient::DirectoryClient(AccessTokenSource token, std::shared_ptr<mx::HttpClient> http, QUrl api, Clock* clock,
                                 QString linkHost)
    : ServiceClient(token), http_(QStringLiteral("directory"), std::move(http), std::move(api), token),
      clock_(clock), linkHost_(std::move(linkHost)), state_(std::make_shared<State>()) {}

DirectoryClient::~DirectoryClient() = default;

QDateTime DirectoryClient::now() const {
    return clock_ ? clock_->now() : QDateTime::currentDateTime();
}

void DirectoryClient::refuseWhenClosed() const {
    if (isClosed()) throw ChatException(ChatError::network, QStringLiteral("directory: closed"));
}

void DirectoryClient::remember(const UserIdentity& identity) {
    state_->known[identity.userId] = {identity, now()};
    state_->missed.erase(identity.userId);
}

QCoro::Task<std::optional<UserIdentity>> DirectoryClient::resolve(QString query) {
    refuseWhenClosed();
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(query)));
    auto send = http_.call("GET", QStringLiteral("resolve"), q);
    const ServiceReply reply = co_await std::move(send);
    if (reply.status == 400 || reply.status == 404) co_return std::nullopt;
    if (!reply.ok()) throw http_.failure(reply);
    if (!reply.body) throw http_.badAnswer();
    auto identity = identityOf(*reply.body);
    if (!identity) throw http_.badAnswer();
    remember(*identity);
    co_return identity;
}

QCoro::Task<std::vector<DirectoryPerson>> DirectoryClient::people() {
    refuseWhenClosed();
    auto send = http_.call("GET", QStringLiteral("people"));
    const ServiceReply reply = co_await std::move(send);
    if (reply.status == 404) co_return std::vector<DirectoryPerson>{};
    if (!reply.ok()) throw http_.failure(reply);
    if (!reply.body) throw http_.badAnswer();
    const nlohmann::json* list = json::member(*reply.body, "people");
    if (!list || !list->is_array()) throw ChatException(ChatError::unknown, QStringLiteral("directory: no people"));
    std::vector<DirectoryPerson> out;
    for (const auto& entry : *list) {
        auto identity = identityOf(entry);
        if (!identity) continue;
        out.push_back({*identity, nonBlank(entry, "displayname"), nonBlank(entry, "avatar_url")});
    }
    co_return out;
}

QCoro::Task<UserIdentity> DirectoryClient::me() {
    refuseWhenClosed();
    if (state_->own && state_->own->at.msecsTo(now()) < std::chrono::milliseconds(memory).count()) {
        UserIdentity cached = state_->own->identity;
        co_return cached;
    }
    auto send = http_.json("GET", QStringLiteral("me"));
    const nlohmann::json answer = co_await std::move(send);
    auto identity = identityOf(answer);
    if (!identity) throw http_.badAnswer();
    state_->own = State::Known{*identity, now()};
    remember(*identity);
    UserIdentity out = *identity;
    co_return out;
}

QCoro::Task<std::map<QString, UserIdentity>> DirectoryClient::users(std::vector<QString> userIds) {
    refuseWhenClosed();
    auto state = state_;
    const qint64 freshFor = std::chrono::milliseconds(memory).count();
    const QDateTime at = now();
    std::set<QString> wanted(userIds.begin(), userIds.end());
    std::vector<QString> toFetch;
    std::vector<Completion<void>> shared;
    for (const auto& id : wanted) {
        if (auto k = state->known.find(id); k != state->known.end() && k->second.at.msecsTo(at) < freshFor) continue;
        if (auto m = state->missed.find(id); m != state->missed.end() && m->second.msecsTo(at) < freshFor) continue;
        if (auto a = state->asking.find(id); a != state->asking.end()) {
            shared.push_back(a->second);
            continue;
        }
        toFetch.push_back(id);
    }
    for (std::size_t from = 0; from < toFetch.size(); from += batch) {
        std::vector<QString> chunk(toFetch.begin() + std::ptrdiff_t(from),
                                   toFetch.begin() + std::ptrdiff_t(std::min(toFetch.size(), from + batch)));
        Completion<void> done;
        for (const auto& id : chunk) state->asking[id] = done;
        std::exception_ptr failure;
        try {
            auto ask = fetch(chunk);
            co_await std::move(ask);
        } catch (...) {
            failure = std::current_exception();
        }
        for (const auto& id : chunk) state->asking.erase(id);
        if (failure) {
            done.fail(failure);
            std::rethrow_exception(failure);
        }
        done.complete();
    }
    for (const auto& wait : shared) {
        auto w = wait.wait();
        co_await std::move(w);
    }
    std::map<QString, UserIdentity> out;
    for (const auto& id : wanted)
        if (auto k = state->known.find(id); k != state->known.end()) out.emplace(id, k->second.identity);
    co_return out;
}

QCoro::Task<void> DirectoryClient::fetch(std::vector<QString> ids) {
    QUrlQuery q;
    for (const auto& id : ids) q.addQueryItem(QStringLiteral("user_id"), QString::fromLatin1(QUrl::toPercentEncoding(id)));
    auto send = http_.json("GET", QStringLiteral("users"), q);
    const nlohmann::json answer = co_await std::move(send);
    std::set<QString> found;
    for (const auto& identity : identitiesIn(answer)) {
        remember(identity);
        found.insert(identity.userId);
    }
    const QDateTime at = now();
    for (const auto& id : ids)
        if (!found.count(id)) state_->missed[id] = at;
}

QCoro::Task<std::vector<UserIdentity>> DirectoryClient::search(QString query) {
    refuseWhenClosed();
    const QString trimmed = query.trimmed();
    const QString bare = trimmed.startsWith(QLatin1Char('@')) ? trimmed.mid(1) : trimmed;
    if (bare.size() < 2) co_return std::vector<UserIdentity>{};
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(trimmed)));
    auto send = http_.call("GET", QStringLiteral("search"), q);
    const ServiceReply reply = co_await std::move(send);
    if (reply.status == 400 || reply.status == 404) co_return std::vector<UserIdentity>{};
    if (!reply.ok()) throw http_.failure(reply);
    if (!reply.body) throw http_.badAnswer();
    std::vector<UserIdentity> found = identitiesIn(*reply.body);
    for (const auto& identity : found) remember(identity);
    co_return found;
}

QCoro::Task<UserIdentity> DirectoryClient::setUsername(QString name) {
    refuseWhenClosed();
    auto send = http_.call("PUT", QStringLiteral("me/username"), {}, nlohmann::json{{"username", name.toStdString()}});
    const ServiceReply reply = co_await std::move(send);
    if (reply.status == 400) throw ChatException(ChatError::usernameInvalid, QStringLiteral("directory: invalid user name"));
    if (reply.status == 409) throw ChatException(ChatError::usernameTaken, QStringLiteral("directory: user name taken"));
    if (reply.status == 429) throw ChatException(ChatError::usernameChangeLimit, QStringLiteral("directory: too many changes"));
    if (!reply.ok()) throw http_.failure(reply);
    auto identity = reply.body ? identityOf(*reply.body) : std::nullopt;
    if (!identity) throw http_.badAnswer();
    state_->own = State::Known{*identity, now()};
    remember(*identity);
    UserIdentity out = *identity;
    co_return out;
}

QCoro::Task<UsernameAvailability> DirectoryClient::checkUsername(QString name) {
    refuseWhenClosed();
    auto send = http_.json("GET", QStringLiteral("usernames/") + ServiceHttp::segment(name));
    const nlohmann::json answer = co_await std::move(send);
    if (json::boolean(answer, "available") == true) co_return UsernameAvailability::available;
    const auto reason = json::text(answer, "reason");
    if (reason == QLatin1String("invalid")) co_return UsernameAvailability::invalid;
    if (reason == QLatin1String("reserved")) co_return UsernameAvailability::reserved;
    co_return UsernameAvailability::taken;
}

QCoro::Task<std::set<QString>> DirectoryClient::verified() {
    refuseWhenClosed();
    auto send = http_.json("GET", QStringLiteral("verified"));
    const nlohmann::json answer = co_await std::move(send);
    std::set<QString> out;
    for (const auto& identity : identitiesIn(answer))
        if (identity.verified) out.insert(identity.userId);
    co_return out;
}

QCoro::Task<bool> DirectoryClient::endDevice(QString deviceId) {
    refuseWhenClosed();
    if (!http_.hasAddress()) co_return false;  // no directory: no route either
    auto send = http_.call("DELETE", QStringLiteral("me/devices/") + ServiceHttp::segment(deviceId));
    const ServiceReply reply = co_await std::move(send);
    if (reply.status == 404 || reply.status == 405) co_return false;
    if (!reply.ok()) throw http_.failure(reply);
    co_return true;
}

QCoro::Task<GroupLinkInfo> DirectoryClient::checkGroupLink(QString token) {
    refuseWhenClosed();
    if (groupLinkToken(QUrl(groupLinkOf(linkHost_, token)), linkHost_) != token)
        throw ChatException(ChatError::telegramLinkGone);
    auto send = http_.call("POST", QStringLiteral("groups/links/check"), {}, nlohmann::json{{"token", token.toStdString()}});
    const ServiceReply reply = co_await std::move(send);
    if (reply.status == 400 || reply.status == 404 || reply.status == 405) throw ChatException(ChatError::telegramLinkGone);
    if (!reply.ok()) throw http_.failure(reply);
    if (!reply.body) throw http_.badAnswer();
    const auto roomId = json::text(*reply.body, "room_id");
    if (!roomId || !roomId->startsWith(QLatin1Char('!')))
        throw ChatException(ChatError::unknown, QStringLiteral("directory: not a group"));
    GroupLinkInfo info;
    info.roomId = *roomId;
    info.title = json::text(*reply.body, "title").value_or(QString());
    info.avatar = nonBlank(*reply.body, "avatar");
    info.members = std::max<std::int64_t>(0, json::integer(*reply.body, "members").value_or(0));
    info.joined = json::boolean(*reply.body, "joined").value_or(false);
    co_return info;
}

QCoro::Task<QString> DirectoryClient::groupLink(QString roomId) {
    return linkOf(QStringLiteral("groups/links"), std::move(roomId));
}

QCoro::Task<QString> DirectoryClient::revokeGroupLink(QString roomId) {
    return linkOf(QStringLiteral("groups/links/revoke"), std::move(roomId));
}

QCoro::Task<QString> DirectoryClient::linkOf(QString route, QString roomId) {
    refuseWhenClosed();
    auto send = http_.call("POST", route, {}, nlohmann::json{{"room_id", roomId.toStdString()}});
    const ServiceReply reply = co_await std::move(send);
    if (reply.status == 404 || reply.status == 405)
        throw ChatException(ChatError::telegramNoRoute, QStringLiteral("directory: HTTP ") + QString::number(reply.status));
    if (!reply.ok()) throw http_.failure(reply);
    if (!reply.body) throw http_.badAnswer();
    const auto token = json::text(*reply.body, "token");
    const auto link = json::text(*reply.body, "link");
    if (!token || !link || *link != groupLinkOf(linkHost_, *token) ||
        groupLinkToken(QUrl(*link), linkHost_) != *token)
        throw ChatException(ChatError::unknown, QStringLiteral("directory: not a link"));
    QString out = *link;
    co_return out;
}

} // namespace tolm
