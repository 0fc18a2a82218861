// Particle systems on the CPU: creation, the culling box, following a light, one step per tick.
#include <GL/gl.h>  // GL_MODULATE, the default texture mode

#include <algorithm>

#include "geometry/geometry.h"  // BOUNDS_START
#include "geometry/nearest.h"
#include "render/frame_stats.h"
#include "render/particles.h"

namespace {

constexpr int64_t MAX_LIFE = PARTICLE_MAX_LIFE;

// Adds in 64 bits so that two large int32 values cannot wrap, then clamps. A negative sum gives 0,
// so callers must cope with a life of zero.
int32_t lifeSpan(const ParticleSystem& s) {
    return int32_t(std::clamp(int64_t(s.lifeBase) + int64_t(s.lifeRandom), int64_t(0), MAX_LIFE));
}

// The age of a re-spawned particle, in 0 .. MAX_LIFE: an age of 0 or less re-spawns at the next
// step either way, and the ends of int32_t would overflow the sum or the count down.
int32_t respawnAge(const ParticleSystem& s) {
    return int32_t(std::clamp(int64_t(particleRandomInt(s.lifeRandom)) + int64_t(s.lifeBase), int64_t(0), MAX_LIFE));
}

// centre + spread/2 minus a random multiple of 0.001 below spread: (centre - spread/2,
// centre + spread/2] on a 0.001 grid.
float spreadValue(float centre, float spread) {
    // With centre 10 and spread 2 the integer is drawn for 2000; a draw of 500 gives 10 + 1 - 0.5
    // = 10.5.
    return centre + spread * 0.5f - float(particleRandomInt(nearest(double(spread) * 1000.0))) * 0.001f;
}

// Writes only position and velocity; age and colour are left to the caller, because creation and
// re-spawning choose them differently. Each axis gets its own draw, so particles start inside a
// cube around emitterPos, not a sphere.
void spawn(const ParticleSystem& s, Particle& p) {
    p.position = Vector3{spreadValue(s.emitterPos.x, s.spawnSpread), spreadValue(s.emitterPos.y, s.spawnSpread),
                         spreadValue(s.emitterPos.z, s.spawnSpread)};
    p.velocity = Vector3{spreadValue(s.baseVelocity.x, s.velocitySpread),
                         spreadValue(s.baseVelocity.y, s.velocitySpread),
                         spreadValue(s.baseVelocity.z, s.velocitySpread)};
}

float axis(const Vector3& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

}  // namespace

void createParticleSystem(ParticleSystem& system, float r, float g, float b, const Vector3& emitterPos,
                          const Vector3& baseVelocity, const Vector3& acceleration, int32_t particleCount,
                          int32_t lifeBase, int32_t lifeRandom, float size, float spawnSpread, float velocitySpread) {
    system.colour[0] = r;
    system.colour[1] = g;
    system.colour[2] = b;
    system.emitterPos = emitterPos;
    system.baseVelocity = baseVelocity;
    system.acceleration = acceleration;
    // Clamped before the pool is sized: a negative count cast to size_t would ask for an enormous
    // vector.
    system.particleCount = std::clamp(particleCount, 0, PARTICLE_MAX_POOL);
    system.lifeBase = lifeBase;
    system.lifeRandom = lifeRandom;
    system.size = size;
    system.spawnSpread = spawnSpread;
    system.velocitySpread = velocitySpread;
    // An unbounded system skips the culling test and attachToLight leaves its corners alone, so
    // this stays 0 until computeParticleBounds has filled them.
    system.bounded = 0;
    system.enabled = 1;
    system.fadeMode = 1;
    system.envMode = GL_MODULATE;
    system.particles.assign(size_t(system.particleCount), Particle{});
    // Reads lifeBase and lifeRandom from the system, so it has to come after they are stored.
    const int32_t life = lifeSpan(system);
    for (Particle& p : system.particles) {
        spawn(system, p);
        p.age = particleRandomInt(life);
        // A negative component means "random for each particle". Others are stored 0.2 brighter in
        // the particle only; system.colour keeps the value passed in, since updateParticles tests
        // its sign again at every re-spawn.
        for (int k = 0; k < 3; k++)
            p.colour[k] = system.colour[k] < 0 ? particleRandomFloat() : system.colour[k] + 0.2f;
    }
}

// Per axis, the extreme start positions with the extreme and middle start velocities, followed
// for one whole life (at least one step, so the box is never left inverted).
void computeParticleBounds(ParticleSystem& system) {
    system.bounded = 1;
    const int32_t steps = std::max(lifeSpan(system), 1);
    float lo[3], hi[3];
    for (int k = 0; k < 3; k++) {
        const float e = axis(system.emitterPos, k), v = axis(system.baseVelocity, k);
        const float a = axis(system.acceleration, k);
        const float hs = system.spawnSpread * 0.5f, hv = system.velocitySpread * 0.5f;
        // Entry j of pos and vel together form one path: two start edges times three start
        // velocities.
        float pos[6] = {e - hs, e - hs, e - hs, e + hs, e + hs, e + hs};
        float vel[6] = {v - hv, v, v + hv, v - hv, v, v + hv};
        lo[k] = BOUNDS_START;
        hi[k] = -BOUNDS_START;
        for (int32_t step = 0; step < steps; step++) {
            for (int j = 0; j < 6; j++) {
                // The position is recorded before it moves, so the start itself counts. With e =
                // 0, spawnSpread 2, v = 1, no velocity spread or acceleration and 3 steps, the
                // paths visit -1, 0, 1 and 1, 2, 3, which gives lo = -1 and hi = 3.
                lo[k] = std::min(lo[k], pos[j]);
                hi[k] = std::max(hi[k], pos[j]);
                pos[j] += vel[j];
                vel[j] += a;
            }
        }
    }
    // The bits of c choose the side per axis: 2 for x, 4 for y, 1 for z. Corner 3 is therefore
    // high x, low y, high z.
    for (int c = 0; c < 8; c++)
        system.bounds.corner[c] = Vector3{(c & 2) ? hi[0] : lo[0], (c & 4) ? hi[1] : lo[1], (c & 1) ? hi[2] : lo[2]};
}

void attachToLight(ParticleSystem& system, const SceneLight& light) {
    // The offset must be taken before emitterPos is overwritten, or it would be zero and the box
    // would stay behind.
    const Vector3 d = vec3Sub(light.position, system.emitterPos);
    system.emitterPos = light.position;
    if (!system.bounded) return;
    // The box depends on the emitter only by translation, so shifting the corners replaces another
    // walk over the whole life.
    for (Vector3& c : system.bounds.corner) c = vec3Add(c, d);
}

void updateParticles(ParticleSystem& system, int32_t steps) {
    if (steps <= 0) return;
    if (steps > PARTICLE_MAX_STEPS) {
        frameStatsAddDropped(int64_t(steps) - PARTICLE_MAX_STEPS);
        steps = PARTICLE_MAX_STEPS;
    }
    const int32_t count = std::min(system.particleCount, int32_t(system.particles.size()));
    const Vector3 a = system.acceleration;
    for (int32_t step = 0; step < steps; step++) {
        for (int32_t i = 0; i < count; i++) {
            Particle& p = system.particles[i];
            p.velocity = vec3Add(p.velocity, a);
            p.position = vec3Add(p.position, p.velocity);
            if (--p.age >= 1) continue;
            spawn(system, p);
            p.age = respawnAge(system);
            for (int k = 0; k < 3; k++)
                if (system.colour[k] < 0) p.colour[k] = particleRandomFloat();
        }
    }
}
