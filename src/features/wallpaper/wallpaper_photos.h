#pragma once
// The photo store of wallpapers: a private copy of every picked photo, named
// by the time it was kept, and the clean-up that deletes the copies no
// setting names any more. The composition root gives the file store of the
// app's "wallpapers" folder; elsewhere the memory store is in force.

#include "base/registry/registry.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tolm {

// Digits of the microseconds since the epoch, a dot and the source's
// extension in lower case (1 to 5 letters or digits, else "jpg").
QString wallpaperPhotoName(const QString& path, std::int64_t microsSinceEpoch);

class WallpaperPhotos {
public:
    virtual ~WallpaperPhotos() = default;
    // Copies the picture at path into the store; its new name, or none when
    // the source cannot be read or copied (nothing is stored then).
    virtual std::optional<QString> keep(const QString& path) = 0;
    // The photo's bytes; none for a name with a path in it or a photo that
    // cannot be read.
    virtual std::optional<QByteArray> read(const QString& name) = 0;
    // Deletes every stored photo not named; errors leave files for next time.
    virtual void keepOnly(const QSet<QString>& names) = 0;
};

class FileWallpaperPhotos final : public WallpaperPhotos {
public:
    explicit FileWallpaperPhotos(QString folder, std::function<std::int64_t()> now = {});
    std::optional<QString> keep(const QString& path) override;
    std::optional<QByteArray> read(const QString& name) override;
    void keepOnly(const QSet<QString>& names) override;

private:
    QString folder_;
    std::function<std::int64_t()> now_;
};

class MemoryWallpaperPhotos final : public WallpaperPhotos {
public:
    std::optional<QString> keep(const QString& path) override;
    std::optional<QByteArray> read(const QString& name) override;
    void keepOnly(const QSet<QString>& names) override;
    // Stores bytes as if a file had been kept (fixtures).
    QString keepBytes(const QByteArray& bytes, const QString& extension = QStringLiteral("jpg"));

private:
    QHash<QString, QByteArray> photos_;
    std::int64_t counter_ = 0;
};

extern const Provider<std::shared_ptr<WallpaperPhotos>> wallpaperPhotosProvider;

} // namespace tolm
