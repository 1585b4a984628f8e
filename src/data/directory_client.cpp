/*
 * Talks to the directory over HTTP and remembers the identities it learns. Operations take the
 * access token through token(), ask through send() and check the shape of the JSON answer before
 * they return values, with failures thrown as ChatException. State holds the remembered
 * identities, the misses and the lookups in flight, all belonging to one token: token() empties it
 * when the token changes, and remember() drops answers obtained with an earlier one. me() and
 * users() share running lookups through Completion objects. State is used without locks, so calls
 * have to stay on one thread.
 */
#include "data/directory_client.h"

#include "base/completion.h"
#include "base/json_read.h"
#include "data/own_group_links.h"

#include <algorithm>

namespace tolm {

namespace {

ChatException directoryError(const char* message) {
    return ChatException(ChatError::unknown, QStringLiteral("directory: ") + QLatin1String(message));
}

// Trimming only serves the test: " Ann " comes back with its spaces, while "  " gives none.
std::optional<QString> nonBlank(const nlohmann::json& object, const char* key) {
    auto text = json::text(object, key);
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return text;
}

void requireObject(const nlohmann::json& answer) {
    if (!answer.is_object()) throw directoryError("not an object");
}

// The answer's "users": a list of identities, each one valid.
std::vector<UserIdentity> directoryUsersOf(const nlohmann::json& answer) {
    requireObject(answer);
    const nlohmann::json* list = json::member(answer, "users");
    if (!list || !list->is_array()) throw directoryError("no users");
    std::vector<UserIdentity> out;
    out.reserve(list->size());
    // readIdentity throws on a malformed entry, so one bad user fails the whole list instead of
    // being skipped.
    for (const auto& entry : *list) out.push_back(readIdentity(entry));
    return out;
}

} // namespace

UserIdentity readIdentity(const nlohmann::json& value) {
    if (!value.is_object()) throw directoryError("not an object");
    const auto userId = json::text(value, "user_id");
    const nlohmann::json* id = json::member(value, "id");
    const nlohmann::json* username = json::member(value, "username");
    // The value of json::integer is tested along with the number's kind, so the dereference
    // further down cannot meet an empty optional. A username of another type refuses the whole
    // identity, while null or absence only leaves the name out.
    if (!userId || !id || !(id->is_number_integer() || id->is_number_unsigned()) || !json::integer(value, "id") ||
        (username && !username->is_null() && !username->is_string()))
        throw directoryError("not a user");
    UserIdentity identity;
    identity.userId = *userId;
    identity.id = *json::integer(value, "id");
    identity.username = json::text(value, "username");
    identity.official = json::isTrue(value, "official");
    identity.verified = json::isTrue(value, "verified");
    return identity;
}

std::optional<UserIdentity> identityOf(const nlohmann::json& value) {
    try {
        return readIdentity(value);
    } catch (const ChatException&) {
        return std::nullopt;
    }
}

std::optional<GroupLinkInfo> groupLinkInfoOf(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto roomId = json::text(value, "room_id");
    const auto title = json::text(value, "title");
    // The length is counted in UTF-16 units: 255 pass, 256 are refused.
    if (!roomId || !roomId->startsWith(QLatin1Char('!')) || roomId->size() > 255) return std::nullopt;
    if (!title || title->trimmed().isEmpty()) return std::nullopt;
    GroupLinkInfo info;
    info.roomId = *roomId;
    info.title = title->trimmed();
    // An avatar with any other scheme is left out, but the group itself still stands.
    if (auto avatar = json::text(value, "avatar"); avatar && avatar->startsWith(QLatin1String("mxc://")))
        info.avatar = avatar;
    // The count is not required: a missing one gives 0, and so does a negative one such as -3.
    info.members = std::max<std::int64_t>(0, json::integer(value, "members").value_or(0));
    info.joined = json::isTrue(value, "joined");
    return info;
}

// What the client remembers for the token in lastToken. It sits behind a shared pointer because
// coroutines hold a reference of their own across a co_await.
struct DirectoryClient::State {
    struct Known {
        UserIdentity identity;
        QDateTime at;
    };
    std::optional<QString> lastToken;
    std::map<QString, Known> known;
    // The time at which an answer came without this id.
    std::map<QString, QDateTime> missed;
    // Copies of a Completion share one result, so the entry here, the fetching batch and the
    // waiting calls all refer to the same lookup.
    std::map<QString, Completion<std::optional<UserIdentity>>> asking;
    // Kept apart from known, because me() has no user id to search by.
    std::optional<Known> own;
    std::optional<Completion<UserIdentity>> ownLoad;
};

// The clock is kept as a bare pointer and must outlive the client; with null the system clock is
// used. The token source is copied into the base and not moved, since http_ is built from it
// afterwards.
DirectoryClient::DirectoryClient(AccessTokenSource token, std::shared_ptr<mx::HttpClient> http, QUrl api, Clock* clock,
                                 QString linkHost)
    : ServiceClient(token), http_(QStringLiteral("directory"), std::move(http), std::move(api), token),
      clock_(clock), linkHost_(std::move(linkHost)), state_(std::make_shared<State>()) {
    http_.tellNoAnswer(true);
}

DirectoryClient::~DirectoryClient() = default;

QDateTime DirectoryClient::now() const {
    return clock_ ? clock_->now() : QDateTime::currentDateTime();
}

// With a memory of ten minutes, an entry 599,999 ms old is still fresh and one of 600,000 ms is
// not.
bool DirectoryClient::fresh(const QDateTime& at) const {
    return at.msecsTo(now()) < std::chrono::milliseconds(memory).count();
}

void DirectoryClient::refuseWhenClosed() const {
    if (isClosed()) throw ChatException(ChatError::network, QStringLiteral("directory: closed"));
}

// Empties the shared object in place and keeps the pointer, so a running coroutine that copied
// state_ sees the reset too and can tell by lastToken that its answer is out of date.
void DirectoryClient::clear() {
    // Waiters of a dropped lookup keep their own completion and still hear it.
    *state_ = State{};
}

QString DirectoryClient::token() {
    refuseWhenClosed();
    const auto given = token_ ? token_() : std::nullopt;
    if (!given || given->isEmpty()) throw ChatException(ChatError::signInRejected);
    // lastToken is empty at first, and an empty optional differs from every string, so the first
    // call passes through here as well.
    if (state_->lastToken != *given) {
        // This has to come before the assignment, since it wipes lastToken along with the rest.
        clear();
        state_->lastToken = *given;
    }
    return *given;
}

QCoro::Task<nlohmann::json> DirectoryClient::send(QByteArray method, QString path, Refusals refusals, QUrlQuery query,
                                                  std::optional<nlohmann::json> body) {
    auto call = http_.call(std::move(method), std::move(path), std::move(query), std::move(body));
    const ServiceReply reply = co_await std::move(call);
    if (reply.status == 200) {
        // Status 200 alone is not enough: a reply whose body was not read as JSON fails as
        // unknown.
        if (!reply.body) throw directoryError("not JSON");
        nlohmann::json out = *reply.body;
        co_return out;
    }
    ChatError kind = ChatError::unknown;
    // The operation's own table goes before the general meanings. setUsername, for example, turns
    // 429 into usernameChangeLimit where others get rateLimited; 400 has no general meaning and
    // stays unknown unless the table names it.
    if (auto it = refusals.find(reply.status); it != refusals.end()) kind = it->second;
    else if (reply.status == 401 || reply.status == 403) kind = ChatError::notAllowed;
    else if (reply.status == 404) kind = ChatError::userNotFound;
    else if (reply.status == 429) kind = ChatError::rateLimited;
    else if (reply.status >= 500) kind = ChatError::network;
    throw ChatException(kind, QStringLiteral("directory: HTTP ") + QString::number(reply.status));
}

void DirectoryClient::remember(const QString& token, const UserIdentity& identity, bool own) {
    if (state_->lastToken != token) return;  // an answer to an earlier sign-in
    state_->known[identity.userId] = {identity, now()};
    state_->missed.erase(identity.userId);
    // The own identity may also arrive through people(), search() or users(). Renewing it here
    // keeps me() from returning older data than the known map holds.
    if (own || (state_->own && state_->own->identity.userId == identity.userId))
        state_->own = State::Known{identity, now()};
}

QCoro::Task<std::optional<UserIdentity>> DirectoryClient::resolve(QString query) {
    // Taken before the request and passed to remember() after it, so a token change in between is
    // noticed.
    const QString t = token();
    QUrlQuery q;
    // Encoded by hand because QUrlQuery leaves a plain "+" as it is, and servers often read that
    // as a space; "a+b" goes out as "a%2Bb".
    q.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(query)));
    std::optional<UserIdentity> out;
    try {
        auto ask = send("GET", QStringLiteral("resolve"), {{400, ChatError::userNotFound}}, q);
        const nlohmann::json answer = co_await std::move(ask);
        out = readIdentity(answer);
    } catch (const ChatException& e) {
        // Both refusals arrive as userNotFound: 400 through the table above, 404 through the
        // general meaning in send(). Other errors go on to the caller.
        if (e.error() != ChatError::userNotFound) throw;
        co_return std::nullopt;
    }
    remember(t, *out);
    co_return out;
}

