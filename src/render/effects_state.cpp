// The shadow, particle and flare parts' state, the particles' random numbers and the camera
// basis the camera-facing quads are built on.
#include "render/effects_state.h"

#include <algorithm>

#include "geometry/scene3d.h"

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

bool effectViewBasis(const Scene3D& scene, Vector3& view, Vector3& side, Vector3& up) {
    const int32_t cameras = std::min(scene.cameraCount, int32_t(scene.cameras.size()));
    if (scene.cameraIndex < 0 || scene.cameraIndex >= cameras) return false;
    const SceneCamera& c = scene.cameras[scene.cameraIndex];
    view = vec3Sub(c.target, c.eye);
    vec3Normalize(view);
    side = vec3Cross(view, Vector3{0, 0, -1});
    vec3Normalize(side);
    up = vec3Cross(view, side);
    vec3Normalize(up);
    return true;
}
