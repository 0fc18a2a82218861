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

// Another word leaves the setting as it was.
int32_t envModeWord(const std::string& word, int32_t current) { return textKeywordValue(TEXTURE_MODE_WORDS, word, current); }

// The bump height picture as 32-bit pixels with red and blue in their places; a grey picture
// gives the grey in all three.
void loadBumpImage(SceneObject& o, const std::string& name) {
    // The pixel layout is told from the buffer size alone. For a 64 by 64 picture, 16384 bytes or
    // more are read as four bytes a pixel in the order blue, green, red, with the fourth byte
    // ignored. From 4096 up to 16383 bytes, the first 4096 are taken as one grey byte a pixel.
    // With fewer, the picture stays black.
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
        // Red goes in the lowest byte and the top byte stays zero: r = 0x10, g = 0x20, b = 0x30
        // give 0x00302010.
        o.bumpImage[i] = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
    }
    o.bumpImageWidth = header.width;
    o.bumpImageHeight = header.height;
}

}  // namespace

// The line being applied; material names are looked up once per line, so a missing one is
// reported once however many objects match.
struct ObjectKeyContext {
    const ScriptEntry& entry;
    const SceneLoaderState& loader;
    const Values& v;
    // -2 marks a slot not looked up yet. The slots stand for the first two values of the line, the
    // only places where the keys below name a material, so k must be 0 or 1. They are mutable
    // because the apply functions get the context as const.
    mutable int resolved[2] = {-2, -2};
    int material(size_t k) const {
        // The lookup waits for the first matching object, so a line that matches none reports no
        // missing material.
        if (resolved[k] == -2) resolved[k] = sceneMaterial(v[k], entry, loader);
        return resolved[k];
    }
    // A missing material gives -1, which callers test for so that the object keeps the texture it
    // had.
    int32_t texture(size_t k) const {
        const int m = material(k);
        return m < 0 ? -1 : materialList().items[size_t(m)].texture;
    }
};

