#include "features/wallpaper/wallpaper_photos.h"

namespace tolm {

const Provider<std::shared_ptr<WallpaperPhotos>> wallpaperPhotosProvider(
    QStringLiteral("wallpaperPhotosProvider"),
    [](Ref&) -> std::shared_ptr<WallpaperPhotos> { return std::make_shared<MemoryWallpaperPhotos>(); });

} // namespace tolm
