#pragma once
// The records of a 3D scene (objects, lights, cameras, lighting, fog and shadow settings) and
// the process-wide list of scenes in creation order.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "geometry/keylist.h"
#include "geometry/lod_terrain.h"
#include "geometry/particle_system.h"
#include "geometry/scene_object.h"

// One omni light of a scene; the flare and pulse fields are set by the LIGHTS settings.
struct SceneLight {
    Vector3 position;
    float colour[3] = {0, 0, 0};
    KeyList positionTrack;
    int32_t flareTexture1 = 0, flareTexture2 = 0;
    int32_t flareEnvMode1 = 0, flareEnvMode2 = 0;
    float flareSize = 1.0f;
    float flareIntensity = 1.0f;
    float pulseFrequency = 0, pulseAmplitude = 0, pulsePhase = 0;
    uint8_t onScreen = 1;
    Vector3 screenPos;
    std::string name;
};

// One camera of a scene; roll in degrees, lens in 3D Studio millimetres.
struct SceneCamera {
    Vector3 eye;
    Vector3 target;
    float roll = 0;
    float lens = 0;
    float zScale = 1.0f;
    KeyList eyeTrack, targetTrack, rollTrack, fovTrack;
    std::string name;
};

struct Scene3D {
    std::vector<SceneObject> objects;
    std::vector<SceneCamera> cameras;
    std::vector<SceneLight> lights;  // only the first lightCount (at most 8) are used
    std::vector<ParticleSystem> particleSystems;  // particleSystemCount records
    int32_t objectCount = 0, cameraCount = 0, lightCount = 0, particleSystemCount = 0;
    float ambient[3] = {0, 0, 0};
    float fogColour[3] = {0, 0, 0};
    float fogDensity = 0.5f;
    float fogStart = 10.0f;  // 0.2 × the far plane
    float fogEnd = 50.0f;    // the far plane
    int32_t cameraIndex = 0;
    uint8_t shadowsOn = 0;
    uint8_t shadowPerLight = 0;
    uint8_t lightingOn = 1;
    uint8_t fogOn = 0;
    float shadowStrength = 0.5f;
    int32_t terrainIndex = -1;
    std::string name;
    int32_t keyframeStart = 0, keyframeEnd = 0;  // frame range of the 3DS keyframer
};

// Sets every field of scene to its default and its name.
void initScene3D(Scene3D& scene, const std::string& name);

// Every object's parentIndex: the first object, in order, whose name is its parentName (-1 when
// the name is empty or names no object). Loaders call it once the objects are all there.
void sceneLinkParents(Scene3D& scene);

// Scenes in creation order; the last one is the current scene of the script's settings keys.
// A deque, so a scene being filled keeps its address while later scenes are appended.
struct SceneListState {
    std::deque<Scene3D> scenes;
};
SceneListState& sceneListState();
std::deque<Scene3D>& sceneList();
void sceneListReset();
