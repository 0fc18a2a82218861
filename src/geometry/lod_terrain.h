#pragma once
// The records of a level-of-detail terrain: a height field with its scene and object, built by the
// scene script's LODTERRAIN lines and drawn by the scene renderer with view-dependent detail.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "geometry/vecmath.h"

// The scattered objects drawn in one frame are held in a fixed list; more are dropped and counted.
constexpr int32_t TERRAIN_MAX_INSTANCES = 300;

struct TerrainInstance {
    int32_t object = 0;  // index into the terrain scene's objects
    float angle = 0;     // degrees about z
    Vector3 position;
};

struct LodTerrain {
    int32_t width = 0, height = 0;  // samples; powers of two
    int32_t detailLevel = 0;        // 0 to 4
    int32_t triangleCapacity = 5000;
    int32_t vertexCapacity = 7500;
    std::vector<uint8_t> heights;     // width x height, row-major
    std::vector<uint8_t> lodMap;      // width x height
    std::vector<uint8_t> scatterMap;  // width x height; all 0 without scattered objects
    int32_t sceneIndex = -1;
    int32_t objectIndex = -1;
    float sizeX = 0, sizeY = 0;
    float heightScale = 0;
    std::string name;
    int32_t instanceCount = 0;
    TerrainInstance instances[TERRAIN_MAX_INSTANCES];
    int32_t instancesDropped = 0;  // this frame's instances beyond the list
};

// Terrains in file order; a scene's terrainIndex indexes this list.
struct TerrainListState {
    std::deque<LodTerrain> terrains;
};
TerrainListState& terrainListState();
std::deque<LodTerrain>& terrainList();
void terrainListReset();

constexpr int32_t TERRAIN_MAX_DETAIL = 4;  // detail levels 0 .. 4
constexpr int32_t TERRAIN_MAX_EDGE = 4096;  // largest width or height the loader accepts

// Error of every quadtree node (its own edges only) at the node's centre.
void buildTerrainLodMap(const uint8_t* heights, uint8_t* lodMap, int32_t width, int32_t height);
// Which object (k means object k - 1, 0 none) stands at rough nodes down to minHalfSize.
void buildTerrainScatterMap(const uint8_t* lodMap, uint8_t* scatterMap, int32_t width, int32_t height,
                            int32_t minHalfSize, int32_t shift, int32_t objectCount);
