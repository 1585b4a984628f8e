/*
 * Keeps secret texts under keys in files, in the keychain or in memory, and chains two such
 * stores. A key without a secret reads as nullopt, while a store that fails throws
 * MatrixException. FallbackSecretStore relies on that type: it catches nothing else, so another
 * exception from the primary would skip the fallback.
 */
#include "matrix_client/secret_store.h"

#include "matrix_client/matrix_error.h"
#include "platform/files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <set>

namespace tolm::mx {

// Hashing gives any key a valid file name of fixed length: 32 hex digits (half of the SHA-256) and
// ".secret", 39 characters. Existing files are found only while this scheme stays the same; after
// a change of the hash, keepOnly would delete them as unknown.
QString FileSecretStore::pathOf(const QString& key) const {
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder_ + QString::fromUtf8("/") + QString::fromLatin1(hash.left(32)) + QString::fromUtf8(".secret");
}

QCoro::Task<std::optional<QString>> FileSecretStore::read(QString key) {
    auto data = readWholeFile(pathOf(key));
    if (!data) co_return std::nullopt;
    co_return QString::fromUtf8(*data);
}

QCoro::Task<> FileSecretStore::write(QString key, QString value) {
    // The folder must exist before the file can be written into it, so the order matters.
    if (!makeFolder(folder_, FileAccess::owner) || !writeFileAtomically(pathOf(key), value.toUtf8()))
        throw MatrixException::local(QString::fromUtf8("Cannot store the secret"));
    co_return;
}

QCoro::Task<> FileSecretStore::remove(QString key) {
    QFile::remove(pathOf(key));
    co_return;
}

QCoro::Task<> FileSecretStore::keepOnly(std::vector<QString> keys) {
    std::set<QString> kept;
    // A hash cannot be turned back into its key, so the wanted keys are turned into file names and
    // compared with the listing. With no keys, every listed file goes; files without the suffix
    // stay.
    for (const auto& key : keys) kept.insert(QFileInfo(pathOf(key)).fileName());
    QDir folder(folder_);
    for (const QString& name : folder.entryList({QStringLiteral("*.secret")}, QDir::Files | QDir::Hidden | QDir::System))
        if (!kept.count(name)) folder.remove(name);
    co_return;
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
    QKeychain::ReadPasswordJob job(service_);
    // The job lives in the coroutine frame, so it must not delete itself when finished, as
    // QtKeychain jobs do by default. The same holds in write and remove.
    job.setAutoDelete(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job.error() != QKeychain::NoError)
        throw MatrixException::local(QString::fromUtf8("The keychain did not answer"));
    co_return job.textData();
}

QCoro::Task<> KeychainSecretStore::write(QString key, QString value) {
    QKeychain::WritePasswordJob job(service_);
    job.setAutoDelete(false);
    job.setKey(key);
    job.setTextData(value);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() != QKeychain::NoError)
        throw MatrixException::local(QString::fromUtf8("The keychain did not answer"));
}

QCoro::Task<> KeychainSecretStore::remove(QString key) {
    QKeychain::DeletePasswordJob job(service_);
    job.setAutoDelete(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    // A missing entry counts as removed, so removing twice is no error.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        throw MatrixException::local(QString::fromUtf8("The keychain did not answer"));
}

QCoro::Task<std::optional<QString>> FallbackSecretStore::read(QString key) {
    try {
        if (auto v = co_await primary_->read(key)) co_return v;
    } catch (const MatrixException&) {
    }
    // Reached when the primary threw or had no value; if both hold one, the primary's wins. It
    // stands after the handler because co_await is not allowed inside a catch block.
    co_return co_await fallback_->read(key);
}

QCoro::Task<> FallbackSecretStore::write(QString key, QString value) {
    try {
        // Passed as copies, not moved: both are needed again below if the primary throws.
        co_await primary_->write(key, value);
        // Kept in the keychain now: no copy may stay on disk.
        co_await fallback_->remove(key);
        co_return;
    } catch (const MatrixException&) {
    }
    co_await fallback_->write(key, value);
}

QCoro::Task<> FallbackSecretStore::remove(QString key) {
    try {
        co_await primary_->remove(key);
    } catch (const MatrixException&) {
    }
    co_await fallback_->remove(key);
}

QCoro::Task<> FallbackSecretStore::keepOnly(std::vector<QString> keys) {
    // The first call gets a copy, since the list is used again for the fallback.
    co_await primary_->keepOnly(keys);
    co_await fallback_->keepOnly(std::move(keys));
}

QCoro::Task<> MemorySecretStore::keepOnly(std::vector<QString> keys) {
    std::map<QString, QString> kept;
    for (const auto& key : keys)
        if (auto it = values_.find(key); it != values_.end()) kept.insert(*it);
    values_ = std::move(kept);
    co_return;
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key) {
    auto it = values_.find(key);
    if (it == values_.end()) co_return std::nullopt;
    // A copy: QCoro moves from an lvalue of another type on co_return.
    std::optional<QString> value = it->second;
    co_return value;
}

QCoro::Task<> MemorySecretStore::write(QString key, QString value) {
    values_[key] = value;
    co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString key) {
    values_.erase(key);
    co_return;
}

} // namespace tolm::mx
