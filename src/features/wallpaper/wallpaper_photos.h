#pragma once
// The slot of the wallpaper photo store; until the wallpaper screens exist it
// holds an in-memory store.

#include "base/registry/registry.h"

#include <memory>

namespace tolm {

class WallpaperPhotos {
public:
    virtual ~WallpaperPhotos() = default;
};

class MemoryWallpaperPhotos final : public WallpaperPhotos {};

extern const Provider<std::shared_ptr<WallpaperPhotos>> wallpaperPhotosProvider;

} // namespace tolm
