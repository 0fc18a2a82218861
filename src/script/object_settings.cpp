// The "OBJS" section: materials and effects for the objects of the current scene whose names
// contain the CURRENTOBJ filter. The keys only store values; the set-up and the renderer use them.
#include <algorithm>

#include "pack/report.h"
#include "script/material.h"
#include "script/scene_sections.h"
#include "script/script_sections.h"
#include "texture/texture.h"
#include "texture/wavelet_image.h"

namespace {

using Values = std::vector<std::string>;

GLenum blendSource(const std::string& word, GLenum current) {
    if (word == "SRCA") return GL_SRC_ALPHA;
    if (word == "DSTC") return GL_DST_COLOR;
    if (word == "ONE") return GL_ONE;
    return current;
}

GLenum blendDestination(const std::string& word, GLenum current, bool withOneMinus) {
    if (word == "ONE") return GL_ONE;
    if (word == "SRCC") return GL_SRC_COLOR;
    if (withOneMinus && word == "ONEM") return GL_ONE_MINUS_SRC_ALPHA;
    return current;
}

int32_t envModeWord(const std::string& word, int32_t current) {
    if (word == "MODULATE") return GL_MODULATE;
    if (word == "REPLACE") return GL_REPLACE;
    return current;
}

// The bump height picture as 32-bit pixels with red and blue in their places; a grey picture
// gives the grey in all three.
void loadBumpImage(SceneObject& o, const std::string& name) {
    std::vector<uint8_t> pixels;
    WaveletHeader header;
    imageLoad(name, pixels, header);
    const size_t count = size_t(header.width) * header.height;
    o.bumpImage.assign(count, 0);
    for (size_t i = 0; i < count; i++) {
        uint8_t r = 0, g = 0, b = 0;
        if (pixels.size() >= count * 4) {
            b = pixels[i * 4], g = pixels[i * 4 + 1], r = pixels[i * 4 + 2];
        } else if (pixels.size() >= count) {
            r = g = b = pixels[i];
        }
        o.bumpImage[i] = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
    }
    o.bumpImageWidth = header.width;
    o.bumpImageHeight = header.height;
}

// The line being applied; material names are looked up once per line, so a missing one is
// reported once however many objects match.
struct KeyContext {
    const ScriptEntry& entry;
    const SceneLoaderState& loader;
    const Values& v;
    mutable int resolved[2] = {-2, -2};
    int material(size_t k) const {
        if (resolved[k] == -2) resolved[k] = sceneMaterial(v[k], entry, loader);
        return resolved[k];
    }
    int32_t texture(size_t k) const {
        const int m = material(k);
        return m < 0 ? -1 : materialList().items[size_t(m)].texture;
    }
};

// One key on one object; returns false for an unknown key or too few values.
bool objectKey(SceneObject& o, const std::string& key, const KeyContext& c) {
    const Values& v = c.v;
    const size_t n = v.size();
    if (key == "SURFACE" && n >= 10) {
        for (size_t k = 0; k < 10; k++) o.surface[k] = scriptFloat(v[k]);
    } else if (key == "SHADOW" && n >= 1) {
        o.castsShadow = scriptSwitch(v[0]);
    } else if (key == "COPY" && n >= 2) {
        o.copyTextureSpread = 0;
        o.copyCount.x = scriptFloat(v[0]);
        o.copySpacing.x = scriptFloat(v[1]);
        if (n >= 4) o.copyCount.y = scriptFloat(v[2]), o.copySpacing.y = scriptFloat(v[3]);
        if (n >= 6) o.copyCount.z = scriptFloat(v[4]), o.copySpacing.z = scriptFloat(v[5]);
        if (n >= 7) o.copyTextureSpread = scriptFloat(v[6]);
    } else if (key == "BLENDFUNC" && n >= 2) {
        o.blended = 1;
        o.blendSrc = int32_t(blendSource(v[0], GLenum(o.blendSrc)));
        o.blendDst = int32_t(blendDestination(v[1], GLenum(o.blendDst), true));
    } else if (key == "FLEX" && n >= 11) {
        o.flexible = 1;
        for (size_t k = 0; k < 10; k++) o.flexValues[k] = scriptFloat(v[k]);
        o.flexValues[10] = float(scriptInt(v[10]));
    } else if (key == "FLEX" && n >= 1) {
        o.flexible = 0;
        if (v[0] == "BBOX") o.flexBoxMode = 1;
        if (v[0] == "VERTEX") o.flexBoxMode = 0;
        if (v[0] == "NONE") o.flexNone = 1;
    } else if (key == "TOON" && n >= 3) {
        o.toon = 1;
        for (TexCoord2& t : o.texCoords) t.v = 0;
        o.textured = 0;
        o.bumpMapped = 0;
        o.toonTexture = makeToonRamp(scriptFloat(v[0]), scriptFloat(v[1]), scriptFloat(v[2]));
        o.toonEnvMode = GL_MODULATE;
        if (n >= 5) {
            o.toonBlendSrc = int32_t(blendSource(v[3], GLenum(o.toonBlendSrc)));
            o.toonBlendDst = int32_t(blendDestination(v[4], GLenum(o.toonBlendDst), false));
        }
    } else if (key == "TEXTUREMAP" && n >= 1) {
        o.textured = 1;
        o.toon = 0;
        const int m = c.material(0);
        if (m >= 0) {
            o.textureMap = materialList().items[size_t(m)].texture;
            o.blended = materialList().items[size_t(m)].translucent;
        }
        o.textureEnvMode = n >= 2 ? envModeWord(v[1], o.textureEnvMode) : GL_MODULATE;
    } else if (key == "TEXTUREMAP") {
        o.textured = 0;
    } else if (key == "REFRACTMAP" && n >= 2) {
        o.refractive = 1;
        if (int32_t t = c.texture(0); t >= 0) o.refractTexture = t;
        o.refractStrength = scriptFloat(v[1]);
        o.refractEnvMode = n >= 3 ? envModeWord(v[2], o.refractEnvMode) : GL_REPLACE;
    } else if (key == "GLOSSMAP" && n >= 1) {
        o.glossMapped = 1;
        if (int32_t t = c.texture(0); t >= 0) o.glossTexture = t;
        o.glossEnvMode = n >= 2 ? envModeWord(v[1], o.glossEnvMode) : GL_MODULATE;
    } else if (key == "BUMPMAP" && n >= 2) {
        o.bumpMapped = 1;
        o.toon = 0;
        if (int32_t t = c.texture(0); t >= 0) o.bumpTexture1 = t;
        o.bump1EnvMode = GL_REPLACE;
        if (int32_t t = c.texture(1); t >= 0) o.bumpTexture2 = t;
        o.bump2EnvMode = GL_REPLACE;
        if (n >= 3) loadBumpImage(o, v[2]);
    } else if (key == "ENVMAP" && n >= 1) {
        o.envMapped = 1;
        if (int32_t t = c.texture(0); t >= 0) o.envTexture = t;
        o.envEnvMode = GL_REPLACE;
        if (n >= 8 && v[1] == "LINEAR") {
            o.envLinear = 1;
            for (size_t k = 0; k < 3; k++) {
                o.envPlaneS[k] = scriptFloat(v[2 + k]);
                o.envPlaneT[k] = scriptFloat(v[5 + k]);
            }
            o.envPlaneS[3] = o.envPlaneT[3] = 0;
        }
    } else if (key == "SILHOUETTE" && n >= 1) {
        o.silhouetteWidth = std::min(scriptInt(v[0]), SCENE_MAX_SILHOUETTE_WIDTH);
        if (n >= 2) o.silhouetteSmooth = scriptSwitch(v[1]);
    } else if (key == "VERTEXFX" && n >= 1) {
        const int32_t count = scriptInt(v[0]);
        if (count > 0 && o.frameCount + int64_t(count) > MAX_MORPH_FRAMES)
            reportWarning(c.loader.fileName, c.entry.lineNumber, 0,
                          "VERTEXFX: " + o.name + " keeps at most " + std::to_string(MAX_MORPH_FRAMES) + " frames");
        for (int32_t i = 0; i < count && o.frameCount < MAX_MORPH_FRAMES; i++) {
            o.frames[size_t(o.frameCount)] = o.positions;
            o.frameNormals[size_t(o.frameCount)] = o.normals;
            o.frameCount++;
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace

void sceneObjectSetting(const ScriptEntry& entry, Scene3D& scene, SceneLoaderState& loader) {
    const std::string& key = entry.statement.key;
    const Values& v = entry.statement.values;
    auto anyMatch = [&] {
        for (const SceneObject& o : scene.objects)
            if (sceneNameMatches(loader.filter, o.name)) return true;
        return false;
    };
    if (key == "CURRENTOBJ") {
        if (v.empty()) return;
        loader.filter = v[0];
        loader.filterObjectsReported = true;  // here, if at all
        loader.filterLightsReported = false;
        if (!anyMatch()) sceneReportError(entry, loader, "CURRENTOBJ: no object of scene " + scene.name + " has \"" + v[0] + "\" in its name");
        return;
    }
    if (!scriptKeyAccepts("OBJS", key, v.size())) return;  // the key table reports it
    if (!loader.filterObjectsReported && !anyMatch()) {
        sceneReportError(entry, loader,
                         loader.filter.empty()
                             ? key + ": no CURRENTOBJ comes before this line, so it changes no object"
                             : key + ": the filter \"" + loader.filter + "\" of the last CURRENTLIGHT matches no object of scene " +
                                   scene.name + "; the OBJS lines after it change nothing");
        loader.filterObjectsReported = true;
    }
    if (key == "FLEX" && v.size() >= 11) loader.flexLine = entry.lineNumber;
    const KeyContext context{entry, loader, v};
    for (SceneObject& o : scene.objects)
        if (sceneNameMatches(loader.filter, o.name) && !objectKey(o, key, context)) return;
    sceneCheckObjectLine(entry, loader);
}
