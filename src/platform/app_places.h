#pragma once
// The paths of the app's own files and folders under the platform's two app
// folders, and the platform flags.

#include "platform/platform_kind.h"

#include <QCoroTask>
#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolm {

// The application name that names the app folders.
inline constexpr const char* kAppFolderName = "Tolm by Vantor";

struct AppPlaces {
    QString databasePath;      // support/matrix.sqlite
    QString telegramContacts;  // support/telegram_contacts.json
    QString cache;             // the cache folder itself
    QString outbox;            // cache/outbox
    QString media;             // cache/media
    QString push;              // support/push
    QString wallpapers;        // support/wallpapers
    QString notifications;     // support/notifications.json

    bool operator==(const AppPlaces&) const = default;

    // Asks the platform for the application-support and cache folders and
    // builds the paths; creates nothing. Fails (std::runtime_error) when the
    // platform gives either folder empty.
    static QCoro::Task<AppPlaces> find();
    // The same, synchronously.
    static AppPlaces findNow();
    // The paths under the given folders.
    static AppPlaces at(const QString& supportFolder, const QString& cacheFolder);

    // The application-support folder, or none when the platform has none.
    static std::optional<QString> supportFolder();
    static std::optional<QString> cacheFolder();
    // A folder of the cache folder (or of ~/.cache/tolm where the platform
    // has none) for the user's own files; creates nothing: the caller makes
    // it with owner-only access (0700), never in the shared temporary folder.
    static QString cacheSubfolder(const QString& name);
    // Settings a person edits by hand (hosts.json), e.g. ~/.config/<app>.
    static std::optional<QString> configFolder();

    // What the sign-in-again reset deletes, in its order: the database, the
    // media, outbox and push folders, and the notifications file.
    QStringList resetPaths() const;
};

// Whether the platform's shortcut modifier is held now.
bool shortcutKeyPressed();
// The key with the platform's shortcut modifier.
QKeySequence shortcut(int key);

} // namespace tolm
