/*
 * Reads and rewrites the account-data document of names the user gave to contacts, and feeds those
 * names to watchers. ContactNames is the value in between: parsed from JSON, changed by copy and
 * turned back into JSON with the fields it does not know. A rename runs from setContactName
 * through writeName to putName, which reads the server's document, writes the new one and applies
 * it locally; then the chat list and the names' listeners are told. The Telegram contact book is
 * refreshed separately, for the logins that the bridge's status names.
 */
#include "data/matrix/contacts.h"

#include "data/chat_exception.h"
#include "data/matrix/chat_list.h"
#include "data/matrix/core.h"
#include "data/matrix/names.h"
#include "data/bridges/telegram_bridge_client.h"
#include "matrix_client/async.h"
#include "matrix_client/client.h"
#include "matrix_client/matrix_error.h"

namespace tolm {

namespace {

// A missing key and a value that is not a string both give none; a string of blanks gives an empty
// text, so callers test for that themselves.
std::optional<QString> trimmedText(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

} // namespace

// Malformed input never throws here: content that is not an object gives an empty result, and an
// entry without a usable first name is passed over. A missing last name becomes an empty one.
ContactNames ContactNames::fromJson(const nlohmann::json& content) {
    ContactNames out;
    if (!content.is_object()) return out;
    // The whole content is kept, even when it has no usable contacts, because toJson starts from
    // it and writable reads its version.
    out.source_ = content;
    const auto contacts = content.find("contacts");
    if (contacts == content.end() || !contacts->is_object()) return out;
    for (const auto& [userId, entry] : contacts->items()) {
        if (!entry.is_object()) continue;
        const auto first = trimmedText(entry, "first_name");
        if (!first || first->isEmpty()) continue;
        out.names_[QString::fromStdString(userId)] =
            ContactName{*first, trimmedText(entry, "last_name").value_or(QString())};
    }
    return out;
}

// Starts from the document as it was read, so top-level fields unknown to this code survive a
// write. The contacts object is built anew from names_, which is how a removed name disappears
// from it.
nlohmann::json ContactNames::toJson() const {
    nlohmann::json out = source_.is_object() ? source_ : nlohmann::json::object();
    nlohmann::json before = nlohmann::json::object();
    if (const auto it = out.find("contacts"); it != out.end() && it->is_object()) before = *it;
    nlohmann::json contacts = nlohmann::json::object();
    for (const auto& [userId, name] : names_) {
        const std::string key = userId.toStdString();
        nlohmann::json entry = nlohmann::json::object();
        // The old entry is the base, so further fields of a contact stay and only the two names
        // are replaced.
        if (const auto it = before.find(key); it != before.end() && it->is_object()) entry = *it;
        entry["first_name"] = name.firstName.toStdString();
        entry["last_name"] = name.lastName.toStdString();
        contacts[key] = std::move(entry);
    }
    out["v"] = 1;
    out["contacts"] = std::move(contacts);
    return out;
}

bool ContactNames::writable() const {
    const auto it = source_.find("v");
    if (it == source_.end()) return true;
    // A document without "v" or with 1 can be written; 2, or a "v" that is not an integer, cannot.
    // Unsigned values are compared as unsigned: 18446744073709551615 read as a signed number would
    // become -1 and pass the test.
    return it->is_number_integer() && (it->is_number_unsigned() ? it->get<std::uint64_t>() < 2 : it->get<std::int64_t>() < 2);
}

// Leaves this object as it is and returns a changed copy; none as the name removes the user's
// entry.
ContactNames ContactNames::withName(const QString& userId, const std::optional<ContactName>& name) const {
    ContactNames out = *this;
    out.names_.erase(userId);
    if (name) out.names_[userId] = *name;
    return out;
}

std::optional<ContactName> ContactNames::nameOf(const QString& userId) const {
    const auto it = names_.find(userId);
    if (it == names_.end()) return std::nullopt;
    return it->second;
}

// Cuts at the first space after trimming: " Anna Maria Lee " gives "Anna" and "Maria Lee", while
// "Anna" alone gets an empty last name.
ContactName splitName(const QString& full) {
    const QString text = full.trimmed();
    const auto blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0) return ContactName{text, {}};
    return ContactName{text.left(blank), text.mid(blank + 1).trimmed()};
}

} // namespace tolm

