#pragma once
// The key-value preference store: one text (usually a JSON document) per key.
//
// This build keeps all keys in one JSON object in the file "preferences.json"
// of the application-support folder, rewritten whole on each change through a
// temporary file and a rename (mode 0600 in a 0700 folder), so a crash never
// leaves a half-written file and other users cannot read it. The file is
// written on a thread of its own: a change is seen by read() at once, and
// changes asked for while a write runs land together in the next one.

#include "base/task_scope.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

class QObject;

namespace tolm {

class Worker;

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
    // Complete once the change is on disk; fail with PreferenceError. The
    // calling thread needs an event loop to see them complete.
    virtual QCoro::Task<void> write(const QString& key, QString value) = 0;
    virtual QCoro::Task<void> remove(const QString& key) = 0;
    // Re-reads the contents from disk (values written by another process).
    // Fails with PreferenceError, keeping the current contents, when the file
    // cannot be read or is damaged.
    virtual void reload() = 0;
    virtual QStringList keys() const = 0;
    // Blocks until every change asked for so far is on disk (or failed).
    virtual void flush() {}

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
    // A change is never lost to the end of the app: the queued writes are
    // finished when the application quits and when the store goes.
    explicit FilePreferenceStore(const QString& folder);
    ~FilePreferenceStore() override;

    std::optional<QString> read(const QString& key) const override;
    QCoro::Task<void> write(const QString& key, QString value) override;
    QCoro::Task<void> remove(const QString& key) override;
    // Lets the queued writes land first, so none of them is lost.
    void reload() override;
    QStringList keys() const override;
    void flush() override;

    QString path() const { return path_; }

private:
    struct Disk;
    using Values = std::map<QString, QString>;

    void load(bool opening);
    // Asks the writer to put values_ on disk; then undoes the change of key
    // when it failed and nothing was asked for after it.
    QCoro::Task<void> persist(QString key, std::optional<QString> before);

    QString folder_;
    QString path_;
    Values values_;  // what read() gives: every change, written or on its way
    quint64 asked_ = 0;
    std::shared_ptr<Disk> disk_;
    std::unique_ptr<QObject> quitHook_;
    TaskScope writes_;
    std::unique_ptr<Worker> writer_;  // last: finishes the queued writes first
};

} // namespace tolm