QCoro::Task<std::vector<DirectoryPerson>> DirectoryClient::people() {
    const QString t = token();
    nlohmann::json answer;
    try {
        auto ask = send("GET", QStringLiteral("people"));
        answer = co_await std::move(ask);
    } catch (const ChatException& e) {
        if (e.error() != ChatError::userNotFound) throw;
        co_return std::vector<DirectoryPerson>{};
    }
    requireObject(answer);
    const nlohmann::json* list = json::member(answer, "people");
    if (!list || !list->is_array()) throw directoryError("no people");
    std::vector<DirectoryPerson> out;
    for (const auto& entry : *list) {
        // Entries that are not objects are passed over, but an object that readIdentity refuses
        // fails the whole call.
        if (!entry.is_object()) continue;
        out.push_back({readIdentity(entry), nonBlank(entry, "displayname"), nonBlank(entry, "avatar_url")});
    }
    // Runs only once the whole list has been read, so a malformed entry leaves the remembered
    // identities untouched.
    for (const auto& person : out) remember(t, person.identity);
    co_return out;
}

QCoro::Task<UserIdentity> DirectoryClient::loadOwn(QString t) {
    auto ask = send("GET", QStringLiteral("me"));
    const nlohmann::json answer = co_await std::move(ask);
    UserIdentity identity = readIdentity(answer);
    // Stored before me() drops the load, so a later call finds either the running load or the
    // finished identity.
    remember(t, identity, true);
    co_return identity;
}

