#include "features/wallpaper/wallpaper_host.h"

#include "features/wallpaper/wallpaper_decode.h"
#include "features/wallpaper/wallpaper_settings.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace tolm {

PhotoWallpaperLoader::PhotoWallpaperLoader(std::shared_ptr<WallpaperPhotos> photos, QObject* parent)
    : QObject(parent), photos_(std::move(photos)) {}

std::optional<WallpaperLook> PhotoWallpaperLoader::lookOf(const std::optional<Wallpaper>& wallpaper) {
    const std::optional<Wallpaper> asked = wallpaper && wallpaper->photo ? wallpaper : std::nullopt;
    if (asked != requested_) {
        if (!asked) {
            requested_.reset();
            shown_.reset();
            shownName_.clear();
        } else {
            load(*asked);
        }
    }
    if (!wallpaper) return std::nullopt;
    const auto image = wallpaper->photo && *wallpaper->photo == shownName_ ? shown_ : nullptr;
    return wallpaperLook(*wallpaper, image);
}

void PhotoWallpaperLoader::load(const Wallpaper& wallpaper) {
    requested_ = wallpaper;
    std::optional<QByteArray> bytes = photos_ ? photos_->read(*wallpaper.photo) : std::nullopt;
    ++decodes_;
    QPointer<PhotoWallpaperLoader> self(this);
    auto finish = [self, wallpaper](std::optional<QImage> image) {
        if (!self || self->requested_ != wallpaper) return;  // stale: dropped
        self->shownName_ = *wallpaper.photo;
        self->shown_ = image ? std::make_shared<const QImage>(std::move(*image)) : nullptr;
        Q_EMIT self->changed();
    };
    if (!bytes) {
        QMetaObject::invokeMethod(this, [finish] { finish(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    // The result goes back through the application object, which outlives
    // the loader; finish checks on the UI thread that the loader still lives.
    QThreadPool::globalInstance()->start([finish, data = std::move(*bytes), blurred = wallpaper.blurred] {
        auto image = decodeWallpaper(data, blurred);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [finish, image = std::move(image)] { finish(image); },
                                  Qt::QueuedConnection);
    });
}

WallpaperHost::WallpaperHost(std::shared_ptr<WallpaperPhotos> photos, QObject* parent)
    : QObject(parent), chat_(photos), app_(photos) {
    connect(&chat_, &PhotoWallpaperLoader::changed, this, &WallpaperHost::refresh);
    connect(&app_, &PhotoWallpaperLoader::changed, this, &WallpaperHost::refresh);
}

void WallpaperHost::setSettings(const AppSettings& settings, bool dark) {
    settings_ = settings;
    dark_ = dark;
    refresh();
}

void WallpaperHost::refresh() {
    const auto chat = chat_.lookOf(currentWallpaper(settings_, WallpaperTarget::chat, dark_));
    const auto appWallpaper = currentWallpaper(settings_, WallpaperTarget::app, dark_);
    const auto app = app_.lookOf(appWallpaper);
    const bool on = appWallpaper.has_value();
    const bool photo = on && appWallpaper->photo.has_value();
    if (chat == chatLook_ && app == appLook_ && on == appOn_ && photo == appPhoto_) return;
    chatLook_ = chat;
    appLook_ = app;
    appOn_ = on;
    appPhoto_ = photo;
    Q_EMIT looksChanged();
}

} // namespace tolm