namespace {

// Each key's work on one matching object, in the order the table below lists them.

void applySurface(SceneObject& o, const ObjectKeyContext& c) {
    // The values are indexed without a size check here and in the functions below; the value count
    // in the key's table row is what guarantees them.
    for (size_t k = 0; k < 10; k++) o.surface[k] = scriptFloat(c.v[k]);
}

void applyShadow(SceneObject& o, const ObjectKeyContext& c) { o.castsShadow = scriptSwitch(c.v[0]); }

// Values come as count and spacing pairs for x, y and z, then the texture spread. "3 10 2 5" sets
// 3 and 10 on x and 2 and 5 on y. An axis the line leaves out keeps its earlier values, and half a
// pair is ignored, but the spread goes back to 0 unless a seventh value gives it.
void applyCopy(SceneObject& o, const ObjectKeyContext& c) {
    const Values& v = c.v;
    const size_t n = v.size();
    o.copyTextureSpread = 0;
    o.copyCount.x = scriptFloat(v[0]);
    o.copySpacing.x = scriptFloat(v[1]);
    if (n >= 4) o.copyCount.y = scriptFloat(v[2]), o.copySpacing.y = scriptFloat(v[3]);
    if (n >= 6) o.copyCount.z = scriptFloat(v[4]), o.copySpacing.z = scriptFloat(v[5]);
    if (n >= 7) o.copyTextureSpread = scriptFloat(v[6]);
}

// Blending goes on even when a word is unknown; that factor then keeps its current value.
void applyBlendFunc(SceneObject& o, const ObjectKeyContext& c) {
    o.blended = 1;
    o.blendSrc = textKeywordValue(SCENE_BLEND_SOURCES, c.v[0], o.blendSrc);
    o.blendDst = textKeywordValue(SCENE_BLEND_DESTINATIONS, c.v[1], o.blendDst);
}

// This only marks the object and stores the numbers. The soft body itself is built in
// setUpSceneObjects, so a later one-word FLEX line can still cancel it.
void applySoftBody(SceneObject& o, const ObjectKeyContext& c) {
    o.flexible = 1;
    for (size_t k = 0; k < 10; k++) o.flexValues[k] = scriptFloat(c.v[k]);
    o.flexValues[10] = float(scriptInt(c.v[10]));
}

// The one-word form clears flexible, even for an unknown word, and so undoes an earlier
// eleven-value line for the object.
void applyFlexMode(SceneObject& o, const ObjectKeyContext& c) {
    o.flexible = 0;
    if (const TextKeyword* mode = textFindKeyword(SCENE_FLEX_MODES, c.v[0])) {
        if (mode->value == SCENE_FLEX_NONE) o.flexNone = 1;
        else o.flexBoxMode = mode->value;
    }
}

// Toon shading excludes the ordinary texture and the bump map: it clears both flags, while
// TEXTUREMAP and BUMPMAP clear toon. Among these keys the later line therefore wins.
void applyToon(SceneObject& o, const ObjectKeyContext& c) {
    const Values& v = c.v;
    o.toon = 1;
    for (TexCoord2& t : o.texCoords) t.v = 0;
    o.textured = 0;
    o.bumpMapped = 0;
    o.toonTexture = makeToonRamp(scriptFloat(v[0]), scriptFloat(v[1]), scriptFloat(v[2]));
    o.toonEnvMode = GL_MODULATE;
    // The blend words are read only as a pair, so a line with four values changes neither factor.
    if (v.size() >= 5) {
        o.toonBlendSrc = textKeywordValue(SCENE_BLEND_SOURCES, v[3], o.toonBlendSrc);
        o.toonBlendDst = textKeywordValue(SCENE_TOON_DESTINATIONS, v[4], o.toonBlendDst);
    }
}

// The material's translucency overwrites the blended flag. A BLENDFUNC line before this one loses
// its blending if the material is opaque; placed after it, the blending holds. With a missing
// material the object is still textured, with its earlier texture and blending.
void applyTextureMap(SceneObject& o, const ObjectKeyContext& c) {
    o.textured = 1;
    o.toon = 0;
    const int m = c.material(0);
    if (m >= 0) {
        o.textureMap = materialList().items[size_t(m)].texture;
        o.blended = materialList().items[size_t(m)].translucent;
    }
    // No second value means GL_MODULATE, while a word that is not in the list keeps the current
    // mode.
    o.textureEnvMode = c.v.size() >= 2 ? envModeWord(c.v[1], o.textureEnvMode) : GL_MODULATE;
}

void applyUntextured(SceneObject& o, const ObjectKeyContext&) { o.textured = 0; }

void applyRefractMap(SceneObject& o, const ObjectKeyContext& c) {
    o.refractive = 1;
    if (int32_t t = c.texture(0); t >= 0) o.refractTexture = t;
    o.refractStrength = scriptFloat(c.v[1]);
    o.refractEnvMode = c.v.size() >= 3 ? envModeWord(c.v[2], o.refractEnvMode) : GL_REPLACE;
}

void applyGlossMap(SceneObject& o, const ObjectKeyContext& c) {
    o.glossMapped = 1;
    if (int32_t t = c.texture(0); t >= 0) o.glossTexture = t;
    o.glossEnvMode = c.v.size() >= 2 ? envModeWord(c.v[1], o.glossEnvMode) : GL_MODULATE;
}

void applyBumpMap(SceneObject& o, const ObjectKeyContext& c) {
    o.bumpMapped = 1;
    o.toon = 0;
    if (int32_t t = c.texture(0); t >= 0) o.bumpTexture1 = t;
    o.bump1EnvMode = GL_REPLACE;
    if (int32_t t = c.texture(1); t >= 0) o.bumpTexture2 = t;
    o.bump2EnvMode = GL_REPLACE;
    // The picture is decoded again for each matching object, since every object holds its own
    // copy.
    if (c.v.size() >= 3) loadBumpImage(o, c.v[2]);
}

void applyEnvMap(SceneObject& o, const ObjectKeyContext& c) {
    const Values& v = c.v;
    o.envMapped = 1;
    if (int32_t t = c.texture(0); t >= 0) o.envTexture = t;
    o.envEnvMode = GL_REPLACE;
    // The S plane takes values 2 to 4 and the T plane 5 to 7, counting from 0, hence the minimum
    // of eight. The fourth coefficient of both is 0, so the planes pass through the origin.
    if (v.size() >= 8 && v[1] == "LINEAR") {
        o.envLinear = 1;
        for (size_t k = 0; k < 3; k++) {
            o.envPlaneS[k] = scriptFloat(v[2 + k]);
            o.envPlaneT[k] = scriptFloat(v[5 + k]);
        }
        o.envPlaneS[3] = o.envPlaneT[3] = 0;
    }
}

void applySilhouette(SceneObject& o, const ObjectKeyContext& c) {
    o.silhouetteWidth = std::min(scriptInt(c.v[0]), SCENE_MAX_SILHOUETTE_WIDTH);
    if (c.v.size() >= 2) o.silhouetteSmooth = scriptSwitch(c.v[1]);
}

// Each added frame starts as a copy of the current positions and normals. If two places are left,
// "VERTEXFX 5" warns and adds two frames; a count of zero or less adds none.
void applyVertexFx(SceneObject& o, const ObjectKeyContext& c) {
    const int32_t count = scriptInt(c.v[0]);
    // The sum is made in 64 bits because a count near the 32-bit limit would overflow when
    // frameCount is added.
    if (count > 0 && o.frameCount + int64_t(count) > MAX_MORPH_FRAMES)
        reportWarning(c.loader.fileName, c.entry.lineNumber, 0,
                      "VERTEXFX: " + o.name + " keeps at most " + std::to_string(MAX_MORPH_FRAMES) + " frames");
    for (int32_t i = 0; i < count && o.frameCount < MAX_MORPH_FRAMES; i++) {
        o.frames[size_t(o.frameCount)] = o.positions;
        o.frameNormals[size_t(o.frameCount)] = o.normals;
        o.frameCount++;
    }
}

// CURRENTOBJ sets the filter (sceneObjectSetting); the other rows act on each matching object.
// A key with two rows takes the first whose values the line has.
const ObjectKeyRow kObjectKeys[] = {
    {"CURRENTOBJ", 1, false, nullptr},
    {"SURFACE", 10, false, applySurface},
    {"SHADOW", 1, false, applyShadow},
    {"COPY", 2, false, applyCopy},
    {"BLENDFUNC", 2, false, applyBlendFunc},
    // Values the simulation cannot keep stable are the FLEX check's to report (geometry/flex.h).
    {"FLEX", 11, false, applySoftBody},
    {"FLEX", 1, false, applyFlexMode},
    {"TOON", 3, false, applyToon},
    {"TEXTUREMAP", 1, false, applyTextureMap},
    {"TEXTUREMAP", 0, true, applyUntextured},
    {"REFRACTMAP", 2, false, applyRefractMap},
    {"GLOSSMAP", 1, false, applyGlossMap},
    {"BUMPMAP", 2, false, applyBumpMap},
    {"ENVMAP", 1, false, applyEnvMap},
    {"SILHOUETTE", 1, false, applySilhouette},
    {"VERTEXFX", 1, false, applyVertexFx},
};

}  // namespace

