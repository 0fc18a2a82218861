// The LODTERRAIN section: a terrain, its scene and object, heights, texture and the maps the
// renderer refines from.
#include "script/terrain_section.h"

#include <GL/gl.h>

#include <algorithm>

#include "model3ds/model3ds.h"  // load3dsScene
#include "pack/report.h"
#include "proctex/proctex.h"
#include "geometry/lod_terrain.h"  // buildTerrainLodMap, buildTerrainScatterMap, size limits
#include "script/material.h"
#include "script/materials.h"  // materialOpacityByte, MATERIAL_NAME_LENGTH
#include "script/scene_sections.h"  // the terrains' sample budget
#include "texture/texture.h"   // rgbToGrey

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The n >= 2 test has to accompany the bit test, because 0 and 1 also give zero for n & (n - 1).
// 64 & 63 is 0 and passes, while 96 & 95 leaves 64 and is refused.
bool usableEdge(int32_t n) { return n >= 2 && n <= TERRAIN_MAX_EDGE && (n & (n - 1)) == 0; }

// Scattered objects stand where the terrain puts them: their own placement is reset to a single
// key at rest.
void resetPlacement(SceneObject& o) {
    // Both matrices go back to their defaults together, since resetting one alone would leave an
    // inverse that belongs to the old matrix.
    o.localMatrix = Matrix4{};
    o.localMatrixInverse = Matrix4{};
    auto keepFirst = [](KeyList& track, float x, float y, float z) {
        // Either sign of emptiness leads to a new key, because keys[0] is written below and must
        // exist.
        if (track.count == 0 || track.keys.empty()) {
            keyListInit(track, 1);
            keyListAppend(track, 0, 0.5f, x, y, z);
        }
        // A loaded track of 30 keys keeps only its first one in use, and just the value of that
        // key is replaced.
        track.count = 1;
        PathKey& k = track.keys[0];
        k.value[0] = x, k.value[1] = y, k.value[2] = z;
    };
    // Rest means no offset but a scale of 1 on each axis; zeros there would shrink the object to a
    // point.
    keepFirst(o.positionTrack, 0, 0, 0);
    keepFirst(o.scaleTrack, 1, 1, 1);
    RotationTrack& r = o.rotationTrack;
    // Rotations have a key type of their own, so the same steps are written out here: make sure of
    // one key, cut the count to one, overwrite its value.
    if (r.count == 0 || r.keys.empty()) {
        r.keys.assign(1, RotationKey{});
        r.capacity = 1;
    }
    r.count = 1;
    r.keys[0].value = Quaternion{1, 0, 0, 0};
}

// The material of value 10 when it names one: exact name, else the last of the list.
const Material* namedMaterial(const std::string& name, const std::string& terrain, const ScriptEntry& entry,
                              const std::string& fileName) {
    // The result points into the material list and is not owned by the caller, which copies the
    // texture and translucency from it at once. It is null only when the list is empty.
    const auto& items = materialList().items;
    const int found = findMaterial(name);
    if (found >= 0) return &items[size_t(found)];
    reportError(fileName, entry.lineNumber, 0,
                "terrain \"" + terrain + "\": no material is called \"" + name + "\"; " +
                    (items.empty() ? std::string("the ground has no texture")
                                   : "the last material, " + items.back().name + ", is used"));
    return items.empty() ? nullptr : &items.back();
}

// A number the terrain holds within a range, or whose effect outside it is described.
void checkRange(const ScriptEntry& entry, const std::string& fileName, const std::string& what, float value,
                float lo, float hi, const std::string& effect) {
    // Both ends belong to the range, so an opacity of exactly 0 or 1 passes without a warning.
    if (value >= lo && value <= hi) return;
    reportWarning(fileName, entry.lineNumber, 0,
                  what + " " + reportText("%g", double(value)) + " is outside " + reportText("%g", double(lo)) + ".." +
                      reportText("%g", double(hi)) + "; " + effect);
}

