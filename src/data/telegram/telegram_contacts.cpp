/*
 * Keeps the names under which the user's Telegram accounts list their contacts, and finds a name
 * for a given Matrix user. The book holds contacts by account plus an index by user, built once in
 * the constructor. The store writes the book to a file together with its owner's id and returns it
 * only to that owner. The refresher fetches each account's contacts, installs a new book and then
 * signals the change. pushNames flattens names into a single map with composed keys, and
 * pushNameOf must look them up with the same key forms.
 */
#include "data/telegram/telegram_contacts.h"

#include "data/chat_exception.h"
#include "platform/files.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace tolm {

namespace telegram_contacts {

using Json = nlohmann::json;

constexpr const char* kGhostPrefix = "@telegram=_";

std::string utf8(const QString& text) {
    return text.toStdString();
}

// Gives none for a missing key and for a value that is no text, so a damaged entry does not throw.
std::optional<QString> textAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

Json contactJson(const TelegramContact& contact) {
    return Json{{"user_id", utf8(contact.userId)},
                {"first_name", utf8(contact.name.firstName)},
                {"last_name", utf8(contact.name.lastName)}};
}

// Only the user id is required; missing names become empty texts. The keys must match those
// contactJson writes.
std::optional<TelegramContact> contactOf(const Json& item) {
    if (!item.is_object()) return std::nullopt;
    auto userId = textAt(item, "user_id");
    if (!userId || userId->isEmpty()) return std::nullopt;
    TelegramContact contact;
    contact.userId = *userId;
    contact.name.firstName = textAt(item, "first_name").value_or(QString());
    contact.name.lastName = textAt(item, "last_name").value_or(QString());
    return contact;
}

} // namespace telegram_contacts

// Takes the number out of a bridge user's id: "@telegram=_12345:host" gives "12345". The result
// stays text, so leading zeros survive.
std::optional<QString> telegramUserOfGhost(const QString& userId) {
    const QString prefix = QString::fromLatin1(telegram_contacts::kGhostPrefix);
    if (!userId.startsWith(prefix)) return std::nullopt;
    const qsizetype colon = userId.indexOf(QLatin1Char(':'), prefix.size());
    // Refuses an id without a colon and one with nothing after it.
    if (colon < 0 || colon + 1 >= userId.size()) return std::nullopt;
    const QString id = userId.mid(prefix.size(), colon - prefix.size());
    // Bounds the number to 1 to 19 characters; the loop below then accepts only the digits 0 to 9
    // and refuses a number made of zeros alone.
    if (id.isEmpty() || id.size() > 19) return std::nullopt;
    bool nonZero = false;
    for (const QChar c : id) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        if (c != QLatin1Char('0')) nonZero = true;
    }
    if (!nonZero) return std::nullopt;
    return id;
}

TelegramContactBook::TelegramContactBook(std::map<QString, std::vector<TelegramContact>> accounts)
    : accounts_(std::move(accounts)) {
    // Reads the member and not the parameter, which has been moved from by now. If an account
    // lists a user twice, try_emplace keeps the first name.
    for (const auto& [account, contacts] : accounts_)
        for (const auto& contact : contacts) byUser_[contact.userId].try_emplace(account, contact.name);
}

std::optional<ContactName> TelegramContactBook::nameOf(const QString& userId,
                                                       const std::optional<QString>& account) const {
    if (byUser_.empty() || !telegramUserOfGhost(userId)) return std::nullopt;
    const auto it = byUser_.find(userId);
    if (it == byUser_.end()) return std::nullopt;
    const auto& names = it->second;
    // With an account given, only that account's name counts; there is no falling back to another
    // account.
    if (account) {
        const auto named = names.find(*account);
        if (named == names.end()) return std::nullopt;
        return named->second;
    }
    // The constructor creates an index entry only together with a name, so there is a first one.
    // Without an account all names must agree: "Ann" in one account and "Anna" in another give
    // none.
    const ContactName& first = names.begin()->second;
    for (const auto& [other, name] : names)
        if (!(name == first)) return std::nullopt;
    return first;
}

TelegramContactBook FileTelegramContactsStore::initial(const QString& userId) const {
    const auto bytes = readWholeFile(file_);
    if (!bytes) return {};
    // Parsing with exceptions off turns broken JSON into a discarded value, which is no object, so
    // a damaged file ends as an empty book.
    const telegram_contacts::Json doc = telegram_contacts::Json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!doc.is_object()) return {};
    // A book left by another user is not theirs to see.
    if (telegram_contacts::textAt(doc, "user_id") != userId) return {};
    const auto book = doc.find("book");
    if (book == doc.end() || !book->is_object()) return {};
    std::map<QString, std::vector<TelegramContact>> accounts;
    for (const auto& [account, list] : book->items()) {
        if (account.empty() || !list.is_array()) continue;
        // The entry is made before its items are read, so an account with no readable contacts
        // still appears in the book.
        auto& contacts = accounts[QString::fromStdString(account)];
        for (const auto& item : list)
            if (auto contact = telegram_contacts::contactOf(item)) contacts.push_back(std::move(*contact));
    }
    return TelegramContactBook(std::move(accounts));
}

