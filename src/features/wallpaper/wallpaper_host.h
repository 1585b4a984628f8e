#pragma once
// Brings the settings' wallpapers onto the screen: the chat wallpaper of the
// theme in force and the app background behind the chat list. A photo is read
// from the store on the UI thread and decoded on the host's worker; until it is
// ready (or when it is missing or broken) the theme's default look shows, and
// a load that finishes after another wallpaper was asked for is dropped.

#include "base/task_scope.h"
#include "base/worker.h"
#include "data/settings.h"
#include "features/wallpaper/wallpaper_photos.h"
#include "widgets/chat_wallpaper.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace tolm {

class PhotoWallpaperLoader : public QObject {
    Q_OBJECT
public:
    // decoder: where photos are decoded; it outlives the loader.
    PhotoWallpaperLoader(std::shared_ptr<WallpaperPhotos> photos, Worker& decoder, QObject* parent = nullptr);

    // The look of a wallpaper now; starts loading its photo when needed.
    // None: the theme's default (built-in, undecoded or broken photo).
    std::optional<WallpaperLook> lookOf(const std::optional<Wallpaper>& wallpaper);
    std::shared_ptr<const QImage> shownImage() const { return shown_; }
    int decodes() const { return decodes_; }

Q_SIGNALS:
    // A photo's load ended, shown or dropped as stale: ask lookOf again.
    void changed();

private:
    void load(const Wallpaper& wallpaper);
    QCoro::Task<> showDecoded(Wallpaper wallpaper, QCoro::Task<std::optional<QImage>> decoding);

    std::shared_ptr<WallpaperPhotos> photos_;
    Worker& decoder_;
    std::optional<Wallpaper> requested_;
    std::shared_ptr<const QImage> shown_;
    QString shownName_;
    int decodes_ = 0;
    TaskScope tasks_;  // last: a decode that ends after the loader went is dropped
};

class WallpaperHost : public QObject {
    Q_OBJECT
public:
    explicit WallpaperHost(std::shared_ptr<WallpaperPhotos> photos, QObject* parent = nullptr);

    void setSettings(const AppSettings& settings, bool dark);
    // The chat wallpaper's look (none: the theme's default).
    std::optional<WallpaperLook> chatLook() const { return chatLook_; }
    // Whether the app background shows, and its look (the theme's default
    // when none); a photo background is toned down by the page colour.
    bool appBackgroundOn() const { return appOn_; }
    std::optional<WallpaperLook> appLook() const { return appLook_; }
    bool appBackgroundIsPhoto() const { return appPhoto_; }

Q_SIGNALS:
    void looksChanged();

private:
    void refresh();

    // One thread per loader, so a slow photo of one does not hold up the other.
    Worker decoder_{QStringLiteral("wallpapers"), 2};  // first: outlives the loaders
    // The host's children, named "chat-wallpaper" and "app-background".
    PhotoWallpaperLoader chat_;
    PhotoWallpaperLoader app_;
    AppSettings settings_;
    bool dark_ = false;
    std::optional<WallpaperLook> chatLook_;
    std::optional<WallpaperLook> appLook_;
    bool appOn_ = false;
    bool appPhoto_ = false;
};

} // namespace tolm
