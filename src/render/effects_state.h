#pragma once
// What the shadow, particle and flare parts of the scene renderer keep between calls: the
// particles' random numbers, the casters already reported as unable to cast a closed volume, and
// the fixed lists the front ends fill for the GL back ends.
#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "geometry/vecmath.h"
#include "render/caps.h"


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
    std::set<const void*> shadowChecked;  // casters whose edge list was looked at (and reported)
    ShadowVolumeList volumes;             // reused every call
    std::vector<int32_t> casters;         // the shadow pass's casters this frame
    std::vector<std::array<Vector3, 8>> casterLights;  // their lights in their own space
    ParticleQuadList quads;               // reused every frame
};

EffectsState& effectsState();
void effectsReset();  // tests: random state back to its start, no caster reported yet