QCoro::Task<UserIdentity> DirectoryClient::me() {
    const QString t = token();
    auto state = state_;
    if (state->own && fresh(state->own->at)) {
        UserIdentity cached = state->own->identity;
        co_return cached;
    }
    // Another call is already loading: wait for its result, or its failure, instead of sending a
    // second request.
    if (state->ownLoad) {
        auto wait = state->ownLoad->wait();
        co_return co_await std::move(wait);
    }
    Completion<UserIdentity> load;
    // Set before the first co_await, otherwise a call arriving during the load would not see it
    // and would ask again.
    state->ownLoad = load;
    std::optional<UserIdentity> got;
    std::exception_ptr failure;
    try {
        auto loading = loadOwn(t);
        got = co_await std::move(loading);
    } catch (const TaskCancelled&) {
        throw;  // the client is gone
    } catch (...) {
        failure = std::current_exception();
    }
    // After a token change the load stored here may belong to the new token, so it is left alone.
    // Resetting comes before fail() and complete(), so that a waiter calling me() again does not
    // meet a finished load; after a failure the next call asks anew.
    if (state->lastToken == t) state->ownLoad.reset();
    if (failure) {
        load.fail(failure);
        std::rethrow_exception(failure);
    }
    load.complete(*got);
    co_return *got;
}