namespace tolm::matrix_service {

Contacts::Contacts(Core& shared, std::shared_ptr<mx::Client> client, Names& names, ChatList& chatList)
    : Part(shared, std::move(client)), names_(names), chatList_(chatList) {}
Contacts::~Contacts() = default;

QCoro::Task<void> Contacts::refreshTelegramContacts() {
    // Built on the first call and kept for later ones. The accounts hook reads telegramLogins_
    // when it is called, so a later change of logins needs no new refresher.
    if (!refresher_) {
        TelegramContactsRefresher::Deps deps;
        deps.accounts = [this] { return telegramLogins_; };
        // The refresher's waits end with the service: the refresher and
        // these hooks go with the part.
        deps.fetch = [this](QString account) { return core.tasks().run(core.telegram().contacts(std::move(account))); };
        deps.install = [this](TelegramContactBook book) { return core.tasks().run(names_.useTelegramBook(std::move(book))); };
        deps.current = [this] { return names_.telegramBook(); };
        deps.now = [this] { return core.clock().now(); };
        refresher_ = std::make_unique<TelegramContactsRefresher>(std::move(deps));
    }
    try {
        auto ask = core.tasks().run(core.telegram().status());
        const BridgeStatus status = co_await std::move(ask);
        std::vector<QString> logins;
        for (const BridgeLogin& login : status.logins) logins.push_back(login.id);
        // Must be set before the refresh below, whose accounts hook returns this list.
        telegramLogins_ = std::move(logins);
        auto refresh = core.tasks().run(refresher_->refresh());
        co_await std::move(refresh);
    } catch (const ChatException&) {
        // The book stays as it was; the next tab choice asks again.
    }
}

namespace {

// A sync answer that holds only the new document.
nlohmann::json localAnswer(const nlohmann::json& document) {
    nlohmann::json event = nlohmann::json::object();
    event["type"] = kContactsType;
    event["content"] = document;
    nlohmann::json answer = nlohmann::json::object();
    answer["next_batch"] = "";
    answer["account_data"]["events"] = nlohmann::json::array({event});
    return answer;
}

// Answers whether the document changed.
QCoro::Task<bool> putName(std::shared_ptr<mx::Client> client, QString userId, std::optional<ContactName> name) {
    const QString type = QString::fromLatin1(kContactsType);
    nlohmann::json content = nlohmann::json::object();
    try {
        auto read = client->fetchAccountData(type);
        content = co_await std::move(read);
    } catch (const mx::MatrixException& e) {
        // No document yet is an empty one.
        if (e.errcode() != QLatin1String("M_NOT_FOUND")) throw;
    }
    const auto names = ContactNames::fromJson(content);
    if (!names.writable()) throw ChatException(ChatError::notAllowed, QString::fromLatin1("contacts: newer document"));
    // Setting the name already stored, or removing one that is not there, ends here without a
    // write.
    if (names.nameOf(userId) == name) co_return false;
    // Built from the document just fetched, not from a local copy, so names written by another
    // device before this read are kept.
    const nlohmann::json next = names.withName(userId, name).toJson();
    auto write = client->setAccountData(type, next);
    co_await std::move(write);
    // Every reader sees the new names before the server's own echo.
    auto apply = client->applySync(localAnswer(next));
    co_await std::move(apply);
    co_return true;
}

} // namespace

QCoro::Task<void> Contacts::writeName(QString userId, std::optional<ContactName> name) {
    auto client = client_;
    core.me();
    // Named first: GCC 12 destroys what a temporary in a co_await expression holds twice.
    auto action = [client, userId, name]() { return putName(client, userId, name); };
    auto guarded = core.guard<bool>(std::move(action));
    // A failure is thrown from here, so listeners are told of a change only after both the write
    // and the local apply succeeded.
    const bool changed = co_await core.tasks().run(std::move(guarded));
    if (!changed) co_return;
    // The chat list compares the names its rows were built with, once told.
    chatList_.tellChats();
    names_.tellChanged();
}

// Goes through writes_ because putName replaces the whole document: if two renames overlapped,
// both could start from the same content and the later write would drop the earlier name.
QCoro::Task<void> Contacts::setContactName(QString userId, std::optional<ContactName> name) {
    auto write = [this, userId = std::move(userId), name = std::move(name)]() {
        return writeName(userId, name);
    };
    auto queued = writes_.run(core.tasks().token(), std::move(write));
    co_await std::move(queued);
}

namespace {

// The feed owns its subscriptions while their listeners hold it only weakly; a strong pointer
// there would make a cycle that keeps the feed alive.
struct NamesFeed final : Feed<Contacts::ContactMap> {
    std::shared_ptr<const Contacts::ContactMap> last;
    std::vector<Subscription> watches;
};

} // namespace

std::shared_ptr<Feed<Contacts::ContactMap>> Contacts::watchContactNames() {
    auto feed = std::make_shared<NamesFeed>();
    std::weak_ptr<NamesFeed> weak = feed;
    Core* c = &core;
    Names* book = &names_;
    // The token is tested before c and book are used, since both are plain pointers that do not
    // keep their objects alive. Nothing is emitted until the chats are known.
    auto emit = [weak, token = core.tasks().token(), c, book] {
        auto f = weak.lock();
        if (!f || token.cancelled() || !c->loginRun().chatsKnown()) return;
        auto names = book->contactNamesShared();
        // Compares the shared map's pointer, not its contents, so the frequent calls from syncs
        // cost little when the names stayed.
        if (names == f->last) return;
        f->last = names;
        f->emit(*names);
    };
    emit();
    // A sync, a change of names and a chat change can each be what first makes the names available
    // or new, so all three lead to the same check; last stops repeats.
    feed->watches.push_back(client_->syncs().listen([emit](const mx::SyncUpdatePtr&) { emit(); }));
    feed->watches.push_back(names_.changes().listen([emit](const std::monostate&) { emit(); }));
    feed->watches.push_back(core.chatsChanged().stream().listen([emit](const std::optional<QString>&) { emit(); }));
    return feed;
}

} // namespace tolm::matrix_service
