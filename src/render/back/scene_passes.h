#pragma once
// The scene frame's back end: what the renderer keeps between frames, the lights and the three
// object passes over the front end's draw list.
#include <unordered_map>
#include <utility>
#include <vector>

#include "render/front/outline_cull.h"
#include "render/front/scene_list.h"
#include "render/gl_state_cache.h"

// Everything the scene renderer keeps between calls: the view and the list it refills every
// frame.
struct RenderState {
    SceneView view;  // the frame being drawn
    SceneCameraFlight flight;
    std::vector<SceneViewDrawn> viewsDrawn;
    SceneDrawList drawList;
    // Level-0 sizes of the textures the bump and refraction uploads write into, by name.
    std::unordered_map<uint32_t, std::pair<int32_t, int32_t>> textureSizes;
    // The instance being drawn, whether its front faces have written their depths (see
    // drawBoundArrays), and the positions the vertex array holds.
    const SceneDraw* objectDraw = nullptr;
    bool frontDepthsWritten = false;
    const Vector3* boundPositions = nullptr;
    bool outlineCulling = true;
    OutlineCullScratch outlineCull;
};
// Starts and ends the material memory of one object pass.
void materialMemoryBegin();
void materialMemoryEnd();
RenderState& renderState();

// Ambient, the light switches with their colours, and fog.
void setSceneLighting(const Scene3D& scene, int32_t time);
// The placed lights' positions to the GL, with the camera's modelview current.
void sendLightPositions(const Scene3D& scene);

// The colour, blend switch and blend function of the frame's entry state (a copy of the state
// cache taken then), put back after the terrain, before every object and at the end.
void frameRestoreState(const GlStateCache& saved);
// The three object passes (scene_passes.cpp).
void drawOpaquePass(Scene3D& scene, const SceneDrawList& list, const GlStateCache& saved);
void drawBlendedPass(Scene3D& scene, const SceneDrawList& list, const GlStateCache& saved);
void drawRefractivePass(Scene3D& scene, const SceneDrawList& list, const GlStateCache& saved);
// One prepared instance with its modelview loaded (the caller keeps the matrix stack).
void drawSceneEntry(const SceneDraw& draw, Scene3D& scene);

// The outline culling's input for an object drawn at modelview in the state c holds.
OutlineCullInput outlineCullInput(const SceneObject& o, const Matrix4& modelview, const GlStateCache& c);
// The outline's culling of each outlined opaque instance of the list, on a second thread
// (outline_jobs.cpp). Start once the list is made and the view applied; a stage takes its
// instance's result (waiting for it), which counts only when the input is the same as it was;
// finish before anything may change an object's positions or faces again.
void outlineJobsStart(const Scene3D& scene, const SceneDrawList& list);
bool outlineJobTake(const SceneDraw* draw, const OutlineCullInput& in, OutlineCullResult& result,
                    const std::vector<Triangle>*& faces);
void outlineJobsFinish();