// The words and values the loader reads without a complaint of its own but cannot use as written.
void checkTerrainValues(const ScriptEntry& entry, const std::string& fileName, const std::string& name,
                        const std::string& modelFile) {
    // Indices count from 0 and the messages from 1, so v[14] is reported as value 15. Nothing is
    // corrected here; the loader has already applied its fallbacks.
    const std::vector<std::string>& v = entry.statement.values;
    const std::string who = "terrain \"" + name + "\": ";
    if (v.size() > 14 && !textFindKeyword(TEXTURE_MODE_WORDS, v[14]) && !contains(v[14], ".3DS"))
        reportError(fileName, entry.lineNumber, 0,
                    who + "value 15 \"" + v[14] + "\" is none of " + textKeywordList(TEXTURE_MODE_WORDS) +
                        " or a .3DS file; MODULATE is used");
    // An empty modelFile means that neither value 15 nor value 16 named a model. When value 15
    // did, value 16 goes unreported even if it is no .3DS file.
    if (v.size() > 15 && modelFile.empty())
        reportError(fileName, entry.lineNumber, 0,
                    who + "value 16 \"" + v[15] + "\" is no .3DS file; no objects are scattered");
    // Callers may pass only indices the line is known to have; 9 to 13 are covered by the loader's
    // minimum of 14 values.
    auto number = [&](size_t k) { return scriptFloat(v[k]); };
    if (number(10) <= 0 || number(11) <= 0)
        reportWarning(fileName, entry.lineNumber, 0,
                      who + "extent " + v[10] + " x " + v[11] + " is not positive on both axes; the ground is flat or mirrored");
    if (!modelFile.empty())
        checkRange(entry, fileName, who + "scatter threshold", number(13), 0, 8, "it is held there");
    // A capital first letter makes value 10 a material name, so "ROCK" is skipped and "0.5" is
    // checked. The test must match the one in loadTerrainLine that chooses between material and
    // opacity.
    if (v[9].empty() || v[9][0] < 'A' || v[9][0] > 'Z')
        checkRange(entry, fileName, who + "opacity", number(9), 0, 1, "it is held there");
}

}  // namespace

// Appending keeps the indices of objects already in the scene. With 3 objects there, the count
// becomes 4 and 3 is returned; objectCount is refreshed so that it agrees with the vector.
int32_t addTerrainObject(Scene3D& scene, const std::string& name) {
    SceneObject o;  // the record's defaults are the terrain's: textured, visible, no effects
    o.name = name.substr(0, 255);
    o.cullEnabled = 0;
    o.textured = 1;
    o.flexBoxMode = 1;
    o.parentNode = NO_PARENT_NODE;
    o.visible = 1;
    o.textureEnvMode = GL_MODULATE;
    scene.objects.push_back(std::move(o));
    scene.objectCount = int32_t(scene.objects.size());
    return scene.objectCount - 1;
}

