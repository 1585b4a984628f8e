/*
 * Finds people for a search text by combining the directory, the local people search and profiles.
 * findPeople picks one of two paths: a directory query is resolved by the directory alone, while
 * other text is searched locally, with directory names added when it looks like a username.
 * Identities become Person entries through findPeopleOf, which asks for profiles. Asks are started
 * before the first is awaited, and a chat failure is rethrown only after the other asks have
 * finished.
 */
#include "data/find_people.h"

#include "data/chat_exception.h"
#include "data/identity.h"

#include <QRegularExpression>

#include <exception>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace tolm {

namespace {

// Without a profile, whether not offered or failed, the person is named by the handle, or by the
// numeric id when there is none, and has no avatar.
QCoro::Task<Person> findPeoplePerson(PeopleSources sources, UserIdentity identity) {
    if (sources.profile.offered(ChatGroup::profile)) {
        try {
            auto read = sources.profile->getProfile(identity.userId);
            const UserProfile profile = co_await std::move(read);
            co_return Person{identity.userId, profile.name, profile.avatar, identity.username};
        } catch (const ChatException&) {
            // Named by the directory below.
        }
    }
    const QString name = identity.handle().value_or(QString::number(identity.id));
    co_return Person{identity.userId, name, std::nullopt, identity.username};
}

// Every profile is asked at once; the order of the identities stays.
QCoro::Task<std::vector<Person>> findPeopleOf(PeopleSources sources, std::vector<UserIdentity> identities) {
    std::set<QString> seen;
    std::vector<QCoro::Task<Person>> asks;
    for (auto& identity : identities) {
        // The own account and repeated ids are left out before a profile is asked for, so the
        // first identity of an id decides its place.
        if (identity.userId == sources.ownId || !seen.insert(identity.userId).second) continue;
        asks.push_back(findPeoplePerson(sources, std::move(identity)));
    }
    std::vector<Person> out;
    out.reserve(asks.size());
    for (auto& ask : asks) out.push_back(co_await std::move(ask));
    co_return out;
}

QCoro::Task<std::vector<UserIdentity>> findPeopleResolved(PeopleSources sources, QString text) {
    auto ask = sources.directory->resolveUser(std::move(text));
    std::optional<UserIdentity> found = co_await std::move(ask);
    std::vector<UserIdentity> out;
    if (found) out.push_back(std::move(*found));
    co_return out;
}

// With quiet set, a ChatException becomes an empty list; other exceptions still pass through.
QCoro::Task<std::vector<UserIdentity>> findPeopleNames(PeopleSources sources, QString text, bool quiet) {
    try {
        auto ask = sources.directory->searchUsernames(std::move(text));
        std::vector<UserIdentity> found = co_await std::move(ask);
        co_return found;
    } catch (const ChatException&) {
        if (!quiet) throw;
    }
    co_return std::vector<UserIdentity>{};
}

// Waits for a started ask and keeps its failure, so that no ask is dropped
// while it still runs.
template <class T>
QCoro::Task<T> findPeopleSettle(QCoro::Task<T> task, std::exception_ptr& failure) {
    // Only the first failure is kept, and the caller gets an empty T in its place, so it has to
    // check failure before using the results.
    try {
        T value = co_await std::move(task);
        co_return value;
    } catch (const ChatException&) {
        if (!failure) failure = std::current_exception();
    }
    co_return T{};
}

} // namespace

QCoro::Task<std::vector<Person>> findPeople(PeopleSources sources, QString text) {
    text = text.trimmed();
    if (text.isEmpty()) co_return std::vector<Person>{};

    // Without a directory every text is a local search.
    const bool hasDirectory = sources.directory.offered(ChatGroup::directory);
    if (hasDirectory && isDirectoryQuery(text)) {
        std::exception_ptr failure;
        auto resolving = findPeopleResolved(sources, text);
        std::optional<QCoro::Task<std::vector<UserIdentity>>> naming;
        // Text starting with "@" may also be a username, so it is searched as a name beside being
        // resolved. The resolved identity is placed first and wins over a duplicate among the
        // names.
        if (text.startsWith(QLatin1Char('@'))) naming.emplace(findPeopleNames(sources, text, false));
        std::vector<UserIdentity> identities = co_await findPeopleSettle(std::move(resolving), failure);
        if (naming) {
            std::vector<UserIdentity> named = co_await findPeopleSettle(std::move(*naming), failure);
            identities.insert(identities.end(), named.begin(), named.end());
        }
        if (failure) std::rethrow_exception(failure);
        auto people = findPeopleOf(sources, std::move(identities));
        co_return co_await std::move(people);
    }

    static const QRegularExpression kNameLike(QStringLiteral("^[A-Za-z0-9_]{2,}$"));
    std::optional<QCoro::Task<std::vector<UserIdentity>>> naming;
    // Text such as "an" is asked for, "a" or "ann b" is not. The directory is an addition here, so
    // its failure is quiet and local results still come back.
    if (hasDirectory && kNameLike.match(text).hasMatch()) naming.emplace(findPeopleNames(sources, text, true));
    std::exception_ptr failure;
    auto searching = findPeopleSettle(sources.chatList->searchPeople(text), failure);
    std::vector<Person> local = co_await std::move(searching);
    std::vector<UserIdentity> directory;
    if (naming) directory = co_await std::move(*naming);
    if (failure) std::rethrow_exception(failure);

    std::map<QString, Person> index;
    // For an id listed twice the later entry stays.
    for (const Person& person : local) index[person.mxid] = person;
    std::vector<UserIdentity> fresh;
    for (const UserIdentity& identity : directory)
        if (!index.count(identity.userId)) fresh.push_back(identity);
    // Only people the local search did not return need a profile; the others keep their local
    // entry.
    auto making = findPeopleOf(sources, std::move(fresh));
    for (Person& person : co_await std::move(making)) index[person.mxid] = std::move(person);

    const QString key = normalizeUsername(text);
    std::vector<Person> ordered;
    const auto known = [&](const UserIdentity& identity) {
        // An identity can be absent from the index: findPeopleOf leaves out the own account.
        if (auto it = index.find(identity.userId); it != index.end()) ordered.push_back(it->second);
    };
    // Exact username matches come first, then local results, then the rest of the directory. For
    // the key "ann", a directory of anna and ann and a local annika give ann, annika, anna.
    for (const UserIdentity& identity : directory)
        if (identity.username == key) known(identity);
    ordered.insert(ordered.end(), local.begin(), local.end());
    for (const UserIdentity& identity : directory) known(identity);

    std::set<QString> seen;
    std::vector<Person> out;
    for (Person& person : ordered) {
        // Exact matches were added twice and local people may be in the directory too; the first
        // place counts.
        if (person.mxid == sources.ownId || !seen.insert(person.mxid).second) continue;
        // The latest entry under its id.
        out.push_back(index.at(person.mxid));
    }
    co_return out;
}

} // namespace tolm
