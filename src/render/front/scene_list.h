#pragma once
// The scene frame's front end: the draw list with its cap, the instances placed, tested against
// the view and prepared, and the lights in an object's space. No GL.
#include <array>
#include <vector>
#include <cstdint>

#include "geometry/scene3d.h"
#include "geometry/scene_object.h"
#include "render/caps.h"
#include "render/scene_view.h"


// The three object passes of the scene frame.
enum class ScenePass : uint8_t { Opaque, Blended, Refractive };

// One object instance to draw: its grid cell (0, 0, 0 outside COPY grids), whether the texture
// matrix picks a tile of the texture for it, and what the front end worked out for it: its
// modelview, the lights in its space, whether it is in view, and which material stages draw it.
struct SceneDraw {
    int32_t object = 0;
    int32_t ix = 0, iy = 0, iz = 0;
    ScenePass pass = ScenePass::Opaque;
    uint8_t tiled = 0;
    uint8_t visible = 0;  // in view and drawable: the back end draws it
    // Several instances of the object share its light-dependent arrays (bump, toon): they are
    // prepared again, on the CPU, just before this instance draws.
    uint8_t prepareAgain = 0;
    uint8_t stages = 0;  // bit k: MATERIAL_STAGES[k] draws this instance
    Matrix4 modelview;
    Vector3 lights[MAX_SCENE_LIGHTS];
};

// The front end's output for one frame of one scene: every instance in pass order.
struct SceneDrawList {
    std::array<SceneDraw, SCENE_MAX_DRAWS> draws;
    int32_t count = 0;
    int32_t dropped = 0;
    bool anyBlended = false, anyRefractive = false;
    std::vector<int32_t> visibleInstances;  // per object, this frame's drawn instances
};

// Front end (no GL): the instances of a scene's three passes in drawing order, each placed,
// tested against the view and with its surfaces prepared (morph step, soft-body surface, bump,
// toon and refraction data, shadow flags), in one pass.
void buildSceneDrawList(Scene3D& scene, const SceneView& view, int32_t time, SceneDrawList& list);
// Front end: the visibility test and the surface preparations of one instance whose modelview
// and lights are set; fills visible and stages. Also used for the terrain's objects.
void prepareSceneDraw(SceneDraw& draw, SceneObject& object, Scene3D& scene, const SceneView& view, int32_t time);
// Front end: the arrays that depend on the instance (bump light data, toon ramp, refraction
// coordinates) again for draw, when several instances of its object share them.
void prepareInstanceSurfaces(const SceneDraw& draw, SceneObject& object, const Scene3D& scene, const SceneView& view);
// The grid offset of one COPY instance: (spacing + extent) × cell, per axis.
Vector3 copyGridOffset(const SceneObject& object, int32_t ix, int32_t iy, int32_t iz);
// The three COPY counts rounded to the nearest integer (halves to even); a negative one draws no
// copy at all.
void copyGridCounts(const SceneObject& object, int32_t& nx, int32_t& ny, int32_t& nz);


// The visibility test of an instance: writes screenBounds and returns whether the bounds box can
// be on screen (some corner inside each of the six limits of the viewport and depth range).
bool objectInView(SceneObject& object, const ViewMatrices& view);
// The view's matrices with modelview in place of the camera's.
ViewMatrices viewWithModelview(const SceneView& view, const Matrix4& modelview);

// Per-light diffuse colour with the pulse at time, each component clamped to 0..1.
void lightDiffuse(const SceneLight& light, int32_t time, float out[3]);
bool sceneLit(const Scene3D& scene);
// Lights the frame drives: the first eight.
int32_t sceneLightCount(const Scene3D& scene);
// The scene's lights in the space of object i placed at time (with the grid offset): the
// inverse placement on the CPU applied to each light.
void objectLightPositions(const Scene3D& scene, int32_t objectIndex, int32_t time, const Vector3& offset,
                          Vector3* out);
// Every light's keyed position at time and where it lands on screen in the frame's view
// (screenPos relative to the viewport centre, onScreen).
void placeLights(Scene3D& scene, const SceneView& view, int32_t time);
