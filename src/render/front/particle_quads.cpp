// Particle quads on the CPU: the culling box test and the camera-facing quads of one system.
#include <algorithm>

#include "render/frame_stats.h"
#include "render/particles.h"
#include "render/front/scene_list.h"  // projectPoint

int32_t particleMaxAge(const ParticleSystem& system) {
    // A life of one step or none would divide by zero below; it is drawn as a life of one.
    return int32_t(std::clamp(int64_t(system.lifeBase) + int64_t(system.lifeRandom) - 1, int64_t(1),
                              int64_t(INT32_MAX)));
}

// As the objects' visibility test: the box is out when all eight corners lie beyond one of the
// six limits; a corner that does not project counts beyond all of them.
bool particleSystemInView(const ParticleSystem& system, const ViewMatrices& view) {
    if (!system.bounded) return true;
    ViewLimitCount limits;
    for (const Vector3& c : system.bounds.corner) {
        double x, y, z;
        if (projectPoint(view, c, x, y, z))
            limits.add(x, y, z, view.viewport[2], view.viewport[3]);
        else
            limits.addUnprojected();
    }
    return !limits.outOfView();
}

// Each quad has edge size x scale: with fadeMode it shrinks as it fades, else it grows while
// fading. Corners C, C + U, C + U + V, C + V with texture (1, 1), (1, 0), (0, 0), (0, 1).
void particleBuildQuads(const ParticleSystem& system, const Vector3& up, const Vector3& side, ParticleQuadList& list) {
    const float maxAge = float(particleMaxAge(system));
    const int32_t count = std::min(system.particleCount, int32_t(system.particles.size()));
    const int32_t room = std::max(PARTICLE_MAX_QUADS - list.quads, 0);
    const int32_t drawn = std::min(count, room);
    renderCapDropped(RenderCap::ParticleQuads, count - drawn);
    const size_t first = list.vertices.size();
    list.vertices.resize(first + size_t(drawn) * 4);
    ParticleVertex* out = list.vertices.data() + first;
    for (int32_t i = 0; i < drawn; i++, out += 4) {
        const Particle& p = system.particles[i];
        const float age = float(p.age);
        const float alpha = std::min(1.0f, age / maxAge);
        const float scale = system.fadeMode ? alpha : std::min(1.0f, (maxAge - age) / maxAge);
        const float s = system.size * scale;
        const Vector3 u{up.x * s, up.y * s, up.z * s}, v{side.x * s, side.y * s, side.z * s};
        const Vector3 c{p.position.x - (u.x + v.x) * 0.5f, p.position.y - (u.y + v.y) * 0.5f,
                        p.position.z - (u.z + v.z) * 0.5f};
        const float r = p.colour[0] + 0.2f, g = p.colour[1] + 0.2f, b = p.colour[2] + 0.2f;
        out[0] = {c.x, c.y, c.z, 1, 1, r, g, b, alpha};
        out[1] = {c.x + u.x, c.y + u.y, c.z + u.z, 1, 0, r, g, b, alpha};
        out[2] = {c.x + u.x + v.x, c.y + u.y + v.y, c.z + u.z + v.z, 0, 0, r, g, b, alpha};
        out[3] = {c.x + v.x, c.y + v.y, c.z + v.z, 0, 1, r, g, b, alpha};
    }
    list.quads += drawn;
}
