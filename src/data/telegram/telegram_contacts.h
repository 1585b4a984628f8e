#pragma once
// The Telegram contact book of the linked accounts and the file that keeps it
// between runs. Only the store's shape exists so far: it keeps nothing and
// every book it answers is empty.

#include <QCoroTask>
#include <QString>

#include <utility>

namespace tolm {

// The Telegram contacts of all linked accounts.
struct TelegramContactBook {
    bool operator==(const TelegramContactBook&) const = default;
    bool empty() const { return true; }
};

class FileTelegramContactsStore {
public:
    explicit FileTelegramContactsStore(QString file) : file_(std::move(file)) {}

    // The book stored for that user (empty when none).
    TelegramContactBook initial(const QString& /*userId*/) const { return {}; }
    QCoro::Task<void> save(TelegramContactBook /*book*/, QString /*userId*/) { co_return; }
    QCoro::Task<void> clear() { co_return; }

    const QString& file() const { return file_; }

private:
    QString file_;
};

} // namespace tolm
