#pragma once
// The level-of-detail terrain: the error map and scatter map built while loading, and the mesh
// refined around the camera every frame.
#include <cstdint>

#include "geometry/lod_terrain.h"
#include "geometry/scene3d.h"

void buildTerrainLodMap(const uint8_t* heights, uint8_t* lodMap, int32_t width, int32_t height);
void buildTerrainScatterMap(const uint8_t* lodMap, uint8_t* scatterMap, int32_t width, int32_t height,
                            int32_t minHalfSize, int32_t shift, int32_t objectCount);
// Only the camera's eye position is used.
void drawTerrain(LodTerrain& terrain, int32_t time, const SceneCamera& camera);