std::span<const ObjectKeyRow> objectKeyRows() { return kObjectKeys; }

// The filter lives in the loader state, so it holds for later lines until another line replaces
// it. CURRENTOBJ itself goes no further than the filter and its report; the other keys find their
// table row and run it on every match.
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
        // The new filter has not been tried on the lights yet, so a LIGHTS line may still report
        // it.
        loader.filterLightsReported = false;
        if (!anyMatch()) sceneReportError(entry, loader, "CURRENTOBJ: no object of scene " + scene.name + " has \"" + v[0] + "\" in its name");
        return;
    }
    const ObjectKeyRow* row = sceneFindKeyRow(objectKeyRows(), key, v.size());
    if (!row || !row->apply) return;  // the key check reports it
    // CURRENTOBJ has set the flag already, so this catches a filter that came from elsewhere: an
    // empty one, or one left by CURRENTLIGHT. Setting the flag below keeps the following lines
    // from repeating the report.
    if (!loader.filterObjectsReported && !anyMatch()) {
        sceneReportError(entry, loader,
                         loader.filter.empty()
                             ? key + ": no CURRENTOBJ comes before this line, so it changes no object"
                             : key + ": the filter \"" + loader.filter + "\" of the last CURRENTLIGHT matches no object of scene " +
                                   scene.name + "; the OBJS lines after it change nothing");
        loader.filterObjectsReported = true;
    }
    // Kept for setUpAtLine, which runs much later and places its reports at this line. A one-word
    // FLEX line does not count.
    if (key == "FLEX" && v.size() >= 11) loader.flexLine = entry.lineNumber;
    // Built once outside the loop, so all matching objects share its material lookups.
    const ObjectKeyContext context{entry, loader, v};
    for (SceneObject& o : scene.objects)
        if (sceneNameMatches(loader.filter, o.name)) row->apply(o, context);
    sceneCheckObjectLine(entry, loader);
}
