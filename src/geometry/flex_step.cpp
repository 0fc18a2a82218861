// One FLEX step: integrate, look for contacts, throw the attempt away and bend the velocities
// while there are any (five attempts), then jitter; and the scene frame's iterations.
#include <algorithm>  // min
#include <cmath>      // isfinite

#include "geometry/flex.h"
#include "pack/report.h"

FlexSimState& flexSim() {
    static FlexSimState state;
    return state;
}

void flexReset() {
    FlexSimState& s = flexSim();
    s = FlexSimState{};
}

void flexSeed(uint32_t seed) { flexSim().random = seed ? seed : 1; }

// xorshift32: small, fast and the same on every machine, so stored runs replay exactly.
float flexRandom() {
    uint32_t& x = flexSim().random;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return float(x >> 8) * (1.0f / 16777216.0f);
}

namespace {

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool flexStateFinite(const FlexState& f) {
    for (int32_t i = 0; i < f.controlVertexCount; i++)
        if (!finite(f.positions[size_t(i)]) || !finite(f.motion[size_t(i)].velocity)) return false;
    return true;
}

void flexSave(const FlexState& f) {
    FlexSimState& s = flexSim();
    s.savedMotion.assign(f.motion.begin(), f.motion.end());
    s.savedPositions.assign(f.positions.begin(), f.positions.end());
}

void flexRestore(FlexState& f) {
    const FlexSimState& s = flexSim();
    std::copy(s.savedMotion.begin(), s.savedMotion.end(), f.motion.begin());
    std::copy(s.savedPositions.begin(), s.savedPositions.end(), f.positions.begin());
}

// Each line uses the components already changed, as the jitter is defined.
void flexJitter(FlexState& f) {
    for (int32_t i = 0; i < f.controlVertexCount; i++) {
        Vector3& v = f.motion[size_t(i)].velocity;
        v.x += v.y * (flexRandom() - 0.5f);
        v.y += v.z * (flexRandom() - 0.5f);
        v.z += v.x * (flexRandom() - 0.5f);
    }
}

// A blown-up step must not reach the surface: go back to the state before the step, at rest,
// so the body can settle from there instead of repeating the same blow-up.
void flexRecoverNonFinite(SceneObject& object) {
    FlexState& f = object.flex[0];
    flexRestore(f);
    for (FlexMotion& m : f.motion) m = FlexMotion{};
    computeFlexBounds(object);
    if (!f.nonFiniteReported) {
        f.nonFiniteReported = 1;
        reportWarning("", 0, 0, "FLEX object " + object.name +
                                    ": the simulation produced a non-finite position; it keeps its last finite state");
    }
}

bool flexSteppable(const SceneObject& o) {
    const FlexState& f = o.flex[0];
    return !o.dummy && f.controlVertexCount > 0 && int32_t(f.positions.size()) == f.controlVertexCount &&
           int32_t(o.flex[4].positions.size()) == f.controlVertexCount;
}

}  // namespace

void flexStep(Scene3D& scene, int32_t objectIndex, float dt) {
    if (objectIndex < 0 || objectIndex >= int32_t(scene.objects.size())) return;
    SceneObject& object = scene.objects[size_t(objectIndex)];
    if (!flexSteppable(object)) return;
    FlexState& f = object.flex[0];
    FlexSimState& s = flexSim();
    flexSave(f);
    bool settled = false;
    for (int32_t attempt = 0; attempt < FLEX_ATTEMPTS; attempt++) {
        if (attempt > 0) flexSave(f);
        integrateFlex(object, dt);
        computeFlexBounds(object);
        collectFlexContacts(scene, objectIndex);
        if (s.contactCount == 0) {
            settled = true;
            break;
        }
        flexRestore(f);
        applyFlexContacts(scene, objectIndex);
    }
    if (!settled) flexJitter(f);
    if (!flexStateFinite(f)) flexRecoverNonFinite(object);
}

void flexStepScene(Scene3D& scene, int32_t frameStep) {
    const int32_t step = std::min(frameStep, FLEX_MAX_FRAME_STEP);
    if (step <= 0) return;
    const float dt = float(step) * FLEX_TICK_DT;
    const int32_t objects = std::min(scene.objectCount, int32_t(scene.objects.size()));
    for (int32_t k = 1; k <= FLEX_STEPS_IN_VIEW; k++) {
        for (int32_t i = 0; i < objects; i++) {
            const SceneObject& o = scene.objects[size_t(i)];
            if (o.dummy || !o.flexible) continue;
            if (o.visible || k <= FLEX_STEPS_OUT_OF_VIEW) flexStep(scene, i, dt);
        }
    }
}
