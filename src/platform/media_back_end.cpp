#include "platform/media_back_end.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QString>

#include <map>

namespace tolm {

void preferOwnMediaDecoders() {
    static const bool once = [] {
        if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) {
            const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/multimedia"));
            if (!plugins.entryList({QStringLiteral("*ffmpeg*")}, QDir::Files).isEmpty())
                qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        }
        return true;
    }();
    (void)once;
}

bool mediaBackEndLoads() {
    static const bool loads = [] {
        preferOwnMediaDecoders();
        // The back ends by name, from the plugin folders Qt searches.
        std::map<QString, QString> files;
        QStringList roots = QCoreApplication::libraryPaths();
        if (roots.isEmpty()) roots << QLibraryInfo::path(QLibraryInfo::PluginsPath);
        for (const QString& root : roots) {
            const QDir folder(root + QStringLiteral("/multimedia"));
            for (const QString& name : folder.entryList(QDir::Files)) {
                const QPluginLoader plugin(folder.filePath(name));
                const QJsonArray keys =
                    plugin.metaData().value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
                for (const auto& key : keys) files.try_emplace(key.toString(), folder.filePath(name));
            }
        }
        if (files.empty()) return false;
        QString wanted = qEnvironmentVariable("QT_MEDIA_BACKEND");
        if (wanted.isEmpty()) wanted = files.count(QStringLiteral("gstreamer")) ? QStringLiteral("gstreamer") : files.begin()->first;
        const auto found = files.find(wanted);
        if (found == files.end()) return false;
        // Loaded here as Qt will load it: a plugin whose libraries are
        // missing fails now, with an answer instead of an abort.
        QPluginLoader plugin(found->second);
        return plugin.load();
    }();
    return loads;
}

} // namespace tolm