QCoro::Task<std::map<QString, UserIdentity>> DirectoryClient::users(std::vector<QString> userIds) {
    const QString t = token();
    auto state = state_;
    std::vector<QString> order;
    {
        std::set<QString> seen;
        // Drops repeated ids and keeps the order of first appearance; insert() copies the id
        // before it is moved on.
        for (auto& id : userIds)
            if (seen.insert(id).second) order.push_back(std::move(id));
    }
    std::map<QString, UserIdentity> out;
    std::vector<std::pair<QString, Completion<std::optional<UserIdentity>>>> waits;
    std::vector<QString> toFetch;
    // An id takes one of four ways: a fresh identity goes straight to the result, a running lookup
    // is waited for, a fresh miss is left out, and the rest are fetched. Entries past their time
    // count as absent and are asked again.
    for (const auto& id : order) {
        if (auto k = state->known.find(id); k != state->known.end() && fresh(k->second.at)) {
            out.emplace(id, k->second.identity);
            continue;
        }
        if (auto a = state->asking.find(id); a != state->asking.end()) {
            waits.emplace_back(id, a->second);
            continue;
        }
        if (auto m = state->missed.find(id); m != state->missed.end() && fresh(m->second)) continue;
        toFetch.push_back(id);
    }
    // Every batch starts at once; each id's lookup is shared with any other
    // call that wants it meanwhile.
    for (std::size_t from = 0; from < toFetch.size(); from += batch) {
        // 120 ids make batches of 50, 50 and 20; std::min keeps the last one inside the list.
        std::vector<QString> chunk(toFetch.begin() + std::ptrdiff_t(from),
                                   toFetch.begin() + std::ptrdiff_t(std::min(toFetch.size(), from + batch)));
        // Lookups are registered before the batch is spawned, because fetch() collects them from
        // asking when it starts. One missing there would never be completed, and its waiters would
        // hang.
        for (const auto& id : chunk) {
            Completion<std::optional<UserIdentity>> lookup;
            state->asking[id] = lookup;
            waits.emplace_back(id, lookup);
        }
        tasks_.spawn(fetch(t, std::move(chunk)));
    }
    std::exception_ptr failure;
    for (auto& [id, lookup] : waits) {
        try {
            auto wait = lookup.wait();
            std::optional<UserIdentity> found = co_await std::move(wait);
            if (found) out.emplace(id, *found);
        } catch (const ChatException&) {
            // The remaining lookups are still waited for. The first failure is thrown after the
            // loop, so the caller gets the complete answer or an error, never a partial map.
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
    co_return out;
}

QCoro::Task<void> DirectoryClient::fetch(QString t, std::vector<QString> ids) {
    auto state = state_;
    // Copied before the request goes out: clear() may empty asking meanwhile, and the waiters must
    // still get their result.
    std::map<QString, Completion<std::optional<UserIdentity>>> lookups;
    for (const auto& id : ids)
        if (auto it = state->asking.find(id); it != state->asking.end()) lookups.emplace(id, it->second);
    QUrlQuery q;
    for (const auto& id : ids) q.addQueryItem(QStringLiteral("user_id"), QString::fromLatin1(QUrl::toPercentEncoding(id)));
    std::map<QString, UserIdentity> found;
    std::exception_ptr failure;
    try {
        auto ask = send("GET", QStringLiteral("users"), {}, q);
        const nlohmann::json answer = co_await std::move(ask);
        for (auto& identity : directoryUsersOf(answer)) found.emplace(identity.userId, std::move(identity));
    } catch (const TaskCancelled&) {
        throw;  // the client is gone
    } catch (...) {
        // Kept to be handed to the waiters through their lookups, as nobody awaits this task for
        // its result.
        failure = std::current_exception();
    }
    const bool current = state->lastToken == t;
    if (current && !failure) {
        for (const auto& [id, identity] : found) remember(t, identity);
        const QDateTime at = now();
        // Ids that were asked for but are not in the answer become misses. A failed request
        // records none, so the next call may ask again at once.
        for (const auto& id : ids)
            if (!found.count(id)) state->missed[id] = at;
    }
    // Under a new token, asking may hold newer lookups for the same ids, which must not be erased
    // by this old batch.
    if (current)
        for (const auto& id : ids) state->asking.erase(id);
    // Comes last, so that a resumed waiter finds the identities remembered and the lookups gone
    // from asking.
    for (auto& [id, lookup] : lookups) {
        if (failure) {
            lookup.fail(failure);
            continue;
        }
        auto it = found.find(id);
        lookup.complete(it == found.end() ? std::nullopt : std::optional<UserIdentity>(it->second));
    }
}

QCoro::Task<std::vector<UserIdentity>> DirectoryClient::search(QString query) {
    refuseWhenClosed();
    const QString trimmed = query.trimmed();
    const QString bare = trimmed.startsWith(QLatin1Char('@')) ? trimmed.mid(1) : trimmed;
    // "@a" leaves one character and returns nothing, "@al" is asked. This precedes token(), so a
    // short query needs no sign-in; the request itself carries the text with its "@".
    if (bare.size() < 2) co_return std::vector<UserIdentity>{};
    const QString t = token();
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(trimmed)));
    nlohmann::json answer;
    try {
        auto ask = send("GET", QStringLiteral("search"), {{400, ChatError::userNotFound}}, q);
        answer = co_await std::move(ask);
    } catch (const ChatException& e) {
        if (e.error() != ChatError::userNotFound) throw;
        co_return std::vector<UserIdentity>{};
    }
    std::vector<UserIdentity> found = directoryUsersOf(answer);
    for (const auto& identity : found) remember(t, identity);
    co_return found;
}

