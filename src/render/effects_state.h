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

// Window pixels [x0, x1) x [y0, y1); empty when either side has no width.
struct ShadowRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Squares of SHADOW_TILE pixels over a viewport, from its bottom-left corner, that a light's
// volumes may touch.
constexpr int32_t SHADOW_TILE = 32;
struct ShadowCoverage {
    int32_t viewport[4] = {0, 0, 0, 0};
    int32_t columns = 0, rows = 0;
    std::vector<uint8_t> tiles;  // row by row from the bottom; 1 = may be touched
    bool any = false;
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
    ShadowCoverage coverage;              // the shadow pass's, reused every light
    std::vector<ShadowRect> coverageRects;
};

EffectsState& effectsState();
void effectsReset();  // tests: random state back to its start, no caster reported yet


