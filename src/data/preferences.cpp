#include "data/preferences.h"

#include "base/worker.h"
#include "base/json_read.h"
#include "platform/app_places.h"
#include "platform/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <mutex>

namespace tolm {

namespace {

Q_LOGGING_CATEGORY(lcPrefs, "tolm.preferences")

QCoro::Task<void> done() { co_return; }

QByteArray serialise(const std::map<QString, QString>& values) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (const auto& [key, value] : values) doc[key.toStdString()] = value.toStdString();
    return QByteArray::fromStdString(doc.dump(1));
}

} // namespace

// The writer's side: the newest whole document asked for, and what the file
// holds. Shared with the jobs, which may outlive nothing but need no store.
struct FilePreferenceStore::Disk {
    QString path;
    std::mutex mutex;
    std::shared_ptr<const Values> wanted;  // the newest document asked for
    quint64 wantedAt = 0;                  // the change it includes up to
    quint64 writtenAt = 0;                 // the change the last write included up to
    bool lastFailed = false;

    // On the writer: writes the newest document unless a write since the
    // change `upTo` already did. Every change up to it then has the outcome
    // of the newest write, which carries all of them.
    void writeUpTo(quint64 upTo) {
        std::shared_ptr<const Values> document;
        quint64 at = 0;
        {
            std::lock_guard lock(mutex);
            if (writtenAt >= upTo) {
                if (lastFailed) throw PreferenceError("preference file cannot be written");
                return;
            }
            document = wanted;
            at = wantedAt;
        }
        const bool ok = writeFileAtomically(path, serialise(*document), FileAccess::owner);
        std::lock_guard lock(mutex);
        writtenAt = at;
        lastFailed = !ok;
        if (!ok) throw PreferenceError("preference file cannot be written");
    }
};

FilePreferenceStore::FilePreferenceStore(const QString& folder)
    : folder_(QDir::cleanPath(folder)),
      path_(folder_ + QLatin1Char('/') + QLatin1String(fileName)),
      disk_(std::make_shared<Disk>()),
      writer_(std::make_unique<Worker>(QStringLiteral("preferences"))) {
    if (!makeFolder(folder_, FileAccess::owner))
        throw PreferenceError("preference folder cannot be made");
    const QFileInfo info(folder_);
    if (!info.isDir() || !info.isWritable())
        throw PreferenceError("preference folder is not writable");
    disk_->path = path_;
    load(true);
    // Nothing asked for before the quit is lost with the process.
    if (auto* app = QCoreApplication::instance()) {
        quitHook_ = std::make_unique<QObject>();
        QObject::connect(app, &QCoreApplication::aboutToQuit, quitHook_.get(), [this] { flush(); });
    }
}

FilePreferenceStore::~FilePreferenceStore() {
    quitHook_.reset();
    writer_.reset();  // runs the queued writes
}

void FilePreferenceStore::flush() { writer_->drain(); }

void FilePreferenceStore::load(bool opening) {
    std::map<QString, QString> values;
    if (QFileInfo::exists(path_)) {
        const auto bytes = readWholeFile(path_);
        if (!bytes) throw PreferenceError("preference file cannot be read");
        const auto doc = json::parse(*bytes);
        if (doc && doc->is_object()) {
            for (auto it = doc->begin(); it != doc->end(); ++it)
                if (it.value().is_string())
                    values.emplace(json::qstr(it.key()), json::qstr(it.value().get<std::string>()));
        } else if (!opening) {
            // A reload keeps what this process holds rather than losing it.
            throw PreferenceError("preference file is damaged");
        } else {
            // Keep the damaged file for recovery instead of overwriting it later.
            const QString aside = path_ + QStringLiteral(".bad");
            QFile::remove(aside);
            if (!QFile::rename(path_, aside))
                throw PreferenceError("damaged preference file cannot be moved aside");
            qCWarning(lcPrefs) << "preference file was damaged; moved aside";
        }
    }
    values_ = std::move(values);
}

void FilePreferenceStore::reload() {
    flush();
    load(false);
}

std::optional<QString> FilePreferenceStore::read(const QString& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

QStringList FilePreferenceStore::keys() const {
    QStringList out;
    for (const auto& [key, value] : values_) out << key;
    return out;
}

QCoro::Task<void> FilePreferenceStore::persist(QString key, std::optional<QString> before) {
    const quint64 mine = ++asked_;
    {
        std::lock_guard lock(disk_->mutex);
        disk_->wanted = std::make_shared<const Values>(values_);
        disk_->wantedAt = mine;
    }
    // Named, not inline: GCC 12 destroys a capturing lambda written inside a
    // co_await expression twice.
    auto job = [disk = disk_, mine] { disk->writeUpTo(mine); };
    try {
        co_await writes_.run(writer_->run(std::move(job)));
    } catch (const PreferenceError&) {
        // A later change carries this one along; otherwise take it back, so
        // that memory shows what the file holds.
        if (asked_ == mine) {
            if (before) values_[key] = *before;
            else values_.erase(key);
        }
        throw;
    }
}

QCoro::Task<void> FilePreferenceStore::write(const QString& key, QString value) {
    std::optional<QString> before = read(key);
    values_[key] = std::move(value);
    return persist(key, std::move(before));
}

QCoro::Task<void> FilePreferenceStore::remove(const QString& key) {
    auto it = values_.find(key);
    if (it == values_.end()) return done();
    std::optional<QString> before = std::move(it->second);
    values_.erase(it);
    return persist(key, std::move(before));
}

std::shared_ptr<PreferenceStore> PreferenceStore::obtainIn(const QString& folder) {
    // One instance per folder, so every store of the process sees the same
    // values and a write by one never drops another's.
    static std::map<QString, std::weak_ptr<PreferenceStore>> open;
    const QString key = QDir::cleanPath(QDir(folder).absolutePath());
    if (auto existing = open[key].lock()) return existing;
    auto store = std::make_shared<FilePreferenceStore>(key);
    open[key] = store;
    return store;
}

std::shared_ptr<PreferenceStore> PreferenceStore::obtain() {
    const auto support = AppPlaces::supportFolder();
    if (!support) throw PreferenceError("no application-support folder");
    return obtainIn(*support);
}

PreferenceSource defaultPreferences() { return [] { return PreferenceStore::obtain(); }; }

PreferenceSource preferencesIn(const QString& folder) {
    return [folder] { return PreferenceStore::obtainIn(folder); };
}

} // namespace tolm
