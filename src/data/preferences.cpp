#include "data/preferences.h"

#include "content/json_read.h"
#include "platform/app_places.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace tolm {

namespace {

Q_LOGGING_CATEGORY(lcPrefs, "tolm.preferences")

QByteArray serialise(const std::map<QString, QString>& values) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (const auto& [key, value] : values) doc[key.toStdString()] = value.toStdString();
    return QByteArray::fromStdString(doc.dump(1));
}

} // namespace

FilePreferenceStore::FilePreferenceStore(const QString& folder)
    : folder_(QDir::cleanPath(folder)),
      path_(folder_ + QLatin1Char('/') + QLatin1String(fileName)) {
    if (!makeFolder(folder_, FileAccess::owner))
        throw PreferenceError("preference folder cannot be made");
    const QFileInfo info(folder_);
    if (!info.isDir() || !info.isWritable())
        throw PreferenceError("preference folder is not writable");
    load(true);
}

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

void FilePreferenceStore::reload() { load(false); }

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

void FilePreferenceStore::persist(const std::map<QString, QString>& next) {
    if (!writeFileAtomically(path_, serialise(next), FileAccess::owner))
        throw PreferenceError("preference file cannot be written");
}

QCoro::Task<void> FilePreferenceStore::write(const QString& key, QString value) {
    auto next = values_;
    next[key] = std::move(value);
    persist(next);  // the in-memory copy changes only once the disk has it
    values_ = std::move(next);
    co_return;
}

QCoro::Task<void> FilePreferenceStore::remove(const QString& key) {
    if (values_.find(key) == values_.end()) co_return;
    auto next = values_;
    next.erase(key);
    persist(next);
    values_ = std::move(next);
    co_return;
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
