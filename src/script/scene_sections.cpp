// The scene loader: dispatch of the scene script's lines to the "3DS", "LODTERRAIN", "OBJS" and
// "LIGHTS" sections, the keys of the "3DS" section, and the object set-up that runs once a
// scene's settings are all read.
#include <algorithm>

#include "geometry/flex.h"
#include "geometry/geometry.h"
#include "model3ds/model3ds.h"
#include "pack/pack.h"
#include "pack/report.h"
#include "script/material.h"
#include "script/scene_sections.h"
#include "script/script.h"
#include "script/script_sections.h"
#include "script/terrain_section.h"
#include "pack/text_reader.h"  // textUpper, textSelects

// One shared instance, made on the first call. It holds the state of the load in progress and the
// mesh loader, which outlives a single load.
SceneSectionsState& sceneSectionsState() {
    static SceneSectionsState state;
    return state;
}

// Unlike the start of a load, which renews only the loader part, this also puts the mesh loader
// back to its default.
void sceneSectionsReset() { sceneSectionsState() = SceneSectionsState{}; }

bool sceneNameMatches(const std::string& filter, const std::string& name) { return textSelects(textUpper(name), filter); }

// A missing material is reported and its negative index returned, so the caller must test the
// result before indexing the list. The text in instead ends the message by saying what happens in
// its place.
int sceneMaterial(const std::string& name, const ScriptEntry& entry, const SceneLoaderState& loader,
                  const std::string& instead) {
    const int index = findMaterial(name);
    if (index < 0)
        reportError(loader.fileName, entry.lineNumber, 0,
                    entry.statement.key + ": no material is called \"" + name + "\"; " + instead);
    return index;
}

namespace {

// The ground of a terrain whose scene this is: its mesh is remade every frame from the heights,
// so it has no faces at set-up and nothing to build an edge list or a control mesh from.
bool terrainGround(const Scene3D& scene, const SceneObject& o) {
    // Scene and object are recognised by address, so both must be the elements held in the lists,
    // not copies. The indices are tested for being negative before the cast to size_t and against
    // the list sizes before use.
    for (const LodTerrain& t : terrainList())
        if (t.sceneIndex >= 0 && size_t(t.sceneIndex) < sceneList().size() && &sceneList()[size_t(t.sceneIndex)] == &scene &&
            t.objectIndex >= 0 && size_t(t.objectIndex) < scene.objects.size() && &scene.objects[size_t(t.objectIndex)] == &o)
            return true;
    return false;
}

}  // namespace

// Expects the settings of the scene to be complete. The refusals come first and clear flags, so
// the building steps at the end of the loop skip whatever was refused.
void setUpSceneObjects(Scene3D& scene) {
    for (SceneObject& o : scene.objects) {
        if ((o.castsShadow || o.flexible) && terrainGround(scene, o)) {
            reportWarning("", 0, 0,
                          "mesh " + o.name + " is the ground of a terrain, remade every frame from its heights: " +
                              (o.castsShadow && o.flexible ? "SHADOW and FLEX do" : o.castsShadow ? "SHADOW does" : "FLEX does") +
                              " not apply to it");
            o.castsShadow = 0;
            o.flexible = 0;
        }
        // A body with exactly FLEX_STABLE_MAX_POINTS is still accepted. Only the flexible flag is
        // cleared on refusal, so the object can still cast a shadow.
        if (o.flexible && !o.dummy && o.vertexCount > FLEX_STABLE_MAX_POINTS) {
            // The contact search grows faster than the points (a body of 32,000 takes seconds a
            // frame), and past the measured range bodies collapse and never come to rest.
            reportWarning("", 0, 0,
                          "FLEX object " + o.name + " is not made flexible: its " + std::to_string(o.vertexCount) +
                              " control points are more than the " + std::to_string(FLEX_STABLE_MAX_POINTS) +
                              " a soft body may have (bodies of " + std::to_string(FLEX_STABLE_MIN_POINTS) + " to " +
                              std::to_string(FLEX_STABLE_MAX_POINTS) + " points come to rest); it stays rigid");
            o.flexible = 0;
        }
        if (!o.dummy) o.cullEnabled = 1;
        // Shadows and soft bodies both use the edge list, so either flag is enough to build it.
        if (o.castsShadow || o.flexible) buildEdgeList(o);
        if (o.flexible) setupFlex(o, o.flexValues);
        if (o.bumpMapped) prepareBumpArrays(o, scriptLoadTarget().bumpDot3);
    }
}

