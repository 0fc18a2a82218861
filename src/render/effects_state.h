#pragma once
// What the shadow, particle and flare parts of the scene renderer keep between calls: the
// particles' random numbers, the casters already reported as unable to cast a closed volume, and
// the fixed lists the front ends fill for the GL back ends.
#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "geometry/vecmath.h"

// Silhouette strips of one object and one call (all selected lights): past this many the rest is
// dropped and counted. A 5,000-face caster has a few hundred silhouette edges per light.
constexpr int32_t SHADOW_MAX_STRIPS = 65536;
// Camera-facing quads of one frame's particle systems, all systems together.
constexpr int32_t PARTICLE_MAX_QUADS = 65536;
// Pool size of one system; a larger count in the script is cut to this.
constexpr int32_t PARTICLE_MAX_POOL = 65536;
// Update steps of one frame (ticks); a longer step (a seek forward) runs this many and counts
// the rest as dropped. After lifeBase + lifeRandom steps every particle has re-spawned anyway.
constexpr int32_t PARTICLE_MAX_STEPS = 1200;

// One vertex of a particle quad as the back end hands it to the GL: position, texture
// coordinate, colour with alpha.
struct ParticleVertex {
    float x, y, z;
    float u, v;
    float r, g, b, a;
};

struct ShadowVolumeList {
    std::vector<Vector3> vertices;  // four per strip: a, a extruded, b, b extruded
    int32_t strips = 0;
};

struct ParticleQuadList {
    std::vector<ParticleVertex> vertices;  // four per quad
    int32_t quads = 0;
};

struct EffectsState {
    uint32_t randomState = 1;             // the particles' random numbers
    std::set<const void*> shadowChecked;  // casters whose edge list was looked at (and reported)
    ShadowVolumeList volumes;             // reused every call
    std::vector<int32_t> casters;         // the shadow pass's casters this frame
    std::vector<std::array<Vector3, 8>> casterLights;  // their lights in their own space
    ParticleQuadList quads;               // reused every frame
};

EffectsState& effectsState();
void effectsReset();  // tests: random state back to its start, no caster reported yet

// The particles' uniform random numbers from the state above: an integer 0 .. n - 1 (0 when n
// is not positive) and a float in [0, 1).
int32_t particleRandomInt(int32_t n);
float particleRandomFloat();

