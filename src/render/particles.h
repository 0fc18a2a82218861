#pragma once
// Particle systems: a fixed pool of camera-facing, additively blended quads emitted from a point
// (which may follow a light), moving with constant acceleration, fading with age and re-spawned
// when their age runs out. The update and the quads are built without GL calls (front end);
// drawParticleSystems turns them into GL calls.
#include <cstdint>

#include "geometry/particle_system.h"
#include "geometry/scene3d.h"
#include "render/effects_state.h"

// Moves the emitter (and the bounds) to the light's position; particles already out stay.
void attachToLight(ParticleSystem& system, const SceneLight& light);
// steps update steps (ticks); nothing for steps <= 0, at most PARTICLE_MAX_STEPS (the rest is
// counted into frameStats().dropped).
void updateParticles(ParticleSystem& system, int32_t steps);

// Front end: the age below which a particle fades, lifeBase + lifeRandom - 1, at least 1.
int32_t particleMaxAge(const ParticleSystem& system);
// Front end: whether a bounded system's box can be on screen under the given matrices;
// unbounded systems are.
struct ViewMatrices;
bool particleSystemInView(const ParticleSystem& system, const ViewMatrices& view);
// Front end: appends the camera-facing quads of system to list (up and side from
// sceneViewBasis); quads past PARTICLE_MAX_QUADS in the list are dropped and counted.
void particleBuildQuads(const ParticleSystem& system, const Vector3& up, const Vector3& side, ParticleQuadList& list);

// All systems of the scene, after the blended objects, with the camera's view on the modelview
// matrix: additive, no depth writes, no culling. Counts the systems drawn into frameStats().
struct SceneView;
void drawParticleSystems(Scene3D& scene, const SceneView& view);
