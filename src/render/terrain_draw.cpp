// The LOD terrain (filled in by the terrain renderer).
#include "render/terrain.h"

void buildTerrainLodMap(const uint8_t*, uint8_t*, int32_t, int32_t) {}
void buildTerrainScatterMap(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void drawTerrain(LodTerrain&, int32_t, const SceneCamera&) {}
