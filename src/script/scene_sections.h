#pragma once
// The scene sections of the scene script: "3DS" sections make scenes from 3D Studio files and set
// their lighting, fog, shadows, morphing and particle systems; "LODTERRAIN" lines make terrains
// with their scenes; "OBJS" and "LIGHTS" sections set up the objects and lights of the most
// recent scene.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>

#include <GL/gl.h>

#include "geometry/scene3d.h"
#include "pack/text_reader.h"  // TextKeyword
#include "script/script_reader.h"
#include "script/terrain_section.h"  // TERRAIN_MAX_TOTAL_SAMPLES

// The blend factors of BLENDFUNC and TOON: one table each for the source and the destination
// words, shared by decoding and checking. TOON takes the first two destinations only.
inline constexpr TextKeyword SCENE_BLEND_SOURCES[] = {{"SRCA", GL_SRC_ALPHA}, {"DSTC", GL_DST_COLOR}, {"ONE", GL_ONE}};
inline constexpr TextKeyword SCENE_BLEND_DESTINATIONS[] = {
    {"ONE", GL_ONE}, {"SRCC", GL_SRC_COLOR}, {"ONEM", GL_ONE_MINUS_SRC_ALPHA}};
inline constexpr std::span<const TextKeyword> SCENE_TOON_DESTINATIONS{SCENE_BLEND_DESTINATIONS, 2};
// The words of a FLEX line that makes no soft body: the bounding-box or vertex contact mode, or
// none at all.
constexpr int32_t SCENE_FLEX_NONE = -1;
inline constexpr TextKeyword SCENE_FLEX_MODES[] = {{"BBOX", 1}, {"VERTEX", 0}, {"NONE", SCENE_FLEX_NONE}};

// Values beyond what can show are held at these, with a message: an outline this wide in pixels
// already covers much of a small object, and a particle this large fills the view (whose far
// plane is at 50).
constexpr int32_t SCENE_MAX_SILHOUETTE_WIDTH = 16;
constexpr float SCENE_MAX_PARTICLE_SIZE = 100;

// What the loader remembers during one run of loadScenes.
struct SceneLoaderState {
    std::string fileName;       // the script, for messages
    bool pendingSetUp = false;  // the current scene's objects still need their set-up
    std::string filter;         // CURRENTOBJ / CURRENTLIGHT text; empty matches nothing
    int32_t pulseCounter = 1;
    // What has been said about the filter since it was last set (or the section started), so a
    // filter that matches no object or no light is reported once, not at every key after it.
    bool filterObjectsReported = false, filterLightsReported = false;
    bool noSceneReported = false;  // settings before any scene: reported once per section
    // Where the current scene's set-up reports what it refuses: its last FLEX line, else the line
    // that made the scene.
    int32_t sceneLine = 0, flexLine = 0;
    // Per scene (by index): the line that made it and, per light, the flare textures a LIGHTS
    // TEXTUREMAP line gave it (bit 1 the streaks, bit 2 the glow), for the one warning per light
    // whose flare would draw untextured.
    struct SceneFlares {
        int32_t line = 0;
        std::vector<uint8_t> given;
    };
    std::map<size_t, SceneFlares> flareTextures;
};

// How a SCENENAME line reads its 3D Studio file; load3dsScene unless a test replaces it.
using SceneMeshLoader = std::function<void(const std::string& fileName, Scene3D& scene)>;
struct SceneSectionsState {
    SceneLoaderState loader;
    SceneMeshLoader meshLoader;  // empty: load3dsScene
    int64_t terrainSampleBudget = TERRAIN_MAX_TOTAL_SAMPLES;  // a test may lower it
};
SceneSectionsState& sceneSectionsState();
void sceneSectionsReset();  // the loader state and the mesh loader back to the start

// The scene sections of a script held in memory; fileName names it in messages.
void loadScenesFromText(std::span<const uint8_t> bytes, const std::string& fileName);

// The deferred set-up of a scene's objects once all its settings are read: culling, edge lists
// for shadows and soft bodies, soft-body set-up, bump-map arrays and tangents.
void setUpSceneObjects(Scene3D& scene);