namespace {

// The bits of a corner's number choose its sides: 2 for x, 4 for y and 1 for z. Corner 5 (4 + 1)
// has the low x, high y and high z. Corner 0 is thus the minimum and corner 7 the maximum, which
// is all that is read from the two boxes.
void widenBounds(BoxCorners& box, const BoxCorners& other) {
    const Vector3 lo{std::min(box.corner[0].x, other.corner[0].x), std::min(box.corner[0].y, other.corner[0].y),
                     std::min(box.corner[0].z, other.corner[0].z)};
    const Vector3 hi{std::max(box.corner[7].x, other.corner[7].x), std::max(box.corner[7].y, other.corner[7].y),
                     std::max(box.corner[7].z, other.corner[7].z)};
    for (int c = 0; c < 8; c++)
        box.corner[c] = {(c & 2) ? hi.x : lo.x, (c & 4) ? hi.y : lo.y, (c & 1) ? hi.z : lo.z};
}

}  // namespace

// Merges the objects into the first one, whose frames become their shapes in list order, and
// returns how many shapes were dropped. A scene with one object or none is left as it is, so scale
// and period have no effect there.
int32_t morphScene(Scene3D& scene, const Vector3& scale, int32_t period) {
    if (scene.objects.size() <= 1) return 0;
    SceneObject& first = scene.objects[0];
    first.morphPeriod = period;
    for (size_t i = 0; i < scene.objects.size(); i++) {
        SceneObject& o = scene.objects[i];
        if (o.dummy) continue;
        // The pivot is added before scaling, which brings all shapes into one common space: x = 2
        // with pivot 3 and scale 2 becomes 10.
        for (Vector3& p : o.positions)
            p = {(p.x + o.pivot.x) * scale.x, (p.y + o.pivot.y) * scale.y, (p.z + o.pivot.z) * scale.z};
        computeBounds(o);
        // The first object's box grows to hold every shape, so it fits at any moment of the morph.
        if (i > 0) widenBounds(first.bounds, o.bounds);
    }
    // The pivot is part of the positions now; left in place, it would count twice. It can be
    // cleared only after the loop above has used it.
    first.pivot = {0, 0, 0};
    int32_t dropped = 0;
    auto addFrame = [&](const std::vector<Vector3>& positions) {
        if (first.frameCount >= MAX_MORPH_FRAMES) {
            dropped++;
            return;
        }
        // Frames have the first object's vertex count. If that is 100, a shape of 120 gives its
        // first 100 vertices, while one of 80 must not get here, as the copy would run past its
        // end; the loop below drops it.
        std::vector<Vector3> frame(positions.begin(), positions.begin() + first.vertexCount);
        first.frames[size_t(first.frameCount++)] = std::move(frame);
    };
    addFrame(first.positions);
    for (size_t i = 1; i < scene.objects.size(); i++) {
        const SceneObject& o = scene.objects[i];
        // Dummies are no shapes, so they are passed over without counting as dropped.
        if (o.dummy) continue;
        // A shape with fewer vertices than the first one cannot stand in for it.
        if (o.positions.size() < size_t(first.vertexCount)) {
            dropped++;
            continue;
        }
        addFrame(o.positions);
    }
    // The other objects go only after their positions have been copied into frames. The count must
    // follow the list, and the parents are linked again because objects they referred to may be
    // gone.
    scene.objects.resize(1);
    scene.objectCount = 1;
    sceneLinkParents(scene);
    return dropped;
}