QCoro::Task<void> FileTelegramContactsStore::save(TelegramContactBook book, QString userId) {
    telegram_contacts::Json accounts = telegram_contacts::Json::object();
    for (const auto& [account, contacts] : book.accounts()) {
        telegram_contacts::Json list = telegram_contacts::Json::array();
        for (const auto& contact : contacts) list.push_back(telegram_contacts::contactJson(contact));
        accounts[telegram_contacts::utf8(account)] = std::move(list);
    }
    // The owner's id is stored beside the book because initial compares it before returning
    // anything.
    const telegram_contacts::Json doc{{"user_id", telegram_contacts::utf8(userId)}, {"book", std::move(accounts)}};
    // A failed write is reported by an exception through the task, so the caller must await it to
    // learn of it.
    if (!writeFileAtomically(file_, QByteArray::fromStdString(doc.dump()), FileAccess::owner))
        throw std::runtime_error("Cannot write the Telegram contacts file");
    co_return;
}

QCoro::Task<void> FileTelegramContactsStore::clear() {
    const QFileInfo info(file_);
    // exists() follows links and is false for a link whose target is gone; the second test lets
    // such a link be removed too. No file at all counts as success.
    if ((info.exists() || info.isSymLink()) && !QFile::remove(file_))
        throw std::runtime_error("Cannot delete the Telegram contacts file");
    co_return;
}

// Builds three forms of key: "user" for the names passed in, "account user" for one account's
// name, and " user" with a leading blank for a name on which all accounts agree.
std::map<QString, QString> pushNames(const std::map<QString, ContactName>& contactNames,
                                     const TelegramContactBook& book) {
    std::map<QString, QString> names;
    for (const auto& [userId, name] : contactNames) {
        const QString full = name.full();
        if (!full.isEmpty()) names[userId] = full;
    }
    for (const auto& [account, contacts] : book.accounts()) {
        for (const auto& contact : contacts) {
            // Being in contactNames is what counts: even an empty name there keeps the book's
            // names for that user out.
            if (contactNames.contains(contact.userId)) continue;
            const QString full = contact.name.full();
            if (!full.isEmpty()) names.try_emplace(account + QLatin1Char(' ') + contact.userId, full);
            // Runs again for each account that has the user, but the agreed name is the same each
            // time and try_emplace keeps the first.
            if (auto agreed = book.nameOf(contact.userId)) {
                const QString whole = agreed->full();
                if (!whole.isEmpty()) names.try_emplace(QLatin1Char(' ') + contact.userId, whole);
            }
        }
    }
    return names;
}

std::optional<QString> pushNameOf(const std::map<QString, QString>& names, const QString& userId,
                                  const std::optional<QString>& ownTelegramUser) {
    if (const auto it = names.find(userId); it != names.end()) return it->second;
    // Without an own account the key starts with the blank and so finds the agreed name. With one,
    // only that account's entry is tried, as in nameOf.
    const QString key = ownTelegramUser.value_or(QString()) + QLatin1Char(' ') + userId;
    if (const auto it = names.find(key); it != names.end()) return it->second;
    return std::nullopt;
}

QCoro::Task<void> TelegramContactsRefresher::refresh() {
    std::vector<QString> accounts = deps_.accounts ? deps_.accounts() : std::vector<QString>{};
    // Sorted and without duplicates, the list can be compared with the last one whatever order the
    // accounts came in, and each account is fetched once.
    std::sort(accounts.begin(), accounts.end());
    accounts.erase(std::unique(accounts.begin(), accounts.end()), accounts.end());
    const QDateTime now = deps_.now ? deps_.now() : QDateTime::currentDateTimeUtc();
    // Skips the work only if the accounts are the same and less than kEvery has passed; an added
    // or removed account is refreshed at once.
    if (lastAccounts_ && *lastAccounts_ == accounts && lastAt_ &&
        lastAt_->msecsTo(now) < std::chrono::duration_cast<std::chrono::milliseconds>(kEvery).count())
        co_return;
    // Noted before the first await, so a second call with the same accounts returns early while
    // this one is still fetching. It also means that a failed fetch is not tried again until
    // kEvery has passed or the accounts change.
    lastAccounts_ = accounts;
    lastAt_ = now;
    const TelegramContactBook old = deps_.current ? deps_.current() : TelegramContactBook{};
    // Starts empty, so accounts that are no longer listed drop out of the new book.
    std::map<QString, std::vector<TelegramContact>> fresh;
    for (const auto& account : accounts) {
        try {
            auto fetch = deps_.fetch(account);
            fresh[account] = co_await std::move(fetch);
        } catch (const ChatException& e) {
            // An account the bridge cannot answer for keeps the contacts it had.
            if (deps_.log) deps_.log(QStringLiteral("telegram contacts of %1: %2").arg(account, e.toString()));
            // An account with no earlier contacts gets no entry. Only ChatException is handled
            // here; another exception ends the refresh before anything is installed.
            if (const auto it = old.accounts().find(account); it != old.accounts().end()) fresh[account] = it->second;
        }
    }
    if (deps_.install) {
        auto install = deps_.install(TelegramContactBook(std::move(fresh)));
        co_await std::move(install);
    }
    // Follows the awaited install, so whoever hears the signal finds the new book in place. It is
    // sent after each completed refresh, even if no name changed.
    ++counter_;
    changes_.emit(counter_);
}

} // namespace tolm
