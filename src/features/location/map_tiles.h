#pragma once
// The map-tile source slot; NoMapTiles has no tiles. The tile client with its
// disk cache comes with the map screens.

#include "base/registry/registry.h"

#include <memory>

namespace tolm {

class MapTiles {
public:
    virtual ~MapTiles() = default;
};

class NoMapTiles final : public MapTiles {};

extern const Provider<std::shared_ptr<MapTiles>> mapTilesProvider;

} // namespace tolm
