#pragma once
// The key-value preference store: one text (usually a JSON document) per key.
//
// This build keeps all keys in one JSON object in the file "preferences.json"
// of the application-support folder, rewritten whole on each change through a
// temporary file and a rename (mode 0600 in a 0700 folder), so a crash never
// leaves a half-written file and other users cannot read it.

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tolm {

// Raised when the preference store cannot be opened or a change cannot be
// written.
class PreferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    virtual std::optional<QString> read(const QString& key) const = 0;
    // Complete once the change is on disk; fail with PreferenceError.
    virtual QCoro::Task<void> write(const QString& key, QString value) = 0;
    virtual QCoro::Task<void> remove(const QString& key) = 0;
    // Re-reads the contents from disk (values written by another process).
    // Fails with PreferenceError, keeping the current contents, when the file
    // cannot be read or is damaged.
    virtual void reload() = 0;
    virtual QStringList keys() const = 0;

    // The process's store in the application-support folder. Throws
    // PreferenceError when it cannot be used.
    static std::shared_ptr<PreferenceStore> obtain();
    // The store kept in folder; one instance per folder in the process.
    static std::shared_ptr<PreferenceStore> obtainIn(const QString& folder);
};

// How a store obtains the preference store; may throw.
using PreferenceSource = std::function<std::shared_ptr<PreferenceStore>()>;

// The default source: PreferenceStore::obtain.
PreferenceSource defaultPreferences();
// A source over the store in folder.
PreferenceSource preferencesIn(const QString& folder);

// The file-backed store.
class FilePreferenceStore final : public PreferenceStore {
public:
    static constexpr const char* fileName = "preferences.json";

    // Opens (creating the folder when needed) the store in folder. Throws
    // PreferenceError when the folder cannot be made or is not writable, or the
    // file cannot be read. A file that is not a JSON object is moved aside to
    // "preferences.json.bad" and the store starts empty.
    explicit FilePreferenceStore(const QString& folder);

    std::optional<QString> read(const QString& key) const override;
    QCoro::Task<void> write(const QString& key, QString value) override;
    QCoro::Task<void> remove(const QString& key) override;
    void reload() override;
    QStringList keys() const override;

    QString path() const { return path_; }

private:
    void load(bool opening);
    void persist(const std::map<QString, QString>& next);

    QString folder_;
    QString path_;
    std::map<QString, QString> values_;
};

} // namespace tolm
