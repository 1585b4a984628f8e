/*
 * Changes and watches take separate paths that meet in the client's local account data. A change
 * runs inside the owner's write queue: it reads the document from the server, alters one key,
 * stores the whole document, applies it locally and then emits changed_. A watch does not ask the
 * server; it reads the local copy again at each trigger and emits when its look finds something
 * new. Both settings share the document helpers and watchSetting, and differ in how they recognise
 * a change.
 */
#include "data/matrix/blocking.h"

#include "data/matrix/core.h"
#include "matrix_client/client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/sync_update.h"

#include <variant>

namespace tolm {

std::set<QString> blockedUsersOf(const nlohmann::json& content) {
    std::set<QString> out;
    if (!content.is_object()) return out;
    const auto users = content.find("ignored_users");
    if (users == content.end() || !users->is_object()) return out;
    // Only the keys matter; whatever value stands beside an id is ignored.
    for (const auto& [id, value] : users->items()) out.insert(QString::fromStdString(id));
    return out;
}

GroupInvites groupInvitesOf(const nlohmann::json& content) {
    if (!content.is_object()) return GroupInvites::everybody;
    const auto value = content.find("group_invites");
    if (value == content.end() || !value->is_string()) return GroupInvites::everybody;
    // get_ref throws when the stored type differs, so the is_string test above has to come first.
    const auto& name = value->get_ref<const std::string&>();
    if (name == "contacts") return GroupInvites::contacts;
    if (name == "nobody") return GroupInvites::nobody;
    return GroupInvites::everybody;
}

// The inverse of groupInvitesOf: each name written here reads back as the same choice.
QString groupInvitesName(GroupInvites value) {
    switch (value) {
    case GroupInvites::contacts: return QStringLiteral("contacts");
    case GroupInvites::nobody: return QStringLiteral("nobody");
    case GroupInvites::everybody: break;
    }
    return QStringLiteral("everybody");
}

} // namespace tolm

