#pragma once
// Where the access token lives: the system keychain (QtKeychain) when a
// secret service answers, else a file with mode 0600 in a folder with mode
// 0700. Secrets never reach a log or an error text.

#include <QString>

#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm::mx {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Throws MatrixException (local) when the secret cannot be kept.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
    // Removes every kept secret but those of keys, where the store can list
    // what it keeps (a keychain cannot: it keeps all).
    virtual QCoro::Task<> keepOnly(std::vector<QString> keys) {
        (void)keys;
        co_return;
    }
};

// One file per key (named by a hash of the key) in folder.
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(QString folder) : folder_(std::move(folder)) {}
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> keepOnly(std::vector<QString> keys) override;
    QString pathOf(const QString& key) const;

private:
    QString folder_;
};

// The system keychain under one service name.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service) : service_(std::move(service)) {}
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString service_;
};

// The keychain while it answers; the file store when it does not. Reading
// looks in both, so a token written while the keychain was away is found.
class FallbackSecretStore final : public SecretStore {
public:
    FallbackSecretStore(std::shared_ptr<SecretStore> primary, std::shared_ptr<SecretStore> fallback)
        : primary_(std::move(primary)), fallback_(std::move(fallback)) {}
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> keepOnly(std::vector<QString> keys) override;

private:
    std::shared_ptr<SecretStore> primary_;
    std::shared_ptr<SecretStore> fallback_;
};

// Held in memory only (tests, or a run that must not persist).
class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> keepOnly(std::vector<QString> keys) override;

private:
    std::map<QString, QString> values_;
};

} // namespace tolm::mx
