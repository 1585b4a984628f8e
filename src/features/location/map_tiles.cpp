/*
 * Defines the tile source provider, whose builder makes a shared source without tiles.
 */
#include "features/location/map_tiles.h"

namespace tolm {

const Provider<std::shared_ptr<MapTiles>> mapTilesProvider(
    QStringLiteral("mapTilesProvider"), [](Ref&) -> std::shared_ptr<MapTiles> { return std::make_shared<NoMapTiles>(); });

} // namespace tolm