namespace tolm::matrix_service {

namespace {

// The document as the server has it; none stored yet is an empty one.
QCoro::Task<nlohmann::json> readDocument(std::shared_ptr<mx::Client> client, QString type) {
    nlohmann::json content = nlohmann::json::object();
    try {
        auto read = client->fetchAccountData(type);
        content = co_await std::move(read);
    } catch (const mx::MatrixException& e) {
        // Only a document that was not found counts as empty. Any other failure has to reach the
        // caller, because carrying on with an empty document would overwrite the stored one and
        // lose its other entries.
        if (e.errcode() != QLatin1String("M_NOT_FOUND")) throw;
    }
    if (!content.is_object()) content = nlohmann::json::object();
    co_return content;
}

// Writes the document and hands it to the client as a sync of its own, so
// every reader sees it before the server's echo.
QCoro::Task<void> writeDocument(std::shared_ptr<mx::Client> client, QString type, nlohmann::json content) {
    // The content is not moved here, since the local event below needs it again.
    auto put = client->setAccountData(type, content);
    // A failed put throws at this point, before the local copy is touched, so readers do not see a
    // setting the server did not take.
    co_await std::move(put);
    nlohmann::json event = {{"type", type.toStdString()}, {"content", std::move(content)}};
    nlohmann::json answer = nlohmann::json::object();
    answer["next_batch"] = "";
    answer["account_data"]["events"] = nlohmann::json::array({std::move(event)});
    auto apply = client->applySync(std::move(answer));
    co_await std::move(apply);
}

// A feed that looks again on every sync, local change and chat-list change,
// once the chats are known.
template <class T>
struct SettingFeed final : Feed<T> {
    // Set by the look function at its first emission, so that a first value equal to the default
    // still goes out.
    bool emitted = false;
    std::vector<Subscription> watches;
};

// Builds the feed and ties its triggers to it; look decides whether a trigger leads to an
// emission.
template <class T, class Look>
std::shared_ptr<SettingFeed<T>> watchSetting(Core& core, mx::Client& client, EventStream<std::monostate>& changed,
                                             Look look) {
    auto feed = std::make_shared<SettingFeed<T>>();
    // The feed owns the subscriptions and they own this closure, so a shared pointer here would
    // form a cycle and the feed would never be freed.
    std::weak_ptr<SettingFeed<T>> weak = feed;
    Core* c = &core;
    auto emit = [weak, c, look, token = core.tasks().token()] {
        auto f = weak.lock();
        // The token is tested before c is used, so a cancelled run ends here without touching the
        // core.
        if (!f || token.cancelled() || !c->loginRun().chatsKnown()) return;
        look(*f);
    };
    // Serves the case where the chats are known already; otherwise a later trigger brings the
    // first value.
    emit();
    feed->watches.push_back(client.syncs().listen([emit](const mx::SyncUpdatePtr&) { emit(); }));
    feed->watches.push_back(changed.listen([emit](const std::monostate&) { emit(); }));
    feed->watches.push_back(core.chatsChanged().stream().listen([emit](const std::optional<QString>&) { emit(); }));
    return feed;
}

} // namespace

// ---- blocking

QCoro::Task<void> Blocking::setBlocked(QString userId, bool blocked) {
    // The whole read-modify-write goes into the queue, not just the put. If blocking A and
    // blocking B both read the same old list, the later write would drop the earlier one.
    auto run = [this, userId = std::move(userId), blocked]() {
        auto action = [this, userId, blocked]() { return write(userId, blocked); };
        return core.guard<void>(std::move(action));
    };
    auto queued = writes_.run(core.tasks().token(), std::move(run));
    co_await std::move(queued);
}

QCoro::Task<void> Blocking::write(QString userId, bool blocked) {
    const QString me = core.me();
    if (userId == me) throw ChatException(ChatError::notAllowed, QStringLiteral("blocking: own account"));
    // This copy in the coroutine's frame keeps the client alive across the awaits below.
    auto client = client_;
    const QString type = QString::fromLatin1(kIgnoredUsersType);
    auto read = readDocument(client, type);
    nlohmann::json document = co_await core.tasks().run(std::move(read));
    nlohmann::json users = nlohmann::json::object();
    // An entry that is not an object is replaced by a fresh one; the document's other keys are
    // kept.
    if (auto it = document.find("ignored_users"); it != document.end() && it->is_object()) users = *it;
    const std::string key = userId.toStdString();
    if (users.contains(key) == blocked) co_return;
    if (blocked) users[key] = nlohmann::json::object();
    else users.erase(key);
    document["ignored_users"] = std::move(users);
    auto put = writeDocument(client, type, std::move(document));
    co_await core.tasks().run(std::move(put));
    // Comes after the local apply, because the feeds answer this by reading the client's copy.
    changed_.emit({});
}

FeedPtr<std::set<QString>> Blocking::watchBlockedUsers() {
    struct Last {
        mx::EventPtr event;
    };
    // Shared because look is copied into several subscriptions; with a plain member each copy
    // would remember its own last event.
    auto last = std::make_shared<Last>();
    mx::Client* client = client_.get();
    auto look = [client, last](SettingFeed<std::set<QString>>& feed) {
        auto event = client->accountData(QString::fromLatin1(kIgnoredUsersType));
        // Comparing events avoids building the set on every sync. Without the emitted test, an
        // account with no such document would match the initial null event and its empty set would
        // never be sent.
        if (feed.emitted && event == last->event) return;
        feed.emitted = true;
        last->event = event;
        feed.emit(event ? blockedUsersOf(event->content()) : std::set<QString>{});
    };
    return watchSetting<std::set<QString>>(core, *client_, changed_, std::move(look));
}

// ---- privacy

QCoro::Task<void> Privacy::setGroupInvites(GroupInvites value) {
    auto run = [this, value]() {
        auto action = [this, value]() { return write(value); };
        return core.guard<void>(std::move(action));
    };
    auto queued = writes_.run(core.tasks().token(), std::move(run));
    co_await std::move(queued);
}

QCoro::Task<void> Privacy::write(GroupInvites value) {
    // Called for its effect alone; the id itself is not needed here.
    core.me();
    auto client = client_;
    const QString type = QString::fromLatin1(kPrivacyType);
    auto read = readDocument(client, type);
    const nlohmann::json current = co_await core.tasks().run(std::move(read));
    // An empty document also reads as everybody, so without the first test an explicit first
    // choice of everybody would not be stored.
    if (!current.empty() && groupInvitesOf(current) == value) co_return;
    // The 1 is only a default that stored keys override: {"v": 2, "x": 5} set to nobody becomes
    // {"v": 2, "x": 5, "group_invites": "nobody"}.
    nlohmann::json next = {{"v", 1}};
    for (const auto& [key, item] : current.items()) next[key] = item;
    next["group_invites"] = groupInvitesName(value).toStdString();
    auto put = writeDocument(client, type, std::move(next));
    co_await core.tasks().run(std::move(put));
    changed_.emit({});
}

FeedPtr<GroupInvites> Privacy::watchGroupInvites() {
    mx::Client* client = client_.get();
    auto look = [client](SettingFeed<GroupInvites>& feed) {
        auto event = client->accountData(QString::fromLatin1(kPrivacyType));
        const GroupInvites value = event ? groupInvitesOf(event->content()) : GroupInvites::everybody;
        // Compares the choice, not the event, so a document that changes in other keys only causes
        // no emission.
        if (feed.emitted && feed.value() && *feed.value() == value) return;
        feed.emitted = true;
        feed.emit(value);
    };
    return watchSetting<GroupInvites>(core, *client_, changed_, std::move(look));
}

} // namespace tolm::matrix_service