QCoro::Task<UserIdentity> DirectoryClient::setUsername(QString name) {
    const QString t = token();
    // An empty name is sent as JSON null, not as an empty string.
    const nlohmann::json body = {{"username", name.isEmpty() ? nlohmann::json(nullptr) : nlohmann::json(name.toStdString())}};
    auto ask = send("PUT", QStringLiteral("me/username"),
                    {{400, ChatError::usernameInvalid}, {409, ChatError::usernameTaken},
                     {429, ChatError::usernameChangeLimit}},
                    {}, body);
    const nlohmann::json answer = co_await std::move(ask);
    UserIdentity identity = readIdentity(answer);
    // Marked as own, so me() gives the new name at once instead of the remembered one.
    remember(t, identity, true);
    co_return identity;
}

QCoro::Task<UsernameAvailability> DirectoryClient::checkUsername(QString name) {
    // The result is not needed; the call checks for closing and sign-in and empties State when the
    // token changed.
    token();
    auto ask = send("GET", QStringLiteral("usernames/") + ServiceHttp::segment(name));
    const nlohmann::json answer = co_await std::move(ask);
    requireObject(answer);
    if (json::isTrue(answer, "available")) co_return UsernameAvailability::available;
    const auto reason = json::text(answer, "reason");
    if (reason == QLatin1String("invalid")) co_return UsernameAvailability::invalid;
    if (reason == QLatin1String("reserved")) co_return UsernameAvailability::reserved;
    // Any other reason, or none, counts as taken.
    co_return UsernameAvailability::taken;
}

QCoro::Task<std::set<QString>> DirectoryClient::verified() {
    token();
    auto ask = send("GET", QStringLiteral("verified"));
    const nlohmann::json answer = co_await std::move(ask);
    std::set<QString> out;
    for (const auto& identity : directoryUsersOf(answer))
        if (identity.verified) out.insert(identity.userId);
    co_return out;
}

QCoro::Task<bool> DirectoryClient::endDevice(QString deviceId) {
    token();
    if (!http_.hasAddress()) co_return false;  // no directory: no route either
    try {
        auto ask = send("DELETE", QStringLiteral("me/devices/") + ServiceHttp::segment(deviceId),
                        {{405, ChatError::userNotFound}});
        // The content is ignored, but send() still requires a JSON body with status 200.
        co_await std::move(ask);
    } catch (const ChatException& e) {
        if (e.error() != ChatError::userNotFound) throw;
        co_return false;
    }
    co_return true;
}

QCoro::Task<GroupLinkInfo> DirectoryClient::checkGroupLink(QString linkToken) {
    refuseWhenClosed();
    // Builds the link from the token and reads the token back out of it; only one that survives
    // this unchanged is sent to the directory.
    if (groupLinkToken(QUrl(groupLinkOf(linkHost_, linkToken)), linkHost_) != linkToken)
        throw ChatException(ChatError::telegramLinkGone);
    token();
    const Refusals gone = {{400, ChatError::telegramLinkGone}, {404, ChatError::telegramLinkGone},
                           {405, ChatError::telegramLinkGone}};
    auto ask = send("POST", QStringLiteral("groups/links/check"), gone, {},
                    nlohmann::json{{"token", linkToken.toStdString()}});
    const nlohmann::json answer = co_await std::move(ask);
    auto info = groupLinkInfoOf(answer);
    if (!info) throw directoryError("not a group");
    co_return *info;
}

QCoro::Task<QString> DirectoryClient::groupLink(QString roomId) {
    return linkOf(QStringLiteral("groups/links"), std::move(roomId));
}

QCoro::Task<QString> DirectoryClient::revokeGroupLink(QString roomId) {
    return linkOf(QStringLiteral("groups/links/revoke"), std::move(roomId));
}

QCoro::Task<QString> DirectoryClient::linkOf(QString route, QString roomId) {
    token();
    auto ask = send("POST", route, {{404, ChatError::telegramNoRoute}, {405, ChatError::telegramNoRoute}}, {},
                    nlohmann::json{{"room_id", roomId.toStdString()}});
    const nlohmann::json answer = co_await std::move(ask);
    requireObject(answer);
    const auto linkToken = json::text(answer, "token");
    const auto link = json::text(answer, "link");
    // Checked both ways: the token must build exactly this link, and the link must read back as
    // the same token. The host is part of the comparison, so a link naming another host is
    // refused.
    if (!linkToken || !link || *link != groupLinkOf(linkHost_, *linkToken) ||
        groupLinkToken(QUrl(*link), linkHost_) != *linkToken)
        throw directoryError("not a link");
    QString out = *link;
    co_return out;
}

} // namespace tolm
