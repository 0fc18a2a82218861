// The "LIGHTS" section: flare textures, flare size and pulsing for the lights of the current
// scene whose names contain the CURRENTLIGHT filter.
#include <algorithm>

#include "geometry/lod_terrain.h"
#include "pack/report.h"
#include "script/material.h"
#include "script/scene_sections.h"
#include "script/script_sections.h"

namespace {

// The texture of the last material called name (the flare keys take the last one), or -1.
int32_t lastMaterialTexture(const std::string& name, const ScriptEntry& entry, const SceneLoaderState& loader) {
    // Walking backwards makes the later of two materials with the same name win, whereas
    // findMaterial returns the earlier one. The test in i-- > 0 runs before the decrement, so the
    // unsigned index stops at 0 and an empty list goes straight to the report.
    const std::vector<Material>& items = materialList().items;
    for (size_t i = items.size(); i-- > 0;)
        if (items[i].name == name) return items[i].texture;
    sceneMaterial(name, entry, loader);  // reports the missing name
    return -1;
}

// The lights of the current scene the filter selects.
template <typename Apply>
void eachLight(const SceneKeyLine& line, Apply apply) {
    const size_t lights = std::min(size_t(std::max(line.scene.lightCount, 0)), line.scene.lights.size());
    for (size_t i = 0; i < lights; i++)
        if (sceneNameMatches(line.loader.filter, line.scene.lights[i].name)) apply(line.scene.lights[i], i);
}

void applyFlareTextures(const SceneKeyLine& line) {
    const std::vector<std::string>& v = line.entry.statement.values;
    const int32_t streaks = lastMaterialTexture(v[0], line.entry, line.loader);
    const int32_t glow = lastMaterialTexture(v[1], line.entry, line.loader);
    std::vector<uint8_t>& given = line.loader.flareTextures[sceneList().size() - 1].given;
    given.resize(std::max(given.size(), line.scene.lights.size()));
    eachLight(line, [&](SceneLight& l, size_t i) {
        if (streaks >= 0) l.flareTexture1 = streaks, given[i] |= 1;
        if (glow >= 0) l.flareTexture2 = glow, given[i] |= 2;
        l.flareEnvMode1 = l.flareEnvMode2 = GL_MODULATE;
    });
}

void applyFlareSize(const SceneKeyLine& line) {
    const float size = scriptFloat(line.entry.statement.values[0]);
    eachLight(line, [&](SceneLight& l, size_t) { l.flareSize = size; });
}

// The phase steps with every light the line reaches, across lines, until the next CURRENTLIGHT.
void applyPulse(const SceneKeyLine& line) {
    const std::vector<std::string>& v = line.entry.statement.values;
    const float frequency = scriptFloat(v[0]), phase = scriptFloat(v[1]), amplitude = scriptFloat(v[2]);
    eachLight(line, [&](SceneLight& l, size_t) {
        l.pulseFrequency = frequency;
        l.pulsePhase = phase * float(line.loader.pulseCounter++);
        l.pulseAmplitude = amplitude;
    });
}

// CURRENTLIGHT sets the filter (sceneLightSetting); the other rows act on the matching lights.
const SceneKeyRow kLightKeys[] = {
    {"CURRENTLIGHT", 1, false, nullptr},
    {"TEXTUREMAP", 2, false, applyFlareTextures},
    {"SIZE", 1, false, applyFlareSize},
    {"PULSATE", 3, false, applyPulse},
};

}  // namespace

std::span<const SceneKeyRow> lightKeyRows() { return kLightKeys; }

// A flare is drawn for every light of a scene with a camera; one of size 0 without a pulse shows
// nothing. A terrain's scene is drawn through the terrain, without flares.
void sceneCheckFlareTextures(const SceneLoaderState& loader) {
    const std::deque<Scene3D>& scenes = sceneList();
    for (size_t s = 0; s < scenes.size(); s++) {
        const Scene3D& scene = scenes[s];
        bool terrain = false;
        for (const LodTerrain& t : terrainList()) terrain = terrain || t.sceneIndex == int32_t(s);
        if (terrain || scene.cameraCount <= 0 || scene.cameras.empty()) continue;
        const auto found = loader.flareTextures.find(s);
        const size_t lights = std::min(size_t(std::max(scene.lightCount, 0)), scene.lights.size());
        for (size_t i = 0; i < lights; i++) {
            const SceneLight& l = scene.lights[i];
            const bool known = found != loader.flareTextures.end();
            const uint8_t given = known && i < found->second.given.size() ? found->second.given[i] : 0;
            if (given == 3 || (l.flareSize == 0 && l.pulseAmplitude == 0)) continue;
            const std::string missing = given == 1   ? "glow a texture, so it draws as an untextured square"
                                        : given == 2 ? "streaks a texture, so they draw as untextured squares"
                                                     : "streaks and glow a texture, so they draw as untextured squares";
            reportWarning(loader.fileName, known ? found->second.line : 0, 0,
                          "light " + l.name + " of scene " + scene.name +
                              ": no TEXTUREMAP line of a LIGHTS section gives its flare's " + missing +
                              " (SIZE = 0 hides the flare)");
        }
    }
}

void sceneLightSetting(const ScriptEntry& entry, Scene3D& scene, SceneLoaderState& loader) {
    const std::string& key = entry.statement.key;
    const std::vector<std::string>& v = entry.statement.values;
    const size_t lights = std::min(size_t(std::max(scene.lightCount, 0)), scene.lights.size());
    auto anyMatch = [&] {
        for (size_t i = 0; i < lights; i++)
            if (sceneNameMatches(loader.filter, scene.lights[i].name)) return true;
        return false;
    };
    if (key == "CURRENTLIGHT" && !v.empty()) {
        loader.filter = v[0];
        loader.pulseCounter = 1;
        loader.filterLightsReported = true;
        loader.filterObjectsReported = false;
        if (!anyMatch())
            sceneReportError(entry, loader,
                             "CURRENTLIGHT: no light of scene " + scene.name + " has \"" + v[0] + "\" in its name" +
                                 (lights == 0 ? " (it has no lights)" : ""));
        return;
    }
    const SceneKeyRow* row = sceneFindKeyRow(lightKeyRows(), key, v.size());
    if (!row || !row->apply) return;  // the key check reports it; CURRENTLIGHT came first
    if (!loader.filterLightsReported && !anyMatch()) {
        sceneReportError(entry, loader,
                         loader.filter.empty()
                             ? key + ": no CURRENTLIGHT comes before this line, so it changes no light"
                             : key + ": the filter \"" + loader.filter + "\" of the last CURRENTOBJ matches no light of scene " +
                                   scene.name + "; the LIGHTS lines after it change nothing");
        loader.filterLightsReported = true;
    }
    row->apply(SceneKeyLine{entry, scene, loader});
}
