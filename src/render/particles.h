#pragma once
// Particle systems: creation from the scene script, one update step per tick, drawing.
#include <cstdint>

#include "geometry/particle_system.h"
#include "geometry/scene3d.h"

// Fills the fields and the pool; the caller then sets bounded (and calls computeParticleBounds),
// fadeMode, texture, envMode and name.
void createParticleSystem(ParticleSystem& system, float r, float g, float b, const Vector3& emitterPos,
                          const Vector3& baseVelocity, const Vector3& acceleration, int32_t particleCount,
                          int32_t lifeBase, int32_t lifeRandom, float size, float spawnSpread, float velocitySpread);
void computeParticleBounds(ParticleSystem& system);
// Moves the emitter (and the bounds) to the light's position.
void attachToLight(ParticleSystem& system, const SceneLight& light);
void updateParticles(ParticleSystem& system, int32_t steps);
void drawParticleSystems(Scene3D& scene);