// Turns all objects of a scene into one object whose frames are their shapes (at most
// MAX_MORPH_FRAMES; objects beyond are dropped and counted in the returned value).
int32_t morphScene(Scene3D& scene, const Vector3& scale, int32_t period);

// The keys of the "3DS", "LIGHTS" and "OBJS" sections as rows: the key, the fewest values a line
// needs (a bare row takes only a line without values) and what it does. The loaders apply the
// first row of a key whose values the line has; the key check and tovexa-check read the same rows
// for what each section takes (scriptSectionRules). A row without apply is the key that selects
// what the others act on (SCENENAME, CURRENTOBJ, CURRENTLIGHT), handled by its section.
struct SceneKeyLine {
    const ScriptEntry& entry;
    Scene3D& scene;
    SceneLoaderState& loader;
};
struct SceneKeyRow {
    const char* key;
    int32_t minValues;
    bool bare;
    void (*apply)(const SceneKeyLine& line);
};
struct ObjectKeyContext;  // the line being applied, its materials looked up once
struct ObjectKeyRow {
    const char* key;
    int32_t minValues;
    bool bare;
    void (*apply)(SceneObject& object, const ObjectKeyContext& line);  // on each matching object
};
std::span<const SceneKeyRow> sceneKeyRows();    // "3DS"
std::span<const SceneKeyRow> lightKeyRows();    // "LIGHTS"
std::span<const ObjectKeyRow> objectKeyRows();  // "OBJS"

template <typename Row>
const Row* sceneFindKeyRow(std::span<const Row> rows, const std::string& key, size_t valueCount) {
    for (const Row& r : rows)
        if (key == r.key && (r.bare ? valueCount == 0 : valueCount >= size_t(r.minValues))) return &r;
    return nullptr;
}

// Object and light settings: one statement of an "OBJS" or "LIGHTS" section on the current scene.
void sceneObjectSetting(const ScriptEntry& entry, Scene3D& scene, SceneLoaderState& loader);
void sceneLightSetting(const ScriptEntry& entry, Scene3D& scene, SceneLoaderState& loader);
// Once all scenes are read: one warning for every light whose flare would draw without a texture.
void sceneCheckFlareTextures(const SceneLoaderState& loader);
// A PARSYS line of a "3DS" section.
void sceneParticleSystems(const ScriptEntry& entry, Scene3D& scene, SceneLoaderState& loader);

// True when the filter is not empty and occurs in the upper-cased name.
bool sceneNameMatches(const std::string& filter, const std::string& name);
// Index of the first material called name, or -1 with an error naming the line and, after it,
// what the player does instead.
int sceneMaterial(const std::string& name, const ScriptEntry& entry, const SceneLoaderState& loader,
                  const std::string& instead = "the texture stays as it was");

// Reports at the line being read.
void sceneReportError(const ScriptEntry& entry, const SceneLoaderState& loader, const std::string& text);
void sceneReportWarning(const ScriptEntry& entry, const SceneLoaderState& loader, const std::string& text);
// The value as a number without throwing (false when it is none: the key's own reading reports
// that); for checks that run after a line has been applied.
bool sceneNumber(const std::string& value, float& out);
// Reports a value outside lo..hi that the player holds there (or whose effect it describes).
void sceneCheckRange(const ScriptEntry& entry, const SceneLoaderState& loader, const std::string& what,
                     const std::string& value, float lo, float hi, const std::string& effect = "is held there");
// Reports a word that none of the table's words matches, with what the player does instead.
void sceneCheckWord(const ScriptEntry& entry, const SceneLoaderState& loader, const std::string& what,
                    const std::string& word, std::span<const TextKeyword> words, const std::string& effect);

// The values of a line that load without complaint but that the player cannot use as written:
// unknown words and values outside their range. Run once per line, after it is applied.
void sceneCheckObjectLine(const ScriptEntry& entry, const SceneLoaderState& loader);
void sceneCheckSceneLine(const ScriptEntry& entry, const SceneLoaderState& loader);
