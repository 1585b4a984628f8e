#pragma once
// The Telegram contact book of the linked accounts, the file that keeps it
// between runs, the names the background push reader is handed, and the
// refresher that asks the bridge for every account's contacts.

#include "base/feed.h"
#include "data/chat_service_types.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

// The Telegram user id inside a Telegram user ghost ("@telegram=_<id>:server")
// when it is a positive decimal of up to 19 digits; none for channel ghosts
// and every other id.
std::optional<QString> telegramUserOfGhost(const QString& userId);

// One saved Telegram contact: its Matrix ghost user id and the saved name.
struct TelegramContact {
    QString userId;
    ContactName name;

    bool operator==(const TelegramContact&) const = default;
};

// The Telegram contacts of all linked accounts (bridge login id → contacts).
class TelegramContactBook {
public:
    TelegramContactBook() = default;
    explicit TelegramContactBook(std::map<QString, std::vector<TelegramContact>> accounts);

    bool operator==(const TelegramContactBook& other) const { return accounts_ == other.accounts_; }
    bool empty() const { return byUser_.empty(); }
    const std::map<QString, std::vector<TelegramContact>>& accounts() const { return accounts_; }

    // The saved name of a Telegram user ghost: in that account's contacts
    // when one is given, else the name every account that knows the user
    // agrees on (none when two disagree).
    std::optional<ContactName> nameOf(const QString& userId, const std::optional<QString>& account = std::nullopt) const;

private:
    std::map<QString, std::vector<TelegramContact>> accounts_;
    // user id → (account → name); the first contact of a user in an account wins.
    std::map<QString, std::map<QString, ContactName>> byUser_;
};

// The file telegram_contacts.json: {"user_id": ..., "book": {account: [contact...]}},
// contacts as {"user_id", "first_name", "last_name"}; written whole through a
// temporary file, mode 0600.
class FileTelegramContactsStore {
public:
    explicit FileTelegramContactsStore(QString file) : file_(std::move(file)) {}

    // The book stored for that user; empty when the file is missing, damaged
    // or holds another user's book.
    TelegramContactBook initial(const QString& userId) const;
    // Throws std::runtime_error when the file cannot be written.
    QCoro::Task<void> save(TelegramContactBook book, QString userId);
    QCoro::Task<void> clear();

    const QString& file() const { return file_; }

private:
    QString file_;
};

// The name map handed to the background push reader: own contacts by user id,
// then each account's contacts not named yet under "<account tg id> <user id>",
// and the book's agreed name under " <user id>".
std::map<QString, QString> pushNames(const std::map<QString, ContactName>& contactNames,
                                     const TelegramContactBook& book);
// names[userId], else names[(own or "") + " " + userId], else none.
std::optional<QString> pushNameOf(const std::map<QString, QString>& names, const QString& userId,
                                  const std::optional<QString>& ownTelegramUser);

// Keeps the Telegram contact book fresh: refresh() asks the bridge for the
// contacts of every account when the account list changed or the last
// refresh is older than kEvery.
class TelegramContactsRefresher {
public:
    static constexpr std::chrono::seconds kEvery{600};

    struct Deps {
        std::function<std::vector<QString>()> accounts;  // the linked Telegram logins
        std::function<QCoro::Task<std::vector<TelegramContact>>(QString account)> fetch;
        std::function<QCoro::Task<void>(TelegramContactBook book)> install;
        std::function<TelegramContactBook()> current;  // the book in use
        std::function<QDateTime()> now;  // the app's clock
        std::function<void(const QString&)> log;
    };

    explicit TelegramContactsRefresher(Deps deps) : deps_(std::move(deps)) {}

    QCoro::Task<void> refresh();
    // Rises after each refresh that asked the bridge.
    int counter() const { return counter_; }
    EventStream<int>& changes() { return changes_; }

private:
    Deps deps_;
    std::optional<std::vector<QString>> lastAccounts_;
    std::optional<QDateTime> lastAt_;
    int counter_ = 0;
    EventStream<int> changes_;
};

// The app-wide switch that stops offering contacts in Telegram chats once
// the bridge has shown it cannot send them.
class TelegramContactsOff {
public:
    bool value() const { return off_; }
    bool off() {
        off_ = true;
        return true;
    }

private:
    bool off_ = false;
};

} // namespace tolm