// Refusals for count, size and budget all come before the terrain and scene lists grow, so a
// refused line leaves neither behind.
bool loadTerrainLine(const ScriptEntry& entry, const std::string& fileName) {
    const std::vector<std::string>& v = entry.statement.values;
    // This count check is what allows v[0] to v[13] to be read below without further tests; only
    // v[14] and v[15] are optional.
    if (entry.statement.key != "PARAM" || v.size() < size_t(TERRAIN_MIN_VALUES)) return false;
    const std::string& name = v[0];
    int32_t detail = scriptInt(v[8]);
    const int32_t width = scriptInt(v[1]), height = scriptInt(v[2]);
    const float sizeX = scriptFloat(v[10]), sizeY = scriptFloat(v[11]), heightScale = scriptFloat(v[12]);
    if (!usableEdge(width) || !usableEdge(height)) {
        reportWarning(fileName, entry.lineNumber, 0,
                      "terrain \"" + name + "\": size " + std::to_string(width) + " x " + std::to_string(height) +
                          " refused: width and height must be powers of two from 2 to " +
                          std::to_string(TERRAIN_MAX_EDGE));
        return false;
    }
    // The sum starts with the new terrain and adds those already loaded, in 64 bits. Two of 4096 x
    // 4096 make 33554432 samples; a total equal to the budget is still accepted.
    int64_t total = int64_t(width) * height;
    for (const LodTerrain& other : terrainList()) total += int64_t(other.width) * other.height;
    const int64_t budget = sceneSectionsState().terrainSampleBudget;
    if (total > budget) {
        reportWarning(fileName, entry.lineNumber, 0,
                      "terrain \"" + name + "\": its " + std::to_string(width) + " x " + std::to_string(height) +
                          " samples take all terrains to " + std::to_string(total) + ", more than the " +
                          std::to_string(budget) + " they may have together; the line is refused");
        return false;
    }
    // A detail level out of range is not a reason to refuse the line: -3 becomes 0 and loading
    // goes on.
    if (detail < 0 || detail > TERRAIN_MAX_DETAIL) {
        const int32_t clamped = std::clamp(detail, 0, TERRAIN_MAX_DETAIL);
        reportWarning(fileName, entry.lineNumber, 0,
                      "terrain \"" + name + "\": detail level " + std::to_string(detail) + " is outside 0 to " +
                          std::to_string(TERRAIN_MAX_DETAIL) + "; using " + std::to_string(clamped));
        detail = clamped;
    }

    terrainList().emplace_back();
    LodTerrain& t = terrainList().back();
    t.name = name.substr(0, 255);
    t.detailLevel = detail;
    t.width = width, t.height = height;
    t.sizeX = sizeX, t.sizeY = sizeY, t.heightScale = heightScale;

    // Value 15 wins when both values name a model. The match is on capital letters, so ".3ds" does
    // not count.
    std::string modelFile;
    if (v.size() > 14 && contains(v[14], ".3DS")) modelFile = v[14];
    else if (v.size() > 15 && contains(v[15], ".3DS")) modelFile = v[15];
    sceneList().emplace_back();
    Scene3D& scene = sceneList().back();
    // The name is set after the load so that the scene carries the terrain's name, whatever the
    // model file brought with it.
    if (!modelFile.empty()) {
        load3dsScene(modelFile, scene);
        for (SceneObject& o : scene.objects) resetPlacement(o);
        scene.name = t.name;
    } else {
        initScene3D(scene, t.name);
    }
    t.sceneIndex = int32_t(sceneList().size()) - 1;
    // The ground goes in after the model's objects, so its index is also their number: with 4
    // loaded objects they are 0 to 3 and the ground is 4.
    t.objectIndex = addTerrainObject(scene, t.name);
    const int32_t scattered = t.objectIndex;  // the objects before the terrain's own

    const size_t samples = size_t(width) * size_t(height);
    t.heights.assign(samples, 0);
    t.lodMap.assign(samples, 0);
    t.scatterMap.assign(samples, 0);
    // Value 4 is either a generator program or, for the built-in recipe, the roughness. Both ways
    // leave their result in picture 4, which is reduced to one grey byte per sample as the height.
    if (contains(v[3], ".TEX")) {
        genInit(width, height);
        genRunProgramFile(v[3]);
        rgbToGrey(genState().buffers[4].data(), t.heights.data(), samples);
    } else {
        terrainHeightRecipe(t.heights.data(), width, height, scriptFloat(v[3]));
    }

    // This reference is taken only after addTerrainObject has appended, since an append could move
    // the objects.
    SceneObject& ground = scene.objects[size_t(t.objectIndex)];
    if (!v[9].empty() && v[9][0] >= 'A' && v[9][0] <= 'Z') {
        // The texture recipe normally releases the generator's pictures; with a named material it
        // does not run, so they are released here.
        genRelease();
        const Material* m = namedMaterial(v[9], t.name, entry, fileName);
        ground.textureMap = m ? m->texture : 0;
        ground.blended = m ? m->translucent : 0;
    } else {
        const float red = scriptFloat(v[4]), green = scriptFloat(v[5]), blue = scriptFloat(v[6]);
        const float texDetail = scriptFloat(v[7]), opacity = scriptFloat(v[9]);
        Material m;
        m.name = t.name.substr(0, MATERIAL_NAME_LENGTH);
        // The recipe colours the pictures the height step left in the generator, so no other
        // generator run may come between the two.
        m.texture = terrainTextureRecipe(t.heights.data(), width, height, red, green, blue, texDetail, opacity);
        // The texture is uploaded with the same opacity byte, so blending is on exactly when that
        // byte is below 255.
        m.translucent = materialOpacityByte(opacity) < 255;
        m.width = width, m.height = height;
        ground.textureMap = m.texture;
        ground.blended = m.translucent;
        materialList().items.push_back(std::move(m));
    }
    // A model file name in value 15 is no mode word, so it falls back to GL_MODULATE as well.
    ground.textureEnvMode = v.size() > 14 ? textKeywordValue(TEXTURE_MODE_WORDS, v[14], GL_MODULATE) : GL_MODULATE;

    // The arrays get their full starting length now, with placeholder contents, and the two
    // capacities below must state the same lengths.
    ground.positions.assign(size_t(TERRAIN_START_VERTICES), Vector3{});
    ground.texCoords.assign(size_t(TERRAIN_START_VERTICES), TexCoord2{});
    ground.normals.assign(size_t(TERRAIN_START_VERTICES), Vector3{0, 0, 1});
    ground.triangles.assign(size_t(TERRAIN_START_TRIANGLES), Triangle{});
    t.vertexCapacity = TERRAIN_START_VERTICES;
    t.triangleCapacity = TERRAIN_START_TRIANGLES;

    // The order matters: the scatter map is built from the finished LOD map. Without a model it
    // stays at the zeros assigned above.
    buildTerrainLodMap(t.heights.data(), t.lodMap.data(), width, height);
    if (!modelFile.empty())
        buildTerrainScatterMap(t.lodMap.data(), t.scatterMap.data(), width, height, width / 64, scriptInt(v[13]),
                               scattered);
    checkTerrainValues(entry, fileName, t.name, modelFile);
    return true;
}
