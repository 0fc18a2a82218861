// Particle systems (filled in by the particle renderer).
#include "render/particles.h"

void createParticleSystem(ParticleSystem& system, float r, float g, float b, const Vector3& emitterPos,
                          const Vector3& baseVelocity, const Vector3& acceleration, int32_t particleCount,
                          int32_t lifeBase, int32_t lifeRandom, float size, float spawnSpread, float velocitySpread) {
    system.colour[0] = r;
    system.colour[1] = g;
    system.colour[2] = b;
    system.emitterPos = emitterPos;
    system.baseVelocity = baseVelocity;
    system.acceleration = acceleration;
    system.particleCount = particleCount;
    system.lifeBase = lifeBase;
    system.lifeRandom = lifeRandom;
    system.size = size;
    system.spawnSpread = spawnSpread;
    system.velocitySpread = velocitySpread;
}
void computeParticleBounds(ParticleSystem& system) { system.bounded = 1; }
void attachToLight(ParticleSystem&, const SceneLight&) {}
void updateParticles(ParticleSystem&, int32_t) {}
void drawParticleSystems(Scene3D&) {}
