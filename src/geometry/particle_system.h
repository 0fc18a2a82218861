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
