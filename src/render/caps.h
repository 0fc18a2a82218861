#pragma once
// The scene renderer's fixed lists and limits in one place. Work past a cap is dropped: counted
// against that cap, added to the frame's dropped count the overlay shows, and said once on
// standard error naming the cap (a show reload says it again).
#include <cstdint>

#include "geometry/lod_terrain.h"       // TERRAIN_MAX_INSTANCES sizes the terrain record
#include "geometry/particle_system.h"   // PARTICLE_MAX_POOL and PARTICLE_MAX_LIFE bound the loaded records

// Object instances one frame of one scene may draw, COPY grid copies included.
constexpr int32_t SCENE_MAX_DRAWS = 4096;
// Silhouette strips of one object and one call (all selected lights). A 5,000-face caster has a
// few hundred silhouette edges per light.
constexpr int32_t SHADOW_MAX_STRIPS = 65536;
// Camera-facing quads of one frame's particle systems, all systems together.
constexpr int32_t PARTICLE_MAX_QUADS = 65536;
// Update steps of one frame (ticks); a longer step (a seek forward) runs this many. After
// lifeBase + lifeRandom steps every particle has re-spawned anyway.
constexpr int32_t PARTICLE_MAX_STEPS = 1200;
// Vertices one frame's terrain mesh may hold (nine per leaf).
constexpr int32_t TERRAIN_MAX_VERTICES = 9 * 500000;
// Ticks the camera is evaluated ahead over a degenerate view before nothing is placed.
constexpr int32_t CAMERA_MAX_RETRIES = 600;

enum class RenderCap : uint8_t { DrawInstances, ShadowStrips, ParticleQuads, ParticleSteps, TerrainLeaves,
                                 TerrainInstances, Count };

// What each cap dropped since the last reset, and which caps were said.
struct RenderCapState {
    int64_t dropped[size_t(RenderCap::Count)] = {};
    uint32_t reported = 0;
};
RenderCapState& renderCapState();
void renderCapsReset();
// count items past cap: counted against it and into frameStats().dropped, said the first time.
void renderCapDropped(RenderCap cap, int64_t count);
