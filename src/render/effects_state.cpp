// The shadow, particle and flare parts' state and the particles' random numbers.
#include "render/effects_state.h"

#include <algorithm>


EffectsState& effectsState() {
    static EffectsState state;
    return state;
}

void effectsReset() {
    EffectsState& s = effectsState();
    s.randomState = 1;
    s.shadowChecked.clear();
    s.volumes = ShadowVolumeList{};
    s.casters.clear();
    s.casterLights.clear();
    s.quads = ParticleQuadList{};
}

namespace {

// A 32-bit linear congruential step (Numerical Recipes constants); the high bits are the good ones.
uint32_t nextRandom() {
    uint32_t& s = effectsState().randomState;
    s = s * 1664525u + 1013904223u;
    return s;
}

}  // namespace

int32_t particleRandomInt(int32_t n) {
    if (n <= 0) return 0;
    return int32_t((uint64_t(nextRandom()) * uint64_t(n)) >> 32);
}

float particleRandomFloat() { return float(nextRandom() >> 8) * (1.0f / 16777216.0f); }
