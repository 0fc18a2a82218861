// FLEX forces and the four-stage integration of one attempt.
#include <cmath>  // sqrt

#include "geometry/flex.h"
#include "geometry/flex_internal.h"

// Parameters, control edges and rest lengths are read from record 0, while positions, velocities
// and forces belong to the stage record; for stage 0 both are the same record. The first loop
// overwrites each force and the spring loop then adds to it, so nothing carries over from an
// earlier evaluation.
void evaluateFlexForces(SceneObject& object, int32_t stage) {
    const FlexState& f = object.flex[0];
    FlexState& s = object.flex[size_t(stage)];
    const Vector3* p = s.positions.data();
    FlexMotion* m = s.motion.data();
    const int32_t n = f.controlVertexCount;
    // Gravity is multiplied by the mass because stageIncrement multiplies every force by the
    // inverse mass, which leaves free fall independent of mass.
    const Vector3 g{f.gravity.x * f.mass, f.gravity.y * f.mass, f.gravity.z * f.mass};
    for (int32_t i = 0; i < n; i++) {
        const Vector3& v = m[i].velocity;
        m[i].force = Vector3{g.x - f.drag * v.x, g.y - f.drag * v.y, g.z - f.drag * v.z};
    }
    for (int32_t e = 0; e < f.controlEdgeCount; e++) {
        auto [i, j] = flexEdgeEndsOf(f.controlFaces.data(), f.controlEdges[size_t(e)], p);
        const Vector3 d = flexSub(p[i], p[j]);
        const float length = flexLength(d);
        // Ends that coincide give the spring no direction and would divide by zero; written this
        // way, the test also skips a NaN length.
        if (!(length > 0)) continue;
        // The damping term uses d · Δv without dividing by the length, so longer springs damp more.
        const Vector3 dv = flexSub(m[i].velocity, m[j].velocity);
        // With stiffness 10, no damping, rest length 1 and d = (2, 0, 0), k is -(10 × 1) / 2 = -5
        // and the push on i is (-10, 0, 0), towards j. A compressed spring gives a positive k and
        // drives the ends apart.
        const float k = -(f.springDamping * flexDot(d, dv) + f.springStiffness * (length - f.restLengths[size_t(e)])) / length;
        const Vector3 push{d.x * k, d.y * k, d.z * k};
        m[i].force = flexAdd(m[i].force, push);
        m[j].force = flexSub(m[j].force, push);
    }
}

namespace {

// to := from + (position step × h, force × inverse mass × h), for stage records.
void stageIncrement(FlexState& increment, const FlexState& from, float h, float inverseMass, int32_t n) {
    // An increment record holds changes, not a state: its velocity field is a change of velocity.
    for (int32_t i = 0; i < n; i++) {
        const FlexMotion& m = from.motion[size_t(i)];
        increment.positions[size_t(i)] = Vector3{m.velocity.x * h, m.velocity.y * h, m.velocity.z * h};
        const float a = inverseMass * h;
        increment.motion[size_t(i)].velocity = Vector3{m.force.x * a, m.force.y * a, m.force.z * a};
    }
}

void stageTrial(FlexState& trial, const FlexState& base, const FlexState& increment, int32_t n) {
    // The trial's forces are still those of the previous stage until evaluateFlexForces runs on
    // it.
    for (int32_t i = 0; i < n; i++) {
        trial.positions[size_t(i)] = flexAdd(base.positions[size_t(i)], increment.positions[size_t(i)]);
        trial.motion[size_t(i)].velocity =
            flexAdd(base.motion[size_t(i)].velocity, increment.motion[size_t(i)].velocity);
    }
}

}  // namespace

// The first two increments are taken over half a step and enter the sum at that size, so under a
// constant acceleration a one attempt advances the velocity by 0.75 × a × dt.
void integrateFlex(SceneObject& object, float dt) {
    // Record 1 is the trial state, reused by each stage, and records 2 to 4 keep the increments.
    // Positions and velocities of record 0 stay untouched until the last loop, since every trial
    // starts from them.
    FlexState* r = object.flex.data();
    const int32_t n = r[0].controlVertexCount;
    const float h = dt * 0.5f, m = r[0].inverseMass;
    evaluateFlexForces(object, 0);
    stageIncrement(r[2], r[0], h, m, n);
    stageTrial(r[1], r[0], r[2], n);
    evaluateFlexForces(object, 1);
    stageIncrement(r[3], r[1], h, m, n);
    stageTrial(r[1], r[0], r[3], n);
    evaluateFlexForces(object, 1);
    stageIncrement(r[4], r[1], dt, m, n);
    stageTrial(r[1], r[0], r[4], n);
    evaluateFlexForces(object, 1);
    const float a = m * dt;
    constexpr float SIXTH = 0.16666667f;
    for (int32_t i = 0; i < n; i++) {
        // The fourth increment comes straight from the last trial and needs no record.
        const FlexMotion& last = r[1].motion[size_t(i)];
        const Vector3 dx4{last.velocity.x * dt, last.velocity.y * dt, last.velocity.z * dt};
        const Vector3 dv4{last.force.x * a, last.force.y * a, last.force.z * a};
        const Vector3 &x2 = r[2].positions[size_t(i)], &x3 = r[3].positions[size_t(i)], &x4 = r[4].positions[size_t(i)];
        const Vector3 &v2 = r[2].motion[size_t(i)].velocity, &v3 = r[3].motion[size_t(i)].velocity,
                      &v4 = r[4].motion[size_t(i)].velocity;
        Vector3& x = r[0].positions[size_t(i)];
        Vector3& v = r[0].motion[size_t(i)].velocity;
        x.x += (x2.x + 2 * (x3.x + x4.x) + dx4.x) * SIXTH;
        x.y += (x2.y + 2 * (x3.y + x4.y) + dx4.y) * SIXTH;
        x.z += (x2.z + 2 * (x3.z + x4.z) + dx4.z) * SIXTH;
        // For an acceleration of 1 and dt = 0.02 the increments are 0.01, 0.01, 0.02 and 0.02, so
        // v grows by (0.01 + 2 × 0.03 + 0.02) / 6 = 0.015.
        v.x += (v2.x + 2 * (v3.x + v4.x) + dv4.x) * SIXTH;
        v.y += (v2.y + 2 * (v3.y + v4.y) + dv4.y) * SIXTH;
        v.z += (v2.z + 2 * (v3.z + v4.z) + dv4.z) * SIXTH;
    }
}
