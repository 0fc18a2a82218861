// Particle systems as records: creation with the pool at mixed ages, the culling box, spawning
// and the particles' own random numbers. The scene renderer moves and draws them.
#include "geometry/particle_system.h"

#include <GL/gl.h>  // GL_MODULATE, the default texture mode

#include <algorithm>

#include "geometry/geometry.h"  // BOUNDS_START
#include "geometry/nearest.h"

namespace {

constexpr int64_t MAX_LIFE = PARTICLE_MAX_LIFE;

// centre + spread/2 minus a random multiple of 0.001 below spread: (centre - spread/2,
// centre + spread/2] on a 0.001 grid.
float spreadValue(float centre, float spread) {
    return centre + spread * 0.5f - float(particleRandomInt(nearest(double(spread) * 1000.0))) * 0.001f;
}

float axis(const Vector3& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

// A 32-bit linear congruential step (Numerical Recipes constants); the high bits are the good ones.
uint32_t nextRandom() {
    uint32_t& s = particleRandomState();
    s = s * 1664525u + 1013904223u;
    return s;
}

}  // namespace

uint32_t& particleRandomState() {
    static uint32_t state = 1;
    return state;
}

void particleRandomReset() { particleRandomState() = 1; }

int32_t particleRandomInt(int32_t n) {
    if (n <= 0) return 0;
    return int32_t((uint64_t(nextRandom()) * uint64_t(n)) >> 32);
}

float particleRandomFloat() { return float(nextRandom() >> 8) * (1.0f / 16777216.0f); }

int32_t particleLifeSpan(const ParticleSystem& s) {
    return int32_t(std::clamp(int64_t(s.lifeBase) + int64_t(s.lifeRandom), int64_t(0), MAX_LIFE));
}

// An age of 0 or less re-spawns at the next step either way, and the ends of int32_t would
// overflow the sum or the count down.
int32_t particleRespawnAge(const ParticleSystem& s) {
    return int32_t(std::clamp(int64_t(particleRandomInt(s.lifeRandom)) + int64_t(s.lifeBase), int64_t(0), MAX_LIFE));
}

void particleSpawn(const ParticleSystem& s, Particle& p) {
    p.position = Vector3{spreadValue(s.emitterPos.x, s.spawnSpread), spreadValue(s.emitterPos.y, s.spawnSpread),
                         spreadValue(s.emitterPos.z, s.spawnSpread)};
    p.velocity = Vector3{spreadValue(s.baseVelocity.x, s.velocitySpread),
                         spreadValue(s.baseVelocity.y, s.velocitySpread),
                         spreadValue(s.baseVelocity.z, s.velocitySpread)};
}

void createParticleSystem(ParticleSystem& system, float r, float g, float b, const Vector3& emitterPos,
                          const Vector3& baseVelocity, const Vector3& acceleration, int32_t particleCount,
                          int32_t lifeBase, int32_t lifeRandom, float size, float spawnSpread, float velocitySpread) {
    system.colour[0] = r;
    system.colour[1] = g;
    system.colour[2] = b;
    system.emitterPos = emitterPos;
    system.baseVelocity = baseVelocity;
    system.acceleration = acceleration;
    system.particleCount = std::clamp(particleCount, 0, PARTICLE_MAX_POOL);
    system.lifeBase = lifeBase;
    system.lifeRandom = lifeRandom;
    system.size = size;
    system.spawnSpread = spawnSpread;
    system.velocitySpread = velocitySpread;
    system.bounded = 0;
    system.enabled = 1;
    system.fadeMode = 1;
    system.envMode = GL_MODULATE;
    system.particles.assign(size_t(system.particleCount), Particle{});
    const int32_t life = particleLifeSpan(system);
    for (Particle& p : system.particles) {
        particleSpawn(system, p);
        p.age = particleRandomInt(life);
        for (int k = 0; k < 3; k++)
            p.colour[k] = system.colour[k] < 0 ? particleRandomFloat() : system.colour[k] + 0.2f;
    }
}

// Per axis, the extreme start positions with the extreme and middle start velocities, followed
// for one whole life (at least one step, so the box is never left inverted).
void computeParticleBounds(ParticleSystem& system) {
    system.bounded = 1;
    const int32_t steps = std::max(particleLifeSpan(system), 1);
    float lo[3], hi[3];
    for (int k = 0; k < 3; k++) {
        const float e = axis(system.emitterPos, k), v = axis(system.baseVelocity, k);
        const float a = axis(system.acceleration, k);
        const float hs = system.spawnSpread * 0.5f, hv = system.velocitySpread * 0.5f;
        float pos[6] = {e - hs, e - hs, e - hs, e + hs, e + hs, e + hs};
        float vel[6] = {v - hv, v, v + hv, v - hv, v, v + hv};
        lo[k] = BOUNDS_START;
        hi[k] = -BOUNDS_START;
        for (int32_t step = 0; step < steps; step++) {
            for (int j = 0; j < 6; j++) {
                lo[k] = std::min(lo[k], pos[j]);
                hi[k] = std::max(hi[k], pos[j]);
                pos[j] += vel[j];
                vel[j] += a;
            }
        }
    }
    for (int c = 0; c < 8; c++)
        system.bounds.corner[c] = Vector3{(c & 2) ? hi[0] : lo[0], (c & 4) ? hi[1] : lo[1], (c & 1) ? hi[2] : lo[2]};
}

