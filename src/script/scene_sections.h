#pragma once
// The scene sections of the scene script: "3DS" sections make scenes from 3D Studio files and set
// their lighting, fog, shadows, morphing and particle systems; "LODTERRAIN" lines make terrains
// with their scenes; "OBJS" and "LIGHTS" sections set up the objects and lights of the most
// recent scene.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "geometry/scene3d.h"
#include "script/script_reader.h"

// What the loader remembers during one run of loadScenes.
struct SceneLoaderState {
    std::string fileName;       // the script, for messages
    bool pendingSetUp = false;  // the current scene's objects still need their set-up
    std::string filter;         // CURRENTOBJ / CURRENTLIGHT text; empty matches nothing
    int32_t pulseCounter = 1;
};

// How a SCENENAME line reads its 3D Studio file; load3dsScene unless a test replaces it.
using SceneMeshLoader = std::function<void(const std::string& fileName, Scene3D& scene)>;
struct SceneSectionsState {
    SceneLoaderState loader;
    SceneMeshLoader meshLoader;  // empty: load3dsScene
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

// Object and light settings: one statement of an "OBJS" or "LIGHTS" section on the current scene.
void sceneObjectSetting(const ScriptEntry& entry, Scene3D& scene, SceneLoaderState& loader);
void sceneLightSetting(const ScriptEntry& entry, Scene3D& scene, SceneLoaderState& loader);
// A PARSYS line of a "3DS" section.
void sceneParticleSystems(const ScriptEntry& entry, Scene3D& scene, SceneLoaderState& loader);

// True when the filter is not empty and occurs in the upper-cased name.
bool sceneNameMatches(const std::string& filter, const std::string& name);
// Index of the first material called name, or -1 with a warning naming the line.
int sceneMaterial(const std::string& name, const ScriptEntry& entry, const SceneLoaderState& loader);
