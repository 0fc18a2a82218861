// PARSYS lines of a "3DS" section: particle systems on the lights whose names contain the first
// value, or one free system where no light matches.
#include <algorithm>

#include "geometry/particle_system.h"
#include "pack/report.h"
#include "script/material.h"
#include "script/scene_sections.h"

namespace {

struct ParsysValues {
    const std::vector<std::string>& v;
    float number(size_t k) const { return scriptFloat(v[k]); }
    Vector3 vector(size_t k) const { return {number(k), number(k + 1), number(k + 2)}; }
    // A colour component: "?" takes the light's; a free system's colours are numbers.
    float colour(size_t k, const SceneLight* light) const {
        if (v[k] == "?" && light) return light->colour[k - 2];
        return number(k);
    }
};

// Every value is read before the system is added, so a line with an invalid number adds none.
void addSystem(Scene3D& scene, const ParsysValues& p, const SceneLight* light, int32_t texture) {
    const float r = p.colour(2, light), g = p.colour(3, light), b = p.colour(4, light);
    const Vector3 emitter = light ? light->position : p.vector(5), velocity = p.vector(8), acceleration = p.vector(11);
    const int32_t count = scriptInt(p.v[14]), lifeBase = scriptInt(p.v[15]), lifeRandom = scriptInt(p.v[16]);
    const float size = std::clamp(p.number(17), -SCENE_MAX_PARTICLE_SIZE, SCENE_MAX_PARTICLE_SIZE);
    const float spawnSpread = p.number(18), velocitySpread = p.number(19);
    const bool bounded = scriptSwitch(p.v[20]), fade = scriptSwitch(p.v[21]);
    scene.particleSystems.emplace_back();
    ParticleSystem& s = scene.particleSystems.back();
    createParticleSystem(s, r, g, b, emitter, velocity, acceleration, count, lifeBase, lifeRandom, size, spawnSpread,
                         velocitySpread);
    s.bounded = bounded;
    if (s.bounded) computeParticleBounds(s);
    s.fadeMode = fade;
    s.texture = texture;
    s.envMode = GL_MODULATE;
    s.name = light ? light->name : p.v[0];
    scene.particleSystemCount = int32_t(scene.particleSystems.size());
}

}  // namespace

void sceneParticleSystems(const ScriptEntry& entry, Scene3D& scene, SceneLoaderState& loader) {
    const std::vector<std::string>& v = entry.statement.values;
    const std::vector<Material>& materials = materialList().items;
    int m = findMaterial(v[1]);
    if (m < 0) {
        m = int(materials.size()) - 1;
        sceneMaterial(v[1], entry, loader,
                      m >= 0 ? "the last material, " + materials[size_t(m)].name + ", is used" : "the particles have no texture");
    }
    const int32_t texture = m >= 0 ? materials[size_t(m)].texture : 0;
    const ParsysValues p{v};
    bool matched = false;
    const size_t lights = std::min(size_t(std::max(scene.lightCount, 0)), scene.lights.size());
    for (size_t i = 0; i < lights; i++) {
        if (!sceneNameMatches(v[0], scene.lights[i].name)) continue;
        addSystem(scene, p, &scene.lights[i], texture);
        matched = true;
    }
    if (matched) return;
    // "?" takes a light's colour: a free system with one was meant for a light the name missed.
    if (v[2] == "?" || v[3] == "?" || v[4] == "?")
        sceneReportError(entry, loader,
                         "PARSYS: no light of scene " + scene.name + " has \"" + v[0] +
                             "\" in its name, so the line makes one free system, whose colours are numbers (\"?\" "
                             "takes the colour of a light)");
    addSystem(scene, p, nullptr, texture);
}
