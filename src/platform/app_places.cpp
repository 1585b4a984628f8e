/*
 * Works out where the app's files live, as cleaned path strings, without touching the disk. The
 * platform's generic folders each get the app name appended, and findNow hands the support and
 * cache folders to at, which derives the rest. The shortcut helpers at the end share one modifier,
 * so the key test and the key sequences agree.
 */
#include "platform/app_places.h"

#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

#include <stdexcept>

namespace tolm {

namespace {

QString join(const QString& folder, const char* name) {
    return QDir::cleanPath(folder + QLatin1Char('/') + QLatin1String(name));
}

// The generic location plus the app's name, so the folders do not depend on
// the organisation name the process happens to carry.
std::optional<QString> appFolder(QStandardPaths::StandardLocation generic) {
    const QString base = QStandardPaths::writableLocation(generic);
    // Joining onto an empty base would give a folder directly under the root.
    if (base.isEmpty()) return std::nullopt;
    return join(base, kAppFolderName);
}

} // namespace

std::optional<QString> AppPlaces::supportFolder() {
    return appFolder(QStandardPaths::GenericDataLocation);
}

std::optional<QString> AppPlaces::configFolder() {
    return appFolder(QStandardPaths::GenericConfigLocation);
}

std::optional<QString> AppPlaces::cacheFolder() {
    return appFolder(QStandardPaths::GenericCacheLocation);
}

QString AppPlaces::cacheSubfolder(const QString& name) {
    const auto cache = cacheFolder();
    // Unlike findNow, which throws without a cache folder, this falls back to one in the home
    // folder.
    const QString base = cache && !cache->isEmpty() ? *cache : QDir::home().filePath(QStringLiteral(".cache/tolm"));
    return QDir(base).filePath(name);
}

// Durable data goes under support and refetchable or passing data under cache. Cleaning makes
// "/s/" and "/s" give the same "/s/matrix.sqlite", so records built from either compare equal.
AppPlaces AppPlaces::at(const QString& support, const QString& cacheFolder) {
    AppPlaces p;
    p.databasePath = join(support, "matrix.sqlite");
    p.telegramContacts = join(support, "telegram_contacts.json");
    p.cache = QDir::cleanPath(cacheFolder);
    p.outbox = join(cacheFolder, "outbox");
    p.media = join(cacheFolder, "media");
    p.push = join(support, "push");
    p.wallpapers = join(support, "wallpapers");
    p.notifications = join(support, "notifications.json");
    return p;
}

AppPlaces AppPlaces::findNow() {
    const auto support = supportFolder();
    if (!support) throw std::runtime_error("no application-support folder");
    const auto cache = cacheFolder();
    if (!cache) throw std::runtime_error("no application cache folder");
    return at(*support, *cache);
}

// A throw from findNow is kept in the task and reaches whoever awaits it.
QCoro::Task<AppPlaces> AppPlaces::find() { co_return findNow(); }

// The Telegram contacts and the wallpapers are not listed, so they outlast a reset.
QStringList AppPlaces::resetPaths() const { return {databasePath, media, outbox, push, notifications}; }

bool shortcutKeyPressed() {
    // Qt names the Command key ControlModifier on macOS, so this is Command
    // there and Ctrl elsewhere.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

QKeySequence shortcut(int key) { return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(key))); }

} // namespace tolm