namespace {

// The deferred set-up, its reports placed at the scene's FLEX line or the line that made it.
void setUpAtLine(Scene3D& scene, const SceneLoaderState& loader) {
    ReportContext context(loader.fileName, loader.flexLine > 0 ? loader.flexLine : loader.sceneLine);
    setUpSceneObjects(scene);
}

// The keys of a "3DS" section on the current scene (the scene list is not empty).

void applyTerrain(const SceneKeyLine& line) {
    // Only terrains defined earlier in the load can be found, and the first of that name is taken.
    // The scene's index is written only on a match.
    const std::string& name = line.entry.statement.values[0];
    const std::deque<LodTerrain>& terrains = terrainList();
    for (size_t i = 0; i < terrains.size(); i++)
        if (terrains[i].name == name) {
            line.scene.terrainIndex = int32_t(i);
            return;
        }
    std::string known;
    for (const LodTerrain& t : terrains) known += (known.empty() ? "" : ", ") + t.name;
    reportError(line.loader.fileName, line.entry.lineNumber, 0,
                "LODTERRAIN: no terrain is called \"" + name + "\" (" +
                    (known.empty() ? std::string("no terrain is defined before this line")
                                   : "the terrains defined before this line are " + known) +
                    "); the scene shows none");
}

void applyAmbient(const SceneKeyLine& line) {
    const std::vector<std::string>& v = line.entry.statement.values;
    // Without values the ambient light becomes black and lighting goes off; with three, lighting
    // goes on. The function must not be reached with one or two values, since it reads either none
    // or three.
    for (int k = 0; k < 3; k++) line.scene.ambient[k] = v.empty() ? 0 : scriptFloat(v[size_t(k)]);
    line.scene.lightingOn = !v.empty();
}

void applyShadows(const SceneKeyLine& line) { line.scene.shadowsOn = scriptSwitch(line.entry.statement.values[0]); }

void applyShadowPerLight(const SceneKeyLine& line) {
    line.scene.shadowPerLight = scriptSwitch(line.entry.statement.values[0]);
}

void applyShadowStrength(const SceneKeyLine& line) {
    line.scene.shadowStrength = scriptFloat(line.entry.statement.values[0]);
}

void applyFog(const SceneKeyLine& line) {
    const std::vector<std::string>& v = line.entry.statement.values;
    Scene3D& scene = line.scene;
    for (int k = 0; k < 3; k++) scene.fogColour[k] = scriptFloat(v[size_t(k)]);
    scene.fogDensity = scriptFloat(v[3]);
    scene.fogStart = scriptFloat(v[4]);
    scene.fogEnd = scriptFloat(v[5]);
    // Switched on last, so a line that an invalid number stops does not turn the fog on.
    scene.fogOn = 1;
}

void applyMorph(const SceneKeyLine& line) {
    const std::vector<std::string>& v = line.entry.statement.values;
    Scene3D& scene = line.scene;
    const std::string& fileName = line.loader.fileName;
    const int32_t lineNumber = line.entry.lineNumber;
    const int32_t period = scriptInt(v[0]);
    Vector3 scale{1, 1, 1};
    // The scale needs all three factors: with fewer than four values on the line it stays 1, 1, 1.
    if (v.size() >= 4) scale = {scriptFloat(v[1]), scriptFloat(v[2]), scriptFloat(v[3])};
    // These checks must come before morphScene, which leaves one object in any scene it merges.
    if (scene.objects.size() == 1)  // (an empty scene was reported by the 3DS reader)
        reportWarning(fileName, lineNumber, 0, "MORPH: scene " + scene.name + " has one object; nothing is morphed");
    else if (scene.objects.size() > 1 && period <= 0)
        reportWarning(fileName, lineNumber, 0, "MORPH: period " + v[0] + " is not positive; the shapes never change");
    if (morphScene(scene, scale, period) > 0)
        reportWarning(fileName, lineNumber, 0,
                      "MORPH keeps at most " + std::to_string(MAX_MORPH_FRAMES) +
                          " shapes of at least the first object's vertex count; the others are dropped");
}

void applyParticles(const SceneKeyLine& line) { sceneParticleSystems(line.entry, line.scene, line.loader); }

// SCENENAME makes the scene the other keys act on (sceneLine).
const SceneKeyRow kSceneKeys[] = {
    {"SCENENAME", 1, false, nullptr},
    {"LODTERRAIN", 1, false, applyTerrain},
    {"AMBIENT", 3, false, applyAmbient},
    {"AMBIENT", 0, true, applyAmbient},
    {"SHADOW", 1, false, applyShadows},
    {"ADDSHADOW", 1, false, applyShadowPerLight},
    {"SHADOWSTRENGTH", 1, false, applyShadowStrength},
    {"FOG", 6, false, applyFog},
    {"MORPH", 1, false, applyMorph},
    {"PARSYS", 22, false, applyParticles},
};

// A line that fits no row, or whose row has no function, changes nothing, but the check still runs
// so that it can be reported.
void sceneKey(const ScriptEntry& entry, Scene3D& scene, SceneLoaderState& loader) {
    const SceneKeyRow* row = sceneFindKeyRow(sceneKeyRows(), entry.statement.key, entry.statement.values.size());
    if (row && row->apply) row->apply(SceneKeyLine{entry, scene, loader});
    sceneCheckSceneLine(entry, loader);
}

// A mesh loader set in the shared state takes the place of the 3DS reader. Both fill a scene that
// is already in the list.
void loadMesh(const std::string& fileName, Scene3D& scene) {
    const SceneMeshLoader& loader = sceneSectionsState().meshLoader;
    if (loader)
        loader(fileName, scene);
    else
        load3dsScene(fileName, scene);
}

// A new scene from a SCENENAME line. A scene still waiting for its set-up (two scenes in one
// section) gets it now, so SHADOW, FLEX and BUMPMAP objects work in it too.
void newScene(const std::string& fileName, int32_t line, SceneLoaderState& loader) {
    std::deque<Scene3D>& scenes = sceneList();
    // This must come before the new scene is appended, while back() is still the waiting one.
    if (loader.pendingSetUp && !scenes.empty()) setUpAtLine(scenes.back(), loader);
    scenes.emplace_back();
    Scene3D& scene = scenes.back();
    loadMesh(fileName, scene);
    // Set after the mesh is loaded, so the file name, cut to 255 characters, is what remains as
    // the scene's name.
    scene.name = fileName.substr(0, 255);
    loader.pendingSetUp = true;
    loader.filterObjectsReported = loader.filterLightsReported = false;  // new targets
    // The line numbers belong to one scene. Clearing flexLine keeps the new scene's reports from
    // pointing at the FLEX line of the one before.
    loader.sceneLine = line, loader.flexLine = 0;
    loader.flareTextures[scenes.size() - 1].line = line;
}

// Lines that can create a scene are handled first, because they must work while the list is still
// empty. All other settings go to the last scene in the list.
void sceneLine(const ScriptEntry& entry) {
    SceneLoaderState& loader = sceneSectionsState().loader;
    std::deque<Scene3D>& scenes = sceneList();
    if (entry.section == "LODTERRAIN") {
        // Whether a terrain line made a scene is seen from the growth of the list. If it goes from
        // 2 to 3, the scene still waiting is at index 1, before - 1, because back() is already the
        // terrain's.
        const size_t before = scenes.size();
        loadTerrainLine(entry, loader.fileName);
        if (scenes.size() > before) {
            // The terrain's scene is the current one now; an earlier one still waiting is set up.
            if (loader.pendingSetUp && before > 0) setUpAtLine(scenes[before - 1], loader);
            loader.pendingSetUp = true;
            loader.filterObjectsReported = loader.filterLightsReported = false;
            loader.sceneLine = entry.lineNumber, loader.flexLine = 0;
            loader.flareTextures[scenes.size() - 1].line = entry.lineNumber;
        }
        return;
    }
    if (entry.section == "3DS" && entry.statement.key == "SCENENAME") {
        if (!entry.statement.values.empty()) newScene(entry.statement.values[0], entry.lineNumber, loader);
        return;
    }
    if (scenes.empty()) {  // settings before any scene change nothing
        const bool settings = entry.section == "3DS" || entry.section == "OBJS" || entry.section == "LIGHTS";
        // sectionStart clears the flag, so a section gives this report at most once, however many
        // lines it has.
        if (settings && !loader.noSceneReported && scriptKeyAccepts(entry.section, entry.statement.key, entry.statement.values.size()))
            reportError(loader.fileName, entry.lineNumber, 0,
                        "[" + entry.section + "] comes before any scene (a SCENENAME line or a LODTERRAIN section); "
                        "its lines change nothing");
        loader.noSceneReported = true;
        return;
    }
    if (entry.section == "3DS")
        sceneKey(entry, scenes.back(), loader);
    else if (entry.section == "OBJS")
        sceneObjectSetting(entry, scenes.back(), loader);
    else if (entry.section == "LIGHTS")
        sceneLightSetting(entry, scenes.back(), loader);
}

// A new 3DS or LODTERRAIN section ends the settings of the current scene, so its set-up runs here.
// OBJS and LIGHTS sections add to that scene and must not trigger it.
void sectionStart(const std::string& section) {
    SceneLoaderState& loader = sceneSectionsState().loader;
    loader.noSceneReported = false;
    if (loader.pendingSetUp && (section == "3DS" || section == "LODTERRAIN") && !sceneList().empty()) {
        setUpAtLine(sceneList().back(), loader);
        // Cleared so that newScene or finishLoading does not set up the same scene a second time.
        loader.pendingSetUp = false;
    }
}

// The last scene has no later section to trigger its set-up, so it gets it here. The flare check
// reads the loader state and must run before that is cleared; clearing it keeps filters and line
// numbers out of the next load.
void finishLoading() {
    SceneLoaderState& loader = sceneSectionsState().loader;
    if (loader.pendingSetUp && !sceneList().empty()) setUpAtLine(sceneList().back(), loader);
    sceneCheckFlareTextures(loader);
    loader = SceneLoaderState{};
}

}  // namespace

// Only the loader part of the state is renewed, so a mesh loader set beforehand stays in use. The
// file name is stored before reading because reports made on the way need it. Scenes already in
// the list are kept, and new ones go after them.
void loadScenesFromText(std::span<const uint8_t> bytes, const std::string& fileName) {
    sceneSectionsState().loader = SceneLoaderState{};
    sceneSectionsState().loader.fileName = fileName;
    scriptReadText(bytes, sceneLine, [](const std::string& section, int32_t) { sectionStart(section); });
    finishLoading();
}

// Same steps as loadScenesFromText, with the text read by scriptReadFile.
void loadScenes(const std::string& fileName) {
    sceneSectionsState().loader = SceneLoaderState{};
    sceneSectionsState().loader.fileName = fileName;
    scriptReadFile(fileName, sceneLine, [](const std::string& section, int32_t) { sectionStart(section); });
    finishLoading();
}

std::span<const SceneKeyRow> sceneKeyRows() { return kSceneKeys; }

int sceneCount() { return int(sceneList().size()); }

// Acts on the first scene of the list, not the current one, and does nothing while the list is
// empty.
void sceneSetFirstCamera(int index) {
    if (!sceneList().empty()) sceneList().front().cameraIndex = index;
}
