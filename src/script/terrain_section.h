#pragma once
// The LODTERRAIN section of the scene script: each accepted line makes a terrain with a scene of
// its own (named after it) holding its scattered objects and the terrain's own object, a height
// field from a generator program or the built-in recipe, and a material or a texture generated
// from the same heights.
#include <cstdint>
#include <string>

#include "geometry/scene3d.h"
#include "script/script_reader.h"

constexpr int32_t TERRAIN_MIN_VALUES = 14;
constexpr int32_t TERRAIN_START_VERTICES = 7500;  // the renderer grows the arrays when needed
constexpr int32_t TERRAIN_START_TRIANGLES = 5000;
// Height samples of all terrains together (each sample costs its maps, its texture and, while
// loading, the generator's pictures): two terrains of the largest size. A line that would pass it
// is refused.
constexpr int64_t TERRAIN_MAX_TOTAL_SAMPLES = 2 * int64_t(4096) * 4096;

// Reads one statement of the section (called by loadScenes). Returns true when it created a
// terrain and its scene, whose objects then wait for the deferred set-up. Refused sizes and
// clamped detail levels are reported against fileName and the line; an invalid number throws
// ScriptNumberError.
bool loadTerrainLine(const ScriptEntry& entry, const std::string& fileName);

// Appends the terrain's own object (no mesh yet, textured, never culled as a whole) to scene and
// returns its index.
int32_t addTerrainObject(Scene3D& scene, const std::string& name);

// The built-in recipes, run on the texture generator. The height recipe leaves the generator's
// pictures for the texture recipe, which releases them.
void terrainHeightRecipe(uint8_t* heights, int32_t width, int32_t height, float roughness);
int32_t terrainTextureRecipe(const uint8_t* heights, int32_t width, int32_t height, float red, float green,
                             float blue, float detail, float opacity);
