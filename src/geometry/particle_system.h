#pragma once
// The records of a particle system: a fixed pool of camera-facing quads emitted from a point
// (optionally following a light). Created by the scene script's PARSYS lines; moved and drawn by
// the scene renderer.
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/vecmath.h"

struct Particle {
    Vector3 position;
    Vector3 velocity;
    int32_t age = 0;  // counts down, one per step
    float colour[3] = {0, 0, 0};
};

struct ParticleSystem {
    int32_t lifeBase = 0;
    int32_t particleCount = 0;
    int32_t lifeRandom = 0;
    float size = 0;
    float spawnSpread = 0;
    float velocitySpread = 0;
    std::vector<Particle> particles;  // particleCount records
    Vector3 emitterPos;
    Vector3 baseVelocity;
    Vector3 acceleration;
    float colour[3] = {0, 0, 0};  // a negative component: random per particle
    uint8_t bounded = 0;
    uint8_t enabled = 1;
    uint8_t fadeMode = 1;
    BoxCorners bounds;
    int32_t texture = 0;
    int32_t envMode = 0;
    std::string name;
};

// Pool size of one system; a larger count in the script is cut to this.
constexpr int32_t PARTICLE_MAX_POOL = 65536;

// A life long enough for hours of show: longer lives (lifeBase + lifeRandom) are held at it, so
// the bounds walk and the random ages stay in range.
constexpr int32_t PARTICLE_MAX_LIFE = 1000000;

// Fills the fields and the pool (ages spread over the whole life so the pool starts mixed);
// the caller then sets bounded (and calls computeParticleBounds), fadeMode, texture, envMode and
// name. A negative count makes an empty pool, one above PARTICLE_MAX_POOL is cut to it.
void createParticleSystem(ParticleSystem& system, float r, float g, float b, const Vector3& emitterPos,
                          const Vector3& baseVelocity, const Vector3& acceleration, int32_t particleCount,
                          int32_t lifeBase, int32_t lifeRandom, float size, float spawnSpread, float velocitySpread);
// The culling box: where any particle can go during one life from the emitter.
void computeParticleBounds(ParticleSystem& system);

// The particles' uniform random numbers, from their own state (so a capture run or a test
// repeats exactly): an integer 0 .. n - 1 (0 when n is not positive) and a float in [0, 1).
int32_t particleRandomInt(int32_t n);
float particleRandomFloat();
uint32_t& particleRandomState();
void particleRandomReset();  // back to the sequence at program start
// lifeBase + lifeRandom within 0 .. PARTICLE_MAX_LIFE.
int32_t particleLifeSpan(const ParticleSystem& system);
// A new position and velocity around the emitter, and the age a re-spawned particle gets.
void particleSpawn(const ParticleSystem& system, Particle& particle);
int32_t particleRespawnAge(const ParticleSystem& system);
