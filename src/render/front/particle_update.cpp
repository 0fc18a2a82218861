// Particle systems on the CPU, every frame: following a light, one step per tick.
#include <algorithm>

#include "render/frame_stats.h"
#include "render/particles.h"



// The offset has to be taken before emitterPos is overwritten. The bounds move by it too, while
// particles already in flight keep their positions.
void attachToLight(ParticleSystem& system, const SceneLight& light) {
    const Vector3 d = vec3Sub(light.position, system.emitterPos);
    system.emitterPos = light.position;
    if (!system.bounded) return;
    for (Vector3& c : system.bounds.corner) c = vec3Add(c, d);
}

void updateParticles(ParticleSystem& system, int32_t steps) {
    if (steps <= 0) return;
    if (steps > PARTICLE_MAX_STEPS) {
        renderCapDropped(RenderCap::ParticleSteps, int64_t(steps) - PARTICLE_MAX_STEPS);
        steps = PARTICLE_MAX_STEPS;
    }
    const int32_t count = std::min(system.particleCount, int32_t(system.particles.size()));
    const Vector3 a = system.acceleration;
    for (int32_t step = 0; step < steps; step++) {
        for (int32_t i = 0; i < count; i++) {
            Particle& p = system.particles[i];
            // Velocity changes first, so the position already moves by this step's new velocity.
            p.velocity = vec3Add(p.velocity, a);
            p.position = vec3Add(p.position, p.velocity);
            // An age of 1 drops to 0 here and respawns in the same step; the new particle first
            // moves on the next one.
            if (--p.age >= 1) continue;
            particleSpawn(system, p);
            p.age = particleRespawnAge(system);
            // A negative system colour component means a random one for each respawned particle.
            for (int k = 0; k < 3; k++)
                if (system.colour[k] < 0) p.colour[k] = particleRandomFloat();
        }
    }
}
