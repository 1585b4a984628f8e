/*
 * Keeps the looks of the chat wallpaper and the app background in step with the settings. A
 * refresh asks each loader for its look; a loader that sees a new photo wallpaper starts a decode
 * and answers with what it has. When the decode ends, the changed signal brings the host back to
 * refresh, which now finds the image. The remembered request prevents a new load on each of these
 * rounds, and the comparison in refresh keeps looksChanged quiet when nothing differs.
 */
#include "features/wallpaper/wallpaper_host.h"

#include "features/wallpaper/wallpaper_decode.h"
#include "features/wallpaper/wallpaper_settings.h"

namespace tolm {

PhotoWallpaperLoader::PhotoWallpaperLoader(std::shared_ptr<WallpaperPhotos> photos, Worker& decoder, QObject* parent)
    : QObject(parent), photos_(std::move(photos)), decoder_(decoder) {}

std::optional<WallpaperLook> PhotoWallpaperLoader::lookOf(const std::optional<Wallpaper>& wallpaper) {
    // A colour wallpaper counts as no request, so switching to one drops the old image and makes a
    // running decode stale.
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
    // The match is by name alone: when just the blur changes, the earlier image stays up until the
    // new decode arrives.
    const auto image = wallpaper->photo && *wallpaper->photo == shownName_ ? shown_ : nullptr;
    return wallpaperLook(*wallpaper, image);
}

void PhotoWallpaperLoader::load(const Wallpaper& wallpaper) {
    requested_ = wallpaper;
    std::optional<QByteArray> bytes = photos_ ? photos_->read(*wallpaper.photo) : std::nullopt;
    ++decodes_;
    // A missing photo goes through the worker too: its answer comes on a
    // later turn, never inside lookOf.
    auto decoding = decoder_.run([bytes = std::move(bytes), blurred = wallpaper.blurred]() -> std::optional<QImage> {
        if (!bytes) return std::nullopt;
        return decodeWallpaper(*bytes, blurred);
    });
    tasks_.spawn(showDecoded(wallpaper, std::move(decoding)));
}

// The parameters are taken by value because the coroutine outlives the call in load; references
// would dangle after its first suspension.
QCoro::Task<> PhotoWallpaperLoader::showDecoded(Wallpaper wallpaper, QCoro::Task<std::optional<QImage>> decoding) {
    std::optional<QImage> image;
    try {
        image = co_await tasks_.run(std::move(decoding));
    } catch (const TaskCancelled&) {
        // Passed on so that a cancelled task does not reach the members below.
        throw;
    } catch (...) {
        image.reset();  // shown as a broken photo: the theme's default
    }
    if (requested_ == wallpaper) {  // else stale: dropped, and the look stays
        // The name is recorded for a failed decode too, with a null image. As requested_ stays
        // set, the same broken photo is not loaded again on every refresh.
        shownName_ = *wallpaper.photo;
        shown_ = image ? std::make_shared<const QImage>(std::move(*image)) : nullptr;
    }
    Q_EMIT changed();
}

WallpaperHost::WallpaperHost(std::shared_ptr<WallpaperPhotos> photos, QObject* parent)
    : QObject(parent), chat_(photos, decoder_, this), app_(photos, decoder_, this) {
    chat_.setObjectName(QStringLiteral("chat-wallpaper"));
    app_.setObjectName(QStringLiteral("app-background"));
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
    // True as soon as a photo is chosen, even while its look is still none.
    const bool photo = on && appWallpaper->photo.has_value();
    if (chat == chatLook_ && app == appLook_ && on == appOn_ && photo == appPhoto_) return;
    chatLook_ = chat;
    appLook_ = app;
    appOn_ = on;
    appPhoto_ = photo;
    Q_EMIT looksChanged();
}

} // namespace tolm
